#pragma once

// Comma-separated text as recorded play-by-play files write it: fields may be quoted,
// a quoted field may hold commas, line breaks and doubled quotes, and lines end in LF or
// CRLF.

#include <istream>
#include <string>
#include <vector>

namespace kilnfeed {

class CsvReader {
 public:
  explicit CsvReader(std::istream& in) : in_(in) {}

  // Reads the next record into `fields`; false at the end of the input. A quote left open
  // at the end of the input ends the record there and sets unterminated().
  bool Next(std::vector<std::string>& fields);

  bool unterminated() const { return unterminated_; }
  // 1-based line on which the last record returned started.
  long line() const { return record_line_; }

 private:
  std::istream& in_;
  long next_line_ = 1;
  long record_line_ = 0;
  bool unterminated_ = false;
};

}  // namespace kilnfeed
