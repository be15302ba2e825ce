#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace engine::ui {

// The root of a screen-space UI tree. Elements are laid out against referenceResolution
// and scaled to the screen, matching width and height by `matchWidthOrHeight` (0 width,
// 1 height).
class Canvas : public Component {
 public:
  Vec2 referenceResolution{1280, 720};
  float matchWidthOrHeight = 0.5f;
  int sortingOrder = 0;

  static void Declare(Declaration<Canvas>& d) {
    d.Field("referenceResolution", &Canvas::referenceResolution)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .Field("sortingOrder", &Canvas::sortingOrder);
  }
};

}  // namespace engine::ui
