#!/usr/bin/env bash
# Peak memory of the face-paint loader over a damaged bundle cache and an endless bundle
# download: each case is one `kiln run` at the loader (headless, on the wall clock) whose
# peak resident size /usr/bin/time reports. The stored copy is replaced, between a first run
# that fills the cache and the measured run, by a folder, a FIFO, a link to /dev/zero or a
# 3 GiB sparse file; the endless body is a server that never stops sending the bundle.
# Prints one line per case:
#   ROW: <name> | <peak MB> | <target> | pass/fail
# Usage: bash bench/reliability/cache_memory.sh [--build DIR] [--runs N] [--cpus LIST]
# With --runs N (default 3) each case is measured N times and the median is printed, with
# the spread (min-max) after it. Runs go on CPUs 2 and 3 unless --cpus names others.
set -euo pipefail
for a in "$@"; do case "$a" in -h | --help) sed -n '1,/^[^#]\|^$/{/^#!/d;s/^# \{0,1\}//p}' "$0"; exit 0 ;; esac; done
cd "$(dirname "$0")/../.."
BUILD=build RUNS=3 CPUS=2,3
while [ $# -gt 0 ]; do
  case "$1" in
    --build) BUILD="$2"; shift 2 ;;
    --runs) RUNS="$2"; shift 2 ;;
    --cpus) CPUS="$2"; shift 2 ;;
    *) echo "cache_memory: unknown argument $1" >&2; exit 2 ;;
  esac
done
KILN="$BUILD/host/kiln" FEED="$BUILD/services/kiln-feed/kiln-feed" BUNDLES="$BUILD/bundles"
for f in "$KILN" "$FEED" "$BUNDLES/Android/facepaintbundle"; do
  [ -e "$f" ] || { echo "cache_memory: $f is missing; build first" >&2; exit 2; }
done
# What a damaged cache may cost: the loader's own run and the one bundle it holds, nowhere
# near the stored copy's size.
DAMAGED_TARGET_MB=300
# An endless body is cut at the download limit (256 MiB): the run may hold that once.
ENDLESS_TARGET_MB=400
FOLDER="store/lgx/shared/lgx_zt/Kiln/KilnAssetBundles/"

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# kiln-feed on a free port; prints its base address.
start_feed() {
  "$FEED" --pbp tests/data/pbp/ne_phi_post_season_2017.csv --port 0 --step --quiet \
    --bundle-dir "$BUNDLES" > "$work/feed.out" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do grep -q listening "$work/feed.out" 2>/dev/null && break; sleep 0.1; done
  sed -n 's/^listening on //p' "$work/feed.out"
}

# One loader run against BASE with cache CACHE; prints the peak in MB, the log in $work/run.log.
run_loader() {
  local base="$1" cache="$2"
  taskset -c "$CPUS" /usr/bin/time -f "peak_kb %M" -o "$work/time.out" \
    timeout -s KILL 120 "$KILN" run --headless --realtime --no-render --scene-id 0 --seconds 5 \
    --settings "$work/settings.sqlite" --bundle-cache "$cache" \
    --set "faceBundleFolder=$base$FOLDER" > "$work/run.log" 2>&1 || true
  awk '/^peak_kb/ { printf "%.0f\n", $2 / 1024 }' "$work/time.out"
}

# The median of the numbers on stdin, then (min-max).
median() {
  sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
    printf "%.0f (%d-%d)\n", m, v[1], v[NR] }'
}

row() {  # row NAME "MEDIAN (SPREAD)" TARGET_MB WHAT_THE_LOG_MUST_SAY
  local name="$1" figure="$2" target="$3" expected="$4" verdict=pass
  [ "${figure%% *}" -lt "$target" ] || verdict=fail
  grep -q -- "$expected" "$work/run.log" || verdict="fail (no \"$expected\" in the log)"
  echo "ROW: $name | $figure | < $target MB | $verdict"
}

base=$(start_feed)
[ -n "$base" ] || { echo "cache_memory: kiln-feed did not start" >&2; exit 1; }
run_loader "$base" "$work/pristine" > /dev/null
grep -q "Bundle facepaintbundle downloaded" "$work/run.log" ||
  { echo "cache_memory: the first run did not download the bundle" >&2; cat "$work/run.log" >&2; exit 1; }

for damage in folder fifo link_to_dev_zero sparse_3gib; do
  peaks=()
  for _ in $(seq "$RUNS"); do
    rm -rf "$work/cache" && cp -a "$work/pristine" "$work/cache"
    stored=$(find "$work/cache" -name '*.bundle' | head -1)
    rm -f "$stored"
    case "$damage" in
      folder) mkdir -p "$stored/inside" ;;
      fifo) mkfifo "$stored" ;;
      link_to_dev_zero) ln -s /dev/zero "$stored" ;;
      sparse_3gib) truncate -s 3G "$stored" ;;
    esac
    peaks+=("$(run_loader "$base" "$work/cache")")
  done
  row "cache entry: $damage" "$(printf '%s\n' "${peaks[@]}" | median)" "$DAMAGED_TARGET_MB" \
    "Loading Next Scene"
done

# A server whose manifest names the bundle and whose bundle body never ends.
cat > "$work/endless.py" <<'PY'
import http.server, sys
manifest = open(sys.argv[1], "rb").read()
chunk = b"\0" * (1 << 20)
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *args):
        pass
    def do_GET(self):
        if self.path.endswith("/Android/Android"):
            self.send_response(200)
            self.send_header("Content-Length", str(len(manifest)))
            self.end_headers()
            self.wfile.write(manifest)
            return
        self.send_response(200)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        try:
            while True:
                self.wfile.write(b"%x\r\n" % len(chunk) + chunk + b"\r\n")
        except (BrokenPipeError, ConnectionResetError):
            pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print("http://127.0.0.1:%d/" % server.server_address[1], flush=True)
server.serve_forever()
PY
python3 "$work/endless.py" "$BUNDLES/Android/Android" > "$work/endless.out" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/endless.out" ] && break; sleep 0.1; done
endless=$(head -1 "$work/endless.out")
peaks=()
for _ in $(seq "$RUNS"); do
  rm -rf "$work/cache"
  peaks+=("$(run_loader "$endless" "$work/cache")")
done
row "endless bundle body" "$(printf '%s\n' "${peaks[@]}" | median)" "$ENDLESS_TARGET_MB" \
  "Error: response body is larger than the limit"
