/*
 * Registers the launch scene's router and the analytics component under strings that match their
 * class names.
 */
#include "module/launch/LaunchTypes.h"

#include "module/launch/NativeAnalytics.h"
#include "module/launch/SceneDispatcher.h"

namespace kiln {
void RegisterLaunchTypes() {
  engine::TypeRegistry::Register<SceneDispatcher>("SceneDispatcher");
  engine::TypeRegistry::Register<NativeAnalytics>("NativeAnalytics");
}
}  // namespace kiln
