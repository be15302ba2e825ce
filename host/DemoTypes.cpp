/*
 * Enters the demo's button and stall components in the type registry, each under its class name.
 */
#include "host/DemoTypes.h"

#include "engine/core/TypeRegistry.h"
#include "host/DemoButtonState.h"
#include "host/DemoStall.h"

namespace kiln::host {
void RegisterDemoTypes() {
  engine::TypeRegistry::Register<DemoButtonState>("DemoButtonState");
  engine::TypeRegistry::Register<DemoStall>("DemoStall");
}
}  // namespace kiln::host
