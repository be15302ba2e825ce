#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (into build-fuzz/) and runs each one for a while
# on seeds taken from the project's own files and from a running kiln-feed.
#   tools/fuzz.sh [SECONDS_PER_TARGET]   (default 30; targets run four at a time)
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
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d" \
    "$apt_dir/unpack"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" > "$apt_dir/sources.list.d/$(basename "$f")"
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list > "$apt_dir/sources.list"
  else
    : > "$apt_dir/sources.list"
  fi
  APT_SRC=(-q -o Dir::Etc::SourceList="$apt_dir/sources.list"
    -o Dir::Etc::SourceParts="$apt_dir/sources.list.d" -o Dir::State::Lists="$apt_dir/lists"
    -o Dir::Cache="$apt_dir/cache")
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
TARGETS=(layout feed_documents game_id_file picture play_by_play presentation settings)
cmake --build build-fuzz -j"${KILN_JOBS:-$(nproc)}" --target "${TARGETS[@]/#/fuzz_}" kiln-feed

# Each target's corpus grows across runs; the seeds are added again each time.
corpus=build-fuzz/corpus
for t in "${TARGETS[@]}"; do mkdir -p "$corpus/$t"; done
cp assets/scenes/*.json "$corpus/layout/"
cp assets/resources/UI/*.png fuzz/corpus/picture/* "$corpus/picture/"
cp fuzz/corpus/play_by_play/* "$corpus/play_by_play/"
cp fuzz/corpus/presentation/* "$corpus/presentation/"

# Real documents from the development feed, part-way through a recorded game.
build-fuzz/services/kiln-feed/kiln-feed --pbp tests/data/pbp/ne_phi_post_season_2017.csv \
  --game 2018020400 --port 0 --step --quiet > build-fuzz/feed.out &
feed=$!
trap 'kill $feed 2>/dev/null || true' EXIT
for _ in $(seq 50); do grep -q listening build-fuzz/feed.out 2>/dev/null && break; sleep 0.1; done
base=$(sed -n 's/^listening on //p' build-fuzz/feed.out)
curl -s "${base}admin/step?count=60" > /dev/null
curl -s "${base}V2/Game/Drives/2018020400" > "$corpus/feed_documents/drives.xml"
curl -s "${base}V2/Game/Box/2018020400" > "$corpus/feed_documents/box.xml"
drive=$(grep -o 'Drive Id="[^"]*"' "$corpus/feed_documents/drives.xml" | head -1 | cut -d'"' -f2)
curl -s "${base}V2/Game/Plays/${drive}" > "$corpus/feed_documents/plays.xml"
curl -s "${base}store/lgx/shared/lgx_zt/Kiln/GameTracker/team_list_teams.xml" \
  > "$corpus/feed_documents/teams.xml"
curl -s "${base}store/lgx/shared/lgx_zt/Kiln/GameTracker/game_id.txt" \
  > "$corpus/game_id_file/game_id.txt"
kill $feed 2>/dev/null || true

# The targets run side by side, at most KILN_FUZZ_PARALLEL (4) at once. An input that
# runs longer than 25 s counts as a hang; a finding is kept under build-fuzz/findings/.
logs=build-fuzz/logs
findings=build-fuzz/findings
mkdir -p "$logs"
run() {
  local t="$1" extra=()
  # The presentation target steps a whole world per input; the default entropic schedule
  # would spend most of its time weighing its many features.
  [ "$t" = presentation ] && extra=(-entropic=0)
  rm -rf "$findings/$t"
  mkdir -p "$findings/$t"
  "build-fuzz/fuzz/fuzz_$t" -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -timeout=25 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/$t/" "${extra[@]}" \
    "$corpus/$t" > "$logs/fuzz_$t.log" 2>&1 || true
}
echo "fuzz: ${#TARGETS[@]} targets for ${SECONDS_EACH}s each; logs in $logs/"
for t in "${TARGETS[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "${KILN_FUZZ_PARALLEL:-4}" ]; do wait -n || true; done
  run "$t" &
done
wait

failed=0
printf '%-16s %12s %8s %8s  %s\n' target executions cov ft findings
for t in "${TARGETS[@]}"; do
  log="$logs/fuzz_$t.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: //p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1)
  cov=$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<< "$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<< "$last")
  found=$(find "$findings/$t" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
    -o -name 'oom-*' \) | wc -l)
  summary=$(grep -m1 -E '^SUMMARY|==ERROR|ERROR: libFuzzer' "$log" || true)
  if [ "$found" -gt 0 ] || [ -n "$summary" ]; then failed=1; fi
  printf '%-16s %12s %8s %8s  %s\n' "$t" "${runs:-?}" "${cov:-?}" "${ft:-?}" \
    "$found ${summary:+($summary)}"
done
exit $failed
