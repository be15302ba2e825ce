/*
 * Checks the two readers of a Drives document: ReadGameTeams takes the team codes and ReadQuarters
 * the drives grouped by quarter. Both work on the same parsed document, and ReadQuarters also
 * accepts one without teams. Quarters and their drives stay in document order, newest first in the
 * recorded data, and the list stops at the first quarter that has no drive. DrivesWithQuarters
 * generates documents for that rule from a list of drive counts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "module/tracker/feeds/DrivesDocument.h"
#include "tests/module/tracker/feeds/Fixtures.h"

namespace {

engine::xml::Document Parse(const std::string& text) {
  engine::xml::Document doc;
  doc.LoadXml(text);
  return doc;
}

// "Drives" with one "Quarter" per count, each holding that many drives "q<i>d<j>".
std::string DrivesWithQuarters(const std::vector<int>& drive_counts) {
  std::string text = R"(<Drives><HomeTeam TriCode="KC"/><AwayTeam TriCode="TEN"/>)";
  for (std::size_t q = 0; q < drive_counts.size(); ++q) {
    text += "<Quarter>";
    for (int d = 0; d < drive_counts[q]; ++d) {
      text += "<Drive Id=\"q" + std::to_string(q) + "d" + std::to_string(d) + "\" Team=\"KC\"/>";
    }
    text += "</Quarter>";
  }
  return text + "</Drives>";
}

TEST(DrivesDocument, QuartersAndDrivesInDocumentOrder) {
  const auto doc = Parse(fixtures::kDrives);
  const feeds::GameTeams teams = feeds::ReadGameTeams(doc);
  EXPECT_EQ(teams.HomeTeamTriCode, "KC");
  EXPECT_EQ(teams.AwayTeamTriCode, "TEN");

  const auto quarters = feeds::ReadQuarters(doc);
  ASSERT_EQ(quarters.size(), 2u);
  ASSERT_EQ(quarters[0].Drive.size(), 1u);
  EXPECT_EQ(quarters[0].Drive[0].Id, "2018010600-3");
  EXPECT_EQ(quarters[0].Drive[0].Team, "KC");
  ASSERT_EQ(quarters[1].Drive.size(), 2u);
  EXPECT_EQ(quarters[1].Drive[0].Id, "2018010600-2");
  EXPECT_EQ(quarters[1].Drive[0].Team, "TEN");
  EXPECT_EQ(quarters[1].Drive[1].Id, "2018010600-1");
  // Only Id and Team are read; the rest of the record stays empty.
  EXPECT_EQ(quarters[1].Drive[1].Team, "KC");
  // Once the two fields that are read are cleared on a copy, it equals a default record only if
  // nothing else was filled, though the document also has Plays and Result.
  MarlGameDriveTracker::Drive rest = quarters[1].Drive[1];
  rest.Id.clear();
  rest.Team.clear();
  EXPECT_EQ(rest, MarlGameDriveTracker::Drive{});
  EXPECT_TRUE(quarters[1].Heading.empty());
}

TEST(DrivesDocument, QuarterWithoutDrivesEndsTheList) {
  struct Case {
    std::vector<int> counts;
    std::vector<std::size_t> expected;  // drives per returned quarter
    bool logged;
  };
  // With {2, 0, 3} the two drives of the first quarter are kept, the empty second one ends the
  // list with a log message, and the three drives after it are not returned. A document with no
  // quarters also returns nothing, but logs nothing.
  const Case cases[] = {
      {{2, 0, 3}, {2}, true},
      {{0, 4}, {}, true},  // the newest quarter has no drive yet
      {{1, 2, 3}, {1, 2, 3}, false},
      {{}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(DrivesWithQuarters(c.counts));
    engine::LogCapture log;
    const auto quarters = feeds::ReadQuarters(Parse(DrivesWithQuarters(c.counts)));
    std::vector<std::size_t> sizes;
    for (const auto& q : quarters) sizes.push_back(q.Drive.size());
    EXPECT_EQ(sizes, c.expected);
    EXPECT_EQ(log.Contains("No Drive found!"), c.logged);
  }
}

TEST(DrivesDocument, AbsentDriveAttributesAreEmpty) {
  // A Drive element with no attributes still counts as a drive, so it does not end the list.
  const auto quarters =
      feeds::ReadQuarters(Parse("<Drives><Quarter><Drive/><Drive Team='KC'/></Quarter></Drives>"));
  ASSERT_EQ(quarters.size(), 1u);
  ASSERT_EQ(quarters[0].Drive.size(), 2u);
  EXPECT_EQ(quarters[0].Drive[0].Id, "");
  EXPECT_EQ(quarters[0].Drive[0].Team, "");
  EXPECT_EQ(quarters[0].Drive[1].Team, "KC");
}

TEST(DrivesDocument, MissingTricodeRejectsTheDocument) {
  // In turn: an away team without the attribute, no home team at all, and a root named Drive in
  // place of Drives.
  for (const char* text : {R"(<Drives><HomeTeam TriCode="KC"/><AwayTeam/></Drives>)",
                           R"(<Drives><AwayTeam TriCode="TEN"/></Drives>)",
                           R"(<Drive><HomeTeam TriCode="KC"/><AwayTeam TriCode="TEN"/></Drive>)"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(feeds::ReadGameTeams(Parse(text)), engine::xml::XmlError);
  }
}

}  // namespace
