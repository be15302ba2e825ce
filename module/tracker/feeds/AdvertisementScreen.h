#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"

namespace kiln {

// What the controller asks of the time-out advertisement: its picture, which the controller
// downloads, and the count-down it starts at a time-out. The panel that is it lives with the
// other panels; the controller knows only this.
class AdvertisementScreen : public engine::Component {
 public:
  engine::Ref<engine::ui::RawImage> AdsImage;

  virtual void ShowAdvertisement() = 0;
};

}  // namespace kiln
