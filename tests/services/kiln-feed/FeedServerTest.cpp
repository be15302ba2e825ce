// The service in-process on a free port, its documents read back through the tracker's own
// loaders, replaying the recorded Super Bowl of the 2017 post-season (NE home, PHI away).

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <thread>

#include "engine/net/Http.h"
#include "engine/net/PictureDecoder.h"
#include "engine/xml/Document.h"
#include "module/tracker/feeds/BoxScoreDocument.h"
#include "module/tracker/feeds/DrivesDocument.h"
#include "module/tracker/feeds/GameIdFile.h"
#include "module/tracker/feeds/PlaysDocument.h"
#include "module/tracker/feeds/TeamList.h"
#include "services/kiln-feed/FeedServer.h"

namespace {

// Drives are addressed by this id with a running number after it, so the opening drive is
// 2018020400-1.
constexpr char kGame[] = "2018020400";
// Has no leading slash because it is appended to the server's base URL; requests made with httplib
// directly put the slash in front themselves.
constexpr char kTracker[] = "store/lgx/shared/lgx_zt/Kiln/GameTracker/";

// Gives each test its own server on the shared recording. Tests move the replay with the admin
// paths and then read the documents back through the helpers below, so what they check is what the
// tracker's own readers make of the answers.
class FeedServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Without the recording the pointer stays null, and the assertion in SetUp then fails each
    // test with the path it looked for, before the test body runs.
    if (!std::filesystem::exists(KILN_PBP_FILE)) return;
    pbp_ = std::make_unique<kilnfeed::PlayByPlay>(kilnfeed::PlayByPlay::Load(KILN_PBP_FILE));
  }
  static void TearDownTestSuite() { pbp_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(pbp_) << "no recording at " << KILN_PBP_FILE;
    Serve({});
  }

  // Starts a server in place of the current one. Port, step, progress and simulation are
  // overwritten whatever the caller set; the other options pass through. Port 0 lets the system
  // pick a free port, so the address must be read back from the server, and it changes with each
  // call.
  void Serve(kilnfeed::ServerOptions options) {
    server_.reset();
    options.port = 0;
    options.step = true;
    options.progress = false;
    options.simulation = true;
    server_ = std::make_unique<kilnfeed::FeedServer>(*pbp_, *pbp_->Find(kGame), options);
    server_->Start();
  }

  std::string Url(const std::string& path) const { return server_->BaseUrl() + path; }

  // Hands back the raw answer whatever its status, for tests that look at codes and bodies; Fetch
  // parses the answer as a document instead.
  engine::net::Response Get(const std::string& path) const {
    return engine::net::BlockingGet(Url(path));
  }

  engine::xml::Document Fetch(const std::string& path) const {
    engine::xml::Document doc;
    doc.Load(Url(path));
    return doc;
  }

  // The quarters come newest first, and so do the drives within a quarter.
  std::vector<MarlGameDriveTracker::Quarter> Quarters() const {
    return feeds::ReadQuarters(Fetch(std::string("V2/Game/Drives/") + kGame));
  }

  // The drive supplies the id for the address and is also given to the reader along with the
  // document.
  std::vector<std::shared_ptr<MarlGamePlayTracker::Play>> Plays(
      const MarlGameDriveTracker::Drive& drive) const {
    std::vector<std::shared_ptr<MarlGamePlayTracker::Play>> plays;
    feeds::ReadPlays(Fetch("V2/Game/Plays/" + drive.Id), drive, plays);
    return plays;
  }

  MarlBoxScore::BoxScore Box() const {
    return feeds::ReadBoxScore(Fetch(std::string("V2/Game/Box/") + kGame));
  }

  // The position is the number of plays revealed: 0 is before the kick-off and the number of rows
  // in the recording is the end of the game. A failed assertion here leaves this helper but not
  // the calling test, which goes on with the failure recorded.
  void Seek(int position) {
    ASSERT_EQ(Get("admin/seek?position=" + std::to_string(position)).status, 200);
  }

  static std::unique_ptr<kilnfeed::PlayByPlay> pbp_;
  std::unique_ptr<kilnfeed::FeedServer> server_;
};

