#!/usr/bin/env bash
# The face-paint scene recorded through `kiln run` as a user would: a camera clip that
# flashes and a microphone that beeps at every whole second of the run, REC pressed, and the
# run ended each way a run ends. Usage: recording_runs.sh CASE (sync, sync_loaded, limit,
# back, sigterm, sigint, sigkill). Needs KILN_BUILD_DIR and KILN_ROOT; uses ffmpeg, ffprobe,
# python3 and taskset.
set -euo pipefail
case_name=$1
BUILD=${KILN_BUILD_DIR:?}
ROOT=${KILN_ROOT:?}
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d /tmp/kiln-recording-XXXXXX)
feed_pid=""
kiln_pid=""
busy_pid=""
cleanup() {
  [ -n "$kiln_pid" ] && kill -KILL "$kiln_pid" 2>/dev/null || true
  [ -n "$feed_pid" ] && kill -TERM "$feed_pid" 2>/dev/null || true
  [ -n "$busy_pid" ] && kill -TERM "$busy_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  if [ -n "${KILN_KEEP_OUT:-}" ]; then echo "output kept in $out" >&2; else rm -rf "$out"; fi
}
trap cleanup EXIT
fail() {
  echo "FAIL ($case_name): $*" >&2
  [ -f "$out/kiln.log" ] && tail -n 25 "$out/kiln.log" >&2
  exit 1
}
export XDG_CACHE_HOME="$out/cache" XDG_DATA_HOME="$out/data" SDL_AUDIODRIVER=dummy
recordings="$out/cache/kiln/recordings"
rec=Canvas/BottomPanel/CaptureControls/RecordButton

. "$ROOT/tools/feed.sh"
start_feed "$out" --pbp "$ROOT/tests/data/pbp/ne_phi_post_season_2017.csv" --game 2018020400 \
  --bundle-dir "$BUILD/bundles" || fail "kiln-feed did not start"
. "$ROOT/tools/facepaint_run.sh"
# A dark clip (360x640, 30 fps, 12 s; the camera loops it) that flashes for 0.5 s at every
# whole second: the flash brightens by a step in each of its first 6 frames and then holds.
# The level a flash starts with in the video tells where it began, also when the screen
# showed none of its first frames; the hold keeps it in the video on a slow screen.
ramp=6
ffmpeg -v error -y -f lavfi -i "color=c=0x202020:s=360x640:r=30:d=12" \
  -vf "geq=lum='if(lt(mod(N\,30)\,$ramp)\,32+203*(mod(N\,30)+1)/($ramp+1)\,if(lt(mod(N\,30)\,15)\,235\,32))':cb=128:cr=128" \
  -c:v mjpeg -q:v 5 "$out/flash.avi" || fail "ffmpeg cannot make the camera clip"

