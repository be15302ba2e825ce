#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Picture.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/ShaderLibrary.h"
#include "engine/render/Vertex.h"

namespace engine::render {

// One draw of a camera, as queued: what to draw it with and where it goes in the order.
struct DrawItem {
  const Shader* shader = nullptr;
  BlendMode blend = BlendMode::kOpaque;
  unsigned texture = 0;
  Color color;
  float dash_period = 1, dash_fill = 0.5f;
  Mat4 mvp;
  unsigned vao = 0;  // 0: the camera's streamed geometry
  std::uint32_t first_index = 0;
  std::uint32_t index_count = 0;
  int sorting_order = 0;
  float distance = 0;
  std::uint32_t sequence = 0;
  bool is_static = false;
  // Of a mesh draw: the mesh as it was queued, for batching and the static layer's check.
  MeshRef mesh;
  std::uint64_t mesh_revision = 0;
  Mat4 model;
  PictureRef picture;
  std::uint64_t picture_revision = 0;
  // The screen pixels the draw can touch; none when unknown (drawn whatever the damage).
  std::optional<PixelRect> box;
};

// A camera's draws between BeginCamera and EndCamera, put in the order they are drawn in,
// and the geometry streamed for them (lines, batches of small meshes). Plain data: nothing
// here talks to GL.
class DrawQueue {
 public:
  std::vector<DrawItem>& items() { return items_; }
  const std::vector<DrawItem>& items() const { return items_; }
  std::vector<Vertex>& stream_vertices() { return stream_vertices_; }
  std::vector<std::uint32_t>& stream_indices() { return stream_indices_; }

  // A new camera: no items, no streamed geometry.
  void Clear();
  // Opaque first from near to far (depth-only draws lead, then static ones), blended after
  // them from far to near, each group ordered first by `sorting_order`, ties in submission
  // order.
  void Sort();
  // Moves the items a static layer may hold to the front; their count (0: no layer, which
  // only a camera that clears to a colour keeps).
  std::size_t LayerItemsFirst(bool clears_to_color);
  // Merges runs of small meshes from `first` on into single streamed draws seen through
  // `view_projection`.
  void BatchSmallMeshes(std::size_t first, const Mat4& view_projection);

 private:
  std::vector<DrawItem> items_;
  std::vector<Vertex> stream_vertices_;
  std::vector<std::uint32_t> stream_indices_;
};

}  // namespace engine::render