std::unique_ptr<kilnfeed::PlayByPlay> FeedServerTest::pbp_;

// Reads what a tracker asks for at start-up while the position is still 0: the game id file, the
// teams, the team list and the box score are all there, but no quarter and no drive is.
TEST_F(FeedServerTest, StartUpDocumentsBeforeKickOff) {
  const engine::net::Response id_file = Get(std::string(kTracker) + "game_id.txt");
  ASSERT_FALSE(id_file.transport_failed || id_file.http_failed) << id_file.error;
  const feeds::GameIdFile ids = feeds::GameIdFile::Read(id_file.body);
  EXPECT_EQ(ids.GAMEID, kGame);
  EXPECT_TRUE(ids.SimulationMode);
  EXPECT_FALSE(ids.showTimeOutAds);

  const engine::xml::Document drives = Fetch(std::string("V2/Game/Drives/") + kGame);
  const feeds::GameTeams teams = feeds::ReadGameTeams(drives);
  EXPECT_EQ(teams.HomeTeamTriCode, "NE");
  EXPECT_EQ(teams.AwayTeamTriCode, "PHI");
  EXPECT_FALSE(drives.SelectFirst("Drives/Quarter"));  // "No Quarter found!" before kick-off

  std::string home, away;
  std::map<std::string, std::string> mapping;
  // The reader picks out the entries of the two teams it is given and fills in their values and
  // the mapping.
  feeds::ReadTeamList(Fetch(std::string(kTracker) + "team_list_teams.xml"), "NE", "PHI", home, away,
                      mapping);
  EXPECT_EQ(home, "002244");
  EXPECT_EQ(away, "004C54");
  EXPECT_EQ(mapping.at("PHI"), "PHI");
  // Every team of the recording is listed, the all-star sides included.
  EXPECT_EQ(Fetch(std::string(kTracker) + "team_list_teams.xml").SelectAll("Teams/Team").size(),
            pbp_->Teams().size());

  // The box score exists before the game starts, with a score of "0" rather than an empty one.
  const MarlBoxScore::BoxScore box = Box();
  EXPECT_EQ(box.GameState, "PREGAME");
  EXPECT_EQ(box.Home.Score, "0");
  EXPECT_EQ(box.Timestamp, "2018-02-04T13:00:00");
  EXPECT_EQ(box.Week, "Super Bowl");
  EXPECT_EQ(box.Venue, "U.S. Bank Stadium");
  EXPECT_EQ(box.Home.Record, "2-0");
  EXPECT_EQ(box.Away.FullName, "Philadelphia Eagles");

  EXPECT_EQ(Get("V2/Game/Drives/2018010600").status, 404);   // another game of the file
  EXPECT_EQ(Get("V2/Game/Plays/2018020400-1").status, 404);  // not begun yet
}

