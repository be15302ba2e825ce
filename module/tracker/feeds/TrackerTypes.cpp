/*
 * Enters GameController, the one type registered here, in the engine's registry by name.
 */
#include "module/tracker/feeds/TrackerTypes.h"

#include "engine/core/TypeRegistry.h"
#include "module/tracker/feeds/GameController.h"

namespace kiln {
void RegisterTrackerTypes() { engine::TypeRegistry::Register<GameController>("GameController"); }
}  // namespace kiln
