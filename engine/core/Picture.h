#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// A picture in memory: 8-bit RGBA, rows from the top unless `bottom_up` says otherwise
// (screen read-back gives bottom-up rows). Renderers upload it lazily and watch
// `revision` to know when the pixels changed.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4
  bool mipmaps = false;
  bool alpha = true;
  bool bottom_up = false;
  std::string name;            // sprite or resource name, for dumps
  std::uint64_t revision = 0;  // bumped whenever the pixels change

  Picture() = default;
  Picture(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}

  bool empty() const { return width <= 0 || height <= 0; }
  std::uint8_t* Pixel(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
  const std::uint8_t* Pixel(int x, int y) const {
    return &rgba[(static_cast<size_t>(y) * width + x) * 4];
  }
};

using PictureRef = std::shared_ptr<Picture>;

}  // namespace engine