TEST_F(FeedServerTest, EachStepRevealsOnePlayNewestFirst) {
  // A step without a count reveals a single play, here the kick-off.
  ASSERT_EQ(Get("admin/step").status, 200);
  auto quarters = Quarters();
  ASSERT_EQ(quarters.size(), 1u);
  ASSERT_EQ(quarters[0].Drive.size(), 1u);
  // A copy, because quarters is assigned again further down. Its id stays valid as the drive
  // grows, so the same drive can be fetched again after more steps.
  const MarlGameDriveTracker::Drive opening = quarters[0].Drive[0];
  EXPECT_EQ(opening.Id, "2018020400-1");
  EXPECT_EQ(opening.Team, "PHI");  // the receiving team owns the kick-off
  auto plays = Plays(opening);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0]->Type, "KICK");
  EXPECT_EQ(plays[0]->Down, "");
  EXPECT_EQ(plays[0]->Start, "NE 35");
  // The kick-off starts on NE's side of the field while the drive belongs to PHI: the spot names
  // the side of the field, not the team in possession.
  EXPECT_EQ(plays[0]->TeamPos, "PHI");

  // Two more plays on top of the first make three, with the kick-off now last at index 2.
  Get("admin/step?count=2");
  plays = Plays(opening);
  ASSERT_EQ(plays.size(), 3u);
  EXPECT_EQ(plays[0]->Time, "14:20");  // newest first
  EXPECT_EQ(plays[0]->Down, "2-6");
  EXPECT_EQ(plays[0]->Type, "PASS");
  EXPECT_EQ(plays[0]->Quarter, "Q1");
  EXPECT_EQ(plays[0]->Description.rfind("(14:20) (Shotgun) N.Foles pass", 0), 0u);
  EXPECT_EQ(plays[2]->Time, "15:00");
  ASSERT_EQ(plays[0]->PlayersinThePlay.PlayerCardXmls.size(), 2u);
  const auto& passer = plays[0]->PlayersinThePlay.PlayerCardXmls[0];
  EXPECT_EQ(passer.ShortName, "N.Foles");
  EXPECT_EQ(passer.TeamTricode, "PHI");
  // The feed names the portrait crop; the reader asks for the square one, and both exist.
  EXPECT_NE(passer.ImageUrl.find("w_400,h_400"), std::string::npos);
  // Takes the address straight from the document, without the play reader that swaps the crop, to
  // see what the feed itself sends.
  const std::string portrait =
      Fetch("V2/Game/Plays/2018020400-1").Value("Plays/Play/Players/PlayerCardXml/ImageUrl");
  EXPECT_NE(portrait.find("w_400,h_600"), std::string::npos);
  for (const auto& [url, height] : {std::pair{passer.ImageUrl, 400}, {portrait, 600}}) {
    // The picture addresses in the documents are complete, so they are fetched as they are and not
    // through Url.
    const engine::net::Response shot = engine::net::BlockingGet(url);
    ASSERT_EQ(shot.status, 200) << url;
    std::string error;
    // The limit is 4194304 pixels; the larger crop, 400 by 600, has 240000.
    const engine::PictureRef picture = engine::net::DecodePicture(shot.body, 1u << 22, &error);
    ASSERT_TRUE(picture) << error;
    EXPECT_EQ(picture->width, 400);
    EXPECT_EQ(picture->height, height);
  }

  // Past the end of the first quarter the drive in progress leads the newest quarter; the
  // drive that ran over the quarter's end is listed once, under the quarter it is in now.
  Seek(42);
  quarters = Quarters();
  ASSERT_EQ(quarters.size(), 2u);
  EXPECT_EQ(quarters[0].Drive.front().Id, "2018020400-4");
  // Drive 3 heads the older quarter, so drive 4 is not repeated there although it began in that
  // quarter.
  EXPECT_EQ(quarters[1].Drive.front().Id, "2018020400-3");
  // The last drive of the last quarter is the opening one, which confirms the newest-first order
  // at both levels.
  EXPECT_EQ(quarters.back().Drive.back().Id, "2018020400-1");
  EXPECT_EQ(Box().Quarter, "2nd");
}

