#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Picture.h"
#include "engine/core/TextAnchor.h"
#include "engine/render/Draw2DTypes.h"
#include "engine/render/DrawList.h"
#include "engine/render/InkPieces.h"
#include "engine/render/PictureShape.h"
#include "engine/render/QuadBatches.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/TextRenderer.h"
#include "engine/render/Vertex.h"

namespace engine::render {

class Renderer;

// 2D drawing over the screen or a render target that looks as if every call were drawn in
// order. Quads are held back until the clip changes or End and go to GL one draw per
// batch (see QuadBatches). Like the renderer's, each call becomes a DrawCommand that goes
// to the renderer's held list when there is one and is drawn at once (Apply) otherwise.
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

  void DrawImage(Image2D image);
  void DrawRect(const Rect2D& rect, const Color& color);
  void DrawText(TextBlock block);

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

  // Draws one of the 2D layer's commands now.
  void Apply(const DrawCommand& command);

 private:
  void Submit(DrawCommand command);
  void StartCanvas(const RenderTargetRef& target);
  void FinishCanvas();
  void Clip(const Rect2D& rect);
  void Unclip();
  void Image(const Image2D& image, const std::optional<PixelRect>& box);
  void Text(const TextBlock& block, const std::optional<PixelRect>& box);
  // The part of the canvas that shows: within the clip and, of a frame drawn in part on
  // the screen, within the damage.
  Rect2D Visible() const;
  // Whether the batch's quads cover what is under them completely.
  bool Opaque(const QuadBatches::Batch& b);
  // Draws a picture's quad through the picture's shape where that reads fewer texels (see
  // AddShapedQuad); false when the quad is better drawn as it is.
  bool DrawShaped(const PictureRef& picture, const Rect2D& r, const UvRect& uv, const Color& color);
  // Draws the waiting batches in order and starts afresh.
  void Flush();

  Renderer& renderer_;
  TextRenderer& text_;
  PictureShapes shapes_;
  InkPiecesCache ink_;
  bool shaped_ = true;
  bool drawing_ = false;
  bool on_screen_ = true;
  int width_ = 0, height_ = 0;
  std::vector<Rect2D> clips_;
  QuadBatches batches_{text_};
  std::vector<Vertex> vertices_;
  std::vector<std::uint32_t> indices_;
  unsigned vao_ = 0, vbo_ = 0, ibo_ = 0;
  unsigned sampler_linear_ = 0, sampler_mip_ = 0, sampler_nearest_ = 0;
};

}  // namespace engine::render
