#!/usr/bin/env bash
# Runs tools/bench.sh on its cheapest row group against the build that is there, and checks
# the table it prints and writes; a program missing from a build reads "not built".
set -euo pipefail
cd "$KILN_ROOT"
out=$(mktemp -d /tmp/kiln-bench-script-XXXXXX)
trap 'rm -rf "$out"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

bash tools/bench.sh --no-build --quick --only core --out "$out/core" >"$out/core.txt" 2>"$out/core.err" ||
  fail "bench.sh failed: $(cat "$out/core.err")"
grep -q "^Machine: $(nproc) cores" "$out/core.txt" || fail "no core count: $(head -3 "$out/core.txt")"
row=$(grep '^| scheduler: 1,000 running tasks ' "$out/core.txt") || fail "no scheduler row"
value=$(awk -F'|' '{ gsub(/ /, "", $3); print $3 }' <<<"$row")
[[ "$value" =~ ^[0-9][0-9.,]*$ ]] || fail "the scheduler row has no figure: $row"
grep -q '^| per-frame hooks: 10,000 components ' "$out/core.txt" || fail "no per-frame hooks row"
cmp -s "$out/core.txt" "$out/core/table.md" || fail "the written table differs from the printed one"
[ -s "$out/core/core.json" ] || fail "the benchmark's own output is not kept"

# A build without the benchmarks: the row says so and the run still succeeds.
mkdir "$out/empty"
KILN_BUILD_DIR="$out/empty" bash tools/bench.sh --no-build --only poll --out "$out/poll" \
  >"$out/poll.txt" 2>/dev/null || fail "a missing benchmark failed the run"
grep -q '| poll cost: main thread per poll *| not built ' "$out/poll.txt" ||
  fail "no 'not built': $(cat "$out/poll.txt")"

# A benchmark that fails: its row reads "error" and the run fails.
mkdir -p "$out/broken/bench/core"
printf '#!/bin/sh\nexit 3\n' >"$out/broken/bench/core/core_bench"
chmod +x "$out/broken/bench/core/core_bench"
if KILN_BUILD_DIR="$out/broken" bash tools/bench.sh --no-build --only core --out "$out/broken-run" \
  >"$out/broken.txt" 2>"$out/broken.err"; then
  fail "a failing benchmark passed"
fi
grep -q '| error ' "$out/broken.txt" || fail "no error row: $(cat "$out/broken.txt")"
grep -q 'core: exit code 3' "$out/broken.err" || fail "the failure is not named: $(cat "$out/broken.err")"

if bash tools/bench.sh --no-build --only nonsense >/dev/null 2>"$out/bad.err"; then
  fail "an unknown row group ran"
fi
grep -q "no row group nonsense" "$out/bad.err" || fail "unknown row group: $(cat "$out/bad.err")"
echo "ok"
