#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>

#include "engine/render/PictureShape.h"

namespace engine::render {
namespace {

// A picture whose texel (x, y), row 0 at the top as stored, is `texel(x, y)`.
Picture Painted(int w, int h, const std::function<std::array<std::uint8_t, 4>(int, int)>& texel) {
  Picture p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto c = texel(x, y);
      std::copy(c.begin(), c.end(), p.Pixel(x, y));
    }
  return p;
}

std::array<std::uint8_t, 4> Grey(int v) {
  const auto g = static_cast<std::uint8_t>(v);
  return {g, g, g, 255};
}

TEST(PictureShape, InsideOfOneColourIsFound) {
  // A two-texel rim with see-through corners around a white inside, rows 2..13 of 16.
  const Picture panel = Painted(20, 16, [](int x, int y) -> std::array<std::uint8_t, 4> {
    if ((x == 0 || x == 19) && (y == 0 || y == 15)) return {0, 0, 0, 0};
    if (x < 2 || y < 2 || x > 17 || y > 13) return {90, 90, 200, 255};
    return {255, 255, 255, 255};
  });
  const PictureShape shape = ReadShape(panel);
  ASSERT_TRUE(shape.has_fill());
  EXPECT_EQ(shape.gradient, PictureShape::Gradient::kNone);
  // Texture rows count from the bottom: stored rows 2..13 of 16 are rows 2..13 there too.
  EXPECT_EQ(shape.x0, 2);
  EXPECT_EQ(shape.x1, 18);
  EXPECT_EQ(shape.y0, 2);
  EXPECT_EQ(shape.y1, 14);
  EXPECT_EQ(shape.fill, Color(1, 1, 1, 1));
  EXPECT_FALSE(shape.has_cross());  // the rim goes all round
}

TEST(PictureShape, APanelWithoutARimIsACrossOfTwoRectangles) {
  // Only the 3x3 corners are see-through: the inside spans the height between them, and
  // the width between them.
  const Picture panel = Painted(20, 16, [](int x, int y) -> std::array<std::uint8_t, 4> {
    if ((x < 3 || x > 16) && (y < 3 || y > 12)) return {0, 0, 0, 0};
    return {255, 255, 255, 255};
  });
  const PictureShape shape = ReadShape(panel);
  ASSERT_TRUE(shape.has_fill());
  ASSERT_TRUE(shape.has_cross());
  // The larger one is the fill.
  EXPECT_EQ((std::array{shape.x0, shape.y0, shape.x1, shape.y1}), (std::array{3, 0, 17, 16}));
  EXPECT_EQ((std::array{shape.cross_x0, shape.cross_y0, shape.cross_x1, shape.cross_y1}),
            (std::array{0, 3, 20, 13}));
}

TEST(PictureShape, GradientsBecomeStraightRuns) {
  struct Case {
    const char* name;
    Picture picture;
    PictureShape::Gradient gradient;
    std::vector<int> knots;
  };
  const Case cases[] = {
      // Stored top row first: texture row 0 is the bottom, value 10 + 2 * 31.
      {"straight down",
       Painted(3, 32, [](int, int y) { return Grey(10 + 2 * y); }),
       PictureShape::Gradient::kAlongV,
       {0, 31}},
      {"rounded to whole steps",
       Painted(2, 40, [](int, int y) { return Grey(y * 7 / 3); }),
       PictureShape::Gradient::kAlongV,
       {0, 39}},
      {"bent across",
       Painted(30, 2, [](int x, int) { return Grey(x < 10 ? 4 * x : 50 - x); }),
       PictureShape::Gradient::kAlongU,
       {0, 10, 29}},
      {"too many bends",
       Painted(40, 1, [](int x, int) { return Grey(x % 4 < 2 ? 0 : 200); }),
       PictureShape::Gradient::kNone,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PictureShape shape = ReadShape(c.picture);
    EXPECT_EQ(shape.gradient, c.gradient);
    std::vector<int> knots;
    for (const auto& k : shape.knots) knots.push_back(k.texel);
    EXPECT_EQ(knots, c.knots);
  }
}

TEST(PictureShape, PicturesWithoutAShape) {
  // Texels all different, too large to read each frame, and no pixels at all.
  EXPECT_FALSE(
      ReadShape(Painted(16, 16, [](int x, int y) { return Grey(x * 16 + y); })).has_fill());
  const PictureShape big =
      ReadShape(Painted(kMaxShapeSide + 1, 2, [](int, int) { return Grey(7); }));
  EXPECT_FALSE(big.has_fill());
  EXPECT_EQ(big.gradient, PictureShape::Gradient::kNone);
  Picture empty;
  EXPECT_FALSE(ReadShape(empty).has_fill());
}

}  // namespace
}  // namespace engine::render
