#pragma once

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine::render {

// A rect that fills the part of its parent between two anchors, for test layouts.
inline ui::RectTransform* Rect(GameObject* go, Vec2 min, Vec2 max) {
  auto* rt = go->AddComponent<ui::RectTransform>();
  rt->anchorMin = min;
  rt->anchorMax = max;
  rt->sizeDelta = {0, 0};
  return rt;
}

}  // namespace engine::render
