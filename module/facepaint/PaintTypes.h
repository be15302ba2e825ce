#pragma once

namespace kiln {
// The face-paint scene's own components: styling, mask buttons, the carousel's controller.
void RegisterPaintTypes();
}  // namespace kiln
