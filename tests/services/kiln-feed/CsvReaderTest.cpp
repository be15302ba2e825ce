/*
 * Reads CSV text from memory through CsvReader and compares whole rows, covering quoting, both
 * kinds of line end, empty fields and a quote that is never closed.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "services/kiln-feed/CsvReader.h"

namespace {

// Drains the reader, then asks for the open-quote flag, which is settled only once the last record
// is read. A null pointer skips it.
std::vector<std::vector<std::string>> ReadAll(const std::string& text, bool* unterminated) {
  std::istringstream in(text);
  kilnfeed::CsvReader reader(in);
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> fields;
  while (reader.Next(fields)) rows.push_back(fields);
  if (unterminated) *unterminated = reader.unterminated();
  return rows;
}

TEST(CsvReaderTest, QuotedFieldsLineEndsAndEmptyFields) {
  using Rows = std::vector<std::vector<std::string>>;
  const struct {
    const char* text;
    Rows rows;
  } cases[] = {
      {"a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
      {"a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
      {"x,\"to NE 5, for 16 yards\",y\n", {{"x", "to NE 5, for 16 yards", "y"}}},
      {"\"say \"\"hut\"\"\",2", {{"say \"hut\"", "2"}}},
      {"\"two\nlines\",3\n4,5\n", {{"two\nlines", "3"}, {"4", "5"}}},
      {",,\n", {{"", "", ""}}},
      {"no end of line", {{"no end of line"}}},
  };
  for (const auto& c : cases) {
    // Starts as true, so the check below passes only if the reader reported false.
    bool unterminated = true;
    EXPECT_EQ(ReadAll(c.text, &unterminated), c.rows) << c.text;
    EXPECT_FALSE(unterminated) << c.text;
  }
}

TEST(CsvReaderTest, QuoteLeftOpenEndsTheRecordAndIsReported) {
  bool unterminated = false;
  const auto rows = ReadAll("a,\"open field\nstill open", &unterminated);
  // The line break falls inside the open quote, so it belongs to the field and starts no second
  // row.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][1], "open field\nstill open");
  EXPECT_TRUE(unterminated);
}

}  // namespace
