/*
 * Stacks the shown child rows from the top down and can fit the group's own height to them. Both
 * passes use the same row filter, so the positions and the total height agree.
 */
#include "engine/ui/VerticalLayoutGroup.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

namespace {
template <class F>
void ForEachRow(const GameObject& go, F f) {
  for (Transform* child : go.transform().children()) {
    GameObject* row = child->gameObject();
    if (!row->activeSelf() || row->destroying()) continue;
    if (auto* rt = row->GetComponent<RectTransform>()) f(*rt);
  }
}
}  // namespace

float VerticalLayoutGroup::StackHeight() const {
  float height = paddingTop + paddingBottom;
  int rows = 0;
  ForEachRow(*gameObject(), [&](RectTransform& rt) {
    height += rt.sizeDelta.y * rt.transform().localScale.y;
    ++rows;
  });
  // Spacing goes between rows only: three rows of 40 with spacing 10 and padding 5 at each end
  // give 10 + 120 + 20 = 150.
  return rows > 1 ? height + spacing * static_cast<float>(rows - 1) : height;
}

void VerticalLayoutGroup::Arrange() {
  float y = paddingTop;
  ForEachRow(*gameObject(), [&](RectTransform& rt) {
    rt.anchorMin = {0, 1};
    rt.anchorMax = {1, 1};
    rt.pivot = {0.5f, 1};
    // Padding of 20 left and 10 right gives x 5 and a width delta of -30.
    rt.anchoredPosition = {(paddingLeft - paddingRight) / 2, -y};
    rt.sizeDelta.x = -(paddingLeft + paddingRight);
    y += rt.sizeDelta.y * rt.transform().localScale.y + spacing;
  });
  if (!fitHeight) return;
  auto* own = gameObject()->GetComponent<RectTransform>();
  // Height is written only when the vertical anchors coincide; a vertically stretched group keeps
  // its sizeDelta.
  if (own && own->anchorMin.y == own->anchorMax.y) own->sizeDelta.y = StackHeight();
}

}  // namespace engine::ui
