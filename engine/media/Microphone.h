#pragma once

#include <cstdint>
#include <string>

#include "engine/audio/AudioClip.h"

namespace engine::media {

// The microphone, recorded into a looping clip that an audio source can play. The device
// comes from SDL's audio capture; "tone" is a synthetic microphone (a steady 440 Hz tone
// in real time) for tests and demos, "none" a machine without one. The default device is
// the environment's KILN_MICROPHONE, else the system's default input. SDL's dummy driver
// has no real input, so there the default counts as no microphone.
class Microphone {
 public:
  static void SetDefaultDevice(const std::string& device);
  static std::string DefaultDevice();

  // Starts recording into a new clip of `seconds` (in the mixer's format), written from
  // its start and, with `loop`, round again. An empty `device` is the default one. The clip
  // is returned even when no device opens: its recording position then stays at 0.
  static audio::AudioClipPtr Start(const std::string& device, bool loop, int seconds,
                                   int frequency);
  // Sample frames written into the clip so far, within the clip (0 before the first ones).
  static std::int64_t GetPosition(const std::string& device);
  static bool IsRecording(const std::string& device);
  static void End(const std::string& device);
};

}  // namespace engine::media
