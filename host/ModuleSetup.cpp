#include "host/ModuleSetup.h"

#include "engine/ui/UiTypes.h"
#include "module/launch/LaunchTypes.h"
#include "module/sound/SoundTypes.h"
#include "module/tracker/feeds/TrackerTypes.h"

namespace kiln::host {
void RegisterAllTypes() {
  engine::ui::RegisterUiTypes();
  RegisterLaunchTypes();
  RegisterSoundTypes();
  RegisterTrackerTypes();
}
}  // namespace kiln::host
