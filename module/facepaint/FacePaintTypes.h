#pragma once

namespace kiln {
// Makes the face-paint feature's component types known to layouts.
void RegisterFacePaintTypes();
}  // namespace kiln
