#pragma once

#include <cstdint>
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
//
// An instance keeps one frame's layout. The drawing pass makes it when the frame is drawn,
// after every hook and tween of the frame; the pointer plays the next frame's input against
// it, which is the picture the user saw. Without drawing the pointer makes its own.
class UiLayout {
 public:
  // Lays the world out again and keeps the result.
  void Update(World& world, int screen_width, int screen_height);
  const std::vector<UiElement>& elements() const { return elements_; }
  // The kept layout is of this world and screen size and every object in it still exists
  // (objects are destroyed and scenes loaded at the end of a frame, after the drawing).
  bool Holds(const World& world, int screen_width, int screen_height) const;
  // How many times Update ran: consumers tell by it whether someone laid out since.
  std::uint64_t builds() const { return builds_; }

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

 private:
  std::vector<UiElement> elements_;
  const World* world_ = nullptr;
  int width_ = 0, height_ = 0;
  std::uint64_t builds_ = 0;
};

}  // namespace engine::ui
