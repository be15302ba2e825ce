#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (into build-fuzz/) and runs each one for a while
# on seeds taken from the project's own files and from a running kiln-feed.
#   tools/fuzz.sh [SECONDS_PER_TARGET]   (default 30)
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH="${1:-30}"
bash tools/setup.sh
if ! command -v clang++ > /dev/null; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -y -q -o DPkg::Lock::Timeout=300 install --no-install-recommends clang
fi
# The fuzz build needs the feed service, but neither the tests nor a -Werror pass of
# clang's own warnings.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DKILN_FUZZ=ON -DKILN_TESTS=OFF -DKILN_WERROR=OFF > /dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_layout fuzz_feed_documents \
  fuzz_game_id_file fuzz_picture fuzz_csv kiln-feed

corpus=build-fuzz/corpus
rm -rf "$corpus"
mkdir -p "$corpus"/{layout,feed,gameid,picture,csv}
cp assets/scenes/*.json "$corpus/layout/"
cp assets/resources/UI/*.png "$corpus/picture/"
head -c 20000 tests/data/pbp/ne_phi_post_season_2017.csv > "$corpus/csv/head.csv"

# Real documents from the development feed, part-way through a recorded game.
build-fuzz/services/kiln-feed/kiln-feed --pbp tests/data/pbp/ne_phi_post_season_2017.csv \
  --game 2018020400 --port 0 --step --quiet > build-fuzz/feed.out &
feed=$!
trap 'kill $feed 2>/dev/null || true' EXIT
for _ in $(seq 50); do grep -q listening build-fuzz/feed.out 2>/dev/null && break; sleep 0.1; done
base=$(sed -n 's/^listening on //p' build-fuzz/feed.out)
curl -s "${base}admin/step?count=60" > /dev/null
curl -s "${base}V2/Game/Drives/2018020400" > "$corpus/feed/drives.xml"
curl -s "${base}V2/Game/Box/2018020400" > "$corpus/feed/box.xml"
drive=$(grep -o 'Drive Id="[^"]*"' "$corpus/feed/drives.xml" | head -1 | cut -d'"' -f2)
curl -s "${base}V2/Game/Plays/${drive}" > "$corpus/feed/plays.xml"
curl -s "${base}store/lgx/shared/lgx_zt/Kiln/GameTracker/team_list_teams.xml" > "$corpus/feed/teams.xml"
curl -s "${base}store/lgx/shared/lgx_zt/Kiln/GameTracker/game_id.txt" > "$corpus/gameid/game_id.txt"
kill $feed 2>/dev/null || true

run() {
  echo "== $1 for ${SECONDS_EACH}s"
  "build-fuzz/fuzz/$1" -max_total_time="$SECONDS_EACH" -print_final_stats=1 \
    -max_len=65536 "$corpus/$2" 2>&1 | grep -E "stat::number_of_executed_units|Done|ERROR|SUMMARY" || true
}
run fuzz_layout layout
run fuzz_feed_documents feed
run fuzz_game_id_file gameid
run fuzz_picture picture
run fuzz_csv csv
