#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace engine::audio {

// The samples one voice plays, handed from the mixer's device thread to one reader (a
// recorder's audio input). A fixed ring: the device side never allocates, and what does
// not fit while the reader is behind is counted and left out. With `mute_speaker` the
// voice's samples go to the tap only and are not heard. Each sample's place in the clip
// travels with it, so a reader can tell when it was made (a microphone's clip).
class AudioTap {
 public:
  // A run of popped frames that come from consecutive places of the clip.
  struct Segment {
    std::int64_t offset = 0;         // first frame of the run in the popped block
    std::int64_t clip_position = 0;  // its place in the clip
  };

  AudioTap(std::int64_t capacity_frames, bool mute_speaker);

  bool mute_speaker() const { return mute_speaker_; }

  // Device side: interleaved stereo, scaled by `gain`, read from `clip_position` on.
  void Push(const float* stereo, std::int64_t frames, float gain, std::int64_t clip_position = 0);
  // Reader side: appends what arrived since the last call; the number of frames. With
  // `segments`, also where in the clip each run of them was played from (the first run
  // starts at offset 0).
  std::int64_t Pop(std::vector<float>& stereo, std::vector<Segment>* segments = nullptr);

  std::int64_t overflowed() const { return overflowed_.load(); }
  std::int64_t pushed() const { return write_.load(); }

 private:
  struct Mark {
    std::int64_t at = 0;  // tap frame where a run starts
    std::int64_t clip_position = 0;
  };
  static constexpr int kMarks = 256;

  std::vector<float> ring_;
  std::int64_t capacity_;
  bool mute_speaker_;
  std::atomic<std::int64_t> write_{0};  // frames ever written
  std::atomic<std::int64_t> read_{0};   // frames ever read
  std::atomic<std::int64_t> overflowed_{0};

  std::mutex marks_mutex_;  // held for a few copies on either side
  std::array<Mark, kMarks> marks_{};
  std::int64_t marks_written_ = 0;
  std::int64_t next_clip_position_ = -1;  // device side: where a run would go on
  Mark last_read_mark_{};                 // reader side
};

}  // namespace engine::audio
