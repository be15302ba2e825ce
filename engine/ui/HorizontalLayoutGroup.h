#pragma once

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace engine::ui {

// Lines its shown children up from the left, each after the one before it (its width times
// its x scale, plus `spacing`), so children added at run time find their own place.
// Only the children's x positions are set; anchors, pivots and heights stay theirs.
class HorizontalLayoutGroup : public Component {
 public:
  float paddingLeft = 0;
  float spacing = 0;

  void Update() override { Arrange(); }
  void Arrange();

  static void Declare(Declaration<HorizontalLayoutGroup>& d) {
    d.Field("paddingLeft", &HorizontalLayoutGroup::paddingLeft)
        .Field("spacing", &HorizontalLayoutGroup::spacing);
  }
};

}  // namespace engine::ui
