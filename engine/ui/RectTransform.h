#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace engine::ui {

// Where a UI element sits inside its parent's rectangle: anchors (fractions of the parent),
// the pivot (fraction of itself), the anchored position of the pivot relative to the
// anchors, and the size beyond the anchors' span.
class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition;
  Vec2 sizeDelta{100, 100};

  struct Rect {
    float x = 0, y = 0, width = 0, height = 0;  // x, y: lower-left corner
  };
  // The rectangle in the parent's rectangle's space (origin at the parent's lower-left).
  Rect RectIn(const Rect& parent) const;

  static void Declare(Declaration<RectTransform>& d) {
    d.Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta);
  }
};

}  // namespace engine::ui
