#pragma once

// A camera file as the user's --camera names it: the fuzz input written to a file of its
// own (one per process, so forked workers never share one), opened and read a few times.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <opencv2/core.hpp>
#include <string>

#include "engine/face/CameraPictureSource.h"

namespace kiln::fuzz {

inline void ReadCameraFile(const uint8_t* data, size_t size, const std::string& extension) {
  static const std::filesystem::path folder = [] {
    auto f =
        std::filesystem::temp_directory_path() / ("kiln_fuzz_camera_" + std::to_string(::getpid()));
    std::filesystem::create_directories(f);
    return f;
  }();
  const std::filesystem::path file = folder / ("camera" + extension);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  engine::face::CameraPictureSource source;
  if (source.Open(file.string())) {
    cv::Mat frame;
    for (double t : {0.0, 0.04, 1.0, 0.0}) {
      if (source.Read(t, frame) && (frame.empty() || frame.type() != CV_8UC3)) std::abort();
    }
  } else if (source.error().empty()) {
    std::abort();  // a refusal always says why
  }
}

}  // namespace kiln::fuzz
