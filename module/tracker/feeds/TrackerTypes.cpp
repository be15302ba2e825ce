/*
 * Registers the game controller and the two panels with the type registry, under the names by
 * which layouts refer to them.
 */
#include "module/tracker/feeds/TrackerTypes.h"

#include "engine/core/TypeRegistry.h"
#include "module/tracker/feeds/GameController.h"
#include "module/tracker/panels/AdsPanel.h"
#include "module/tracker/panels/LoadingPanel.h"

namespace kiln {
void RegisterTrackerTypes() {
  engine::TypeRegistry::Register<GameController>("GameController");
  engine::TypeRegistry::Register<AdsPanel>("AdsPanel");
  engine::TypeRegistry::Register<LoadingPanel>("LoadingPanel");
}
}  // namespace kiln
