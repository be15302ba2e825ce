/*
 * Does arithmetic on pixel rectangles and finds which pixels a box in space may cover.
 * ProjectedBounds errs on the large side: it rounds outward, adds a margin, and then uses
 * Intersect to stay inside the view.
 */
#include "engine/render/ScreenBounds.h"

#include <algorithm>
#include <cmath>

namespace engine::render {

bool Empty(const PixelRect& r) { return r.width <= 0 || r.height <= 0; }

PixelRect Union(const PixelRect& a, const PixelRect& b) {
  // An empty rectangle still has an x and y, which must not stretch the result.
  if (Empty(a)) return b;
  if (Empty(b)) return a;
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.width, b.x + b.width);
  const int y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.width, b.x + b.width);
  const int y1 = std::min(a.y + a.height, b.y + b.height);
  // Rectangles that do not meet get size zero, not a negative one: x spans 0..10 and 20..30 give
  // x0 = 20, x1 = 10 and width 0.
  return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

void SpaceBox::Add(const Vec3& p) {
  if (empty) {
    lo = hi = p;
    empty = false;
    return;
  }
  lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
  hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
}

PixelRect ProjectedBounds(const Mat4& mvp, const Vec3& lo, const Vec3& hi, const PixelRect& view) {
  float x0 = 1, y0 = 1, x1 = -1, y1 = -1;
  for (int corner = 0; corner < 8; ++corner) {
    // Bits 0, 1 and 2 of `corner` pick hi or lo for x, y and z: 5 is hi.x, lo.y, hi.z.
    const Vec3 p{corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z};
    const float x = mvp.at(0, 0) * p.x + mvp.at(0, 1) * p.y + mvp.at(0, 2) * p.z + mvp.at(0, 3);
    const float y = mvp.at(1, 0) * p.x + mvp.at(1, 1) * p.y + mvp.at(1, 2) * p.z + mvp.at(1, 3);
    // The test on w is negated so that a NaN w, which fails every comparison, also returns the
    // whole view.
    const float w = mvp.at(3, 0) * p.x + mvp.at(3, 1) * p.y + mvp.at(3, 2) * p.z + mvp.at(3, 3);
    // Behind the eye the projection turns over; anything may be covered then.
    if (!(w > 1e-6f) || !std::isfinite(x) || !std::isfinite(y)) return view;
    x0 = std::min(x0, x / w);
    y0 = std::min(y0, y / w);
    x1 = std::max(x1, x / w);
    y1 = std::max(y1, y / w);
  }
  // Clamping first keeps far-off corners from overflowing the int casts below. With origin 0 and
  // size 200, ndc 0.5 gives 150 and ndc 7 gives 200.
  auto pixel = [](float ndc, int origin, int size) {
    return origin + (std::clamp(ndc, -1.0f, 1.0f) + 1) * 0.5f * static_cast<float>(size);
  };
  const int px0 = static_cast<int>(std::floor(pixel(x0, view.x, view.width))) - 1;
  const int py0 = static_cast<int>(std::floor(pixel(y0, view.y, view.height))) - 1;
  const int px1 = static_cast<int>(std::ceil(pixel(x1, view.x, view.width))) + 1;
  const int py1 = static_cast<int>(std::ceil(pixel(y1, view.y, view.height))) + 1;
  return Intersect({px0, py0, px1 - px0, py1 - py0}, view);
}

}  // namespace engine::render
