// The presentation of plays: the playId rule, the description line and down sign, the
// special-situation banners with their waits, head shots, logos, the reset and the trace.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "PresentationTestSupport.h"
#include "engine/net/Request.h"
#include "engine/render/MaterialAsset.h"
#include "engine/render/RendererComponent.h"
#include "module/tracker/field/PlayTrace.h"
#include "module/tracker/field/PlayerCard.h"
#include "tests/module/tracker/controller/TrackerTestSupport.h"

namespace kiln::test {
namespace {

// Drives plays through the controller into the view and checks what ends up on the screen: texts,
// down sign, banners, player cards, logos, chart lines and the trace file. A test hands a play
// over, steps frames of virtual time, then reads the view's state or parses the trace. What one
// play leaves behind is still there when the next arrives, and several tests depend on that. Tests
// that read the trace open it before the first play. Steps that depend on a download wait on the
// real clock instead of a fixed number of frames.
class GameViewTest : public PresentationTest {
 protected:
  GameViewTest() {
    // Network answers are taken in at the start of a frame, so a test has to keep stepping the
    // world for a download to finish.
    world.onFrameStart.Add([] { engine::net::Pump(); });
    // Shorter than the five seconds RunUntil waits, so a request made with these options and left
    // without an answer times out before the wait gives up.
    controller->requestOptions.total_timeout_ms = 3000;
  }
  ~GameViewTest() override {
    // The trace is opened and closed through static calls, so it would outlive this fixture and
    // run on into the next test. It is closed before its file is removed, and the error code keeps
    // a failed removal from throwing out of the destructor.
    PlayTrace::Close();
    std::error_code ec;
    if (!trace_file_.empty()) std::filesystem::remove(trace_file_, ec);
  }

  // As the controller hands a play over.
  void HandOver(const PlayRef& play) {
    // The list has to hold something before PlaysData is called, because a play that arrives while
    // the list is empty is not shown.
    controller->PlaysList = {play};
    controller->PlaysData(play);
  }
  // Counts 60 frames to the second and rounds to the nearest frame: 4.9 seconds become 294 frames,
  // 0.2 become 12.
  void RunSeconds(double seconds) { Run(static_cast<int>(seconds * 60 + 0.5)); }

  // Steps frames until the condition holds; downloads complete in real time.
  bool RunUntil(const std::function<bool()>& done) {
    // The limit is in real time, while each turn also moves the scene on by one frame, so banners
    // and drawing advance during the wait. The condition is tested first: if it already holds, no
    // frame is run.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      Run(1);
      // Leaves the download some real time between frames; otherwise the loop would race through
      // virtual time while waiting.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  void OpenTrace() {
    // The process id keeps test processes running at the same time from writing to one file. The
    // path is stored before the opening, so the destructor removes the file even if a later check
    // fails.
    trace_file_ = (std::filesystem::temp_directory_path() /
                   ("kiln_trace_" + std::to_string(::getpid()) + ".jsonl"))
                      .string();
    ASSERT_TRUE(PlayTrace::Open(trace_file_));
  }
  // Reads the file back from disk, one JSON object to a line. Tests call it while the trace is
  // still open, so it relies on finished lines having reached the file; a malformed line throws.
  std::vector<nlohmann::json> TraceLines() const {
    std::vector<nlohmann::json> out;
    std::ifstream in(trace_file_);
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
  }

  std::string Description() const { return view->PlayDescription->text; }
  std::string DownText() const { return view->Down->text; }
  // The sign is the parent of the text and is switched as a whole. This reads the parent's own
  // flag, whatever the state of the objects above it.
  bool DownSignShown() const {
    return view->Down->transform().parent()->gameObject()->activeSelf();
  }
  int Cards() const { return cards->PlayerCardLeftHome->transform().childCount(); }

