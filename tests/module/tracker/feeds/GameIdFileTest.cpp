/*
 * Checks how GameIdFile::Read splits comma-separated text into a game id and two switches, which
 * are on unless their field is exactly "false".
 */
#include <gtest/gtest.h>

#include <string>

#include "module/tracker/feeds/FeedError.h"
#include "module/tracker/feeds/GameIdFile.h"

namespace {

TEST(GameIdFile, OnlyTheExactTextFalseTurnsAModeOff) {
  struct Case {
    std::string text;
    std::string game_id;
    bool simulation;
    bool ads;
  };
  // Fields are neither trimmed nor case-folded: "False" and " false" both leave their mode on, and
  // the id keeps its spaces. An empty field counts as a field, and those after the third are
  // ignored.
  const Case cases[] = {
      {"2018010600,false,false", "2018010600", false, false},
      {"2018010600,false,false\n", "2018010600", false, true},  // third field is "false\n"
      {"2018010600,true,false", "2018010600", true, false},
      {"2018010600,False, false", "2018010600", true, true},
      {" 2018010600 ,false,false,more,fields", " 2018010600 ", false, false},
      {",false,", "", false, true},
      {"a,,false", "a", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const feeds::GameIdFile file = feeds::GameIdFile::Read(c.text);
    EXPECT_EQ(file.GAMEID, c.game_id);
    EXPECT_EQ(file.SimulationMode, c.simulation);
    EXPECT_EQ(file.showTimeOutAds, c.ads);
  }
}

TEST(GameIdFile, FewerThanThreeFieldsAreRefused) {
  // Only commas separate, so the text with semicolons is a single field.
  for (const std::string text : {"", "2018010600", "2018010600,false", "2018010600;false;false"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(feeds::GameIdFile::Read(text), feeds::FeedError);
  }
}

}  // namespace
