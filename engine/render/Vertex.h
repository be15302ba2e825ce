#pragma once

#include "engine/core/Math.h"

namespace engine::render {

// The one vertex layout every draw uses; meshes fill the colour with white.
struct Vertex {
  Vec3 position;
  Vec2 uv;
  Color color;
};

}  // namespace engine::render
