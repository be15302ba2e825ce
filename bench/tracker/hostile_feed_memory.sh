#!/bin/bash
# Peak memory (maximum resident set) of a tracker run against a hostile feed: every picture
# of the resource store (logos, helmets, head shots, both advertisements) is replaced by a
# small PNG that announces 8192x8192 pixels, or by pictures as large as the tracker accepts
# for advertisements (2048x1024) or for logos, helmets and head shots (1024x1024), or left
# alone. The run draws its frames off-screen as `kiln run` does.
#
# Usage: bash bench/tracker/hostile_feed_memory.sh [SECONDS]      (default 120 s of game clock)
set -euo pipefail
for a in "$@"; do case "$a" in -h | --help) sed -n '1,/^[^#]\|^$/{/^#!/d;s/^# \{0,1\}//p}' "$0"; exit 0 ;; esac; done
cd "$(dirname "$0")/../.."
build="${KILN_BUILD_DIR:-build}"
seconds="${1:-120}"
pbp=tests/data/pbp/ne_phi_post_season_2017.csv
store=store/lgx/shared/lgx_zt/Kiln/GameTracker
work="$(mktemp -d)"
trap 'rm -rf "$work"; [ -n "${feed:-}" ] && kill "$feed" 2>/dev/null || true' EXIT

printf '%-16s %14s %8s\n' picture peak_rss_mb exit
for kind in huge:8192x8192 huge:2048x1024 huge:1024x1024 none; do
  faults=()
  if [ "$kind" != none ]; then
    for path in store/lgx/logos/'*' store/headshots/'*' "$store/Helmets/*" \
        "$store/sideline_advertisement.png" "$store/timeout_advertisement.png"; do
      faults+=(--fault "$path=$kind")
    done
  fi
  "$build/services/kiln-feed/kiln-feed" --pbp "$pbp" --game 2018020400 --port 0 --speed 20 \
    --quiet "${faults[@]}" > "$work/feed.out" 2>/dev/null &
  feed=$!
  for _ in $(seq 100); do grep -q listening "$work/feed.out" 2>/dev/null && break; sleep 0.1; done
  base="$(sed -n 's/^listening on //p' "$work/feed.out")"
  status=0
  /usr/bin/time -f '%M' -o "$work/rss" "$build/host/kiln" run --headless --scene-id 1 \
    --game-id 2018020400 --seconds "$seconds" --settings "$work/settings.sqlite" \
    --set "gameDataBaseUrl=$base" --set "resourceStoreBaseUrl=${base}store/" \
    > "$work/run.log" 2>&1 || status=$?
  kill "$feed" 2>/dev/null || true
  wait "$feed" 2>/dev/null || true
  feed=
  rss_kb="$(tail -1 "$work/rss")"
  printf '%-16s %14s %8s\n' "$kind" "$(awk -v kb="$rss_kb" 'BEGIN { printf "%.1f", kb / 1024 }')" \
    "$status"
done
