/*
 * Registers five face-paint components under strings that match their class names. The strings are
 * separate literals, so renaming a class does not change the name it is registered by.
 */
#include "module/facepaint/PaintTypes.h"

#include "module/facepaint/CameraPermissionMessage.h"
#include "module/facepaint/HeadFollower.h"
#include "module/facepaint/LoadAssetBundle.h"
#include "module/facepaint/MaskIconButton.h"
#include "module/facepaint/UIController.h"

namespace kiln {
void RegisterPaintTypes() {
  engine::TypeRegistry::Register<LoadAssetBundle>("LoadAssetBundle");
  engine::TypeRegistry::Register<MaskIconButton>("MaskIconButton");
  engine::TypeRegistry::Register<UIController>("UIController");
  engine::TypeRegistry::Register<HeadFollower>("HeadFollower");
  engine::TypeRegistry::Register<CameraPermissionMessage>("CameraPermissionMessage");
}
}  // namespace kiln
