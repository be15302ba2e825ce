// A whole game followed live from before the kick-off to the final, with the feed moved on
// by one row per poll: the screens the header decides, every play handed over once and in
// order, and the way out through the post-game screen's game-centre button.

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "tests/integration/tracker/TrackerSession.h"
#include "tests/support/TrackerPanels.h"

namespace kiln::test {
namespace {

using Lines = std::vector<std::string>;

class LiveReplayTest : public TrackerSession {
 protected:
  // Every play of the game, oldest first, as the feed serves the finished game.
  Lines AllPlays() {
    const std::string drives = feed().Get(std::string("/V2/Game/Drives/") + kGameId);
    static const std::regex kDrive("<Drive [^>]*Id=\"([^\"]+)\"");
    Lines ids;
    for (std::sregex_iterator it(drives.begin(), drives.end(), kDrive), end; it != end; ++it) {
      ids.push_back((*it)[1]);
    }
    Lines out;
    for (auto drive = ids.rbegin(); drive != ids.rend(); ++drive) {
      Lines plays_of = Descriptions(feed().Get("/V2/Game/Plays/" + *drive));
      out.insert(out.end(), plays_of.rbegin(), plays_of.rend());
    }
    return out;
  }
  bool Shown(const std::string& path) {
    engine::GameObject* go = W().FindAnyByPath(path);
    return go && go->activeInHierarchy();
  }
};

TEST_F(LiveReplayTest, PreGameToFinalShowsEveryPlayOnceInOrder) {
  GameController& c = Open();
  Lines screens;
  auto note_screen = [&] {
    const char* names[] = {"PREGAME", "POSTGAME", "INGAME", "NONE"};
    const std::string now = names[c.gameState];
    if (screens.empty() || screens.back() != now) screens.push_back(now);
  };
  Poll();
  note_screen();
  EXPECT_TRUE(Shown("PanelsCanvas/PreGameScreen"));
  EXPECT_NE(Loading(c)->canvasGroup->alpha, 1.0f);

  bool finished = false;
  for (int poll = 0; poll < 400 && !finished; ++poll) {
    const bool was_pre_game = c.gameState == GameController::PREGAME;
    const nlohmann::json state = feed().Step(1);
    Poll();
    note_screen();
    // The poll that turns the game on hands nothing over, since it hands over before it
    // reads the box score; the feed waits for the next poll, so that play comes too.
    if (was_pre_game && c.gameState == GameController::INGAME) Poll();
    finished = state["position"] == state["plays"] && c.gameState == GameController::POSTGAME;
  }
  ASSERT_TRUE(finished);
  EXPECT_EQ(screens, (Lines{"PREGAME", "INGAME", "POSTGAME"}));

  const Lines expected = AllPlays();
  ASSERT_GT(expected.size(), 100u);
  EXPECT_EQ(plays, expected);

  // The post-game screen with the final score, and the way back to the host.
  EXPECT_TRUE(Shown("PanelsCanvas/PostGameScreen"));
  EXPECT_FALSE(Shown("PanelsCanvas/PreGameScreen"));
  auto* post = W().FindAnyByPath("PanelsCanvas/PostGameScreen/HomeScoreText")
                   ->GetComponent<engine::ui::Text>();
  EXPECT_EQ(post->text, "33");
  ASSERT_TRUE(Shown("PanelsCanvas/PostGameScreen/GameCenterButton"));
  W().FindAnyByPath("PanelsCanvas/PostGameScreen/GameCenterButton")
      ->GetComponent<engine::ui::Button>()
      ->Press();
  const auto centre = std::find_if(intents.begin(), intents.end(), [](const nlohmann::json& j) {
    return j["intent"] == "gameCenter";
  });
  ASSERT_NE(centre, intents.end());
  EXPECT_EQ((*centre)["url"], std::string("qx-lgx-zt://feature/GT_GAME_CENTER?id=") + kGameId);
}

}  // namespace
}  // namespace kiln::test
