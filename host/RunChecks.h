#pragma once

#include <filesystem>
#include <string>

namespace kiln::host {

// What `kiln run` accepts of its numbers and files, checked before anything runs. Each
// check gives an empty text when the value is fine, otherwise what is wrong with it.

// Virtual times (--seconds, --dump-every, the @T of --screenshot, --press and --tap): finite,
// from 0 to a week.
inline constexpr double kMaxRunSeconds = 7 * 24 * 3600.0;
// --fps: from 1 to 1000 frames per second.
inline constexpr double kMinFps = 1;
inline constexpr double kMaxFps = 1000;
// --frames: from 0 to a week of frames at 60 per second.
inline constexpr long long kMaxFrames = static_cast<long long>(kMaxRunSeconds) * 60;

std::string CheckTime(double seconds);
std::string CheckFps(double fps);
std::string CheckFrames(long long frames);

// The layout that --scene-file names: the path itself when it exists, else a file of that
// name under the scenes folder. Sets `error` when that is not a readable file.
std::filesystem::path ResolveSceneFile(const std::string& name, std::string* error);

// A file the run will write (--dump, --screenshot): its folder must exist and take new
// files, and the name must not be a folder.
std::string CheckWritable(const std::string& file);

}  // namespace kiln::host
