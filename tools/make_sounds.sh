#!/usr/bin/env bash
# Synthesises the packaged sound clips under assets/resources/Sound/.
# Effects are short one-shots; the background themes are seamless loops.
# Clips are 22050 Hz mono 16-bit WAV to keep the package small; the mixer
# converts them on load. Noise is seeded (-R), so a rerun gives the same files.
#
# Usage: bash tools/make_sounds.sh [FOLDER]   (default assets/resources/Sound; -h, --help: this text)
set -euo pipefail
for a in "$@"; do case "$a" in -h | --help) sed -n '1,/^[^#]\|^$/{/^#!/d;s/^# \{0,1\}//p}' "$0"; exit 0 ;; esac; done

OUT="${1:-$(cd "$(dirname "$0")/.." && pwd)/assets/resources/Sound}"
mkdir -p "$OUT"
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT

FMT=(-R -r 22050 -c 1 -b 16 -e signed-integer)

synth() {  # synth NAME EFFECTS...
  local name="$1"
  shift
  sox "${FMT[@]}" -n "$OUT/$name.wav" "$@"
}

# Joins temporary pieces into one clip.
join() {  # join NAME PIECE...
  local name="$1"
  shift
  sox "$@" "${FMT[@]}" "$OUT/$name.wav"
}

# Plucked strings are only synthesised at 44.1 kHz and up, so they are made there and
# brought down to the package rate.
pluck() {  # pluck FILE HZ SECONDS LEVEL_DB
  sox -R -r 44100 -c 1 -n -b 16 "$1" synth "$3" pluck "$2" fade q 0.003 "$3" 0.04 norm "$4" \
    rate 22050
}

# Effects.
synth shoot synth 0.18 sine 180-45 fade q 0.003 0.18 0.14 gain -2
synth goalkeeper_catch synth 0.22 brownnoise lowpass 900 fade q 0.002 0.22 0.18 norm -4
synth whistle synth 0.55 sine 2900 tremolo 28 70 fade q 0.03 0.55 0.08 gain -4
synth crowd_goal synth 0.6 pinknoise sinc 300-3200 tremolo 7 25 fade q 0.08 0.6 0.2 norm -4
synth crowd_out synth 0.6 brownnoise lowpass 600 fade q 0.05 0.6 0.3 norm -4
synth button1 synth 0.1 sine 880 fade q 0.002 0.1 0.07 gain -6
synth button2 synth 0.1 sine 660 fade q 0.002 0.1 0.07 gain -6
pluck "$TMP/bar.wav" 1240 0.4 -3
join ball_hit_bar "$TMP/bar.wav"

sox "${FMT[@]}" -n "$TMP/beep_lo.wav" synth 0.15 square 990 fade q 0.005 0.15 0.02 gain -14
sox "${FMT[@]}" -n "$TMP/beep_hi.wav" synth 0.15 square 1320 fade q 0.005 0.15 0.02 gain -14
join ball_hit_goal_signal "$TMP/beep_lo.wav" "$TMP/beep_hi.wav"
join ball_hit_goal_extra_signal "$TMP/beep_lo.wav" "$TMP/beep_hi.wav" "$TMP/beep_lo.wav" \
  "$TMP/beep_hi.wav"

# Background loops. The crowd is filtered noise whose swell completes whole periods
# in the clip, so the loop point does not jump.
synth BG_crowd synth 3 pinknoise sinc 200-2500 tremolo 0.6667 35 norm -10

# Menu themes: a few notes each, the fast one at double tempo.
menu=(262 330 392 523 392 330 294 349)
pieces=()
for i in "${!menu[@]}"; do
  pluck "$TMP/m$i.wav" "${menu[$i]}" 0.375 -8
  pieces+=("$TMP/m$i.wav")
done
join BG_Football_Menu "${pieces[@]}"

fast=(392 494 587 784 587 494 440 523 392 494 587 784 659 587 523 494)
pieces=()
for i in "${!fast[@]}"; do
  pluck "$TMP/f$i.wav" "${fast[$i]}" 0.1875 -8
  pieces+=("$TMP/f$i.wav")
done
join BG_Football_Fast "${pieces[@]}"

du -cb "$OUT"/*.wav | tail -n 1
