// The tracker against the development feed replaying a recorded game: start-up, the poll's
// timing, what live and simulation mode hand over as the replay moves on, navigation, and
// every failing document with the recovery at the next poll.

#include <algorithm>
#include <string>
#include <vector>

#include "engine/ui/CanvasGroup.h"
#include "module/tracker/panels/LoadingPanel.h"
#include "tests/integration/tracker/TrackerSession.h"
#include "tests/support/TrackerPanels.h"

namespace kiln::test {
namespace {

using Lines = std::vector<std::string>;

class TrackerFeedTest : public TrackerSession {
 protected:
  // The replay at `position` rows; the last row's description.
  std::string At(int position) { return feed().Seek(position)["last_play"]; }
  std::string Next(int count = 1) { return feed().Step(count)["last_play"]; }
  Lines PlaysOf(const std::string& drive) {
    return Descriptions(feed().Get("/V2/Game/Plays/" + drive));
  }
  float LoadingAlpha(GameController& c) { return Loading(c)->canvasGroup->alpha; }
};

TEST_F(TrackerFeedTest, StartsFromTheLaunchSceneWithAnalyticsScreenColoursAndLogos) {
  // A phone held upright: the tracker turns it.
  engine::app::Screen::SetSize(720, 1280);
  WriteSettings(Switches());
  W().LoadSceneImmediate(0);
  ASSERT_TRUE(StepUntil([] { return GameController::Instance() != nullptr; }, 30));
  GameController& c = *GameController::Instance();
  Subscribe(c);
  int logos = 0;
  c.LoadTeamLogo.Add([&](engine::PictureRef p, char side) {
    EXPECT_TRUE(p && (side == 'H' || side == 'A'));
    ++logos;
  });
  EXPECT_EQ(engine::app::Screen::orientation(), engine::app::ScreenOrientation::kLandscapeLeft);
  EXPECT_EQ(engine::app::Screen::sleepTimeout(), engine::app::Screen::kNeverSleep);
  EXPECT_GT(engine::app::Screen::width(), engine::app::Screen::height());
  ASSERT_TRUE(StepUntil([&] { return !box_times.empty() && logos == 2; }));

  // The start-up lines, in order.
  Lines startup;
  for (const auto& l : log.lines()) {
    if (l.starts_with("[NativeAnalytics]") || l.starts_with("Screen ") ||
        l.starts_with("No Quarter")) {
      startup.push_back(l);
    }
  }
  EXPECT_EQ(startup,
            (Lines{"Screen orientation: landscape left",
                   "Screen sleep time-out set to never sleep (a desktop screen is left as it is)",
                   "[NativeAnalytics] Calling qxAnalyticsStartPageView : False",
                   "[NativeAnalytics] Calling qxAnalyticsTrackCustomWithResource: V, , "
                   "AR_GAMETRACKER, ",
                   "[NativeAnalytics] Getting Intent", "[NativeAnalytics] Staring Service",
                   "[NativeAnalytics] Staring Service",
                   // Before the kick-off the feed has no quarter yet.
                   "No Quarter found!"}));
  ASSERT_GE(intents.size(), 2u);
  EXPECT_EQ(intents[0], (nlohmann::json{{"intent", "analytics.pageStart"},
                                        {"resourceMajor", "AR_GAMETRACKER"},
                                        {"resourceMinor", ""}}));
  EXPECT_EQ(intents[1]["intent"], "analytics.custom");
  EXPECT_EQ(intents[1]["typeMajor"], "V");

  EXPECT_EQ(c.HomeTeamTriCode, "NE");
  EXPECT_EQ(c.AwayTeamTriCode, "PHI");
  // The colours of the feed's team list were there when the first poll ran.
  const std::string teams =
      feed().Get("/store/lgx/shared/lgx_zt/Kiln/GameTracker/team_list_teams.xml");
  ASSERT_EQ(c.HomeTeamColor.size(), 6u);
  EXPECT_NE(teams.find("#" + c.HomeTeamColor), std::string::npos);
  EXPECT_EQ(colours_at_box.front(), c.HomeTeamColor + "/" + c.AwayTeamColor);
  EXPECT_FALSE(c.AwayTeamColor.empty());
  EXPECT_EQ(c.gameState, GameController::PREGAME);
  EXPECT_TRUE(c.homTeamLogo && c.awayTeamLogo);
}

TEST_F(TrackerFeedTest, PollsATenthAfterArmingThenEveryPeriodAndTheFirstBoxScoreHidesLoading) {
  for (int sim : {0, 1}) {
    SCOPED_TRACE(sim);
    box_times.clear();
    poll_times.clear();
    feed().Seek(20);
    GameController& c = Open({.game_id = kGameId, .sim = sim, .ads = 0});
    const double armed = W().time().time;
    EXPECT_GE(LoadingAlpha(c), 0.5f);
    for (int i = 0; i < 4; ++i) Poll();
    const double period = sim ? 5 : 7;
    // Each poll begins on the timer; its box score follows once the feed has answered.
    ASSERT_EQ(box_times.size(), 4u);
    ASSERT_EQ(poll_times.size(), 4u);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(poll_times[i] - armed, 0.1 + i * period, kFrame + 1e-6) << i;
      EXPECT_GT(box_times[i], poll_times[i]) << i;
    }
    // Faded out after the first box score.
    EXPECT_EQ(LoadingAlpha(c), 0.0f);
  }
}

TEST_F(TrackerFeedTest, LiveModeHandsOverPlaysInTheOrderTheFeedRevealsThem) {
  const std::string row3 = At(3);  // drive 1 in progress with three plays
  GameController& c = Open();
  Poll();
  EXPECT_EQ(plays, Lines{}) << "the first poll only learns the game state";
  EXPECT_EQ(c.gameState, GameController::INGAME);
  Poll();
  EXPECT_EQ(plays, Lines{row3}) << "then the newest play of the drive in progress";
  EXPECT_EQ(c.TeamPossesionTriCode, "PHI");
  EXPECT_EQ(c.TeamFirstHalfTriCode, "NE");  // PHI received the opening kick-off
  Poll();
  EXPECT_EQ(plays.size(), 1u) << "nothing new, nothing shown";

  // Two rows between polls: shown in two polls, older first.
  const std::string row4 = Next(), row5 = Next();
  Poll();
  Poll();
  Poll();
  EXPECT_EQ(plays, (Lines{row3, row4, row5}));

  // The replay runs into the next drive: its plays from its first, the rest of the old
  // drive is never shown.
  const std::string row17 = Next(12), row18 = Next();
  ASSERT_EQ(feed().Admin("/admin/state")["drive"], "2018020400-2");
  Poll();
  Poll();
  Poll();
  EXPECT_EQ(plays, (Lines{row3, row4, row5, row17, row18}));
  EXPECT_EQ(LogCount("New Drive: ThisDriveID: 2018020400-2 LastDriveID: 2018020400-1"), 1);
  EXPECT_EQ(c.TeamPossesionTriCode, "NE");

  // A feed that shrinks shows nothing until it has grown past the counter again.
  At(17);
  Poll();
  const std::string row19 = At(19);
  Poll();
  Poll();
  EXPECT_EQ(plays, (Lines{row3, row4, row5, row17, row18, row19}));

  // After the final whistle the poll goes on fetching box scores but shows no play.
  const std::size_t boxes = box_times.size();
  At(feed().Admin("/admin/state")["plays"].get<int>());
  Poll();  // the final drive is new: its first play is shown before the final box score
  const std::size_t shown = plays.size();
  Poll();
  Poll();
  EXPECT_EQ(c.gameState, GameController::POSTGAME);
  EXPECT_EQ(states.back().substr(0, 5), "FINAL");
  EXPECT_EQ(plays.size(), shown);
  EXPECT_EQ(box_times.size(), boxes + 3);
}

// A play's head shots are downloaded once however often their players appear, and the
// requests of a whole stretch of the game share a few connections.
TEST_F(TrackerFeedTest, HeadShotsComeOnceAndConnectionsAreKept) {
  // Room for every picture of the stretch: a picture the bounded cache let go is rightly
  // fetched again, and which ones it lets go depends on the order downloads finish in.
  struct Room {
    std::size_t before = engine::net::SetPictureCacheBytes(64u << 20);
    ~Room() { engine::net::SetPictureCacheBytes(before); }
  } room;
  At(3);
  const engine::net::Statistics before = engine::net::GetStatistics();
  const auto transfers_before = engine::net::TransfersByAddress();
  Open();
  Poll();
  for (int i = 0; i < 12; ++i) {
    Next();
    Poll();
  }
  const engine::net::Statistics after = engine::net::GetStatistics();
  int head_shots = 0;
  for (const auto& [url, count] : engine::net::TransfersByAddress()) {
    if (url.find("/headshots/") == std::string::npos) continue;
    auto it = transfers_before.find(url);
    const long here = count - (it == transfers_before.end() ? 0 : it->second);
    if (here == 0) continue;  // shown in an earlier test only
    EXPECT_EQ(here, 1) << url;
    ++head_shots;
  }
  EXPECT_GT(head_shots, 3);
  EXPECT_GT(after.cache_hits - before.cache_hits, 0) << "a head shot shown again";
  EXPECT_GT(after.transfers - before.transfers, 40);
  EXPECT_LE(after.connections_opened - before.connections_opened, 6);
}

TEST_F(TrackerFeedTest, SimulationReplaysOneDriveOldestFirstAndNavigationMovesOn) {
  At(feed().Admin("/admin/state")["plays"].get<int>());  // the whole game
  GameController& c = Open({.game_id = kGameId, .sim = 1, .ads = 0});
  EXPECT_TRUE(c.DebugObject->activeSelf());
  Poll();
  ASSERT_FALSE(c.QuartersList.empty());
  const auto& newest = c.QuartersList.front().Drive;
  ASSERT_GE(newest.size(), 2u);
  const Lines last_drive = PlaysOf(newest[0].Id);
  ASSERT_FALSE(last_drive.empty());
  for (std::size_t i = 1; i < last_drive.size(); ++i) Poll();
  EXPECT_EQ(plays, Lines(last_drive.rbegin(), last_drive.rend()))
      << ::testing::PrintToString(log.lines());
  EXPECT_EQ(c.gameState, GameController::INGAME) << "a final box score counts as in game";
  Poll();
  EXPECT_EQ(plays.size(), last_drive.size()) << "after the newest play nothing more";
  EXPECT_EQ(c.TeamFirstHalfTriCode, "");

  struct Case {
    const char* name;
    void (GameController::*operation)();
    int quarter, drive;  // the drive followed afterwards
  };
  const int quarters = static_cast<int>(c.QuartersList.size());
  for (const Case& k :
       {Case{"NextDrive", &GameController::NextDrive, 0, 1},
        Case{"NextQuarter keeps the drive index", &GameController::NextQuarter, 1, 1},
        Case{"RestartGame", &GameController::RestartGame, 0, 0}}) {
    SCOPED_TRACE(k.name);
    const int resets_before = resets;
    plays.clear();
    (c.*k.operation)();
    Armed();
    EXPECT_EQ(resets, resets_before + 1);
    Poll();
    Poll();
    const std::string id = c.QuartersList[static_cast<std::size_t>(k.quarter)]
                               .Drive[static_cast<std::size_t>(k.drive)]
                               .Id;
    const Lines drive = PlaysOf(id);
    ASSERT_GE(drive.size(), 2u);
    EXPECT_EQ(plays, (Lines{drive.end()[-1], drive.end()[-2]}));
    EXPECT_EQ(c.driveId, id);
  }
  EXPECT_EQ(LogCount("Next Drive"), 1);
  EXPECT_EQ(LogCount("Next quarter"), 1);

  // Past the last quarter the polls load nothing at all, not even the box score.
  for (int i = 0; i < quarters; ++i) c.NextQuarter();
  Armed();
  plays.clear();
  const std::size_t boxes = box_times.size();
  Poll();
  Poll();
  EXPECT_EQ(plays, Lines{});
  EXPECT_EQ(box_times.size(), boxes);
}

// One failing request per case, spoiled by kiln-feed (or sent to a closed port): the poll
// logs its message for that document and skips what it must, and the next poll recovers.
TEST_F(TrackerFeedTest, EveryFailingDocumentOfAPollIsLoggedAndTheNextPollRecovers) {
  const std::string drives = std::string("V2/Game/Drives/") + kGameId;
  const std::string box = std::string("V2/Game/Box/") + kGameId;
  const std::string plays_path = "V2/Game/Plays/*";
  enum Skips { kNothing, kPlayAndBox, kPlay, kBox };
  struct Case {
    std::string path;   // empty: the document's address points at a closed port
    std::string fault;  // or, for the closed port, the address field to break
    std::string message;
    Skips skips;
    int position = 18;  // drive 2 in progress, two plays
  };
  const Case cases[] = {
      {"", "drives_url", "Error parsing Drive XML Response!", kPlayAndBox},
      {drives, "status:500#1", "Error parsing Drive XML Response!", kPlayAndBox},
      {drives, "delay:3000#1", "Error parsing Drive XML Response!", kPlayAndBox},
      {drives, "truncate#1", "Error parsing Drive XML Response!", kPlayAndBox},
      {drives, "malformed#1", "Error parsing Drive XML Response!", kPlayAndBox},
      {drives, "missing:Quarter#1", "No Quarter found!", kPlay},
      // The newest quarter without its only drive: an empty quarter list in live mode.
      {drives, "missing:Drive#1", "Error parsing Drive XML Response!", kPlayAndBox, 5},
      {"", "plays_url", "Error parsing XML Response! ", kPlay},
      {plays_path, "status:503#1", "Error parsing XML Response! ", kPlay},
      {plays_path, "delay:3000#1", "Error parsing XML Response! ", kPlay},
      {plays_path, "truncate#1", "Error parsing XML Response! ", kPlay},
      {plays_path, "malformed#1", "Error parsing XML Response! ", kPlay},
      {plays_path, "missing:ShortName#1", "Error parsing XML Response! ", kPlay},
      {"", "game_box_url", "ERORRRRRR!!!", kBox},
      {box, "status:404#1", "ERORRRRRR!!!", kBox},
      {box, "delay:3000#1", "ERORRRRRR!!!", kBox},
      {box, "truncate#1", "ERORRRRRR!!!", kBox},
      {box, "malformed#1", "ERORRRRRR!!!", kBox},
      {box, "missing:Clock#1", "ERORRRRRR!!!", kBox},
      {box, "missing:Boxscore/HomeTeam/@Score#1", "ERORRRRRR!!!", kBox},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path + " " + k.fault);
    plays.clear();
    box_times.clear();
    const std::string newest = At(k.position);
    GameController& c = Open();
    Poll();  // in game from here on
    ASSERT_EQ(box_times.size(), 1u);
    log.Clear();

    std::string* address = k.fault == "drives_url"     ? &c.drives_url
                           : k.fault == "plays_url"    ? &c.plays_url
                           : k.fault == "game_box_url" ? &c.game_box_url
                                                       : nullptr;
    const std::string kept = address ? *address : "";
    if (address) {
      *address = std::string(kDeadBase) + "V2/";
    } else {
      feed().AddFault(k.path, k.fault);
    }
    Poll();
    if (address) *address = kept;
    EXPECT_EQ(LogCount(k.message), 1);
    if (k.message == "No Quarter found!") {
      EXPECT_EQ(c.QuartersList.size(), 0u);
    }
    if (k.position == 5) {
      EXPECT_EQ(LogCount("No Drive found!"), 1);
    }
    if (k.message == "Error parsing XML Response! ") {
      EXPECT_EQ(log.lines().size(), 2u)
          << "the message and the failure's text: " << ::testing::PrintToString(log.lines());
    }
    const bool play_skipped = k.skips == kPlay || k.skips == kPlayAndBox;
    const bool box_skipped = k.skips == kBox || k.skips == kPlayAndBox;
    EXPECT_EQ(plays.size(), play_skipped ? 0u : 1u);
    EXPECT_EQ(box_times.size(), box_skipped ? 1u : 2u);

    // The next poll: the play not shown comes now, and the box score again.
    Poll();
    EXPECT_EQ(plays, Lines{newest});
    EXPECT_EQ(box_times.size(), box_skipped ? 2u : 3u);
    EXPECT_EQ(c.gameState, GameController::INGAME);
    feed().ClearFaults();
  }
}