// Compares the box score with values known for fixed positions of the recording, so a change in
// how positions are counted breaks these numbers too.
TEST_F(FeedServerTest, BoxScoreAtAKnownPointOfTheGame) {
  Seek(60);  // NE 3 PHI 15, after the touchback of 8:48 in the second quarter
  const MarlBoxScore::BoxScore box = Box();
  EXPECT_EQ(box.GameState, "INPROGRESS");
  EXPECT_EQ(box.Quarter, "2nd");
  EXPECT_EQ(box.Clock, "08:48");
  EXPECT_EQ(box.DownDistance, "1st & 10");
  // The down and distance and the yard line joined by a comma: "1st & 10" and "NE 25" give "1st &
  // 10,NE 25".
  EXPECT_EQ(box.Down, "1st & 10,NE 25");
  EXPECT_EQ(box.Yardline, "NE 25");
  EXPECT_EQ(box.Home.Score, "3");
  EXPECT_EQ(box.Away.Score, "15");
  EXPECT_EQ(box.Home.Timeouts, "3");
  // Keyed by name so that the checks do not depend on the order in which the feed lists the
  // statistics.
  std::map<std::string, MarlBoxScore::BoxScore::Stat> stats;
  for (const auto& stat : box.Stats) stats[stat.Name] = stat;
  for (const char* name :
       {"TOTAL YARDS", "PASSING", "RUSHING", "FIRST DOWNS", "PASS 1ST DOWNS", "RUSH 1ST DOWNS",
        "PENALTY 1ST DOWNS", "THIRD DOWNS", "PENALTIES", "TURNOVERS", "POSSESSION"}) {
    // Has to come before the look-ups below, because operator[] adds an empty entry for a name
    // that is not there.
    EXPECT_TRUE(stats.count(name)) << name;
  }
  EXPECT_EQ(stats["TOTAL YARDS"].HomeValue, "169");
  EXPECT_EQ(stats["TOTAL YARDS"].AwayValue, "216");
  // The maximum is the sum of both sides, 169 + 216 = 385, so each team's value can be shown as a
  // share of it.
  EXPECT_EQ(stats["TOTAL YARDS"].Max, "385");
  EXPECT_EQ(stats["PASSING"].Home, "143");
  EXPECT_EQ(stats["RUSHING"].Away, "73");
  EXPECT_EQ(stats["PENALTIES"].Away, "2-10");

  // Time-outs as they stood after NE's first of the half.
  Seek(87);
  EXPECT_EQ(Box().Home.Timeouts, "2");

  // A position equal to the number of rows means that the last play has been revealed.
  Seek(pbp_->Find(kGame)->rows.size());
  const MarlBoxScore::BoxScore final_box = Box();
  EXPECT_EQ(final_box.GameState, "FINAL");
  EXPECT_EQ(final_box.Home.Score, "33");
  EXPECT_EQ(final_box.Away.Score, "41");
  EXPECT_EQ(final_box.Clock, "00:00");
}

// Walks all quarters, drives and plays of the finished game the way a tracker would, one document
// per drive, and gathers what occurs.
TEST_F(FeedServerTest, TypeCodesAndSpotsAcrossTheWholeGame) {
  Seek(pbp_->Find(kGame)->rows.size());
  std::set<std::string> types;
  bool midfield = false;
  int plays = 0;
  for (const auto& quarter : Quarters()) {
    for (const auto& drive : quarter.Drive) {
      for (const auto& play : Plays(drive)) {
        ++plays;
        types.insert(play->Type);
        // The 50 belongs to neither side, so it is written "MID 50" instead of with a team's code.
        midfield = midfield || play->Start == "MID 50";
        if (play->Description.find("Timeout #") == 0 || play->Description == "END QUARTER 2") {
          // Time-outs and the end of the half happen at no spot, and the feed leaves the start
          // empty for them.
          EXPECT_EQ(play->Start, "") << play->Description;
        }
      }
    }
  }
  // A play that no drive lists would make the total too small, and a drive listed under two
  // quarters would make it too large.
  EXPECT_EQ(plays, static_cast<int>(pbp_->Find(kGame)->rows.size()));
  // The sets must match exactly, so a new code fails as surely as a lost one. The empty string is
  // a code too, for plays that fit none of the others.
  EXPECT_EQ(types, (std::set<std::string>{"", "KICK", "PASS", "PENALTY", "RUSH", "TIMEOUT", "TO"}));
  EXPECT_TRUE(midfield);
}

// Checks the size of each kind of picture after decoding, since a 200 alone would not show that
// the bytes are a picture.
TEST_F(FeedServerTest, PicturesOfTheResourceStore) {
  const struct {
    std::string path;
    int width, height;
  } pictures[] = {
      {"store/lgx/logos/lgx_ne_light.png", 256, 256},
      {std::string(kTracker) + "Helmets/HOME/NE_HOME.png", 256, 256},
      {std::string(kTracker) + "Helmets/AWAY/PHI_AWAY.png", 256, 256},
      {std::string(kTracker) + "sideline_advertisement.png", 1024, 128},
      {std::string(kTracker) + "timeout_advertisement.png", 800, 450},
  };
  for (const auto& p : pictures) {
    const engine::net::Response res = Get(p.path);
    ASSERT_EQ(res.status, 200) << p.path;
    std::string error;
    const engine::PictureRef picture = engine::net::DecodePicture(res.body, 1u << 22, &error);
    ASSERT_TRUE(picture) << p.path << ": " << error;
    EXPECT_EQ(picture->width, p.width) << p.path;
    EXPECT_EQ(picture->height, p.height) << p.path;
  }
  for (const char* missing : {"store/lgx/logos/lgx_xyz_light.png",
                              "store/lgx/shared/lgx_zt/Kiln/GameTracker/Helmets/HOME/NE_AWAY.png",
                              "store/headshots/w_4000,h_6000/x.png"}) {
    // An unknown team, an away helmet asked for in the home folder, and a head shot in a size that
    // is not offered: each gets a 404 and no substitute picture.
    EXPECT_EQ(Get(missing).status, 404) << missing;
  }
}

