/*
 * Runs the ways out of the app and compares what they do with the exact list of host calls, or
 * with the state of the world when no host is involved. Each test attaches the recording bridge
 * before the call under test, unless a missing host is the case being tested. Class and method
 * names are read from the build settings, so the expected lines follow the configuration instead
 * of repeating it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "module/common/BuildSettings.h"
#include "module/launch/AppControllerBinding.h"
#include "tests/module/launch/LaunchTestSupport.h"

namespace kiln::test {
namespace {

using Lines = std::vector<std::string>;

class AppControllerBindingTest : public LaunchTest {
 protected:
  const std::string analytics_ = BuildSettings::Get("analyticsServiceClass");
  const std::string dispatcher_ = BuildSettings::Get("dispatcherActivityClass");
  const std::string quit_ = BuildSettings::Get("quitActivityMethod");
  RecordingBridge bridge_;
  engine::LogCapture log_;
};

struct GameCenterCase {
  const char* name;
  // An empty optional leaves the key unset, which is a different case from storing an empty
  // string.
  std::optional<std::string> game_id;
  // The id as it must appear in the link, after percent-encoding: & becomes %26, = becomes %3D and
  // # becomes %23.
  std::string link_id;
};
// Test names show the case name, not the bytes of the case.
void PrintTo(const GameCenterCase& c, std::ostream* os) { *os << c.name; }

class GameCenterTest : public AppControllerBindingTest,
                       public ::testing::WithParamInterface<GameCenterCase> {};

TEST_P(GameCenterTest, OpensTheLinkThenFinishesTheActivity) {
  const GameCenterCase& c = GetParam();
  // Stored before the call, because the link is built from the setting when the exit runs.
  if (c.game_id) engine::Settings().SetString("game_id", *c.game_id);
  engine::host::AttachBridge(&bridge_);

  AppControllerBinding::QuitToGameCenter();
  const std::string link = "qx-lgx-zt://feature/GT_GAME_CENTER?id=" + c.link_id;
  const std::string D = dispatcher_;
  // The handles show what was passed on: the activity is 1, the static call returns Intent 2, the
  // first dispatcher is 3 and starts that intent, and a second dispatcher, 4, finishes the
  // activity.
  EXPECT_EQ(bridge_.calls, (Lines{
                               "currentActivity",
                               "static " + analytics_ + ".openQXurl(Activity#1, \"" + link + "\")",
                               "new " + D + "()",
                               D + "#3.startIntent(Intent#2)",
                               "new " + D + "()",
                               D + "#4." + quit_ + "()",
                           }));
  EXPECT_TRUE(log_.Contains("QuitToGameCenter"));
}

INSTANTIATE_TEST_SUITE_P(
    GameIds, GameCenterTest,
    ::testing::Values(GameCenterCase{"Absent", std::nullopt, ""},
                      GameCenterCase{"Plain", "2023091000", "2023091000"},
                      // Cannot add a parameter or a fragment to the host's link.
                      GameCenterCase{"Reserved", "20&x=1#f", "20%26x%3D1%23f"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppControllerBindingTest, FailedLinkStillFinishesTheActivity) {
  // The bridge records the static call before it throws, so the call is still in the list. It
  // hands out no handle for it, which is why the dispatcher below is 2 and not 3.
  bridge_.fail_static = true;
  engine::host::AttachBridge(&bridge_);
  AppControllerBinding::QuitToGameCenter();
  EXPECT_TRUE(log_.Contains("QuitToGameCenter: the host call failed"));
  // No intent came back, so nothing is started; the activity is still finished.
  EXPECT_EQ(bridge_.calls, (Lines{
                               "currentActivity",
                               "static " + analytics_ + ".openQXurl(Activity#1, \"" +
                                   AppControllerBinding::GameCenterLink() + "\")",
                               "new " + dispatcher_ + "()",
                               dispatcher_ + "#2." + quit_ + "()",
                           }));
}

TEST_F(AppControllerBindingTest, GameCenterWithoutAHostQuits) {
  AppControllerBinding::QuitToGameCenter();
  EXPECT_TRUE(world.quitRequested());
}

TEST_F(AppControllerBindingTest, QuitKilnReturnsToTheLaunchSceneWithoutTellingTheHost) {
  engine::host::AttachBridge(&bridge_);
  world.LoadSceneImmediate(3);
  // The tracker reports its own page start on its first frame; only what QuitKiln does
  // counts here.
  world.Step(1.0 / 60);
  // Without this, calls made while the tracker scene started would make the empty check below
  // fail.
  bridge_.calls.clear();
  AppControllerBinding::QuitKiln();
  EXPECT_EQ(world.activeSceneIndex(), 3);  // only after the frame
  world.Step(1.0 / 60);
  EXPECT_EQ(world.activeSceneIndex(), 0);
  EXPECT_TRUE(bridge_.calls.empty());
  EXPECT_FALSE(world.quitRequested());
}

TEST_F(AppControllerBindingTest, MoveTaskToBackAsksTheCurrentActivity) {
  engine::host::AttachBridge(&bridge_);
  AppControllerBinding::MoveTaskToBack();
  // The exact list also shows that no dispatcher object is created for this request.
  EXPECT_EQ(bridge_.calls, (Lines{"currentActivity", "Activity#1.moveTaskToBack(true)"}));
}

}  // namespace
}  // namespace kiln::test
