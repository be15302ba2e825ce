/*
 * Checks how feeds::ReadBoxScore turns a Boxscore document into a MarlBoxScore::BoxScore. Text
 * goes through Parse into an engine::xml::Document, which the reader takes whole. A recorded
 * document shows where the values land, while BoxScoreWithout builds small documents with one
 * value left out, to show that a gap there throws an XmlError naming the path. Statistics are the
 * exception, as both they and their attributes may be absent.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "module/tracker/feeds/BoxScoreDocument.h"
#include "tests/module/tracker/feeds/Fixtures.h"

namespace {

engine::xml::Document Parse(const std::string& text) {
  engine::xml::Document doc;
  doc.LoadXml(text);
  return doc;
}

TEST(BoxScoreDocument, ReadsEveryValueAndAllStatsInDocumentOrder) {
  const MarlBoxScore::BoxScore box = feeds::ReadBoxScore(Parse(fixtures::kBoxScore));
  EXPECT_EQ(box.DownDistance, "1st & 10");
  EXPECT_EQ(box.Down, "1st & 10,KC 19");
  EXPECT_EQ(box.Quarter, "1st");
  EXPECT_EQ(box.Yardline, "KC 19");
  EXPECT_EQ(box.Venue, "Arrowhead Stadium");
  EXPECT_EQ(box.Clock, "10:45");
  EXPECT_EQ(box.GameState, "INPROGRESS");
  EXPECT_EQ(box.Timestamp, "2018-01-06T21:41:12Z");
  EXPECT_EQ(box.Week, "WC");
  EXPECT_EQ(box.Id, "");  // in the document, but not read
  EXPECT_EQ(box.State, "");

  MarlBoxScore::BoxScore::HomeTeam home;
  home.TriCode = "KC";
  home.FullName = "Kansas City Chiefs";
  home.Record = "10-6";
  home.Score = "0";
  home.Timeouts = "3";
  EXPECT_EQ(box.Home, home);
  EXPECT_EQ(box.Away.TriCode, "TEN");
  EXPECT_EQ(box.Away.FullName, "Tennessee Titans");
  EXPECT_EQ(box.Away.Record, "9-7");

  // Two groups of 3 and 4 give 7 statistics in order.
  std::vector<std::string> names;
  for (const auto& stat : box.Stats) names.push_back(stat.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Total Yards", "Passing", "Rushing", "First Downs",
                                             "Penalties", "Turnovers", "Possession"}));
  EXPECT_EQ(box.Stats[2].Max, "");  // "Rushing" has no Max
  // Index 4 is the second statistic of the second group, as the first group fills 0 to 2. The
  // values follow the order Name, Home, HomeValue, Away, AwayValue, Max.
  EXPECT_EQ(box.Stats[4], (MarlBoxScore::BoxScore::Stat{"Penalties", "1-7", "1", "0-0", "0", "1"}));
}

// Builds a box score holding every required value except `left_out`.
std::string BoxScoreWithout(const std::string& left_out) {
  const std::vector<std::string> elements = {"DownDistance", "Down",      "Quarter",
                                             "Yardline",     "Venue",     "Clock",
                                             "GameState",    "Timestamp", "Week"};
  const std::vector<std::string> attributes = {"TriCode", "FullName", "Record", "Score",
                                               "Timeouts"};
  std::string text = "<Boxscore>";
  for (const auto& name : elements) {
    if (name != left_out) text += "<" + name + ">x</" + name + ">";
  }
  for (const std::string team : {"HomeTeam", "AwayTeam"}) {
    text += "<" + team;
    for (const auto& name : attributes) {
      // Attributes go by the key team/@name, so leaving out "HomeTeam/@Score" drops Score from the
      // home team and keeps it for the away team.
      if (team + "/@" + name != left_out) text += " " + name + "=\"x\"";
    }
    text += "/>";
  }
  return text + "</Boxscore>";
}

TEST(BoxScoreDocument, AnyMissingRequiredValueRejectsTheDocument) {
  // No element or attribute has an empty name, so this document is complete. It has to be
  // accepted, or the rejections below would prove nothing about the value left out.
  EXPECT_NO_THROW(feeds::ReadBoxScore(Parse(BoxScoreWithout(""))));
  for (const std::string left_out :
       {"DownDistance", "Down", "Quarter", "Yardline", "Venue", "Clock", "GameState", "Timestamp",
        "Week", "HomeTeam/@TriCode", "HomeTeam/@FullName", "HomeTeam/@Record", "HomeTeam/@Score",
        "HomeTeam/@Timeouts", "AwayTeam/@TriCode", "AwayTeam/@FullName", "AwayTeam/@Record",
        "AwayTeam/@Score", "AwayTeam/@Timeouts"}) {
    SCOPED_TRACE(left_out);
    try {
      feeds::ReadBoxScore(Parse(BoxScoreWithout(left_out)));
      ADD_FAILURE() << "accepted";
    } catch (const engine::xml::XmlError& e) {
      // The key of the missing value doubles as the tail of the path in the message, for instance
      // Boxscore/HomeTeam/@Score.
      EXPECT_NE(std::string(e.what()).find("Boxscore/" + left_out), std::string::npos) << e.what();
    }
  }
}

TEST(BoxScoreDocument, StatsAreOptionalAndStatAttributesMayBeAbsent) {
  const auto box = feeds::ReadBoxScore(Parse(BoxScoreWithout("")));
  EXPECT_TRUE(box.Stats.empty());

  std::string text = BoxScoreWithout("");
  // Goes in just before the closing tag. The first group holds one bare Stat and the second none,
  // so one statistic comes out.
  text.insert(text.size() - std::string("</Boxscore>").size(), "<Stats><Stat/></Stats><Stats/>");
  const auto with_stat = feeds::ReadBoxScore(Parse(text));
  ASSERT_EQ(with_stat.Stats.size(), 1u);
  EXPECT_EQ(with_stat.Stats[0], MarlBoxScore::BoxScore::Stat{});
}

}  // namespace