TEST_F(FeedServerTest, EachFaultKindSpoilsTheNextFetchOnly) {
  // A known position, where the clock reads 08:48, lets the test tell a good box score from a
  // spoiled one.
  Seek(60);
  const std::string box = std::string("V2/Game/Box/") + kGame;
  for (const char* fault : {"status:500", "truncate", "malformed", "missing:Clock",
                            "missing:Boxscore/HomeTeam/@Score", "delay:1500"}) {
    // A rule is a path pattern and a fault, optionally followed by # and the number of answers it
    // spoils. The # is sent as %23, since a plain one would start the URL's fragment and never
    // reach the server.
    ASSERT_EQ(
        Get("admin/faults/add?path=V2/Game/Box/*&fault=" + std::string(fault) + "%231").status, 200)
        << fault;
    // The time-out of 700 ms lies below the delay of 1500 ms, so the delayed answer counts as a
    // failure as well.
    engine::net::Options quick;
    quick.total_timeout_ms = 700;
    // Loading and reading are both inside, because a document with an element missing can still be
    // well-formed and fail only when its values are read.
    EXPECT_ANY_THROW({
      engine::xml::Document doc;
      doc.Load(Url(box), quick);
      feeds::ReadBoxScore(doc);
    }) << fault;
    // The rule had a count of one and is used up, so the same path answers normally again. This
    // fetch uses the default time-outs.
    EXPECT_EQ(Box().Clock, "08:48") << "the next fetch after " << fault;
  }
  // A status fault on one path leaves the others alone; clearing ends rules without counts.
  Get("admin/faults/add?path=V2/Game/Drives/*&fault=status:503");
  // Without a count the rule keeps spoiling answers until the rules are cleared below.
  EXPECT_EQ(Get(std::string("V2/Game/Drives/") + kGame).status, 503);
  EXPECT_EQ(Get(box).status, 200);
  // An unknown fault is refused when it is added, not when a fetch would meet it.
  EXPECT_EQ(Get("admin/faults/add?path=x&fault=bogus").status, 400);
  Get("admin/faults/clear");
  EXPECT_EQ(Get(std::string("V2/Game/Drives/") + kGame).status, 200);
}

