#pragma once

#include <cstdint>

namespace engine::audio {

// Names one playing voice of the mixer: a slot index plus the slot's generation, so a
// handle kept after its voice ended is recognised as stale instead of steering whatever
// plays in that slot now. Zero is the null handle.
struct VoiceId {
  uint32_t value = 0;

  explicit operator bool() const { return value != 0; }
  friend bool operator==(VoiceId, VoiceId) = default;
};

}  // namespace engine::audio
