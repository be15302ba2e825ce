#!/bin/bash
# Peak memory (maximum resident set) of a face-paint run against hostile input, each case in
# its own run of `kiln run --headless` (frames drawn off-screen) against kiln-feed:
#   picture_bomb   a bundle of 300 small PNGs of 2048x2048 wherever the scene looks for pictures
#   deep_manifest  a manifest bundle of 61 KB whose manifest.json nests 30 Mi arrays
#   camera_20000   the sample bundle, and a 20000x20000 PNG as the camera picture
#   sample         the sample bundle and the sample clip, for comparison
# Prints one line per case: ROW: <name> | <peak MB> | <target> | pass/fail
#
#   bash bench/reliability/hostile_memory.sh [SECONDS]      (default 10 s of the run's clock)
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${KILN_BUILD_DIR:-build}"
seconds="${1:-10}"
target_mb=300
pbp=tests/data/pbp/ne_phi_post_season_2017.csv
work="$(mktemp -d)"
trap 'rm -rf "$work"; [ -n "${feed:-}" ] && kill "$feed" 2>/dev/null || true' EXIT
make_hostile="python3 bench/reliability/make_hostile.py"

pack() {  # pack SOURCE SERVED_DIR
  "$build/services/kiln-bundle/kiln-bundle" --source "$1" --out "$2/Android" \
    --name facepaintbundle > /dev/null
}

sample=assets/bundles/Android/facepaintbundle
$make_hostile bomb "$work/bomb"
pack "$work/bomb" "$work/served-bomb"
pack "$sample" "$work/served-deep"
$make_hostile deep "$work/served-deep/Android/Android"
pack "$sample" "$work/served-sample"
$make_hostile bigpng "$work/big.png" 20000 20000

run_case() {  # run_case NAME SERVED_DIR CAMERA
  local name="$1" served="$2" camera="$3"
  "$build/services/kiln-feed/kiln-feed" --pbp "$pbp" --game 2018020400 --port 0 --quiet \
    --bundle-dir "$served" > "$work/feed.out" 2>/dev/null &
  feed=$!
  for _ in $(seq 100); do grep -q listening "$work/feed.out" 2>/dev/null && break; sleep 0.1; done
  local base status=0
  base="$(sed -n 's/^listening on //p' "$work/feed.out")"
  rm -rf "$work/cache" "$work/settings.sqlite"
  /usr/bin/time -f '%M' -o "$work/rss" "$build/host/kiln" run --headless --realtime --scene-id 0 \
    --screen 720x1280 --seconds "$seconds" --camera "$camera" --microphone none \
    --settings "$work/settings.sqlite" --bundle-cache "$work/cache" \
    --gallery "$work/gallery" --outbox "$work/outbox" \
    --set "gameDataBaseUrl=$base" --set "resourceStoreBaseUrl=${base}store/" \
    --set "faceBundleFolder=${base}store/lgx/shared/lgx_zt/Kiln/KilnAssetBundles/" \
    > "$work/$name.log" 2>&1 || status=$?
  kill "$feed" 2>/dev/null || true
  wait "$feed" 2>/dev/null || true
  feed=
  local mb
  mb="$(awk -v kb="$(tail -1 "$work/rss")" 'BEGIN { printf "%.1f", kb / 1024 }')"
  local verdict=pass
  awk -v m="$mb" -v t="$target_mb" 'BEGIN { exit !(m < t) }' || verdict=fail
  [ "$status" -eq 0 ] || verdict="fail (exit $status)"
  echo "ROW: $name | $mb | < $target_mb MB | $verdict"
  [ -n "${KILN_HOSTILE_LOGS:-}" ] && cp "$work/$name.log" "$KILN_HOSTILE_LOGS/" || true
}

clip="$build/face-demo/astronaut.avi"
run_case picture_bomb "$work/served-bomb" "$clip"
run_case deep_manifest "$work/served-deep" "$clip"
run_case camera_20000 "$work/served-sample" "$work/big.png"
run_case sample "$work/served-sample" "$clip"
