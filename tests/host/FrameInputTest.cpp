// The input a run plays into its frames: taps as a finger makes them, presses on the frame
// they are due in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "host/PressPlayer.h"
#include "host/TapPlayer.h"

namespace kiln::host {
namespace {

constexpr double kFrame = 1.0 / 60;

// One frame's touches as text: "down 10,710 up 10,710".
std::string Text(const std::vector<TapPlayer::Touch>& touches) {
  std::string s;
  for (const auto& t : touches) {
    if (!s.empty()) s += ' ';
    s += t.kind == TapPlayer::Touch::Kind::kDown ? "down " : "up ";
    s += std::to_string(static_cast<int>(t.at.x)) + "," + std::to_string(static_cast<int>(t.at.y));
  }
  return s;
}

TEST(TapPlayerTest, ATapIsDownOnTheFrameItIsDueInAndUpOnTheNext) {
  // Two taps at the same time and one on a frame's time exactly (reached by summing frames,
  // so a hair short of it); pixels counted from the top of a 720-pixel screen.
  TapPlayer taps({{10, 10, 2 * kFrame}, {20, 700, 2 * kFrame}, {30, 0, 4 * kFrame}});
  const std::vector<std::string> expected = {
      "", "", "down 10,710 down 20,20", "up 10,710 up 20,20", "down 30,720", "up 30,720", "", "",
  };
  double now = 0;
  for (std::size_t frame = 0; frame < expected.size(); ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(Text(taps.Due(now, 720)), expected[frame]);
    now += kFrame;
  }
  for (std::size_t tap = 0; tap < 3; ++tap) EXPECT_EQ(taps.state(tap), TapPlayer::State::kDone);
}

TEST(TapPlayerTest, ATapDueLongAgoStillTakesTwoFrames) {
  // The first frame of a run may start after a tap's time (a slow scene load on the wall
  // clock): the finger still comes down and goes up on frames of their own.
  TapPlayer taps({{5, 5, 0}});
  EXPECT_EQ(Text(taps.Due(3.0, 100)), "down 5,95");
  EXPECT_EQ(taps.state(0), TapPlayer::State::kDown);
  EXPECT_EQ(Text(taps.Due(3.0, 100)), "up 5,95");
  EXPECT_EQ(Text(taps.Due(3.1, 100)), "");
}

class PressPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::SetStderrLogging(false); }
  void TearDown() override { engine::SetStderrLogging(true); }

  // Steps `frames` frames (the first at 1/60 s) with the presses applied at each frame's
  // start, as the run does: what the frame's hooks then see of the back key, frame by frame
  // (D: down in this frame, H: held, .: up).
  std::string Run(PressPlayer& presses, int frames) {
    std::string seen;
    world.onFrameStart.Add([&] {
      presses.Apply(world);
      seen += world.input().GetKeyDown(engine::Key::kBack) ? 'D'
              : world.input().GetKey(engine::Key::kBack)   ? 'H'
                                                           : '.';
    });
    for (int i = 0; i < frames; ++i) world.Step(kFrame);
    return seen;
  }

  engine::World world;
};

TEST_F(PressPlayerTest, AKeyIsHeldForTheFrameItIsDueInOnly) {
  PressPlayer presses({{"key:back", 2 * kFrame}, {"key:escape", 4 * kFrame}});
  EXPECT_EQ(Run(presses, 7), ".D.D...");
  EXPECT_EQ(presses.state(0), PressPlayer::State::kDone);
  EXPECT_EQ(presses.state(1), PressPlayer::State::kDone);
}

TEST_F(PressPlayerTest, AButtonIsPressedOnceAndAMissingOneIsPassedOver) {
  engine::GameObject* canvas = world.CreateGameObject("Canvas");
  engine::GameObject* go = world.CreateGameObject("Go", &canvas->transform());
  int clicks = 0;
  go->AddComponent<engine::ui::Button>()->onClickCallbacks.Add([&] { ++clicks; });
  PressPlayer presses({{"Canvas/Nowhere", 0}, {"key:nope", 0}, {"Canvas/Go", kFrame}});
  Run(presses, 5);
  EXPECT_EQ(clicks, 1);
  for (std::size_t p = 0; p < 3; ++p) EXPECT_EQ(presses.state(p), PressPlayer::State::kDone);
}

}  // namespace
}  // namespace kiln::host
