// The 2D layer's draw calls: each image or text becomes quads in QuadBatches, and the
// batches are drawn with GL when the clip changes or the canvas ends.
#include "engine/render/Draw2D.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>
#include <utility>
#include <variant>

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShapedQuads.h"
#include "engine/render/TextLayout.h"

namespace engine::render {

namespace {

// Rectangles that don't meet give a zero size, never a negative one: x spans 0 to 10 and 20 to 25
// give x0 = 20, x1 = 10 and so width 0.
Rect2D Intersect(const Rect2D& a, const Rect2D& b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.width, b.x + b.width);
  const float y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

// A point on the border of the square [-1, 1]^2 in the direction of `degrees` (y up).
Vec2 OnSquare(float degrees) {
  const float a = degrees * kDeg2Rad;
  const float c = std::cos(a), s = std::sin(a);
  // Dividing by the larger component puts it at 1 or -1: 45 degrees gives (1, 1), 30 degrees about
  // (1, 0.58). Sine and cosine are never both zero, so neither is m.
  const float m = std::max(std::fabs(c), std::fabs(s));
  return {c / m, s / m};
}

}  // namespace

Draw2D::Draw2D(Renderer& renderer, TextRenderer& text) : renderer_(renderer), text_(text) {}

Draw2D::~Draw2D() { Release(); }

bool Draw2D::Init() {
  // Lets Init run again without leaking the earlier objects. If it then fails, vao_ stays 0,
  // StartCanvas refuses, and later draws are ignored.
  Release();
  if (!renderer_.ready()) {
    LogError("render: 2D drawing needs a ready renderer");
    return false;
  }
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // The element buffer binding is stored in the bound vertex array, so vao_ has to be bound first.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  SetVertexLayout();
  glBindVertexArray(0);
  // UI pictures must not wrap around at their edges, whatever the 3D side set on them.
  glGenSamplers(1, &sampler_linear_);
  glSamplerParameteri(sampler_linear_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  // This minifying filter reads the mipmap chain, so Flush picks the sampler only for pictures
  // that have one.
  glGenSamplers(1, &sampler_mip_);
  glSamplerParameteri(sampler_mip_, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  for (unsigned s : {sampler_linear_, sampler_mip_}) {
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  // Quads that put each texel on one pixel sample texel centres, where filtering gives the
  // texel itself: they read one texel a pixel instead of four.
  glGenSamplers(1, &sampler_nearest_);
  glSamplerParameteri(sampler_nearest_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glSamplerParameteri(sampler_nearest_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glSamplerParameteri(sampler_nearest_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(sampler_nearest_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return true;
}

void Draw2D::Release() {
  // Needs the GL context that made the objects. Zeroed names make a second call do nothing, and
  // quads still waiting are dropped by the next StartCanvas.
  if (vao_ != 0) glDeleteVertexArrays(1, &vao_);
  if (vbo_ != 0) glDeleteBuffers(1, &vbo_);
  if (ibo_ != 0) glDeleteBuffers(1, &ibo_);
  if (sampler_linear_ != 0) glDeleteSamplers(1, &sampler_linear_);
  if (sampler_mip_ != 0) glDeleteSamplers(1, &sampler_mip_);
  if (sampler_nearest_ != 0) glDeleteSamplers(1, &sampler_nearest_);
  vao_ = vbo_ = ibo_ = sampler_linear_ = sampler_mip_ = sampler_nearest_ = 0;
  drawing_ = false;
}

void Draw2D::Begin(const RenderTargetRef& target) { Submit(CanvasCall{target}); }

void Draw2D::End() { Submit(EndCanvasCall{}); }

void Draw2D::PushClip(const Rect2D& rect) { Submit(ClipCall{rect}); }

void Draw2D::PopClip() { Submit(UnclipCall{}); }

void Draw2D::DrawImage(Image2D image) { Submit(ImageCall{std::move(image)}); }

void Draw2D::DrawText(TextBlock block) { Submit(TextCall{std::move(block)}); }

void Draw2D::Submit(DrawCommand command) {
  // A recorded command is drawn when the list is played back through Apply. Until then StartCanvas
  // hasn't run, so width() and height() still tell the size of the canvas applied last.
  if (!renderer_.Record(command)) Apply(command);
}

void Draw2D::Apply(const DrawCommand& command) {
  // Calls that belong to the renderer, such as MeshCall, match no branch and are ignored.
  std::visit(
      [&](const auto& call) {
        using T = std::decay_t<decltype(call)>;
        if constexpr (std::is_same_v<T, CanvasCall>) {
          StartCanvas(call.target);
        } else if constexpr (std::is_same_v<T, EndCanvasCall>) {
          FinishCanvas();
        } else if constexpr (std::is_same_v<T, ClipCall>) {
          Clip(call.rect);
        } else if constexpr (std::is_same_v<T, UnclipCall>) {
          Unclip();
        } else if constexpr (std::is_same_v<T, ImageCall>) {
          Image(call.image, command.box);
        } else if constexpr (std::is_same_v<T, TextCall>) {
          Text(call.block, command.box);
        }
      },
      command.call);
}

void Draw2D::StartCanvas(const RenderTargetRef& target) {
  if (vao_ == 0) return;
  // A canvas begun before the last one ended finishes that one first, so that its waiting quads
  // reach their own target and not the new one.
  if (drawing_) FinishCanvas();
  renderer_.BindTarget(target, width_, height_);
  batches_.SetCanvas(width_, height_);
  on_screen_ = !target;
  glViewport(0, 0, width_, height_);
  drawing_ = true;
  clips_.clear();
  vertices_.clear();
  indices_.clear();
  batches_.Reset();
}

void Draw2D::FinishCanvas() {
  if (!drawing_) return;
  // Has to come while the scissor, the sampler and the target are still this canvas's.
  Flush();
  glDisable(GL_SCISSOR_TEST);
  // A bound sampler overrides the texture's own filter and wrap settings, so leaving it on unit 0
  // would change the 3D draws that follow.
  glBindSampler(0, 0);
  drawing_ = false;
  shapes_.Prune();
  ink_.Prune();
}

void Draw2D::Clip(const Rect2D& rect) {
  if (!drawing_) return;
  // Flush cuts all waiting quads with one scissor taken from the top of clips_, so they must go
  // out before the stack changes.
  Flush();
  // Each entry is already cut by those below it, so the top alone is the whole clip: {0, 0, 100,
  // 100} and then {50, 50, 100, 100} stores {50, 50, 50, 50}.
  clips_.push_back(clips_.empty() ? rect : Intersect(clips_.back(), rect));
}

void Draw2D::Unclip() {
  // An Unclip without a matching Clip does nothing.
  if (!drawing_ || clips_.empty()) return;
  Flush();
  clips_.pop_back();
}

Rect2D Draw2D::Visible() const {
  Rect2D clip{0, 0, static_cast<float>(width_), static_cast<float>(height_)};
  if (!clips_.empty()) clip = Intersect(clip, clips_.back());
  // A frame drawn in part draws nothing outside its damage (GL pixels, origin bottom-left).
  if (const auto& damage = renderer_.damage(); damage && on_screen_) {
    // Turns the damage's bottom-left origin into the canvas's top-left one: on a canvas 600 high,
    // damage at y 100 with height 50 starts at 600 - 100 - 50 = 450.
    clip = Intersect(clip,
                     Rect2D{static_cast<float>(damage->x),
                            static_cast<float>(height_ - damage->y - damage->height),
                            static_cast<float>(damage->width), static_cast<float>(damage->height)});
  }
  return clip;
}

void Draw2D::DrawRect(const Rect2D& rect, const Color& color) {
  // Without a picture or a fill, this becomes a plain quad in `color`, held or drawn like other
  // images.
  Image2D image;
  image.rect = rect;
  image.color = color;
  DrawImage(std::move(image));
}

void Draw2D::Image(const Image2D& image, const std::optional<PixelRect>& box) {
  if (!drawing_ || renderer_.OutsideDamage(box, on_screen_)) return;
  Rect2D r = image.rect;
  UvRect uv = image.uv;
  if (r.width <= 0 || r.height <= 0 || image.color.a <= 0) return;
  if (image.preserve_aspect && image.picture && !image.picture->empty()) {
    // The size in texels of the part shown; uv may run backwards to mirror the picture, hence the
    // absolute value.
    const float pw = image.picture->width * std::fabs(uv.u1 - uv.u0);
    const float ph = image.picture->height * std::fabs(uv.v1 - uv.v0);
    if (pw > 0 && ph > 0) {
      // A 200x100 picture in a 100x100 rectangle gets scale min(0.5, 1) = 0.5 and is drawn 100x50,
      // 25 pixels down.
      const float scale = std::min(r.width / pw, r.height / ph);
      const float w = pw * scale, h = ph * scale;
      r = {r.x + (r.width - w) * 0.5f, r.y + (r.height - h) * 0.5f, w, h};
    }
  }
  const float amount = Clamp01(image.fill.amount);
  // The straight fills cut the rectangle and the uv range by the same share, so the picture is
  // cropped and not squeezed.
  switch (image.fill.method) {
    case FillMethod::kNone:
      break;
    case FillMethod::kHorizontal:
      if (image.fill.origin == 1) {
        // Uses the full width, so it must come before the width is reduced. With width 100 and
        // amount 0.25, x moves by 75 and u0 goes from 0 to 0.75.
        r.x += r.width * (1 - amount);
        uv.u0 = Lerp(uv.u1, uv.u0, amount);
      } else {
        uv.u1 = Lerp(uv.u0, uv.u1, amount);
      }
      r.width *= amount;
      break;
    case FillMethod::kVertical:
      if (image.fill.origin == 1) {
        uv.v0 = Lerp(uv.v1, uv.v0, amount);
      } else {
        // Canvas y runs down and v runs up: a fill from the bottom moves the top edge down and
        // lowers v1, while one from the top keeps r.y and raises v0.
        r.y += r.height * (1 - amount);
        uv.v1 = Lerp(uv.v0, uv.v1, amount);
      }
      r.height *= amount;
      break;
    case FillMethod::kRadial360:
      if (amount <= 0) return;
      // A full circle is the whole rectangle, so it goes on to the plain quad below.
      if (amount < 1) {
        static constexpr float kStart[4] = {-90, 0, 90, 180};  // bottom, right, top, left
        const float start = kStart[std::clamp(image.fill.origin, 0, 3)];
        // OnSquare's angles grow anticlockwise, so a clockwise fill sweeps towards negative ones.
        const float sweep = 360 * amount * (image.fill.clockwise ? -1.0f : 1.0f);
        std::vector<Vec2> points{{0, 0}, OnSquare(start)};
        // The border bends only at the corners, so they are the only extra points needed.
        const float end = start + sweep;
        if (sweep > 0) {
          // Starts at the first corner strictly past `start`: from -90, floor(-1.5) + 1 = -1 gives
          // -45. Half a turn ends at 90 and adds -45 and 45.
          for (float c = 45 + 90 * (std::floor((start - 45) / 90) + 1); c < end; c += 90)
            points.push_back(OnSquare(c));
        } else {
          // The same going down: from -90, ceil(-1.5) - 1 = -2 gives -135, and half a turn adds
          // -135 and -225.
          for (float c = 45 + 90 * (std::ceil((start - 45) / 90) - 1); c > end; c -= 90)
            points.push_back(OnSquare(c));
        }
        points.push_back(OnSquare(start + sweep));
        // The rectangle and uv stay whole here, since the fan's outline does the cutting.
        batches_.AddFan(points, r, batches_.Bind(image.picture, uv, r, image.color, Visible()),
                        image.color);
        return;
      }
      break;
  }
  // Catches straight fills with amount 0.
  if (r.width <= 0 || r.height <= 0) return;
  if (image.picture && DrawShaped(image.picture, r, uv, image.color)) return;
  batches_.AddQuad(r, batches_.Bind(image.picture, uv, r, image.color, Visible()), image.color);
}

bool Draw2D::DrawShaped(const PictureRef& picture, const Rect2D& r, const UvRect& uv,
                        const Color& color) {
  // Mipmaps and block compression sample other values than the picture's own texels.
  if (!shaped_ || !std::isfinite(r.width * r.height) || r.width * r.height < kShapedPixels ||
      picture->mipmaps || picture->empty() || renderer_.textures().IsCompressed(picture)) {
    return false;
  }
  return AddShapedQuad(batches_, shapes_.Of(picture), picture, r, uv, color, Visible());
}

int Draw2D::TextWidth(std::string_view text, const std::string& font, int size, bool bold,
                      bool rich_text) {
  // The qualifier is needed because the member of the same name hides the free function.
  return render::TextWidth(text_, text, font, size, bold, rich_text);
}

Rect2D Draw2D::TextInk(const TextBlock& block) { return render::TextInk(text_, block); }

void Draw2D::Text(const TextBlock& block, const std::optional<PixelRect>& box) {
  if (!drawing_ || block.text.empty() || block.color.a <= 0) return;
  if (renderer_.OutsideDamage(box, on_screen_)) return;
  LayOutText(text_, block, [&](const Rect2D& quad, const TextImage& run) {
    // As floats, these keep the uv divisions below from being integer ones.
    const auto pw = static_cast<float>(run.picture->width);
    const auto ph = static_cast<float>(run.picture->height);
    // Each texel of the run lands on one pixel: the pieces with ink draw all it changes.
    for (const PixelRect& piece : ink_.Of(run.picture, {run.x, run.y, run.width, run.height})) {
      // A piece keeps its offset within the run: one at x 40 in a run at x 32 is drawn 8 pixels
      // right of the quad's left edge.
      const Rect2D r{quad.x + static_cast<float>(piece.x - run.x),
                     quad.y + static_cast<float>(piece.y - run.y), static_cast<float>(piece.width),
                     static_cast<float>(piece.height)};
      // Page rows go top first; v counts from the bottom.
      const UvRect uv{piece.x / pw, 1 - (piece.y + piece.height) / ph, (piece.x + piece.width) / pw,
                      1 - piece.y / ph};
      // texel_exact makes Flush read this batch with sampler_nearest_.
      batches_.AddQuad(
          r, batches_.Bind(run.picture, uv, r, block.color, Visible(), true, /*texel_exact=*/true),
          block.color);
    }
  });
}

// One vertex with alpha below 1 is enough to have the whole batch blended.
bool Draw2D::Opaque(const QuadBatches::Batch& b) {
  for (const Vertex& v : b.vertices) {
    if (v.color.a < 1) return false;
  }
  // No picture samples the white texture.
  return !b.picture || renderer_.PictureIsOpaque(b.picture);
}

void Draw2D::Flush() {
  if (batches_.count() == 0) return;
  // Damage is left out here, as Damaged applies it to the scissor below.
  Rect2D clip{0, 0, static_cast<float>(width_), static_cast<float>(height_)};
  if (!clips_.empty()) clip = Intersect(clip, clips_.back());
  if (clip.width <= 0 || clip.height <= 0) {
    // Nothing can show, but the quads must still go, or they would turn up under the next clip.
    batches_.Reset();
    return;
  }
  // One buffer for every batch; each batch is one draw of its own stretch of indices.
  vertices_.clear();
  indices_.clear();
  for (size_t i = 0; i < batches_.count(); ++i) {
    const QuadBatches::Batch& b = batches_[i];
    // A batch's indices count from its own first vertex: after a batch of 4 vertices, the next
    // one's index 0 becomes 4.
    const auto base = static_cast<std::uint32_t>(vertices_.size());
    vertices_.insert(vertices_.end(), b.vertices.begin(), b.vertices.end());
    for (std::uint32_t index : b.indices) indices_.push_back(base + index);
  }
  if (indices_.empty()) {
    batches_.Reset();
    return;
  }
  glEnable(GL_SCISSOR_TEST);
  // Rounds outwards to keep pixels the clip covers in part: 10.4 to 20.2 becomes 10 to 21.
  const int x0 = static_cast<int>(std::floor(clip.x));
  const int x1 = static_cast<int>(std::ceil(clip.x + clip.width));
  const int y0 = static_cast<int>(std::floor(clip.y));
  const int y1 = static_cast<int>(std::ceil(clip.y + clip.height));
  // glScissor counts y from the bottom, so the clip's lower edge y1 gives the start: height_ - y1.
  const PixelRect cut = renderer_.Damaged({x0, height_ - y1, x1 - x0, y1 - y0}, on_screen_);
  // GL rejects a negative size and would keep the previous scissor.
  glScissor(cut.x, cut.y, std::max(cut.width, 0), std::max(cut.height, 0));

  const Mat4 projection =
      Mat4::Ortho(0, static_cast<float>(width_), static_cast<float>(height_), 0, -1, 1);
  const Shader& textured = renderer_.shaders().Find(kUnlitTransparent);
  unsigned program = 0;
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
               vertices_.data(), GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(indices_.size() * sizeof(std::uint32_t)), indices_.data(),
               GL_STREAM_DRAW);
  // Counts the indices drawn so far, which is where the next batch's stretch starts in the shared
  // buffer.
  size_t first = 0;
  bool blending = true;
  for (size_t i = 0; i < batches_.count(); ++i) {
    const QuadBatches::Batch& b = batches_[i];
    if (b.indices.empty()) continue;
    // Blending a fully opaque quad gives its own colour: such batches skip the read of
    // what is under them.
    const bool blend = !Opaque(b);
    if (i == 0 || blend != blending) {
      Renderer::ApplyBlend(blend ? BlendMode::kAlpha : BlendMode::kOpaque, false);
      glDepthMask(GL_FALSE);
      blending = blend;
    }
    const unsigned texture = renderer_.textures().Get(b.picture);
    // Batches on the white texture use the variant without a texture read, so this shader must
    // have `untextured` set.
    const Shader& shader =
        texture != renderer_.textures().white() ? textured : *textured.untextured;
    // Uniforms belong to a program, so they are set again at each switch. Starting from 0 makes
    // the first batch drawn set them too.
    if (shader.program != program) {
      program = shader.program;
      glUseProgram(program);
      glUniformMatrix4fv(shader.mvp_location, 1, GL_FALSE, projection.m);
      glUniform4f(shader.color_location, 1, 1, 1, 1);
      glUniform1i(shader.texture_location, 0);
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    const bool mipmaps = b.picture && b.picture->mipmaps;
    // texel_exact wins over mipmaps.
    glBindSampler(0, b.texel_exact ? sampler_nearest_ : mipmaps ? sampler_mip_ : sampler_linear_);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indices.size()), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(first * sizeof(std::uint32_t)));
    renderer_.CountDraw(static_cast<std::int64_t>(b.indices.size() / 3));
    first += b.indices.size();
  }
  glBindVertexArray(0);
  // Clearing keeps the vectors' memory for the next flush.
  vertices_.clear();
  indices_.clear();
  batches_.Reset();
}

}  // namespace engine::render
