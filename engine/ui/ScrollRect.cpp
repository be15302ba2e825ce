/*
 * Drags shift the content and then clamp it against the viewport height kept from the last Clamp
 * call.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/VerticalLayoutGroup.h"

namespace engine::ui {

void ScrollRect::Clamp(float viewportHeight) {
  viewport_height_ = viewportHeight;
  RectTransform* c = content.get();
  if (!c) return;
  // Arranged first because fitHeight may change the content's height. Content 500 high in a
  // viewport of 300 ranges from 0 to 200.
  if (auto* group = c->GetComponent<VerticalLayoutGroup>()) group->Arrange();
  const float overflow = std::max(0.0f, c->sizeDelta.y - viewportHeight);
  c->anchoredPosition.y = std::clamp(c->anchoredPosition.y, 0.0f, overflow);
}

void ScrollRect::OnDrag(float dy) {
  RectTransform* c = content.get();
  if (!c) return;
  c->anchoredPosition.y += dy;
  Clamp(viewport_height_);
}

}  // namespace engine::ui
