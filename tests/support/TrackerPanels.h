#pragma once

#include "module/tracker/feeds/GameController.h"
#include "module/tracker/panels/AdsPanel.h"
#include "module/tracker/panels/LoadingPanel.h"

namespace kiln::test {

// The panels the controller's fields point at, as the panels they are, for tests that look
// inside them; nullptr when the field is empty.
inline AdsPanel* Ads(const GameController& c) { return dynamic_cast<AdsPanel*>(c.AdsPanel.get()); }
inline LoadingPanel* Loading(const GameController& c) {
  return dynamic_cast<LoadingPanel*>(c.LoadingPanel.get());
}

}  // namespace kiln::test
