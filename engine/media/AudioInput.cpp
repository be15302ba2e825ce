/*
 * Carries the sound of one voice from the mixer to the recorder. The constructor sets a tap on the
 * voice and starts a thread that calls Drain about every 10 ms; Drain advances the mixer, empties
 * the tap and commits each run of samples with its start time. Dispose joins that thread before
 * draining a last time, so the two never drain at once.
 */
#include "engine/media/AudioInput.h"

#include <chrono>
#include <utility>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Log.h"
#include "engine/media/Microphone.h"

namespace engine::media {

namespace {
constexpr double kTapSeconds = 2.0;  // what the mixer may run ahead of the drain thread
}  // namespace

AudioInput::AudioInput(std::shared_ptr<Mp4Recorder> recorder, std::shared_ptr<RecordingClock> clock,
                       audio::AudioSource& source, bool mute)
    : recorder_(std::move(recorder)), clock_(std::move(clock)) {
  voice_ = source.voice();
  clip_ = source.clip();
  // With no voice the tap stays null, which makes Dispose return at once.
  if (!voice_) {
    Log("Recorder: the audio source plays nothing, so the video gets no sound");
    return;
  }
  tap_ = std::make_shared<audio::AudioTap>(
      static_cast<std::int64_t>(kTapSeconds * audio::AudioClip::kSampleRate), mute);
  audio::Mixer::Instance().SetTap(voice_, tap_);
  // Set before the thread starts, or its loop could end immediately.
  running_ = true;
  worker_ = std::thread([this] {
    while (running_) {
      Drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
}

AudioInput::~AudioInput() { Dispose(); }

void AudioInput::KeepBehindMicrophone() {
  auto& mixer = audio::Mixer::Instance();
  const std::int64_t length = clip_->frame_count();
  const std::int64_t played = mixer.Position(voice_);
  // An empty clip has to leave here, as the length is the divisor below.
  if (played < 0 || length <= 0) return;
  const std::int64_t written = Microphone::Written();
  // The clip is a ring, and a remainder can be negative in C++, so the length is added back:
  // length 100, written 10, played 90 gives -80, then a lag of 20.
  const std::int64_t lag = ((written - played) % length + length) % length;
  if (lag >= Microphone::kMinPlayLagFrames && lag <= Microphone::kMaxPlayLagFrames) return;
  mixer.SetPosition(voice_, ((written - Microphone::kPlayLagFrames) % length + length) % length);
}

void AudioInput::Drain() {
  const bool microphone = Microphone::IsMicrophoneClip(clip_);
  if (microphone && clip_ == Microphone::Clip()) {
    // Whatever the microphone has is written before the mixer moves on to it.
    Microphone::Pump();
    KeepBehindMicrophone();
  }
  audio::Mixer::Instance().Advance();
  std::vector<float> samples;
  std::vector<audio::AudioTap::Segment> segments;
  const std::int64_t frames = tap_->Pop(samples, &segments);
  if (frames <= 0) return;
  constexpr int kChannels = audio::AudioClip::kChannels;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const std::int64_t from = segments[i].offset;
    // A run ends where the next begins: offsets 0 and 300 in 480 frames give 0-300 and 300-480.
    // Without a heard time, the second starts 180 frames before now.
    const std::int64_t to = i + 1 < segments.size() ? segments[i + 1].offset : frames;
    if (to <= from) continue;
    double start = 0;
    const auto heard =
        microphone ? Microphone::HeardAt(clip_, segments[i].clip_position) : std::nullopt;
    if (heard) {
      start = clock_->FromSoundClock(*heard);
    } else {
      // The last sample was played just now: the run started that long before.
      start = clock_->Now() - static_cast<double>(frames - from) / audio::AudioClip::kSampleRate;
    }
    recorder_->CommitSamples(samples.data() + from * kChannels, static_cast<int>(to - from),
                             kChannels, start);
  }
  sent_ += frames;
}

// The tap is detached before the last Drain, which hands over what it still holds; a second call
// finds no tap and returns.
void AudioInput::Dispose() {
  if (!tap_) return;
  running_ = false;
  if (worker_.joinable()) worker_.join();
  audio::Mixer::Instance().SetTap(voice_, nullptr);
  Drain();
  if (tap_->overflowed() > 0) {
    Log("Recorder: " + std::to_string(tap_->overflowed()) +
        " sample frames of sound were lost while the recorder was behind");
  }
  tap_.reset();
}

}  // namespace engine::media
