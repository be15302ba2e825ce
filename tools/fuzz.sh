#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (into build-fuzz/) and runs each one for a while
# on seeds taken from the project's own files and from a running kiln-feed, past every
# finding: each target runs as forked workers, a worker that crashes, runs out of memory or
# hangs is replaced and its input kept, and undefined behaviour is reported without ending
# the worker. At the end every finding of every target is listed. Each target runs
# SECONDS_PER_TARGET (default 30); every target runs unless some are named.
# KILN_FUZZ_PARALLEL targets run side by side (default 4), each with KILN_FUZZ_FORKS
# workers (default 1); pin the whole run with taskset to keep it on some cores.
# Findings are kept under build-fuzz/findings/TARGET/: crash-*, oom-*, timeout-*, leak-*
# as libFuzzer writes them, and ub-* for the first input of each distinct undefined-
# behaviour report (its report beside it as ub-*.txt). Exit code 1 when anything was found.
# KILN_JOBS sets the compile jobs (default: every core). Targets: layout feed_documents
# game_id_file picture play_by_play presentation settings bundle manifest obj_mesh
# camera_picture camera_video bundle_cache.
#
# Usage: bash tools/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]   (-h, --help: this text)
set -euo pipefail
for a in "$@"; do case "$a" in -h | --help) sed -n '1,/^[^#]\|^$/{/^#!/d;s/^# \{0,1\}//p}' "$0"; exit 0 ;; esac; done
cd "$(dirname "$0")/.."
SECONDS_EACH="${1:-30}"
shift || true
ALL_TARGETS=(layout feed_documents game_id_file picture play_by_play presentation settings
  bundle manifest obj_mesh camera_picture camera_video bundle_cache)
