#pragma once

#include <vector>

#include "engine/core/ShownComponents.h"

namespace engine::render {

class Renderer;
class RendererComponent;

// The 3D pass: every shown camera, lowest depth first, draws every shown renderer of the
// world. With no camera the screen is cleared to black, so a UI-only scene starts clean.
class WorldRenderer {
 public:
  void Render(World& world, Renderer& renderer);

 private:
  ShownComponents<RendererComponent> shown_;
  std::vector<RendererComponent*> renderers_;  // this frame's enabled ones
};

}  // namespace engine::render
