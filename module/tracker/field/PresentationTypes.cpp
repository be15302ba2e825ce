/*
 * Registers four component types with the engine's type registry. Layouts know them by these
 * strings, so a renamed string no longer fits layouts that use the old one.
 */
#include "module/tracker/field/PresentationTypes.h"

#include "engine/core/TypeRegistry.h"
#include "module/tracker/field/GameView.h"
#include "module/tracker/field/PlayerCard.h"
#include "module/tracker/field/PlayerCardView.h"
#include "module/tracker/field/TextBackdrop.h"

namespace kiln {
void RegisterPresentationTypes() {
  engine::TypeRegistry::Register<GameView>("GameView");
  engine::TypeRegistry::Register<PlayerCardView>("PlayerCardView");
  engine::TypeRegistry::Register<PlayerCard>("PlayerCard");
  engine::TypeRegistry::Register<TextBackdrop>("TextBackdrop");
}
}  // namespace kiln
