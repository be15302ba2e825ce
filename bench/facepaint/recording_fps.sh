#!/usr/bin/env bash
# The face-paint recording on two pinned cores, idle and with one of them kept busy by
# another process: each repetition is the A/V test's run (tests/integration/capture/
# recording_runs.sh sync / sync_loaded: REC held 6 s at 720x1280, a flashing camera clip and
# a beeping microphone). Printed per case, median and spread of the repetitions:
#   - frames per second of the file (every 1/30 s slot has a picture);
#   - pictures per second of its own (the rest repeat the picture before them: the screen
#     showed no new camera picture in that slot);
#   - the largest distance between a flash's start in the video and its beep [ms].
# "ROW: <name> | <median> | <min>-<max> | <target> | pass/fail" lines (tools/bench.sh).
#
# Usage: bash bench/facepaint/recording_fps.sh [--cpus 2,3] [--reps 5] [--build DIR]
set -euo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
build=${KILN_BUILD_DIR:-$here/build}
cpus=2,3
reps=5
while [ $# -gt 0 ]; do
  case "$1" in
    --cpus) cpus=$2; shift ;;
    --reps) reps=$2; shift ;;
    --build) build=$2; shift ;;
    -h | --help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "recording_fps.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
runs=$here/tests/integration/capture/recording_runs.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for case_name in sync sync_loaded; do
  for rep in $(seq "$reps"); do
    log=$work/$case_name-$rep.txt
    KILN_TASKSET="taskset -c $cpus" KILN_TEST_CPUS=$cpus KILN_KEEP_OUT=1 KILN_BUILD_DIR=$build \
      KILN_ROOT=$here bash "$runs" "$case_name" >"$log" 2>&1 || true
    out=$(sed -n 's/^output kept in //p' "$log")
    video=$(ls "$out"/gallery/*.mp4 2>/dev/null | head -n 1 || true)
    own=$(sed -n 's/.*Recorder: stopped after \([0-9]*\) frames.*/\1/p' "$out/kiln.log" | head -n 1)
    if [ -n "$video" ] && [ -n "$own" ]; then
      python3 "$here/tests/integration/capture/av_sync.py" "$video" --ramp 6 >"$work/$case_name-$rep.json"
      echo "$own" >"$work/$case_name-$rep.own"
    fi
    rm -rf "$out"
  done
done

PYTHONPATH=$here/bench/facepaint python3 - "$work" "$reps" "$cpus" <<'PY'
import json, os, sys

from rows import row

work, reps, cpus = sys.argv[1], int(sys.argv[2]), sys.argv[3]

for case, label in (("sync", "2 cores"), ("sync_loaded", "2 cores, one kept busy")):
    fps, own, worst = [], [], []
    for rep in range(1, reps + 1):
        path = os.path.join(work, f"{case}-{rep}.json")
        if not os.path.exists(path):
            continue
        r = json.load(open(path))
        own_frames = int(open(os.path.join(work, f"{case}-{rep}.own")).read())
        duration = max(r["video_duration"], 1e-9)
        fps.append(r["frames"] / duration)
        own.append(own_frames / duration)
        # Each flash seen against its nearest beep (a flash the screen never showed at all
        # has none of its own).
        starts = [f for f in r["flash_starts"] if f is not None]
        offsets = [min(abs(b - f) for b in r["beeps"]) for f in starts] if r["beeps"] else []
        if offsets:
            worst.append(1000 * max(offsets))
    row(f"face-paint recording frames/s of the file, {label} ({cpus})", fps, "30",
        lambda v: abs(v - 30) < 0.5, "{:.2f}")
    row(f"face-paint recording pictures/s of their own, {label}", own, "(drawing's rate)",
        lambda v: True)
    row(f"face-paint recording worst flash start to beep [ms], {label}", worst, "<= 40",
        lambda v: v <= 40, "{:.0f}")
PY
