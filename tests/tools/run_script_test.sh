#!/usr/bin/env bash
# Runs tools/run.sh in a short mode and checks what it leaves in its output folder.
set -euo pipefail
case_name=$1
cd "$KILN_ROOT"
out=$(mktemp -d /tmp/kiln-run-script-XXXXXX)
trap 'rm -rf "$out"' EXIT
# The recorder's working copies stay in the test's folder (another run's leftovers in the
# user's cache would reach this run's gallery).
export XDG_CACHE_HOME="$out/cache"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# "width height frames" of the first video stream of a file.
video() { ffprobe -v error -select_streams v:0 -show_entries stream=width,height,nb_frames -of csv=p=0 "$1" | tr , ' '; }
is_png() { [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ]; }

case "$case_name" in
  tracker)
    bash tools/run.sh --no-build --headless --seconds 20 --speed 60 --pregame 240 --video 12 \
      --out "$out" 2>"$out/run.log" || fail "run.sh failed: $(tail -n 20 "$out/run.log")"
    read -r w h frames < <(video "$out/replay.mp4") || fail "no video"
    [ "$w" = 1280 ] && [ "$h" = 720 ] || fail "video is ${w}x$h"
    [ "$frames" -ge 180 ] || fail "video has $frames frames"
    for shot in pregame drive-1 drive-2 drive-3 drive-4; do
      is_png "$out/$shot.png" || fail "no $shot.png"
    done
    [ ! -e "$out/postgame.png" ] || fail "a post-game picture of a run that ends in the game"
    grep -q '"intent":"analytics.pageStart","resourceMajor":"AR_GAMETRACKER"' "$out/events.jsonl" ||
      fail "no page start in the event log"
    grep -q 'run.sh: 5 s of 20 s: 2018020400 row' "$out/run.log" || fail "no replay position"
    grep -q "the output is in $out" "$out/run.log" || fail "the output folder is not named"
    # The feed is gone with the script.
    port=$(sed -n 's|^listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$out/feed.out")
    [ -n "$port" ] || fail "no port in feed.out"
    if curl -s --max-time 2 "http://127.0.0.1:$port/" >/dev/null; then fail "kiln-feed still serves"; fi
    ;;
  facepaint)
    bash tools/run.sh facepaint --no-build --headless --out "$out" 2>"$out/run.log" ||
      fail "run.sh failed: $(tail -n 20 "$out/run.log")"
    videos=("$out"/gallery/*.mp4)
    photos=("$out"/gallery/*.png)
    [ -f "${videos[0]}" ] && [ -f "${photos[0]}" ] || fail "gallery: $(ls "$out/gallery")"
    read -r w h frames < <(video "${videos[0]}") || fail "no video"
    # REC for 5 s of the run: a video at least that long on the wall clock, with the frames
    # the screen drew in it (fewer on a slow machine).
    length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "${videos[0]}")
    [ "$w" = 720 ] && [ "$h" = 1280 ] && [ "$frames" -ge 30 ] &&
      awk -v d="$length" 'BEGIN { exit !(d >= 4.8) }' || fail "video ${w}x$h $frames frames, $length s"
    is_png "${photos[0]}" && is_png "$out/mask.png" && is_png "$out/preview.png" || fail "pictures"
    grep -q '"intent":"share"' "$out/events.jsonl" || fail "nothing shared"
    ;;
  arguments)
    help=$(bash tools/run.sh --help)
    for choice in --game --speed --sim --seconds --out facepaint; do
      grep -q -- "$choice" <<<"$help" || fail "--help leaves out $choice"
    done
    # The scene chosen by hand: kiln run with exactly those arguments.
    bash tools/run.sh --no-build --headless --no-render --settings "$out/s.sqlite" --scene-id -2 \
      --seconds 1 --dump "$out/dump.json" 2>"$out/run.log" >/dev/null || fail "scene-id run failed"
    grep -q '"scene": 0' "$out/dump.json" || fail "no dump of the launch scene"
    if bash tools/run.sh --no-build --speed fast 2>"$out/bad.log"; then fail "a bad speed ran"; fi
    grep -q -- "--speed wants a number" "$out/bad.log" || fail "bad speed: $(cat "$out/bad.log")"
    ;;
esac
echo "ok: $case_name"
