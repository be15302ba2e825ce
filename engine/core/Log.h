#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// One plain line per event, handed to every attached sink. There are no levels: the
// error variant only marks the line so a sink can tell it apart.
using LogSink = std::function<void(std::string_view line, bool is_error)>;

void Log(std::string_view line);
void LogError(std::string_view line);

// Returns a token for RemoveLogSink.
int AddLogSink(LogSink sink);
void RemoveLogSink(int token);

// The default sink writes to stderr; runs that print their own output (tests, a quiet
// host) switch it off.
void SetStderrLogging(bool on);

// Collects lines while it lives; for tests.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& lines() const { return lines_; }
  bool Contains(std::string_view text) const;
  void Clear() { lines_.clear(); }

 private:
  int token_;
  std::vector<std::string> lines_;
};

}  // namespace engine
