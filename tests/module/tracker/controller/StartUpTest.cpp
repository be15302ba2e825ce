// The controller's start-up: the game and the switches, the addresses, the logos, colours
// and advertisement pictures, and every way start-up can stop.

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/RendererComponent.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "module/tracker/panels/AdsPanel.h"
#include "module/tracker/panels/LoadingPanel.h"
#include "tests/module/tracker/controller/TrackerTestSupport.h"
#include "tests/support/TrackerPanels.h"

namespace kiln::test {
namespace {

using Lines = std::vector<std::string>;

// Drives the controller's start-up against the in-process server and checks its fields, the log
// and the server's list of requests. A test first sets documents, faults or settings, then calls
// Open, which loads the scene without running a frame, so callbacks and counts taken right after
// it are still ahead of start-up. Frames are then stepped until the poll is armed or an expected
// log line appears. The table tests build a new world for each row, but the server's request list
// and the log carry over, so they compare counts before and after and clear the log themselves.
class StartUpTest : public TrackerTest {
 protected:
  // The service's requests without the pictures, whose order depends on the network.
  Lines DocumentRequests() const {
    Lines out;
    for (const auto& r : server.Requests()) {
      if (!r.ends_with(".png")) out.push_back(r);
    }
    return out;
  }
};

TEST_F(StartUpTest, StoredGameStartsWithAnalyticsColoursLogosAndPictures) {
  // The bridge must be attached before the first frame, or the page view sent during start-up
  // would not reach its list of calls. The fixture's destructor detaches it again.
  engine::host::AttachBridge(&bridge);
  GameController& c = Open({.game_id = kGame, .sim = 0, .ads = 1});
  std::vector<std::pair<char, int>> logos;
  c.LoadTeamLogo.Add([&](engine::PictureRef p, char side) { logos.push_back({side, p->width}); });
  UntilArmed();

  // Start-up up to arming the poll, in order: analytics, then the drives and the team
  // list; the game id file is not asked for.
  const Lines calling = [&] {
    Lines out;
    for (const auto& l : log.lines()) {
      if (l.find("Calling") != std::string::npos) out.push_back(l);
    }
    return out;
  }();
  EXPECT_EQ(calling, (Lines{"[NativeAnalytics] Calling qxAnalyticsStartPageView : False",
                            "[NativeAnalytics] Calling qxAnalyticsTrackCustomWithResource: V, , "
                            "AR_GAMETRACKER, "}));
  const std::string A = BuildSettings::Get("analyticsServiceClass");
  EXPECT_NE(
      std::find(bridge.calls.begin(), bridge.calls.end(),
                "static " + A + ".getIntentForStartPageView(Activity#1, \"AR_GAMETRACKER\", \"\")"),
      bridge.calls.end());
  // The list is compared whole, so an extra, missing or reordered request fails. It holds
  // start-up's requests alone because UntilArmed stops at the first frame where the poll is armed,
  // before a poll asks for the drives again.
  EXPECT_EQ(DocumentRequests(), (Lines{DrivesPath(), std::string(kStore) + "team_list_teams.xml"}));
  EXPECT_EQ(c.GAMEID, "G1");
  EXPECT_FALSE(c.SimulationMode);
  EXPECT_TRUE(c.showTimeOutAds);
  EXPECT_FALSE(c.DebugObject->activeSelf());
  EXPECT_EQ(c.HomeTeamTriCode, "KC");
  EXPECT_EQ(c.AwayTeamTriCode, "TEN");
  // The colours are there before the first poll.
  EXPECT_EQ(c.HomeTeamColor, "E31837");
  EXPECT_EQ(c.AwayTeamColor, "4B92DB");
  // The team list also holds JAX with JAC, yet the mapping has just the two teams of this game.
  EXPECT_EQ(c.GSISTriCodeMapping,
            (std::map<std::string, std::string>{{"KC", "KCC"}, {"TEN", "TEN"}}));

  const std::string base = server.Base();
  const std::string folder = base + "store/lgx/shared/lgx_zt/Kiln/GameTracker/";
  EXPECT_EQ(c.plays_url, base + "V2/Game/Plays/");
  EXPECT_EQ(c.drives_url, base + "V2/Game/Drives/");
  EXPECT_EQ(c.GetGameBoxURL(), base + "V2/Game/Box/");
  EXPECT_EQ(c.team_logo_url, base + "store/lgx/logos/");
  EXPECT_EQ(c.team_color_url, folder + "team_list_teams.xml");
  EXPECT_EQ(c.game_id_url, folder + "game_id.txt");
  EXPECT_EQ(c.sideline_advertisement_url, folder + "sideline_advertisement.png");
  EXPECT_EQ(c.timeout_advertisement_url, folder + "timeout_advertisement.png");
  EXPECT_EQ(c.GetHelmetBaseURL(), folder + "Helmets/");
  // The code is put into the file name in lower case: "ABC" gives lgx_abc_light.png.
  EXPECT_EQ(c.TeamLogoUrl("ABC"), base + "store/lgx/logos/lgx_abc_light.png");

  // Logos and both advertisement pictures arrive asynchronously.
  ASSERT_TRUE(StepUntil([&] {
    return logos.size() == 2 && c.sidelineAdvertisement && Ads(c)->AdsImage->texture.picture;
  }));
  // The two logos may arrive in either order, so they are sorted by side, 'A' before 'H', before
  // the comparison. The width of 2 is that of the 2x2 test picture.
  std::sort(logos.begin(), logos.end());
  EXPECT_EQ(logos, (std::vector<std::pair<char, int>>{{'A', 2}, {'H', 2}}));
  // The sideline board on the field shows it through its own material.
  auto* board = c.advertisementImageObject.get();
  ASSERT_NE(board, nullptr);
  auto* renderer = board->GetComponent<engine::render::RendererComponent>();
  ASSERT_NE(renderer, nullptr);
  ASSERT_TRUE(renderer->drawMaterial());
  EXPECT_EQ(renderer->drawMaterial()->mainTexture, c.sidelineAdvertisement);
  EXPECT_EQ(c.homTeamLogo->width, 2);
  EXPECT_EQ(c.awayTeamLogo->height, 2);
}

TEST_F(StartUpTest, GameIdFileDecidesWhenNoGameIsStored) {
  struct Case {
    std::string file;
    bool starts;
    bool sim;
    bool ads;
  };
  // The text needs at least three fields: "G1,false" is refused, while a fourth field is ignored.
  // The comparison is case-sensitive too, so "False" in the second row turns the advertisements
  // on.
  const Case cases[] = {
      {"G1,false,false", true, false, false},
      {"G1,true,False", true, true, true},
      // Only the exact text "false" is off: a line break after it turns the flag on.
      {"G1,false,false\n", true, false, true},
      {"G1,false,false,extra", true, false, false},
      {"G1,false", false, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    server.Set(std::string(kStore) + "game_id.txt", k.file);
    NewWorld();
    const int drives_before = server.Count(DrivesPath());
    // Both stored switches are on, so the rows that expect false show that the file's values win
    // over the stored ones when no game is stored.
    GameController& c = Open({.game_id = "", .sim = 1, .ads = 1});
    // The text is logged as one line, a line break written out.
    std::string logged = k.file;
    // LogCount matches whole lines, so the expected text needs the same escape: the final line
    // break becomes the four characters \x0a.
    if (logged.ends_with('\n')) logged.replace(logged.size() - 1, 1, "\\x0a");
    ASSERT_TRUE(StepUntil([&] { return LogCount(logged) == 1; }));
    Step(2);
    if (k.starts) StepUntil([&] { return c.PollArmed(); });
    // The server remembers requests from earlier rows, hence the difference. A started row shows
    // exactly one, start-up's own, since stepping stops once the poll is armed.
    EXPECT_EQ(server.Count(DrivesPath()) - drives_before, k.starts ? 1 : 0);
    if (k.starts) {
      EXPECT_EQ(c.GAMEID, "G1");
      EXPECT_EQ(c.SimulationMode, k.sim);
      EXPECT_EQ(c.DebugObject->activeSelf(), k.sim);
      EXPECT_EQ(c.showTimeOutAds, k.ads);
    } else {
      EXPECT_TRUE(log.Contains("The game id file cannot be used"));
    }
    log.Clear();
  }
}

TEST_F(StartUpTest, StoredSwitchesNeedExactlyOne) {
  // The value 2 separates "equal to one" from "not zero": it must leave both switches off.
  const std::pair<int, bool> cases[] = {{0, false}, {1, true}, {2, false}};
  for (auto [value, on] : cases) {
    SCOPED_TRACE(value);
    NewWorld();
    GameController& c = Open({.game_id = kGame, .sim = value, .ads = value});
    Step();
    EXPECT_EQ(c.SimulationMode, on);
    EXPECT_EQ(c.showTimeOutAds, on);
    EXPECT_EQ(c.DebugObject->activeSelf(), on);
  }
  EXPECT_EQ(server.Count(std::string(kStore) + "game_id.txt"), 0);
}

// Each of these stops start-up for good: no poll is armed and the loading screen stays.
TEST_F(StartUpTest, FailedStartUpStepsLeaveTheLoadingScreen) {
  struct Case {
    const char* name;
    bool stored_game;
    std::function<void(FeedServer&)> fault;
    const char* logged;
  };
  const std::string game_id_file = std::string(kStore) + "game_id.txt";
  const Case cases[] = {
      {"game id file missing", false, [&](FeedServer& s) { s.Remove(game_id_file); }, "404"},
      {"game id file server error", false,
       [&](FeedServer& s) { s.SetFault(game_id_file, FeedServer::Fault::kStatus500); }, "500"},
      {"game id file times out", false,
       [&](FeedServer& s) { s.SetFault(game_id_file, FeedServer::Fault::kDelay); }, "timed out"},
      {"drives unreachable", true,
       [&](FeedServer& s) { s.SetFault(DrivesPath(), FeedServer::Fault::kStatus500); },
       "The drives document cannot be read at start-up"},
      {"drives truncated", true,
       [&](FeedServer& s) { s.SetFault(DrivesPath(), FeedServer::Fault::kTruncated); },
       "The drives document cannot be read at start-up"},
      {"drives malformed", true,
       [&](FeedServer& s) { s.SetFault(DrivesPath(), FeedServer::Fault::kMalformed); },
       "The drives document cannot be read at start-up"},
      {"drives without the home tricode", true,
       [&](FeedServer& s) {
         // An empty home code makes DrivesXml leave out the whole HomeTeam element, so the logged
         // error names the path of the attribute that was not found.
         s.Set(DrivesPath(), DrivesXml({{{"D1", "KC"}}}, ""));
       },
       "Drives/HomeTeam/@TriCode"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Undo the previous row first: a row may have removed the game id file, replaced the drives
    // document or set a fault. The row's own fault has to come after these lines, or they would
    // wipe it out.
    server.ClearFaults();
    server.Set(game_id_file, "G1,false,false");
    server.Set(DrivesPath(), DrivesXml({{{"D2", "TEN"}, {"D1", "KC"}}}));
    k.fault(server);
    NewWorld();
    GameController& c = Open({.game_id = k.stored_game ? kGame : "", .sim = 0, .ads = 0});
    const int drives_before = server.Count(DrivesPath());
    ASSERT_TRUE(StepUntil([&] { return log.Contains(k.logged); }));
    // Eight virtual seconds, the same span NextPoll allows by default, give a wrongly armed poll
    // time to show itself.
    StepSeconds(8);
    // With a stored game the failed request is the single one, so it is not repeated. Without one,
    // start-up stops at the game id file and never reaches the drives.
    EXPECT_EQ(server.Count(DrivesPath()), drives_before + (k.stored_game ? 1 : 0));
    EXPECT_EQ(server.Count(BoxPath()), 0);
    EXPECT_EQ(Loading(c)->canvasGroup->alpha, 1.0f);
    // Several rows wait for the same message. A line left from the row before would end the next
    // wait before its start-up had run.
    log.Clear();
  }
}

TEST_F(StartUpTest, GameIdFileUnreachable) {
  // Only the resource store moves to the dead address; game data still points at the live server.
  // The empty request list below therefore also proves that no drives were asked for. This must
  // precede Open, which is followed by start-up.
  BuildSettings::Set("resourceStoreBaseUrl", kDeadBase);
  GameController& c = Open({.game_id = "", .sim = 0, .ads = 0});
  // The missing first letter lets both "Connect" and "connect" match.
  ASSERT_TRUE(StepUntil([&] { return log.Contains("onnect"); }));
  StepSeconds(8);
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(c.GAMEID, "");
  EXPECT_EQ(Loading(c)->canvasGroup->alpha, 1.0f);
}

// Pictures and colours are not needed for the poll: their failures are logged and the
// tracker goes on without them.
TEST_F(StartUpTest, PictureAndColourFailuresLeaveThePollRunning) {
  server.Remove("/store/lgx/logos/lgx_kc_light.png");
  server.SetFault(std::string(kStore) + "timeout_advertisement.png", FeedServer::Fault::kTruncated);
  server.SetFault(std::string(kStore) + "team_list_teams.xml", FeedServer::Fault::kMalformed);
  GameController& c = Open();
  int logos = 0;
  c.LoadTeamLogo.Add([&](engine::PictureRef, char) { ++logos; });
  UntilArmed();
  EXPECT_TRUE(log.Contains("The team colours cannot be read"));
  EXPECT_EQ(c.HomeTeamColor, "");
  EXPECT_EQ(c.AwayTeamColor, "");
  // Just one logo can arrive, the away team's, because the home team's file was removed. Its 404
  // may be logged later, so it has a wait of its own.
  ASSERT_TRUE(StepUntil([&] { return logos == 1 && c.sidelineAdvertisement; }));
  ASSERT_TRUE(StepUntil([&] { return log.Contains("404"); }));
  EXPECT_EQ(c.homTeamLogo, nullptr);
  EXPECT_NE(c.awayTeamLogo, nullptr);
  EXPECT_EQ(Ads(c)->AdsImage->texture.picture, nullptr);
  EXPECT_GT(NextPoll(), 0);
  // One box score after one poll: start-up itself delivers none.
  EXPECT_EQ(boxes, 1);
}

// Each kind of picture has its own limit: a logo of 1025x1024 is refused before decoding,
// while an advertisement of that size is within what a sideline board needs.
TEST_F(StartUpTest, PicturesOverTheLimitOfTheirUseAreRefused) {
  // 1025 x 1024 is 1,049,600 pixels, 1,024 more than the logo limit of 1,048,576. The same bytes
  // serve as logo and advertisement, so only the use differs.
  const std::vector<std::uint8_t> png = engine::render::EncodePng(engine::Picture(1025, 1024));
  const std::string big(png.begin(), png.end());
  server.Set("/store/lgx/logos/lgx_kc_light.png", big);
  server.Set(std::string(kStore) + "sideline_advertisement.png", big);
  GameController& c = Open();
  ASSERT_TRUE(StepUntil([&] { return c.sidelineAdvertisement && c.awayTeamLogo; }));
  ASSERT_TRUE(StepUntil([&] { return log.Contains("more than 1048576 pixels"); }));
  EXPECT_EQ(c.homTeamLogo, nullptr);
  EXPECT_EQ(c.sidelineAdvertisement->width, 1025);
}

// A team list whose home colour has no "#" stops the colour loading at that team.
TEST_F(StartUpTest, ColourWithoutHashStopsTheColourLoading) {
  // The order matters: TEN comes first and gets its colour before KC fails. The fixture's usual
  // list has KC ahead of TEN and could not show that earlier teams keep their colours.
  server.Set(std::string(kStore) + "team_list_teams.xml",
             "<Teams><Team TriCode=\"TEN\" PrimaryColor=\"#4B92DB\" GSISTriCode=\"TEN\"/>"
             "<Team TriCode=\"KC\" PrimaryColor=\"E31837\" GSISTriCode=\"KC\"/></Teams>");
  GameController& c = Open();
  UntilArmed();
  EXPECT_EQ(c.AwayTeamColor, "4B92DB");
  EXPECT_EQ(c.HomeTeamColor, "");
  EXPECT_TRUE(log.Contains("holds no \"#\""));
}

TEST_F(StartUpTest, FeedTextStaysOneSegmentOfEachAddress) {
  // Each special character would change an unescaped address: the slashes and dots would alter the
  // path, "?" would begin a query and "#" a fragment. Documents are stored under the plain text
  // because the server looks them up by the decoded path.
  const std::string odd = "G1/../Box?x=1#y";
  server.Set("/V2/Game/Drives/" + odd, DrivesXml({{{"7/../D1", "KC"}}}, "K/C"));
  server.Set("/V2/Game/Plays/7/../D1", PlaysXml("D1", 1));
  server.Set("/V2/Game/Box/" + odd, BoxXml("INPROGRESS"));
  Open({.game_id = odd, .sim = 0, .ads = 0});
  UntilArmed();
  ASSERT_GT(NextPoll(), 0);
  // No logo is stored for the team code "K/C", so its request ends in a 404. Waiting for that line
  // makes sure the request is in the list before the list is copied.
  ASSERT_TRUE(StepUntil([&] { return log.Contains("404"); }));
  const Lines requests = server.Requests();
  auto asked = [&](const std::string& path) {
    return std::find(requests.begin(), requests.end(), path) != requests.end();
  };
  // The server sees each text back as the one segment it was.
  EXPECT_TRUE(asked("/V2/Game/Drives/" + odd));
  EXPECT_TRUE(asked("/V2/Game/Plays/7/../D1"));
  EXPECT_TRUE(asked("/V2/Game/Box/" + odd));
  EXPECT_TRUE(asked("/store/lgx/logos/lgx_k/c_light.png"));
  EXPECT_EQ(boxes, 1);
}

}  // namespace
}  // namespace kiln::test
