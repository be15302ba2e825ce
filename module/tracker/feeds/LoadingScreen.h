#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/CanvasGroup.h"

namespace kiln {

// What the controller asks of the loading screen over the tracker: shown at once when the
// user leaves, faded out once a box score is through. The panel that is it lives with the
// other panels; the controller knows only this.
class LoadingScreen : public engine::Component {
 public:
  engine::Ref<engine::ui::CanvasGroup> canvasGroup;

  virtual void ShowScreen() = 0;
  virtual void HideScreen() = 0;
};

}  // namespace kiln
