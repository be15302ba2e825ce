#pragma once

namespace kiln {
// Makes the game tracker's component types known to layouts.
void RegisterTrackerTypes();
}  // namespace kiln
