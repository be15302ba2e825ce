/*
 * Drives one voice of the shared mixer on behalf of a component. The setters store each value and
 * also forward it when a voice is held, so a setting changed in silence takes effect at the next
 * Play.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/ClipLibrary.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Resources.h"

namespace engine::audio {

void AudioSource::Awake() {
  if (!clipName.empty()) clip_ = LoadClip(Resources::ResourcesRoot(), clipName);
  if (playOnAwake) Play();
}

void AudioSource::OnDestroy() { Stop(); }

void AudioSource::SetClip(AudioClipPtr clip) {
  // Must come before the new clip is stored: it clears voice_, so the next Play cannot restart the
  // voice of the old clip.
  Stop();
  clip_ = std::move(clip);
}

void AudioSource::Play() {
  Mixer& mixer = Mixer::Instance();
  // A voice the mixer can still restart is reused. Its settings are sent again because the public
  // fields may have been written without the setters.
  if (voice_ && mixer.Restart(voice_)) {
    mixer.SetVolume(voice_, volume);
    mixer.SetMute(voice_, mute);
    mixer.SetLoop(voice_, loop);
    return;
  }
  voice_ = clip_ ? mixer.Play(clip_, loop, volume, mute) : VoiceId{};
}

void AudioSource::Stop() {
  if (voice_) Mixer::Instance().Stop(voice_);
  voice_ = {};
}

void AudioSource::SetTimeSamples(int64_t frame) {
  if (voice_) Mixer::Instance().SetPosition(voice_, frame);
}

bool AudioSource::isPlaying() const { return voice_ && Mixer::Instance().IsPlaying(voice_); }

void AudioSource::SetMute(bool m) {
  mute = m;
  if (voice_) Mixer::Instance().SetMute(voice_, m);
}

void AudioSource::SetVolume(float v) {
  volume = v;
  if (voice_) Mixer::Instance().SetVolume(voice_, v);
}

void AudioSource::SetLoop(bool l) {
  loop = l;
  if (voice_) Mixer::Instance().SetLoop(voice_, l);
}

}  // namespace engine::audio
