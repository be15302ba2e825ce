#!/usr/bin/env bash
# .ci/run's plan against a stand-in for tools/test.sh: the sanitizer suite runs when its
# estimate fits, is skipped with the reason when it does not, and either suite failing
# fails CI.
set -euo pipefail
unset KILN_TEST_TIMES  # the stand-in below writes where .ci/run tells it, nowhere else
cd "$KILN_ROOT"
work=$(mktemp -d /tmp/kiln-ci-run-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
mkdir -p "$work/.ci" "$work/tools"
cp .ci/run "$work/.ci/run"
# Records each call; FAKE_NORMAL / FAKE_SANITIZE are the exit codes, FAKE_SUITE_SECONDS the
# normal suite's reported time.
cat >"$work/tools/test.sh" <<'FAKE'
#!/usr/bin/env bash
echo "test.sh ${1:-normal}" >>"$FAKE_CALLS"
code=${FAKE_NORMAL:-0}
[ "${1:-}" = --sanitize ] && code=${FAKE_SANITIZE:-0}
[ -n "${KILN_TEST_TIMES:-}" ] &&
  echo "build_seconds=10 suite_seconds=${FAKE_SUITE_SECONDS:-60} status=$code" >>"$KILN_TEST_TIMES"
exit "$code"
FAKE

# ci CASE ENV...: runs .ci/run with ENV; its exit code in $code, output in $work/CASE.out.
ci() {
  local name=$1
  shift
  rm -f "$work/calls"
  code=0
  env -u KILN_CI_SANITIZE -u KILN_CI_SANITIZE_BY FAKE_CALLS="$work/calls" "$@" bash "$work/.ci/run" >"$work/$name.out" 2>&1 || code=$?
  calls=$(tr '\n' ' ' <"$work/calls")
}

ci fits
[ "$code" = 0 ] && [ "$calls" = "test.sh normal test.sh --sanitize " ] ||
  fail "fits: code $code, calls '$calls': $(cat "$work/fits.out")"
grep -q "^ci: the sanitizer suite: estimated .* on $(nproc) cores" "$work/fits.out" ||
  fail "fits: no plan line: $(cat "$work/fits.out")"

# A machine 40 times slower than the measured one at the normal suite.
ci slow FAKE_SUITE_SECONDS=100000
[ "$code" = 0 ] && [ "$calls" = "test.sh normal " ] || fail "slow: code $code, calls '$calls'"
grep -q "^ci: sanitizer suite skipped: estimated .*past minute 60 of CI's 90" "$work/slow.out" ||
  fail "slow: no reason given: $(cat "$work/slow.out")"

ci forced FAKE_SUITE_SECONDS=100000 KILN_CI_SANITIZE=always
[ "$calls" = "test.sh normal test.sh --sanitize " ] || fail "always: calls '$calls'"
ci never KILN_CI_SANITIZE=never
[ "$calls" = "test.sh normal " ] || fail "never: calls '$calls'"
grep -q "skipped (KILN_CI_SANITIZE=never)" "$work/never.out" || fail "never: no reason"

ci sanitizer_fails FAKE_SANITIZE=1
[ "$code" = 1 ] || fail "a sanitizer failure gave exit code $code"
grep -q "sanitizer suite FAILED" "$work/sanitizer_fails.out" || fail "the failure is not said"
ci normal_fails FAKE_NORMAL=8
[ "$code" != 0 ] && [ "$calls" = "test.sh normal " ] || fail "normal failure: code $code, calls '$calls'"
echo "ok"
