/*
 * Vets the numbers and file names of a run before it starts, and words refusals so that the caller
 * can put the option's name in front. The file checks look at the disk at the time of the call, so
 * opening the file later can still fail.
 */
#include "host/RunChecks.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "engine/core/Resources.h"

namespace kiln::host {

namespace fs = std::filesystem;

namespace {

std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

std::string CheckTime(double seconds) {
  // A NaN is refused by isfinite, and the upper limit is itself allowed: 604800 passes, 604801
  // does not.
  if (std::isfinite(seconds) && seconds >= 0 && seconds <= kMaxRunSeconds) return {};
  return "wants a time from 0 to " + Number(kMaxRunSeconds) + " seconds, got " + Number(seconds);
}

std::string CheckFps(double fps) {
  if (std::isfinite(fps) && fps >= kMinFps && fps <= kMaxFps) return {};
  return "wants from " + Number(kMinFps) + " to " + Number(kMaxFps) + " frames per second, got " +
         Number(fps);
}

std::string CheckFrames(long long frames) {
  if (frames >= 0 && frames <= kMaxFrames) return {};
  return "wants from 0 to " + std::to_string(kMaxFrames) + " frames, got " + std::to_string(frames);
}

fs::path ResolveSceneFile(const std::string& name, std::string* error) {
  std::error_code ec;
  fs::path file = name;
  if (!fs::exists(file, ec)) file = engine::Resources::ScenesRoot() / name;
  if (!fs::exists(file, ec)) {
    *error =
        name + " is neither a file nor a layout under " + engine::Resources::ScenesRoot().string();
  } else if (fs::is_directory(file, ec)) {
    *error = file.string() + " is a folder, not a layout file";
  } else if (!std::ifstream(file)) {
    *error = file.string() + " cannot be read";
  }
  // The path comes back even after an error, and on success error is left untouched, so the caller
  // must pass it in empty.
  return file;
}

std::string CheckWritable(const std::string& file) {
  std::error_code ec;
  fs::path path = file;
  if (file.empty()) return "wants a file name";
  if (fs::is_directory(path, ec)) return file + " is a folder";
  fs::path folder = path.parent_path();
  // A bare name such as dump.json has an empty parent path, which stands for the current folder.
  if (folder.empty()) folder = ".";
  if (!fs::is_directory(folder, ec)) return "the folder " + folder.string() + " does not exist";
  // An existing file is replaced through a new one beside it, so the folder must take files.
  if (access(folder.c_str(), W_OK) != 0)
    return "the folder " + folder.string() + " cannot be written";
  if (fs::exists(path, ec) && access(path.c_str(), W_OK) != 0) return file + " cannot be written";
  return {};
}

}  // namespace kiln::host
