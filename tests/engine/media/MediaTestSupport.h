#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kiln::test {

// What ffprobe says of a media file, as JSON: streams and format, or with `frames` the key
// frame flags and stamps of the video frames.
inline nlohmann::json Probe(const std::filesystem::path& file, bool frames = false) {
  std::string cmd = std::string(KILN_FFPROBE) + " -v error -of json";
  cmd += frames ? " -select_streams v -show_entries frame=key_frame,pts"
                : " -show_streams -show_format";
  cmd += " '" + file.string() + "'";
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return nlohmann::json::parse(out, nullptr, false);
}

// The sound track decoded as a player would: mono float samples at 48 kHz.
inline std::vector<float> DecodeSound(const std::filesystem::path& file) {
  const std::string cmd = "ffmpeg -v error -i '" + file.string() +
                          "' -map 0:a:0 -ac 1 -ar 48000 -f f32le - 2>/dev/null";
  std::vector<float> out;
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return out;
  float buffer[4096];
  size_t n;
  while ((n = fread(buffer, sizeof(float), 4096, pipe)) > 0)
    out.insert(out.end(), buffer, buffer + n);
  pclose(pipe);
  return out;
}

// The loudest sample between two times of decoded sound.
inline float Peak(const std::vector<float>& sound, double from, double to) {
  float peak = 0;
  const auto a = static_cast<std::size_t>(std::max(0.0, from) * 48000);
  const auto b = std::min(sound.size(), static_cast<std::size_t>(std::max(0.0, to) * 48000));
  for (std::size_t i = a; i < b; ++i) peak = std::max(peak, std::fabs(sound[i]));
  return peak;
}

// A fresh folder under the system's temporary folder, removed with the object.
struct TempFolder {
  std::filesystem::path path;
  TempFolder() {
    path = std::filesystem::temp_directory_path() /
           ("kiln-media-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TempFolder() { std::filesystem::remove_all(path); }
  static int& counter() {
    static int c = 0;
    return c;
  }
};

}  // namespace kiln::test
