#pragma once

namespace kiln::host {
// Components only the demo scene uses.
void RegisterDemoTypes();
}  // namespace kiln::host
