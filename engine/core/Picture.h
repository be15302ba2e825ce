#pragma once

#include <algorithm>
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
  // Pixels replaced whole many times a second (a camera): its texture keeps its storage and
  // is refilled through a pixel buffer.
  bool streamed = false;
  // Pixels that nothing reads once they are in a texture (a bundle's pictures, which never
  // change): the texture cache lets go of them between frames once they are uploaded, and
  // from then on the texture stands for the picture.
  bool drop_pixels_when_uploaded = false;

  // A writer that changes only part of the pixels says where (MarkChanged), so a texture
  // made at revision `changed_since` needs only that rectangle again. It counts only while
  // `changed_until` is the current revision: a plain bump of `revision` voids it.
  struct Region {
    int x = 0, y = 0, width = 0, height = 0;
  };
  Region changed;
  std::uint64_t changed_since = 0;
  std::uint64_t changed_until = 0;

  Picture() = default;
  Picture(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}

  bool empty() const { return width <= 0 || height <= 0; }

  // The pixels inside the rectangle (rows as stored) changed; bumps the revision.
  void MarkChanged(int x, int y, int w, int h) {
    if (changed_until != revision || changed.width <= 0 || changed.height <= 0) {
      changed_since = revision;
      changed = {x, y, w, h};
    } else {
      const int x1 = std::max(changed.x + changed.width, x + w);
      const int y1 = std::max(changed.y + changed.height, y + h);
      changed.x = std::min(changed.x, x);
      changed.y = std::min(changed.y, y);
      changed.width = x1 - changed.x;
      changed.height = y1 - changed.y;
    }
    changed_until = ++revision;
  }
  // The current pixels are in every texture that matters: later changes count from here.
  void ChangesTaken() {
    changed = {};
    changed_since = changed_until = revision;
  }
  std::uint8_t* Pixel(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
  const std::uint8_t* Pixel(int x, int y) const {
    return &rgba[(static_cast<size_t>(y) * width + x) * 4];
  }
};

using PictureRef = std::shared_ptr<Picture>;

}  // namespace engine
