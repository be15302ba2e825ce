#include "engine/render/Draw2D.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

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

// Plain-colour quads up to this many pixels join the text page's batch (sampling its white
// block); larger ones draw in batches of their own without a texture fetch, which costs
// the software rasteriser half as much per pixel as a textured one.
constexpr int kPlainOnPagePixels = 4096;

// Quads smaller than this are drawn as they are rather than through their picture's shape.
constexpr float kShapedPixels = 4096;

// One axis of a quad: where it starts on the canvas, how long it is, and the texel
// coordinate (texture units times the picture's size) at either end.
struct Axis {
  float start, length, t0, t1;
  float TexelAt(float s) const { return t0 + (s - start) / length * (t1 - t0); }
  // The canvas span whose pixels sample only within texel coordinates [lo, hi]; empty
  // (second below first) when there is none.
  std::pair<float, float> Span(float lo, float hi) const {
    const float end = start + length;
    if (t1 == t0) return t0 >= lo && t0 <= hi ? std::pair{start, end} : std::pair{end, start};
    auto at = [&](float t) { return start + (t - t0) / (t1 - t0) * length; };
    const bool rising = t1 > t0;
    float a = std::isinf(lo) ? (rising ? start : end) : at(lo);
    float b = std::isinf(hi) ? (rising ? end : start) : at(hi);
    if (a > b) std::swap(a, b);
    return {std::max(a, start), std::min(b, end)};
  }
};

// The texel coordinates whose bilinear samples read only texels [first, last) of `count`,
// the edges clamping as the 2D sampler does.
std::pair<float, float> SampledOnly(int first, int last, int count) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  return {first == 0 ? -kInf : first + 0.5f, last == count ? kInf : last - 0.5f};
}

Color Times(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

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
  if (vao_ != 0) glDeleteVertexArrays(1, &vao_);
  if (vbo_ != 0) glDeleteBuffers(1, &vbo_);
  if (ibo_ != 0) glDeleteBuffers(1, &ibo_);
  if (sampler_linear_ != 0) glDeleteSamplers(1, &sampler_linear_);
  if (sampler_mip_ != 0) glDeleteSamplers(1, &sampler_mip_);
  if (sampler_nearest_ != 0) glDeleteSamplers(1, &sampler_nearest_);
  vao_ = vbo_ = ibo_ = sampler_linear_ = sampler_mip_ = sampler_nearest_ = 0;
  drawing_ = false;
}

void Draw2D::Begin(const RenderTargetRef& target) {
  if (auto* s = renderer_.signature(); s && s->Canvas(target)) return;
  if (vao_ == 0) return;
  if (drawing_) End();
  renderer_.BindTarget(target, width_, height_);
  on_screen_ = !target;
  glViewport(0, 0, width_, height_);
  drawing_ = true;
  clips_.clear();
  vertices_.clear();
  indices_.clear();
  ResetBatches();
}

