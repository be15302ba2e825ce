#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/InkPieces.h"

namespace engine::render {
namespace {

// A picture of `rows` (one string a row, top first): '#' is ink, '.' is see-through.
Picture Drawn(const std::vector<std::string>& rows) {
  Picture p(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) p.Pixel(x, y)[3] = rows[y][x] == '#' ? 200 : 0;
  return p;
}

bool Same(const PixelRect& a, const PixelRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(InkPieces, CutAtWideGapsAndTrimmedToTheirRows) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    PixelRect rect;
    std::vector<PixelRect> want;
  };
  const Case cases[] = {
      {"two words",
       {"..........", ".##....#..", ".##....##.", "........#."},
       {0, 0, 10, 4},
       {{1, 1, 2, 2}, {7, 1, 2, 3}}},
      // Two empty columns are not worth a piece of their own.
      {"narrow gap", {"#..#", "#..#"}, {0, 0, 4, 2}, {{0, 0, 4, 2}}},
      {"no ink", {"....", "...."}, {0, 0, 4, 2}, {}},
      // Only the rectangle is looked at; pieces are in the picture's pixels.
      {"part of the picture",
       {"#......#", "..#...#.", "........"},
       {1, 1, 6, 2},
       {{2, 1, 1, 1}, {6, 1, 1, 1}}},
      // A rectangle that is not all in the picture is drawn as it is.
      {"outside", {"#..", "..."}, {1, 0, 5, 2}, {{1, 0, 5, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<PixelRect> got = InkPieces(Drawn(c.rows), c.rect);
    ASSERT_EQ(got.size(), c.want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(Same(got[i], c.want[i])) << i;
  }
}

TEST(InkPieces, ManyDotsStayWithinTheLimitAndKeepAllInk) {
  std::string row;
  for (int i = 0; i < kMaxInkPieces * 2; ++i) row += "#....";
  const Picture p = Drawn({row});
  const std::vector<PixelRect> got = InkPieces(p, {0, 0, p.width, 1});
  ASSERT_EQ(got.size(), static_cast<std::size_t>(kMaxInkPieces));
  EXPECT_EQ(got.back().x + got.back().width, p.width - 4);  // up to the last dot
}

TEST(InkPieces, APictureWithoutPixelsIsDrawnWhole) {
  Picture p(8, 8);
  p.rgba.clear();  // dropped once uploaded
  const std::vector<PixelRect> got = InkPieces(p, {2, 2, 4, 4});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(Same(got[0], {2, 2, 4, 4}));
}

}  // namespace
}  // namespace engine::render
