#pragma once

namespace kiln {
// Makes the display set-up components known to layouts.
void RegisterDisplayTypes();
}  // namespace kiln
