/*
 * Checks how the module adapts to the screen: the ratio texts, the camera position chosen for a
 * ratio, the target frame rate, and a view moved by keys between limits taken from the screen
 * edges. Screen and Application keep their state for the whole process, so the fixture resets both
 * before each test, while the world is new each time. Components do their set-up in the first
 * frame, so a test sets the screen size first, then adds the component and steps the world.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/app/Application.h"
#include "engine/app/Screen.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/SceneCamera.h"
#include "module/common/AspectRatio.h"
#include "module/launch/KeepObjectInCameraView.h"
#include "module/launch/ScreenViewController.h"
#include "module/launch/SetTargetFramerate.h"

namespace kiln {
namespace {

using engine::Vec3;
using engine::app::Screen;

// The ratio comes back as a pair of floats; the casts drop any fraction, so 1080 by 1920 reads
// 9:16.
std::string RatioText(int x, int y) {
  auto [a, b] = AspectRatio::GetAspectRatio(x, y);
  return std::to_string(static_cast<int>(a)) + ":" + std::to_string(static_cast<int>(b));
}

// The match is approximate, not an exact reduction: 2048 by 2732 reduces to 512:683, but its
// quotient of 0.7496 is close enough to 0.75 to give 3:4.
TEST(AspectRatioTest, ScreenSizesGiveTheirRatioTexts) {
  struct Case {
    int x, y;
    const char* text;
  } cases[] = {{1080, 1920, "9:16"}, {720, 1280, "9:16"},  {1200, 1920, "5:8"},
               {1536, 2048, "3:4"},  {2048, 2732, "3:4"},  {1080, 2160, "1:2"},
               {1080, 2340, "6:13"}, {1080, 2280, "9:19"}, {640, 960, "2:3"},
               {1920, 1080, "16:9"}};
  for (const Case& c : cases) EXPECT_EQ(RatioText(c.x, c.y), c.text) << c.x << "x" << c.y;
}

// A height of 0 cannot serve as a divisor, so the pair comes back as zeros with a log message. For
// 1080 by 0 only the second value is checked.
TEST(AspectRatioTest, ZeroHeightGivesNoRatioInsteadOfLoopingForever) {
  engine::LogCapture log;
  auto [a, b] = AspectRatio::GetAspectRatio(0, 0);
  EXPECT_EQ(a, 0.0f);
  EXPECT_EQ(b, 0.0f);
  EXPECT_EQ(AspectRatio::GetAspectRatio(1080, 0).second, 0.0f);
  EXPECT_TRUE(log.Contains("screen height is 0"));
}

class DisplaySetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::SetStderrLogging(false);
    Screen::Reset();
    engine::app::Application::Reset();
  }
  void TearDown() override { Screen::Reset(); }
  engine::World world;
};

// The start position {3, 7, -9} shows which axes a band touches: at r = 2 only z differs from it,
// at 1.33 both y and z do, and between or above the bands none does.
TEST_F(DisplaySetupTest, CameraPositionFollowsTheAspectRatioTable) {
  struct Case {
    int w, h;
    Vec3 want;
  } cases[] = {
      {1080, 2340, {1, 7, -45}},      // r about 2.17
      {2340, 1080, {1, 7, -45}},      // the long side over the short side either way
      {1080, 1920, {0.5f, 7, -54}},   // r about 1.78
      {1080, 2160, {3, 7, -46.5f}},   // r = 2
      {1536, 2048, {3, 15, -77.5f}},  // r about 1.33
      {1440, 2160, {3, 7, -9}},       // r = 1.5: unchanged
      {1000, 1850, {3, 7, -9}},       // r = 1.85, between the 1.8 and 1.9 bands
      {1000, 2130, {3, 7, -9}},       // r = 2.13, between the 2.1 and 2.16 bands
      {1000, 2600, {3, 7, -9}},       // r = 2.6, above every band
  };
  for (const Case& c : cases) {
    Screen::SetSize(c.w, c.h);
    // Each case needs an object of its own, since the position is set in a component's first
    // frame. It is destroyed at the end of the case so that cameras do not pile up.
    auto* go = world.CreateGameObject("Camera");
    go->transform().SetPosition({3, 7, -9});
    auto* keep = go->AddComponent<KeepObjectInCameraView>();
    world.Step(0.016);  // the first frame positions it
    Vec3 p = go->transform().position();
    EXPECT_NEAR(p.x, c.want.x, 1e-5) << c.w << "x" << c.h;
    EXPECT_NEAR(p.y, c.want.y, 1e-5) << c.w << "x" << c.h;
    EXPECT_NEAR(p.z, c.want.z, 1e-5) << c.w << "x" << c.h;
    // Calling it again on the same screen changes nothing.
    keep->ChangeCameraPosition();
    EXPECT_NEAR(go->transform().position().z, c.want.z, 1e-5);
    world.DestroyImmediate(go);
  }
}

TEST_F(DisplaySetupTest, TargetFrameRateIsAppliedAtStartAndOnWrite) {
  auto* go = world.CreateGameObject("Rate");
  auto* rate = go->AddComponent<SetTargetFramerate>();
  // Adding the component changes nothing yet: -1 is the value after the reset. The first frame
  // applies the component's own 60, whereas the setter takes effect without another frame.
  EXPECT_EQ(engine::app::Application::targetFrameRate(), -1);
  world.Step(0.016);
  EXPECT_EQ(engine::app::Application::targetFrameRate(), 60);
  rate->set_targetFrameRate(30);
  EXPECT_EQ(rate->targetFrameRate(), 30);
  EXPECT_EQ(engine::app::Application::targetFrameRate(), 30);
}

class ScreenViewControllerTest : public DisplaySetupTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because it resets the screen and would undo the size set next.
    DisplaySetupTest::SetUp();
    Screen::SetSize(1280, 720);
    // 72 pixels per unit: screen x 0 is world x -8.889, x 1280 is +8.889.
    auto* cam = world.CreateGameObject("Main Camera");
    cam->tag = "MainCamera";
    cam->transform().SetPosition({0, 0, -10});
    auto* c = cam->AddComponent<engine::render::SceneCamera>();
    c->orthographic = true;
    // Half the visible height in world units, so 720 rows cover 10 units, 72 pixels each, and half
    // the width is 640 / 72 = 8.889.
    c->orthographicSize = 5;
    go = world.CreateGameObject("View");
    view = go->AddComponent<ScreenViewController>();
    view->speed = 10;
    // Margins are in pixels from their own edge. On the left, 568 lies 72 pixels before the centre
    // at 640, giving -1; on the right, 1280 - 496 = 784 lies 144 past it, giving +2.
    view->clampMarginMinX = 640 - 72;   // world x -1
    view->clampMarginMaxX = 640 - 144;  // world x +2
    // Works out the limits; with no key down the view stays at x 0.
    world.Step(0.1);
  }
  float X() const { return go->transform().position().x; }
  engine::GameObject* go = nullptr;
  ScreenViewController* view = nullptr;
};

// The limits differ in size as well as sign, so swapped margins would show.
TEST_F(ScreenViewControllerTest, LimitsComeFromTheScreenEdgesLessTheMargins) {
  EXPECT_NEAR(view->m_clampMinX, -1, 1e-4);
  EXPECT_NEAR(view->m_clampMaxX, 2, 1e-4);
}

TEST_F(ScreenViewControllerTest, KeysMoveWithinTheBandOvershootingByOneStep) {
  auto& input = world.input();
  input.Press(engine::Key::kD);
  for (int i = 0; i < 5; ++i) world.Step(0.1);  // one unit a frame
  // 0 -> 1 -> 2 -> 3 (overshoot: it was at 2, not above), then held at 3.
  EXPECT_NEAR(X(), 3, 1e-4);
  // The view stands at 3, past the upper limit, and A still moves it, because A is held back only
  // by the lower one.
  input.Press(engine::Key::kA);  // both held: A wins
  world.Step(0.1);
  EXPECT_NEAR(X(), 2, 1e-4);
  input.Release(engine::Key::kA);
  input.Release(engine::Key::kD);
  go->transform().SetPosition({-5, 0, 0});
  world.Step(0.1);  // nothing held: nothing moves, even outside the band
  EXPECT_NEAR(X(), -5, 1e-4);
  input.Press(engine::Key::kA);
  world.Step(0.1);  // below the band, A cannot push further
  EXPECT_NEAR(X(), -5, 1e-4);
  input.Release(engine::Key::kA);
  // D looks only at the upper limit, and -5 is below 2, so it can bring the view back towards the
  // band: -5 + 1 = -4.
  input.Press(engine::Key::kD);
  world.Step(0.1);
  EXPECT_NEAR(X(), -4, 1e-4);
}

}  // namespace
}  // namespace kiln
