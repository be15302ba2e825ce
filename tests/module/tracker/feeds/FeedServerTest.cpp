// The loaders against documents served over HTTP by a small in-test server, laid out as the
// game-data service and the resource store lay them out.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "engine/net/Http.h"
#include "module/tracker/feeds/BoxScoreDocument.h"
#include "module/tracker/feeds/DrivesDocument.h"
#include "module/tracker/feeds/GameIdFile.h"
#include "module/tracker/feeds/PlaysDocument.h"
#include "module/tracker/feeds/TeamList.h"
#include "tests/module/tracker/feeds/Fixtures.h"
#include "tests/support/LoopbackServer.h"

namespace {

// Has a trailing slash but no leading one: the routes put a "/" in front, and the requests append
// it to Base(), which therefore has to end in a slash.
constexpr char kStore[] = "lgx/shared/lgx_zt/Kiln/GameTracker/";

// Each test gets its own server with empty play and request lists. A test fills plays_, loads
// documents through Fetch, and can then check requested_drives_ for the ids the server saw.
class FeedServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_->Get("/" + std::string(kStore) + "game_id.txt",
                 [](const httplib::Request&, httplib::Response& res) {
                   res.set_content("2018010600,false,true", "text/plain");
                 });
    server_->Get("/" + std::string(kStore) + "team_list_teams.xml",
                 [](const httplib::Request&, httplib::Response& res) {
                   res.set_content(fixtures::kTeamList, "application/xml");
                 });
    server_->Get("/V2/Game/Drives/2018010600", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(fixtures::kDrives, "application/xml");
    });
    server_->Get("/V2/Game/Box/2018010600", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(fixtures::kBoxScore, "application/xml");
    });
    // The group takes exactly one path segment, so an id broken up by a slash would not match. The
    // id is noted before the lookup, so plays requests that end in 404 are recorded too.
    server_->Get(R"(/V2/Game/Plays/([^/]+))",
                 [this](const httplib::Request& req, httplib::Response& res) {
                   requested_drives_.push_back(req.matches[1]);
                   const auto it = plays_.find(req.matches[1]);
                   if (it == plays_.end()) {
                     res.status = 404;
                     return;
                   }
                   res.set_content(it->second, "application/xml");
                 });
    server_.Start();
  }

  std::string Base() const { return server_.Base(); }

  engine::xml::Document Fetch(const std::string& url) {
    engine::xml::Document doc;
    doc.Load(url);
    return doc;
  }

  kiln::test::LoopbackServer server_;
  std::map<std::string, std::string> plays_;  // set before a request; read on the server thread
  std::vector<std::string> requested_drives_;
};

// Follows the chain of dependent loads: the id file gives the game id, which addresses the drives,
// whose team codes select the two colours from the team list.
TEST_F(FeedServerTest, StartUpDocumentsReadThroughTheNetwork) {
  // The game id file is an asynchronous text request, done once pumped.
  engine::net::Request request = engine::net::GetText(Base() + kStore + std::string("game_id.txt"));
  // Bounds the wait, so a request that never finishes fails the assertion after ten seconds and
  // does not hang the test run. The steady clock is unaffected by changes to the system time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!request.IsDone() && std::chrono::steady_clock::now() < deadline) {
    engine::net::Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(request.IsDone());
  ASSERT_FALSE(request.TransportFailed() || request.HttpFailed()) << request.Error();
  const feeds::GameIdFile game = feeds::GameIdFile::Read(request.Text());
  EXPECT_EQ(game.GAMEID, "2018010600");
  EXPECT_FALSE(game.SimulationMode);
  EXPECT_TRUE(game.showTimeOutAds);

  const auto drives =
      Fetch(Base() + "V2/Game/Drives/" + engine::net::EncodePathSegment(game.GAMEID));
  const feeds::GameTeams teams = feeds::ReadGameTeams(drives);
  EXPECT_EQ(teams.HomeTeamTriCode, "KC");

  std::string home_color, away_color;
  std::map<std::string, std::string> mapping;
  feeds::ReadTeamList(Fetch(Base() + kStore + "team_list_teams.xml"), teams.HomeTeamTriCode,
                      teams.AwayTeamTriCode, home_color, away_color, mapping);
  // The list has "#E31837"; the leading # is dropped.
  EXPECT_EQ(home_color, "E31837");
  EXPECT_EQ(away_color, "4B92DB");

  const auto quarters = feeds::ReadQuarters(drives);
  ASSERT_FALSE(quarters.empty());
  // Newest comes first in both lists, so the last drive of the last quarter opened the game: the
  // first quarter holds drives -2 and -1, in that order. The check above is needed because back()
  // on an empty vector is undefined.
  const MarlGameDriveTracker::Drive& opening = quarters.back().Drive.back();
  EXPECT_EQ(opening.Id, "2018010600-1");

  const MarlBoxScore::BoxScore box =
      feeds::ReadBoxScore(Fetch(Base() + "V2/Game/Box/" + game.GAMEID));
  EXPECT_EQ(box.Stats.size(), 7u);
  EXPECT_EQ(box.Home.FullName, "Kansas City Chiefs");
}

TEST_F(FeedServerTest, DriveIdStaysOneSegmentOfThePlaysAddress) {
  plays_["2018010600-2"] = fixtures::kPlays;
  // Unencoded, the ? would start a query and the # a fragment, leaving just "odd id" in the path.
  // The key is the decoded form, as that is what the route's group yields.
  plays_["odd id?x=1#y"] = "<Plays><Play>odd</Play></Plays>";
  MarlGameDriveTracker::Drive drive;
  drive.Team = "TEN";
  for (const std::string id : {"2018010600-2", "odd id?x=1#y"}) {
    SCOPED_TRACE(id);
    drive.Id = id;
    std::vector<std::shared_ptr<MarlGamePlayTracker::Play>> plays;
    feeds::ReadPlays(Fetch(Base() + "V2/Game/Plays/" + engine::net::EncodePathSegment(id)), drive,
                     plays);
    ASSERT_FALSE(plays.empty());
    // The odd document names no team, so there the code can come only from the drive passed in.
    EXPECT_EQ(plays[0]->TeamPos, "TEN");
  }
  EXPECT_EQ(requested_drives_, (std::vector<std::string>{"2018010600-2", "odd id?x=1#y"}));
}

TEST_F(FeedServerTest, UnreachableOrBrokenDocumentsFailTheirLoader) {
  // The first 300 characters end before the closing Plays tag.
  plays_["cut"] = std::string(fixtures::kPlays).substr(0, 300);
  // The last two get their 404 in different ways: the plays route matches and its handler sets the
  // status, while Box/0 has no route.
  const std::string urls[] = {
      Base() + "V2/Game/Plays/cut",      // not well-formed
      Base() + "V2/Game/Plays/unknown",  // 404
      Base() + "V2/Game/Box/0",          // no such game
  };
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    EXPECT_THROW(Fetch(url), engine::xml::XmlError);
  }
}

}  // namespace
