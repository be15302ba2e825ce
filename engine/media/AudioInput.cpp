/*
 * Moves sound from a mixer tap to the recorder on a polling thread that drains the tap about every
 * 10 ms. Each block is stamped by counting back from the clock's present time by the block's
 * length. Shutting down stops the thread, detaches the tap and drains once more, in that order.
 */
#include "engine/media/AudioInput.h"

#include <chrono>
#include <utility>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Log.h"

namespace engine::media {

namespace {
constexpr double kTapSeconds = 2.0;  // what the mixer may run ahead of the drain thread
}  // namespace

AudioInput::AudioInput(std::shared_ptr<Mp4Recorder> recorder,
                       std::shared_ptr<RecordingClock> clock, audio::AudioSource& source,
                       bool mute)
    : recorder_(std::move(recorder)), clock_(std::move(clock)) {
  voice_ = source.voice();
  // Without a voice tap_ stays null, which makes Dispose return at once.
  if (!voice_) {
    Log("Recorder: the audio source plays nothing, so the video gets no sound");
    return;
  }
  tap_ = std::make_shared<audio::AudioTap>(
      static_cast<std::int64_t>(kTapSeconds * audio::AudioClip::kSampleRate), mute);
  audio::Mixer::Instance().SetTap(voice_, tap_);
  // Must be set before the thread starts, or its loop could end on the first test.
  running_ = true;
  worker_ = std::thread([this] {
    while (running_) {
      Drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
}

AudioInput::~AudioInput() { Dispose(); }

void AudioInput::Drain() {
  std::vector<float> samples;
  const std::int64_t frames = tap_->Pop(samples);
  if (frames <= 0) return;
  // The last sample was played just now: the block started that long ago.
  const double start =
      clock_->Now() - static_cast<double>(frames) / audio::AudioClip::kSampleRate;
  recorder_->CommitSamples(samples.data(), static_cast<int>(frames), audio::AudioClip::kChannels,
                           start);
  sent_ += frames;
}

void AudioInput::Dispose() {
  if (!tap_) return;
  running_ = false;
  // After the join, the last Drain is the only reader of the tap; detaching first lets it collect
  // what the mixer left behind.
  if (worker_.joinable()) worker_.join();
  audio::Mixer::Instance().SetTap(voice_, nullptr);
  Drain();
  if (tap_->overflowed() > 0) {
    Log("Recorder: " + std::to_string(tap_->overflowed()) +
        " sample frames of sound were lost while the recorder was behind");
  }
  // A null tap marks the input as disposed, so the destructor may follow an explicit Dispose.
  tap_.reset();
}

}  // namespace engine::media
