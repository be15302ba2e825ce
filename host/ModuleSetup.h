#pragma once

namespace kiln::host {
// Makes every component type of the engine and the module known to layouts.
void RegisterAllTypes();
}  // namespace kiln::host
