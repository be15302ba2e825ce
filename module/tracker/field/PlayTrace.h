#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace kiln {

// The play trace: one JSON line per play that reaches the field, written when its
// presentation ends. The host opens it (`kiln run --trace-plays FILE`); while it is closed
// the presentation builds no records.
class PlayTrace {
 public:
  // Truncates and opens the file; false with a log line when it cannot be written.
  static bool Open(const std::string& file);
  static void Close();
  static bool IsOpen();
  // Appends one line and flushes it, so a run that is cut short keeps what it traced.
  static void Write(const nlohmann::json& record);
  // Lines written since the trace was opened.
  static int Count();
};

}  // namespace kiln
