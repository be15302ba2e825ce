// The header: the screen each box score decides, the texts it fills in game, the down and
// scores that follow new plays only, time-outs, possession, logos, the clearing after the
// game, and the first box score of a live game before any play.

#include <string>
#include <vector>

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "module/tracker/panels/LoadingPanel.h"
#include "tests/module/tracker/panels/PanelsTestSupport.h"
#include "tests/support/TrackerPanels.h"

namespace kiln::test {
namespace {

using HeaderTest = PanelsTest;

TEST_F(HeaderTest, EachBoxScoreDecidesTheScreen) {
  struct Case {
    const char* state;
    bool simulation;
    GameController::GAMESTATE expected;
    bool pre_game_shown;
    bool post_game_shown;
  };
  const Case cases[] = {
      {"PREGAME", false, GameController::PREGAME, true, false},
      {"FINAL", false, GameController::POSTGAME, false, true},
      {"FINAL/OT", false, GameController::POSTGAME, false, true},
      {"Final", false, GameController::INGAME, false, false},
      {"INPROGRESS", false, GameController::INGAME, false, false},
      {"", false, GameController::INGAME, false, false},
      // Simulation replays the game as if it were on.
      {"PREGAME", true, GameController::INGAME, false, false},
      {"FINAL", true, GameController::INGAME, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.state) + (c.simulation ? " in simulation" : ""));
    NewWorld();
    Load();
    controller->SimulationMode = c.simulation;
    // Everything a branch must change starts the other way, so a branch that forgets it
    // is seen.
    controller->gameState =
        c.expected == GameController::INGAME ? GameController::PREGAME : GameController::INGAME;
    W().FindAnyByPath("PanelsCanvas/PreGameScreen")->SetActive(!c.pre_game_shown);
    header->VenueData->SetActive(true);
    header->TimeAndDownText->text = "stale";
    pre->WeekText->text = "stale";
    post->GameStateText->text = "stale";
    header->OnBoxScoreDataAvailable(Box(c.state));
    EXPECT_EQ(controller->gameState, c.expected);
    EXPECT_EQ(Shown("PanelsCanvas/PreGameScreen"), c.pre_game_shown);
    EXPECT_EQ(Shown("PanelsCanvas/PostGameScreen"), c.post_game_shown);
    const bool in_game = c.expected == GameController::INGAME;
    // Only in game is the header's clock line written; the pre-game branch leaves the
    // header be, the final clears it.
    EXPECT_EQ(Text(header->TimeAndDownText), in_game ? "10:00 1st   1st & 10" : "stale");
    EXPECT_EQ(Shown("PanelsCanvas/Header/VenueData"), !c.post_game_shown);
    // The pre-game texts are cleared by every branch but their own.
    EXPECT_EQ(Text(pre->WeekText), c.pre_game_shown ? "WC" : "");
    EXPECT_EQ(Text(post->GameStateText), c.post_game_shown ? c.state : "stale");
  }
}

TEST_F(HeaderTest, InGameFillsTheHeaderFromTheBoxScoreAndTheFieldsPlay) {
  Load();
  // These differ on purpose from the box score's own "1st" and "10:00": QuarterText and TimeText
  // follow the controller's fields, while TimeAndDownText is built from the box score.
  controller->Quarter = "Q2";
  controller->GameTime = "9:23";
  auto box = Box();
  // The accented letter checks that upper-casing covers more than ASCII; a byte-by-byte conversion
  // of UTF-8 would leave the á as it is.
  box->Venue = "Estádio Arrowhead";
  header->OnBoxScoreDataAvailable(box);
  EXPECT_EQ(Text(header->VenueText), "ESTÁDIO ARROWHEAD");
  EXPECT_EQ(Text(header->HomeRecordText), "10-6");
  EXPECT_EQ(Text(header->AwayRecordText), "9-7");
  EXPECT_EQ(Text(header->AwayFullNameText), "Tennessee  (9-7)\n<b>Titans</b>");
  EXPECT_EQ(Text(header->HomeFullNameText), "Kansas City  (10-6)\n<b>Chiefs</b>");
  // After the call the field holds the words of the home name alone, although both names were
  // written, so it cannot be read later for the away team.
  EXPECT_EQ(header->teamFullName, (std::vector<std::string>{"Kansas", "City", "Chiefs"}));
  EXPECT_EQ(Text(header->TimeText), "9:23");
  EXPECT_EQ(Text(header->QuarterText), "2ND QUARTER");
  EXPECT_EQ(Text(header->YardLineText), "");

  // Only the five exact codes are translated. Anything else passes through unchanged, including
  // lower case and the empty quarter that stands before the first play.
  const std::pair<const char*, const char*> labels[] = {
      {"Q1", "1ST QUARTER"}, {"Q2", "2ND QUARTER"}, {"Q3", "3RD QUARTER"}, {"Q4", "4TH QUARTER"},
      {"OT", "OVERTIME"},    {"Q5", "Q5"},          {"q1", "q1"},          {"", ""}};
  for (auto [quarter, label] : labels) EXPECT_EQ(TopGameInfoPanel::QuarterLabel(quarter), label);
}

TEST_F(HeaderTest, DownAndScoresMoveOnOncePerNewPlay) {
  Load();
  struct Step {
    bool new_play;
    const char* down;
    const char* home_score;
    const char* shown_down;
    const char* shown_score;
    bool new_play_after;
  };
  // The steps share one scene and build on each other, so their order matters. In the third, the
  // down equals the one stored by the first, so the text is emptied and the flag stays up, yet the
  // score still moves from 7 to 10. A down without a comma is written whether or not there is a
  // new play, which is why the last step empties the text while the second leaves it alone.
  const Step steps[] = {
      {true, "1st & 10,KC 25", "7", "1st & 10 at KC 25", "7", false},
      // No new play: neither the down nor the score changes.
      {false, "2nd & 4,KC 31", "10", "1st & 10 at KC 25", "7", false},
      // A new play, but the feed still has the old down: emptied, compared again next time.
      {true, "1st & 10,KC 25", "10", "", "10", true},
      {true, "2nd & 4,KC 31,ignored", "14", "2nd & 4 at KC 31", "14", false},
      // Without a comma the down shows as it is and the scores stay.
      {true, "Kickoff", "21", "Kickoff", "14", true},
      {false, "", "21", "", "14", false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.down);
    // Set by hand for each step, so a flag left up by the step before does not carry over.
    controller->newPlayMade = s.new_play;
    auto box = Box();
    box->Down = s.down;
    box->Home.Score = s.home_score;
    header->OnBoxScoreDataAvailable(box);
    EXPECT_EQ(Text(header->DownAndYardText), s.shown_down);
    EXPECT_EQ(Text(header->HomeScoreText), s.shown_score);
    EXPECT_EQ(controller->newPlayMade, s.new_play_after);
  }
  // The whole feed text is remembered, including the third part that is never displayed. "Kickoff"
  // and the empty down, having no comma, did not replace it.
  EXPECT_EQ(header->lastDownText, "2nd & 4,KC 31,ignored");
}

TEST_F(HeaderTest, TimeOutsPossessionAndLogos) {
  Load();
  // The loop below indexes pictures 0 to 3, so a shorter list must stop the test here.
  ASSERT_EQ(header->TimeOutImages.size(), 4u);
  // All entries run against one scene, so their order is part of the data: "4", "" and "02" each
  // follow an entry that expects the same picture.
  const std::pair<const char*, int> timeouts[] = {{"0", 0}, {"4", 0},  {"3", 3}, {"", 3},
                                                  {"2", 2}, {"02", 2}, {"1", 1}};
  for (auto [left, picture] : timeouts) {
    auto box = Box();
    box->Home.Timeouts = left;
    // The away side stays at 0 throughout, so a home value reaching the wrong image would show.
    box->Away.Timeouts = "0";
    header->OnBoxScoreDataAvailable(box);
    EXPECT_EQ(header->HomeTimeOut->sprite.name, header->TimeOutImages[picture].name) << left;
    EXPECT_EQ(header->AwayTimeOut->sprite.name, header->TimeOutImages[0].name);
  }
  EXPECT_TRUE(Shown("PanelsCanvas/Header/HomeTimeOut"));

  // Only -1 (home) and 1 (away) light an icon. The rows also check switching off: 1 must hide the
  // home icon lit by -1, and 0 the away icon lit by 1.
  const std::tuple<int, bool, bool> possession[] = {
      {-1, true, false}, {1, false, true}, {0, false, false}, {2, false, false}};
  for (auto [left_right, home, away] : possession) {
    controller->leftRight = left_right;
    header->OnBoxScoreDataAvailable(Box());
    EXPECT_EQ(Shown("PanelsCanvas/Header/HomePossessionIcon"), home) << left_right;
    EXPECT_EQ(Shown("PanelsCanvas/Header/AwayPossessionIcon"), away) << left_right;
  }

  // 'H' is the home logo; any other side is the away one. The side panel takes them too,
  // without showing anything.
  auto home = std::make_shared<engine::Picture>();
  auto away = std::make_shared<engine::Picture>();
  auto other = std::make_shared<engine::Picture>();
  // The checks follow without stepping a frame, so the header and the side panel must both take
  // the picture during this call.
  controller->LoadTeamLogo(home, 'H');
  controller->LoadTeamLogo(away, 'A');
  EXPECT_EQ(header->HomeLogo->texture.picture, home);
  EXPECT_EQ(header->AwayLogo->texture.picture, away);
  EXPECT_TRUE(Shown("PanelsCanvas/Header/HomeLogo"));
  EXPECT_TRUE(Shown("PanelsCanvas/Header/AwayLogo"));
  EXPECT_EQ(side->HomeLogo->texture.picture, home);
  controller->LoadTeamLogo(other, 'X');
  EXPECT_EQ(header->AwayLogo->texture.picture, other);
  EXPECT_EQ(side->AwayLogo->texture.picture, other);
  EXPECT_EQ(header->HomeLogo->texture.picture, home);
}

TEST_F(HeaderTest, TheFinalBoxScoreClearsTheHeaderAndThePostGameScreenStays) {
  Load();
  controller->Quarter = "Q4";
  controller->GameTime = "0:12";
  controller->leftRight = 1;
  // Without a new play the down would not be written, and the assertion before the final box score
  // would fail.
  controller->newPlayMade = true;
  header->OnBoxScoreDataAvailable(Box());
  // Makes sure there is a down to clear; otherwise the empty text expected later would prove
  // nothing.
  ASSERT_EQ(Text(header->DownAndYardText), "1st & 10 at KC 25");
  header->OnBoxScoreDataAvailable(Box("FINAL"));
  for (const char* hidden :
       {"PanelsCanvas/Header/AwayPossessionIcon", "PanelsCanvas/Header/HomePossessionIcon",
        "PanelsCanvas/Header/VenueData", "PanelsCanvas/Header/AwayTimeOut",
        "PanelsCanvas/Header/HomeTimeOut", "PresentationCanvas/PlayerCards",
        "PresentationCanvas/DescriptionBar", "PanelsCanvas/PreGameScreen"}) {
    EXPECT_FALSE(Shown(hidden)) << hidden;
  }
  EXPECT_EQ(Text(header->QuarterText), "");
  EXPECT_EQ(Text(header->TimeText), "");
  EXPECT_EQ(Text(header->DownAndYardText), "");
  EXPECT_EQ(Text(header->HomeScoreText), "7");  // the scores stay in the header
  EXPECT_TRUE(Shown("PanelsCanvas/PostGameScreen"));
  // Nothing takes the post-game screen away again.
  header->OnBoxScoreDataAvailable(Box("PREGAME"));
  // The state does return to in game, so gameState and the visible screen can disagree after a
  // final.
  header->OnBoxScoreDataAvailable(Box());
  EXPECT_TRUE(Shown("PanelsCanvas/PostGameScreen"));
  EXPECT_EQ(controller->gameState, GameController::INGAME);
}

TEST_F(HeaderTest, TheFirstLiveBoxScoreBeforeAnyPlayFillsTheHeaderAndEndsTheLoadingScreen) {
  Load();
  ASSERT_TRUE(controller->Quarter.empty());
  ASSERT_TRUE(StepUntil([this] { return boxes > 0; }));
  StepSeconds(0.5);
  EXPECT_EQ(controller->gameState, GameController::INGAME);
  EXPECT_TRUE(plays.empty());
  EXPECT_EQ(Loading(*controller)->canvasGroup->alpha, 0.0f);
  EXPECT_EQ(LogCount("ERORRRRRR!!!"), 0);
  EXPECT_EQ(Text(header->QuarterText), "");
  EXPECT_EQ(Text(header->TimeText), "");
  EXPECT_EQ(Text(header->TimeAndDownText), "10:00 1st   1st & 10");
  EXPECT_EQ(header->HomeTimeOut->sprite.name, "Panels/timeouts_3");
  EXPECT_EQ(header->AwayTimeOut->sprite.name, "Panels/timeouts_2");
  for (const char* shown : {"PanelsCanvas/Header/VenueData", "PanelsCanvas/Header/HomeTimeOut",
                            "PanelsCanvas/Header/AwayTimeOut"}) {
    EXPECT_TRUE(Shown(shown)) << shown;
  }
  EXPECT_FALSE(Shown("PanelsCanvas/Header/HomePossessionIcon"));
  EXPECT_FALSE(Shown("PanelsCanvas/Header/AwayPossessionIcon"));
}

}  // namespace
}  // namespace kiln::test
