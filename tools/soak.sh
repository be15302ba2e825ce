#!/usr/bin/env bash
# The soak: a recorded game stretched over four hours (or --hours H) of game-day time,
# replayed by kiln-feed on the module's own virtual clock while the game tracker follows it
# in live mode off-screen, headless at full speed, from before the kick-off to the
# post-game screen. Memory and what the module holds are sampled every virtual minute; the
# curve and a summary line are printed at the end. Exit 1 when memory grew 5 MB or more
# after the first quarter hour, a count kept growing, or the post-game screen was not
# reached. `bash tools/soak.sh --help` lists the choices.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${KILN_BUILD_DIR:-build}"
source tools/feed.sh

usage() {
  cat <<'EOF_USAGE'
Usage: bash tools/soak.sh [choices]

  --hours H      game-day time from the kick-off to the final (default 4)
  --pbp FILE     recorded play-by-play CSV (default: ../shared/data/pbp/post_season_2017.csv
                 when present, else tests/data/pbp/ne_phi_post_season_2017.csv)
  --game ID      the game (default 2018020400)
  --fps N        frames per virtual second (default 5)
  --screen WxH   the off-screen screen (default 640x360)
  --no-render    draw nothing (no GL textures then)
  --out DIR      output folder (default out/soak-DATE-TIME)
  --no-build     use the build that is there
  -h, --help     this text

It leaves samples.csv (one line per virtual minute), plays.jsonl (one line per play shown),
end.json (the scene tree at the end), events.jsonl, kiln.log, feed.log and, when drawing,
postgame.png in the output folder.
EOF_USAGE
}

log() { echo "soak.sh: $*" >&2; }
die() {
  log "$*"
  exit 2
}

hours=4
pbp=""
game=2018020400
fps=5
screen=640x360
render=1
out=""
do_build=1
while [ $# -gt 0 ]; do
  case "$1" in
    -h | --help)
      usage
      exit 0
      ;;
    --hours | --pbp | --game | --fps | --screen | --out)
      [ $# -ge 2 ] || die "$1 wants a value (see --help)"
      case "$1" in
        --hours) hours=$2 ;;
        --pbp) pbp=$2 ;;
        --game) game=$2 ;;
        --fps) fps=$2 ;;
        --screen) screen=$2 ;;
        --out) out=$2 ;;
      esac
      shift 2
      ;;
    --no-render)
      render=0
      shift
      ;;
    --no-build)
      do_build=0
      shift
      ;;
    *) die "unknown argument $1 (see --help)" ;;
  esac
done
[[ $hours =~ ^[0-9]+([.][0-9]+)?$ ]] && awk -v h="$hours" 'BEGIN { exit !(h > 0 && h <= 48) }' ||
  die "--hours wants a number above 0, at most 48, got $hours"
[[ $fps =~ ^[0-9]+$ ]] && [ "$fps" -ge 1 ] && [ "$fps" -le 1000 ] || die "--fps wants 1 to 1000, got $fps"
if [ -z "$pbp" ]; then
  pbp=tests/data/pbp/ne_phi_post_season_2017.csv
  [ -f ../shared/data/pbp/post_season_2017.csv ] && pbp=../shared/data/pbp/post_season_2017.csv
fi
[ -f "$pbp" ] || die "no play-by-play file $pbp"
[ -n "$out" ] || out="out/soak-$(date +%Y%m%d-%H%M%S)"
mkdir -p "$out"
out=$(cd "$out" && pwd)

if [ "$do_build" = 1 ]; then
  log "building (log in $out/build.log) ..."
  if [ -f "$BUILD/build.ninja" ] || [ -f "$BUILD/Makefile" ]; then
    cmake --build "$BUILD" -j4 --target kiln kiln-feed >"$out/build.log" 2>&1
  else
    KILN_BUILD_TARGETS="kiln kiln-feed" bash tools/build.sh >"$out/build.log" 2>&1
  fi || {
    tail -n 40 "$out/build.log" >&2
    die "the build failed ($out/build.log)"
  }
