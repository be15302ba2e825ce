#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace engine::audio {

// The samples one voice plays, handed from the mixer's device thread to one reader (a
// recorder's audio input). A fixed ring: the device side never allocates, and what does
// not fit while the reader is behind is counted and left out. With `mute_speaker` the
// voice's samples go to the tap only and are not heard.
class AudioTap {
 public:
  AudioTap(std::int64_t capacity_frames, bool mute_speaker);

  bool mute_speaker() const { return mute_speaker_; }

  // Device side: interleaved stereo, scaled by `gain`.
  void Push(const float* stereo, std::int64_t frames, float gain);
  // Reader side: appends what arrived since the last call; the number of frames.
  std::int64_t Pop(std::vector<float>& stereo);

  std::int64_t overflowed() const { return overflowed_.load(); }
  std::int64_t pushed() const { return write_.load(); }

 private:
  std::vector<float> ring_;
  std::int64_t capacity_;
  bool mute_speaker_;
  std::atomic<std::int64_t> write_{0};  // frames ever written
  std::atomic<std::int64_t> read_{0};   // frames ever read
  std::atomic<std::int64_t> overflowed_{0};
};

}  // namespace engine::audio
