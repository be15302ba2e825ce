#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Task.h"
#include "engine/core/Tween.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "module/tracker/feeds/ControllerPanels.h"

namespace kiln {

// The loading screen over the tracker: shown from the layout while the tracker starts,
// faded out by the first box score, shown at once again when the user leaves.
class LoadingPanel : public LoadingScreen {
 public:
  engine::Ref<engine::ui::RawImage> Image;
  engine::Ref<engine::ui::CanvasGroup> canvasGroup;

  float Opacity() const override { return canvasGroup ? canvasGroup->alpha : 0.0f; }
  void ShowScreen() override;
  void HideScreen() override;
  void DownloadScreen(const std::string& url);

  static void Declare(engine::Declaration<LoadingPanel>& d) {
    d.Field("Image", &LoadingPanel::Image).Field("canvasGroup", &LoadingPanel::canvasGroup);
    d.Operation("ShowScreen", &LoadingPanel::ShowScreen)
        .Operation("HideScreen", &LoadingPanel::HideScreen)
        .Operation("DownloadScreen", &LoadingPanel::DownloadScreen);
  }

 private:
  engine::Task LoadImageFromURL(std::string url);

  engine::TweenHandle fade_;
};

}  // namespace kiln
