/*
 * Records sound into a clip that can be played while it fills. Start ends the recording held in
 * g_recording, makes a new clip and Recording, and lets either SDL's capture callback or a tone
 * thread feed Recording::Write, which resamples the input and hands it to the mixer. GetPosition
 * follows the feeder through the atomic `written`. End takes the recording out under g_mutex and
 * stops its feeder before the Recording is destroyed.
 */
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

#include "engine/audio/Mixer.h"
#include "engine/core/Log.h"

namespace engine::media {

namespace {

constexpr int kChunkFrames = 480;  // 10 ms at the mixer's rate

// One recording: the clip and where the next frames go. Converts what the device gives
// (mono at its own rate) to the mixer's stereo at its rate by linear interpolation.
struct Recording {
  audio::AudioClipPtr clip;
  bool loop = true;
  int device_rate = 44100;
  std::atomic<std::int64_t> written{0};  // frames ever written
  double phase = 0;                      // position between two device samples
  float previous = 0;
  std::vector<float> out;  // made once, so the device thread does not allocate
  SDL_AudioDeviceID device = 0;
  std::thread tone;
  std::atomic<bool> running{false};

  // Called by one feeding thread, since phase, previous and out have no lock. Phase and previous
  // carry over between calls, so consecutive blocks join without a jump. With a device at half the
  // mixer's rate, step is 0.5 and each input sample gives two stereo frames; at twice the rate,
  // step is 2 and every second input sample gives one.
  void Write(const float* mono, int count) {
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
    // Without loop the clip fills once: with 48000 frames and 47900 written, a block of 480 is cut
    // to 100 and later blocks are ignored.
    if (!loop) frames = std::min(frames, length - at);
    if (frames <= 0) return;
    audio::Mixer::Instance().WriteClip(clip, at, out.data(), frames);
    // Stored after the mixer has the frames, so GetPosition does not run ahead of them. With one
    // writing thread, a separate load and store are enough.
    written.store(at + frames);
  }
};

std::mutex g_mutex;
std::unique_ptr<Recording> g_recording;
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
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log(std::string("Microphone: audio cannot start: ") + SDL_GetError());
    return false;
  }
  const char* driver = SDL_GetCurrentAudioDriver();
  if (driver && std::string(driver) == "dummy") {
    Log("Microphone: no microphone on this machine (dummy audio driver)");
    // SDL counts the starts of a subsystem, so a failure after the start gives its own back; after
    // success Stop does.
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
  // With no changes allowed (the last 0), SDL converts to the wanted format, so Capture can count
  // on mono floats at `frequency`.
  r.device = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
  if (r.device == 0) {
    Log(std::string("Microphone: no input device could be opened: ") + SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(r.device, 0);
  return true;
}

void StartTone(Recording& r) {
  // Set before the thread exists, or its loop could see false and end at once.
  r.running = true;
  r.tone = std::thread([&r] {
    std::vector<float> chunk(static_cast<std::size_t>(r.device_rate) / 100);
    std::int64_t n = 0;
    auto next = std::chrono::steady_clock::now();
    while (r.running) {
      for (float& v : chunk) {
        v = 0.25f * static_cast<float>(std::sin(2 * M_PI * 440.0 * n++ / r.device_rate));
      }
      r.Write(chunk.data(), static_cast<int>(chunk.size()));
      // Adding to the planned time, not to the current one, keeps small delays from adding up.
      next += std::chrono::milliseconds(10);
      std::this_thread::sleep_until(next);
    }
  });
}

// After this nothing calls Write, so the Recording may be destroyed. The tone thread must be
// joined first: destroying a joinable std::thread ends the process.
void Stop(Recording& r) {
  if (r.device != 0) {
    SDL_CloseAudioDevice(r.device);  // waits for a callback in progress
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    r.device = 0;
  }
  r.running = false;
  if (r.tone.joinable()) r.tone.join();
}

}  // namespace

void Microphone::SetDefaultDevice(const std::string& device) {
  std::lock_guard lock(g_mutex);
  g_default_device = device;
}

std::string Microphone::DefaultDevice() { return Resolve(""); }

audio::AudioClipPtr Microphone::Start(const std::string& device, bool loop, int seconds,
                                      int frequency) {
  End(device);
  const std::string name = Resolve(device);
  auto r = std::make_unique<Recording>();
  seconds = std::max(1, seconds);
  r->clip = audio::AudioClip::FromSamples(
      "Microphone",
      std::vector<float>(static_cast<std::size_t>(seconds) * audio::AudioClip::kSampleRate *
                         audio::AudioClip::kChannels));
  r->loop = loop;
  r->device_rate = frequency > 0 ? frequency : 44100;
  // Enough for the largest device buffer at the lowest rate ratio.
  r->out.resize(static_cast<std::size_t>(8192) * 2 * (audio::AudioClip::kSampleRate / 8000 + 1));
  // The clip is written through the process mixer; made here, not on a capture thread, it
  // opens its device on the caller's thread (SDL keeps per-thread state of the thread that
  // opens it).
  audio::Mixer::Instance();
  if (name == "tone") {
    StartTone(*r);
  } else if (name == "none") {
    Log("Microphone: none on this machine");
  } else {
    OpenCapture(*r, r->device_rate);
  }
  // Copied before the move below empties `r`.
  audio::AudioClipPtr clip = r->clip;
  std::lock_guard lock(g_mutex);
  g_recording = std::move(r);
  return clip;
}

std::int64_t Microphone::GetPosition(const std::string&) {
  std::lock_guard lock(g_mutex);
  if (!g_recording) return 0;
  const std::int64_t length = g_recording->clip->frame_count();
  // `written` keeps growing in a looping clip: 50000 frames into a clip of 48000 give position
  // 2000.
  return length > 0 ? g_recording->written.load() % length : 0;
}

bool Microphone::IsRecording(const std::string&) {
  std::lock_guard lock(g_mutex);
  return g_recording && (g_recording->device != 0 || g_recording->running);
}

void Microphone::End(const std::string&) {
  std::unique_ptr<Recording> r;
  {
    std::lock_guard lock(g_mutex);
    // Only the move needs the lock; stopping waits for the feeder, and other callers need not wait
    // with it.
    r = std::move(g_recording);
  }
  if (r) Stop(*r);
}

}  // namespace engine::media
