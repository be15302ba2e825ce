// The two-line team title and the team colour texts shared by the tracker's panels and
// its field.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "module/common/FormatTeamTitle.h"
#include "module/common/HexToColor.h"

namespace kiln {
namespace {

// Each word before the last is written with a space after it, then comes " (record)" with a space
// of its own. That is why two spaces precede the bracket after an ordinary name, three after "Bay
// Team", and one when there is a single word.
TEST(CommonHelpersTest, TeamTitleBreaksBeforeTheLastWordInBold) {
  struct Case {
    const char* name;
    const char* record;
    const char* title;
  };
  const Case cases[] = {
      {"Kansas City Chiefs", "10-6", "Kansas City  (10-6)\n<b>Chiefs</b>"},
      {"New England Patriots", "13-3", "New England  (13-3)\n<b>Patriots</b>"},
      {"Eagles", "13-3", " (13-3)\n<b>Eagles</b>"},
      {"", "", " ()\n<b></b>"},
      // Every single space splits: two spaces leave an empty word between them.
      {"Bay  Team", "1-0", "Bay   (1-0)\n<b>Team</b>"},
  };
  // One vector serves every call, and the check after the loop finds just the last row's three
  // words, so each call replaces the old contents. That check depends on "Bay  Team" staying last.
  std::vector<std::string> words;
  for (const Case& c : cases) {
    EXPECT_EQ(FormatTeamTitle(c.name, c.record, &words), c.title) << c.name;
  }
  EXPECT_EQ(words, (std::vector<std::string>{"Bay", "", "Team"}));
}

TEST(CommonHelpersTest, ColourTextsBecomeOpaqueColoursAndBadOnesWhite) {
  engine::LogCapture log;
  struct Case {
    const char* hex;
    engine::Color color;
  };
  const Case cases[] = {
      {"E31837", {227 / 255.0f, 24 / 255.0f, 55 / 255.0f, 1}},
      {"00ff80", {0, 1, 128 / 255.0f, 1}},
      {"", engine::Color::White()},
      {"#E31837", engine::Color::White()},
      {"GG0000", engine::Color::White()},
  };
  for (const Case& c : cases) {
    const engine::Color got = HexToColor(c.hex);
    EXPECT_FLOAT_EQ(got.r, c.color.r) << c.hex;
    EXPECT_FLOAT_EQ(got.g, c.color.g) << c.hex;
    EXPECT_FLOAT_EQ(got.b, c.color.b) << c.hex;
    EXPECT_FLOAT_EQ(got.a, 1) << c.hex;
  }
  // One line for each of the three refused texts and none for the two good ones. A leading # is
  // refused too.
  EXPECT_EQ(log.lines().size(), 3u);
}

}  // namespace
}  // namespace kiln
