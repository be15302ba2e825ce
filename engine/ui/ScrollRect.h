#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

// A vertical list seen through this object's rectangle: only the part inside shows and is
// hit, and a drag moves `content` up and down. The content hangs from the top (pivot and
// anchors at the top edge), so its vertical position runs from 0 (the list at its top) to
// the height that does not fit; the layout pass keeps it in that range, so a position set
// beyond either end shows that end.
class ScrollRect : public Component {
 public:
  Ref<RectTransform> content;

  // Keeps the content in range for a viewport `viewportHeight` layout units high.
  void Clamp(float viewportHeight);
  // A drag of `dy` layout units (up is positive) moves the list with the pointer.
  void OnDrag(float dy);

  static void Declare(Declaration<ScrollRect>& d) { d.Field("content", &ScrollRect::content); }

 private:
  float viewport_height_ = 0;
};

}  // namespace engine::ui