  // Empty until OpenTrace runs, which tells the destructor that there is no file to remove.
  std::string trace_file_;
};

TEST_F(GameViewTest, SamePlayIsShownOnceANewTimeOrDownIsShown) {
  auto play = MakePlay("RUSH", "TEN 25", "1-10", "TEN", "D.Henry for 2 yards.", "10:00");
  HandOver(play);
  // A separate object with equal values, so the repeat has to be recognised by its content and not
  // by its pointer.
  HandOver(MakePlay("RUSH", "TEN 25", "1-10", "TEN", "D.Henry for 2 yards.", "10:00"));
  int shown = 0;
  for (const auto& line : log.lines()) shown += line == "new play is made";
  EXPECT_EQ(shown, 1);
  // The id is the time followed directly by the down: "10:00" and "1-10" give "10:001-10".
  EXPECT_EQ(view->playId, "10:001-10");
  EXPECT_TRUE(controller->newPlayMade);
  EXPECT_EQ(controller->GameTime, "10:00");
  EXPECT_EQ(controller->Quarter, "Q1");

  // First only the time changes, then only the down; either is enough for a new id, which brings
  // the count from one to three.
  HandOver(MakePlay("RUSH", "TEN 25", "1-10", "TEN", "D.Henry for 2 yards.", "9:40"));
  HandOver(MakePlay("RUSH", "TEN 25", "2-8", "TEN", "D.Henry for 2 yards.", "9:40"));
  shown = 0;
  for (const auto& line : log.lines()) shown += line == "new play is made";
  EXPECT_EQ(shown, 3);

  // Nothing is shown while the controller holds no plays.
  controller->PlaysList.clear();
  controller->PlaysData(MakePlay("RUSH", "TEN 25", "3-6", "TEN", "x", "9:00"));
  // Had the play been taken, the id would now be "9:003-6".
  EXPECT_EQ(view->playId, "9:402-8");
}

TEST_F(GameViewTest, DescriptionLineAndDownSign) {
  HandOver(MakePlay("RUSH", "ABC 25", "1-10", "ABC", "J.Doe for 2 yards."));
  // Down, dash, yard line, space and description are joined here. The kick below has no down, so
  // its yard line is dropped as well and the description stands alone.
  EXPECT_EQ(Description(), "1-10-ABC 25 J.Doe for 2 yards.");
  EXPECT_EQ(DownText(), "1st & 10");
  EXPECT_TRUE(DownSignShown());

  HandOver(MakePlay("KICK", "TEN 35", "", "TEN", "R.Succop kicks 65 yards from TEN 35.", "9:00"));
  EXPECT_EQ(Description(), "R.Succop kicks 65 yards from TEN 35.");
  EXPECT_EQ(DownText(), "");
  EXPECT_FALSE(DownSignShown());
}

// The call both returns the text and switches the sign, so each row checks the two together. Only
// downs 1 to 4 followed by a dash and a distance count; "5-3", "0-3", a lone number, a lone dash
// and an empty string give no text and hide the sign.
TEST_F(GameViewTest, FormatDownText) {
  struct Row {
    const char* down;
    const char* text;
    bool shown;
  };
  for (const Row& r :
       {Row{"1-10", "1st & 10", true}, Row{"2-7", "2nd & 7", true}, Row{"3-7", "3rd & 7", true},
        Row{"4-1", "4th & 1", true}, Row{"5-3", "", false}, Row{"0-3", "", false},
        Row{"10", "", false}, Row{"", "", false}, Row{"-", "", false}}) {
    SCOPED_TRACE(r.down);
    EXPECT_EQ(view->FormatDownText(r.down), r.text);
    EXPECT_EQ(DownSignShown(), r.shown);
  }
}

TEST_F(GameViewTest, TimeoutHoldsItsBannerFiveSecondsAndDrawsNothing) {
  OpenTrace();
  controller->showTimeOutAds = true;  // no panel in this scene: the check finds none
  HandOver(MakePlay("TIMEOUT", "", "", "TEN", "Timeout #1 by TEN at 08:55.", "8:55"));
  EXPECT_EQ(view->PlayType->text, "TIMEOUT");
  RunSeconds(4.9);
  // A play with a banner to hold is traced when the hold ends, not at the hand-over. After 294
  // frames nothing is written; 12 more make 5.1 seconds, just past the five.
  EXPECT_EQ(PlayTrace::Count(), 0);
  RunSeconds(0.2);
  ASSERT_EQ(PlayTrace::Count(), 1);
  auto line = TraceLines().at(0);
  EXPECT_EQ(line["banner"], "TIMEOUT");
  EXPECT_TRUE(line["lines"].empty());
  // With no yard line in the play the value is written as null, so a reader of the trace can tell
  // it from a real position of 0.
  EXPECT_TRUE(line["actualYardValue"].is_null());
  EXPECT_FALSE(lines->_cdline->activeSelf());
}

TEST_F(GameViewTest, APlayThatTakesTheScreenEarlyTracesTheOneBeforeAsItWas) {
  OpenTrace();
  controller->TeamPossesionTriCode = "TEN";
  HandOver(MakePlay("TIMEOUT", "", "", "TEN", "Timeout #1 by TEN at 08:55.", "8:55"));
  RunSeconds(2);  // the time-out's banner still holds when the next play arrives
  HandOver(MakePlay("PASS", "TEN 25", "1-10", "TEN",
                    "M.Mariota pass short left to D.Murray to TEN 37 for 12 yards.", "8:50"));
  // Eight seconds have now passed since the time-out, more than its banner's five. If its
  // interrupted wait still wrote a line of its own, the trace would hold three.
  RunSeconds(6);
  auto trace = TraceLines();
  ASSERT_EQ(trace.size(), 2u);
  // The pass has replaced the banner and description by now, yet the time-out's line must carry
  // its own.
  EXPECT_EQ(trace[0]["type"], "TIMEOUT");
  EXPECT_EQ(trace[0]["banner"], "TIMEOUT");
  EXPECT_EQ(trace[0]["descriptionLine"], "Timeout #1 by TEN at 08:55.");
  EXPECT_EQ(trace[1]["type"], "PASS");
  EXPECT_NE(trace[1]["banner"], "TIMEOUT");
}

TEST_F(GameViewTest, EndOfTheSecondQuarterAnnouncesTheSecondHalfReceiver) {
  controller->TeamFirstHalfTriCode = "KC";
  auto q2 = MakePlay("", "", "", "TEN", "END QUARTER 2", "0:00");
  q2->Quarter = "Q2";
  HandOver(q2);
  EXPECT_EQ(view->PlayType->text, "END OF QUARTER");
  EXPECT_EQ(Description(), "KC will receive the 2ND half kickoff");

  // The trailing space matters: neither play has a down, so with the same "0:00" this one would
  // have the id of the play before and be skipped.
  auto q1 = MakePlay("", "", "", "TEN", "END QUARTER 1", "0:00 ");
  HandOver(q1);
  EXPECT_EQ(Description(), "END QUARTER 1");
}

TEST_F(GameViewTest, BannersInOrderEachForItsFiveSeconds) {
  // The description matches two banners. The time-out comes first although the text names the
  // warning first, and the second follows once the first has had its five seconds.
  HandOver(MakePlay("", "", "", "TEN", "Two-Minute Warning. Timeout #2 by KC.", "2:00"));
  EXPECT_EQ(view->PlayType->text, "TIMEOUT");
  RunSeconds(5.05);
  EXPECT_EQ(view->PlayType->text, "TWO MINUTE WARNING");
}

TEST_F(GameViewTest, UnknownTypeStillShowsTheHeadShots) {
  auto play = MakePlay("PENALTY", "TEN 25", "1-10", "TEN", "PENALTY on TEN, False Start.");
  for (const char* team : {"TEN", "KC", "TEN", "TEN"}) {
    play->PlayersinThePlay.PlayerCardXmls.push_back(
        {"", "P." + std::string(team), "http://127.0.0.1:1/a.png", "", "", team});
  }
  HandOver(play);
  EXPECT_EQ(controller->leftRight, 0);
  EXPECT_EQ(Cards(), 2);  // three qualify, two are shown
  ASSERT_TRUE(RunUntil([] { return engine::net::RunningRequests() == 0; }));

  // Players of the other team yield none.
  controller->TeamPossesionTriCode = "JAX";
  HandOver(MakePlay("RUSH", "TEN 25", "2-10", "TEN", "x", "9:00"));
  Run(1);
  EXPECT_EQ(Cards(), 0);
}

TEST_F(GameViewTest, HeadShotIsDownloadedIntoTheCard) {
  FeedServer server;
  server.Set("/store/headshots/w_400,h_400/a.png", kPng);
  auto play = MakePlay("RUSH", "TEN 25", "1-10", "TEN", "D.Henry for 2 yards.");
  play->PlayersinThePlay.PlayerCardXmls.push_back(
      {"", "D.Henry", server.Base() + "store/headshots/w_400,h_400/a.png", "", "", "TEN"});
  play->PlayersinThePlay.PlayerCardXmls.push_back(
      {"", "M.Mariota", server.Base() + "store/headshots/missing.png", "", "", "TEN"});
  HandOver(play);
  // Checked before any frame has run: the cards are there at once and the pictures follow later.
  ASSERT_EQ(Cards(), 2);
  auto* first = cards->PlayerCardLeftHome->transform().GetChild(0)->gameObject();
  auto* card = first->GetComponentInChildren<PlayerCard>(true);
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(RunUntil([&] { return card->PlayerImage->texture.picture != nullptr; }));
  EXPECT_TRUE(card->PlayerImage->gameObject()->activeSelf());
  EXPECT_EQ(first->transform().localScale.x, 2);
  // The missing picture's request must have ended first. While it was still running, the check
  // below would pass without showing anything about a failed download.
  ASSERT_TRUE(RunUntil([] { return engine::net::RunningRequests() == 0; }));
  // The second card's picture was not found: it stays without one.
  auto* second = cards->PlayerCardLeftHome->transform().GetChild(1)->gameObject();
  EXPECT_FALSE(
      second->GetComponentInChildren<PlayerCard>(true)->PlayerImage->gameObject()->activeSelf());
}

TEST_F(GameViewTest, LogosGoToTheirSide) {
  // The pictures stay empty because the checks compare pointers; being distinct objects is enough.
  auto home = std::make_shared<engine::Picture>();
  auto away = std::make_shared<engine::Picture>();
  auto texture_of = [](const engine::Ref<engine::GameObject>& logo) {
    return logo->GetComponentInChildren<engine::render::RendererComponent>(true)
        ->material()
        ->GetTexture("_MainTex");
  };
  controller->LoadTeamLogo(home, 'H');
  controller->LoadTeamLogo(away, 'A');
  EXPECT_EQ(texture_of(view->HomeTeamLogo), home);
  EXPECT_EQ(texture_of(view->AwayTeamLogo), away);
  auto other = std::make_shared<engine::Picture>();
  // 'X' is neither side's letter: the picture lands on the away logo and the home one keeps its
  // own.
  controller->LoadTeamLogo(other, 'X');
  EXPECT_EQ(texture_of(view->AwayTeamLogo), other);
  EXPECT_EQ(texture_of(view->HomeTeamLogo), home);
}

// The first-down line's sign carries an arrow that turns to the side with the ball: KC at
// home goes toward -x, TEN away toward +x. The first case starts against the arrow's rest
// direction, the others turn it back and forth.
TEST_F(GameViewTest, DownSignArrowPointsTheWayTheOffenceGoes) {
  engine::GameObject* arrow = view->DownYardLine->PlayDownData.get();
  ASSERT_NE(arrow, nullptr);
  struct Case {
    const char* team;
    const char* start;
    const char* type;
    int direction;
  };
  const Case cases[] = {
      {"KC", "KC 25", "RUSH", -1}, {"TEN", "TEN 30", "PASS", 1}, {"KC", "TEN 45", "PASS", -1}};
  int minute = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.team);
    controller->TeamPossesionTriCode = c.team;
    // The down is the same in all cases, so the falling minute (10:00, 9:00, 8:00) is what makes
    // each a new play.
    HandOver(MakePlay(c.type, c.start, "1-10", c.team, "The ball is carried for 4 yards.",
                      std::to_string(minute--) + ":00"));
    Run(2);
    ASSERT_EQ(controller->leftRight, c.direction);
    EXPECT_NEAR(arrow->transform().right().x, static_cast<float>(c.direction), 1e-4f);
  }
  // A play with no decided direction leaves the arrow as it was.
  HandOver(MakePlay("TO", "KC 40", "1-10", "KC", "J.Doe FUMBLES, RECOVERED by TEN.", "5:00"));
  Run(2);
  ASSERT_EQ(controller->leftRight, 0);
  // The last case, KC with the ball, left the arrow at -1.
  EXPECT_NEAR(arrow->transform().right().x, -1.0f, 1e-4f);
}

