#include "engine/render/PictureShape.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace engine::render {

namespace {

// The picture seen as the texture: texel (x, y) with row 0 at the bottom.
struct Texels {
  const Picture& p;
  std::uint32_t at(int x, int y) const {
    const int row = p.bottom_up ? y : p.height - 1 - y;
    std::uint32_t v;
    std::memcpy(&v, p.Pixel(x, row), 4);
    return p.alpha ? v : (v | 0xff000000u);  // no alpha channel samples as opaque
  }
  bool row_is(int y, int x0, int x1, std::uint32_t v) const {
    for (int x = x0; x < x1; ++x)
      if (at(x, y) != v) return false;
    return true;
  }
  bool column_is(int x, int y0, int y1, std::uint32_t v) const {
    for (int y = y0; y < y1; ++y)
      if (at(x, y) != v) return false;
    return true;
  }
};

Color ToColor(std::uint32_t v) {
  std::uint8_t c[4];
  std::memcpy(c, &v, 4);
  return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f};
}

// The fewest texels between which the colours run straight to within `kTolerance`, or
// none when that takes more than kMaxGradientRuns runs.
std::vector<PictureShape::Knot> Knots(const std::vector<std::uint32_t>& line) {
  // One step of the 8-bit colour: a gradient stored in whole steps is never exactly
  // straight, and what is drawn instead differs from the picture by a step or so, which
  // does not show.
  constexpr float kTolerance = 1.0f;
  auto channel = [&](std::size_t i, int c) {
    return static_cast<float>((line[i] >> (8 * c)) & 0xff);
  };
  auto straight = [&](std::size_t a, std::size_t b) {
    for (std::size_t i = a + 1; i < b; ++i) {
      const float f = static_cast<float>(i - a) / static_cast<float>(b - a);
      for (int c = 0; c < 4; ++c) {
        const float expected = channel(a, c) + (channel(b, c) - channel(a, c)) * f;
        if (std::fabs(channel(i, c) - expected) > kTolerance) return false;
      }
    }
    return true;
  };
  std::vector<PictureShape::Knot> knots{{0, ToColor(line[0])}};
  for (std::size_t a = 0; a + 1 < line.size();) {
    std::size_t b = a + 1;
    while (b + 1 < line.size() && straight(a, b + 1)) ++b;
    knots.push_back({static_cast<int>(b), ToColor(line[b])});
    if (static_cast<int>(knots.size()) > kMaxGradientRuns + 1) return {};
    a = b;
  }
  return knots;
}

}  // namespace

PictureShape ReadShape(const Picture& picture) {
  PictureShape shape;
  const int w = picture.width, h = picture.height;
  if (w <= 0 || h <= 0 || w > kMaxShapeSide || h > kMaxShapeSide ||
      picture.rgba.size() < static_cast<size_t>(w) * h * 4) {
    return shape;
  }
  const Texels t{picture};
  // Every row of one colour, or every column: a gradient, if it runs straight enough.
  bool rows = h > 1, columns = w > 1;
  for (int y = 0; y < h && rows; ++y) rows = t.row_is(y, 1, w, t.at(0, y));
  for (int x = 0; x < w && columns && !rows; ++x) columns = t.column_is(x, 1, h, t.at(x, 0));
  if (rows || columns) {
    std::vector<std::uint32_t> line;
    for (int i = 0; i < (rows ? h : w); ++i) line.push_back(rows ? t.at(0, i) : t.at(i, 0));
    shape.knots = Knots(line);
    if (!shape.knots.empty())
      shape.gradient = rows ? PictureShape::Gradient::kAlongV : PictureShape::Gradient::kAlongU;
    return shape;
  }
  // The rectangle of the centre texel's colour: grown from the centre a side at a time
  // while the next row or column is all that colour; first across the whole width or
  // height when that is possible (a rounded panel's inside spans it one way or the other).
  const std::uint32_t v = t.at(w / 2, h / 2);
  int x0 = w / 2, x1 = x0 + 1, y0 = h / 2, y1 = y0 + 1;
  auto grow = [&] {
    for (bool more = true; more;) {
      more = false;
      if (y0 > 0 && t.row_is(y0 - 1, x0, x1, v)) --y0, more = true;
      if (y1 < h && t.row_is(y1, x0, x1, v)) ++y1, more = true;
      if (x0 > 0 && t.column_is(x0 - 1, y0, y1, v)) --x0, more = true;
      if (x1 < w && t.column_is(x1, y0, y1, v)) ++x1, more = true;
    }
  };
  // Across first, then down; then down first, then across: the larger wins.
  auto widest = [&](bool across) {
    x0 = w / 2, x1 = x0 + 1, y0 = h / 2, y1 = y0 + 1;
    if (across) {
      while (x0 > 0 && t.at(x0 - 1, y0) == v) --x0;
      while (x1 < w && t.at(x1, y0) == v) ++x1;
    } else {
      while (y0 > 0 && t.at(x0, y0 - 1) == v) --y0;
      while (y1 < h && t.at(x0, y1) == v) ++y1;
    }
    grow();
    return std::array<int, 4>{x0, y0, x1, y1};
  };
  const auto a = widest(true), b = widest(false);
  auto area = [](const std::array<int, 4>& r) { return (r[2] - r[0]) * (r[3] - r[1]); };
  const auto& best = area(a) >= area(b) ? a : b;
  // A small inside saves too little for the pieces it takes.
  if (4 * area(best) < w * h) return shape;
  shape.x0 = best[0];
  shape.y0 = best[1];
  shape.x1 = best[2];
  shape.y1 = best[3];
  shape.fill = ToColor(v);
  const auto& other = &best == &a ? b : a;
  const bool inside =
      other[0] >= best[0] && other[1] >= best[1] && other[2] <= best[2] && other[3] <= best[3];
  if (!inside) {
    shape.cross_x0 = other[0];
    shape.cross_y0 = other[1];
    shape.cross_x1 = other[2];
    shape.cross_y1 = other[3];
  }
  return shape;
}

const PictureShape& PictureShapes::Of(const PictureRef& picture) {
  Entry& e = entries_[picture.get()];
  if (e.picture.lock() != picture || e.revision != picture->revision) {
    e.picture = picture;
    e.revision = picture->revision;
    e.shape = ReadShape(*picture);
  }
  return e.shape;
}

void PictureShapes::Prune() {
  std::erase_if(entries_, [](const auto& entry) { return entry.second.picture.expired(); });
}

}  // namespace engine::render
