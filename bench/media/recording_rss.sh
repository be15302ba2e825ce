#!/usr/bin/env bash
# Memory of a long video: the face-paint scene at 720x1280 (`kiln run --headless --realtime`,
# the flashing camera clip, the beeping microphone) on two CPUs, REC held for --seconds of
# wall time (default 180), then ended by SIGTERM (the video is finished and saved). kiln's
# resident memory is read from /proc every second; printed are its peak and its value at
# the start of the recording and at each minute of it (flat when nothing grows), the frames
# recorded and dropped, and how sound and picture of the saved video agree (durations, the
# beeps against the flashes the video caught to the frame, key frames), and two ROW lines
# (tools/bench.sh): the peak against 300 MB and the video's frames per second against 30,
# the median of --reps runs (default 1) with their spread. With --busy one of the two CPUs
# is kept busy by a spinning process meanwhile (a loaded machine).
#
# Usage: bash bench/media/recording_rss.sh [--cpus 2,3] [--seconds 180] [--reps N] [--busy]
#                                          [--build DIR]
set -euo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${KILN_BUILD_DIR:-$here/build}
ROOT=$here
cpus=2,3
seconds=180
reps=1
busy=0
while [ $# -gt 0 ]; do
  case "$1" in
    --cpus) cpus=$2; shift ;;
    --seconds) seconds=$2; shift ;;
    --reps) reps=$2; shift ;;
    --busy) busy=1 ;;
    --build) BUILD=$2; shift ;;
    -h | --help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "recording_rss.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
for f in "$BUILD/host/kiln" "$BUILD/services/kiln-feed/kiln-feed"; do
  [ -x "$f" ] || { echo "recording_rss.sh: $f is missing (bash tools/build.sh)" >&2; exit 1; }
done

work=$(mktemp -d)
feed_pid=""
kiln_pid=""
busy_pid=""
cleanup() {
  for pid in "$kiln_pid" "$busy_pid" "$feed_pid"; do
    [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  if [ -n "${KILN_KEEP_OUT:-}" ]; then echo "output kept in $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT
export XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" SDL_AUDIODRIVER=dummy

# shellcheck source=../../tools/feed.sh
source "$here/tools/feed.sh"
# shellcheck source=../../tools/facepaint_run.sh
source "$here/tools/facepaint_run.sh"
start_feed "$work" --pbp "$here/tests/data/pbp/ne_phi_post_season_2017.csv" --game 2018020400 \
  --bundle-dir "$BUILD/bundles" --quiet || { echo "recording_rss.sh: kiln-feed did not start" >&2; exit 1; }
make_flash_clip "$work/flash.avi"

for ((rep = 1; rep <= reps; ++rep)); do
  run="$work/run$rep"
  mkdir -p "$run"
  [ "$reps" -gt 1 ] && echo "run $rep of $reps:"
  if [ "$busy" = 1 ]; then
    taskset -c "${cpus##*,}" bash -c 'while :; do :; done' &
    busy_pid=$!
  fi
  KILN_TASKSET="taskset -c $cpus" start_facepaint "$run" --camera "$work/flash.avi" \
    --microphone beep --seconds 604800 --press Canvas/BottomPanel/CaptureControls/RecordButton@3.5
  rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$kiln_pid/status" 2>/dev/null || echo 0; }
  wait_for_log "$run" "Recorder: recording 720x1280" ||
    { echo "recording_rss.sh: no recording started" >&2; tail -n 20 "$run/kiln.log" >&2; exit 1; }
  start_rss=$(rss)
  peak=$start_rss
  minutes=()
  for ((s = 1; s <= seconds; ++s)); do
    sleep 1
    now=$(rss)
    [ "$now" -gt "$peak" ] && peak=$now
    [ $((s % 60)) -eq 0 ] && minutes+=("$((now / 1024))")
  done
  kill -TERM "$kiln_pid"
  while kill -0 "$kiln_pid" 2>/dev/null; do
    now=$(rss)
    [ "${now:-0}" -gt "$peak" ] && peak=$now
    sleep 0.2
  done
  wait "$kiln_pid" || true
  kiln_pid=""
  [ -n "$busy_pid" ] && { kill "$busy_pid"; wait "$busy_pid" 2>/dev/null || true; busy_pid=""; }

  load="2 CPUs ($cpus)"
  [ "$busy" = 1 ] && load="$load, one kept busy"
  echo "recording at 720x1280 for ${seconds} s on $load; the machine may be shared"
  echo "peak RSS: $((peak / 1024)) MB (at the start of the recording: $((start_rss / 1024)) MB; at each minute: ${minutes[*]:-none} MB)"
  grep -E "Recorder: stopped after|Recorder: the sound ran" "$run/kiln.log" || true
  video=$(ls "$run"/gallery/*.mp4 2>/dev/null | head -n 1)
  [ -n "$video" ] || { echo "no video reached the gallery"; exit 1; }
  python3 "$here/tests/integration/capture/av_sync.py" "$video" | python3 -c '
import json, sys
r = json.load(sys.stdin)
peak_mb = int(sys.argv[1]) / 1024
fps = r["frames"] / max(r["video_duration"], 1e-9)
with open(sys.argv[2], "a") as results:
    results.write("%.1f %.2f\n" % (peak_mb, fps))
caught = [f for f, s in zip(r["flashes"], r["flash_steps"]) if 0 < s <= 1 / 30 + 1e-3]
offsets = [min((b - f for b in r["beeps"]), key=abs) * 1000 for f in caught] if r["beeps"] else []
print("video %.3f s, sound %.3f s (%d frames in the file, %.1f fps drawn)" % (
    r["video_duration"], r["audio_duration"] or 0, r["frames"], r["frames"] / max(r["video_duration"], 1e-9)))
if offsets:
    offsets.sort()
    print("beep minus flash over %d flashes caught to the frame: median %.1f ms, range %.1f to %.1f ms" % (
        len(offsets), offsets[len(offsets) // 2], offsets[0], offsets[-1]))
else:
    print("no flash caught to the frame (too few frames drawn)")
# Every flash started somewhere in the step from the frame before it: its beep should lie
# in that step, give or take 40 ms.
inside = sum(1 for f, s in zip(r["flashes"], r["flash_steps"])
             if any(f - s - 0.040 <= b <= f + 0.040 for b in r["beeps"]))
print("flashes with their beep within their step from the frame before (40 ms either side): %d of %d" % (
    inside, len(r["flashes"])))
keys = r["key_frames"]
steps = [round(b - a, 3) for a, b in zip(keys, keys[1:])]
print("key frames: %d, first at %.3f s, intervals %s" % (len(keys), keys[0] if keys else -1, sorted(set(steps))))
' "$peak" "$work/results"
done

python3 - "$work/results" <<'PY'
import sys
rows = [tuple(map(float, l.split())) for l in open(sys.argv[1]) if l.strip()]
for i, (name, target, ok) in enumerate((("recording peak RSS (MB)", "< 300", lambda v: v < 300),
                                         ("recorded frames per second", ">= 29.5",
                                          lambda v: v >= 29.5))):
    values = sorted(r[i] for r in rows)
    median = values[len(values) // 2] if len(values) % 2 else sum(values[len(values) // 2 - 1:len(values) // 2 + 1]) / 2
    print("ROW: %s | %.1f | %.1f-%.1f | %s | %s" % (name, median, values[0], values[-1], target,
                                                 "pass" if ok(median) else "fail"))
PY
