/*
 * Enters the tracker's panel components in the engine's type registry, each under its own name; a
 * new panel class needs an include and a line here to join them.
 */
#include "module/tracker/panels/PanelTypes.h"

#include "engine/core/TypeRegistry.h"
#include "module/tracker/panels/AdsPanel.h"
#include "module/tracker/panels/LoadingPanel.h"
#include "module/tracker/panels/PostGameState.h"
#include "module/tracker/panels/PreGameState.h"
#include "module/tracker/panels/RoomForStats.h"
#include "module/tracker/panels/SideStatPanel.h"
#include "module/tracker/panels/StatCard.h"
#include "module/tracker/panels/TopGameInfoPanel.h"

namespace kiln {
// The strings are written by hand, so renaming a class does not change the name it is registered
// under.
void RegisterPanelTypes() {
  engine::TypeRegistry::Register<TopGameInfoPanel>("TopGameInfoPanel");
  engine::TypeRegistry::Register<SideStatPanel>("SideStatPanel");
  engine::TypeRegistry::Register<StatCard>("StatCard");
  engine::TypeRegistry::Register<PreGameState>("PreGameState");
  engine::TypeRegistry::Register<PostGameState>("PostGameState");
  engine::TypeRegistry::Register<AdsPanel>("AdsPanel");
  engine::TypeRegistry::Register<LoadingPanel>("LoadingPanel");
  engine::TypeRegistry::Register<RoomForStats>("RoomForStats");
}
}  // namespace kiln
