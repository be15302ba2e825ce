#!/usr/bin/env bash
# The test command: installs, builds and runs every test through CTest, whose summary line
# ends the output. `tools/test.sh --sanitize` does the same in an address and
# undefined-behaviour sanitizer build (build-asan/). With KILN_TEST_TIMES=FILE it appends
# one line "build_seconds=N suite_seconds=M status=S" to FILE (what .ci/run plans with).
#
# Usage: bash tools/test.sh [--sanitize]   (-h, --help: this text)
set -euo pipefail
for a in "$@"; do case "$a" in -h | --help) sed -n '1,/^[^#]\|^$/{/^#!/d;s/^# \{0,1\}//p}' "$0"; exit 0 ;; esac; done
times="${KILN_TEST_TIMES:+$(realpath -m "$KILN_TEST_TIMES")}"
cd "$(dirname "$0")/.."
start=$SECONDS
if [ "${1:-}" = "--sanitize" ]; then
  export KILN_BUILD_DIR=build-asan KILN_BUILD_TYPE=Debug
  bash tools/build.sh -DKILN_SANITIZE=ON
else
  bash tools/build.sh
fi
built=$SECONDS
cd "${KILN_BUILD_DIR:-build}"
# The suite gets data, cache and picture folders of its own, empty at each run: no test
# reads the settings store a run of the module left in the user's folders, or writes there.
rm -rf test-home
mkdir -p test-home/data test-home/cache test-home/pictures
status=0
repeat=()
# Under the sanitizers the leak checker's own thread tracer now and then crashes as a busy
# process exits ("Tracer caught signal 11"). The programs the tests start (kiln, kiln-feed,
# kiln-bundle) run their leak check themselves and keep their exit code when only the checker
# failed (engine/core/ProcessExit); a test binary's own check gets a second run here.
[ "${KILN_BUILD_DIR:-build}" = build-asan ] && repeat=(--repeat until-pass:2)
XDG_DATA_HOME="$PWD/test-home/data" XDG_CACHE_HOME="$PWD/test-home/cache" \
  XDG_PICTURES_DIR="$PWD/test-home/pictures" \
  ctest --output-on-failure -j"$(nproc)" --timeout 300 "${repeat[@]}" || status=$?
if [ -n "$times" ]; then
  echo "build_seconds=$((built - start)) suite_seconds=$((SECONDS - built)) status=$status" \
    >>"$times"
fi
exit "$status"
