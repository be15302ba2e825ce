/*
 * Registers DemoButtonState under the type name by which layouts refer to it.
 */
#include "host/DemoTypes.h"

#include "engine/core/TypeRegistry.h"
#include "host/DemoButtonState.h"

namespace kiln::host {
void RegisterDemoTypes() { engine::TypeRegistry::Register<DemoButtonState>("DemoButtonState"); }
}  // namespace kiln::host
