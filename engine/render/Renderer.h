#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Picture.h"
#include "engine/render/Camera.h"
#include "engine/render/Display.h"
#include "engine/render/FrameSignature.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Polyline.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/ShaderLibrary.h"
#include "engine/render/TextureCache.h"
#include "engine/render/Vertex.h"

namespace engine::render {

struct RenderStats {
  int cameras = 0;
  int draw_calls = 0;
  std::int64_t triangles = 0;
};

// The 3D backend the scene layer calls once per frame:
//
//   renderer.BeginFrame();
//   for each camera: BeginCamera(c); DrawMesh(...)/DrawPolyline(...); EndCamera();
//   2D overlay through Draw2D; display.Swap(); renderer.EndFrame();
//
// Draws between BeginCamera and EndCamera are queued: opaque ones go first in submission
// order, blended ones after them from far to near (ties in submission order), each group
// ordered first by `sorting_order`. GL objects for pictures, meshes and render targets
// are made on first use and deleted in EndFrame once their owners are gone.
//
// The renderer needs the display's GL context for its whole life: destroy it (or call
// Release) before the display closes.
class Renderer {
 public:
  explicit Renderer(Display& display) : display_(display) {}
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Compiles the shaders and makes the shared buffers. False with a log line.
  bool Init();
  void Release();
  bool ready() const { return ready_; }

  void BeginFrame();
  // The safe point: GPU objects of pictures, meshes and targets that are gone are deleted.
  void EndFrame();

  void BeginCamera(const CameraData& camera);
  void DrawMesh(const MeshRef& mesh, const Mat4& model, const MaterialData& material,
                int sorting_order = 0);
  void DrawPolyline(const PolylineData& line, int sorting_order = 0);
  void EndCamera();

  // The draw calls above and Draw2D's mix their inputs into `signature` (none: off); while
  // it only signs, they do nothing else.
  void SetSignature(FrameSignature* signature) { signature_ = signature; }
  FrameSignature* signature() const { return signature_; }
  bool signing_only() const { return signature_ && signature_->signing_only(); }

  // Pixels of the screen (no target) or of a render target. `rect` is in pixels with the
  // origin bottom-left and is clipped to the buffer. The picture's rows go bottom-up
  // (`bottom_up` is set: row 0 is the lowest row of the rectangle); alpha is opaque.
  // An empty rectangle gives an empty picture and a log line.
  Picture ReadPixels(PixelRect rect, const RenderTargetRef& target = nullptr);

  // Run-time block compression of a picture's texture (DXT1 without alpha, DXT5 with).
  // Where GL lacks S3TC this does nothing and returns false; the picture draws as before.
  bool CompressTexture(const PictureRef& picture, bool high_quality = false);

  // Binds the framebuffer of `target` (none: the screen) and gives its size, creating the
  // target's GL objects if needed. For the 2D layer.
  void BindTarget(const RenderTargetRef& target, int& width, int& height);

  Display& display() { return display_; }
  TextureCache& textures() { return textures_; }
  ShaderLibrary& shaders() { return shaders_; }
  const RenderStats& stats() const { return stats_; }
  void CountDraw(std::int64_t triangles) {
    ++stats_.draw_calls;
    stats_.triangles += triangles;
  }

  // Applies a shader's blend and depth state.
  static void ApplyBlend(BlendMode blend, bool depth);

 private:
  struct MeshEntry {
    std::weak_ptr<Mesh> mesh;
    unsigned vao = 0, vbo = 0, ibo = 0;
    std::uint64_t revision = 0;
    std::uint32_t index_count = 0;
  };
  struct TargetEntry {
    std::weak_ptr<RenderTarget> target;
    const Picture* picture = nullptr;
    unsigned fbo = 0, texture = 0, depth = 0;
  };
  struct DrawItem {
    const Shader* shader = nullptr;
    BlendMode blend = BlendMode::kOpaque;
    unsigned texture = 0;
    Color color;
    float dash_period = 1, dash_fill = 0.5f;
    Mat4 mvp;
    unsigned vao = 0;  // 0: the frame's streamed geometry
    std::uint32_t first_index = 0;
    std::uint32_t index_count = 0;
    int sorting_order = 0;
    float distance = 0;
    std::uint32_t sequence = 0;
  };

  MeshEntry* MeshFor(const MeshRef& mesh);
  TargetEntry* TargetFor(const RenderTargetRef& target);
  DrawItem ItemFor(const MaterialData& material, int sorting_order);
  void Flush();
  void DeleteMesh(MeshEntry& e);
  void DeleteTarget(TargetEntry& e);

  Display& display_;
  bool ready_ = false;
  ShaderLibrary shaders_;
  TextureCache textures_;
  std::map<const Mesh*, MeshEntry> meshes_;
  std::map<const RenderTarget*, TargetEntry> targets_;

  bool in_camera_ = false;
  CameraData camera_;
  Mat4 view_projection_;
  std::vector<DrawItem> items_;
  std::vector<Vertex> stream_vertices_;
  std::vector<std::uint32_t> stream_indices_;
  unsigned stream_vao_ = 0, stream_vbo_ = 0, stream_ibo_ = 0;
  RenderStats stats_;
  FrameSignature* signature_ = nullptr;
};

}  // namespace engine::render
