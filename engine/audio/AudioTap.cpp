/*
 * Passes audio from one writing thread to one reading thread without a lock. write_ and read_
 * count frames and only grow: their difference is what waits in the ring, and each modulo the
 * capacity gives a slot. Push alone stores write_ and Pop alone stores read_, so each side must
 * stay on a single thread at a time.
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

void AudioTap::Push(const float* stereo, std::int64_t frames, float gain) {
  const std::int64_t w = write_.load(std::memory_order_relaxed);
  const std::int64_t r = read_.load(std::memory_order_acquire);
  // Example: with capacity 100, w = 250 and r = 180, 70 frames wait and 30 fit; a push of 50 keeps
  // its first 30 and counts 20 as overflow.
  const std::int64_t room = capacity_ - (w - r);
  const std::int64_t n = std::min(frames, room);
  if (n < frames) overflowed_.fetch_add(frames - n, std::memory_order_relaxed);
  for (std::int64_t i = 0; i < n; ++i) {
    const std::size_t at = static_cast<std::size_t>((w + i) % capacity_) * AudioClip::kChannels;
    for (int c = 0; c < AudioClip::kChannels; ++c) {
      ring_[at + c] = stereo[i * AudioClip::kChannels + c] * gain;
    }
  }
  // Stored after the samples are written; the release pairs with the acquire in Pop, so the reader
  // never sees a frame count ahead of its data.
  write_.store(w + n, std::memory_order_release);
}

std::int64_t AudioTap::Pop(std::vector<float>& stereo) {
  const std::int64_t r = read_.load(std::memory_order_relaxed);
  const std::int64_t w = write_.load(std::memory_order_acquire);
  const std::int64_t n = w - r;
  for (std::int64_t i = 0; i < n; ++i) {
    const std::size_t at = static_cast<std::size_t>((r + i) % capacity_) * AudioClip::kChannels;
    stereo.insert(stereo.end(), ring_.begin() + static_cast<std::ptrdiff_t>(at),
                  ring_.begin() + static_cast<std::ptrdiff_t>(at + AudioClip::kChannels));
  }
  // Frees the slots only once they are copied out, so Push cannot overwrite frames still being
  // read.
  read_.store(w, std::memory_order_release);
  return n;
}

}  // namespace engine::audio
