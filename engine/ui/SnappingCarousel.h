#pragma once

#include <vector>

#include "engine/core/Binding.h"
#include "engine/core/Component.h"
#include "engine/core/Notification.h"
#include "engine/core/Ref.h"
#include "engine/core/Tween.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

// Panels side by side in a strip (`content`, the panels are its children) that snaps to
// one panel at a time. Every move to a panel starts by announcing the panel: after
// GoToPanel, at the end of a swipe, through the previous and next controls, and once at
// start with `startingPanel`.
class SnappingCarousel : public Component {
 public:
  Ref<RectTransform> content;
  int startingPanel = 0;
  float spacing = 0;           // layout units between two panels
  float snapDuration = 0.25f;  // seconds of the eased move
  // A swipe that ends nearer the panel it started from still turns one panel when it went
  // at least this fraction of a panel.
  float swipeThreshold = 0.15f;
  Ref<Button> previousButton;
  Ref<Button> nextButton;
  // Layout calls made with the panel index as their argument.
  std::vector<Binding> onPanelChanged;
  // Code callbacks with the panel index.
  Notification<int> MaskChange;

  void Start() override;
  void OnDestroy() override;

  void GoToPanel(int index);
  void GoToNextPanel();
  void GoToPreviousPanel();
  int CurrentPanel() const { return current_; }
  int NumberOfPanels() const;
  // Distance between two panels' positions, in layout units.
  float PanelStep() const;

  // Swipes, from the pointer; `dx` in layout units of the carousel.
  void OnBeginDrag();
  void OnDrag(float dx);
  void OnEndDrag();
  bool dragging() const { return dragging_; }

  static void Declare(Declaration<SnappingCarousel>& d) {
    d.Field("content", &SnappingCarousel::content)
        .Field("startingPanel", &SnappingCarousel::startingPanel)
        .Field("spacing", &SnappingCarousel::spacing)
        .Field("snapDuration", &SnappingCarousel::snapDuration)
        .Field("swipeThreshold", &SnappingCarousel::swipeThreshold)
        .Field("previousButton", &SnappingCarousel::previousButton)
        .Field("nextButton", &SnappingCarousel::nextButton)
        .Field("onPanelChanged", &SnappingCarousel::onPanelChanged);
    d.Operation("GoToPanel", &SnappingCarousel::GoToPanel)
        .Operation("GoToNextPanel", &SnappingCarousel::GoToNextPanel)
        .Operation("GoToPreviousPanel", &SnappingCarousel::GoToPreviousPanel);
  }

 private:
  void LayOutPanels();
  float PositionOf(int index) const { return start_x_ - index * PanelStep(); }
  void Announce(int index);

  int current_ = 0;
  float start_x_ = 0;
  float drag_start_x_ = 0;
  bool dragging_ = false;
  bool laid_out_ = false;
  TweenHandle move_;
  int prev_token_ = 0, next_token_ = 0;
  Ref<Button> prev_hooked_, next_hooked_;
};

}  // namespace engine::ui
