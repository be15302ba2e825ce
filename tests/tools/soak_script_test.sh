#!/usr/bin/env bash
# Runs tools/soak.sh over a short span and checks that it replays the game to the post-game
# screen, writes a sample every virtual minute and prints its curve and summary line. The
# memory figure itself is the benchmark's to judge, not this test's.
set -euo pipefail
cd "$KILN_ROOT"
out=$(mktemp -d /tmp/kiln-soak-test-XXXXXX)
trap 'rm -rf "$out"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

code=0
bash tools/soak.sh --no-build --no-render --hours 0.05 --fps 20 --out "$out" >"$out/report.txt" 2>"$out/run.log" || code=$?
# 1 is a verdict on the figures; anything else is the script failing.
[ "$code" = 0 ] || [ "$code" = 1 ] || fail "soak.sh exited $code: $(tail -n 20 "$out/run.log")"
head -n 1 "$out/samples.csv" | grep -q '^seconds,rss_kb,objects,lines_shown,lines_hidden,markers,cards' ||
  fail "samples header: $(head -n 1 "$out/samples.csv")"
# 0.05 h from a kick-off at 60 s, then 180 s: 420 virtual seconds, a line each minute.
lines=$(($(wc -l <"$out/samples.csv") - 1))
[ "$lines" -eq 7 ] || fail "$lines samples"
awk -F, 'NR > 1 && ($1 % 60 != 0 || $2 <= 0 || $3 <= 0) { bad = 1 } END { exit bad }' "$out/samples.csv" ||
  fail "a sample off the minute or without memory or objects: $(cat "$out/samples.csv")"
grep -Eq '^soak: hours=0.05 plays=[1-9][0-9]* rss_first_15min_mb=[0-9.]+ rss_end_mb=[0-9.]+ growth_after_15min_mb=-?[0-9.]+ peak_mb=[0-9.]+$' \
  "$out/report.txt" || fail "no summary line: $(cat "$out/report.txt")"
grep -q '|#' "$out/report.txt" || fail "no curve: $(cat "$out/report.txt")"
if grep -q 'post-game screen was not reached' "$out/report.txt"; then fail "no post-game screen"; fi
grep -q 'FINAL' "$out/feed.log" || fail "the feed never reached the final"
# Both processes are gone with the script.
port=$(sed -n 's|^listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$out/feed.out")
if curl -s --max-time 2 "http://127.0.0.1:$port/" >/dev/null; then fail "kiln-feed still serves"; fi
if bash tools/soak.sh --no-build --hours none 2>"$out/bad.log"; then fail "a bad --hours ran"; fi
grep -q -- "--hours wants a number" "$out/bad.log" || fail "bad hours: $(cat "$out/bad.log")"
echo "ok"