void Draw2D::End() {
  if (auto* s = renderer_.signature(); s && s->Passive()) return;
  if (!drawing_) return;
  Flush();
  glDisable(GL_SCISSOR_TEST);
  glBindSampler(0, 0);
  drawing_ = false;
  shapes_.Prune();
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

UvRect Draw2D::Bind(const PictureRef& picture, const UvRect& uv, const Rect2D& r,
                    const Color& color, bool share_page, bool texel_exact) {
  target_ = -1;
  // The pixels the quad can touch: those whose centres may fall inside it, within the clip.
  Rect2D clip{0, 0, static_cast<float>(width_), static_cast<float>(height_)};
  if (!clips_.empty()) clip = Intersect(clip, clips_.back());
  // A frame drawn in part draws nothing outside its damage (GL pixels, origin bottom-left).
  if (const auto& damage = renderer_.damage(); damage && on_screen_) {
    clip = Intersect(clip, Rect2D{static_cast<float>(damage->x),
                                  static_cast<float>(height_ - damage->y - damage->height),
                                  static_cast<float>(damage->width),
                                  static_cast<float>(damage->height)});
  }
  const float fx0 = std::max(r.x, clip.x), fy0 = std::max(r.y, clip.y);
  const float fx1 = std::min(r.x + r.width, clip.x + clip.width);
  const float fy1 = std::min(r.y + r.height, clip.y + clip.height);
  // Also false for coordinates that are not numbers.
  if (!(fx0 < fx1 && fy0 < fy1)) return uv;
  const int x0 = static_cast<int>(std::floor(fx0)), y0 = static_cast<int>(std::floor(fy0));
  const int x1 = static_cast<int>(std::ceil(fx1)), y1 = static_cast<int>(std::ceil(fy1));
  if (x0 >= x1 || y0 >= y1) return uv;
  const int columns = (width_ + kCell - 1) / kCell, rows = (height_ + kCell - 1) / kCell;
  if (columns != cover_columns_ || rows != cover_rows_) {
    cover_.assign(static_cast<size_t>(columns) * rows, 0);
    cover_columns_ = columns;
    cover_rows_ = rows;
    covered_row0_ = 0;
    covered_row1_ = -1;
  }
  const int c0 = x0 / kCell, c1 = (x1 - 1) / kCell, r0 = y0 / kCell, r1 = (y1 - 1) / kCell;
  // The last batch that drew in the quad's cells; an older batch takes the quad only when
  // no quad of the batches in between touches its pixels.
  const PixelBox box{x0, y0, x1, y1};
  int barrier = 0;
  for (int row = r0; row <= r1; ++row) {
    const int* cells = &cover_[static_cast<size_t>(row) * columns];
    for (int c = c0; c <= c1; ++c) barrier = std::max(barrier, cells[c]);
  }
  // Quads of a see-through colour batch apart from those of a solid one, so that these
  // can draw without blending.
  const bool see_through = color.a < 1;
  auto last_of = [&](const Picture* p, bool translucent) {
    auto it = latest_.find({p, translucent});
    return it == latest_.end() ? -1 : it->second;
  };
  auto fits = [&](int b) {
    return b >= 0 && (b + 1 >= barrier || NothingBetween(b, barrier, box));
  };
  int batch = last_of(picture.get(), see_through);
  if (!fits(batch)) batch = -1;
  UvRect out = uv;
  const bool small = static_cast<long>(x1 - x0) * (y1 - y0) <= kPlainOnPagePixels;
  if (!picture && small && share_page && text_.page()) {
    // A plain colour samples the page's white block as well as the white texture.
    const int on_page =
        std::max(last_of(text_.page().get(), false), last_of(text_.page().get(), true));
    if (on_page > batch && fits(on_page)) {
      batch = on_page;
      const float w = static_cast<float>(text_.page()->width);
      const float h = static_cast<float>(text_.page()->height);
      const float u = TextRenderer::kWhiteBlock * 0.5f / w;
      const float v = 1 - TextRenderer::kWhiteBlock * 0.5f / h;
      out = {u, v, u, v};
      texel_exact = true;  // the middle of a white block: white either way
    }
  }
  if (batch < 0) batch = NewBatch(picture, see_through);
  for (int row = r0; row <= r1; ++row) {
    int* cells = &cover_[static_cast<size_t>(row) * columns];
    for (int c = c0; c <= c1; ++c) cells[c] = std::max(cells[c], batch + 1);
  }
  Batch& b = batches_[batch];
  b.texel_exact = (b.boxes.empty() || b.texel_exact) && texel_exact;
  if (b.boxes.empty()) {
    b.bounds = box;
  } else {
    b.bounds = {std::min(b.bounds.x0, x0), std::min(b.bounds.y0, y0), std::max(b.bounds.x1, x1),
                std::max(b.bounds.y1, y1)};
  }
  b.boxes.push_back(box);
  covered_row0_ = covered_row1_ < 0 ? r0 : std::min(covered_row0_, r0);
  covered_row1_ = std::max(covered_row1_, r1);
  target_ = batch;
  return out;
}

int Draw2D::NewBatch(const PictureRef& picture, bool see_through) {
  if (batch_count_ == batches_.size()) batches_.emplace_back();
  batches_[batch_count_].picture = picture;
  const int index = static_cast<int>(batch_count_++);
  latest_[{picture.get(), see_through}] = index;
  return index;
}

bool Draw2D::NothingBetween(int batch, int barrier, const PixelBox& box) const {
  auto overlap = [](const PixelBox& a, const PixelBox& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
  };
  int budget = 256;
  for (int i = barrier - 1; i > batch; --i) {
    const Batch& other = batches_[i];
    if (!overlap(other.bounds, box)) continue;
    for (const PixelBox& b : other.boxes) {
      if (--budget < 0 || overlap(b, box)) return false;
    }
  }
  return true;
}

void Draw2D::ResetBatches() {
  for (size_t i = 0; i < batch_count_; ++i) {
    batches_[i].picture.reset();
    batches_[i].vertices.clear();
    batches_[i].indices.clear();
    batches_[i].boxes.clear();
  }
  batch_count_ = 0;
  target_ = -1;
  latest_.clear();
  if (covered_row1_ >= covered_row0_) {
    std::fill(cover_.begin() + static_cast<std::ptrdiff_t>(covered_row0_) * cover_columns_,
              cover_.begin() + static_cast<std::ptrdiff_t>(covered_row1_ + 1) * cover_columns_, 0);
  }
  covered_row0_ = 0;
  covered_row1_ = -1;
}

void Draw2D::AddQuad(const Rect2D& r, const UvRect& uv, const Color& color) {
  AddQuad(r, uv, {color, color, color, color});
}

void Draw2D::AddQuad(const Rect2D& r, const UvRect& uv, const std::array<Color, 4>& corners) {
  if (target_ < 0) return;
  std::vector<Vertex>& vertices = batches_[target_].vertices;
  const auto base = static_cast<std::uint32_t>(vertices.size());
  // Screen y grows downwards while v grows upwards.
  vertices.push_back({{r.x, r.y, 0}, {uv.u0, uv.v1}, corners[0]});
  vertices.push_back({{r.x + r.width, r.y, 0}, {uv.u1, uv.v1}, corners[1]});
  vertices.push_back({{r.x + r.width, r.y + r.height, 0}, {uv.u1, uv.v0}, corners[2]});
  vertices.push_back({{r.x, r.y + r.height, 0}, {uv.u0, uv.v0}, corners[3]});
  batches_[target_].indices.insert(batches_[target_].indices.end(),
                                   {base, base + 1, base + 2, base, base + 2, base + 3});
}

void Draw2D::AddFan(const std::vector<Vec2>& points, const Rect2D& r, const UvRect& uv,
                    const Color& color) {
  // `points` are on the square [-1, 1]^2 with y up; the centre comes first.
  if (target_ < 0) return;
  std::vector<Vertex>& vertices = batches_[target_].vertices;
  std::vector<std::uint32_t>& indices = batches_[target_].indices;
  const auto base = static_cast<std::uint32_t>(vertices.size());
  for (Vec2 p : points) {
    const float fx = (p.x + 1) * 0.5f, fy = (p.y + 1) * 0.5f;
    vertices.push_back({{r.x + fx * r.width, r.y + (1 - fy) * r.height, 0},
                        {Lerp(uv.u0, uv.u1, fx), Lerp(uv.v0, uv.v1, fy)},
                        color});
  }
  for (std::uint32_t i = 1; i + 1 < points.size(); ++i)
    indices.insert(indices.end(), {base, base + i, base + i + 1});
}

void Draw2D::DrawRect(const Rect2D& rect, const Color& color) {
  Image2D image;
  image.rect = rect;
  image.color = color;
  DrawImage(image);
}

void Draw2D::DrawImage(const Image2D& image) {
  if (auto* s = renderer_.signature(); s && s->Image(image)) return;
  if (!drawing_ || renderer_.OutsideDamage(on_screen_)) return;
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
        AddFan(points, r, Bind(image.picture, uv, r, image.color), image.color);
        return;
      }
      break;
  }
  if (r.width <= 0 || r.height <= 0) return;
  if (image.picture && DrawShaped(image.picture, r, uv, image.color)) return;
  AddQuad(r, Bind(image.picture, uv, r, image.color), image.color);
}

