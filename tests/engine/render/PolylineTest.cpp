#include <gtest/gtest.h>

#include "engine/render/Polyline.h"

namespace engine::render {
namespace {

TEST(Ribbon, WidthAcrossAndLengthAlong) {
  PolylineData line;
  line.points = {{0, 0, 0}, {3, 0, 0}, {3, 4, 0}};
  line.start_width = 0.5f;
  line.end_width = 1.5f;
  std::vector<Vertex> v;
  std::vector<std::uint32_t> idx;
  BuildRibbon(line, {0, 0, -10}, {0, 0, 1}, true, v, idx);
  ASSERT_EQ(v.size(), 8u);  // four a segment
  EXPECT_EQ(idx.size(), 12u);
  EXPECT_NEAR(Distance(v[0].position, v[1].position), 0.5f, 1e-5f);
  EXPECT_NEAR(Distance(v[6].position, v[7].position), 1.5f, 1e-5f);
  // u runs by length in world units whatever the width; the mitred corner keeps the
  // segment's own measure.
  EXPECT_FLOAT_EQ(v[0].uv.x, 0.0f);
  EXPECT_NEAR((v[2].uv.x + v[3].uv.x) / 2, 3.0f, 1e-5f);
  EXPECT_NEAR((v[6].uv.x + v[7].uv.x) / 2, 7.0f, 1e-5f);
  EXPECT_FLOAT_EQ(v[1].uv.y, 1.0f);
  // The ribbon is as wide at the bend as elsewhere: each corner lies half the width off
  // both segments.
  const float w_mid = Lerp(0.5f, 1.5f, 3.0f / 7.0f);
  EXPECT_NEAR(std::fabs(v[2].position.y), w_mid / 2, 1e-4f);
  EXPECT_NEAR(std::fabs(v[2].position.x - 3), w_mid / 2, 1e-4f);
  // Facing the camera: the ribbon lies in the view plane.
  for (const Vertex& x : v) EXPECT_NEAR(x.position.z, 0, 1e-5f);
}

TEST(Ribbon, PointCountRepeatsAndDegenerateLines) {
  std::vector<Vertex> v;
  std::vector<std::uint32_t> idx;
  PolylineData line;
  line.points = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  line.point_count = 3;  // only the first three are drawn; the repeat is dropped
  BuildRibbon(line, {0, 0, -10}, {0, 0, 1}, false, v, idx);
  EXPECT_EQ(v.size(), 4u);  // one segment
  for (const Vertex& x : v) EXPECT_TRUE(std::isfinite(x.position.x) && std::isfinite(x.position.y));

  v.clear();
  idx.clear();
  line.point_count = -1;
  line.points = {{1, 1, 1}, {1, 1, 1}};
  BuildRibbon(line, {0, 0, -10}, {0, 0, 1}, false, v, idx);
  EXPECT_TRUE(v.empty());
  line.points = {{0, 0, 0}, {0, 0, 5}};  // straight at the camera: still a finite ribbon
  BuildRibbon(line, {0, 0, -10}, {0, 0, 1}, false, v, idx);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_NEAR(Distance(v[0].position, v[1].position), 1.0f, 1e-5f);
  for (const Vertex& x : v) EXPECT_TRUE(std::isfinite(x.position.x) && std::isfinite(x.uv.x));
}

TEST(Ribbon, AppendsAfterExistingGeometry) {
  std::vector<Vertex> v(5);
  std::vector<std::uint32_t> idx;
  PolylineData line;
  line.points = {{0, 0, 0}, {1, 0, 0}};
  BuildRibbon(line, {0, 0, -10}, {0, 0, 1}, true, v, idx);
  ASSERT_EQ(idx.size(), 6u);
  for (auto i : idx) EXPECT_GE(i, 5u);
}

}  // namespace
}  // namespace engine::render
