#!/usr/bin/env bash
# The main job: installs and builds, starts the development feed on a free port and runs the
# module against it through the desktop host `kiln`, in a window when there is a display and
# off-screen when not, leaving a video, screenshots and the host's event log in an output
# folder. `bash tools/run.sh --help` lists the choices.
set -euo pipefail
cd "$(dirname "$0")/.."
# The build folder, as tools/build.sh takes it.
BUILD="${KILN_BUILD_DIR:-build}"
source tools/feed.sh

usage() {
  cat <<'EOF'
Usage: bash tools/run.sh [tracker|facepaint] [choices] [kiln run arguments]

  tracker (default)  replays a recorded game from before the kick-off and runs the game
                     tracker against it in live mode: an MP4 of the replay, screenshots of
                     the pre-game screen, drives and the post-game screen, the event log
  facepaint          serves the sample team bundle and runs the face-paint scene with the
                     sample clip as the camera; records a short video and takes a photo

Choices:
  --pbp FILE     recorded play-by-play CSV (default: ../shared/data/pbp/post_season_2017.csv
                 when present, else tests/data/pbp/ne_phi_post_season_2017.csv)
  --game ID      the game to replay (default 2018020400; kiln-feed --pbp FILE --list-games)
  --speed X      replay speed over the wall clock (default 40)
  --pregame S    replay seconds before the kick-off (default 400, 10 s at speed 40)
  --sim          simulation mode on the finished game: it opens at the last drive, and
                 NEXT DRIVE, NEXT QUARTER and RESTART step through the game
  --seconds S    length of the run (default: the tracker until after the final; facepaint 16)
  --video S      seconds of the tracker's MP4, from just before the kick-off (default 60)
  --out DIR      output folder (default: out/tracker-DATE-TIME or out/facepaint-DATE-TIME)
  --headless     off-screen even when there is a display
  --no-build     skip installing and building (a build that is already there)
                 (KILN_BUILD_DIR names another build folder, as for tools/build.sh)
  -h, --help     this text

Every other argument goes to `kiln run` (e.g. --screen 1920x1080, --locale de_DE,
--screenshot FILE@T). Arguments that choose the scene themselves (--scene-id, --scene-file)
run `kiln run` with exactly those arguments (and --no-build), as before, e.g.
  bash tools/run.sh --headless --scene-id -2 --seconds 2 --dump kiln-dump.json
EOF
}

log() { echo "run.sh: $*" >&2; }
die() {
  log "$*"
  exit 2
}

# Installs and builds, a progress line every few seconds; the whole output in build.log.
build() {
  log "installing and building (log in build.log) ..."
  bash tools/build.sh >build.log 2>&1 &
  local pid=$! last=""
  while kill -0 "$pid" 2>/dev/null; do
    sleep 5
    local line
    line=$(grep -o '^\[[0-9]*/[0-9]*\]' build.log | tail -n 1 || true)
    [ -n "$line" ] && [ "$line" != "$last" ] && log "building $line" && last=$line
  done
  if ! wait "$pid"; then
    tail -n 50 build.log >&2
    die "the build failed (build.log)"
  fi
  log "built"
}

# Arguments that pick the scene themselves: `kiln run` with exactly those (but --no-build).
for arg in "$@"; do
  case "$arg" in
    --scene-id | --scene-id=* | --scene-file | --scene-file=*)
      args=()
      skip_build=0
      for a in "$@"; do
        if [ "$a" = --no-build ]; then skip_build=1; else args+=("$a"); fi
      done
      [ "$skip_build" = 1 ] || build
      exec "$BUILD/host/kiln" run "${args[@]}"
      ;;
  esac
done

mode=tracker
case "${1:-}" in
  tracker | facepaint)
    mode=$1
    shift
    ;;
