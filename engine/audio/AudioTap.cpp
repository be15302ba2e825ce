/*
 * Passes audio frames from one pushing thread to one popping thread through a ring of floats. The
 * write and read counters only grow; their difference is the fill level, and the modulo with the
 * capacity turns them into ring places. Push() also notes a mark where the clip position jumps,
 * and Pop() turns those marks into segments of the block it hands out.
 */
#include "engine/audio/AudioTap.h"

#include <algorithm>

#include "engine/audio/AudioClip.h"

namespace engine::audio {

AudioTap::AudioTap(std::int64_t capacity_frames, bool mute_speaker)
    : ring_(static_cast<std::size_t>(std::max<std::int64_t>(capacity_frames, 1)) *
            AudioClip::kChannels),
      capacity_(std::max<std::int64_t>(capacity_frames, 1)),
      mute_speaker_(mute_speaker) {}

void AudioTap::Push(const float* stereo, std::int64_t frames, float gain,
                    std::int64_t clip_position) {
  const std::int64_t w = write_.load(std::memory_order_relaxed);
  const std::int64_t r = read_.load(std::memory_order_acquire);
  // With capacity 1000, 5200 frames written and 4500 read, 700 are waiting and 300 fit; a push of
  // 400 then keeps its first 300 and counts 100 as overflowed.
  const std::int64_t room = capacity_ - (w - r);
  const std::int64_t n = std::min(frames, room);
  if (n < frames) overflowed_.fetch_add(frames - n, std::memory_order_relaxed);
  if (n <= 0) {
    next_clip_position_ = -1;  // what comes next does not follow on
    return;
  }
  {
    std::lock_guard<std::mutex> lock(marks_mutex_);
    if (clip_position != next_clip_position_) {
      marks_[static_cast<std::size_t>(marks_written_ % kMarks)] = {w, clip_position};
      ++marks_written_;
    }
    // Frames left out at the end break the run.
    next_clip_position_ = n == frames ? clip_position + n : -1;
  }
  for (std::int64_t i = 0; i < n; ++i) {
    const std::size_t at = static_cast<std::size_t>((w + i) % capacity_) * AudioClip::kChannels;
    for (int c = 0; c < AudioClip::kChannels; ++c) {
      ring_[at + c] = stereo[i * AudioClip::kChannels + c] * gain;
    }
  }
  // Stored last and with release, so a reader that sees the new count also sees the samples and
  // the mark behind it.
  write_.store(w + n, std::memory_order_release);
}

std::int64_t AudioTap::Pop(std::vector<float>& stereo, std::vector<Segment>* segments) {
  const std::int64_t r = read_.load(std::memory_order_relaxed);
  const std::int64_t w = write_.load(std::memory_order_acquire);
  const std::int64_t n = w - r;
  for (std::int64_t i = 0; i < n; ++i) {
    const std::size_t at = static_cast<std::size_t>((r + i) % capacity_) * AudioClip::kChannels;
    stereo.insert(stereo.end(), ring_.begin() + static_cast<std::ptrdiff_t>(at),
                  ring_.begin() + static_cast<std::ptrdiff_t>(at + AudioClip::kChannels));
  }
  if (segments != nullptr && n > 0) {
    std::lock_guard<std::mutex> lock(marks_mutex_);
    // Marks of runs that start in [r, w), oldest first; older ones were overwritten.
    std::int64_t first = std::max<std::int64_t>(0, marks_written_ - kMarks);
    std::vector<Mark> inside;
    for (std::int64_t m = first; m < marks_written_; ++m) {
      const Mark& mark = marks_[static_cast<std::size_t>(m % kMarks)];
      if (mark.at <= r) {
        last_read_mark_ = mark;
      } else if (mark.at < w) {
        inside.push_back(mark);
      }
    }
    // The block may begin in the middle of a run, so its place is worked out from the last mark at
    // or before r: mark {80, 500} with r at 100 gives 520.
    segments->push_back({0, last_read_mark_.clip_position + (r - last_read_mark_.at)});
    for (const Mark& mark : inside) {
      segments->push_back({mark.at - r, mark.clip_position});
      last_read_mark_ = mark;
    }
  }
  // Given back only after the copy; any earlier and the device side could overwrite frames still
  // being read.
  read_.store(w, std::memory_order_release);
  return n;
}

}  // namespace engine::audio