bool Draw2D::DrawShaped(const PictureRef& picture, const Rect2D& r, const UvRect& uv,
                        const Color& color) {
  // Mipmaps and block compression sample other values than the picture's own texels.
  if (!shaped_ || !std::isfinite(r.width * r.height) || r.width * r.height < kShapedPixels ||
      picture->mipmaps || picture->empty() || renderer_.textures().IsCompressed(picture)) {
    return false;
  }
  const PictureShape& shape = shapes_.Of(picture);
  const auto w = static_cast<float>(picture->width), h = static_cast<float>(picture->height);
  // Across the canvas u goes from u0 to u1; down it v goes from v1 to v0.
  const Axis across{r.x, r.width, uv.u0 * w, uv.u1 * w};
  const Axis down{r.y, r.height, uv.v1 * h, uv.v0 * h};
  if (shape.gradient != PictureShape::Gradient::kNone) {
    const bool along_v = shape.gradient == PictureShape::Gradient::kAlongV;
    DrawGradient(shape, r, uv, color, along_v ? picture->height : picture->width);
    return true;
  }
  if (!shape.has_fill()) return false;
  const auto [ulo, uhi] = SampledOnly(shape.x0, shape.x1, picture->width);
  const auto [vlo, vhi] = SampledOnly(shape.y0, shape.y1, picture->height);
  const auto [x0, x1] = across.Span(ulo, uhi);
  const auto [y0, y1] = down.Span(vlo, vhi);
  if (x1 <= x0 || y1 <= y0 || (x1 - x0) * (y1 - y0) < kShapedPixels) return false;
  // Nine pieces, the middle one of one colour and the others drawn from the picture, with
  // shared edges so that every pixel is still drawn once.
  const float xs[4] = {r.x, x0, x1, r.x + r.width};
  const float ys[4] = {r.y, y0, y1, r.y + r.height};
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      const Rect2D piece{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
      if (piece.width <= 0 || piece.height <= 0) continue;
      if (i == 1 && j == 1) {
        const Color fill = Times(shape.fill, color);
        AddQuad(piece, Bind(nullptr, {}, piece, fill, /*share_page=*/false), fill);
        continue;
      }
      const UvRect part{across.TexelAt(xs[i]) / w, down.TexelAt(ys[j + 1]) / h,
                        across.TexelAt(xs[i + 1]) / w, down.TexelAt(ys[j]) / h};
      AddQuad(piece, Bind(picture, part, piece, color), color);
    }
  }
  return true;
}

