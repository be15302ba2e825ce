# Sourced by the scripts that run the module against a replayed game (tools/run.sh,
# tools/soak.sh): starting kiln-feed on a free port, and reading a recorded game's length.
# Usage: source tools/feed.sh (from bash; run on its own it only prints this text)
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  sed -n '1,/^[^#]\|^$/{/^#!/d;s/^# \{0,1\}//p}' "$0"
  case "${1:-}" in -h | --help) exit 0 ;; *) exit 2 ;; esac
fi

# start_feed OUT ARGS...: starts "$BUILD/services/kiln-feed/kiln-feed" ARGS --port 0 with its
# first line in OUT/feed.out and its log in OUT/feed.log; sets feed_pid and port. Returns 1,
# the log shown, when it does not come up within 10 s.
start_feed() {
  local out=$1
  shift
  "$BUILD/services/kiln-feed/kiln-feed" "$@" --port 0 >"$out/feed.out" 2>"$out/feed.log" &
  feed_pid=$!
  port=""
  for _ in $(seq 100); do
    port=$(sed -n 's|^listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$out/feed.out")
    [ -n "$port" ] && return 0
    kill -0 "$feed_pid" 2>/dev/null || break
    sleep 0.1
  done
  cat "$out/feed.log" >&2
  return 1
}

# game_length PBP GAME: prints "ROWS ELAPSED", the game's rows and the game-clock seconds from
# the kick-off to its last row, as kiln-feed reads them.
game_length() {
  python3 - "$1" "$2" <<'EOF_PY'
import csv, sys
path, game = sys.argv[1], sys.argv[2]
elapsed, rows = 0, 0
with open(path, newline="") as f:
    for row in csv.DictReader(f):
        if row["game_id"] != game:
            continue
        try:
            q, left = int(row["qtr"]), int(row["quarter_seconds_remaining"])
            elapsed = max(elapsed, (q - 1) * 900 + 900 - left)
        except ValueError:
            pass
        rows += 1
if rows == 0:
    sys.exit(f"{path} has no game {game}")
print(rows, elapsed)
EOF_PY
}
