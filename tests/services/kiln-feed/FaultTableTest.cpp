/*
 * Checks the fault rules of the feed server at three stages: parsing a rule from text, choosing
 * the rule for a request path, and spoiling a body. A rule is written as pattern=kind, with an
 * optional argument after a colon and an optional use count after '#'. The table hands out rules
 * through Take, which uses up the counted ones, while the functions that spoil a body need no
 * table.
 */
#include <gtest/gtest.h>

#include "engine/net/PictureDecoder.h"
#include "services/kiln-feed/FaultTable.h"

namespace {

using kilnfeed::Fault;
using kilnfeed::FaultTable;

TEST(FaultTableTest, RulesParseOrSayWhatIsWrong) {
  std::string error;
  auto box = FaultTable::Parse("/V2/Game/Box/*=status:503#2", &error);
  ASSERT_TRUE(box) << error;
  // The leading slash is dropped, matching the request paths given to Take, which have none.
  EXPECT_EQ(box->pattern, "V2/Game/Box/*");
  EXPECT_EQ(box->kind, Fault::Kind::kStatus);
  EXPECT_EQ(box->status, 503);
  EXPECT_EQ(box->remaining, 2);
  auto missing = FaultTable::Parse("*=missing:Boxscore/HomeTeam/@Score", &error);
  ASSERT_TRUE(missing) << error;
  EXPECT_EQ(missing->arg, "Boxscore/HomeTeam/@Score");

  auto huge = FaultTable::Parse("store/*=huge:8192x4096", &error);
  ASSERT_TRUE(huge) << error;
  EXPECT_EQ(huge->kind, Fault::Kind::kHuge);
  EXPECT_EQ(huge->width, 8192);
  EXPECT_EQ(huge->height, 4096);
  // Describe gives back the text the rule was parsed from.
  EXPECT_EQ(huge->Describe(), "store/*=huge:8192x4096");

  for (const char* bad :
       {"no-equals", "=status:500", "p=status:99", "p=status:abc", "p=delay:600000", "p=missing",
        "p=explode", "p=truncate#0", "p=huge", "p=huge:12", "p=huge:0x5", "p=huge:20000x1"}) {
    // Cleared for each rule, so a message left by the one before cannot satisfy the check.
    error.clear();
    EXPECT_FALSE(FaultTable::Parse(bad, &error)) << bad;
    EXPECT_NE(error, "") << bad;
  }
}

TEST(FaultTableTest, MatchingCountingAndAdminPathsSpared) {
  FaultTable table;
  // The order matters: both patterns match the path below, and the counted rule added first is
  // taken first.
  table.Add(*FaultTable::Parse("V2/Game/Plays/*=malformed#1", nullptr));
  table.Add(*FaultTable::Parse("*=delay:1", nullptr));
  EXPECT_EQ(table.Take("V2/Game/Plays/2018020400-3")->kind, Fault::Kind::kMalformed);
  // The counted rule is used up; the catch-all rule is what is left.
  EXPECT_EQ(table.Take("V2/Game/Plays/2018020400-3")->kind, Fault::Kind::kDelay);
  // The catch-all rule is still in the table here, yet an admin path gets no fault.
  EXPECT_FALSE(table.Take("admin/step"));
  table.Clear();
  EXPECT_FALSE(table.Take("V2/Game/Box/1"));
}

TEST(FaultTableTest, BodiesSpoiledAsAsked) {
  const std::string doc =
      "<?xml version=\"1.0\"?><Boxscore><Clock>1:00</Clock><HomeTeam Score=\"7\" "
      "TriCode=\"NE\"/></Boxscore>";
  EXPECT_EQ(FaultTable::Malform(doc).find("</Boxscore>"), std::string::npos);
  EXPECT_EQ(FaultTable::RemoveNode(doc, "Clock").find("Clock"), std::string::npos);
  // A path ending in @Score removes that attribute alone; the element and its TriCode stay.
  const std::string no_score = FaultTable::RemoveNode(doc, "Boxscore/HomeTeam/@Score");
  EXPECT_EQ(no_score.find("Score"), std::string::npos);
  EXPECT_NE(no_score.find("TriCode=\"NE\""), std::string::npos);
  // A body that is not XML, or a path that cannot be evaluated, leaves the text as it was.
  EXPECT_EQ(FaultTable::RemoveNode("not xml", "Clock"), "not xml");
  EXPECT_EQ(FaultTable::RemoveNode(doc, "]]bad xpath"), doc);
}

// Pictures and texts are spoilt in their own terms, so no kind leaves them readable.
TEST(FaultTableTest, PicturesAndTextsSpoiledAsAsked) {
  const std::string png = FaultTable::HugePng(4, 3);
  std::string error;
  // The picture has to decode while whole, or the failures below would prove nothing.
  ASSERT_TRUE(engine::net::DecodePicture(png, 100, &error)) << error;
  for (const std::string& spoilt : {FaultTable::Malform(png), FaultTable::RemoveNode(png, "IDAT"),
                                    FaultTable::RemoveNode(png, "IHDR")}) {
    // The signature is kept, so the body still looks like a PNG and fails only in decoding.
    EXPECT_TRUE(spoilt.starts_with("\x89PNG"));
    EXPECT_FALSE(engine::net::DecodePicture(spoilt, 100, &error));
  }
  EXPECT_EQ(FaultTable::RemoveNode(png, "tEXt"), png) << "a chunk it does not have";

  const std::string game_id = "2018020400,false,false";
  // Plain text loses its last comma-separated part, while RemoveNode takes out one occurrence of
  // the literal text, not both.
  EXPECT_EQ(FaultTable::Malform(game_id), "2018020400,false");
  EXPECT_EQ(FaultTable::RemoveNode(game_id, ",false"), "2018020400,false");
  EXPECT_EQ(FaultTable::RemoveNode(game_id, "true"), game_id);
}

}  // namespace
