/*
 * Enters both component types in the engine's type registry, each under the name layouts use.
 */
#include "module/sound/SoundTypes.h"

#include "engine/audio/AudioSource.h"
#include "module/sound/SoundManager.h"

namespace kiln {
void RegisterSoundTypes() {
  engine::TypeRegistry::Register<engine::audio::AudioSource>("AudioSource");
  engine::TypeRegistry::Register<SoundManager>("SoundManager");
}
}  // namespace kiln
