#include "engine/media/Microphone.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/audio/AudioClock.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Log.h"

namespace engine::media {

namespace {

constexpr double kBeepSeconds = 0.1;
constexpr double kBeepHz = 1000;
constexpr double kToneHz = 440;
constexpr int kMaxChunk = 8192;  // device samples made or taken at once

enum class Kind { kNone, kDevice, kTone, kBeep };

// One recording: the clip and where the next frames go. Converts what the device gives
// (mono at its own rate) to the mixer's stereo at its rate by linear interpolation.
struct Recording {
  audio::AudioClipPtr clip;
  Kind kind = Kind::kNone;
  bool loop = true;
  int device_rate = 44100;
  std::mutex write_mutex;                // one writer at a time: a device, the pump
  std::atomic<std::int64_t> written{0};  // frames ever written
  std::atomic<double> written_at{0};     // sound-clock time of the last frame written
  double phase = 0;                      // position between two device samples
  float previous = 0;
  std::vector<float> out;  // made once, so the device thread does not allocate
  SDL_AudioDeviceID device = 0;

  // Synthetic microphones: device samples made so far, from the clock's time `start`.
  double start = 0;
  std::int64_t made = 0;
  std::vector<float> chunk;
  std::int64_t beep_from = 0, beep_to = 0;  // device samples of the current beep
  long long beeped_second = -1;             // the run's second whose beep was made
  std::thread pump;
  std::atomic<bool> running{false};

  // A recording still open when the process ends (a start that finished after its
  // recording was called off) closes here.
  ~Recording() { Close(); }
  void Close() {
    if (device != 0) {
      SDL_CloseAudioDevice(device);  // waits for a callback in progress
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      device = 0;
    }
    running = false;
    if (pump.joinable()) pump.join();
  }

  // With the write mutex held.
  void WriteLocked(const float* mono, int count, double heard_at) {
    const std::int64_t length = clip->frame_count();
    const double step = static_cast<double>(device_rate) / audio::AudioClip::kSampleRate;
    std::size_t n = 0;
    for (int i = 0; i < count; ++i) {
      const float current = mono[i];
      while (phase < 1.0 && n + 2 <= out.size()) {
        const float v = previous + static_cast<float>(phase) * (current - previous);
        out[n++] = v;
        out[n++] = v;
        phase += step;
      }
      phase -= 1.0;
      previous = current;
    }
    std::int64_t frames = static_cast<std::int64_t>(n / 2);
    const std::int64_t at = written.load();
    if (!loop) frames = std::min(frames, length - at);
    if (frames <= 0) return;
    audio::Mixer::Instance().WriteClip(clip, at, out.data(), frames);
    written_at.store(heard_at);
    written.store(at + frames);
  }

  void Write(const float* mono, int count) {
    std::lock_guard lock(write_mutex);
    WriteLocked(mono, count, audio::AudioClock::Now());
  }

  // Makes the synthetic samples due by the sound clock's present.
  void Make() {
    std::lock_guard lock(write_mutex);
    const double now = audio::AudioClock::Now();
    const auto due = static_cast<std::int64_t>(std::floor((now - start) * device_rate));
    while (made < due) {
      const int count = static_cast<int>(std::min<std::int64_t>(due - made, kMaxChunk));
      if (kind == Kind::kBeep) StartBeep(now, count);
      for (int i = 0; i < count; ++i) {
        const std::int64_t index = made + i;
        const double t = static_cast<double>(index) / device_rate;
        float v = 0;
        if (kind == Kind::kTone) {
          v = 0.25f * static_cast<float>(std::sin(2 * M_PI * kToneHz * t));
        } else if (index >= beep_from && index < beep_to) {
          v = 0.5f * static_cast<float>(std::sin(2 * M_PI * kBeepHz * t));
        }
        chunk[static_cast<std::size_t>(i)] = v;
      }
      made += count;
      WriteLocked(chunk.data(), count, start + static_cast<double>(made) / device_rate);
    }
  }

