/*
 * Writes JSON records to one process-wide stream and counts them; Write does nothing unless Open
 * has succeeded.
 */
#include "module/tracker/field/PlayTrace.h"

#include <fstream>

#include "engine/core/Log.h"

namespace kiln {

namespace {
struct TraceFile {
  std::ofstream out;
  int count = 0;
};
TraceFile& File() {
  static TraceFile file;
  return file;
}
}  // namespace

bool PlayTrace::Open(const std::string& file) {
  Close();
  File().out.open(file, std::ios::trunc);
  if (!File().out) {
    engine::Log("The play trace cannot be written to " + file);
    // A fresh stream drops the failed state.
    File().out = std::ofstream();
    return false;
  }
  return true;
}

void PlayTrace::Close() {
  if (File().out.is_open()) File().out.close();
  File().count = 0;
}

bool PlayTrace::IsOpen() { return File().out.is_open(); }

void PlayTrace::Write(const nlohmann::json& record) {
  if (!IsOpen()) return;
  // Compact output keeps a record on one line, and invalid UTF-8 is replaced instead of throwing.
  File().out << record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  File().out.flush();
  ++File().count;
}

int PlayTrace::Count() { return File().count; }

}  // namespace kiln
