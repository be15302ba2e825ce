#!/usr/bin/env bash
# CPU that an idle screen costs: `kiln run --headless --realtime` on
#   (a) the launch scene left at "Loading..." and
#   (b) the tracker of a finished game (kiln-feed serving a game that is over),
# each once as it runs (frames that look like the last one are not drawn again) and once
# with --redraw-idle (every frame drawn), for comparison. Each run lasts --settle S (start-up
# and the screen's first fades, default 4) plus --seconds S (default 10); printed is the CPU
# used as % of one core over those last S seconds ("idle") and over the whole run, start-up
# included ("whole"), with the frames drawn and left as they were.
#
# Usage: bash bench/render/idle_cpu.sh [--cpus 2,3] [--seconds 10] [--settle 4] [--build DIR]
set -euo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
build=${KILN_BUILD_DIR:-$here/build}
cpus=2,3
seconds=10
settle=4
while [ $# -gt 0 ]; do
  case "$1" in
    --cpus) cpus=$2; shift ;;
    --seconds) seconds=$2; shift ;;
    --settle) settle=$2; shift ;;
    --build) build=$2; shift ;;
    -h | --help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "idle_cpu.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
kiln=$build/host/kiln
feed=$build/services/kiln-feed/kiln-feed
for f in "$kiln" "$feed"; do
  [ -x "$f" ] || { echo "idle_cpu.sh: $f is missing (bash tools/build.sh)" >&2; exit 1; }
done
pbp=$here/../shared/data/pbp/post_season_2017.csv
[ -f "$pbp" ] || pbp=$here/tests/data/pbp/ne_phi_post_season_2017.csv
game=2018020400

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

# The finished game: the whole replay at once.
BUILD=$build
# shellcheck source=../../tools/feed.sh
source "$here/tools/feed.sh"
start_feed "$work" --pbp "$pbp" --game "$game" --quiet ||
  { echo "idle_cpu.sh: kiln-feed did not start" >&2; exit 1; }
base="http://127.0.0.1:$port"
curl -fsS "$base/admin/seek?position=1000000" >/dev/null

# Runs kiln with the given arguments on the CPUs and prints "whole idle drawn skipped".
measure() {
  local name=$1
  shift
  local total
  total=$(awk -v a="$settle" -v b="$seconds" 'BEGIN { print a + b }')
  python3 - "$settle" "$work/$name.log" taskset -c "$cpus" "$kiln" run --headless --realtime \
    --seconds "$total" --settings "$work/$name.sqlite" --no-host "$@" <<'EOF'
import os, re, subprocess, sys, time

settle, log_path, cmd = float(sys.argv[1]), sys.argv[2], sys.argv[3:]
tick = os.sysconf("SC_CLK_TCK")

def cpu(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick  # utime + stime

with open(log_path, "w") as log:
    start = time.monotonic()
    child = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=log)
    mark = last = None
    while True:
        pid, status, usage = os.wait4(child.pid, os.WNOHANG)
        if pid:
            break
        try:
            now = (time.monotonic(), cpu(child.pid))
        except (FileNotFoundError, ProcessLookupError):
            continue
        if mark is None and now[0] - start >= settle:
            mark = now
        last = now  # the last sample before the run's own end
        time.sleep(0.1)
    wall = time.monotonic() - start
child.returncode = status
whole = (usage.ru_utime + usage.ru_stime) / wall * 100
settled = (last[1] - mark[1]) / (last[0] - mark[0]) * 100 if mark and last[0] > mark[0] else float("nan")
text = open(log_path).read()
m = re.search(r"\((\d+) drawn, (\d+) unchanged", text)
drawn, skipped = (m.group(1), m.group(2)) if m else ("?", "?")
print(f"{whole:.1f} {settled:.1f} {drawn} {skipped}")
EOF
}

launch=(--scene-id 99)
tracker=(--scene-id 1 --game-id "$game" --sim 0 --set "gameDataBaseUrl=$base/"
  --set "resourceStoreBaseUrl=$base/store/")

printf 'Idle CPU, %% of one core (taskset -c %s; --headless --realtime: %s s idle after %s s of start-up)\n' \
  "$cpus" "$seconds" "$settle"
printf '%-44s %8s %8s %8s %8s\n' "screen" "idle" "whole" "drawn" "skipped"
for scene in launch tracker; do
  for mode in skip redraw; do
    args=()
    [ "$mode" = redraw ] && args=(--redraw-idle)
    if [ "$scene" = launch ]; then
      label="launch \"Loading...\""
      read -r whole idle drawn skipped < <(measure "$scene-$mode" "${launch[@]}" "${args[@]}")
    else
      label="finished-game tracker"
      read -r whole idle drawn skipped < <(measure "$scene-$mode" "${tracker[@]}" "${args[@]}")
    fi
    [ "$mode" = redraw ] && label="$label, every frame drawn"
    printf '%-44s %7s%% %7s%% %8s %8s\n' "$label" "$idle" "$whole" "$drawn" "$skipped"
  done
done
