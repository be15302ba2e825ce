#pragma once

namespace kiln {
// Makes the sound component types (and the engine's audio source) known to layouts.
void RegisterSoundTypes();
}  // namespace kiln