// Start-up steps are not retried: a failing one leaves the loading screen and, when it
// comes before the poll is armed, no poll ever runs.
TEST_F(TrackerFeedTest, FailingStartUpDocumentsStopTheStartUpAtTheirStep) {
  const std::string store = "store/lgx/shared/lgx_zt/Kiln/GameTracker/";
  const std::string drives = std::string("V2/Game/Drives/") + kGameId;
  struct Case {
    std::string path, fault;
    std::string game_id;  // empty: read from the game id file
    std::string logged;   // a logged line holds this text
    bool polls;           // the poll still runs
    bool colours;         // the team colours are set
  };
  const Case cases[] = {
      {store + "game_id.txt", "status:500#1", "", "HTTP/1.1 500", false, false},
      {store + "game_id.txt", "delay:3000#1", "", "timed out", false, false},
      {drives, "status:502#1", kGameId, "The drives document cannot be read at start-up: ", false,
       false},
      {drives, "delay:3000#1", kGameId, "The drives document cannot be read at start-up: ", false,
       false},
      {drives, "malformed#1", kGameId, "The drives document cannot be read at start-up: ", false,
       false},
      {drives, "missing:Drives/HomeTeam/@TriCode#1", kGameId,
       "The drives document cannot be read at start-up: ", false, false},
      {drives, "missing:Drives/AwayTeam/@TriCode#1", kGameId,
       "The drives document cannot be read at start-up: ", false, false},
      {store + "team_list_teams.xml", "status:500#1", kGameId,
       "The team colours cannot be read: ", true, false},
      {store + "team_list_teams.xml", "truncate#1", kGameId,
       "The team colours cannot be read: ", true, false},
      {store + "team_list_teams.xml", "malformed#1", kGameId,
       "The team colours cannot be read: ", true, false},
      // Pictures: the request's error text, the rest goes on, and the picture comes with a
      // later poll's retry.
      {"store/lgx/logos/lgx_ne_light.png", "delay:3000#1", kGameId, "timed out", true, true},
      {"store/lgx/logos/lgx_phi_light.png", "truncate#1", kGameId, "transfer closed", true, true},
      {store + "sideline_advertisement.png", "delay:3000#1", kGameId, "timed out", true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path + " " + k.fault);
    box_times.clear();
    log.Clear();
    feed().Seek(18);
    feed().AddFault(k.path, k.fault);
    // Start-up fetches nothing in parallel yet, so short time-outs are safe here and let a
    // stalled picture be reported within the steps below.
    GameController& c = Open({.game_id = k.game_id, .sim = 0, .ads = 0}, [](GameController& g) {
      g.requestOptions.connect_timeout_ms = 400;
      g.requestOptions.total_timeout_ms = 400;
    });
    // Long enough for the failed transfer to be reported and for two polls.
    ASSERT_TRUE(StepUntil([&] { return W().time().time > 8; }, 2000));
    EXPECT_TRUE(LogHas(k.logged)) << k.logged;
    EXPECT_EQ(box_times.size(), k.polls ? 2u : 0u);
    EXPECT_EQ(!c.HomeTeamColor.empty(), k.colours);
    if (!k.polls) {
      EXPECT_EQ(LoadingAlpha(c), 1.0f) << "the loading screen stays";
    }
    if (k.path.ends_with(".png")) {
      EXPECT_TRUE(
          StepUntil([&] { return c.homTeamLogo && c.awayTeamLogo && c.sidelineAdvertisement; }));
      EXPECT_TRUE(LogHas("Trying again: " + feed().Base() + k.path));
    }
    if (k.game_id.empty()) {
      EXPECT_EQ(c.GAMEID, "");
    }
    feed().ClearFaults();
  }
}

TEST_F(TrackerFeedTest, GameIdFileOfTheFeedStartsTheGameWhenNoneIsStored) {
  feed().Seek(18);
  GameController& c = Open({.game_id = "", .sim = 0, .ads = 0});
  ASSERT_TRUE(StepUntil([&] { return !box_times.empty(); }));
  EXPECT_EQ(c.GAMEID, kGameId);
  EXPECT_FALSE(c.SimulationMode);
  EXPECT_FALSE(c.showTimeOutAds);
  EXPECT_EQ(LogCount(std::string(kGameId) + ",false,false"), 1) << "the file's text is logged";
}

}  // namespace
}  // namespace kiln::test
