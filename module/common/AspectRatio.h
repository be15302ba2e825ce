#pragma once

#include <utility>

namespace kiln {

// The screen's aspect ratio as a small whole-number pair (x part, y part), the way the
// face-paint loader and the camera placement both read it.
class AspectRatio {
 public:
  // x and y in pixels. The search for the multiplier runs in single precision with
  // half-to-even rounding, exactly as the loader has always done it, so the same screens
  // keep giving the same texts ("9:16", "6:13", ...).
  static std::pair<float, float> GetAspectRatio(int x, int y);
};

}  // namespace kiln
