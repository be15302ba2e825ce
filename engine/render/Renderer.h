#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Picture.h"
#include "engine/render/Camera.h"
#include "engine/render/Display.h"
#include "engine/render/DrawList.h"
#include "engine/render/DrawQueue.h"
#include "engine/render/GpuObjects.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/PictureOpacity.h"
#include "engine/render/Polyline.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/ScreenBounds.h"
#include "engine/render/ShaderLibrary.h"
#include "engine/render/StaticLayer.h"
#include "engine/render/TextureCache.h"
#include "engine/render/Vertex.h"

namespace engine::render {

struct RenderStats {
  int cameras = 0;
  int draw_calls = 0;
  std::int64_t triangles = 0;
  int layer_builds = 0;  // cameras whose static layer was drawn anew this frame
  int layer_reuses = 0;  // cameras whose static layer was put back as it was
};

// The 3D backend the scene layer calls once per frame:
//
//   renderer.BeginFrame();
//   for each camera: BeginCamera(c); DrawMesh(...)/DrawPolyline(...); EndCamera();
//   2D overlay through Draw2D; display.Swap(); renderer.EndFrame();
//
// Draws between BeginCamera and EndCamera are queued: opaque ones go first from near to far
// (so the depth test rejects hidden pixels before they are shaded; depth-only draws lead,
// then static ones, ties in submission order), blended ones after them from far to near
// (ties in submission order), each group ordered first by `sorting_order`. A draw blends when its
// shader does, when its colour's alpha is below 1, or when its texture has a pixel whose alpha is
// below 255 (a picture without an alpha channel never has). Runs of small meshes with the same
// material that follow each other in that order are drawn as one batch.
//
// Opaque meshes drawn while SetStaticDraws is on (things that never move) go into the
// camera's static layer: once they and the camera have stayed the same for two frames they
// are drawn into an off-screen colour and depth buffer, which every later frame copies into
// the view in place of drawing them, until one of them, the camera or the view size
// changes. Only a camera that clears to a colour keeps a layer.
//
// GL objects for pictures, meshes and render targets are made on first use and deleted in
// EndFrame once their owners are gone.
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

  // The draw calls. Each becomes a DrawCommand, which goes to the held list when there is
  // one and is drawn at once (Apply) otherwise. `depth_read_later`: a later camera of the
  // frame draws into the same target without clearing its depth, so it sees every depth this
  // camera leaves there.
  void BeginCamera(const CameraData& camera, bool depth_read_later = true);
  void DrawMesh(const MeshRef& mesh, const Mat4& model, MaterialData material,
                int sorting_order = 0);
  void DrawPolyline(PolylineData line, int sorting_order = 0);
  void EndCamera();
  // Clears the screen to black (a frame without cameras).
  void ClearScreen();
  // Marks the draws that follow as coming from things that never move (see above).
  void SetStaticDraws(bool on) { static_draws_ = on; }
  // The part of the screen this frame draws (none: all of it); what is drawn on the screen
  // elsewhere is cut away, the rest of the screen keeps the last frame's pixels.
  void SetDamage(std::optional<PixelRect> damage) { damage_ = damage; }
  // `r` within the damage when drawing on the screen.
  PixelRect Damaged(const PixelRect& r, bool on_screen) const;
  const std::optional<PixelRect>& damage() const { return damage_; }
  // Whether a call whose screen pixels are `box` can be left out: it lies wholly outside
  // the damage of a frame drawn in part, on the screen. (The 2D layer's calls; 3D items are
  // left out only once batched: one left out before would change how the small meshes
  // around it batch, and batched meshes land on their pixels a rounding apart.)
  bool OutsideDamage(const std::optional<PixelRect>& box, bool on_screen) const {
    return on_screen && box && damage_ && Empty(Intersect(*box, *damage_));
  }

  // While `list` is held (none: not), the draw calls above and Draw2D's are added to it
  // instead of being drawn: a frame is described first, then signed, then drawn from it.
  void Hold(DrawList* list) { held_ = list; }
  // Adds `command` to the held list; false when there is none, and the caller draws it.
  bool Record(DrawCommand& command);
  // Draws one of the renderer's commands (not the 2D layer's) now.
  void Apply(const DrawCommand& command);
  // Whether a call was drawn as it came, outside a held list, since ForgetDrawnOutside:
  // the screen may no longer hold what the last frame drew.
  bool drawn_outside() const { return drawn_outside_; }
  void ForgetDrawnOutside() { drawn_outside_ = false; }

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
  // Whether every pixel of the picture has full alpha (read once per revision).
  bool PictureIsOpaque(const PictureRef& picture) { return opacity_.IsOpaque(picture); }

 private:
  void Submit(DrawCommand command);
  void StartCamera(const CameraData& camera, bool depth_read_later);
  void QueueMesh(const MeshCall& call, const std::optional<PixelRect>& box);
  void QueuePolyline(const PolylineCall& call, const std::optional<PixelRect>& box);
  void FinishCamera();
  void ClearScreenNow();
  DrawItem ItemFor(const MaterialData& material, int sorting_order, bool is_static);
  void Flush();
  void UploadStream();
  // Draws the first `count` items through the camera's static layer.
  void DrawStaticLayer(std::size_t count);
  // Copies the layer into the camera's view (of a frame drawn in part, only that part);
  // `count`: the camera's items in the layer, which come first.
  void BlitLayer(const StaticLayer& layer, std::size_t count);
  // Clears the camera's view as asked at BeginCamera, once.
  void ClearPending();
  // `in_damage`: items that lie wholly outside the damage of a frame drawn in part on the
  // screen are left out (they are batched before, as when drawn whole).
  void DrawItems(std::size_t first, std::size_t last, bool in_damage = false);
  PixelRect CameraView() const;

  Display& display_;
  bool ready_ = false;
  ShaderLibrary shaders_;
  TextureCache textures_;
  GpuObjects objects_{textures_};
  PictureOpacity opacity_;

  // The depth of the static layer copied only where the camera's items after the first
  // `first_moving` (those not in the layer) can draw,
  // or all of it (nullopt). Elsewhere nothing of the frame reads it.
  std::optional<std::vector<PixelRect>> DepthParts(std::size_t first_moving) const;

  bool in_camera_ = false;
  bool depth_read_later_ = true;
  unsigned pending_clear_ = 0;
  CameraData camera_;
  Mat4 view_projection_;
  DrawQueue queue_;
  unsigned stream_vao_ = 0, stream_vbo_ = 0, stream_ibo_ = 0;
  RenderStats stats_;
  DrawList* held_ = nullptr;
  bool drawn_outside_ = false;
  bool static_draws_ = false;
  std::optional<PixelRect> damage_;
  std::vector<StaticLayer> layers_;  // by the camera's place in the frame
};

}  // namespace engine::render
