#include "engine/render/Draw2D.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"

namespace engine::render {

namespace {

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
  const float m = std::max(std::fabs(c), std::fabs(s));
  return {c / m, s / m};
}

}  // namespace

Draw2D::Draw2D(Renderer& renderer, TextRenderer& text) : renderer_(renderer), text_(text) {}

Draw2D::~Draw2D() { Release(); }

bool Draw2D::Init() {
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
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  SetVertexLayout();
  glBindVertexArray(0);
  // UI pictures must not wrap around at their edges, whatever the 3D side set on them.
  glGenSamplers(1, &sampler_linear_);
  glSamplerParameteri(sampler_linear_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glGenSamplers(1, &sampler_mip_);
  glSamplerParameteri(sampler_mip_, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  for (unsigned s : {sampler_linear_, sampler_mip_}) {
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  return true;
}

void Draw2D::Release() {
  if (vao_ != 0) glDeleteVertexArrays(1, &vao_);
  if (vbo_ != 0) glDeleteBuffers(1, &vbo_);
  if (ibo_ != 0) glDeleteBuffers(1, &ibo_);
  if (sampler_linear_ != 0) glDeleteSamplers(1, &sampler_linear_);
  if (sampler_mip_ != 0) glDeleteSamplers(1, &sampler_mip_);
  vao_ = vbo_ = ibo_ = sampler_linear_ = sampler_mip_ = 0;
  drawing_ = false;
}

void Draw2D::Begin(const RenderTargetRef& target) {
  if (auto* s = renderer_.signature(); s && s->Canvas(target)) return;
  if (vao_ == 0) return;
  if (drawing_) End();
  renderer_.BindTarget(target, width_, height_);
  glViewport(0, 0, width_, height_);
  drawing_ = true;
  clips_.clear();
  vertices_.clear();
  indices_.clear();
  batch_ = {};
}

void Draw2D::End() {
  if (auto* s = renderer_.signature(); s && s->Passive()) return;
  if (!drawing_) return;
  Flush();
  glDisable(GL_SCISSOR_TEST);
  glBindSampler(0, 0);
  drawing_ = false;
}

void Draw2D::PushClip(const Rect2D& rect) {
  if (auto* s = renderer_.signature(); s && s->Clip(rect)) return;
  if (!drawing_) return;
  Flush();
  clips_.push_back(clips_.empty() ? rect : Intersect(clips_.back(), rect));
}

void Draw2D::PopClip() {
  if (auto* s = renderer_.signature(); s && s->Unclip()) return;
  if (!drawing_ || clips_.empty()) return;
  Flush();
  clips_.pop_back();
}

void Draw2D::Use(const PictureRef& picture) {
  if (picture == batch_.picture) return;
  Flush();
  batch_.picture = picture;
}

UvRect Draw2D::Bind(const PictureRef& picture, const UvRect& uv) {
  if (!picture && text_.IsPage(batch_.picture)) {
    // A plain colour samples the page's white block and stays in the text batch.
    const float w = static_cast<float>(batch_.picture->width);
    const float h = static_cast<float>(batch_.picture->height);
    const float u = TextRenderer::kWhiteBlock * 0.5f / w;
    const float v = 1 - TextRenderer::kWhiteBlock * 0.5f / h;
    return {u, v, u, v};
  }
  Use(picture);
  return uv;
}

void Draw2D::AddQuad(const Rect2D& r, const UvRect& uv, const Color& color) {
  const auto base = static_cast<std::uint32_t>(vertices_.size());
  // Screen y grows downwards while v grows upwards.
  vertices_.push_back({{r.x, r.y, 0}, {uv.u0, uv.v1}, color});
  vertices_.push_back({{r.x + r.width, r.y, 0}, {uv.u1, uv.v1}, color});
  vertices_.push_back({{r.x + r.width, r.y + r.height, 0}, {uv.u1, uv.v0}, color});
  vertices_.push_back({{r.x, r.y + r.height, 0}, {uv.u0, uv.v0}, color});
  indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void Draw2D::AddFan(const std::vector<Vec2>& points, const Rect2D& r, const UvRect& uv,
                    const Color& color) {
  // `points` are on the square [-1, 1]^2 with y up; the centre comes first.
  const auto base = static_cast<std::uint32_t>(vertices_.size());
  for (Vec2 p : points) {
    const float fx = (p.x + 1) * 0.5f, fy = (p.y + 1) * 0.5f;
    vertices_.push_back({{r.x + fx * r.width, r.y + (1 - fy) * r.height, 0},
                         {Lerp(uv.u0, uv.u1, fx), Lerp(uv.v0, uv.v1, fy)},
                         color});
  }
  for (std::uint32_t i = 1; i + 1 < points.size(); ++i)
    indices_.insert(indices_.end(), {base, base + i, base + i + 1});
}

void Draw2D::DrawRect(const Rect2D& rect, const Color& color) {
  Image2D image;
  image.rect = rect;
  image.color = color;
  DrawImage(image);
}

void Draw2D::DrawImage(const Image2D& image) {
  if (auto* s = renderer_.signature(); s && s->Image(image)) return;
  if (!drawing_) return;
  Rect2D r = image.rect;
  UvRect uv = image.uv;
  if (r.width <= 0 || r.height <= 0 || image.color.a <= 0) return;
  if (image.preserve_aspect && image.picture && !image.picture->empty()) {
    const float pw = image.picture->width * std::fabs(uv.u1 - uv.u0);
    const float ph = image.picture->height * std::fabs(uv.v1 - uv.v0);
    if (pw > 0 && ph > 0) {
      const float scale = std::min(r.width / pw, r.height / ph);
      const float w = pw * scale, h = ph * scale;
      r = {r.x + (r.width - w) * 0.5f, r.y + (r.height - h) * 0.5f, w, h};
    }
  }
  const float amount = Clamp01(image.fill.amount);
  switch (image.fill.method) {
    case FillMethod::kNone:
      break;
    case FillMethod::kHorizontal:
      if (image.fill.origin == 1) {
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
        r.y += r.height * (1 - amount);
        uv.v1 = Lerp(uv.v0, uv.v1, amount);
      }
      r.height *= amount;
      break;
    case FillMethod::kRadial360:
      if (amount <= 0) return;
      if (amount < 1) {
        static constexpr float kStart[4] = {-90, 0, 90, 180};  // bottom, right, top, left
        const float start = kStart[std::clamp(image.fill.origin, 0, 3)];
        const float sweep = 360 * amount * (image.fill.clockwise ? -1.0f : 1.0f);
        std::vector<Vec2> points{{0, 0}, OnSquare(start)};
        // The border bends only at the corners, so they are the only extra points needed.
        const float end = start + sweep;
        if (sweep > 0) {
          for (float c = 45 + 90 * (std::floor((start - 45) / 90) + 1); c < end; c += 90)
            points.push_back(OnSquare(c));
        } else {
          for (float c = 45 + 90 * (std::ceil((start - 45) / 90) - 1); c > end; c -= 90)
            points.push_back(OnSquare(c));
        }
        points.push_back(OnSquare(start + sweep));
        AddFan(points, r, Bind(image.picture, uv), image.color);
        return;
      }
      break;
  }
  if (r.width <= 0 || r.height <= 0) return;
  AddQuad(r, Bind(image.picture, uv), image.color);
}

int Draw2D::TextWidth(std::string_view text, const std::string& font, int size, bool bold,
                      bool rich_text) {
  int widest = 0;
  for (TextLine& line : TextRenderer::Split(text, rich_text)) {
    for (TextRun& run : line) run.bold = run.bold || bold;
    widest = std::max(widest, text_.MeasureLine(line, font, size));
  }
  return widest;
}

void Draw2D::DrawText(const TextBlock& block) {
  if (auto* s = renderer_.signature(); s && s->Text(block)) return;
  if (!drawing_ || block.text.empty() || block.color.a <= 0) return;
  std::vector<TextLine> lines = TextRenderer::Split(block.text, block.rich_text);
  const float skip = text_.LineHeight(block.font, block.size) * block.line_spacing;
  const float line_height = static_cast<float>(text_.FontHeight(block.font, block.size));
  const float total = skip * static_cast<float>(lines.size() - 1) + line_height;
  const int anchor = static_cast<int>(block.alignment);
  const int column = anchor % 3, row = anchor / 3;
  float top = block.rect.y;
  if (row == 1) top += (block.rect.height - total) * 0.5f;
  if (row == 2) top += block.rect.height - total;
  for (size_t i = 0; i < lines.size(); ++i) {
    TextLine& line = lines[i];
    for (TextRun& run : line) run.bold = run.bold || block.bold;
    const float width = static_cast<float>(text_.MeasureLine(line, block.font, block.size));
    float x = block.rect.x;
    if (column == 1) x += (block.rect.width - width) * 0.5f;
    if (column == 2) x += block.rect.width - width;
    // Whole pixels keep glyphs sharp.
    x = std::round(x);
    const float y = std::round(top + skip * static_cast<float>(i));
    for (const TextRun& run : line) {
      TextImage run_image = text_.Render(run.text, block.font, block.size, run.bold);
      const float advance =
          static_cast<float>(text_.MeasureWidth(run.text, block.font, block.size, run.bold));
      if (run_image.picture) {
        const auto pw = static_cast<float>(run_image.picture->width);
        const auto ph = static_cast<float>(run_image.picture->height);
        // Page rows go top first; v counts from the bottom.
        const UvRect uv{run_image.x / pw, 1 - (run_image.y + run_image.height) / ph,
                        (run_image.x + run_image.width) / pw, 1 - run_image.y / ph};
        Use(run_image.picture);
        AddQuad({x, y, static_cast<float>(run_image.width), static_cast<float>(run_image.height)},
                uv, block.color);
      }
      x += advance;
    }
  }
}

void Draw2D::Flush() {
  if (indices_.empty()) return;
  Rect2D clip{0, 0, static_cast<float>(width_), static_cast<float>(height_)};
  if (!clips_.empty()) clip = Intersect(clip, clips_.back());
  if (clip.width <= 0 || clip.height <= 0) {
    vertices_.clear();
    indices_.clear();
    return;
  }
  glEnable(GL_SCISSOR_TEST);
  const int x0 = static_cast<int>(std::floor(clip.x));
  const int x1 = static_cast<int>(std::ceil(clip.x + clip.width));
  const int y0 = static_cast<int>(std::floor(clip.y));
  const int y1 = static_cast<int>(std::ceil(clip.y + clip.height));
  glScissor(x0, height_ - y1, x1 - x0, y1 - y0);

  const Shader& shader = renderer_.shaders().Find(kUnlitTransparent);
  glUseProgram(shader.program);
  Mat4 projection =
      Mat4::Ortho(0, static_cast<float>(width_), static_cast<float>(height_), 0, -1, 1);
  glUniformMatrix4fv(shader.mvp_location, 1, GL_FALSE, projection.m);
  glUniform4f(shader.color_location, 1, 1, 1, 1);
  glUniform1i(shader.texture_location, 0);
  Renderer::ApplyBlend(BlendMode::kAlpha, false);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, renderer_.textures().Get(batch_.picture));
  const bool mipmaps = batch_.picture && batch_.picture->mipmaps;
  glBindSampler(0, mipmaps ? sampler_mip_ : sampler_linear_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
               vertices_.data(), GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(indices_.size() * sizeof(std::uint32_t)), indices_.data(),
               GL_STREAM_DRAW);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices_.size()), GL_UNSIGNED_INT, nullptr);
  renderer_.CountDraw(static_cast<std::int64_t>(indices_.size() / 3));
  glBindVertexArray(0);
  vertices_.clear();
  indices_.clear();
}

}  // namespace engine::render
