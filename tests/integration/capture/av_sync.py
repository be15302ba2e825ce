#!/usr/bin/env python3
"""Reads a recorded MP4 the way a player would and prints what its sound and picture say.

Usage: av_sync.py VIDEO.mp4 [--ramp N] prints one JSON object: the video and audio durations
(ffprobe), the frame rate, the key frames' times, the times where the picture turns bright (a
camera flash) with the step from the frame before each and, for flashes that brighten over N
camera frames, where each began in the camera; the times where a beep starts in the sound,
and for each beep the distance to the nearest flash. Needs ffprobe and ffmpeg.
"""
import json
import struct
import subprocess
import sys


def probe(path, stream, entries):
    out = subprocess.run(
        ["ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
         "stream=" + entries, "-of", "json", path],
        check=True, capture_output=True, text=True).stdout
    streams = json.loads(out).get("streams", [])
    return streams[0] if streams else {}


def key_frames(path):
    out = subprocess.run(
        ["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
         "packet=pts_time,flags", "-of", "csv=p=0", path],
        check=True, capture_output=True, text=True).stdout
    times = []
    for line in out.splitlines():
        parts = line.split(",")
        if len(parts) >= 2 and "K" in parts[1]:
            times.append(round(float(parts[0]), 3))
    return sorted(times)


def frame_levels(path, fps):
    """Mean brightness of every frame, on the stream's own time stamps."""
    out = subprocess.run(
        ["ffmpeg", "-v", "error", "-i", path, "-map", "0:v:0", "-vf", "scale=32:32,format=gray",
         "-fps_mode", "passthrough", "-f", "rawvideo", "-"],
        check=True, capture_output=True).stdout
    times = subprocess.run(
        ["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "frame=pts_time",
         "-of", "csv=p=0", path], check=True, capture_output=True, text=True).stdout.split()
    times = [t.strip(",") for t in times if t.strip(",")]
    size = 32 * 32
    levels = [sum(out[i:i + size]) / size for i in range(0, len(out) - size + 1, size)]
    return [(float(t), level) for t, level in zip(times, levels)]


def flashes(levels, ramp_frames=0, fps=30):
    """Times where the picture turns bright, and how long before each the previous frame is
    (a flash's start is only known to within that). With `ramp_frames`, each flash brightens
    by equal steps over that many camera frames (frame k at (k + 1) / (ramp_frames + 1) of
    the way to its plateau) and then stays at its plateau: the level a flash starts with in
    the video says how many camera frames of it the screen never showed, and the third list
    is where each flash began in the camera (None when the video shows it only from the
    plateau on)."""
    if not levels:
        return [], [], []
    low, high = min(l for _, l in levels), max(l for _, l in levels)
    if high - low < 40:
        return [], [], []
    threshold = low + (high - low) * (0.5 / (ramp_frames + 1) if ramp_frames else 0.5)
    onsets, steps, starts, bright, previous = [], [], [], False, None
    for t, level in levels:
        if level > threshold and not bright:
            onsets.append(round(t, 4))
            steps.append(round(t - previous, 4) if previous is not None else 0)
            start = t
            if ramp_frames:
                share = (level - low) / (high - low)  # 1 on the plateau
                unseen = round(share * (ramp_frames + 1)) - 1
                start = t - max(0, unseen) / fps if unseen < ramp_frames else None
            starts.append(round(start, 4) if start is not None else None)
        bright = level > threshold
        previous = t
    return onsets, steps, starts


def beeps(path):
    rate = 48000
    out = subprocess.run(
        ["ffmpeg", "-v", "error", "-i", path, "-map", "0:a:0", "-ac", "1", "-ar", str(rate),
         "-f", "f32le", "-"], check=True, capture_output=True).stdout
    samples = struct.unpack("<%df" % (len(out) // 4), out[:len(out) // 4 * 4])
    onsets, quiet_since = [], -rate
    for i, v in enumerate(samples):
        if abs(v) > 0.1:
            if i - quiet_since > rate // 2:
                onsets.append(round(i / rate, 4))
            quiet_since = i
    return onsets, len(samples) / rate


def main():
    path = sys.argv[1]
    # --ramp N: the camera's flashes brighten over N frames (see flashes()).
    ramp = int(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[2] == "--ramp" else 0
    video = probe(path, "v:0", "duration,r_frame_rate,nb_frames")
    audio = probe(path, "a:0", "duration")
    num, den = (video.get("r_frame_rate") or "0/1").split("/")
    fps = float(num) / float(den) if float(den) else 0
    levels = frame_levels(path, fps)
    flash, steps, starts = flashes(levels, ramp, round(fps) or 30)
    beep, decoded = beeps(path) if audio else ([], 0)
    def minus_flash(flash_times):
        offsets = []
        flash_times = [f for f in flash_times if f is not None]
        for b in beep:
            if flash_times:
                nearest = min(flash_times, key=lambda f: abs(f - b))
                offsets.append(round(b - nearest, 4))
        return offsets
    print(json.dumps({
        "video_duration": float(video.get("duration", 0)),
        "audio_duration": float(audio.get("duration", 0)) if audio else None,
        "fps": fps,
        "frames": int(video.get("nb_frames", 0)),
        "key_frames": key_frames(path),
        "flashes": flash,
        "flash_steps": steps,
        "flash_starts": starts,
        "beeps": beep,
        "beep_minus_flash": minus_flash(flash),
        "beep_minus_flash_start": minus_flash(starts),
    }))


if __name__ == "__main__":
    main()
