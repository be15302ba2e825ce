/*
 * Gathers the registration calls of the engine, the demo and the module's areas in one place. Run
 * calls it before it loads a scene, because layouts name component types that must be registered
 * by then; a new group of types needs its call added here.
 */
#include "host/ModuleSetup.h"

#include "engine/face/FaceTypes.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/UiTypes.h"
#include "host/DemoTypes.h"
#include "module/capture/CaptureTypes.h"
#include "module/facepaint/FacePaintTypes.h"
#include "module/facepaint/PaintTypes.h"
#include "module/launch/DisplayTypes.h"
#include "module/launch/LaunchTypes.h"
#include "module/sound/SoundTypes.h"
#include "module/tracker/feeds/TrackerTypes.h"
#include "module/tracker/field/FieldTypes.h"
#include "module/tracker/field/PresentationTypes.h"
#include "module/tracker/panels/PanelTypes.h"

namespace kiln::host {
void RegisterAllTypes() {
  engine::ui::RegisterUiTypes();
  engine::render::RegisterRenderTypes();
  engine::face::RegisterFaceTypes();
  RegisterLaunchTypes();
  RegisterDisplayTypes();
  RegisterDemoTypes();
  RegisterSoundTypes();
  RegisterTrackerTypes();
  RegisterFieldTypes();
  RegisterPresentationTypes();
  RegisterPanelTypes();
  RegisterCaptureTypes();
  RegisterFacePaintTypes();
  RegisterPaintTypes();
}
}  // namespace kiln::host
