#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Picture.h"
#include "engine/render/Draw2DTypes.h"
#include "engine/render/TextRenderer.h"
#include "engine/render/Vertex.h"

namespace engine::render {

// The 2D layer's quads waiting to be drawn, gathered into one batch per picture so that
// drawing the batches in order looks as if every quad were drawn in order: a quad joins
// the last batch of its picture unless something of another batch added since covers the
// same pixels; plain colours also join a text page's batch. Plain data: nothing here talks
// to GL.
class QuadBatches {
 public:
  // Canvas pixels [x0, x1) x [y0, y1).
  struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  };
  // Pictures turn into textures only when the batches are drawn, so a text page that grows
  // while they fill is uploaded once.
  struct Batch {
    PictureRef picture;
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    PixelBox bounds;
    std::vector<PixelBox> boxes;  // of each quad
    bool texel_exact = true;      // every quad puts each texel on one pixel
  };

  explicit QuadBatches(TextRenderer& text) : text_(text) {}

  // The canvas's size in pixels.
  void SetCanvas(int width, int height) {
    width_ = width;
    height_ = height;
  }
  // Picks the batch of the next quad or fan, which has `picture` and covers `bounds`, and
  // gives the texture coordinates to draw it with. Nothing is picked when no pixel centre
  // of `bounds` shows within `visible` (canvas pixels), as the quad then draws nothing. A small
  // plain-colour quad may share the text page's batch unless `share_page` is off (the pieces of a
  // shaped picture, which are there to skip the texture). `texel_exact`: the quad puts each texel
  // of `uv` on one whole pixel (a text run).
  UvRect Bind(const PictureRef& picture, const UvRect& uv, const Rect2D& bounds, const Color& color,
              const Rect2D& visible, bool share_page = true, bool texel_exact = false);
  // Into the batch Bind picked (none: left out).
  void AddQuad(const Rect2D& r, const UvRect& uv, const Color& color);
  // Corner colours from the top left, clockwise.
  void AddQuad(const Rect2D& r, const UvRect& uv, const std::array<Color, 4>& corners);
  // `points` are on the square [-1, 1]^2 with y up; the centre comes first.
  void AddFan(const std::vector<Vec2>& points, const Rect2D& r, const UvRect& uv,
              const Color& color);

  // The waiting batches, in the order they are to be drawn.
  std::size_t count() const { return batch_count_; }
  const Batch& operator[](std::size_t i) const { return batches_[i]; }
  // Drops the waiting batches (keeping their memory).
  void Reset();

 private:
  int NewBatch(const PictureRef& picture, bool see_through);
  // Whether no quad of the batches after `batch` and before `barrier` touches `box`; gives
  // up (false) after a bounded number of comparisons.
  bool NothingBetween(int batch, int barrier, const PixelBox& box) const;

  TextRenderer& text_;
  int width_ = 0, height_ = 0;
  std::vector<Batch> batches_;  // the first batch_count_ wait; the rest keep their memory
  size_t batch_count_ = 0;
  int target_ = -1;  // the batch Bind picked; none: the quad does not show
  // The last batch of each picture, for solid and for see-through colours.
  std::map<std::pair<const Picture*, bool>, int> latest_;
  // Per cell of kCell x kCell canvas pixels: one more than the last batch that drew there.
  static constexpr int kCell = 8;
  std::vector<int> cover_;
  int cover_columns_ = 0, cover_rows_ = 0;
  int covered_row0_ = 0, covered_row1_ = -1;  // the rows of cells to clear
};

}  // namespace engine::render
