#!/usr/bin/env bash
# The face-paint scene as a user meets it, on two pinned cores: `kiln run --headless
# --realtime` at 720x1280 with the demo clip as the camera, tracking on and the bundle's
# first mask on the face, against kiln-feed serving the sample bundle. Each repetition:
#   - 60 s of the scene (after --settle S of loader, splash and fades): frames per second
#     (frames the scene ran, each drawn or left as it was), drawn frames per second, and
#     the process's CPU per drawn frame as a ratio to the trivial frame of the same
#     repetition (the "Loading..." launch scene drawn every frame, --redraw-idle, same size
#     and cores);
#   - the longest frame from the loader to the first REC and one second of recording, on an
#     empty GL shader cache (MESA_SHADER_CACHE_DIR a new folder) and no sound card (SDL's
#     dummy audio driver), with the phase it fell in;
#   - the peak resident memory of the scene's run.
# Printed: one line per figure, "ROW: <name> | <median> | <min>-<max> | <target> | pass/fail",
# the median of the repetitions and their spread (tools/bench.sh takes these lines).
#
# Usage: bash bench/facepaint/facepaint_fps.sh [--cpus 2,3] [--seconds 60] [--settle 8] [--reps 3]
#                                                [--only rec] [--build DIR]
# --only rec measures the longest frame loader->REC alone (no 60 s scene, no trivial frame).
set -euo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
build=${KILN_BUILD_DIR:-$here/build}
cpus=2,3
seconds=60
settle=8
reps=3
only=""
while [ $# -gt 0 ]; do
  case "$1" in
    --cpus) cpus=$2; shift ;;
    --seconds) seconds=$2; shift ;;
    --settle) settle=$2; shift ;;
    --reps) reps=$2; shift ;;
    --build) build=$2; shift ;;
    --only) only=$2; shift ;;
    -h | --help) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "facepaint_fps.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
kiln=$build/host/kiln
feed=$build/services/kiln-feed/kiln-feed
clip=$build/face-demo/astronaut.avi
for f in "$kiln" "$feed" "$clip" "$build/bundles/Android/facepaintbundle"; do
  [ -e "$f" ] || { echo "facepaint_fps.sh: $f is missing (bash tools/build.sh)" >&2; exit 1; }
done

work=$(mktemp -d)
feed_pid=""
cleanup() {
  if [ -n "$feed_pid" ] && kill -0 "$feed_pid" 2>/dev/null; then
    kill -TERM "$feed_pid" 2>/dev/null || true
    wait "$feed_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

BUILD=$build
# shellcheck source=../../tools/feed.sh
source "$here/tools/feed.sh"
pbp=$here/../shared/data/pbp/post_season_2017.csv
[ -f "$pbp" ] || pbp=$here/tests/data/pbp/ne_phi_post_season_2017.csv
start_feed "$work" --pbp "$pbp" --bundle-dir "$build/bundles" --quiet ||
  { echo "facepaint_fps.sh: kiln-feed did not start" >&2; exit 1; }
folder="http://127.0.0.1:$port/store/lgx/shared/lgx_zt/Kiln/KilnAssetBundles/"

PYTHONPATH=$here/bench/facepaint python3 - "$work" "$cpus" "$seconds" "$settle" "$reps" "$kiln" \
  "$clip" "$folder" "$only" <<'PY'
import csv, os, subprocess, sys, time

from rows import row

work, cpus, seconds, settle, reps, kiln, clip, folder, only = sys.argv[1:]
seconds, settle, reps = float(seconds), float(settle), int(reps)
tick = os.sysconf("SC_CLK_TCK")
rec_button = "Canvas/BottomPanel/CaptureControls/RecordButton"

def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick

def run(name, args, window=None, env=None):
    """Runs kiln; returns (frames, cpu seconds in the window, peak rss kB, log)."""
    times = os.path.join(work, name + ".csv")
    log_path = os.path.join(work, name + ".log")
    cmd = ["taskset", "-c", cpus, kiln, "run", "--headless", "--realtime", "--no-host",
           "--screen", "720x1280", "--settings", os.path.join(work, name + ".sqlite"),
           "--frame-times", times] + args
    full_env = dict(os.environ, **(env or {}))
    with open(log_path, "w") as log:
        start = time.monotonic()
        child = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=log, env=full_env)
        marks = {}
        if window:
            for label, at in (("start", window[0]), ("end", window[1])):
                time.sleep(max(0.0, start + at - time.monotonic()))
                try:
                    marks[label] = (time.monotonic(), cpu_seconds(child.pid))
                except OSError:
                    break
        _, status, usage = os.wait4(child.pid, 0)
    with open(times) as f:
        frames = list(csv.DictReader(f))
    with open(log_path) as f:
        text = f.read()
    return frames, marks, usage.ru_maxrss, text