// Documents must be asked for each time but cost a 304 while unchanged; pictures may be
// kept. The tracker's cache relies on both.
TEST_F(FeedServerTest, AnswersCarryValidatorsAndCurrentCopiesCostA304) {
  // Some plays have to be revealed first, so that a further one at position 31 changes the drives
  // document.
  Seek(30);
  // Uses httplib directly because the test sets request headers and reads response headers itself.
  httplib::Client client("127.0.0.1", server_->port());
  const std::string drives = std::string("/V2/Game/Drives/") + kGame;
  auto first = client.Get(drives);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->status, 200);
  const std::string etag = first->get_header_value("ETag");
  ASSERT_FALSE(etag.empty());
  EXPECT_EQ(first->get_header_value("Cache-Control"), "public, max-age=0, s-maxage=2");
  // The ETag handed back unchanged means that the client's copy is current, and the answer is a
  // bare 304 without a body.
  auto same = client.Get(drives, {{"If-None-Match", etag}});
  ASSERT_TRUE(same);
  EXPECT_EQ(same->status, 304);
  EXPECT_TRUE(same->body.empty());
  Seek(31);
  auto moved = client.Get(drives, {{"If-None-Match", etag}});
  ASSERT_TRUE(moved);
  // The old ETag no longer matches once a play has been added, so the full document comes with a
  // new one.
  EXPECT_EQ(moved->status, 200);
  EXPECT_NE(moved->get_header_value("ETag"), etag);

  const std::string logo = "/store/lgx/logos/lgx_ne_light.png";
  auto picture = client.Get(logo);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->get_header_value("Cache-Control"), "public, max-age=3600");
  const std::string modified = picture->get_header_value("Last-Modified");
  ASSERT_FALSE(modified.empty());
  // Pictures are checked by date here: sending back the server's own Last-Modified value must
  // count as unchanged.
  auto unchanged = client.Get(logo, {{"If-Modified-Since", modified}});
  ASSERT_TRUE(unchanged);
  EXPECT_EQ(unchanged->status, 304);
  // A fault spoils the answer whatever the client holds.
  Get("admin/faults/add?path=store/lgx/logos/*&fault=status:500%231");
  // The same request gave a 304 just above, so the 500 shows that the fault is applied before the
  // client's copy is considered.
  auto spoiled = client.Get(logo, {{"If-Modified-Since", modified}});
  ASSERT_TRUE(spoiled);
  EXPECT_EQ(spoiled->status, 500);
}

// A shared cache may hold each kind as long as it stays true for every fan: game documents
// for 2 s, store files for a minute, pictures for an hour; the admin paths never.
TEST_F(FeedServerTest, EachKindOfAnswerTellsCachesHowLongItMayBeKept) {
  // The plays document of the first drive is a 404 until that drive has begun, and errors carry no
  // Cache-Control.
  Seek(30);
  httplib::Client client("127.0.0.1", server_->port());
  const std::string document = "public, max-age=0, s-maxage=2";
  const std::string store_file = "public, max-age=0, s-maxage=60";
  const std::string picture = "public, max-age=3600";
  // Pairs of path and expected header. The tracker folder holds both kinds of store file, so the
  // kind depends on the file and not on the folder: team_list_teams.xml may be shared for 60 s,
  // the helmet beside it kept for 3600 s.
  const std::pair<std::string, std::string> cases[] = {
      {std::string("/V2/Game/Drives/") + kGame, document},
      {"/V2/Game/Plays/2018020400-1", document},
      {std::string("/V2/Game/Box/") + kGame, document},
      {std::string("/") + kTracker + "team_list_teams.xml", store_file},
      {std::string("/") + kTracker + "game_id.txt", store_file},
      {"/redirect/ad", store_file},
      {"/store/lgx/logos/lgx_ne_light.png", picture},
      {std::string("/") + kTracker + "Helmets/HOME/NE_HOME.png", picture},
      {"/store/headshots/w_400,h_600/00-0023459.png", picture},
      {"/admin/state", "no-store"},
  };
  for (const auto& [path, cache_control] : cases) {
    auto answer = client.Get(path);
    ASSERT_TRUE(answer) << path;
    // Checked along with the header, so a path that has stopped working shows up as that and not
    // just as a missing header.
    EXPECT_EQ(answer->status, 200) << path;
    EXPECT_EQ(answer->get_header_value("Cache-Control"), cache_control) << path;
  }
  // An error is no answer to keep.
  auto missing = client.Get("/V2/Game/Box/1999");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  EXPECT_FALSE(missing->has_header("Cache-Control"));
}