fi
for f in "$BUILD/host/kiln" "$BUILD/services/kiln-feed/kiln-feed"; do
  [ -x "$f" ] || die "$f is missing: run without --no-build"
done

# The kick-off a minute into the run; the final `hours` later; then three minutes for the
# last box scores and the post-game screen.
kickoff=60
read -r rows elapsed < <(game_length "$pbp" "$game") || die "cannot replay game $game of $pbp"
read -r speed play_seconds pregame final < <(python3 bench/soak/soak.py plan "$rows" "$elapsed" "$hours" "$kickoff") ||
  die "cannot stretch game $game of $pbp"
seconds=$(awk -v f="$final" 'BEGIN { printf "%.0f", f + 180 }')

feed_pid=""
kiln_pid=""
stop() {
  trap - EXIT INT TERM
  for pid in $kiln_pid $feed_pid; do
    if kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid" 2>/dev/null || true
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -KILL "$pid" 2>/dev/null || true
    fi
  done
}
trap stop EXIT
trap 'log "stopped"; stop; exit 130' INT TERM

# The feed follows the module's clock from 0: the file is there before either starts.
clock="$out/clock"
printf '%016.4f %016.4f\n' 0 0 >"$clock"
start_feed "$out" --pbp "$pbp" --game "$game" --clock-file "$clock" --speed "$speed" \
  --pregame "$pregame" --play-seconds "$play_seconds" || die "kiln-feed did not start"
base="http://127.0.0.1:$port"

kiln_args=(run --headless --fps "$fps" --scene-id 1 --game-id "$game" --sim 0
  --seconds "$seconds" --settings "$out/settings.sqlite" --events "$out/events.jsonl"
  --set "gameDataBaseUrl=$base/" --set "resourceStoreBaseUrl=$base/store/"
  --samples "$out/samples.csv" --sample-every 60 --clock-file "$clock"
  --trace-plays "$out/plays.jsonl" --dump "$out/end.json")
if [ "$render" = 1 ]; then
  kiln_args+=(--screen "$screen" --screenshot "$out/postgame.png@$((seconds - 5))")
  drawing="drawn off-screen at $screen"
else
  kiln_args+=(--no-render)
  drawing="not drawn"
fi
log "game $game of $pbp: $rows rows from the kick-off at ${kickoff} s to the final at ${final} s of the module's clock"
log "(${play_seconds} s between rows besides the game clock, replay speed ${speed}); the run lasts ${seconds} virtual s at ${fps} fps, $drawing"
"$BUILD/host/kiln" "${kiln_args[@]}" >"$out/kiln.out" 2>"$out/kiln.log" &
kiln_pid=$!
started=$SECONDS
while kill -0 "$kiln_pid" 2>/dev/null; do
  sleep 1
  if [ $(((SECONDS - started) % 10)) -eq 0 ]; then
    last=$(tail -n 1 "$out/samples.csv" 2>/dev/null | grep -v '^seconds' || true)
    if [ -n "$last" ]; then
      IFS=, read -r t rss _ <<<"$last"
      log "$((SECONDS - started)) s: virtual $(awk -v t="$t" 'BEGIN { printf "%d:%02d", t / 3600, (t % 3600) / 60 }') of $(awk -v t="$seconds" 'BEGIN { printf "%d:%02d", t / 3600, (t % 3600) / 60 }'), rss $((rss / 1024)) MB, $(tail -n 1 "$out/feed.log" | sed 's/^kiln-feed: //')"
    fi
  fi
done
code=0
wait "$kiln_pid" || code=$?
kiln_pid=""
stop
log "kiln run ended with exit code $code after $((SECONDS - started)) s: $(grep 'Run ended' "$out/kiln.log" | tail -n 1)"
[ "$code" = 0 ] || { tail -n 20 "$out/kiln.log" >&2; exit 1; }
result=0
python3 bench/soak/soak.py report "$out/samples.csv" "$out/end.json" "$out/plays.jsonl" "$hours" || result=$?
log "the output is in $out"
exit "$result"
