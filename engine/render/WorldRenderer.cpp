/*
 * Draws the world's renderer components once per camera. One walk over the hierarchy fills a list
 * that all cameras share, in parent-before-child order.
 */
#include "engine/render/WorldRenderer.h"

#include <epoxy/gl.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Renderer.h"
#include "engine/render/RendererComponent.h"
#include "engine/render/SceneCamera.h"

namespace engine::render {
namespace {
// An inactive or dying object ends the walk there, so its children are left out too, whatever
// their own state.
void Collect(GameObject* go, std::vector<RendererComponent*>& out) {
  if (!go->activeSelf() || go->destroying()) return;
  for (RendererComponent* r : go->GetComponents<RendererComponent>()) {
    if (r->enabled()) out.push_back(r);
  }
  for (Transform* child : go->transform().children()) Collect(child->gameObject(), out);
}
}  // namespace

void WorldRenderer::Render(World& world, Renderer& renderer) {
  // The list holds raw pointers, so it is rebuilt on every call.
  renderers_.clear();
  for (Transform* root : world.roots()) Collect(root->gameObject(), renderers_);
  auto cameras = SceneCamera::allCameras();
  if (cameras.empty()) {
    if (renderer.signing_only()) return;
    // With no camera to clear the screen, it is cleared to black here.
    renderer.display().BindScreen();
    glViewport(0, 0, renderer.display().width(), renderer.display().height());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
  for (SceneCamera* camera : cameras) {
    CameraData data = camera->Data();
    renderer.BeginCamera(data);
    for (RendererComponent* r : renderers_) r->Draw(renderer, data);
    renderer.EndCamera();
  }
}

}  // namespace engine::render
