#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioTap.h"
#include "engine/audio/VoiceId.h"

namespace engine::audio {

// Plays clips on a fixed set of voices and sums them into one float stereo stream at
// AudioClip::kSampleRate. Every call may come from any thread; the device callback takes
// the same lock and never allocates or frees, so a voice's clip is only released on a
// caller's thread.
class Mixer {
 public:
  static constexpr int kMaxVoices = 64;

  enum class Output {
    // An SDL output device, opened on a thread of its own (opening one can take a second
    // or more); voices advance silently on the clock until it is open. Without a sound card
    // it falls back to SDL's dummy driver, and if even that fails to Silent, so sound state
    // keeps behaving either way.
    kDevice,
    // No device: voices advance on the sound clock (AudioClock), unheard.
    kSilent,
    // No device and no clock: voices advance only in RenderForTest.
    kManual,
  };

  explicit Mixer(Output output = Output::kDevice);
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // The process-wide mixer, opened on first use with Output::kDevice, or kSilent while the
  // sound clock follows a virtual run clock.
  static Mixer& Instance();
  // Closes the process-wide mixer; the next Instance() opens a new one. References and
  // voice ids from before are no longer valid.
  static void Shutdown();

  // Starts the clip from its beginning. A null clip plays nothing and gives the null id;
  // so does a full set of voices, with a log line. Volume is clamped to [0, 1]; a muted
  // voice keeps advancing, it is only unheard.
  VoiceId Play(AudioClipPtr clip, bool loop, float volume = 1.0f, bool mute = false);
  void Stop(VoiceId id);
  void SetMute(VoiceId id, bool mute);
  void SetVolume(VoiceId id, float volume);
  void SetLoop(VoiceId id, bool loop);
  // False once a one-shot voice has played to its end, after Stop, and for a stale id.
  bool IsPlaying(VoiceId id);
  // Plays the voice again from its beginning, also after it ended on its own. False when
  // the id is stale (stopped, or its slot was taken by a later Play): play the clip anew.
  bool Restart(VoiceId id);
  void StopAll();
  // Hands what the voice plays to `tap` as well (null: no longer); see AudioTap.
  void SetTap(VoiceId id, std::shared_ptr<AudioTap> tap);
  // Moves a voice's play position (in sample frames, within its clip).
  void SetPosition(VoiceId id, int64_t frame);
  // The voice's play position in its clip, or -1 for a stale id.
  int64_t Position(VoiceId id);
  // Brings a silent mixer's voices (and their taps) up to the clock's present.
  void Advance();
  // Writes interleaved stereo frames into a live clip (a microphone's) from frame `at`,
  // wrapping at its end; a mono clip gets the mean of the two sides. The only way a clip changes
  // after it is made: the lock keeps the device callback from reading the frames meanwhile.
  void WriteClip(const AudioClipPtr& clip, int64_t at, const float* stereo, int64_t frames);
  // While paused nothing advances and the output is silent.
  void SetPaused(bool paused);
  bool paused();

  int playing_voices();
  // The SDL driver in use ("dummy", "pulseaudio", ...), or "silent" / "manual"; waits for
  // a device still being opened.
  std::string driver();

  // Mixes the next `frames` frames (interleaved stereo) into `out`, as the device would.
  void RenderForTest(float* out, int frames);

 private:
  struct Voice {
    AudioClipPtr clip;
    const float* samples = nullptr;  // read by the callback instead of touching clip
    int channels = AudioClip::kChannels;
    int64_t frames = 0;
    int64_t position = 0;
    float volume = 1.0f;
    bool loop = false;
    bool mute = false;
    bool playing = false;
    uint16_t generation = 0;
    AudioTap* tap = nullptr;  // kept alive by taps_
  };

  static void DeviceCallback(void* mixer, uint8_t* stream, int bytes);

  // Opens and starts the device; called on the opener thread.
  void OpenOutput();
  uint32_t OpenDevice(const char* forced_driver, std::string* driver);
  Voice* Find(VoiceId id);
  void AdvanceClockLocked();
  void MixLocked(float* out, int64_t frames);
  static void AdvanceVoice(Voice& voice, int64_t frames, float* out);

  std::mutex mutex_;
  std::array<Voice, kMaxVoices> voices_;
  std::array<std::shared_ptr<AudioTap>, kMaxVoices> taps_;
  int next_slot_ = 0;
  bool paused_ = false;

  Output output_;
  std::string driver_;
  uint32_t device_ = 0;
  bool opening_ = false;  // the opener thread has not finished
  std::condition_variable opened_;
  std::thread opener_;
  double clock_start_ = 0;    // AudioClock seconds when the silent clock started
  int64_t clock_frames_ = 0;  // frames the silent clock has accounted for
};

}  // namespace engine::audio
