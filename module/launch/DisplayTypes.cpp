/*
 * Registers the components for frame rate, camera placement and sideways movement, each under a
 * string equal to its class name, which is separate from the C++ identifier.
 */
#include "module/launch/DisplayTypes.h"

#include "engine/core/TypeRegistry.h"
#include "module/launch/KeepObjectInCameraView.h"
#include "module/launch/ScreenViewController.h"
#include "module/launch/SetTargetFramerate.h"

namespace kiln {
void RegisterDisplayTypes() {
  engine::TypeRegistry::Register<SetTargetFramerate>("SetTargetFramerate");
  engine::TypeRegistry::Register<KeepObjectInCameraView>("KeepObjectInCameraView");
  engine::TypeRegistry::Register<ScreenViewController>("ScreenViewController");
}
}  // namespace kiln
