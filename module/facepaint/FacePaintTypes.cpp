/*
 * Registers the loader and the bundle manager under the string names by which layouts refer to
 * them.
 */
#include "module/facepaint/FacePaintTypes.h"

#include "engine/bundles/BundleManager.h"
#include "module/facepaint/GameManager.h"

namespace kiln {
void RegisterFacePaintTypes() {
  engine::TypeRegistry::Register<GameManager>("GameManager");
  engine::TypeRegistry::Register<engine::bundles::BundleManager>("BundleManager");
}
}  // namespace kiln
