#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/audio/AudioClip.h"

namespace engine::audio {

// Finds packaged clips by resource name ("Sound/shoot" is <root>/Sound/shoot.wav) and
// keeps each one loaded once, so every source that plays a sound shares its samples.
class ClipLibrary {
 public:
  // Null, with one log line, when the name is not a plain relative resource name (empty,
  // absolute, or stepping out with ".."), or when the file is missing or unreadable.
  // Failures are not remembered, so a clip that appears later is found.
  AudioClipPtr Load(const std::filesystem::path& resources_root, std::string_view path);

  // Forgets clips that nothing but the library holds any more.
  void ReleaseUnused();
  void Clear();

 private:
  std::mutex mutex_;
  std::map<std::string, AudioClipPtr> clips_;  // keyed by the resolved file
};

// The process-wide library.
ClipLibrary& Clips();

// Clips().Load(resources_root, path).
AudioClipPtr LoadClip(const std::filesystem::path& resources_root, std::string_view path);

}  // namespace engine::audio
