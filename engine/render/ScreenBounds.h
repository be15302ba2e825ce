#pragma once

#include "engine/core/Math.h"
#include "engine/render/Camera.h"

namespace engine::render {

// Rectangles of screen pixels in GL's convention (origin at the bottom left), for what a
// draw call can touch.
bool Empty(const PixelRect& r);
PixelRect Union(const PixelRect& a, const PixelRect& b);
PixelRect Intersect(const PixelRect& a, const PixelRect& b);

// A box in space grown point by point.
struct SpaceBox {
  Vec3 lo, hi;
  bool empty = true;
  void Add(const Vec3& p);
};

// The pixels of `view` that the box [lo, hi] can cover once `mvp` takes it to clip space,
// with a pixel to spare on each side; all of `view` when part of the box is behind the
// eye (or not a number).
PixelRect ProjectedBounds(const Mat4& mvp, const Vec3& lo, const Vec3& hi, const PixelRect& view);

}  // namespace engine::render
