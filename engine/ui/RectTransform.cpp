#include "engine/ui/RectTransform.h"

namespace engine::ui {

RectTransform::Rect RectTransform::RectIn(const Rect& parent) const {
  float ax0 = parent.width * anchorMin.x, ay0 = parent.height * anchorMin.y;
  float ax1 = parent.width * anchorMax.x, ay1 = parent.height * anchorMax.y;
  float w = ax1 - ax0 + sizeDelta.x;
  float h = ay1 - ay0 + sizeDelta.y;
  // The pivot's place: the anchors' reference point plus the anchored position.
  float px = ax0 + (ax1 - ax0) * pivot.x + anchoredPosition.x;
  float py = ay0 + (ay1 - ay0) * pivot.y + anchoredPosition.y;
  return {px - w * pivot.x, py - h * pivot.y, w, h};
}

}  // namespace engine::ui
