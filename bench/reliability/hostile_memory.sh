#!/bin/bash
# Peak memory (maximum resident set) of a face-paint run against hostile input, each case in
# its own run of `kiln run --headless` (frames drawn off-screen) against kiln-feed:
#   a bundle of 300 small PNGs of 2048x2048 wherever the face-paint scene looks for pictures
#   a manifest bundle of 61 KB whose manifest.json nests 30 Mi arrays
#   the sample bundle, with a 20000x20000 PNG (1.1 MB) as the camera picture
#   the sample bundle and the sample clip, for comparison (no target)
# Each case runs RUNS times; its line gives the median peak, the lowest and highest in
# brackets, and passes when the median and the highest stay under the target:
#   ROW: <name> | <median peak MB> (<low>-<high>) | <target> | pass/fail
# On a shared machine pin the runs to two cores, e.g. `taskset -c 2,3 bash ...`.
#
# Usage: bash bench/reliability/hostile_memory.sh [SECONDS [RUNS]]   (default 10 s of the run's clock, 3 runs)
set -euo pipefail
for a in "$@"; do case "$a" in -h | --help) sed -n '1,/^[^#]\|^$/{/^#!/d;s/^# \{0,1\}//p}' "$0"; exit 0 ;; esac; done
cd "$(dirname "$0")/../.."
build="${KILN_BUILD_DIR:-build}"
seconds="${1:-10}"
runs="${2:-3}"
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

# One run of `kiln`; prints its peak resident set in kB, or why the run does not count.
run_once() {  # run_once NAME SERVED_DIR CAMERA EXPECTED_LINE
  local name="${1//[^a-zA-Z0-9]/_}" served="$2" camera="$3" expected="$4"
  rm -f "$work/feed.out"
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
    --gallery "$work/gallery" --outbox "$work/outbox" ${KILN_HOSTILE_LOGS:+--samples "$KILN_HOSTILE_LOGS/$name.samples.csv" --sample-every 1} \
    --set "gameDataBaseUrl=$base" --set "resourceStoreBaseUrl=${base}store/" \
    --set "faceBundleFolder=${base}store/lgx/shared/lgx_zt/Kiln/KilnAssetBundles/" \
    > "$work/$name.log" 2>&1 || status=$?
  kill "$feed" 2>/dev/null || true
  wait "$feed" 2>/dev/null || true
  feed=
  [ -n "${KILN_HOSTILE_LOGS:-}" ] && cp "$work/$name.log" "$KILN_HOSTILE_LOGS/" || true
  [ "$status" -eq 0 ] || { echo "exit $status"; return; }
  # A run that never got to the case (no feed, a changed log) measures nothing.
  grep -qF -- "$expected" "$work/$name.log" || { echo "no line \"$expected\""; return; }
  tail -1 "$work/rss"
}

run_case() {  # run_case NAME SERVED_DIR CAMERA EXPECTED_LINE [TARGET_MB]
  local peaks=() failed="" out target="${5:-$target_mb}"
  for _ in $(seq "$runs"); do
    out="$(run_once "$1" "$2" "$3" "$4")"
    case "$out" in
      [0-9]*) peaks+=("$out") ;;
      *) failed="$out" ;;
    esac
  done
  if [ -n "$failed" ]; then
    echo "ROW: $1 | - | < $target MB | fail ($failed)"
    return
  fi
  printf '%s\n' "${peaks[@]}" | sort -n | awk -v name="$1" -v t="$target" '
    { kb[NR] = $1 }
    END {
      med = (NR % 2) ? kb[(NR + 1) / 2] : (kb[NR / 2] + kb[NR / 2 + 1]) / 2
      m = med / 1024; lo = kb[1] / 1024; hi = kb[NR] / 1024
      if (t == "-") {
        printf "ROW: %s | %.1f (%.1f-%.1f) | - MB | -\n", name, m, lo, hi
      } else {
        printf "ROW: %s | %.1f (%.1f-%.1f) | < %d MB | %s\n", name, m, lo, hi, t,
          (m < t && hi < t) ? "pass" : "fail"
      }
    }'
}

clip="$build/face-demo/astronaut.avi"
run_case "peak memory, face paint, bundle of 300 PNGs of 2048x2048" "$work/served-bomb" "$clip" \
  "Size is :300"
run_case "peak memory, face paint, manifest nested 30 Mi deep" "$work/served-deep" "$clip" \
  "Manifest Error"
run_case "peak memory, face paint, camera picture of 20000x20000" "$work/served-sample" \
  "$work/big.png" "is 20000x20000, more than"
run_case "peak memory, face paint, sample bundle and clip" "$work/served-sample" "$clip" \
  "Size is :27" -