TEST_F(GameViewTest, ResetClearsTheTextsLinesAndMarkers) {
  HandOver(MakePlay("RUSH", "TEN 25", "1-10", "TEN", "D.Henry for 6 yards."));
  // Gives the run 0.75 seconds to be drawn. The pass after it gets only five frames, so the reset
  // comes soon after its hand-over.
  Run(45);
  HandOver(
      MakePlay("PASS", "TEN 31", "2-4", "TEN", "M.Mariota pass to C.Davis for 9 yards.", "9:30"));
  Run(5);
  ASSERT_FALSE(Chart("Marker").empty());
  controller->ResetData();
  EXPECT_EQ(Description(), "");
  EXPECT_EQ(view->PlayType->text, "");
  EXPECT_FALSE(DownSignShown());
  EXPECT_TRUE(world.FindGameObjectsWithTag("Line").empty());
  EXPECT_TRUE(world.FindGameObjectsWithTag("Marker").empty());
  EXPECT_TRUE(log.Contains("Destroying marker objects Marker"));
  // The next play draws into fresh working lines, without the cleared pass coming back.
  HandOver(MakePlay("RUSH", "TEN 40", "1-10", "TEN", "D.Henry for 3 yards.", "9:00"));
  Run(45);
  // Exactly one line, the new run's own; a second would mean that something from before the reset
  // had returned.
  EXPECT_EQ(Chart("Line").size(), 1u);
}

