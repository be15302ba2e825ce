#include "engine/render/ShapedQuads.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

namespace engine::render {

namespace {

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

void AddGradient(QuadBatches& batches, const PictureShape& shape, const Rect2D& r, const UvRect& uv,
                 const Color& color, int texels, const Rect2D& visible) {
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
      const float s =
          axis.start + (knot.texel + 0.5f - axis.t0) / (axis.t1 - axis.t0) * axis.length;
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
    batches.AddQuad(strip, batches.Bind(nullptr, {}, strip, solid, visible, /*share_page=*/false),
                    along_v ? std::array{a, a, b, b} : std::array{a, b, b, a});
  }
}

}  // namespace

bool AddShapedQuad(QuadBatches& batches, const PictureShape& shape, const PictureRef& picture,
                   const Rect2D& r, const UvRect& uv, const Color& color, const Rect2D& visible) {
  const auto w = static_cast<float>(picture->width), h = static_cast<float>(picture->height);
  // Across the canvas u goes from u0 to u1; down it v goes from v1 to v0.
  const Axis across{r.x, r.width, uv.u0 * w, uv.u1 * w};
  const Axis down{r.y, r.height, uv.v1 * h, uv.v0 * h};
  if (shape.gradient != PictureShape::Gradient::kNone) {
    const bool along_v = shape.gradient == PictureShape::Gradient::kAlongV;
    AddGradient(batches, shape, r, uv, color, along_v ? picture->height : picture->width, visible);
    return true;
  }
  if (!shape.has_fill()) return false;
  // The canvas rectangles whose pixels sample only texels of the fill colour: the fill's
  // and the cross's (empty: right below left or bottom above top).
  struct Span {
    float x0, x1, y0, y1;
    bool empty() const { return !(x1 > x0 && y1 > y0); }
    float area() const { return empty() ? 0 : (x1 - x0) * (y1 - y0); }
    bool holds(const Rect2D& p) const {
      return !empty() && p.x >= x0 && p.x + p.width <= x1 && p.y >= y0 && p.y + p.height <= y1;
    }
  };
  auto span_of = [&](int tx0, int tx1, int ty0, int ty1) {
    const auto [ulo, uhi] = SampledOnly(tx0, tx1, picture->width);
    const auto [vlo, vhi] = SampledOnly(ty0, ty1, picture->height);
    const auto [sx0, sx1] = across.Span(ulo, uhi);
    const auto [sy0, sy1] = down.Span(vlo, vhi);
    return Span{sx0, sx1, sy0, sy1};
  };
  const Span fill = span_of(shape.x0, shape.x1, shape.y0, shape.y1);
  Span cross{0, 0, 0, 0};
  if (shape.has_cross())
    cross = span_of(shape.cross_x0, shape.cross_x1, shape.cross_y0, shape.cross_y1);
  const Span both{std::max(fill.x0, cross.x0), std::min(fill.x1, cross.x1),
                  std::max(fill.y0, cross.y0), std::min(fill.y1, cross.y1)};
  if (fill.area() + cross.area() - both.area() < kShapedPixels) return false;
  // Pieces cut where the spans start and end, with shared edges so that every pixel is
  // still drawn once: those inside a span of one colour, the others drawn from the picture.
  std::vector<float> xs{r.x, r.x + r.width}, ys{r.y, r.y + r.height};
  for (const Span& s : {fill, cross}) {
    if (s.empty()) continue;
    xs.insert(xs.end(), {s.x0, s.x1});
    ys.insert(ys.end(), {s.y0, s.y1});
  }
  for (std::vector<float>* cuts : {&xs, &ys}) {
    std::sort(cuts->begin(), cuts->end());
    cuts->erase(std::unique(cuts->begin(), cuts->end()), cuts->end());
  }
  const Color plain = Times(shape.fill, color);
  for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
      const Rect2D piece{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
      if (piece.width <= 0 || piece.height <= 0) continue;
      if (fill.holds(piece) || cross.holds(piece)) {
        batches.AddQuad(
            piece, batches.Bind(nullptr, {}, piece, plain, visible, /*share_page=*/false), plain);
        continue;
      }
      const UvRect part{across.TexelAt(xs[i]) / w, down.TexelAt(ys[j + 1]) / h,
                        across.TexelAt(xs[i + 1]) / w, down.TexelAt(ys[j]) / h};
      batches.AddQuad(piece, batches.Bind(picture, part, piece, color, visible), color);
    }
  }
  return true;
}

}  // namespace engine::render
