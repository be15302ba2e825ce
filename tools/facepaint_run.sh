# Sourced by the scripts that record in the face-paint scene (tests/integration/capture,
# bench/media): a camera clip that flashes, and `kiln run` in the scene against kiln-feed.
# Needs BUILD and ROOT, and tools/feed.sh sourced with the feed started (port set).
# Usage: source tools/facepaint_run.sh (from bash; run on its own it only prints this text)
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  sed -n '1,/^[^#]\|^$/{/^#!/d;s/^# \{0,1\}//p}' "$0"
  case "${1:-}" in -h | --help) exit 0 ;; *) exit 2 ;; esac
fi

# make_flash_clip FILE: a dark clip that turns white for 0.1 s at every whole second
# (360x640, 30 fps, 12 s; the camera loops it).
make_flash_clip() {
  ffmpeg -v error -y -f lavfi -i "color=c=0x202020:s=360x640:r=30:d=12" \
    -vf "geq=lum='if(lt(mod(T\,1)\,0.1)\,235\,32)':cb=128:cr=128" -c:v mjpeg -q:v 5 "$1"
}

# start_facepaint OUT ARGS...: `kiln run --headless --realtime` in the face-paint scene at
# 720x1280 with its files in OUT (gallery OUT/gallery, log OUT/kiln.log) and the given
# arguments, in the background under $KILN_TASKSET (e.g. "taskset -c 2,3") when set; sets
# kiln_pid.
start_facepaint() {
  local out=$1
  shift
  local base="http://127.0.0.1:$port"
  ${KILN_TASKSET:-} "$BUILD/host/kiln" run --headless --realtime --settings "$out/settings.sqlite" \
    --set "gameDataBaseUrl=$base/" --set "resourceStoreBaseUrl=$base/store/" \
    --set "faceBundleFolder=$base/store/lgx/shared/lgx_zt/Kiln/KilnAssetBundles/" \
    --bundle-cache "$out/bundle-cache" --scene-id 0 --screen 720x1280 --gallery "$out/gallery" \
    --outbox "$out/shared" "$@" >>"$out/kiln.out" 2>>"$out/kiln.log" &
  kiln_pid=$!
}

# wait_for_log OUT TEXT: waits (at most 60 s) until OUT/kiln.log has a line with TEXT while
# kiln runs.
wait_for_log() {
  for _ in $(seq 600); do
    grep -qF "$2" "$1/kiln.log" 2>/dev/null && return 0
    kill -0 "$kiln_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
