#pragma once

namespace kiln {
// The header, the side statistics and the pre- and post-game screens.
void RegisterPanelTypes();
}  // namespace kiln
