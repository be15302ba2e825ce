/*
 * Checks the mapping between world points and screen points, where x and y are pixels from the
 * bottom left and z is the distance along the view axis. Points worked out by hand pin both camera
 * kinds, and round trips add rotation and partial viewports. The matrices are held to the same
 * mapping, and the last test covers viewports that overrun the target or are empty.
 */
#include <gtest/gtest.h>

#include "engine/render/Camera.h"

namespace engine::render {
namespace {

void ExpectNear(Vec3 a, Vec3 b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(CameraMapping, KnownPointsOfAPerspectiveCamera) {
  CameraData c;
  c.field_of_view = 90;  // at distance d the view is 2d high
  c.position = {1, 2, 3};
  // Straight ahead lands in the middle, at its distance.
  ExpectNear(WorldToScreen(c, 200, 100, {1, 2, 13}), {100, 50, 10}, 1e-3f);
  // Top edge at distance 10 is 10 units up; the side edge 20 units across (aspect 2).
  ExpectNear(WorldToScreen(c, 200, 100, {1, 12, 13}), {100, 100, 10}, 1e-3f);
  ExpectNear(WorldToScreen(c, 200, 100, {21, 2, 13}), {200, 50, 10}, 1e-3f);
  // At distance 10 the view is 20 high and 40 wide, so pixel (0, 0) lies 20 left of the camera and
  // 10 below it: 1 - 20 = -19, 2 - 10 = -8, 3 + 10 = 13.
  ExpectNear(ScreenToWorld(c, 200, 100, {0, 0, 10}), {-19, -8, 13}, 1e-3f);
}

TEST(CameraMapping, KnownPointsOfAnOrthographicCamera) {
  CameraData c;
  c.orthographic = true;
  // Half the view height: 10 units over 100 pixels give 10 pixels per unit, so x = 5 lands at 50 +
  // 50 = 100.
  c.orthographic_size = 5;
  c.position = {0, 0, -10};
  ExpectNear(WorldToScreen(c, 100, 100, {5, -5, 0}), {100, 0, 10}, 1e-3f);
  // Depth does not change where a point lands.
  ExpectNear(WorldToScreen(c, 100, 100, {2.5f, 0, 40}), {75, 50, 50}, 1e-3f);
  ExpectNear(ScreenToWorld(c, 100, 100, {25, 75, 3}), {-2.5f, 2.5f, -7}, 1e-3f);
}

TEST(CameraMapping, ScreenAndWorldRoundTripUnderRotationAndViewport) {
  struct Case {
    bool ortho;
    Quat rotation;
    ViewportRect viewport;
  };
  const Case cases[] = {
      {false, Quat::Euler({30, 0, 0}), {0, 0, 1, 1}},
      {false, Quat::Euler({60, 45, 10}), {0.25f, 0.5f, 0.5f, 0.5f}},
      {true, Quat::Euler({90, 0, 0}), {0, 0, 1, 1}},
      {true, Quat::Euler({20, 200, 0}), {0.5f, 0, 0.5f, 1}},
  };
  for (const Case& k : cases) {
    CameraData c;
    c.orthographic = k.ortho;
    c.rotation = k.rotation;
    c.viewport = k.viewport;
    c.position = {3, 20, -7};
    // Pixels count over the whole 1280 x 720 target, so some of these points fall outside the
    // partial viewports; the mapping has to carry on past the viewport's edges without clamping.
    for (Vec3 s : {Vec3{0, 0, 1}, Vec3{640, 360, 25}, Vec3{1279, 719, 80}, Vec3{17, 500, 4}}) {
      Vec3 w = ScreenToWorld(c, 1280, 720, s);
      ExpectNear(WorldToScreen(c, 1280, 720, w), s, 2e-2f);
    }
  }
}

TEST(CameraMapping, MatricesAgreeWithTheMapping) {
  CameraData c;
  c.field_of_view = 50;
  c.position = {2, 5, -9};
  c.rotation = Quat::Euler({25, -30, 0});
  const Vec3 world{4, 1, 6};
  const Vec3 screen = WorldToScreen(c, 320, 240, world);
  const Vec3 ndc = (ProjectionMatrix(c, 320.0f / 240.0f) * ViewMatrix(c)).MultiplyPoint(world);
  EXPECT_NEAR((ndc.x + 1) * 160, screen.x, 1e-2f);
  EXPECT_NEAR((ndc.y + 1) * 120, screen.y, 1e-2f);
}

TEST(CameraMapping, ViewportPixelsClampToTheTarget) {
  CameraData c;
  // Across, -0.5 to 0.5 of 200 pixels is cut to 0..100; upwards, 0.25 to 2.25 of 100 is cut to
  // 25..100, which leaves 75.
  c.viewport = {-0.5f, 0.25f, 1.0f, 2.0f};
  PixelRect r = ViewportPixels(c, 200, 100);
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.width, 100);
  EXPECT_EQ(r.y, 25);
  EXPECT_EQ(r.height, 75);
  // An empty viewport maps everything to the camera instead of dividing by zero.
  c.viewport = {0.5f, 0.5f, 0, 0};
  Vec3 w = ScreenToWorld(c, 200, 100, {10, 10, 5});
  EXPECT_TRUE(std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(w.z));
}

}  // namespace
}  // namespace engine::render
