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

# Repetitions: each row is their median with their spread; repetitions more than 2x apart
# read "unstable"; a repetition that drew nothing makes its row an error and fails the run.
mkdir -p "$out/reps/bench/render"
cat >"$out/reps/bench/render/frame_cost_bench" <<'EOF_BENCH'
#!/usr/bin/env python3
import json, sys
out = next(a.split("=", 1)[1] for a in sys.argv if a.startswith("--benchmark_out="))
def run(name, ms, i, error=None):
    b = {"name": name, "run_type": "iteration", "repetition_index": i, "cpu_time": ms,
         "real_time": ms, "time_unit": "ms"}
    if error:
        b.update(error_occurred=True, error_message=error)
    return b
runs = []
for i, (t, w) in enumerate([(1.0, 3.0), (1.2, 3.3), (3.0, 3.6)]):
    runs.append(run("BM_Trivial/1280/720/iterations:240/process_time/real_time", t, i))
    runs.append(run("BM_TrackerFullDriveRepainted/1280/720/iterations:240/process_time/real_time", w, i))
    runs.append(run("BM_TrackerDriveShown/1280/720/iterations:240/process_time/real_time", 0.04, i,
                    "no frame was drawn" if i == 1 else None))
json.dump({"benchmarks": runs}, open(out, "w"))
EOF_BENCH
chmod +x "$out/reps/bench/render/frame_cost_bench"
if KILN_BUILD_DIR="$out/reps" bash tools/bench.sh --no-build --only frame --out "$out/reps-run" \
  >"$out/reps.txt" 2>"$out/reps.err"; then
  fail "a benchmark that drew nothing passed"
fi
grep -q '| frame CPU: trivial frame.*1280x720 *| 1.20 *| 1.00-3.00 .*| unstable' "$out/reps.txt" ||
  fail "no median, spread and unstable mark: $(cat "$out/reps.txt")"
grep -q '| frame CPU: tracker drawn whole.*1280x720 *| 3.30 *| 3.00-3.60 ' "$out/reps.txt" ||
  fail "no median of the tracker drawn whole: $(cat "$out/reps.txt")"
# The ratio pairs each repetition with the trivial frame's of the same round.
grep -q '|   ratio to the trivial frame *| 2.75 *| 1.20-3.00 .*<= 3 (drawn whole.*| pass' "$out/reps.txt" ||
  fail "no ratio with its target: $(cat "$out/reps.txt")"
grep -q '| frame CPU: tracker as drawn, 4 s after NEXT DRIVE, 1280x720 *| error: no frame was drawn' \
  "$out/reps.txt" || fail "the empty repetition is not an error: $(cat "$out/reps.txt")"

if bash tools/bench.sh --no-build --only nonsense >/dev/null 2>"$out/bad.err"; then
  fail "an unknown row group ran"
fi
grep -q "no row group nonsense" "$out/bad.err" || fail "unknown row group: $(cat "$out/bad.err")"
echo "ok"
