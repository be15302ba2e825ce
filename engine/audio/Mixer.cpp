/*
 * Mixes a fixed set of voices into stereo float, with one mutex guarding the voices and the state
 * around them. Time reaches the voices by one of three routes: the SDL callback, the sound clock
 * on a silent mixer, or RenderForTest(). All three end in AdvanceVoice(), which moves the position
 * and feeds the tap and the output. A silent mixer has no thread driving it, so many calls first
 * run AdvanceClockLocked() to catch up before they read or change a voice. Callers hold ids made
 * of slot and generation, which Find() checks, so an id whose slot was reused finds nothing.
 */
#include "engine/audio/Mixer.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "engine/audio/AudioClock.h"
#include "engine/core/Log.h"

namespace engine::audio {
namespace {

constexpr int kDeviceBufferFrames = 1024;
// Frames of a mono clip widened to stereo at a time.
constexpr int kMonoPiece = 256;

float ClampVolume(float volume) {
  if (!(volume >= 0.0f)) return 0.0f;  // also NaN
  return std::min(volume, 1.0f);
}

std::mutex& InstanceMutex() {
  static std::mutex mutex;
  return mutex;
}

std::unique_ptr<Mixer>& InstanceSlot() {
  static std::unique_ptr<Mixer> mixer;
  return mixer;
}

}  // namespace

Mixer::Mixer(Output output) : output_(output) {
  clock_start_ = AudioClock::Now();
  if (output_ == Output::kManual) driver_ = "manual";
  if (output_ == Output::kSilent) driver_ = "silent";
  if (output_ == Output::kDevice) {
    // Silent until the device answers, so a first sound never holds up a frame.
    output_ = Output::kSilent;
    opening_ = true;
    // Started last, because the new thread reads and changes the members set above.
    opener_ = std::thread([this] { OpenOutput(); });
  }
}

Mixer::~Mixer() {
  // Joined first: the opener uses this object, and device_ has its final value only once that
  // thread is done. No lock is held while closing, since a callback in progress needs mutex_ to
  // finish.
  if (opener_.joinable()) opener_.join();
  if (device_ != 0) {
    // Closing waits for a callback in progress, so nothing touches the voices afterwards.
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void Mixer::OpenOutput() {
  std::string driver;
  uint32_t device = OpenDevice(nullptr, &driver);
  if (device == 0) {
    Log("audio: no sound output; trying the dummy driver");
    device = OpenDevice("dummy", &driver);
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The catch-up has to come before output_ changes, because AdvanceClockLocked() does nothing
    // unless the mixer is silent.
    if (device != 0) {
      // The voices moved on silently meanwhile; from here the device moves them.
      AdvanceClockLocked();
      output_ = Output::kDevice;
      device_ = device;
      driver_ = driver;
    } else {
      Log("audio: no audio device at all; sound runs silently");
      driver_ = "silent";
    }
    opening_ = false;
  }
  opened_.notify_all();
  // SDL opens a device paused, so callbacks start only here, after output_ has switched. The clock
  // and the callback therefore never both move the voices.
  if (device != 0) SDL_PauseAudioDevice(device, 0);
  SDL_TLSCleanup();  // SDL keeps per-thread state (its error text) for this thread, which ends
}

std::string Mixer::driver() {
  std::unique_lock<std::mutex> lock(mutex_);
  opened_.wait(lock, [this] { return !opening_; });
  return driver_;
}

uint32_t Mixer::OpenDevice(const char* forced_driver, std::string* driver) {
  if (forced_driver != nullptr) {
    // The override priority beats a driver chosen through the environment. The hint is reset right
    // after the start, so it does not force the driver of a later one.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, forced_driver, SDL_HINT_OVERRIDE);
  }
  const bool initialised = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (forced_driver != nullptr) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (!initialised) {
    Log(std::string("audio: cannot start audio: ") + SDL_GetError());
    return 0;
  }
  SDL_AudioSpec want{};
  want.freq = AudioClip::kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = AudioClip::kChannels;
  want.samples = kDeviceBufferFrames;
  want.callback = &Mixer::DeviceCallback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No allowed changes: SDL converts to whatever the hardware takes, so the callback
  // always sees our own format.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    Log(std::string("audio: cannot open an output device: ") + SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return 0;
  }
  const char* name = SDL_GetCurrentAudioDriver();
  *driver = name != nullptr ? name : "unknown";
  Log("audio: output on the " + *driver + " driver");
  return device;
}

Mixer& Mixer::Instance() {
  // Held through construction, so two threads making the first call share one mixer. Construction
  // stays short because the device is opened on its own thread.
  std::lock_guard<std::mutex> lock(InstanceMutex());
  std::unique_ptr<Mixer>& slot = InstanceSlot();
  if (!slot) {
    slot = std::make_unique<Mixer>(AudioClock::FollowsRun() ? Output::kSilent : Output::kDevice);
  }
  return *slot;
}

void Mixer::Shutdown() {
  // The mixer is destroyed under this lock, including the wait for its opener thread; an
  // Instance() call made meanwhile blocks and then builds a new mixer.
  std::lock_guard<std::mutex> lock(InstanceMutex());
  InstanceSlot().reset();
}

void Mixer::DeviceCallback(void* mixer, uint8_t* stream, int bytes) {
  auto* self = static_cast<Mixer*>(mixer);
  const int64_t frames = bytes / static_cast<int>(sizeof(float) * AudioClip::kChannels);
  std::lock_guard<std::mutex> lock(self->mutex_);
  self->MixLocked(reinterpret_cast<float*>(stream), frames);
}

// The low 16 bits hold the slot plus one, so 0 is no slot, and the high 16 bits hold the
// generation. A voice that ended on its own still has its clip and is found, which is what lets
// Restart() work; Stop() takes the clip away, so the id goes stale at once.
Mixer::Voice* Mixer::Find(VoiceId id) {
  const uint32_t index = (id.value & 0xFFFFu);
  if (index == 0 || index > kMaxVoices) return nullptr;
  Voice& voice = voices_[index - 1];
  if (!voice.clip || voice.generation != (id.value >> 16)) return nullptr;
  return &voice;
}

void Mixer::AdvanceClockLocked() {
  if (output_ != Output::kSilent) return;
  const double elapsed = AudioClock::Now() - clock_start_;
  // The target is computed from the total elapsed time, so rounding does not add up over many
  // calls. At 0.5 s it is 24000; with 23200 frames accounted for, the voices move by 800.
  const auto target = static_cast<int64_t>(elapsed * AudioClip::kSampleRate);
  const int64_t frames = target - clock_frames_;
  // Updated before the early return, so time spent paused is dropped and not played later, and a
  // clock that stepped back simply counts on from its new value.
  clock_frames_ = target;
  if (paused_ || frames <= 0) return;
  for (Voice& voice : voices_) {
    if (voice.playing) AdvanceVoice(voice, frames, nullptr);
  }
}

// Moves a voice on by up to `frames`, one unbroken stretch of its clip at a time; a null `out`
// leaves it unheard but still advancing. A looping clip of 1000 frames at position 900, asked for
// 1024, plays 100, wraps, plays 924 and stops at 924. A one-shot that runs out leaves the rest of
// `out` untouched.
void Mixer::AdvanceVoice(Voice& voice, int64_t frames, float* out) {
  // A tap that takes the voice for itself keeps it from the speaker.
  if (voice.tap != nullptr && voice.tap->mute_speaker()) out = nullptr;
  while (frames > 0) {
    if (voice.position >= voice.frames) {
      if (!voice.loop || voice.frames == 0) break;
      voice.position = 0;
    }
    int64_t n = std::min(frames, voice.frames - voice.position);
    const float* src = voice.samples + voice.position * voice.channels;
    // A mono clip is played on both sides, a piece at a time.
    std::array<float, kMonoPiece * AudioClip::kChannels> both;
    if (voice.channels == 1) {
      n = std::min<int64_t>(n, kMonoPiece);
      for (int64_t i = 0; i < n; ++i) {
        for (int c = 0; c < AudioClip::kChannels; ++c) both[i * AudioClip::kChannels + c] = src[i];
      }
      src = both.data();
    }
    // Mute works only by passing a null `out`, so a muted voice still feeds its tap, scaled by its
    // volume.
    if (voice.tap != nullptr) voice.tap->Push(src, n, voice.volume, voice.position);
    if (out != nullptr) {
      const int64_t count = n * AudioClip::kChannels;
      for (int64_t i = 0; i < count; ++i) out[i] += src[i] * voice.volume;
      out += count;
    }
    voice.position += n;
    frames -= n;
  }
  // A one-shot that ran out exactly at the end of a buffer is over too.
  if (voice.position >= voice.frames && (!voice.loop || voice.frames == 0)) {
    voice.playing = false;
  }
}

void Mixer::MixLocked(float* out, int64_t frames) {
  const int64_t count = frames * AudioClip::kChannels;
  // Voices add into the buffer, so it must start at zero; this also gives silence when paused.
  std::fill(out, out + count, 0.0f);
  if (paused_) return;
  for (Voice& voice : voices_) {
    if (voice.playing) AdvanceVoice(voice, frames, voice.mute ? nullptr : out);
  }
  // Clamped after summing, since voices in range can still add up beyond it: two at 0.75 make 1.5,
  // which becomes 1.
  for (int64_t i = 0; i < count; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

VoiceId Mixer::Play(AudioClipPtr clip, bool loop, float volume, bool mute) {
  if (!clip) return {};
  std::shared_ptr<AudioTap> released_tap;  // freed after the lock is dropped
  std::lock_guard<std::mutex> lock(mutex_);
  // Catching up first ends the voices whose time has run out, freeing their slots, and keeps the
  // new voice from being charged for time before it started.
  AdvanceClockLocked();
  // Round robin, so the slot of a voice that just ended is taken last and its id can
  // still be restarted for a while.
  for (int tried = 0; tried < kMaxVoices; ++tried) {
    const int index = (next_slot_ + tried) % kMaxVoices;
    Voice& voice = voices_[index];
    if (voice.playing) continue;
    next_slot_ = (index + 1) % kMaxVoices;
    // Read before the clip is moved into the voice, which leaves `clip` null.
    voice.samples = clip->samples();
    voice.channels = clip->channels();
    voice.frames = clip->frame_count();
    voice.clip = std::move(clip);
    voice.position = 0;
    voice.volume = ClampVolume(volume);
    voice.loop = loop;
    voice.mute = mute;
    voice.tap = nullptr;
    released_tap = std::move(taps_[static_cast<size_t>(index)]);
    voice.playing = voice.frames > 0;
    // Makes earlier ids of this slot stale. Slot index 4 at generation 2 gives the id (2 << 16) |
    // 5 = 131077.
    ++voice.generation;
    return VoiceId{(static_cast<uint32_t>(voice.generation) << 16) |
                   static_cast<uint32_t>(index + 1)};
  }
  Log("audio: all " + std::to_string(kMaxVoices) + " voices are busy; not playing " + clip->name());
  return {};
}

void Mixer::Stop(VoiceId id) {
  AudioClipPtr released;  // freed after the lock is dropped
  std::lock_guard<std::mutex> lock(mutex_);
  if (Voice* voice = Find(id)) {
    voice->playing = false;
    voice->samples = nullptr;
    released = std::move(voice->clip);
  }
}

void Mixer::SetMute(VoiceId id, bool mute) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (Voice* voice = Find(id)) voice->mute = mute;
}

void Mixer::SetVolume(VoiceId id, float volume) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (Voice* voice = Find(id)) voice->volume = ClampVolume(volume);
}

void Mixer::SetLoop(VoiceId id, bool loop) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The time already passed is played under the old setting, so a one-shot that has reached its
  // end is over and does not wrap.
  AdvanceClockLocked();
  if (Voice* voice = Find(id)) voice->loop = loop;
}

bool Mixer::IsPlaying(VoiceId id) {
  std::lock_guard<std::mutex> lock(mutex_);
  AdvanceClockLocked();
  const Voice* voice = Find(id);
  return voice != nullptr && voice->playing;
}

bool Mixer::Restart(VoiceId id) {
  std::lock_guard<std::mutex> lock(mutex_);
  AdvanceClockLocked();
  Voice* voice = Find(id);
  if (voice == nullptr) return false;
  voice->position = 0;
  voice->playing = voice->frames > 0;
  return true;
}

void Mixer::StopAll() {
  std::array<AudioClipPtr, kMaxVoices> released;  // freed after the lock is dropped
  std::lock_guard<std::mutex> lock(mutex_);
  for (int i = 0; i < kMaxVoices; ++i) {
    voices_[i].playing = false;
    voices_[i].samples = nullptr;
    released[i] = std::move(voices_[i].clip);
  }
}

void Mixer::SetTap(VoiceId id, std::shared_ptr<AudioTap> tap) {
  std::shared_ptr<AudioTap> released;  // freed after the lock is dropped
  std::lock_guard<std::mutex> lock(mutex_);
  // Frames from before this call go to the old tap, or to none, and the new tap begins at the
  // present.
  AdvanceClockLocked();
  Voice* voice = Find(id);
  if (voice == nullptr) return;
  // taps_ runs parallel to voices_, so the offset of the voice is also the index of its tap's
  // owner.
  const auto index = static_cast<size_t>(voice - voices_.data());
  voice->tap = tap.get();
  released = std::exchange(taps_[index], std::move(tap));
}

void Mixer::SetPosition(VoiceId id, int64_t frame) {
  std::lock_guard<std::mutex> lock(mutex_);
  AdvanceClockLocked();
  if (Voice* voice = Find(id)) {
    // Kept on a real frame: in a clip of 100 frames, 250 becomes 99 and -5 becomes 0. A voice that
    // has ended stays ended; only its position changes.
    voice->position = voice->frames > 0 ? std::clamp<int64_t>(frame, 0, voice->frames - 1) : 0;
  }
}

int64_t Mixer::Position(VoiceId id) {
  std::lock_guard<std::mutex> lock(mutex_);
  AdvanceClockLocked();
  const Voice* voice = Find(id);
  return voice != nullptr ? voice->position : -1;
}

void Mixer::Advance() {
  std::lock_guard<std::mutex> lock(mutex_);
  AdvanceClockLocked();
}

void Mixer::WriteClip(const AudioClipPtr& clip, int64_t at, const float* stereo, int64_t frames) {
  if (!clip || clip->frame_count() == 0 || frames <= 0) return;
  const int64_t length = clip->frame_count();
  // Clips are made mutable and only shared as const; this is their one writer.
  auto* samples = const_cast<float*>(clip->samples());
  std::lock_guard<std::mutex> lock(mutex_);
  // Silent voices first play what they were due from the old samples, before these are
  // overwritten.
  AdvanceClockLocked();
  const bool mono = clip->channels() == 1;
  for (int64_t i = 0; i < frames; ++i) {
    // The second modulo handles a negative start, as % keeps the sign: with length 100, frame -3
    // gives 97.
    const int64_t f = ((at + i) % length + length) % length;
    const float* in = stereo + i * AudioClip::kChannels;
    if (mono) {
      float sum = 0;
      for (int c = 0; c < AudioClip::kChannels; ++c) sum += in[c];
      samples[f] = sum / AudioClip::kChannels;
      continue;
    }
    for (int c = 0; c < AudioClip::kChannels; ++c) samples[f * AudioClip::kChannels + c] = in[c];
  }
}

void Mixer::SetPaused(bool paused) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Pausing plays up to this moment; resuming discards the paused time, because the catch-up runs
  // while paused_ still has its old value.
  AdvanceClockLocked();
  paused_ = paused;
}

bool Mixer::paused() {
  std::lock_guard<std::mutex> lock(mutex_);
  return paused_;
}

int Mixer::playing_voices() {
  std::lock_guard<std::mutex> lock(mutex_);
  AdvanceClockLocked();
  return static_cast<int>(
      std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.playing; }));
}

void Mixer::RenderForTest(float* out, int frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Goes straight to the mix without consulting the clock, so on a manual mixer the voices move by
  // exactly `frames`.
  MixLocked(out, frames);
}

}  // namespace engine::audio
