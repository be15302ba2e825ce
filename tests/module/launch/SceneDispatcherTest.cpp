/*
 * Drives the launch scene through the stored scene_id and checks what it shows and which scene
 * follows. A test writes the id, loads scene 0 and steps frames; the dispatcher reads the setting
 * during a frame and may ask for a scene load, which takes effect at the end of that frame. The
 * view is therefore captured in the render callback, while the launch scene still exists, and the
 * active scene is checked after the step.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "module/launch/SceneDispatcher.h"
#include "module/sound/SoundManager.h"
#include "tests/module/launch/LaunchTestSupport.h"

namespace kiln::test {
namespace {

// What the launch scene shows while a frame renders, before a pending scene load.
struct LaunchView {
  std::string text;
  // Starts outside the range of a real alpha, so a missing panel cannot pass for a hidden one with
  // alpha 0.
  float warning_alpha = -1;
  bool error_screen = false;
  bool back_button = false;
};

class SceneDispatcherTest : public LaunchTest {
 protected:
  void LoadLaunchScene() {
    world.LoadSceneImmediate(0);
    // Overwrites rendered_ on each rendered frame, so after several steps it holds the last one.
    // Every call adds another callback, so call this once per test.
    world.onRender.Add([this] { rendered_ = Read(); });
  }

  // Reads the scene as it is now. An object that is not found leaves its field at the default, so
  // false for the error screen or the button can mean hidden or absent.
  LaunchView Read() {
    LaunchView v;
    if (auto* go = world.FindAnyByPath("Canvas/ErrorText")) {
      v.text = go->GetComponent<engine::ui::Text>()->text;
    }
    if (auto* go = world.FindAnyByPath("Canvas/WarningPanel")) {
      v.warning_alpha = go->GetComponent<engine::ui::CanvasGroup>()->alpha;
    }
    if (auto* go = world.FindAnyByPath("Canvas/ErrorScreen")) v.error_screen = go->activeSelf();
    if (auto* go = world.FindAnyByPath("Canvas/BackButton")) v.back_button = go->activeSelf();
    return v;
  }

  // Null once another scene has replaced the launch scene, so fetch it again after a step instead
  // of keeping the pointer.
  SceneDispatcher* Dispatcher() {
    auto* go = world.FindAnyByPath("Dispatcher");
    return go ? go->GetComponent<SceneDispatcher>() : nullptr;
  }

  void StoreSceneId(int id) { engine::Settings().SetInt("scene_id", id); }

  LaunchView rendered_;
};

struct DispatchCase {
  const char* name;
  std::optional<int> scene_id;
  bool permission_text;  // else "Loading..."
  float warning_alpha;
  bool back_button;
  int scene_after;  // build index once the frame is over
};
// Test names show the case name, not the bytes of the case.
void PrintTo(const DispatchCase& c, std::ostream* os) { *os << c.name; }

class DispatchTableTest : public SceneDispatcherTest,
                          public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(DispatchTableTest, FirstFrameShowsAndLoadsWhatTheStoredIdNames) {
  const DispatchCase& c = GetParam();
  // The Absent case skips the write, so the dispatcher meets a store without the key.
  if (c.scene_id) StoreSceneId(*c.scene_id);
  LoadLaunchScene();
  EXPECT_EQ(Read().text, "Loading...");  // set when enabled, before any check
  // Counted after the launch scene itself was loaded, so only loads the dispatcher causes add to
  // it.
  const int loads = world.sceneLoads();

  Step();
  // Uses the captured view: for ids 0 and 1 the launch scene is already gone when Step returns,
  // and Read would look in the new scene.
  EXPECT_EQ(rendered_.text, c.permission_text ? SceneDispatcher::kPermissionText : "Loading...");
  EXPECT_FLOAT_EQ(rendered_.warning_alpha, c.warning_alpha);
  EXPECT_FALSE(rendered_.error_screen);
  EXPECT_EQ(rendered_.back_button, c.back_button);
  EXPECT_EQ(world.activeSceneIndex(), c.scene_after);

  // A launch scene that stays keeps waiting and loads nothing.
  Step(5);
  EXPECT_EQ(world.activeSceneIndex(), c.scene_after);
  // A dispatched id costs exactly one load even after five more frames; an id that stays in scene
  // 0 costs none.
  EXPECT_EQ(world.sceneLoads(), loads + (c.scene_after == 0 ? 0 : 1));
}

// Stored ids are not build indices: 0 leads to scene 1 and 1 leads to scene 3. The id -2 stays and
// shows the warning with the back button, while 7 behaves like a missing key.
INSTANTIATE_TEST_SUITE_P(SceneIds, DispatchTableTest,
                         ::testing::Values(DispatchCase{"Absent", std::nullopt, false, 0, false, 0},
                                           DispatchCase{"Warning", -2, false, 1, true, 0},
                                           DispatchCase{"FacePaint", 0, true, 0, true, 1},
                                           DispatchCase{"Tracker", 1, true, 0, true, 3},
                                           DispatchCase{"Unlisted", 7, false, 0, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneDispatcherTest, WarningWaitsUntilTheHostWritesAFeature) {
  StoreSceneId(-2);
  LoadLaunchScene();
  Step(3);
  ASSERT_EQ(world.activeSceneIndex(), 0);

  // Overwrites -2 while the scene is running, so the dispatcher has to read the setting again and
  // not rely on its first answer.
  StoreSceneId(1);
  Step();
  EXPECT_EQ(world.activeSceneIndex(), 3);
}

TEST_F(SceneDispatcherTest, WriteFromAnotherProcessIsActedOnWithinAFrame) {
  StoreSceneId(-2);
  LoadLaunchScene();
  Step(2);
  ASSERT_EQ(world.activeSceneIndex(), 0);

  // The single quotes keep each path one shell word even if it contains spaces.
  const std::string command = std::string("'") + KILN_BINARY + "' settings --settings '" +
                              settings_path_ + "' set scene_id 0";
  // The call returns after the command has finished, so the write is complete before the next
  // frame is stepped.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  Step();
  EXPECT_EQ(world.activeSceneIndex(), 1);
}

TEST_F(SceneDispatcherTest, SceneIdStoredAsTextIsReportedOnceAndIgnored) {
  engine::Settings().SetString("scene_id", "1");
  // Capturing starts before the scene loads, so a report made during loading would be counted too.
  engine::LogCapture log;
  LoadLaunchScene();
  Step(3);
  // Text "1" is not converted to the number 1, which would have led to scene 3.
  EXPECT_EQ(world.activeSceneIndex(), 0);
  EXPECT_EQ(Read().text, "Loading...");
  int reports = 0;
  for (const auto& line : log.lines()) reports += line.find("\"scene_id\"") != std::string::npos;
  EXPECT_EQ(reports, 1);
}

TEST_F(SceneDispatcherTest, LoadSceneStoresTheIdForTheNextCheck) {
  LoadLaunchScene();
  Step();
  ASSERT_NE(Dispatcher(), nullptr);
  Dispatcher()->LoadScene(1);
  // The default of -1 differs from the stored id, so a missing key fails here.
  EXPECT_EQ(engine::Settings().GetInt("scene_id", -1), 1);
  EXPECT_EQ(world.activeSceneIndex(), 0);
  Step();
  EXPECT_EQ(world.activeSceneIndex(), 3);
}

TEST_F(SceneDispatcherTest, PermissionErrorFromTheControlsShowsTheErrorScreen) {
  LoadLaunchScene();
  Step();
  Dispatcher()->OnPermissionError(true);
  LaunchView v = Read();
  EXPECT_EQ(v.text, SceneDispatcher::kPermissionText);
  EXPECT_TRUE(v.error_screen);
  EXPECT_TRUE(v.back_button);
  Dispatcher()->OnPermissionError(false);
  EXPECT_FALSE(Read().error_screen);
}

TEST_F(SceneDispatcherTest, BackReleasesCollectsHidesTheButtonAndQuits) {
  StoreSceneId(-2);
  LoadLaunchScene();
  Step();
  ASSERT_TRUE(Read().back_button);
  // Other steps may already have raised these counters, so the test compares differences.
  const int releases = world.releaseCount();
  const int collects = world.collectCount();

  Dispatcher()->Back();
  EXPECT_EQ(world.releaseCount(), releases + 1);
  EXPECT_EQ(world.collectCount(), collects + 1);
  EXPECT_FALSE(Read().back_button);
  EXPECT_TRUE(world.quitRequested());
  // No scene load is waiting: leaving goes straight to quitting.
  EXPECT_EQ(world.pendingScene(), -1);
}

TEST_F(SceneDispatcherTest, BackButtonClicksThenLeaves) {
  StoreSceneId(-2);
  LoadLaunchScene();
  Step();
  auto* button = world.FindAnyByPath("Canvas/BackButton")->GetComponent<engine::ui::Button>();
  ASSERT_TRUE(button->IsInteractable());

  // Goes through the button's own handlers, not Back directly, so it also covers the wiring in the
  // scene.
  button->Press();
  ASSERT_NE(SoundManager::share(), nullptr);
  EXPECT_EQ(SoundManager::share()->soundSFX.count(SOUND_NAME::Button1), 1u);
  EXPECT_TRUE(world.quitRequested());
}

}  // namespace
}  // namespace kiln::test
