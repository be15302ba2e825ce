/*
 * Builds audio clips from WAV files or from samples already in memory. LoadWav has SDL decode the
 * file and convert it to interleaved floats with kChannels channels, then resamples to kSampleRate
 * itself. Each failure on that path is logged and returns null, while the two sample factories do
 * no checking and take their input as already at the right rate.
 */
#include "engine/audio/AudioClip.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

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
  // Runs on every return path of LoadWav; SDL_FreeWAV accepts the null left by a failed load.
  ~WavBuffer() { SDL_FreeWAV(data); }
};

}  // namespace

AudioClipPtr AudioClip::LoadWav(const std::string& file, std::string name) {
  SDL_AudioSpec spec{};
  WavBuffer wav;
  if (SDL_LoadWAV(file.c_str(), &spec, &wav.data, &wav.size) == nullptr) {
    LogLoadFailure(file, SDL_GetError());
    return nullptr;
  }
  // SDL converts the sample format and channels; the rate is changed here, because SDL's
  // streaming resampler holds back the last block of a short clip even after a flush.
  SDL_AudioCVT cvt;
  // Passing the source rate on both sides keeps SDL from resampling. A negative result is an
  // error; zero just means no conversion is needed.
  if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, kChannels,
                        spec.freq) < 0) {
    LogLoadFailure(file, SDL_GetError());
    return nullptr;
  }
  // SDL converts in place, so the buffer needs room for the largest intermediate form: 16-bit to
  // float alone doubles the bytes.
  std::vector<Uint8> buffer(static_cast<size_t>(wav.size) * static_cast<size_t>(cvt.len_mult));
  std::copy(wav.data, wav.data + wav.size, buffer.begin());
  cvt.buf = buffer.data();
  cvt.len = static_cast<int>(wav.size);
  if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
    LogLoadFailure(file, SDL_GetError());
    return nullptr;
  }
  // len_cvt is filled in by the conversion, so without one the original size counts.
  const size_t converted = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : wav.size;
  const size_t in_frames = converted / sizeof(float) / kChannels;
  const float* in = reinterpret_cast<const float*>(buffer.data());
  std::vector<float> samples;
  if (spec.freq == kSampleRate) {
    samples.assign(in, in + in_frames * kChannels);
  } else if (in_frames > 0 && spec.freq > 0) {
    // Linear interpolation is plenty for short effects and themes.
    const double step = static_cast<double>(spec.freq) / kSampleRate;
    // A source at half of kSampleRate has step 0.5, so 100 frames become 200. Output frame 3 reads
    // position 1.5, the average of input frames 1 and 2.
    const size_t out_frames = static_cast<size_t>(static_cast<double>(in_frames) / step);
    samples.resize(out_frames * kChannels);
    for (size_t i = 0; i < out_frames; ++i) {
      double pos = static_cast<double>(i) * step;
      size_t a = static_cast<size_t>(pos);
      // The last input frame has no successor, so it is blended with itself rather than read past
      // the end.
      size_t b = std::min(a + 1, in_frames - 1);
      float t = static_cast<float>(pos - static_cast<double>(a));
      for (int c = 0; c < kChannels; ++c) {
        samples[i * kChannels + c] = in[a * kChannels + c] * (1 - t) + in[b * kChannels + c] * t;
      }
    }
  }
  samples.resize(samples.size() - samples.size() % kChannels);
  if (samples.empty()) {
    LogLoadFailure(file, "no samples");
    return nullptr;
  }
  return AudioClipPtr(new AudioClip(std::move(name), std::move(samples)));
}

AudioClipPtr AudioClip::FromSamples(std::string name, std::vector<float> stereo) {
  // Drops a trailing partial frame, so channels stay paired. Empty input gives an empty clip, not
  // null.
  stereo.resize(stereo.size() - stereo.size() % kChannels);
  return AudioClipPtr(new AudioClip(std::move(name), std::move(stereo)));
}

AudioClipPtr AudioClip::FromMonoSamples(std::string name, std::vector<float> mono) {
  // With one sample per frame any length is whole, so nothing is trimmed.
  return AudioClipPtr(new AudioClip(std::move(name), std::move(mono), 1));
}

}  // namespace engine::audio
