#pragma once

namespace kiln {
// Makes the launch scene's component types known to layouts.
void RegisterLaunchTypes();
}  // namespace kiln
