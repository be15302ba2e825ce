#include "host/ModuleSetup.h"

#include "engine/ui/UiTypes.h"
#include "module/launch/LaunchTypes.h"
#include "module/sound/SoundTypes.h"

namespace kiln::host {
void RegisterAllTypes() {
  engine::ui::RegisterUiTypes();
  RegisterLaunchTypes();
  RegisterSoundTypes();
}
}  // namespace kiln::host
