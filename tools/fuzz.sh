#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (into build-fuzz/) and runs each one for a while
# on seeds taken from the project's own files and from a running kiln-feed.
#   tools/fuzz.sh [SECONDS_PER_TARGET]   (default 30)
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH="${1:-30}"
bash tools/setup.sh
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
# clang with its libFuzzer runtime, and dpkg-source to unpack the decoders' sources.
FUZZ_PACKAGES=(clang libclang-rt-dev dpkg-dev)
missing=()
for p in "${FUZZ_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -y -q -o DPkg::Lock::Timeout=300 install \
    --no-install-recommends "${missing[@]}"
fi

# The XML parser is compiled into the fuzz build from Debian's source package of the
# installed version, so the fuzzers see inside it. The source lists are the machine's own
# package lists turned into source lists, kept in a private apt state under build-fuzz/.
pugixml_src="$PWD/build-fuzz/third_party/pugixml"
if [ ! -f "$pugixml_src/src/pugixml.cpp" ]; then
  apt_dir="$PWD/build-fuzz/third_party/apt"
  rm -rf "$apt_dir" "$pugixml_src"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/sources.list.d" "$apt_dir/unpack"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" > "$apt_dir/sources.list.d/$(basename "$f")"
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list > "$apt_dir/sources.list"
  else
    : > "$apt_dir/sources.list"
  fi
  APT_SRC=(-q -o Dir::Etc::SourceList="$apt_dir/sources.list"
    -o Dir::Etc::SourceParts="$apt_dir/sources.list.d" -o Dir::State::Lists="$apt_dir/lists")
  apt-get "${APT_SRC[@]}" update > "$apt_dir/update.log"
  version=$(dpkg-query -W -f='${Version}' libpugixml-dev)
  (cd "$apt_dir/unpack" && apt-get "${APT_SRC[@]}" source "pugixml=$version" > ../source.log 2>&1)
  mv "$apt_dir/unpack"/pugixml-*/ "$pugixml_src"
fi
# The fuzz build needs the feed service, but neither the tests nor a -Werror pass of
# clang's own warnings.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DKILN_FUZZ=ON -DKILN_TESTS=OFF -DKILN_WERROR=OFF \
  -DKILN_FUZZ_PUGIXML_SOURCE="$pugixml_src" > /dev/null
cmake --build build-fuzz -j"${KILN_JOBS:-$(nproc)}" --target fuzz_layout fuzz_feed_documents \
  fuzz_game_id_file fuzz_picture fuzz_csv kiln-feed

corpus=build-fuzz/corpus
rm -rf "$corpus"
mkdir -p "$corpus"/{layout,feed,gameid,picture,csv}
cp assets/scenes/*.json "$corpus/layout/"
cp assets/resources/UI/*.png fuzz/corpus/picture/* "$corpus/picture/"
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
