#!/usr/bin/env bash
# CPU that following a live game costs: kiln-feed replays the Super Bowl of the recorded
# 2017 post-season from shortly before its kick-off, and `kiln run --headless --realtime`
# shows the game tracker against it in live mode, at each replay speed (--speeds, default
# "1 10": the wall clock, and ten times it) and screen size (--screens, default
# "1280x720 1920x1080"). Each run has --settle S of start-up (default 10; the kick-off is at
# 5 s) and then --seconds S measured (default 120), cut into --windows N parts (default 4).
# Printed per run: the median share of one core over the parts with their spread, as
#   ROW: live game CPU, 1x, 1280x720, % of a core | MEDIAN | MIN-MAX | TARGET | pass/fail
# and at 1x the same as CPU milliseconds a 60 Hz frame ("tracker as drawn in a live minute"),
# then the share over the whole measured time and the frames drawn, in part and unchanged.
# The runs go on CPUs 2 and 3 (taskset) unless --cpus names others.
#
# Usage: bash bench/render/live_cpu.sh [--cpus 2,3] [--seconds 120] [--settle 10] [--windows 4]
#                                 [--speeds "1 10"] [--screens "1280x720 1920x1080"] [--build DIR]
set -euo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
build=${KILN_BUILD_DIR:-$here/build}
cpus=2,3
seconds=120
settle=10
windows=4
speeds="1 10"
screens="1280x720 1920x1080"
while [ $# -gt 0 ]; do
  case "$1" in
    --cpus) cpus=$2; shift ;;
    --seconds) seconds=$2; shift ;;
    --settle) settle=$2; shift ;;
    --windows) windows=$2; shift ;;
    --speeds) speeds=$2; shift ;;
    --screens) screens=$2; shift ;;
    --build) build=$2; shift ;;
    -h | --help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "live_cpu.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
case "$build" in /*) ;; *) build=$here/$build ;; esac
kiln=$build/host/kiln
for f in "$kiln" "$build/services/kiln-feed/kiln-feed"; do
  [ -x "$f" ] || { echo "live_cpu.sh: $f is missing (bash tools/build.sh)" >&2; exit 1; }
done
pbp=$here/../shared/data/pbp/post_season_2017.csv
[ -f "$pbp" ] || pbp=$here/tests/data/pbp/ne_phi_post_season_2017.csv
game=2018020400
kickoff=5  # wall seconds after the feed starts

work=$(mktemp -d)
# Mesa's software renderer starts a raster thread per core of the machine.
export LP_NUM_THREADS=${LP_NUM_THREADS:-$(awk -v c="$cpus" 'BEGIN { n = split(c, p, ","); t = 0; for (i = 1; i <= n; i++) { if (split(p[i], r, "-") == 2) t += r[2] - r[1] + 1; else t++ } print t }')}
feed_pid=""
stop_feed() {
  if [ -n "$feed_pid" ] && kill -0 "$feed_pid" 2>/dev/null; then
    kill -TERM "$feed_pid" 2>/dev/null || true
    wait "$feed_pid" 2>/dev/null || true
  fi
  feed_pid=""
}
trap 'stop_feed; rm -rf "$work"' EXIT

BUILD=$build
# shellcheck source=../../tools/feed.sh
source "$here/tools/feed.sh"

printf 'Live game CPU, %% of one core (taskset -c %s; --headless --realtime, %s s measured after %s s of start-up, in %s parts)\n' \
  "$cpus" "$seconds" "$settle" "$windows"
status=0
for speed in $speeds; do
  for screen in $screens; do
    name="live-${speed}x-$screen"
    pregame=$(awk -v s="$speed" -v k="$kickoff" 'BEGIN { print s * k }')
    start_feed "$work" --pbp "$pbp" --game "$game" --speed "$speed" --pregame "$pregame" \
      --quiet || { echo "live_cpu.sh: kiln-feed did not start" >&2; exit 1; }
    base="http://127.0.0.1:$port"
    total=$(awk -v a="$settle" -v b="$seconds" 'BEGIN { print a + b }')
    result=$(python3 "$here/bench/render/cpu_share.py" --settle "$settle" --windows "$windows" \
      --log "$work/$name.log" -- taskset -c "$cpus" "$kiln" run --headless --realtime \
      --screen "$screen" --seconds "$total" --settings "$work/$name.sqlite" --no-host \
      --scene-id 1 --game-id "$game" --sim 0 --set "gameDataBaseUrl=$base/" \
      --set "resourceStoreBaseUrl=$base/store/")
    stop_feed
    python3 - "$result" "$speed" "$screen" <<'EOF_PY' || status=1
import json, statistics, sys
r, speed, screen = json.loads(sys.argv[1]), sys.argv[2], sys.argv[3]
w = r["windows"]
if r["exit_code"] != 0 or not w or r["drawn"] is None:
    print(f"live_cpu.sh: the run at {speed}x {screen} failed (exit code {r['exit_code']})",
          file=sys.stderr)
    sys.exit(1)
median = statistics.median(w)
target = "< 4 (live game, 1280x720, 2 cores)" if screen == "1280x720" else ""
result = ("pass" if median < 4 else "fail") if target else ""
print(f"ROW: live game CPU, {speed}x, {screen}, % of a core | {median:.2f} | "
      f"{min(w):.2f}-{max(w):.2f} | {target} | {result}")
if speed == "1":
    # A 60 Hz frame's CPU, drawn or not: what the tracker costs a frame while a game is on.
    per_frame = [v / 100 * 1000 / 60 for v in w]
    print(f"ROW: tracker as drawn in a live minute, {screen}, CPU ms a 60 Hz frame | "
          f"{statistics.median(per_frame):.3f} | {min(per_frame):.3f}-{max(per_frame):.3f} | |")
print(f"  over the {len(w)} parts: {r['settled']:.2f} %; whole run {r['whole']:.2f} %; "
      f"frames {r['drawn']} drawn ({r['in_part']} in part), {r['skipped']} unchanged")
EOF_PY
  done
done
exit $status
