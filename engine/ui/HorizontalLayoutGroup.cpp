#include "engine/ui/HorizontalLayoutGroup.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

void HorizontalLayoutGroup::Arrange() {
  float x = paddingLeft;
  for (Transform* child : transform().children()) {
    GameObject* go = child->gameObject();
    if (!go->activeSelf() || go->destroying()) continue;
    auto* rt = go->GetComponent<RectTransform>();
    if (!rt) continue;
    const float width = rt->sizeDelta.x * std::fabs(child->localScale.x);
    // The pivot's place, so that the child's left edge lands at x.
    rt->anchoredPosition.x = x + rt->pivot.x * width;
    x += width + spacing;
  }
}

}  // namespace engine::ui