esac
pbp=""
game=2018020400
speed=40
pregame=400
sim=0
seconds=""
video=60
out=""
headless=0
do_build=1
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    -h | --help)
      usage
      exit 0
      ;;
    --pbp | --game | --speed | --pregame | --seconds | --video | --out)
      [ $# -ge 2 ] || die "$1 wants a value (see --help)"
      case "$1" in
        --pbp) pbp=$2 ;;
        --game) game=$2 ;;
        --speed) speed=$2 ;;
        --pregame) pregame=$2 ;;
        --seconds) seconds=$2 ;;
        --video) video=$2 ;;
        --out) out=$2 ;;
      esac
      shift 2
      ;;
    --sim)
      sim=1
      shift
      ;;
    --headless)
      headless=1
      shift
      ;;
    --no-build)
      do_build=0
      shift
      ;;
    *)
      extra+=("$1")
      shift
      ;;
  esac
done
number='^[0-9]+([.][0-9]+)?$'
for pair in "speed:$speed" "pregame:$pregame" "video:$video" "seconds:${seconds:-0}"; do
  [[ ${pair#*:} =~ $number ]] || die "--${pair%%:*} wants a number, got ${pair#*:}"
done
awk -v s="$speed" 'BEGIN { exit !(s > 0) }' || die "--speed wants a number above 0"
if [ -z "$pbp" ]; then
  pbp=tests/data/pbp/ne_phi_post_season_2017.csv
  [ -f ../shared/data/pbp/post_season_2017.csv ] && pbp=../shared/data/pbp/post_season_2017.csv
fi
[ -f "$pbp" ] || die "no play-by-play file $pbp"
[ -n "$out" ] || out="out/$mode-$(date +%Y%m%d-%H%M%S)"
mkdir -p "$out"
out=$(cd "$out" && pwd)

[ "$do_build" = 1 ] && build
for f in "$BUILD/host/kiln" "$BUILD/services/kiln-feed/kiln-feed"; do
  [ -x "$f" ] || die "$f is missing: run without --no-build"
done

feed_pid=""
kiln_pid=""
# Both processes end with the script: Ctrl-C, an error or the end of the run. The host ends
# its run on TERM as on a closed window, so its video is finished.
stop() {
  trap - EXIT INT TERM
  if [ -n "$kiln_pid" ] && kill -0 "$kiln_pid" 2>/dev/null; then
    kill -TERM "$kiln_pid" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$kiln_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$kiln_pid" 2>/dev/null || true
  fi
  if [ -n "$feed_pid" ] && kill -0 "$feed_pid" 2>/dev/null; then
    kill -TERM "$feed_pid" 2>/dev/null || true
    wait "$feed_pid" 2>/dev/null || true
  fi
}
trap stop EXIT
trap 'log "stopped"; stop; exit 130' INT TERM

feed_args=(--pbp "$pbp" --game "$game" --speed "$speed" --pregame "$pregame")
[ "$mode" = facepaint ] && feed_args+=(--bundle-dir "$BUILD/bundles")
start_feed "$out" "${feed_args[@]}" || die "kiln-feed did not start"
base="http://127.0.0.1:$port"
log "kiln-feed serves game $game of $pbp on $base/ at speed $speed (log in $out/feed.log)"

kiln_args=(--settings "$out/settings.sqlite" --events "$out/events.jsonl"
  --set "gameDataBaseUrl=$base/" --set "resourceStoreBaseUrl=$base/store/"
  --set "faceBundleFolder=$base/store/lgx/shared/lgx_zt/Kiln/KilnAssetBundles/"
  --bundle-cache "$out/bundle-cache")
if [ "$headless" = 1 ] || { [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; }; then
  kiln_args+=(--headless --realtime)
  where="off-screen"
else
  where="in a window"
fi

# Wall seconds from the start of the replay to its last row, as kiln-feed schedules it: each
# row at its game time after the kick-off plus 20 replay seconds per row before it.
game_end() {
  local rows elapsed
  read -r rows elapsed < <(game_length "$pbp" "$game") || return 1
  awk -v p="$pregame" -v e="$elapsed" -v r="$rows" -v s="$speed" \
    'BEGIN { v = (p + e + 20 * (r - 1)) / s; printf "%.1f\n", int(v * 10 + 0.5) / 10 }'
}

if [ "$mode" = tracker ]; then
  end=$(game_end) || die "cannot replay game $game"
  kickoff=$(awk -v p="$pregame" -v s="$speed" 'BEGIN { printf "%.1f", p / s }')
  [ -n "$seconds" ] || seconds=$(awk -v e="$end" 'BEGIN { printf "%.0f", e + 25 }')
  # The pictures: the pre-game screen, four moments of the game spread over what the run
  # shows of it, the post-game screen when the run lasts that long.
  calc() { awk -v k="$kickoff" -v e="$end" -v s="$seconds" "BEGIN { last = (e < s - 1) ? e : s - 1; printf \"%.1f\", $1 }"; }
  shots=("pregame@$(calc '(k > 4) ? k - 2 : k / 2')")
  n=1
  for part in 0.2 0.45 0.7 0.95; do
    shots+=("drive-$n@$(calc "k + (last - k) * $part")")
    n=$((n + 1))
  done
  awk -v e="$end" -v s="$seconds" 'BEGIN { exit !(e + 18 < s) }' && shots+=("postgame@$(calc 'e + 18')")
  record_from=$(awk -v k="$kickoff" -v s="$seconds" 'BEGIN { printf "%.1f", (k > 3 && k - 3 < s - 1) ? k - 3 : 0 }')
  kiln_args+=(--scene-id 1 --game-id "$game" --sim "$sim" --seconds "$seconds"
    --record "$out/replay.mp4@$record_from:$video")
  for shot in "${shots[@]}"; do
    kiln_args+=(--screenshot "$out/${shot%@*}.png@${shot#*@}")
  done
  [ "$sim" = 1 ] && curl -fsS "$base/admin/seek?position=1000000" >/dev/null
  log "running the game tracker $where for ${seconds} s (kick-off at ${kickoff} s, the final near ${end} s)"
else
  [ -n "$seconds" ] || seconds=16
  kiln_args+=(--scene-id 0 --screen 720x1280 --camera "$BUILD/face-demo/astronaut.avi"
    --microphone tone --gallery "$out/gallery" --outbox "$out/shared" --seconds "$seconds"
    --screenshot "$out/loader.png@0.5" --screenshot "$out/mask.png@2.5"
    --press Canvas/BottomPanel/CaptureControls/RecordButton@3 --screenshot "$out/recording.png@6"
    --press Canvas/BottomPanel/CaptureControls/RecordButton@8
    --press Canvas/BottomPanel/CaptureControls/PhotoButton@9
    --press Canvas/MaskRow/IconScrollPanel/HelmetButton@10 --screenshot "$out/helmet.png@11"
    --press Canvas/BottomPanel/ClickButton@12 --screenshot "$out/preview.png@13.5"
    --press Canvas/ShareOrClose/Bar/ShareButton@14)
  log "running the face-paint scene $where for ${seconds} s with the sample clip as the camera"
fi

"$BUILD/host/kiln" run "${kiln_args[@]}" "${extra[@]}" >"$out/kiln.out" 2>"$out/kiln.log" &
kiln_pid=$!
started=$SECONDS
while kill -0 "$kiln_pid" 2>/dev/null; do
  sleep 1
  if [ $(((SECONDS - started) % 5)) -eq 0 ]; then
    where_now="$((SECONDS - started)) s of ${seconds} s"
    awk -v n="$((SECONDS - started))" -v s="$seconds" 'BEGIN { exit !(n > s) }' && continue
    if [ "$mode" = tracker ]; then
      state=$(tail -n 1 "$out/feed.log" 2>/dev/null | sed 's/^kiln-feed: //')
      log "$where_now: $state"
    else
      log "$where_now: $(grep -v '^$' "$out/kiln.log" | tail -n 1 | cut -c1-120)"
    fi
  fi
done
code=0
wait "$kiln_pid" || code=$?
kiln_pid=""
stop

tail -n 3 "$out/kiln.log" >&2
log "kiln run ended with exit code $code; the output is in $out:"
(cd "$out" && ls -1 ./*.mp4 ./*.png ./*.jsonl gallery/* 2>/dev/null | sed 's|^\./||; s|^|  |' >&2) || true
exit "$code"
