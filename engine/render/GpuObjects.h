#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "engine/core/Picture.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/TextureCache.h"

namespace engine::render {

// The GL objects of meshes and render targets: made on first use (a mesh's again when its
// revision changes) and deleted by ReleaseGone() once their owners are gone. A target's
// colour buffer stands for its texture picture in the texture cache.
class GpuObjects {
 public:
  struct MeshEntry {
    std::weak_ptr<Mesh> mesh;
    unsigned vao = 0, vbo = 0, ibo = 0;
    std::uint64_t revision = 0;
    std::uint32_t index_count = 0;  // 0: malformed, not drawn
  };
  struct TargetEntry {
    std::weak_ptr<RenderTarget> target;
    const Picture* picture = nullptr;
    unsigned fbo = 0, texture = 0, depth = 0;
  };

  explicit GpuObjects(TextureCache& textures) : textures_(textures) {}
  GpuObjects(const GpuObjects&) = delete;
  GpuObjects& operator=(const GpuObjects&) = delete;

  // The mesh's buffers as of its revision.
  MeshEntry* MeshFor(const MeshRef& mesh);
  // The target's framebuffer, cleared to transparent black when new.
  TargetEntry* TargetFor(const RenderTargetRef& target);
  // Deletes the objects of meshes and targets that are gone.
  void ReleaseGone();
  // Deletes every object; the context must still be current.
  void Release();

 private:
  static void DeleteMesh(MeshEntry& e);
  void DeleteTarget(TargetEntry& e);

  TextureCache& textures_;
  std::map<const Mesh*, MeshEntry> meshes_;
  std::map<const RenderTarget*, TargetEntry> targets_;
};

}  // namespace engine::render