void Draw2D::DrawGradient(const PictureShape& shape, const Rect2D& r, const UvRect& uv,
                          const Color& color, int texels) {
  // Between texel centres bilinear filtering runs straight from colour to colour, and the
  // knots are where the picture's own colours stop running straight: strips between their
  // centres, their ends coloured by the knots, draw the picture. Past the first and last
  // centres the colour stays (the sampler clamps).
  const bool along_v = shape.gradient == PictureShape::Gradient::kAlongV;
  const auto n = static_cast<float>(texels);
  const Axis axis = along_v ? Axis{r.y, r.height, uv.v1 * n, uv.v0 * n}
                            : Axis{r.x, r.width, uv.u0 * n, uv.u1 * n};
  auto colour_at = [&](float s) {
    const float t = axis.TexelAt(s) - 0.5f;
    const auto& k = shape.knots;
    if (!(t > static_cast<float>(k.front().texel))) return Times(k.front().color, color);
    for (std::size_t i = 1; i < k.size(); ++i) {
      if (t <= static_cast<float>(k[i].texel)) {
        const float f = (t - static_cast<float>(k[i - 1].texel)) /
                        static_cast<float>(k[i].texel - k[i - 1].texel);
        return Times(Lerp(k[i - 1].color, k[i].color, f), color);
      }
    }
    return Times(k.back().color, color);
  };
  const float end = axis.start + axis.length;
  std::vector<float> cuts{axis.start, end};
  if (axis.t1 != axis.t0) {
    for (const PictureShape::Knot& knot : shape.knots) {
      const float s = axis.start + (knot.texel + 0.5f - axis.t0) / (axis.t1 - axis.t0) * axis.length;
      if (s > axis.start && s < end) cuts.push_back(s);
    }
  }
  std::sort(cuts.begin(), cuts.end());
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    if (!(cuts[i + 1] > cuts[i])) continue;
    const Color a = colour_at(cuts[i]), b = colour_at(cuts[i + 1]);
    const Rect2D strip = along_v ? Rect2D{r.x, cuts[i], r.width, cuts[i + 1] - cuts[i]}
                                 : Rect2D{cuts[i], r.y, cuts[i + 1] - cuts[i], r.height};
    const Color solid = a.a < 1 ? a : b;  // the more see-through end decides the batch
    AddQuad(strip, Bind(nullptr, {}, strip, solid, /*share_page=*/false),
            along_v ? std::array{a, a, b, b} : std::array{a, b, b, a});
  }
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

