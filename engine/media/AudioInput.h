#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioTap.h"
#include "engine/audio/VoiceId.h"
#include "engine/media/Mp4Recorder.h"
#include "engine/media/RecordingClock.h"

namespace engine::audio {
class AudioSource;
}

namespace engine::media {

// Feeds what one audio source plays to a recorder, stamped by the recording clock; with
// `mute` the source is taken for the recording only and not heard. The samples leave the
// mixer through a tap and reach the recorder from a thread of the input's own. When the
// source plays the microphone's clip, each sample is stamped with when the microphone heard
// it (not when the speaker side played it), and the play position is kept far enough behind
// the microphone that it never reads a place not yet written.
class AudioInput {
 public:
  AudioInput(std::shared_ptr<Mp4Recorder> recorder, std::shared_ptr<RecordingClock> clock,
             audio::AudioSource& source, bool mute);
  ~AudioInput();
  AudioInput(const AudioInput&) = delete;
  AudioInput& operator=(const AudioInput&) = delete;

  void Dispose();
  std::int64_t frames_sent() const { return sent_; }

 private:
  void Drain();
  // Keeps the microphone clip's play position between one device buffer and half a second
  // behind where the microphone writes.
  void KeepBehindMicrophone();

  std::shared_ptr<Mp4Recorder> recorder_;
  std::shared_ptr<RecordingClock> clock_;
  std::shared_ptr<audio::AudioTap> tap_;
  audio::AudioClipPtr clip_;
  audio::VoiceId voice_;
  std::atomic<bool> running_{false};
  std::atomic<std::int64_t> sent_{0};
  std::thread worker_;
};

}  // namespace engine::media
