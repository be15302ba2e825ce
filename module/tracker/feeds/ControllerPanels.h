#pragma once

#include "engine/core/Component.h"
#include "engine/core/Picture.h"

namespace kiln {

// The two panels that GameController drives, as the controller sees them. The panels stand
// on the controller (they read its blackboard), so it knows them only through these; the
// tracker's layout points the controller's fields at the panel components.

// The time-out advertisement.
class TimeOutAdvertisement : public engine::Component {
 public:
  virtual void ShowAdvertisement() = 0;
  // The downloaded advertisement picture, for the panel's picture element.
  virtual void SetAdvertisementPicture(engine::PictureRef picture) = 0;
};

// The loading screen over the tracker.
class LoadingScreen : public engine::Component {
 public:
  // The screen's opacity as a whole; 0 when it has no group to set it.
  virtual float Opacity() const = 0;
  virtual void ShowScreen() = 0;
  virtual void HideScreen() = 0;
};

}  // namespace kiln