TEST_F(GameViewTest, TraceLineOfACompletedPass) {
  OpenTrace();
  controller->TeamPossesionTriCode = "TEN";
  auto play = MakePlay("PASS", "TEN 25", "1-10", "TEN",
                       "M.Mariota pass short left to D.Murray to TEN 37 for 12 yards.");
  for (const char* name : {"M.Peters", "D.Murray"}) {
    play->PlayersinThePlay.PlayerCardXmls.push_back(
        {"", name, "http://127.0.0.1:1/a.png", "", "", name[0] == 'M' ? "KC" : "TEN"});
  }
  HandOver(play);
  Run(2);
  ASSERT_TRUE(RunUntil([] { return engine::net::RunningRequests() == 0; }));
  ASSERT_EQ(PlayTrace::Count(), 1);
  auto j = TraceLines().at(0);
  EXPECT_EQ(j["type"], "PASS");
  EXPECT_EQ(j["home"]["tricode"], "KC");
  EXPECT_EQ(j["home"]["code"], "KCC");
  EXPECT_EQ(j["away"]["color"], kAwayColor);
  EXPECT_EQ(j["TeamPossesionTriCode"], "TEN");
  EXPECT_EQ(j["banner"], "12 YARD PASS");
  EXPECT_EQ(j["descriptionLine"],
            "1-10-TEN 25 M.Mariota pass short left to D.Murray to TEN 37 for 12 yards.");
  EXPECT_EQ(j["downSign"], "1st & 10");
  EXPECT_EQ(j["leftRight"], 1);
  // A yard is 1.65 units, counted from midfield, with TEN's half on the negative side: TEN 25 is
  // (25 - 50) * 1.65 = -41.25 and TEN 37 is -21.45. The first-down line lies ten yards on, 16.5
  // units further.
  EXPECT_NEAR(j["actualYardValue"].get<float>(), -41.25f, 1e-3);
  EXPECT_NEAR(j["PlayPointA"]["x"].get<float>(), -41.25f, 1e-3);
  EXPECT_NEAR(j["PlayPointB"]["x"].get<float>(), -21.45f, 1e-3);
  EXPECT_NEAR(j["DownYardLine"]["x"].get<float>(), -41.25f + 16.5f, 1e-3);
  EXPECT_NEAR(j["ScrimmageYardLine"]["x"].get<float>(), -41.25f, 1e-3);
  ASSERT_EQ(j["lines"].size(), 1u);
  EXPECT_EQ(j["lines"][0]["kind"], "curved");
  EXPECT_EQ(j["lines"][0]["color"], kAwayColor);
  EXPECT_EQ(j["lines"][0]["isPass"], true);
  ASSERT_EQ(j["markers"].size(), 1u);
  EXPECT_EQ(j["markers"][0]["shown"], true);
  EXPECT_EQ(j["touchdown"], "");
  EXPECT_EQ(j["headShots"], nlohmann::json::array({"D.Murray"}));
}

}  // namespace
}  // namespace kiln::test

namespace kiln::test {
namespace {

TEST_F(GameViewTest, TraceCountsWhatThePruningDeleted) {
  OpenTrace();
  controller->TeamPossesionTriCode = "KC";
  HandOver(MakePlay("RUSH", "KC 25", "1-10", "KC", "K.Hunt for 10 yards.", "9:00"));
  Run(45);
  // Starts at KC 20, behind the earlier run's start at KC 25 and not where that run ended. The
  // earlier marker and line are deleted, and the trace counts them with this play, whose own
  // marker is the one left.
  HandOver(MakePlay("RUSH", "KC 20", "1-10", "KC", "K.Hunt for 2 yards.", "8:30"));
  Run(2);
  auto trace = TraceLines();
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(trace[1]["deleted"]["markers"], 1);
  EXPECT_EQ(trace[1]["deleted"]["lines"], 1);
  EXPECT_EQ(trace[1]["markers"].size(), 1u);
}

}  // namespace
}  // namespace kiln::test
