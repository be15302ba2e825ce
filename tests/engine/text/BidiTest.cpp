// Lines of mixed direction cut into the runs that stand left to right on the screen.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/Bidi.h"

namespace engine::text {
namespace {

TEST(BidiTest, RunsStandInScreenOrderEachInReadingOrder) {
  struct Case {
    const char* line;
    std::vector<DirectionRun> runs;
  };
  const Case cases[] = {
      // Nothing written from the right: the line as it is.
      {"SUN 2/4 1:00 PM", {{"SUN 2/4 1:00 PM", false}}},
      {"", {{"", false}}},
      // A kick-off time in Arabic: the day name stands at the right, the time at the left,
      // the numbers read from the left.
      {"\u0627\u0644\u0623\u062d\u062f \u0662/\u0664 \u0661:\u0660\u0660 \u0645",
       {{" \u0645", true},
        {"\u0661:\u0660\u0660", false},
        {" ", true},
        {"\u0662/\u0664", false},
        {"\u0627\u0644\u0623\u062d\u062f ", true}}},
      // Hebrew with a number and a Latin word after it.
      {"\u05e9\u05dc\u05d5\u05dd 12 ab",
       {{"ab", false}, {" ", true}, {"12", false}, {"\u05e9\u05dc\u05d5\u05dd ", true}}},
      // A Latin line that quotes a word written from the right keeps its direction.
      {"Venue \u05e9\u05dc\u05d5\u05dd", {{"Venue ", false}, {"\u05e9\u05dc\u05d5\u05dd", true}}},
  };
  for (const Case& c : cases) {
    const std::vector<DirectionRun> runs = VisualRuns(c.line);
    ASSERT_EQ(runs.size(), c.runs.size()) << c.line;
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].text, c.runs[i].text) << c.line << " run " << i;
      EXPECT_EQ(runs[i].right_to_left, c.runs[i].right_to_left) << c.line << " run " << i;
    }
  }
  EXPECT_TRUE(HasRightToLeft("\u06cc\u06a9\u0634\u0646\u0628\u0647"));
  EXPECT_FALSE(HasRightToLeft("\u0e2d\u0e32. 2/4"));
  EXPECT_FALSE(HasRightToLeft("\xff\xfe broken"));
}

}  // namespace
}  // namespace engine::text
