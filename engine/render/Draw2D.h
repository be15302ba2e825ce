#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Picture.h"
#include "engine/core/TextAnchor.h"
#include "engine/render/PictureShape.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/TextRenderer.h"
#include "engine/render/Vertex.h"

namespace engine::render {

class Renderer;

// Pixels of the 2D canvas, origin top-left, y down.
struct Rect2D {
  float x = 0, y = 0, width = 0, height = 0;
};

// Part of a picture, in texture coordinates with the origin bottom-left.
struct UvRect {
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

enum class FillMethod { kNone, kHorizontal, kVertical, kRadial360 };

// `origin`: horizontal 0 left, 1 right; vertical 0 bottom, 1 top; radial 0 bottom,
// 1 right, 2 top, 3 left. `amount` is clamped to 0..1.
struct FillParams {
  FillMethod method = FillMethod::kNone;
  int origin = 0;
  float amount = 1;
  bool clockwise = true;
};

struct Image2D {
  Rect2D rect;
  PictureRef picture;  // none: a plain coloured rectangle
  UvRect uv;
  Color color;  // tint; a group's opacity is multiplied into its alpha by the caller
  bool preserve_aspect = false;  // fit the picture inside `rect`, centred
  FillParams fill;
};

// A block of text placed inside `rect` by `alignment`. With `rich_text`, <b> and </b>
// switch bold on and off; other tags are shown as written. "\n" starts a new line. Lines
// are not wrapped here: the UI layer breaks them with the measurements below.
struct TextBlock {
  std::string text;   // UTF-8
  std::string font;   // empty or unknown: the default face
  int size = 14;      // pixels
  bool bold = false;  // the whole block; <b> adds bold runs to a regular block
  Color color;
  TextAnchor alignment = TextAnchor::kUpperLeft;
  bool rich_text = true;
  float line_spacing = 1;
  Rect2D rect;
};

// 2D drawing over the screen or a render target that looks as if every call were drawn in
// order. Quads are held back until the clip changes or End and go to GL one draw per
// picture: a quad joins the last batch of its picture unless something of another batch
// added since covers the same pixels; plain colours also join a text page's batch.
//
//   draw2d.Begin();  draw2d.DrawImage(...); draw2d.DrawText(...);  draw2d.End();
class Draw2D {
 public:
  Draw2D(Renderer& renderer, TextRenderer& text);
  ~Draw2D();
  Draw2D(const Draw2D&) = delete;
  Draw2D& operator=(const Draw2D&) = delete;

  // Needs the renderer to be ready.
  bool Init();
  void Release();

  // The canvas is the target's size in pixels (none: the screen).
  void Begin(const RenderTargetRef& target = nullptr);
  void End();
  int width() const { return width_; }
  int height() const { return height_; }

  void DrawImage(const Image2D& image);
  void DrawRect(const Rect2D& rect, const Color& color);
  void DrawText(const TextBlock& block);

  // Clips later draws to `rect` intersected with the current clip, until PopClip.
  void PushClip(const Rect2D& rect);
  void PopClip();

  // Measurements for laying text out, in pixels.
  int TextWidth(std::string_view text, const std::string& font, int size, bool bold = false,
                bool rich_text = false);
  int LineHeight(const std::string& font, int size) { return text_.LineHeight(font, size); }

  // The rectangle the glyphs of `block` cover (canvas pixels): where drawing it can change
  // the canvas. Empty when it has no ink.
  Rect2D TextInk(const TextBlock& block);

  TextRenderer& text() { return text_; }

  // Off: every picture is drawn straight from its texture, never through its shape (what
  // the shaped drawing is compared with).
  void SetShapedDrawing(bool on) { shaped_ = on; }

 private:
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
  // Picks the batch of the next quad or fan, which has `picture` and covers `bounds`, and
  // gives the texture coordinates to draw it with. Nothing is picked when none of `bounds`
  // shows. A small plain-colour quad may share the text page's batch unless `share_page`
  // is off (the pieces of a shaped picture, which are there to skip the texture).
  // `texel_exact`: the quad puts each texel of `uv` on one whole pixel (a text run).
  UvRect Bind(const PictureRef& picture, const UvRect& uv, const Rect2D& bounds,
              const Color& color, bool share_page = true, bool texel_exact = false);
  int NewBatch(const PictureRef& picture, bool see_through);
  // Whether the batch's quads cover what is under them completely.
  bool Opaque(const Batch& b);
  // Whether no quad of the batches after `batch` and before `barrier` touches `box`; gives
  // up (false) after a bounded number of comparisons.
  bool NothingBetween(int batch, int barrier, const PixelBox& box) const;
  void AddQuad(const Rect2D& r, const UvRect& uv, const Color& color);
  // Places the runs of `block`: calls `each(quad, run)` for every run with ink.
  template <typename EachRun>
  void LayOut(const TextBlock& block, EachRun&& each);
  // Draws a picture's quad through the picture's shape where that reads fewer texels: its
  // inside of one colour without a texture and the border from the picture, or a gradient
  // as vertex colours; false when the quad is better drawn as it is.
  bool DrawShaped(const PictureRef& picture, const Rect2D& r, const UvRect& uv,
                  const Color& color);
  // The quad of a gradient picture as strips of vertex colours, one per straight run.
  void DrawGradient(const PictureShape& shape, const Rect2D& r, const UvRect& uv,
                    const Color& color, int texels);
  // Corner colours from the top left, clockwise.
  void AddQuad(const Rect2D& r, const UvRect& uv, const std::array<Color, 4>& corners);
  void AddFan(const std::vector<Vec2>& points, const Rect2D& r, const UvRect& uv,
              const Color& color);
  // Draws the waiting batches in order and starts afresh.
  void Flush();
  void ResetBatches();

  Renderer& renderer_;
  TextRenderer& text_;
  PictureShapes shapes_;
  bool shaped_ = true;
  bool drawing_ = false;
  bool on_screen_ = true;
  int width_ = 0, height_ = 0;
  std::vector<Rect2D> clips_;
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
  std::vector<Vertex> vertices_;
  std::vector<std::uint32_t> indices_;
  unsigned vao_ = 0, vbo_ = 0, ibo_ = 0;
  unsigned sampler_linear_ = 0, sampler_mip_ = 0, sampler_nearest_ = 0;
};

}  // namespace engine::render
