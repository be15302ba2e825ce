/*
 * Checks how ReadPlays appends the plays of a document to a list the caller owns. The document
 * gives a play's attributes, description and player cards, while the team in possession comes from
 * the Drive passed in, which DriveOf builds. Plays are added one by one, so when a required node
 * is missing and XmlError is thrown, the earlier ones remain. SquareHeadShotUrl, tested alone at
 * the end, shows the rewriting that image addresses go through.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "module/tracker/feeds/PlaysDocument.h"
#include "tests/module/tracker/feeds/Fixtures.h"

namespace {

using PlayList = std::vector<std::shared_ptr<MarlGamePlayTracker::Play>>;

engine::xml::Document Parse(const std::string& text) {
  engine::xml::Document doc;
  doc.LoadXml(text);
  return doc;
}

MarlGameDriveTracker::Drive DriveOf(const std::string& team) {
  MarlGameDriveTracker::Drive drive;
  drive.Id = "2018010600-2";
  drive.Team = team;
  return drive;
}

TEST(PlaysDocument, PlaysWithTheirPlayersInDocumentOrder) {
  PlayList plays;
  feeds::ReadPlays(Parse(fixtures::kPlays), DriveOf("TEN"), plays);
  ASSERT_EQ(plays.size(), 3u);

  const MarlGamePlayTracker::Play& punt = *plays[0];
  EXPECT_EQ(punt.Down, "4-3");
  EXPECT_EQ(punt.Start, "TEN 32");
  EXPECT_EQ(punt.Type, "PUNT");
  EXPECT_EQ(punt.Time, "10:52");
  EXPECT_EQ(punt.Quarter, "Q1");
  EXPECT_EQ(punt.TeamPos, "TEN");
  EXPECT_EQ(punt.Description,
            "(10:52) B.Kern punts 57 yards to KC 11, Center-B.Brinkley. T.Hill to KC 19 for 8 "
            "yards (B.Trawick).");
  const auto& players = punt.PlayersinThePlay.PlayerCardXmls;
  ASSERT_EQ(players.size(), 2u);
  MarlGamePlayTracker::PlayerCardXml kern;  // Name, Position and Team are not read
  kern.ShortName = "B.Kern";
  // The size occurs in the path and again in the query, and both are changed from h_600 to h_400.
  kern.ImageUrl = "https://img.example/t_headshot/w_400,h_400/kern.png?f=w_400,h_400";
  kern.TeamTricode = "TEN";
  EXPECT_EQ(players[0], kern);
  EXPECT_EQ(players[1].ShortName, "T.Hill");
  EXPECT_EQ(players[1].TeamTricode, "KC");

  EXPECT_EQ(plays[1]->Type, "PASS");
  EXPECT_TRUE(plays[1]->PlayersinThePlay.PlayerCardXmls.empty());

  // A bare text as first child is the description; absent attributes are empty.
  const MarlGamePlayTracker::Play& run = *plays[2];
  EXPECT_EQ(run.Description,
            "(11:42) D.Henry left tackle to TEN 32 for 7 yards (F.Zombo; D.Johnson).");
  EXPECT_EQ(run.Down, "");
  EXPECT_EQ(run.Start, "");
  EXPECT_EQ(run.Quarter, "");
  EXPECT_EQ(run.Type, "RUSH");
}

TEST(PlaysDocument, ReadingAppendsToWhatTheListHolds) {
  PlayList plays{std::make_shared<MarlGamePlayTracker::Play>()};
  feeds::ReadPlays(Parse("<Plays><Play>a</Play></Plays>"), DriveOf("KC"), plays);
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(plays[1]->Description, "a");
  // A document without plays is not an error, and the list keeps its two entries.
  feeds::ReadPlays(Parse("<Plays/>"), DriveOf("KC"), plays);
  EXPECT_EQ(plays.size(), 2u);
}

TEST(PlaysDocument, MissingRequiredNodeRejectsTheDocumentAfterTheEarlierPlays) {
  // Each faulty play stands between two good ones, so a result of one play shows both that the
  // first was kept and that reading stopped at the fault.
  const std::string good = "<Play>first</Play>";
  const std::string card_head = "<Play>second<Players><PlayerCardXml>";
  const std::string card_tail = "</PlayerCardXml></Players></Play>";
  // The first two have no child node to take a description from. The other three have one but lack
  // ShortName, ImageUrl and TeamTricode in turn.
  const std::string cases[] = {
      "<Play Down='1-10'/>",
      "<Play></Play>",
      card_head + "<ImageUrl>u</ImageUrl><TeamTricode>KC</TeamTricode>" + card_tail,
      card_head + "<ShortName>s</ShortName><TeamTricode>KC</TeamTricode>" + card_tail,
      card_head + "<ShortName>s</ShortName><ImageUrl>u</ImageUrl>" + card_tail,
  };
  for (const std::string& bad : cases) {
    SCOPED_TRACE(bad);
    PlayList plays;
    EXPECT_THROW(
        feeds::ReadPlays(Parse("<Plays>" + good + bad + good + "</Plays>"), DriveOf("KC"), plays),
        engine::xml::XmlError);
    ASSERT_EQ(plays.size(), 1u);  // the play before the faulty one stays
    EXPECT_EQ(plays[0]->Description, "first");
  }
}

TEST(PlaysDocument, HeadShotAddressAsksForTheSquareCrop) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Every occurrence is replaced and the match is case-sensitive; text without it comes back
  // unchanged.
  const Case cases[] = {
      {"https://x/w_400,h_600/a.png", "https://x/w_400,h_400/a.png"},
      {"w_400,h_600w_400,h_600", "w_400,h_400w_400,h_400"},
      {"https://x/a.png", "https://x/a.png"},
      {"W_400,H_600", "W_400,H_600"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(feeds::SquareHeadShotUrl(c.in), c.out) << c.in;
}

}  // namespace
