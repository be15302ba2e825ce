// Scene loads by build index, objects kept across loads, and failed loads.

#include "CoreTestSupport.h"

namespace engine::test {
namespace {

// Checks how the world swaps scenes: LoadScene waits until the frame ends, while
// LoadSceneImmediate acts inside the call, and an unknown index is logged by the first and thrown
// by the second. Before each test the fixture writes scene files and a list of them, and a scene's
// place in that list is its build index. The tests load by index, run frames and then look objects
// up by name, so reordering the list changes what the numbers below mean.
class SceneTest : public CoreTest {
 protected:
  SceneTest() {
    assets.WriteScene("launch.json", {"Menu", "Keeper"});
    assets.WriteScene("game.json", {"Board"});
    assets.Write("scenes/broken.json",
                 {{"objects", {{{"name", "Half"}, {"components", {{{"type", "Nope"}}}}}}}});
    std::ofstream(assets.root() / "scenes" / "garbled.json") << "{\"objects\": [";
    // The indexes become 0 launch, 1 game, 2 broken, 3 absent and 4 garbled. The file absent.json
    // is listed here but never written.
    assets.Write(
        "scenes/scenes.json",
        {{"scenes", {"launch.json", "game.json", "broken.json", "absent.json", "garbled.json"}}});
  }
  TempAssets assets;
};

TEST_F(SceneTest, LoadSceneTakesEffectAfterTheFrameAndKeepsMarkedObjects) {
  world.LoadSceneImmediate(0);
  EXPECT_EQ(world.activeSceneIndex(), 0);
  EXPECT_EQ(world.activeSceneName(), "launch");
  GameObject* keeper = world.Find("Keeper");
  Ref<GameObject> menu = world.Find("Menu");
  ASSERT_TRUE(keeper && menu);
  GameObject* kept_child = world.CreateGameObject("KeptChild", &keeper->transform());
  world.DontDestroyOnLoad(kept_child);     // marks the whole tree from its root
  GameObject* loose = MakeProbe("Loose");  // made at run time, not part of any file
  Ref<GameObject> loose_ref = loose;
  Run(1);
  Trace().clear();

  int loads = world.sceneLoads();
  world.LoadScene(1);
  EXPECT_EQ(world.pendingScene(), 1);
  EXPECT_EQ(world.Find("Menu"), menu.get());  // nothing happens before the frame ends
  Run(1);
  EXPECT_EQ(world.activeSceneIndex(), 1);
  EXPECT_EQ(world.pendingScene(), -1);
  EXPECT_EQ(world.sceneLoads(), loads + 1);
  EXPECT_FALSE(menu);
  EXPECT_FALSE(loose_ref);
  EXPECT_EQ(world.Find("Keeper"), keeper);
  EXPECT_EQ(world.Find("Keeper/KeptChild"), kept_child);
  EXPECT_NE(world.Find("Board"), nullptr);
  // The old scene is torn down completely before the first object of the new one wakes.
  EXPECT_EQ(Trace(),
            (std::vector<std::string>{"Menu.OnDisable", "Menu.OnDestroy", "Loose.OnDisable",
                                      "Loose.OnDestroy", "Board.Awake", "Board.OnEnable"}));

  // A kept object survives the next load too.
  world.LoadScene(0);
  Run(1);
  EXPECT_EQ(world.FindGameObjectsWithTag("Untagged").size(), 4u);  // Keeper twice, Menu, child
  EXPECT_EQ(world.Find("Board"), nullptr);
}

TEST_F(SceneTest, UnknownBuildIndexIsLoggedAndLeavesTheScene) {
  world.LoadSceneImmediate(1);
  // pendingScene() reports -1 when no load is waiting, so -2 is a negative index that cannot be
  // mistaken for that.
  for (int index : {7, -2}) {
    SCOPED_TRACE(index);
    log.Clear();
    world.LoadScene(index);
    Run(1);
    EXPECT_TRUE(log.Contains("no scene with build index " + std::to_string(index)));
    EXPECT_NE(world.Find("Board"), nullptr);
    EXPECT_EQ(world.activeSceneIndex(), 1);
  }
  EXPECT_THROW(world.LoadSceneImmediate(9), LayoutError);
}

TEST_F(SceneTest, BrokenSceneIsLoggedAndLeavesNothingHalfMade) {
  struct Case {
    int index;
    const char* file;
    bool scene_stays;  // a file that cannot be read at all does not tear the scene down
  };
  for (Case c : {Case{3, "absent.json", true}, Case{4, "garbled.json", true},
                 Case{2, "broken.json", false}}) {
    SCOPED_TRACE(c.file);
    // Reloading gives each case a Board to lose or keep, whatever the case before it did.
    world.LoadSceneImmediate(1);
    log.Clear();
    world.LoadScene(c.index);
    Run(1);
    EXPECT_TRUE(log.Contains("Scene load failed"));
    EXPECT_TRUE(log.Contains(c.file));
    EXPECT_EQ(world.FindAnyByPath("Half"), nullptr);
    // Index 2 parses but names the component type "Nope", so it fails only after the old scene is
    // gone.
    EXPECT_EQ(world.Find("Board") != nullptr, c.scene_stays);
  }
  Run(1);
  // The last case left no Board, so this shows that a failed load does not block a later one.
  world.LoadScene(1);
  Run(1);
  EXPECT_NE(world.Find("Board"), nullptr);
  EXPECT_EQ(world.activeSceneIndex(), 1);
}

TEST_F(SceneTest, SceneListMayBeAPlainArray) {
  // This replaces the fixture's list before anything is loaded, so index 0 now means game.json.
  assets.Write("scenes/scenes.json", {"game.json"});
  world.LoadSceneImmediate(0);
  EXPECT_NE(world.Find("Board"), nullptr);
}

}  // namespace
}  // namespace engine::test