  // A beep begins where the run's clock passed a whole second: as long before the present
  // as the run has gone on past that second.
  void StartBeep(double now, int count) {
    if (audio::AudioClock::FollowsRun()) {
      // The sound clock is the run's: the beep's place follows from the samples' times.
      const double from = start + static_cast<double>(made) / device_rate;
      const double to = start + static_cast<double>(made + count) / device_rate;
      const auto second = static_cast<long long>(std::ceil(from));
      if (second <= beeped_second || static_cast<double>(second) >= to) return;
      beeped_second = second;
      beep_from = std::llround((static_cast<double>(second) - start) * device_rate);
      beep_to = beep_from + static_cast<std::int64_t>(kBeepSeconds * device_rate);
      return;
    }
    // The run's time is published at each frame start: it reads now what it read then plus
    // what the sound clock moved on since, as a camera picture's time is placed.
    double run = audio::AudioClock::RunTime();
    if (const auto frame_start = audio::AudioClock::WhenRunWas(run)) run += now - *frame_start;
    const auto second = static_cast<long long>(std::floor(run));
    if (second <= beeped_second || run - static_cast<double>(second) >= kBeepSeconds) return;
    beeped_second = second;
    const double onset = now - (run - static_cast<double>(second));
    beep_from =
        std::clamp<std::int64_t>(std::llround((onset - start) * device_rate), made, made + count);
    beep_to = beep_from + static_cast<std::int64_t>(kBeepSeconds * device_rate);
  }
};

std::mutex g_mutex;
std::shared_ptr<Recording> g_recording;
// Where the recording that ended last had got to, so what was read from its clip can still
// be placed in time (its clip itself is not kept).
struct Ended {
  const audio::AudioClip* clip = nullptr;  // compared, never read
  std::int64_t length = 0;
  std::int64_t written = 0;
  double written_at = 0;
};
Ended g_ended;

std::optional<double> HeardAt(std::int64_t length, std::int64_t written, double at,
                              std::int64_t clip_position) {
  if (written <= 0 || length <= 0) return std::nullopt;
  // The latest write of that place: up to one clip length before the newest frame.
  const std::int64_t behind = ((written - clip_position) % length + length) % length;
  return at - static_cast<double>(behind) / audio::AudioClip::kSampleRate;
}
std::string g_default_device;

void Capture(void* user, Uint8* stream, int bytes) {
  auto* r = static_cast<Recording*>(user);
  r->Write(reinterpret_cast<const float*>(stream), bytes / static_cast<int>(sizeof(float)));
}

// A named device wins, then the stored default, then the environment. It locks g_mutex, which is
// not recursive, so callers must not hold it.
std::string Resolve(const std::string& device) {
  if (!device.empty()) return device;
  std::lock_guard lock(g_mutex);
  if (!g_default_device.empty()) return g_default_device;
  const char* env = std::getenv("KILN_MICROPHONE");
  return env && *env ? env : "default";
}

bool OpenCapture(Recording& r, int frequency) {
  // The mixer's own device comes first: SDL's audio start-up is not to run twice at once.
  const std::string output = audio::Mixer::Instance().driver();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log(std::string("Microphone: audio cannot start: ") + SDL_GetError());
    return false;
  }
  const char* driver = SDL_GetCurrentAudioDriver();
  if (driver && std::string(driver) == "dummy") {
    Log("Microphone: no microphone on this machine (dummy audio driver)");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = frequency;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 1024;
  want.callback = &Capture;
  want.userdata = &r;
  r.device = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
  if (r.device == 0) {
    Log(std::string("Microphone: no input device could be opened: ") + SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(r.device, 0);
  return true;
}

void StartSynthetic(Recording& r) {
  r.start = audio::AudioClock::Now();
  r.chunk.resize(kMaxChunk);
  r.running = true;
  r.pump = std::thread([&r] {
    while (r.running) {
      r.Make();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
}

void Stop(Recording& r) { r.Close(); }

std::shared_ptr<Recording> Current() {
  std::lock_guard lock(g_mutex);
  return g_recording;
}

}  // namespace

void Microphone::SetDefaultDevice(const std::string& device) {
  std::lock_guard lock(g_mutex);
  g_default_device = device;
}

audio::AudioClipPtr Microphone::Start(const std::string& device, bool loop, int seconds,
                                      int frequency) {
  End(device);
  const std::string name = Resolve(device);
  auto r = std::make_shared<Recording>();
  seconds = std::max(1, seconds);
  // A microphone has one channel: its clip keeps one (a minute of it is 11 MB).
  r->clip = audio::AudioClip::FromMonoSamples(
      "Microphone",
      std::vector<float>(static_cast<std::size_t>(seconds) * audio::AudioClip::kSampleRate));
  r->loop = loop;
  r->device_rate = frequency > 0 ? frequency : 44100;
  // Enough for the largest device buffer at the lowest rate ratio.
  r->out.resize(static_cast<std::size_t>(kMaxChunk) * 2 *
                (audio::AudioClip::kSampleRate / 8000 + 1));
  // The clip is written through the process mixer.
  audio::Mixer::Instance();
  if (name == "tone" || name == "beep") {
    r->kind = name == "tone" ? Kind::kTone : Kind::kBeep;
    StartSynthetic(*r);
  } else if (name == "none") {
    Log("Microphone: none on this machine");
  } else if (OpenCapture(*r, r->device_rate)) {
    r->kind = Kind::kDevice;
  }
  audio::AudioClipPtr clip = r->clip;
  std::lock_guard lock(g_mutex);
  g_recording = std::move(r);
  return clip;
}

std::int64_t Microphone::GetPosition(const std::string&) {
  auto r = Current();
  if (!r) return 0;
  const std::int64_t length = r->clip->frame_count();
  return length > 0 ? r->written.load() % length : 0;
}

bool Microphone::IsRecording(const std::string&) {
  auto r = Current();
  return r && (r->device != 0 || r->running);
}

void Microphone::End(const std::string&) {
  std::shared_ptr<Recording> r;
  {
    std::lock_guard lock(g_mutex);
    r = std::move(g_recording);
  }
  if (!r) return;
  Stop(*r);
  std::lock_guard lock(g_mutex);
  g_ended = {r->clip.get(), r->clip->frame_count(), r->written.load(), r->written_at.load()};
}

audio::AudioClipPtr Microphone::Clip() {
  auto r = Current();
  return r ? r->clip : nullptr;
}

bool Microphone::IsMicrophoneClip(const audio::AudioClipPtr& clip) {
  if (!clip) return false;
  std::lock_guard lock(g_mutex);
  return (g_recording && g_recording->clip == clip) || g_ended.clip == clip.get();
}

std::int64_t Microphone::Written() {
  auto r = Current();
  return r ? r->written.load() : 0;
}

std::optional<double> Microphone::HeardAt(const audio::AudioClipPtr& clip,
                                          std::int64_t clip_position) {
  if (!clip) return std::nullopt;
  std::shared_ptr<Recording> r = Current();
  if (r && r->clip == clip) {
    std::lock_guard lock(r->write_mutex);  // the count and its time as one
    return media::HeardAt(clip->frame_count(), r->written.load(), r->written_at.load(),
                          clip_position);
  }
  std::lock_guard lock(g_mutex);
  if (g_ended.clip != clip.get()) return std::nullopt;
  return media::HeardAt(g_ended.length, g_ended.written, g_ended.written_at, clip_position);
}

void Microphone::Pump() {
  auto r = Current();
  if (r && r->running) r->Make();
}

}  // namespace engine::media
