/*
 * Checks how the text of a recording request is split into file, start and length, and which texts
 * are refused.
 */
#include <gtest/gtest.h>

#include "host/ScreenRecording.h"

namespace kiln::host {
namespace {

TEST(ParseRecord, FileWithOptionalStartAndLength) {
  const struct {
    const char* text;
    bool ok;
    const char* file;
    double start, seconds;
  } cases[] = {
      {"run.mp4", true, "run.mp4", 0, -1},
      {"out/run.mp4@5", true, "out/run.mp4", 5, -1},
      {"run.mp4@2.5:30", true, "run.mp4", 2.5, 30},
      {"a@b.mp4@1:2", true, "a@b.mp4", 1, 2},
      {"", false, "", 0, 0},
      {"@5", false, "", 0, 0},
      {"run.mp4@", false, "", 0, 0},
      {"run.mp4@x", false, "", 0, 0},
      {"run.mp4@5:", false, "", 0, 0},
      {"run.mp4@-1", false, "", 0, 0},
      {"run.mp4@1:inf", false, "", 0, 0},
      {"run.mp4@1:2:3", false, "", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    RecordRequest r;
    ASSERT_EQ(ParseRecord(c.text, &r), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(r.file, c.file);
    EXPECT_EQ(r.start, c.start);
    EXPECT_EQ(r.seconds, c.seconds);
  }
}

}  // namespace
}  // namespace kiln::host
