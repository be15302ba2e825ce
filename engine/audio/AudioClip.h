#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::audio {

class AudioClip;
using AudioClipPtr = std::shared_ptr<const AudioClip>;

// Decoded sound, already in the mixer's format (interleaved float stereo at
// kSampleRate), so playing it is a plain copy with a gain; or, for sound that has one
// channel (a microphone), float mono at kSampleRate, played on both sides at half the
// memory.
class AudioClip {
 public:
  static constexpr int kSampleRate = 48000;
  static constexpr int kChannels = 2;

  // Reads a WAV file and converts it. A missing, unreadable or empty file gives null and
  // one log line naming the file and the reason.
  static AudioClipPtr LoadWav(const std::string& file, std::string name);

  // A clip from samples that are already interleaved stereo at kSampleRate (generated
  // tones, captured audio). An odd trailing sample is dropped.
  static AudioClipPtr FromSamples(std::string name, std::vector<float> stereo);
  // A clip of one channel at kSampleRate.
  static AudioClipPtr FromMonoSamples(std::string name, std::vector<float> mono);

  const std::string& name() const { return name_; }
  int64_t frame_count() const { return static_cast<int64_t>(samples_.size()) / channels_; }
  // kChannels, or 1 for a mono clip.
  int channels() const { return channels_; }
  double length() const { return static_cast<double>(frame_count()) / kSampleRate; }
  const float* samples() const { return samples_.data(); }

 private:
  AudioClip(std::string name, std::vector<float> samples, int channels = kChannels)
      : name_(std::move(name)), samples_(std::move(samples)), channels_(channels) {}

  std::string name_;
  std::vector<float> samples_;
  int channels_ = kChannels;
};

}  // namespace engine::audio
