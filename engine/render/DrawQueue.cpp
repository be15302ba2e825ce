#include "engine/render/DrawQueue.h"

#include <algorithm>
#include <utility>

#include "engine/render/ScreenBounds.h"

namespace engine::render {

namespace {

// Meshes up to this many vertices are batched; larger ones keep their own buffers.
constexpr std::size_t kBatchVertices = 64;

}  // namespace

void DrawQueue::Clear() {
  items_.clear();
  stream_vertices_.clear();
  stream_indices_.clear();
}

void DrawQueue::Sort() {
  std::stable_sort(items_.begin(), items_.end(), [](const DrawItem& a, const DrawItem& b) {
    const bool ab = a.blend != BlendMode::kOpaque, bb = b.blend != BlendMode::kOpaque;
    if (ab != bb) return !ab;
    if (a.sorting_order != b.sorting_order) return a.sorting_order < b.sorting_order;
    if (ab) {
      if (a.distance != b.distance) return a.distance > b.distance;
    } else {
      // What only writes depth hides what is behind it, so it goes before what it hides.
      if (a.shader->depth_only != b.shader->depth_only) return a.shader->depth_only;
      // What never moves goes first, whether it comes from the static layer or not, so
      // that surfaces at the same depth settle the same way either way.
      if (a.is_static != b.is_static) return a.is_static;
      if (a.distance != b.distance) return a.distance < b.distance;
    }
    return a.sequence < b.sequence;
  });
}

std::size_t DrawQueue::LayerItemsFirst(bool clears_to_color) {
  // The layer goes under everything else of the camera, so it holds only what draws the
  // same whenever it is drawn among the opaque items: opaque meshes, with no moving
  // depth-only draw that would have to come before them.
  if (!clears_to_color) return 0;
  auto in_layer = [](const DrawItem& item) {
    return item.is_static && item.blend == BlendMode::kOpaque && item.vao != 0 &&
           !item.shader->depth_only;
  };
  bool any = false;
  for (const DrawItem& item : items_) {
    if (item.shader->depth_only && !item.is_static) return 0;
    any = any || in_layer(item);
  }
  if (!any) return 0;
  auto end = std::stable_partition(items_.begin(), items_.end(), in_layer);
  return static_cast<std::size_t>(end - items_.begin());
}

void DrawQueue::BatchSmallMeshes(std::size_t first, const Mat4& view_projection) {
  auto batchable = [](const DrawItem& item) {
    return item.mesh && item.vao != 0 && item.mesh->revision == item.mesh_revision &&
           item.mesh->positions.size() <= kBatchVertices && !item.shader->depth_only;
  };
  auto same = [](const DrawItem& a, const DrawItem& b) {
    return a.shader == b.shader && a.blend == b.blend && a.texture == b.texture &&
           a.color == b.color && a.sorting_order == b.sorting_order;
  };
  std::size_t out = first;
  for (std::size_t i = first; i < items_.size();) {
    std::size_t j = i + 1;
    if (batchable(items_[i])) {
      while (j < items_.size() && batchable(items_[j]) && same(items_[i], items_[j])) ++j;
    }
    if (j - i >= 2) {
      // One streamed draw of the run, each mesh moved to its place on the CPU; the run
      // keeps its order, so blended meshes still go from far to near.
      DrawItem batch = items_[i];
      batch.first_index = static_cast<std::uint32_t>(stream_indices_.size());
      batch.vao = 0;
      batch.mvp = view_projection;
      batch.mesh = nullptr;
      for (std::size_t k = i; k < j; ++k) {
        batch.box = batch.box && items_[k].box ? std::optional(Union(*batch.box, *items_[k].box))
                                               : std::nullopt;
        const Mesh& mesh = *items_[k].mesh;
        const auto base = static_cast<std::uint32_t>(stream_vertices_.size());
        for (std::size_t v = 0; v < mesh.positions.size(); ++v) {
          Vertex vertex;
          vertex.position = items_[k].model.MultiplyPoint(mesh.positions[v]);
          if (!mesh.uvs.empty()) vertex.uv = mesh.uvs[v];
          stream_vertices_.push_back(vertex);
        }
        for (std::uint32_t index : mesh.indices) stream_indices_.push_back(base + index);
      }
      batch.index_count = static_cast<std::uint32_t>(stream_indices_.size()) - batch.first_index;
      items_[out++] = std::move(batch);
    } else {
      for (std::size_t k = i; k < j; ++k) items_[out++] = std::move(items_[k]);
    }
    i = j;
  }
  items_.resize(out);
}

}  // namespace engine::render
