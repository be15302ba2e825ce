#pragma once

#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/VoiceId.h"
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace engine::audio {

// Plays one clip through the process mixer. Mute, volume and loop apply at once to what is
// playing. Sources here are all 2D: spatialBlend is kept for layouts and code that set it.
class AudioSource : public Component {
 public:
  std::string clipName;  // a packaged clip by resource path, loaded on Awake
  bool loop = false;
  float volume = 1;
  bool mute = false;
  float spatialBlend = 0;
  bool playOnAwake = false;

  void Awake() override;
  void OnDestroy() override;

  AudioClipPtr clip() const { return clip_; }
  void SetClip(AudioClipPtr clip);
  // Starts the clip from its beginning (a playing clip restarts). No clip: silent.
  void Play();
  void Stop();
  bool isPlaying() const;
  // The playing voice (null when nothing plays), for taps on what this source plays.
  VoiceId voice() const { return voice_; }
  // Moves the play position, in sample frames of the clip.
  void SetTimeSamples(int64_t frame);

  void SetMute(bool m);
  void SetVolume(float v);
  void SetLoop(bool l);

  static void Declare(Declaration<AudioSource>& d) {
    d.Field("clip", &AudioSource::clipName)
        .Field("loop", &AudioSource::loop)
        .Field("volume", &AudioSource::volume)
        .Field("mute", &AudioSource::mute)
        .Field("spatialBlend", &AudioSource::spatialBlend)
        .Field("playOnAwake", &AudioSource::playOnAwake);
    d.Operation("Play", &AudioSource::Play).Operation("Stop", &AudioSource::Stop);
  }

 private:
  AudioClipPtr clip_;
  VoiceId voice_;
};

}  // namespace engine::audio
