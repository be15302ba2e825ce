#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/audio/AudioClip.h"

namespace engine::media {

// The microphone, recorded into a looping clip that an audio source can play. The device
// comes from SDL's audio capture; "tone" is a synthetic microphone (a steady 440 Hz tone),
// "beep" one that is silent but for a 1 kHz beep of 0.1 s at every whole second of the
// run's clock (to check that sound and picture of a video agree), both for tests and demos
// and made on the sound clock; "none" is a machine without one. The default device is the
// environment's KILN_MICROPHONE, else the system's default input. SDL's dummy driver has
// no real input, so there the default counts as no microphone. Every write is stamped on
// the sound clock (AudioClock), so a reader can tell when a place of the clip was heard.
class Microphone {
 public:
  // How far behind the microphone its clip is played, in frames of the mixer's rate: a
  // device buffer of the speaker side is taken at once, so playing right at the recording
  // position would read places not yet written. Outside the bounds it is set back to the
  // middle.
  static constexpr std::int64_t kPlayLagFrames = 3000;
  static constexpr std::int64_t kMinPlayLagFrames = 1200;
  static constexpr std::int64_t kMaxPlayLagFrames = 24000;

  static void SetDefaultDevice(const std::string& device);

  // Starts recording into a new clip of `seconds` (in the mixer's format), written from
  // its start and, with `loop`, round again. An empty `device` is the default one. The clip
  // is returned even when no device opens: its recording position then stays at 0.
  static audio::AudioClipPtr Start(const std::string& device, bool loop, int seconds,
                                   int frequency);
  // Sample frames written into the clip so far, within the clip (0 before the first ones).
  static std::int64_t GetPosition(const std::string& device);
  static bool IsRecording(const std::string& device);
  static void End(const std::string& device);

  // The clip being recorded into now, or null.
  static audio::AudioClipPtr Clip();
  // Sample frames ever written into the current clip (not wrapped); 0 without one.
  static std::int64_t Written();
  // Whether `clip` is the current recording's, or the one that ended last.
  static bool IsMicrophoneClip(const audio::AudioClipPtr& clip);
  // When the frame at `clip_position` of `clip` was heard, on the sound clock: the latest
  // time it was written. Nothing when `clip` is neither the current recording's nor the one
  // that ended last, or nothing has been written yet.
  static std::optional<double> HeardAt(const audio::AudioClipPtr& clip, std::int64_t clip_position);
  // Makes a synthetic microphone's samples up to the sound clock's present (its own thread
  // does too; a reader calls it before reading so that it never reads ahead).
  static void Pump();
};

}  // namespace engine::media
