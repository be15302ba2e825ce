#pragma once

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace kiln::test {

// What ffprobe says of a media file, as JSON: streams and format, or with `frames` the key
// frame flags and stamps of the video frames.
inline nlohmann::json Probe(const std::filesystem::path& file, bool frames = false) {
  std::string cmd = std::string(KILN_FFPROBE) + " -v error -of json";
  cmd += frames ? " -select_streams v -show_entries frame=key_frame,pts" : " -show_streams -show_format";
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