start_kiln() { start_facepaint "$out" --camera "$out/flash.avi" --microphone beep "$@"; }
finish_kiln() {
  local code=0
  wait "$kiln_pid" || code=$?
  kiln_pid=""
  return $code
}
# The one video in the gallery: playable from end to end, with sound, and no working copy
# left in the cache.
check_gallery_video() {
  local videos=("$out"/gallery/*.mp4)
  [ -f "${videos[0]}" ] || fail "no video in the gallery: $(ls "$out/gallery" 2>&1)"
  [ "${#videos[@]}" = 1 ] || fail "${#videos[@]} videos in the gallery"
  video="${videos[0]}"
  errors=$(ffmpeg -v error -i "$video" -f null - 2>&1) || fail "ffmpeg cannot read it: $errors"
  [ -z "$errors" ] || fail "decoding errors: $errors"
  report=$(python3 "$here/av_sync.py" "$video" --ramp "$ramp") || fail "no report"
  python3 - "$report" <<'EOF_PY' || fail "report: $report"
import json, sys
r = json.loads(sys.argv[1])
assert r["video_duration"] > 1.0, "the video is too short"
assert r["audio_duration"] is not None, "no sound track"
assert abs(r["audio_duration"] - r["video_duration"]) <= 1 / 30 + 1e-6, "sound and picture differ"
EOF_PY
  if [ -d "$recordings" ] && [ -n "$(ls -A "$recordings")" ]; then
    fail "working copies left: $(ls "$recordings")"
  fi
  perms=$(stat -c %a "$video")
  [ "$perms" = "$(printf '%o' $((0666 & ~$(umask))))" ] || fail "the video's mode is $perms"
}

# REC for 6 s of the run: sound and picture agree (durations within a frame, each flash
# with its beep within 40 ms), 30 fps with a picture in every slot, a key frame every 3 s.
record_in_sync() {
  start_kiln --seconds 11 --press "$rec@3.5" --press "$rec@9.5"
  finish_kiln || fail "kiln failed"
  check_gallery_video
  python3 - "$report" <<'EOF_PY' || fail "report: $report"
import json, sys
r = json.loads(sys.argv[1])
assert r["fps"] == 30.0, "not 30 fps"
# Every 1/30 s slot has a picture (one the screen did not redraw in time repeats the last).
assert abs(r["frames"] - 30 * r["video_duration"]) <= 1, "%d frames in %.3f s" % (
    r["frames"], r["video_duration"])
# Where each flash began in the camera, from the camera frame the video shows first: a
# screen that drew fewer pictures than the camera gave may show a flash from its second
# frame on, which is the drawing's speed (bench/facepaint/facepaint_fps.sh), not the sync.
flashes, beeps = [f for f in r["flash_starts"] if f is not None], r["beeps"]
assert len(beeps) >= 5, "too few beeps in the sound"
assert len(flashes) >= 5, "too few flashes whose start the picture shows"
for f in flashes:
    nearest = min((abs(b - f) for b in beeps), default=1)
    assert nearest <= 0.040, "flash from %.3f s: nearest beep %.3f s away" % (f, nearest)
keys = r["key_frames"]
assert keys and keys[0] == 0, "the video does not start with a key frame"
for i, k in enumerate(keys):
    assert abs(k - 3 * i) <= 1e-3, "key frame %d at %.3f s" % (i, k)
assert len(keys) == int(r["video_duration"] // 3) + 1, "key frames: %s" % keys
EOF_PY
  grep "Recorder: stopped after" "$out/kiln.log" || true
}

case "$case_name" in
  sync)
    record_in_sync
    ;;
  sync_loaded)
    # The same on two cores of which one is kept busy by another process. Two CPUs of the
    # ones this test may use (KILN_TEST_CPUS=A,B to choose them); a machine that gives it
    # fewer cannot run the case at all.
    cpus=${KILN_TEST_CPUS:-$(python3 -c 'import os; c = sorted(os.sched_getaffinity(0)); print(",".join(map(str, c[-2:])) if len(c) >= 2 else "")')}
    if [ -z "$cpus" ] || [ "${cpus#*,}" = "$cpus" ]; then
      echo "SKIP ($case_name): this test may use fewer than two CPUs"
      exit 77
    fi
    taskset -c "${cpus%%,*}" sh -c 'while :; do :; done' &
    busy_pid=$!
    KILN_TASKSET="taskset -c $cpus" record_in_sync
    ;;
  limit)
    start_kiln --seconds 6 --press "$rec@3"
    finish_kiln || fail "kiln failed"
    grep -q "Finishing 1 video(s) before the end" "$out/kiln.log" || fail "the video was not finished"
    check_gallery_video
    ;;
  back)
    # The back key leaves the feature while recording; the run goes on in the launch scene.
    start_kiln --seconds 8 --press "$rec@3" --press key:back@5
    finish_kiln || fail "kiln failed"
    check_gallery_video
    ;;
  sigterm | sigint)
    sig=${case_name#sig}
    start_kiln --seconds 60 --press "$rec@3"
    wait_for_log "$out" "Recorder: recording 720x1280 with sound" || fail "no recording started"
    sleep 2
    kill "-${sig^^}" "$kiln_pid"
    finish_kiln || fail "kiln failed after SIG${sig^^}"
    grep -q "stopped by SIG${sig^^}" "$out/kiln.log" || fail "the run did not end on the signal"
    check_gallery_video
    ;;
  sigkill)
    # Killed while recording: the unplayable working copy goes at the next start.
    start_kiln --seconds 60 --press "$rec@3"
    wait_for_log "$out" "Recorder: recording 720x1280 with sound" || fail "no recording started"
    sleep 2
    kill -KILL "$kiln_pid"
    finish_kiln || true
    ls "$recordings"/*.mp4.part >/dev/null 2>&1 || fail "no working copy to clear: $(ls "$recordings")"
    start_kiln --seconds 5
    finish_kiln || fail "kiln failed"
    grep -q "a recording that was never finished" "$out/kiln.log" || fail "nothing was cleared"
    [ -z "$(ls -A "$recordings")" ] || fail "left: $(ls "$recordings")"
    ;;
  *)
    fail "no such case"
    ;;
esac
echo "ok: $case_name"
