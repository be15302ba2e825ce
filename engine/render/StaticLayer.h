#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Picture.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawQueue.h"
#include "engine/render/Mesh.h"
#include "engine/render/ShaderLibrary.h"

namespace engine::render {

// A camera's static layer: its opaque meshes that never move, drawn once into an
// off-screen colour and depth buffer and copied into the view in later frames in place of
// drawing them, while they, the camera and the view size stay the same. The layer is made
// only once the items have held still for a frame.
class StaticLayer {
 public:
  // What the camera does with its static items this frame.
  enum class Use {
    kNone,          // the view is empty: nothing to draw
    kReuse,         // the layer holds them: copy it
    kDrawStraight,  // they changed since the frame before: draw them into the view
    kBuild,         // they held still: draw them into the layer, then copy it
  };

  // Compares the static items (the first `count` of `items`) of a camera seen in `view`
  // and cleared to `clear` with what the layer holds and with the frame before.
  Use Decide(const PixelRect& view, const Color& clear, const std::vector<DrawItem>& items,
             std::size_t count);
  // For kBuild: makes (or keeps) the off-screen buffers of the view's size and binds them,
  // cleared to `clear`, for drawing. False with a log line (and no layer) when GL cannot.
  bool BeginBuild(const Color& clear);
  // The layer holds what was drawn into it since BeginBuild.
  void FinishBuild();
  // Copies `part` (screen pixels within the view) of the layer's colour into the bound draw
  // framebuffer, and of its depth and stencil the parts of `depth` within `part` (all of
  // `part` when `depth` is not given), byte for byte; leaves the scissor test on.
  void Blit(const PixelRect& part, const std::vector<PixelRect>* depth = nullptr) const;
  // The view of the last Decide.
  const PixelRect& view() const { return now_.view; }
  // Deletes the GL objects and forgets what the layer saw; the context must still be current.
  void Delete();

 private:
  // One item's state as the layer saw it.
  struct Key {
    const Shader* shader = nullptr;
    unsigned texture = 0, vao = 0;
    // Held weakly, so that a picture or mesh made later in the place of a dropped one is
    // never taken for it.
    std::weak_ptr<Picture> picture;
    std::weak_ptr<Mesh> mesh;
    std::uint64_t picture_revision = 0, mesh_revision = 0;
    std::uint32_t index_count = 0;
    Color color;
    Mat4 mvp;
    bool operator==(const Key& o) const;
  };
  // What a layer was drawn from: the view, the clear and every item's state.
  struct Signature {
    PixelRect view;
    Color clear;
    std::vector<Key> items;
    bool operator==(const Signature& o) const;
  };

  unsigned fbo_ = 0, color_ = 0, depth_ = 0;
  int width_ = 0, height_ = 0;
  bool built_ = false;
  Signature drawn_;  // what the layer holds, when built
  Signature last_;   // the camera's static items of the frame before
  Signature now_;    // of this frame
};

}  // namespace engine::render