template <typename EachRun>
void Draw2D::LayOut(const TextBlock& block, EachRun&& each) {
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
      const TextImage run_image = text_.Render(run.text, block.font, block.size, run.bold);
      const float advance =
          static_cast<float>(text_.MeasureWidth(run.text, block.font, block.size, run.bold));
      if (run_image.picture) {
        each(Rect2D{x + static_cast<float>(run_image.left), y + static_cast<float>(run_image.top),
                    static_cast<float>(run_image.width), static_cast<float>(run_image.height)},
             run_image);
      }
      x += advance;
    }
  }
}

Rect2D Draw2D::TextInk(const TextBlock& block) {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool any = false;
  LayOut(block, [&](const Rect2D& quad, const TextImage&) {
    x0 = any ? std::min(x0, quad.x) : quad.x;
    y0 = any ? std::min(y0, quad.y) : quad.y;
    x1 = any ? std::max(x1, quad.x + quad.width) : quad.x + quad.width;
    y1 = any ? std::max(y1, quad.y + quad.height) : quad.y + quad.height;
    any = true;
  });
  return {x0, y0, x1 - x0, y1 - y0};
}

void Draw2D::DrawText(const TextBlock& block) {
  if (auto* s = renderer_.signature(); s && s->Text(block, *this)) return;
  if (!drawing_ || block.text.empty() || block.color.a <= 0) return;
  if (renderer_.OutsideDamage(on_screen_)) return;
  LayOut(block, [&](const Rect2D& quad, const TextImage& run) {
    const auto pw = static_cast<float>(run.picture->width);
    const auto ph = static_cast<float>(run.picture->height);
    // Page rows go top first; v counts from the bottom.
    const UvRect uv{run.x / pw, 1 - (run.y + run.height) / ph, (run.x + run.width) / pw,
                    1 - run.y / ph};
    AddQuad(quad, Bind(run.picture, uv, quad, block.color, true, /*texel_exact=*/true),
            block.color);
  });
}

bool Draw2D::Opaque(const Batch& b) {
  for (const Vertex& v : b.vertices) {
    if (v.color.a < 1) return false;
  }
  // No picture samples the white texture.
  return !b.picture || renderer_.PictureIsOpaque(b.picture);
}

void Draw2D::Flush() {
  if (batch_count_ == 0) return;
  Rect2D clip{0, 0, static_cast<float>(width_), static_cast<float>(height_)};
  if (!clips_.empty()) clip = Intersect(clip, clips_.back());
  if (clip.width <= 0 || clip.height <= 0) {
    ResetBatches();
    return;
  }
  // One buffer for every batch; each batch is one draw of its own stretch of indices.
  vertices_.clear();
  indices_.clear();
  for (size_t i = 0; i < batch_count_; ++i) {
    const Batch& b = batches_[i];
    const auto base = static_cast<std::uint32_t>(vertices_.size());
    vertices_.insert(vertices_.end(), b.vertices.begin(), b.vertices.end());
    for (std::uint32_t index : b.indices) indices_.push_back(base + index);
  }
  if (indices_.empty()) {
    ResetBatches();
    return;
  }
  glEnable(GL_SCISSOR_TEST);
  const int x0 = static_cast<int>(std::floor(clip.x));
  const int x1 = static_cast<int>(std::ceil(clip.x + clip.width));
  const int y0 = static_cast<int>(std::floor(clip.y));
  const int y1 = static_cast<int>(std::ceil(clip.y + clip.height));
  const PixelRect cut = renderer_.Damaged({x0, height_ - y1, x1 - x0, y1 - y0}, on_screen_);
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
  size_t first = 0;
  bool blending = true;
  for (size_t i = 0; i < batch_count_; ++i) {
    const Batch& b = batches_[i];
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
    const Shader& shader = texture != renderer_.textures().white() ? textured : *textured.untextured;
    if (shader.program != program) {
      program = shader.program;
      glUseProgram(program);
      glUniformMatrix4fv(shader.mvp_location, 1, GL_FALSE, projection.m);
      glUniform4f(shader.color_location, 1, 1, 1, 1);
      glUniform1i(shader.texture_location, 0);
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    const bool mipmaps = b.picture && b.picture->mipmaps;
    glBindSampler(0, b.texel_exact ? sampler_nearest_ : mipmaps ? sampler_mip_ : sampler_linear_);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indices.size()), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(first * sizeof(std::uint32_t)));
    renderer_.CountDraw(static_cast<std::int64_t>(b.indices.size() / 3));
    first += b.indices.size();
  }
  glBindVertexArray(0);
  vertices_.clear();
  indices_.clear();
  ResetBatches();
}

}  // namespace engine::render
