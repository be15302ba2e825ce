/*
 * Maps the name strings to the component classes they create. The strings are lookup keys, so
 * changing one here also means changing whatever asks for it.
 */
#include "module/capture/CaptureTypes.h"

#include "engine/core/TypeRegistry.h"
#include "module/capture/NativeShareController.h"
#include "module/capture/RecordControl.h"
#include "module/capture/Recorder.h"

namespace kiln {
void RegisterCaptureTypes() {
  engine::TypeRegistry::Register<Recorder>("Recorder");
  engine::TypeRegistry::Register<RecordControl>("RecordControl");
  engine::TypeRegistry::Register<Facepaint::NativeShareController>("NativeShareController");
  engine::TypeRegistry::Register<Facepaint::ShareCardScreen>("ShareCardScreen");
}
}  // namespace kiln
