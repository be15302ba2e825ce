#!/usr/bin/env bash
# The test command: installs, builds and runs every test through CTest, whose summary line
# ends the output. `tools/test.sh --sanitize` does the same in an address and
# undefined-behaviour sanitizer build (build-asan/).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--sanitize" ]; then
  export KILN_BUILD_DIR=build-asan KILN_BUILD_TYPE=Debug
  bash tools/build.sh -DKILN_SANITIZE=ON
else
  bash tools/build.sh
fi
cd "${KILN_BUILD_DIR:-build}"
ctest --output-on-failure -j"$(nproc)" --timeout 300
