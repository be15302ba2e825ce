/*
 * Folds the enabled groups on an object and its ancestors into one value, walking up to the root
 * on each call with nothing cached.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/core/GameObject.h"

namespace engine::ui {
namespace {
template <class F>
void EachGroup(const GameObject& go, F f) {
  for (const Transform* t = &go.transform(); t; t = t->parent()) {
    for (CanvasGroup* g : t->gameObject()->GetComponents<CanvasGroup>()) {
      // Disabled groups have no effect; with none enabled, the results stay 1 and true.
      if (g->enabled()) f(*g);
    }
  }
}
}  // namespace

float CanvasGroup::EffectiveAlpha(const GameObject& go) {
  float a = 1;
  // Two nested groups at 0.5 give 0.25.
  EachGroup(go, [&](CanvasGroup& g) { a *= g.alpha; });
  return a;
}

bool CanvasGroup::EffectiveInteractable(const GameObject& go) {
  bool on = true;
  EachGroup(go, [&](CanvasGroup& g) { on = on && g.interactable; });
  return on;
}

bool CanvasGroup::EffectiveBlocksRaycasts(const GameObject& go) {
  bool on = true;
  EachGroup(go, [&](CanvasGroup& g) { on = on && g.blocksRaycasts; });
  return on;
}

}  // namespace engine::ui
