/*
 * Spaces the panels evenly, then shows one by moving the whole strip, never the single panels.
 * Buttons, code and swipes all end in GoToPanel, which clamps the index, announces it and starts
 * the tween. Positions are measured from the strip's x recorded at layout, where panel 0 shows, so
 * LayOutPanels has to run before any move.
 */
#include "engine/ui/SnappingCarousel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/UiTweens.h"

namespace engine::ui {

int SnappingCarousel::NumberOfPanels() const {
  RectTransform* c = content.get();
  return c ? c->transform().childCount() : 0;
}

// The first panel's width stands for all of them, so panels of unequal width would not line up
// with the snap positions.
float SnappingCarousel::PanelStep() const {
  RectTransform* c = content.get();
  if (!c || c->transform().childCount() == 0) return 0;
  auto* first = c->transform().GetChild(0)->gameObject()->GetComponent<RectTransform>();
  return (first ? first->sizeDelta.x : 0) + spacing;
}

void SnappingCarousel::LayOutPanels() {
  RectTransform* c = content.get();
  if (!c) {
    Log("SnappingCarousel on '" + gameObject()->Path() + "' has no content");
    return;
  }
  float step = PanelStep();
  float x0 = 0;
  for (int i = 0; i < c->transform().childCount(); ++i) {
    auto* panel = c->transform().GetChild(i)->gameObject()->GetComponent<RectTransform>();
    if (!panel) continue;
    // The first panel stays where it is and the others line up from it.
    if (i == 0) x0 = panel->anchoredPosition.x;
    panel->anchoredPosition.x = x0 + i * step;
  }
  start_x_ = c->anchoredPosition.x;
  laid_out_ = true;
}

void SnappingCarousel::Start() {
  LayOutPanels();
  // The hooked button is kept beside its token, so OnDestroy unhooks the right one even if the
  // public field has changed since.
  if (Button* b = previousButton.get()) {
    prev_hooked_ = b;
    prev_token_ = b->onClickCallbacks.Add([this] { GoToPreviousPanel(); });
  }
  if (Button* b = nextButton.get()) {
    next_hooked_ = b;
    next_token_ = b->onClickCallbacks.Add([this] { GoToNextPanel(); });
  }
  int n = NumberOfPanels();
  current_ = n > 0 ? std::clamp(startingPanel, 0, n - 1) : 0;
  // The opening position is set directly, without a tween.
  if (RectTransform* c = content.get()) c->anchoredPosition.x = PositionOf(current_);
  Announce(current_);
}

void SnappingCarousel::OnDestroy() {
  if (Button* b = prev_hooked_.get()) b->onClickCallbacks.Remove(prev_token_);
  if (Button* b = next_hooked_.get()) b->onClickCallbacks.Remove(next_token_);
}

void SnappingCarousel::Announce(int index) {
  // Each binding is copied, so the index does not overwrite the argument stored in the list.
  for (Binding b : onPanelChanged) {
    b.argument = index;
    b.Invoke();
  }
  MaskChange(index);
}

void SnappingCarousel::GoToPanel(int index) {
  int n = NumberOfPanels();
  RectTransform* c = content.get();
  if (n == 0 || !c) return;
  if (!laid_out_) LayOutPanels();
  index = std::clamp(index, 0, n - 1);
  // Set before announcing, so callbacks that read CurrentPanel get the new panel.
  current_ = index;
  move_.Kill();
  Announce(index);
  // A callback may have destroyed the strip.
  if ((c = content.get()) != nullptr) move_ = TweenAnchorPosX(*c, PositionOf(index), snapDuration);
}

void SnappingCarousel::GoToNextPanel() { GoToPanel(current_ + 1); }
void SnappingCarousel::GoToPreviousPanel() { GoToPanel(current_ - 1); }

void SnappingCarousel::OnBeginDrag() {
  RectTransform* c = content.get();
  if (!c) return;
  // A running snap would otherwise keep writing the position under the drag.
  move_.Kill();
  dragging_ = true;
  drag_start_x_ = c->anchoredPosition.x;
}

void SnappingCarousel::OnDrag(float dx) {
  RectTransform* c = content.get();
  if (!dragging_ || !c) return;
  c->anchoredPosition.x += dx;
}

void SnappingCarousel::OnEndDrag() {
  RectTransform* c = content.get();
  if (!dragging_ || !c) return;
  dragging_ = false;
  float step = PanelStep();
  if (step <= 0) return;
  float travelled = c->anchoredPosition.x - drag_start_x_;
  // With step 300 and start 0, a drag from -300 to -350 gives from 1 and target 1. Its 50 units
  // reach the threshold of 45 (0.15 * 300), so it turns to panel 2.
  int from = static_cast<int>(std::lround((start_x_ - drag_start_x_) / step));
  int target = static_cast<int>(std::lround((start_x_ - c->anchoredPosition.x) / step));
  if (target == from && std::fabs(travelled) >= swipeThreshold * step) {
    target += travelled < 0 ? 1 : -1;
  }
  GoToPanel(target);
}

}  // namespace engine::ui
