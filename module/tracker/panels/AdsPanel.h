#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "module/tracker/feeds/ControllerPanels.h"

namespace kiln {

// The sponsor's time-out advertisement: a ten-step count-down with a draining fill, shown
// over the field while the poll is paused. Its object's CanvasGroup is the panel group.
class AdsPanel : public TimeOutAdvertisement {
 public:
  engine::Ref<engine::ui::Text> TimerText;
  engine::Ref<engine::ui::Image> fillImage;
  engine::Ref<engine::ui::RawImage> AdsImage;
  bool startTimer = false;
  std::int32_t count = 10;

  void ShowAdvertisement() override;
  void SetAdvertisementPicture(engine::PictureRef picture) override {
    if (AdsImage) AdsImage->SetTexture(std::move(picture));
  }
  // One tick of the count-down; run by the repeating timer.
  void StartTimer();
  void CloseAd();
  void OpenAd();

  // The redirect service's address of the advertisement.
  static std::string AdLink();

  static void Declare(engine::Declaration<AdsPanel>& d) {
    d.Field("TimerText", &AdsPanel::TimerText)
        .Field("fillImage", &AdsPanel::fillImage)
        .Field("AdsImage", &AdsPanel::AdsImage)
        .Field("startTimer", &AdsPanel::startTimer)
        .Field("count", &AdsPanel::count);
    d.Operation("ShowAdvertisement", &AdsPanel::ShowAdvertisement)
        .Operation("CloseAd", &AdsPanel::CloseAd)
        .Operation("OpenAd", &AdsPanel::OpenAd);
  }

 private:
  engine::ui::CanvasGroup* PanelGroup() const;
  void SetShowing(bool showing) const;
};

}  // namespace kiln
