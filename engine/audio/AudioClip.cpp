#include "engine/audio/AudioClip.h"

#include <SDL.h>

#include "engine/core/Log.h"

namespace engine::audio {
namespace {

void LogLoadFailure(const std::string& file, std::string_view reason) {
  LogError("audio: cannot load clip " + file + ": " + std::string(reason));
}

// SDL hands the decoded buffer back with its own allocator.
struct WavBuffer {
  Uint8* data = nullptr;
  Uint32 size = 0;
  ~WavBuffer() { SDL_FreeWAV(data); }
};

struct StreamDeleter {
  void operator()(SDL_AudioStream* s) const { SDL_FreeAudioStream(s); }
};

}  // namespace

AudioClipPtr AudioClip::LoadWav(const std::string& file, std::string name) {
  SDL_AudioSpec spec{};
  WavBuffer wav;
  if (SDL_LoadWAV(file.c_str(), &spec, &wav.data, &wav.size) == nullptr) {
    LogLoadFailure(file, SDL_GetError());
    return nullptr;
  }
  std::unique_ptr<SDL_AudioStream, StreamDeleter> stream(SDL_NewAudioStream(
      spec.format, spec.channels, spec.freq, AUDIO_F32SYS, kChannels, kSampleRate));
  if (!stream) {
    LogLoadFailure(file, SDL_GetError());
    return nullptr;
  }
  if (SDL_AudioStreamPut(stream.get(), wav.data, static_cast<int>(wav.size)) != 0 ||
      SDL_AudioStreamFlush(stream.get()) != 0) {
    LogLoadFailure(file, SDL_GetError());
    return nullptr;
  }
  const int available = SDL_AudioStreamAvailable(stream.get());
  std::vector<float> samples(static_cast<size_t>(available) / sizeof(float));
  const int got = SDL_AudioStreamGet(stream.get(), samples.data(),
                                     static_cast<int>(samples.size() * sizeof(float)));
  if (got < 0) {
    LogLoadFailure(file, SDL_GetError());
    return nullptr;
  }
  samples.resize(static_cast<size_t>(got) / sizeof(float));
  samples.resize(samples.size() - samples.size() % kChannels);
  if (samples.empty()) {
    LogLoadFailure(file, "no samples");
    return nullptr;
  }
  return AudioClipPtr(new AudioClip(std::move(name), std::move(samples)));
}

AudioClipPtr AudioClip::FromSamples(std::string name, std::vector<float> stereo) {
  stereo.resize(stereo.size() - stereo.size() % kChannels);
  return AudioClipPtr(new AudioClip(std::move(name), std::move(stereo)));
}

}  // namespace engine::audio
