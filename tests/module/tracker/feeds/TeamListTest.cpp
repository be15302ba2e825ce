/*
 * Checks ReadTeamList and ColorDigits on small team lists given as text. Read parses the text,
 * passes the members of a Colours to the reader as outputs and turns a FeedError into true, so a
 * test sees both the outcome and whatever had been stored before the throw. The tests cover a
 * normal reading, readings that fail part way, and the rule for cutting the digits out of a colour
 * text.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "module/tracker/feeds/FeedError.h"
#include "module/tracker/feeds/TeamList.h"
#include "tests/module/tracker/feeds/Fixtures.h"

namespace {

using Mapping = std::map<std::string, std::string>;

engine::xml::Document Parse(const std::string& text) {
  engine::xml::Document doc;
  doc.LoadXml(text);
  return doc;
}

struct Colours {
  std::string home;
  std::string away;
  Mapping mapping;
};

// Reads `text` for the two tricodes; returns whether it threw, and what was stored anyway.
bool Read(const std::string& text, const std::string& home, const std::string& away, Colours& out) {
  try {
    feeds::ReadTeamList(Parse(text), home, away, out.home, out.away, out.mapping);
    // An exception of another type is not caught here and fails the test.
    return false;
  } catch (const feeds::FeedError&) {
    return true;
  }
}

TEST(TeamList, ColoursAndCodesOfTheGamesTwoTeams) {
  Colours c;
  EXPECT_FALSE(Read(fixtures::kTeamList, "KC", "TEN", c));
  EXPECT_EQ(c.home, "E31837");
  EXPECT_EQ(c.away, "4B92DB");
  EXPECT_EQ(c.mapping, (Mapping{{"KC", "KC"}, {"TEN", "TEN"}}));

  Colours jax;
  EXPECT_FALSE(Read(fixtures::kTeamList, "JAX", "LA", jax));
  // The key is the tricode asked for and the value is the team's other code, so the two may
  // differ, as for JAX.
  EXPECT_EQ(jax.mapping, (Mapping{{"JAX", "JAC"}, {"LA", "LA"}}));

  // The comparison is exact: a lower-case tricode finds nothing.
  Colours lower;
  EXPECT_FALSE(Read(fixtures::kTeamList, "kc", "ten", lower));
  EXPECT_EQ(lower.home, "");
  EXPECT_TRUE(lower.mapping.empty());
}

TEST(TeamList, FailuresStopTheReadingAndKeepWhatWasStored) {
  struct Case {
    const char* name;
    std::string text;
    std::string home_tricode;
    std::string away_tricode;
    std::string home;
    std::string away;
    Mapping mapping;
  };
  // A team's colour is stored before its code. In the last case the second KC entry replaces
  // E31837 with 000000 and then fails, so TEN is not reached and the away colour stays empty.
  const Case cases[] = {
      {"home colour without #",
       R"(<Teams><Team TriCode="KC" PrimaryColor="E31837"/><Team TriCode="TEN" PrimaryColor="#4B92DB"/></Teams>)",
       "KC",
       "TEN",
       "",
       "",
       {}},
      {"away colour without #",
       R"(<Teams><Team TriCode="KC" PrimaryColor="#E31837" GSISTriCode="KC"/><Team TriCode="TEN"/></Teams>)",
       "KC",
       "TEN",
       "E31837",
       "",
       {{"KC", "KC"}}},
      {"home and away equal",
       R"(<Teams><Team TriCode="KC" PrimaryColor="#E31837" GSISTriCode="KCC"/></Teams>)",
       "KC",
       "KC",
       "E31837",
       "E31837",
       {{"KC", "KCC"}}},
      {"team listed twice",
       R"(<Teams><Team TriCode="KC" PrimaryColor="#E31837" GSISTriCode="KC"/><Team TriCode="KC" PrimaryColor="#000000"/><Team TriCode="TEN" PrimaryColor="#4B92DB"/></Teams>)",
       "KC",
       "TEN",
       "000000",
       "",
       {{"KC", "KC"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Colours got;
    EXPECT_TRUE(Read(c.text, c.home_tricode, c.away_tricode, got));
    EXPECT_EQ(got.home, c.home);
    EXPECT_EQ(got.away, c.away);
    EXPECT_EQ(got.mapping, c.mapping);
  }
}

TEST(TeamList, ColourIsTheTextBetweenTheFirstTwoHashes) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Without a second hash the digits run to the end of the text; spaces are kept.
  const Case cases[] = {
      {"#E31837", "E31837"},
      {"#E31837#FFB81C", "E31837"},
      {"x#a1b2c3", "a1b2c3"},
      {"#", ""},
      {"##", ""},
      {"# E31837 ", " E31837 "},
  };
  for (const Case& c : cases) EXPECT_EQ(feeds::ColorDigits(c.in), c.out) << c.in;
  // No hash at all is an error, unlike a lone hash, which gives an empty text.
  EXPECT_THROW(feeds::ColorDigits("E31837"), feeds::FeedError);
  EXPECT_THROW(feeds::ColorDigits(""), feeds::FeedError);
}

}  // namespace
