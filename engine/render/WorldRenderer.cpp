/*
 * Draws the world once per camera, in the order the camera list gives. The enabled renderers are
 * gathered once and reused for each view, and every view's draws sit between BeginCamera and
 * EndCamera.
 */
#include "engine/render/WorldRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Renderer.h"
#include "engine/render/RendererComponent.h"
#include "engine/render/SceneCamera.h"

namespace engine::render {

void WorldRenderer::Render(World& world, Renderer& renderer) {
  renderers_.clear();
  for (RendererComponent* r : shown_.Of(world)) {
    if (r->enabled()) renderers_.push_back(r);
  }
  auto cameras = SceneCamera::allCameras();
  if (cameras.empty()) {
    renderer.ClearScreen();
    return;
  }
  std::vector<CameraData> views;
  // All camera data is taken before drawing starts, because each view has to look ahead at the
  // targets and clear modes of later ones.
  views.reserve(cameras.size());
  for (SceneCamera* camera : cameras) views.push_back(camera->Data());
  for (std::size_t i = 0; i < views.size(); ++i) {
    const CameraData& data = views[i];
    // A later camera on the same target that keeps its depth sees what this one leaves.
    bool depth_read_later = false;
    for (std::size_t j = i + 1; j < views.size(); ++j) {
      depth_read_later = depth_read_later || (views[j].target == data.target &&
                                              views[j].clear == CameraData::Clear::kNothing);
    }
    renderer.BeginCamera(data, depth_read_later);
    for (RendererComponent* r : renderers_) {
      renderer.SetStaticDraws(r->isStatic);
      r->Draw(renderer, data);
    }
    // Resets the flag so the last renderer's value doesn't carry over to later draws.
    renderer.SetStaticDraws(false);
    renderer.EndCamera();
  }
}

}  // namespace engine::render
