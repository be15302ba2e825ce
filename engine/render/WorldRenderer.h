#pragma once

#include <vector>

namespace engine {
class World;
}

namespace engine::render {

class Renderer;
class RendererComponent;

// The 3D pass: every shown camera, lowest depth first, draws every shown renderer of the
// world. With no camera the screen is cleared to black, so a UI-only scene starts clean.
class WorldRenderer {
 public:
  void Render(World& world, Renderer& renderer);

 private:
  std::vector<RendererComponent*> renderers_;
};

}  // namespace engine::render
