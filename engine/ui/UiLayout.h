#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/UiElement.h"

namespace engine {
class World;
}

namespace engine::ui {

class Canvas;

// Lays the UI of a world out on a screen: every shown object under a canvas, in draw order
// (canvases by sorting order, then hierarchy order; a parent before its children). The
// drawing pass and the pointer share this one layout so that what is hit is what is seen.
class UiLayout {
 public:
  // Screen pixels per reference pixel: the width and height ratios blended in log space by
  // matchWidthOrHeight, so a canvas keeps its proportions on any screen.
  static float CanvasScale(const Canvas& canvas, int screen_width, int screen_height);

  static void Build(World& world, int screen_width, int screen_height, std::vector<UiElement>& out);
  static std::vector<UiElement> Build(World& world, int screen_width, int screen_height) {
    std::vector<UiElement> out;
    Build(world, screen_width, screen_height, out);
    return out;
  }

  // The top-most element that catches the pointer at `point` (screen pixels, origin
  // bottom-left): it has a raycast graphic and every group above it blocks input.
  static const UiElement* Raycast(const std::vector<UiElement>& elements, Vec2 point);
};

}  // namespace engine::ui
