// The poll: its timing, the live and simulation hand-over rules, navigation, and every
// failure of a poll with the recovery at the next one.

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "module/tracker/panels/LoadingPanel.h"
#include "tests/module/tracker/controller/TrackerTestSupport.h"
#include "tests/support/TrackerPanels.h"

namespace kiln::test {
namespace {

using Lines = std::vector<std::string>;

class PollTest : public TrackerTest {
 protected:
  // Opens the tracker and runs its start-up up to the frame that arms the poll.
  GameController& Started(const Switches& s = Switches()) {
    GameController& c = Open(s);
    UntilArmed();
    return c;
  }
  void Poll() { ASSERT_GT(NextPoll(), 0) << "no poll came"; }
};

TEST_F(PollTest, FirstPollAfterATenthThenEveryPeriodOfTheMode) {
  for (int sim : {0, 1}) {
    SCOPED_TRACE(sim);
    NewWorld();
    Started({.game_id = kGame, .sim = sim, .ads = 0});
    const double armed = W().time().time;
    const double period = sim ? 5 : 7;
    std::vector<double> at;
    for (int i = 0; i < 4; ++i) at.push_back(NextPoll() - armed);
    const double expected[] = {0.1, 0.1 + period, 0.1 + 2 * period, 0.1 + 3 * period};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(at[i], expected[i], kFrame + 1e-6) << i;
  }
}

// Part of what live mode shows, poll by poll, for a game whose drive D2 is in progress.
TEST_F(PollTest, LiveModeShowsNewestFirstThenEachUnseenPlayInOrder) {
  GameController& c = Started();
  Poll();  // the first box score moves the state from pre-game to in game; no play yet
  EXPECT_EQ(plays, Lines{});
  EXPECT_EQ(c.gameState, GameController::INGAME);
  EXPECT_EQ(c.TeamFirstHalfTriCode, "TEN");  // KC, the home team, opened the game
  EXPECT_EQ(c.TeamPossesionTriCode, "TEN");
  Poll();
  EXPECT_EQ(plays, Lines{"D2/3"});  // the newest play of the drive in progress
  Poll();
  EXPECT_EQ(plays.size(), 1u);  // nothing new, nothing shown

  // Two plays arrive between polls: shown in two polls, older first.
  server.Set(PlaysPath("D2"), PlaysXml("D2", 5));
  Poll();
  Poll();
  Poll();
  EXPECT_EQ(plays, (Lines{"D2/3", "D2/4", "D2/5"}));

  // A new drive: lines and markers of the old one go, then its plays from the first on.
  for (const char* tag : {"Line", "Marker", "Line"}) W().CreateGameObject("drawn")->tag = tag;
  server.Set(DrivesPath(), DrivesXml({{{"D3", "KC"}, {"D2", "TEN"}, {"D1", "KC"}}}));
  server.Set(PlaysPath("D3"), PlaysXml("D3", 4));
  for (int i = 0; i < 5; ++i) Poll();
  EXPECT_EQ(plays, (Lines{"D2/3", "D2/4", "D2/5", "D3/1", "D3/2", "D3/3", "D3/4"}));
  EXPECT_EQ(LogCount("New Drive: ThisDriveID: D3 LastDriveID: D2"), 1);
  EXPECT_EQ(LogCount("Destroying Line drawn"), 2);
  EXPECT_EQ(LogCount("Destroying Marker drawn"), 1);
  EXPECT_TRUE(W().FindGameObjectsWithTag("Line").empty());
  EXPECT_EQ(c.TeamPossesionTriCode, "KC");

  // A feed that shrinks shows nothing until it has grown past the counter again.
  server.Set(PlaysPath("D3"), PlaysXml("D3", 2));
  Poll();
  server.Set(PlaysPath("D3"), PlaysXml("D3", 4));
  Poll();
  EXPECT_EQ(plays.size(), 7u);
  server.Set(PlaysPath("D3"), PlaysXml("D3", 5));
  Poll();
  EXPECT_EQ(plays.back(), "D3/5");

  // After the final whistle plays are no longer handed over; the box score still comes.
  server.Set(BoxPath(), BoxXml("FINAL"));
  Poll();
  server.Set(PlaysPath("D3"), PlaysXml("D3", 6));
  const int boxes_before = boxes;
  Poll();
  Poll();
  EXPECT_EQ(c.gameState, GameController::POSTGAME);
  EXPECT_EQ(plays.back(), "D3/5");
  EXPECT_EQ(boxes, boxes_before + 2);
}

TEST_F(PollTest, LiveModeBeforeKickOffWaitsWithTheNewestPlay) {
  server.Set(BoxPath(), BoxXml("PREGAME"));
  GameController& c = Started();
  Poll();
  Poll();
  EXPECT_EQ(plays, Lines{});
  EXPECT_EQ(c.playIndexLive, 0);
  // Kick-off while D2 already has plays: the first one shown is still the newest.
  server.Set(BoxPath(), BoxXml("INPROGRESS"));
  Poll();
  Poll();
  EXPECT_EQ(plays, Lines{"D2/3"});
}

TEST_F(PollTest, SimulationReplaysOneDriveOldestFirstOnePlayPerPoll) {
  server.Set(DrivesPath(), DrivesXml({{{"D3", "KC"}},
                                      {{"C3", "TEN"}, {"C2", "KC"}},
                                      {{"B2", "TEN"}, {"B1", "KC"}, {"B0", "TEN"}}}));
  for (const char* d : {"D3", "C3", "C2", "B2", "B1", "B0"})
    server.Set(PlaysPath(d), PlaysXml(d, 5));
  GameController& c = Started({.game_id = kGame, .sim = 1, .ads = 0});
  for (int i = 0; i < 6; ++i) Poll();
  EXPECT_EQ(plays, (Lines{"D3/1", "D3/2", "D3/3", "D3/4", "D3/5"}));
  EXPECT_EQ(c.TeamFirstHalfTriCode, "");  // never set in simulation mode
  EXPECT_EQ(boxes, 6);

  // Navigation cancels the poll, clears the field and re-arms: next poll 0.1 s later.
  plays.clear();
  c.NextDrive();  // quarter 0 has one drive: drive 1 is beyond it, polls load nothing
  EXPECT_EQ(resets, 1);
  EXPECT_TRUE(log.Contains("Next Drive"));
  const double at = W().time().time;
  const int plays_requests = static_cast<int>(server.Requests().size());
  EXPECT_NEAR(NextPoll() - at, 0.1, kFrame + 1e-6);
  Poll();
  EXPECT_EQ(static_cast<int>(server.Requests().size()), plays_requests + 2);  // drives only
  EXPECT_EQ(boxes, 6);

  c.NextDrive();    // drive 2
  c.NextQuarter();  // drive 2 of quarter 1, which has 2 drives: nothing
  EXPECT_TRUE(log.Contains("Next quarter"));
  Poll();
  EXPECT_EQ(plays, Lines{});
  c.NextQuarter();  // drive 2 of quarter 2
  Poll();
  Poll();
  EXPECT_EQ(plays, (Lines{"B0/1", "B0/2"}));

  c.NextQuarter();  // quarter 3 == number of quarters: nothing at all, not even the box
  const int boxes_before = boxes;
  Poll();
  EXPECT_EQ(boxes, boxes_before);

  c.RestartGame();
  EXPECT_EQ(resets, 6);
  Poll();
  EXPECT_EQ(plays.back(), "D3/1");
  EXPECT_EQ(c.quarterIndexSimulation, 0);
  EXPECT_EQ(c.driveIndexSimulation, 0);
  EXPECT_EQ(c.playIndexSimulation, 2);
}

TEST_F(PollTest, NavigationInLiveModeOnlyClearsAndReArms) {
  GameController& c = Started();
  Poll();
  Poll();
  c.NextDrive();
  const double at = W().time().time;
  EXPECT_NEAR(NextPoll() - at, 0.1, kFrame + 1e-6);
  EXPECT_NEAR(NextPoll() - at, 7.1, kFrame + 1e-6);
  EXPECT_EQ(plays, Lines{"D2/3"});
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(c.driveId, "D2");
}

TEST_F(PollTest, PollsDoNothingWhileTheAdvertisementShows) {
  GameController& c = Started();
  Poll();
  c.isShowingAdvertisement = true;
  const size_t requests = server.Requests().size();
  StepSeconds(15);
  EXPECT_EQ(server.Requests().size(), requests);
  c.isShowingAdvertisement = false;
  Poll();
  EXPECT_EQ(boxes, 2);
}

TEST_F(PollTest, FirstBoxScoreFadesTheLoadingScreenOnce) {
  GameController& c = Started();
  engine::ui::CanvasGroup& group = *Loading(c)->canvasGroup;
  EXPECT_EQ(group.alpha, 1.0f);
  Poll();
  EXPECT_FALSE(group.interactable);
  EXPECT_FALSE(group.blocksRaycasts);
  StepSeconds(0.35);
  EXPECT_EQ(group.alpha, 0.0f);
  // Below one half the panel is left alone.
  group.alpha = 0.4f;
  Poll();
  StepSeconds(0.35);
  EXPECT_EQ(group.alpha, 0.4f);
}

TEST_F(PollTest, SubscriberFailuresAreRetriedByTheNextPoll) {
  GameController& c = Started();
  fail_next_box_ = true;
  Poll();
  EXPECT_EQ(LogCount("ERORRRRRR!!!"), 1);
  EXPECT_EQ(Loading(c)->canvasGroup->alpha, 1.0f);  // not hidden in that poll
  c.gameState = GameController::INGAME;
  fail_next_play_ = true;
  Poll();
  EXPECT_EQ(LogCount("Error parsing XML Response! "), 1);
  EXPECT_TRUE(log.Contains("the field could not show the play"));
  EXPECT_EQ(plays, Lines{});
  StepSeconds(0.35);
  EXPECT_EQ(Loading(c)->canvasGroup->alpha, 0.0f);
  Poll();
  EXPECT_EQ(plays, Lines{"D2/3"});  // the same play again
}

// Every failure a poll can meet: the line it logs, what still arrives in that poll, and
// the next poll recovering.
TEST_F(PollTest, FailuresAreLoggedAndTheNextPollRecovers) {
  using Fault = FeedServer::Fault;
  struct Case {
    const char* name;
    std::function<void(GameController&)> inject;
    const char* logged;
    bool box_in_that_poll;
  };
  const std::string drives = DrivesPath(), box = BoxPath(), plays2 = PlaysPath("D2");
  const char* kDrivesError = "Error parsing Drive XML Response!";
  const char* kPlaysError = "Error parsing XML Response! ";
  const char* kBoxError = "ERORRRRRR!!!";
  const Case cases[] = {
      {"drives unreachable",
       [](GameController& c) { c.drives_url = std::string(kDeadBase) + "V2/Game/Drives/"; },
       kDrivesError, false},
      {"drives HTTP error", [&](GameController&) { server.SetFault(drives, Fault::kStatus500); },
       kDrivesError, false},
      {"drives time-out", [&](GameController&) { server.SetFault(drives, Fault::kDelay); },
       kDrivesError, false},
      {"drives truncated", [&](GameController&) { server.SetFault(drives, Fault::kTruncated); },
       kDrivesError, false},
      {"drives malformed", [&](GameController&) { server.SetFault(drives, Fault::kMalformed); },
       kDrivesError, false},
      {"drives without quarters", [&](GameController&) { server.Set(drives, DrivesXml({})); },
       "No Quarter found!", true},
      {"newest quarter without drives",
       [&](GameController&) {
         server.Set(drives, DrivesXml({{}, {{"D2", "TEN"}}}));
       },
       "No Drive found!", false},
      {"plays unreachable",
       [](GameController& c) { c.plays_url = std::string(kDeadBase) + "V2/Game/Plays/"; },
       kPlaysError, true},
      {"plays HTTP error", [&](GameController&) { server.SetFault(plays2, Fault::kStatus500); },
       kPlaysError, true},
      {"plays time-out", [&](GameController&) { server.SetFault(plays2, Fault::kDelay); },
       kPlaysError, true},
      {"plays truncated", [&](GameController&) { server.SetFault(plays2, Fault::kTruncated); },
       kPlaysError, true},
      {"plays malformed", [&](GameController&) { server.SetFault(plays2, Fault::kMalformed); },
       kPlaysError, true},
      {"player without a short name",
       [&](GameController&) {
         std::string doc = PlaysXml("D2", 3);
         doc.replace(doc.find("<ShortName>A.Back</ShortName>"), 29, "");
         server.Set(plays2, doc);
       },
       kPlaysError, true},
      {"box unreachable",
       [](GameController& c) { c.game_box_url = std::string(kDeadBase) + "V2/Game/Box/"; },
       kBoxError, false},
      {"box HTTP error", [&](GameController&) { server.SetFault(box, Fault::kStatus500); },
       kBoxError, false},
      {"box time-out", [&](GameController&) { server.SetFault(box, Fault::kDelay); }, kBoxError,
       false},
      {"box truncated", [&](GameController&) { server.SetFault(box, Fault::kTruncated); },
       kBoxError, false},
      {"box malformed", [&](GameController&) { server.SetFault(box, Fault::kMalformed); },
       kBoxError, false},
      {"box without a clock", [&](GameController&) { server.Set(box, BoxXml("INPROGRESS", "")); },
       kBoxError, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    NewWorld();
    server.ClearFaults();
    server.Set(DrivesPath(), DrivesXml({{{"D2", "TEN"}, {"D1", "KC"}}}));
    server.Set(plays2, PlaysXml("D2", 3));
    server.Set(box, BoxXml("INPROGRESS"));
    GameController& c = Started();
    const std::string urls[] = {c.drives_url, c.plays_url, c.game_box_url};
    Poll();  // in game from here on
    ASSERT_EQ(boxes, 1);
    log.Clear();

    k.inject(c);
    Poll();
    EXPECT_TRUE(log.Contains(k.logged));
    // Plays come before the box score, so a box score failure still shows the play.
    const bool box_failed = std::string(k.logged) == kBoxError;
    EXPECT_EQ(plays, box_failed ? Lines{"D2/3"} : Lines{});
    EXPECT_EQ(boxes, k.box_in_that_poll ? 2 : 1);

    // Back to normal: the next poll shows the newest play and delivers the box score.
    server.ClearFaults();
    server.Set(DrivesPath(), DrivesXml({{{"D2", "TEN"}, {"D1", "KC"}}}));
    server.Set(plays2, PlaysXml("D2", 3));
    server.Set(box, BoxXml("INPROGRESS"));
    c.drives_url = urls[0];
    c.plays_url = urls[1];
    c.game_box_url = urls[2];
    const int boxes_before = boxes;
    Poll();
    EXPECT_EQ(plays, Lines{"D2/3"});
    EXPECT_EQ(boxes, boxes_before + 1);
    EXPECT_FALSE(c.QuartersList.empty());
  }
}

}  // namespace
}  // namespace kiln::test

namespace kiln::test {
namespace {

// A feed that answers slowly: the poll's documents arrive over many frames, in the same
// order and with the same results as from a quick one.
class SlowFeedTest : public PollTest {
 protected:
  // Long enough for the delayed answers to arrive.
  GameController& Slow(const Switches& s = Switches()) {
    GameController& c = Started(s);
    c.requestOptions.connect_timeout_ms = 3000;
    c.requestOptions.total_timeout_ms = 3000;
    return c;
  }
  // Steps to the frame the next poll begins in.
  void UntilPollBegins() {
    GameController* c = GameController::Instance();
    ASSERT_TRUE(StepUntil([c] { return c->PollInFlight(); }, 1000));
  }
  // Frames stepped (each after a millisecond of real time) while the poll waits.
  int FramesDuringPoll() {
    GameController* c = GameController::Instance();
    int frames = 0;
    while (c->PollInFlight() && frames < 5000) {
      Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ++frames;
    }
    return frames;
  }
};

TEST_F(SlowFeedTest, FramesGoOnWhileEachDocumentIsDelayed) {
  for (const std::string& path : {DrivesPath(), PlaysPath("D2"), BoxPath()}) {
    SCOPED_TRACE(path);
    NewWorld();
    GameController& c = Slow();
    Poll();  // in game from here on
    server.SetFault(path, FeedServer::Fault::kDelay);
    UntilPollBegins();
    std::vector<std::string> order;
    c.PlaysData.Add([&](GameController::PlayRef) { order.push_back("play"); });
    c.BoxScoreData.Add([&](GameController::BoxScoreRef) { order.push_back("box"); });
    // The delayed answer takes 700 ms of real time; the frames do not wait for it.
    EXPECT_GT(FramesDuringPoll(), 50);
    EXPECT_EQ(order, (Lines{"play", "box"}));
    EXPECT_EQ(plays, Lines{"D2/3"});
    EXPECT_EQ(boxes, 2);
    server.ClearFaults();
  }
}

TEST_F(SlowFeedTest, PollsNeverOverlap) {
  GameController& c = Slow();
  server.SetFault(DrivesPath(), FeedServer::Fault::kLongDelay);
  const int before = server.Count(DrivesPath());
  UntilPollBegins();
  ASSERT_TRUE(StepUntil([&] { return server.Count(DrivesPath()) == before + 1; }));
  // Two periods of the game clock pass while the answer is on its way.
  Step(static_cast<int>(15 / kFrame));
  EXPECT_TRUE(c.PollInFlight());
  FramesDuringPoll();
  EXPECT_EQ(server.Count(DrivesPath()), before + 1);
  EXPECT_EQ(boxes, 1);
}

TEST_F(SlowFeedTest, NavigationDropsWhatThePollInFlightWouldBring) {
  server.SetFault(PlaysPath("D2"), FeedServer::Fault::kDelay);
  GameController& c = Slow({.game_id = kGame, .sim = 1, .ads = 0});
  UntilPollBegins();
  ASSERT_TRUE(StepUntil([&] { return server.Count(PlaysPath("D2")) == 1; }));
  c.NextDrive();
  EXPECT_FALSE(c.PollInFlight());
  server.ClearFaults();
  // The dropped poll's plays never arrive; the re-armed poll follows drive 1 (D1).
  const double at = W().time().time;
  EXPECT_NEAR(NextPoll() - at, 0.1, kFrame + 1e-6);
  StepSeconds(1);
  EXPECT_EQ(plays, Lines{"D1/1"});
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(c.playIndexSimulation, 2);
}

TEST_F(SlowFeedTest, ExitDuringAPollKeepsTheLoadingScreen) {
  engine::host::AttachBridge(&bridge);
  server.SetFault(BoxPath(), FeedServer::Fault::kDelay);
  GameController& c = Slow();
  UntilPollBegins();
  ASSERT_TRUE(StepUntil([&] { return server.Count(BoxPath()) == 1; }));
  W().FindAnyByPath("Canvas/ExitButton")->GetComponent<engine::ui::Button>()->Press();
  EXPECT_FALSE(c.PollInFlight());
  for (int i = 0; i < 100; ++i) {
    Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The box score that was on its way no longer hides the loading screen.
  EXPECT_EQ(boxes, 0);
  EXPECT_EQ(Loading(c)->canvasGroup->alpha, 1.0f);
  EXPECT_TRUE(Loading(c)->canvasGroup->blocksRaycasts);
}

TEST_F(SlowFeedTest, PollGivesUpAtItsDeadline) {
  GameController& c = Slow();
  // Each answer alone is within its time-out; together they are past the poll's deadline.
  c.pollDeadlineMs = 1000;
  server.SetFault(DrivesPath(), FeedServer::Fault::kDelay);
  server.SetFault(PlaysPath("D2"), FeedServer::Fault::kDelay);
  c.gameState = GameController::INGAME;
  ASSERT_GT(NextPoll(), 0);
  EXPECT_EQ(LogCount("Error parsing XML Response! "), 1);
  EXPECT_EQ(plays, Lines{});
  // What the deadline left no time for fails at once.
  EXPECT_EQ(LogCount("ERORRRRRR!!!"), 1);
  EXPECT_EQ(boxes, 0);
  server.ClearFaults();
  Poll();
  EXPECT_EQ(boxes, 1);
}

TEST_F(PollTest, FailedLogosAndAdvertisementsAreTriedAgainAtLaterPolls) {
  const std::string logo = "/store/lgx/logos/lgx_kc_light.png";
  const std::string sideline = std::string(kStore) + "sideline_advertisement.png";
  const std::string timeout_ad = std::string(kStore) + "timeout_advertisement.png";
  for (const std::string& path : {logo, sideline, timeout_ad}) {
    server.SetFault(path, FeedServer::Fault::kStatus500);
  }
  GameController& c = Started();
  int logos = 0;
  c.LoadTeamLogo.Add([&](engine::PictureRef, char side) { logos += side == 'H'; });
  ASSERT_TRUE(StepUntil([&] { return server.Count(logo) == 1 && server.Count(timeout_ad) == 1; }));
  Poll();  // too early for a retry
  Poll();
  // Tried again, failed again: the wait doubles, so the next poll leaves it.
  ASSERT_TRUE(StepUntil([&] { return server.Count(logo) == 2; }));
  Poll();
  StepSeconds(0.5);
  EXPECT_EQ(server.Count(logo), 2);
  server.ClearFaults();
  Poll();
  ASSERT_TRUE(StepUntil([&] {
    return c.homTeamLogo && c.sidelineAdvertisement && Ads(c)->AdsImage->texture.picture;
  }));
  EXPECT_EQ(server.Count(logo), 3);
  EXPECT_EQ(server.Count(sideline), 3);
  EXPECT_EQ(logos, 1);
  // Once there, a picture is not asked for again.
  Poll();
  Poll();
  EXPECT_EQ(server.Count(logo), 3);
}

}  // namespace
}  // namespace kiln::test
