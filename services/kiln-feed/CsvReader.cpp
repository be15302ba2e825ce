#include "services/kiln-feed/CsvReader.h"

namespace kilnfeed {

bool CsvReader::Next(std::vector<std::string>& fields) {
  // Straight from the stream's buffer: a recording is read a character at a time, and the
  // stream's own get() checks its state on every call.
  std::streambuf& buf = *in_.rdbuf();
  fields.clear();
  int c = buf.sbumpc();
  if (c == EOF) return false;
  record_line_ = next_line_;
  std::string field;
  bool quoted = false;
  for (;; c = buf.sbumpc()) {
    if (c == EOF) {
      if (quoted) unterminated_ = true;
      break;
    }
    const char ch = static_cast<char>(c);
    if (quoted) {
      if (ch == '"') {
        if (buf.sgetc() == '"') {
          buf.sbumpc();
          field += '"';
        } else {
          quoted = false;
        }
      } else {
        if (ch == '\n') ++next_line_;
        field += ch;
      }
      continue;
    }
    if (ch == '"' && field.empty()) {
      quoted = true;
    } else if (ch == ',') {
      fields.push_back(std::move(field));
      field.clear();
    } else if (ch == '\n') {
      ++next_line_;
      break;
    } else if (ch == '\r' && buf.sgetc() == '\n') {
      // The LF ends the record on the next turn.
    } else {
      field += ch;
    }
  }
  fields.push_back(std::move(field));
  return true;
}

}  // namespace kilnfeed