// The server still listens on its local port, where Seek and Fetch reach it; the public address
// changes just the links written into the documents.
TEST_F(FeedServerTest, ThePublicAddressIsTheOneTheDocumentsName) {
  kilnfeed::ServerOptions options;
  options.public_url = "http://edge.test:8080/";
  Serve(options);
  // Far enough into the opening drive for its newest play to name players, whose picture address
  // is read next.
  Seek(10);
  const std::string shot =
      Fetch("V2/Game/Plays/2018020400-1").Value("Plays/Play/Players/PlayerCardXml/ImageUrl");
  EXPECT_EQ(shot.rfind("http://edge.test:8080/store/headshots/w_400,h_600/", 0), 0u) << shot;

  struct Case {
    const char* given;
    const char* used;  // empty: refused
  };
  // Accepted addresses end in a slash, added where it is lacking, so that a path can be appended.
  // Refused are another scheme, no scheme, an empty host, a query, markup characters and a space
  // in the host.
  for (const Case& c :
       {Case{"http://edge.test:8080/", "http://edge.test:8080/"},
        Case{"https://cdn.test/kiln", "https://cdn.test/kiln/"}, Case{"ftp://edge.test/", ""},
        Case{"edge.test:8080", ""}, Case{"http:///store", ""}, Case{"http://edge.test/?x=1", ""},
        Case{"http://edge.test/\"><x", ""}, Case{"http://a b/", ""}}) {
    std::string error;
    EXPECT_EQ(kilnfeed::FeedServer::PublicUrl(c.given, &error), c.used) << c.given;
    // Exactly one of the two must hold: an address comes back, or a message says why not.
    EXPECT_EQ(error.empty(), *c.used != '\0') << c.given;
  }
}

TEST_F(FeedServerTest, HugePictureFaultIsSmallOnTheWireAndRefusedByItsHeader) {
  // The rule has no count, so it stays in force, but it ends with this test's server.
  Get("admin/faults/add?path=store/lgx/logos/*&fault=huge:8192x8192");
  const engine::net::Response res = Get("store/lgx/logos/lgx_ne_light.png");
  ASSERT_EQ(res.status, 200);
  // The picture announces 67108864 pixels yet travels in less than 1 MiB, so the size of the
  // download gives no warning of the size once decoded.
  EXPECT_LT(res.body.size(), 1u << 20);
  std::string error;
  // The limit of 4194304 pixels is a sixteenth of what is announced. The message has to name the
  // announced size.
  EXPECT_FALSE(engine::net::DecodePicture(res.body, 2048u * 2048u, &error));
  EXPECT_NE(error.find("8192x8192"), std::string::npos) << error;
}

TEST_F(FeedServerTest, BundleFilesStayInsideTheirFolderAndEveryRequestIsLogged) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test programs running at the same time out of each other's
  // folders.
  const fs::path root =
      fs::temp_directory_path() / ("kiln_feed_test_" + std::to_string(::getpid()));
  fs::create_directories(root / "bundles");
  std::ofstream(root / "bundles" / "masks.bundle") << "bundle bytes";
  std::ofstream(root / "secret.txt") << "outside";
  // The link itself lies inside the served folder and its target outside, so checking the
  // requested name alone would not catch it.
  fs::create_symlink(root / "secret.txt", root / "bundles" / "link.txt");
  kilnfeed::ServerOptions options;
  options.bundle_dir = (root / "bundles").string();
  options.access_log = (root / "access.log").string();
  Serve(options);
  const std::string folder = "store/lgx/shared/lgx_zt/Kiln/KilnAssetBundles/";
  EXPECT_EQ(Get(folder + "masks.bundle").body, "bundle bytes");
  // Escaped dots, an escaped slash, a link, an escaped absolute path, and the folder itself with
  // no file name.
  for (const char* escape :
       {"%2E%2E/secret.txt", "..%2Fsecret.txt", "link.txt", "%2Fetc%2Fpasswd", ""}) {
    EXPECT_EQ(Get(folder + escape).status, 404) << escape;
  }
  // A line is written once its answer has gone out, so it may trail the answer a little, and
  // the server's threads may write the lines of answers close together in either order.
  std::vector<std::string> lines;
  // Waits up to 300 times 10 ms, about 3 s, and stops as soon as the six lines for the six
  // requests above are there.
  for (int i = 0; i < 300 && lines.size() < 6; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The log is read from its beginning each time, so lines of the round before must go or they
    // would be counted twice.
    lines.clear();
    std::ifstream log(root / "access.log");
    for (std::string line; std::getline(log, line);) lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 6u);
  // A line holds the method, path, status and body size: "bundle bytes" is 12 bytes long. Counting
  // matches instead of looking at a position allows for either order.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "GET /" + folder + "masks.bundle 200 12"), 1);
  EXPECT_EQ(
      std::count_if(lines.begin(), lines.end(),
                    [](const std::string& l) { return l.find(" 404 ") != std::string::npos; }),
      5);
  fs::remove_all(root);
}