if [ $# -gt 0 ]; then TARGETS=("$@"); else TARGETS=("${ALL_TARGETS[@]}"); fi
for t in "${TARGETS[@]}"; do
  [[ " ${ALL_TARGETS[*]} " == *" $t "* ]] || { echo "fuzz: no target $t" >&2; exit 2; }
done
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
cmake --build build-fuzz -j"${KILN_JOBS:-$(nproc)}" --target "${TARGETS[@]/#/fuzz_}" kiln-feed

# Each target's corpus grows across runs; the seeds are added again each time.
corpus=build-fuzz/corpus
for t in "${ALL_TARGETS[@]}"; do mkdir -p "$corpus/$t"; done
cp assets/scenes/*.json "$corpus/layout/"
cp assets/resources/UI/*.png fuzz/corpus/picture/* "$corpus/picture/"
cp fuzz/corpus/picture/* "$corpus/camera_picture/"
cp fuzz/corpus/play_by_play/* "$corpus/play_by_play/"
cp fuzz/corpus/presentation/* "$corpus/presentation/"
cp fuzz/corpus/obj_mesh/* "$corpus/obj_mesh/"
cp fuzz/corpus/manifest/* "$corpus/manifest/"
cp fuzz/corpus/bundle/* "$corpus/bundle/"
cp fuzz/corpus/bundle/* "$corpus/bundle_cache/"
cp fuzz/corpus/camera_video/* "$corpus/camera_video/"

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
# runs longer than 25 s counts as a hang and one that takes more than 2 GiB as running out
# of memory; either, like a crash, is kept and the run goes on with a new worker.
logs=build-fuzz/logs
findings=build-fuzz/findings
mkdir -p "$logs"
ubsan_common="print_stacktrace=1:report_error_type=1:print_summary=1"
run() {
  local t="$1" extra=()
  # The presentation target steps a whole world per input; the default entropic schedule
  # would spend most of its time weighing its many features.
  [ "$t" = presentation ] && extra=(-entropic=0)
  # OpenCV's own log would fill the camera targets' logs with a line per refused file.
  local envs=(OPENCV_LOG_LEVEL=FATAL)
  # Opening a video probes the capture back-ends of the installed OpenCV: one of them
  # leaks in libusb on every open (not ours; it would drown everything else), and
  # GStreamer's turn costs a fifth of a second a file while FFmpeg is what opens the clips.
  [ "$t" = camera_video ] && envs+=(ASAN_OPTIONS=detect_leaks=0 OPENCV_VIDEOIO_PRIORITY_GSTREAMER=0)
  rm -rf "$findings/$t" "$logs/sanitizer_$t".*
  mkdir -p "$findings/$t"
  # Targets that write their input to a file (camera files, the cache's stored copies) do
  # it under a folder of their own, removed after the run.
  local tmp="$PWD/build-fuzz/tmp/$t"
  rm -rf "$tmp" && mkdir -p "$tmp"
  envs+=(TMPDIR="$tmp")
  # Workers report undefined behaviour into files of their own and go on (the other
  # sanitizers' reports land there too).
  env "${envs[@]}" UBSAN_OPTIONS="halt_on_error=0:$ubsan_common:log_path=$PWD/$logs/sanitizer_$t" \
    "build-fuzz/fuzz/fuzz_$t" -fork="${KILN_FUZZ_FORKS:-1}" -ignore_crashes=1 -ignore_ooms=1 \
    -ignore_timeouts=1 -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -timeout=25 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/$t/" "${extra[@]}" \
    "$corpus/$t" > "$logs/fuzz_$t.log" 2>&1 || true
  # Each distinct report of undefined behaviour is traced to the first input of the corpus
  # that shows it: the corpus is run once more, input by input, with the reports inline.
  if compgen -G "$logs/sanitizer_$t.*" > /dev/null; then
    find "$corpus/$t" -type f -print0 | sort -z |
      env "${envs[@]}" UBSAN_OPTIONS="halt_on_error=0:$ubsan_common" xargs -0 -n 200 \
        "build-fuzz/fuzz/fuzz_$t" -rss_limit_mb=2048 -timeout=25 "${extra[@]}" \
        > "$logs/replay_$t.log" 2>&1 || true
    awk -v dir="$findings/$t" '
      /^Running: / { input = substr($0, 10); next }
      / runtime error: / {
        where = $1; sub(/^[^:]*\/(build-fuzz\/)?/, "", where)
        if (!(where in seen) && input != "") {
          seen[where] = 1; n++
          name = sprintf("%s/ub-%d", dir, n)
          system("cp \"" input "\" \"" name "\"")
          print $0 > (name ".txt")
        }
      }' "$logs/replay_$t.log"
  fi
  rm -rf "$tmp"
}
echo "fuzz: ${#TARGETS[@]} targets for ${SECONDS_EACH}s each; logs in $logs/"
for t in "${TARGETS[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "${KILN_FUZZ_PARALLEL:-4}" ]; do wait -n || true; done
  run "$t" &
done
wait

# Every finding of every target: kept inputs by kind, and the distinct undefined-behaviour
# reports the workers wrote (by source place).
failed=0
printf '%-15s %11s %6s %6s %6s %6s %6s  %s\n' target executions crash oom hang leak ub \
  "where (build-fuzz/findings/TARGET/)"
count() { find "$findings/$1" -maxdepth 1 -type f -name "$2" | wc -l; }
for t in "${TARGETS[@]}"; do
  log="$logs/fuzz_$t.log"
  reports=("$logs/sanitizer_$t".*)
  [ -e "${reports[0]}" ] || reports=()
  runs=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#' || true)
  crash=$(count "$t" 'crash-*') oom=$(count "$t" 'oom-*') hang=$(count "$t" 'timeout-*')
  leak=$(count "$t" 'leak-*')
  places=$(cat "${reports[@]}" /dev/null | { grep ' runtime error: ' || true; } |
    sed -E 's/^([^ ]*) runtime error: (.{0,60}).*/\1 \2/; s#^[^ ]*/##' | sort -u)
  ub=$(grep -c . <<< "$places" || true)
  total=$((crash + oom + hang + leak + ub))
  [ "$total" -gt 0 ] && failed=1
  summaries=$(cat "$log" "${reports[@]}" | { grep -hE '^SUMMARY: (Address|Leak)Sanitizer' || true; } |
    sed -E 's/^SUMMARY: //; s#/[^ ]*/##g' | sort -u | head -3 | paste -sd ';' -)
  printf '%-15s %11s %6s %6s %6s %6s %6s  %s\n' "$t" "${runs:-?}" "$crash" "$oom" "$hang" "$leak" \
    "$ub" "${summaries}${summaries:+${places:+; }}$(head -3 <<< "$places" | paste -sd ';' -)"
done
exit $failed
