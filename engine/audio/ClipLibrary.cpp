#include "engine/audio/ClipLibrary.h"

#include "engine/core/Log.h"

namespace engine::audio {
namespace {

constexpr std::string_view kExtension = ".wav";

// Resource names come from layouts and code; they are only ever names inside the
// packaged resources, never a way to reach other files.
bool IsResourceName(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
      path.find('\0') != std::string_view::npos) {
    return false;
  }
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

AudioClipPtr ClipLibrary::Load(const std::filesystem::path& resources_root, std::string_view path) {
  if (!IsResourceName(path)) {
    LogError("audio: rejected clip name \"" + std::string(path) +
             "\": not a resource name inside the packaged resources");
    return nullptr;
  }
  const std::string file =
      (resources_root / (std::string(path) + std::string(kExtension))).lexically_normal().string();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = clips_.find(file); it != clips_.end()) return it->second;
  }
  // Decoding happens outside the lock; two threads racing for one clip both decode it and
  // the first to finish wins.
  AudioClipPtr clip = AudioClip::LoadWav(file, std::string(path));
  if (!clip) return nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  return clips_.emplace(file, std::move(clip)).first->second;
}

void ClipLibrary::ReleaseUnused() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(clips_, [](const auto& entry) { return entry.second.use_count() == 1; });
}

void ClipLibrary::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  clips_.clear();
}

ClipLibrary& Clips() {
  static ClipLibrary library;
  return library;
}

AudioClipPtr LoadClip(const std::filesystem::path& resources_root, std::string_view path) {
  return Clips().Load(resources_root, path);
}

}  // namespace engine::audio