fps, drawn_fps, ratio, longest, rss, cpu_ms = [], [], [], [], [], []
phases = []

def scene_and_trivial(rep, common):
    # The scene for `seconds` after it settled.
    total = settle + seconds + 1
    frames, marks, peak, log = run(f"scene{rep}", common + ["--seconds", str(total)],
                                   window=(settle, settle + seconds))
    if "start" not in marks or "end" not in marks or "Loading scene facepaint\n" not in log:
        print(f"facepaint_fps.sh: repetition {rep} did not reach the face-paint scene", file=sys.stderr)
        return
    t0, c0 = marks["start"]
    t1, c1 = marks["end"]
    inside = [f for f in frames if t0 <= float(f["monotonic"]) < t1 and f["scene"] == "2"]
    drawn = sum(int(f["drawn"]) for f in inside)
    fps.append(len(inside) / (t1 - t0))
    drawn_fps.append(drawn / (t1 - t0))
    rss.append(peak / 1024)
    # The trivial frame of this repetition: the launch scene drawn every frame.
    tframes, tmarks, _, _ = run(f"trivial{rep}", ["--scene-id", "99", "--redraw-idle",
                                                  "--seconds", "12"], window=(2, 11))
    if drawn and "end" in tmarks:
        tt0, tc0 = tmarks["start"]
        tt1, tc1 = tmarks["end"]
        tdrawn = sum(int(f["drawn"]) for f in tframes if tt0 <= float(f["monotonic"]) < tt1)
        if tdrawn:
            ratio.append(((c1 - c0) / drawn) / ((tc1 - tc0) / tdrawn))
            cpu_ms.append((1000 * (c1 - c0) / drawn, 1000 * (tc1 - tc0) / tdrawn))

for rep in range(reps):
    cache = os.path.join(work, f"bundles{rep}")
    common = ["--scene-id", "0", "--camera", clip, "--bundle-cache", cache,
              "--set", "faceBundleFolder=" + folder]
    if only != "rec":
        scene_and_trivial(rep, common)
    # From the loader to the first REC and one second of recording, on an empty shader
    # cache and no sound card.
    shaders = os.path.join(work, f"shaders{rep}")
    os.makedirs(shaders)
    press = settle
    frames, _, _, log = run(f"rec{rep}", common + [
        "--seconds", str(press + 2), "--press", f"{rec_button}@{press}",
        "--press", f"{rec_button}@{press + 1.5}", "--gallery", os.path.join(work, f"gallery{rep}")],
        env={"MESA_SHADER_CACHE_DIR": shaders, "SDL_AUDIODRIVER": "dummy"})
    worst, where = 0.0, ""
    for f in frames:
        t = float(f["seconds"])
        if f["scene"] == "0" or t > press + 1:
            continue
        ms = float(f["wall_ms"])
        if ms > worst:
            phase = {"1": "loader"}.get(f["scene"], "face-paint scene")
            if t >= press - 1e-9:
                phase = "REC"
            worst, where = ms, f"{phase} at {t:.2f} s"
    longest.append(worst)
    phases.append(where)

span = f"{seconds:.0f} s --realtime 720x1280, {len(cpus.split(','))} cores, tracking and mask"
if only != "rec":
    row("facepaint frames/s, " + span, fps, ">= 30", lambda v: v >= 30)
    # The clip gives 30 pictures a second: drawing each of them is all there is to draw.
    row("facepaint drawn frames/s (every picture of the 30/s clip)", drawn_fps, ">= 29.5",
        lambda v: v >= 29.5, "{:.2f}")
    row("facepaint CPU per drawn frame / trivial frame, same cores", ratio, "(ratio)",
        lambda v: True)
row("facepaint longest frame loader->first REC, empty shader cache [ms]", longest, "<= 100",
    lambda v: v <= 100, "{:.0f}")
if only != "rec":
    row("facepaint peak RSS of the scene, 2 cores [MB]", rss, "< 250", lambda v: v < 250,
        "{:.0f}")
print("longest frames fell in: " + "; ".join(phases))
print("longest frames [ms]: " + ", ".join(f"{v:.0f}" for v in longest))
if cpu_ms:
    print("CPU ms per drawn frame (scene, trivial): " +
          "; ".join(f"{a:.2f}, {b:.2f}" for a, b in cpu_ms))
PY
