#pragma once

#include <algorithm>

namespace engine {

// Where a screen of one shape shows inside a window of another: as large as fits, the same
// shape, centred; the rest of the window is left black. Window pixels, from the top left.
struct Letterbox {
  int x = 0, y = 0, width = 0, height = 0;

  static Letterbox Fit(int screen_width, int screen_height, int window_width, int window_height) {
    if (screen_width <= 0 || screen_height <= 0 || window_width <= 0 || window_height <= 0)
      return {0, 0, window_width, window_height};
    const double scale = std::min(static_cast<double>(window_width) / screen_width,
                                  static_cast<double>(window_height) / screen_height);
    const int w = std::max(1, static_cast<int>(screen_width * scale + 0.5));
    const int h = std::max(1, static_cast<int>(screen_height * scale + 0.5));
    return {(window_width - w) / 2, (window_height - h) / 2, w, h};
  }
};

}  // namespace engine
