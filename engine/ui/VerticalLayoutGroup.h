#pragma once

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace engine::ui {

// Stacks the shown children top-down: each keeps its own height, spans the width inside
// the padding, and `spacing` separates two of them. With fitHeight the object's own height
// becomes that of the stack (its vertical anchors must coincide). The layout pass arranges
// the stack before it lays the object out, so rows added during a frame are in place when
// that frame is drawn.
class VerticalLayoutGroup : public Component {
 public:
  float paddingTop = 0;
  float paddingBottom = 0;
  float paddingLeft = 0;
  float paddingRight = 0;
  float spacing = 0;
  bool fitHeight = true;

  void Arrange();
  // Height of the stack with its padding.
  float StackHeight() const;

  static void Declare(Declaration<VerticalLayoutGroup>& d) {
    d.Field("paddingTop", &VerticalLayoutGroup::paddingTop)
        .Field("paddingBottom", &VerticalLayoutGroup::paddingBottom)
        .Field("paddingLeft", &VerticalLayoutGroup::paddingLeft)
        .Field("paddingRight", &VerticalLayoutGroup::paddingRight)
        .Field("spacing", &VerticalLayoutGroup::spacing)
        .Field("fitHeight", &VerticalLayoutGroup::fitHeight);
  }
};

}  // namespace engine::ui
