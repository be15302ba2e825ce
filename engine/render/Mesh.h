#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"

namespace engine::render {

// Triangles in CPU memory. The renderer makes the GL buffers on first draw and again
// whenever `revision` changes; the mesh itself never touches GL.
class Mesh {
 public:
  std::vector<Vec3> positions;
  std::vector<Vec2> uvs;               // empty or one per position
  std::vector<Vec3> normals;           // empty or one per position
  std::vector<std::uint32_t> indices;  // three per triangle
  std::uint64_t revision = 0;

  // Built-in shapes, centred on the origin.
  static std::shared_ptr<Mesh> Quad();                   // 1x1 in XY, facing -z
  static std::shared_ptr<Mesh> Plane();                  // 10x10 in XZ, facing +y
  static std::shared_ptr<Mesh> Disc(int segments = 48);  // radius 0.5 in XY
  static std::shared_ptr<Mesh> Box();                    // 1x1x1

  // True when every index names a position and the optional arrays match in size.
  bool Valid() const;
};

using MeshRef = std::shared_ptr<Mesh>;

}  // namespace engine::render
