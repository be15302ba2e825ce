#!/usr/bin/env bash
# Every figure the project measures, in one table: installs what is missing, builds Release
# into build-release/ (or $KILN_BUILD_DIR; KILN_JOBS compile jobs, default every core), runs
# the benchmarks on two cores and prints the table, which it also writes with each
# benchmark's own output into out/bench-DATE-TIME/ (or --out DIR).
#
# Usage: bash tools/bench.sh [--quick] [--only ROW[,ROW...]] [--out DIR] [--no-build] [--list]
#   --quick      shorter runs (a few minutes in all)
#   --only ROWS  row groups to run, comma-separated (--list names them)
#   --out DIR    the folder for the table and the outputs (default out/bench-DATE-TIME/)
#   --no-build   use the build that is there ($KILN_BUILD_DIR, default build-release/)
#   --list       list the row groups
#   -h, --help   this text
#
# KILN_BENCH_CPUS chooses the cores (a taskset list such as 4,5, or "all" for no pinning).
set -euo pipefail
for a in "$@"; do case "$a" in -h | --help) sed -n '1,/^[^#]\|^$/{/^#!/d;s/^# \{0,1\}//p}' "$0"; exit 0 ;; esac; done
cd "$(dirname "$0")/.."
export KILN_BUILD_DIR="${KILN_BUILD_DIR:-build-release}"
build=1
for a in "$@"; do
  case "$a" in
    --no-build | --list) build=0 ;;
  esac
done
if [ "$build" = 1 ]; then
  log="$KILN_BUILD_DIR.log"
  echo "bench: installing and building Release into $KILN_BUILD_DIR/ (log in $log) ..." >&2
  # The benchmarks and what they start; the tests are not needed here.
  KILN_BUILD_TYPE=Release KILN_BUILD_TARGETS="bench/all host/all services/all engine/face/all" \
    bash tools/build.sh >"$log" 2>&1 &
  pid=$! last=""
  while kill -0 "$pid" 2>/dev/null; do
    sleep 5
    line=$(grep -o '^\[[0-9]*/[0-9]*\]' "$log" | tail -n 1 || true)
    [ -n "$line" ] && [ "$line" != "$last" ] && echo "bench: building $line" >&2 && last=$line
  done
  if ! wait "$pid"; then
    tail -n 30 "$log" >&2
    echo "bench: the build failed ($log)" >&2
    exit 1
  fi
fi
exec python3 tools/bench_table.py --build-dir "$KILN_BUILD_DIR" "$@"
