#pragma once

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace engine::ui {

// Opacity, interactivity and input blocking for an element and everything under it.
// Nested groups multiply their opacity; any group that is not interactable or does not
// block input switches that off for all below it.
class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;

  // Over this object and its parents.
  static float EffectiveAlpha(const GameObject& go);
  static bool EffectiveInteractable(const GameObject& go);
  static bool EffectiveBlocksRaycasts(const GameObject& go);

  static void Declare(Declaration<CanvasGroup>& d) {
    d.Field("alpha", &CanvasGroup::alpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
  }
};

}  // namespace engine::ui