TEST_F(FeedServerTest, StepIsRefusedOnTheWallClock) {
  kilnfeed::ServerOptions options;
  Serve(options);  // step mode again, so replace with a wall-clock server below
  // Serve took the options by value, so the step mode it switched on did not reach this copy,
  // which can be used for the wall-clock server.
  server_.reset();
  options.port = 0;
  options.progress = false;
  // Atomic because the test sets the clock while the server's threads read it.
  std::atomic<double> now = 0;
  options.now = [&] { return now.load(); };
  options.pregame = 10;
  options.speed = 2;
  server_ = std::make_unique<kilnfeed::FeedServer>(*pbp_, *pbp_->Find(kGame), options);
  server_->Start();
  // On a wall clock the position follows from the time, so a step is a conflict and answers 409.
  EXPECT_EQ(Get("admin/step").status, 409);
  EXPECT_EQ(Box().GameState, "PREGAME");
  // The speed of 2 turns 5 clock seconds into 10 replay seconds, which uses up the 10 seconds of
  // pregame.
  now = 5;  // 10 replay seconds: the kick-off has happened
  EXPECT_EQ(Box().GameState, "INPROGRESS");
  EXPECT_NE(Get("admin/state").body.find("\"position\":1"), std::string::npos);
}

TEST_F(FeedServerTest, ARoomOfKeptAliveConnectionsLeavesANewcomerAnswered) {
  // Twenty trackers straight at the feed keep some connections each open between polls; a
  // tracker that starts then must still get its first document within its time-out.
  const int port = server_->port();
  std::vector<std::unique_ptr<httplib::Client>> room;
  // Each client completes a request and then stays idle with its connection open. A server that
  // gave a waiting connection a thread of its own would run out of threads, and the newcomer would
  // queue.
  for (int i = 0; i < 100; ++i) {
    room.push_back(std::make_unique<httplib::Client>("127.0.0.1", port));
    room.back()->set_keep_alive(true);
    ASSERT_TRUE(room.back()->Get(std::string("/V2/Game/Box/") + kGame)) << i;
  }
  httplib::Client newcomer("127.0.0.1", port);
  // Limits of 2 s turn a newcomer left waiting into a failed test instead of a long hang.
  newcomer.set_connection_timeout(2);
  newcomer.set_read_timeout(2);
  auto answer = newcomer.Get(std::string("/V2/Game/Drives/") + kGame);
  ASSERT_TRUE(answer) << "no answer while " << room.size() << " connections wait";
  EXPECT_EQ(answer->status, 200);
}

TEST_F(FeedServerTest, StopDoesNotWaitForIdleKeptAliveClients) {
  // Two clients keep their connections open between requests, as a tracker does between
  // polls; the server's keep-alive time-out is ten seconds.
  const std::string host = "127.0.0.1";
  // The port is what follows the last colon of the base URL; stoi stops at the first character
  // that is not a digit.
  const int port = std::stoi(server_->BaseUrl().substr(server_->BaseUrl().rfind(':') + 1));
  httplib::Client first(host, port), second(host, port);
  first.set_keep_alive(true);
  second.set_keep_alive(true);
  // Both requests must succeed first, so that there really are two open, idle connections when the
  // server is stopped.
  ASSERT_TRUE(first.Get(std::string("/") + kTracker + "game_id.txt"));
  ASSERT_TRUE(second.Get(std::string("/V2/Game/Box/") + kGame));
  const auto start = std::chrono::steady_clock::now();
  server_->Stop();
  // Five seconds is half the keep-alive time-out, so a Stop that waited for the idle connections
  // to expire would overrun it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // The client still exists and tries again, but nobody answers on the port any more.
  EXPECT_FALSE(first.Get(std::string("/") + kTracker + "game_id.txt"));
}

}  // namespace
