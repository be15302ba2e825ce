#pragma once

namespace kiln {
// Registers the capture and sharing components with the layout loader.
void RegisterCaptureTypes();
}  // namespace kiln
