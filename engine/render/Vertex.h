#pragma once

#include "engine/core/Math.h"

namespace engine::render {

// The one vertex layout every draw uses; meshes fill the colour with white.
struct Vertex {
  Vec3 position;
  Vec2 uv;
  Color color;
};

// Describes Vertex to the vertex array bound now: position, uv, colour at locations 0, 1, 2.
void SetVertexLayout();

}  // namespace engine::render
