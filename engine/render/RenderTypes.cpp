/*
 * Registers the scene's drawing components with the type registry under fixed names; SceneCamera
 * goes in as "Camera", while the other three keep their class names.
 */
#include "engine/render/RenderTypes.h"

#include "engine/core/TypeRegistry.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SceneCamera.h"

namespace engine::render {
void RegisterRenderTypes() {
  TypeRegistry::Register<SceneCamera>("Camera");
  TypeRegistry::Register<MeshFilter>("MeshFilter");
  TypeRegistry::Register<MeshRenderer>("MeshRenderer");
  TypeRegistry::Register<LineRenderer>("LineRenderer");
}
}  // namespace engine::render
