#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Picture.h"

namespace engine::render {

// Where sampling a picture gives what a cheaper draw gives: a rectangle of texels of one
// colour (a panel's inside, which can be drawn without a texture), or rows (or columns)
// of one colour each that change along the picture in a few straight runs (a gradient,
// which vertex colours draw to within a step of the 8-bit colour). Texel coordinates are
// the texture's: row 0 is the picture's bottom row.
struct PictureShape {
  // Texels [x0, x1) x [y0, y1), all `fill`; empty when the picture has no such rectangle
  // worth drawing apart (a quarter of the picture at least).
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  Color fill;
  bool has_fill() const { return x1 > x0 && y1 > y0; }
  // A second rectangle of `fill` across the first: a rounded panel's inside is a cross of
  // one that spans the width and one that spans the height. Empty when there is none.
  int cross_x0 = 0, cross_y0 = 0, cross_x1 = 0, cross_y1 = 0;
  bool has_cross() const { return cross_x1 > cross_x0 && cross_y1 > cross_y0; }
  // A gradient along v (rows of one colour) or u (columns): the colour at a few texel
  // rows or columns, straight in between.
  enum class Gradient { kNone, kAlongV, kAlongU };
  struct Knot {
    int texel = 0;
    Color color;
  };
  Gradient gradient = Gradient::kNone;
  std::vector<Knot> knots;
};

// Reads the shape from the picture's pixels. Pictures larger than kMaxSide on a side, or
// without pixels, have none.
PictureShape ReadShape(const Picture& picture);
inline constexpr int kMaxShapeSide = 512;
// At most this many straight runs make a gradient.
inline constexpr int kMaxGradientRuns = 6;

// The shapes of the pictures drawn, read once per picture revision.
class PictureShapes {
 public:
  const PictureShape& Of(const PictureRef& picture);
  // Forgets pictures that are gone.
  void Prune();

 private:
  struct Entry {
    std::weak_ptr<Picture> picture;
    std::uint64_t revision = 0;
    PictureShape shape;
  };
  std::map<const Picture*, Entry> entries_;
};

}  // namespace engine::render
