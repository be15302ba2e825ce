/*
 * Runs one table of strings through both percent-encoders, for path segments and for query values,
 * then pins a case where the two differ.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/net/UrlEncoding.h"

namespace {

TEST(UrlEncoding, KeepsUnreservedAndEncodesEverythingElse) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"2023091000", "2023091000"},
      {"Az09-._~", "Az09-._~"},
      {"", ""},
      {"../../admin", "..%2F..%2Fadmin"},
      {"a b", "a%20b"},
      {"id?x=1&y=2#top", "id%3Fx%3D1%26y%3D2%23top"},
      {"50%", "50%25"},
      {"a+b", "a%2Bb"},
      {"\xC3\xA9", "%C3%A9"},
      {std::string("a\0b", 3), "a%00b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(engine::net::EncodePathSegment(c.in), c.out);
    EXPECT_EQ(engine::net::EncodeQueryValue(c.in), c.out);
  }
}

// A segment that is exactly "." or ".." means a folder step in a URL, so the path encoder escapes
// those dots although they are unreserved; "..." is an ordinary name and stays as it is.
TEST(UrlEncoding, DotSegmentsCannotStepOutOfTheirFolder) {
  EXPECT_EQ(engine::net::EncodePathSegment("."), "%2E");
  EXPECT_EQ(engine::net::EncodePathSegment(".."), "%2E%2E");
  EXPECT_EQ(engine::net::EncodePathSegment("..."), "...");
  EXPECT_EQ(engine::net::EncodeQueryValue(".."), "..");
}

}  // namespace
