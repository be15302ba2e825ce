#include "engine/render/WorldRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Renderer.h"
#include "engine/render/RendererComponent.h"
#include "engine/render/SceneCamera.h"

namespace engine::render {
namespace {
void Collect(GameObject* go, std::vector<RendererComponent*>& out) {
  if (!go->activeSelf() || go->destroying()) return;
  for (RendererComponent* r : go->GetComponents<RendererComponent>()) {
    if (r->enabled()) out.push_back(r);
  }
  for (Transform* child : go->transform().children()) Collect(child->gameObject(), out);
}
}  // namespace

void WorldRenderer::Render(World& world, Renderer& renderer) {
  renderers_.clear();
  for (Transform* root : world.roots()) Collect(root->gameObject(), renderers_);
  auto cameras = SceneCamera::allCameras();
  if (cameras.empty()) {
    renderer.ClearScreen();
    return;
  }
  for (SceneCamera* camera : cameras) {
    CameraData data = camera->Data();
    renderer.BeginCamera(data);
    for (RendererComponent* r : renderers_) {
      renderer.SetStaticDraws(r->isStatic);
      r->Draw(renderer, data);
    }
    renderer.SetStaticDraws(false);
    renderer.EndCamera();
  }
}

}  // namespace engine::render
