/*
 * Sends each line to stderr, if that is on, and then to every registered sink. One mutex guards
 * the sink table, the token counter and the stderr switch, which all live in a single
 * function-local static. LogCapture is an ordinary client that registers a sink for its own
 * lifetime.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace engine {
namespace {

struct Sinks {
  std::mutex mutex;
  // Ordered by token, and tokens only count up, so sinks are called in the order they were added.
  std::map<int, LogSink> sinks;
  int next = 1;
  bool to_stderr = true;
};

Sinks& GetSinks() {
  static Sinks s;
  return s;
}

void Emit(std::string_view line, bool is_error) {
  Sinks& s = GetSinks();
  std::map<int, LogSink> copy;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.to_stderr) {
      std::fprintf(stderr, "%s%.*s\n", is_error ? "ERROR: " : "", static_cast<int>(line.size()),
                   line.data());
    }
    // Sinks run from a copy after the lock is released. The mutex is not recursive, so a sink that
    // logs or adds or removes sinks would otherwise deadlock.
    copy = s.sinks;
  }
  for (auto& [token, sink] : copy) sink(line, is_error);
}

}  // namespace

void Log(std::string_view line) { Emit(line, false); }
void LogError(std::string_view line) { Emit(line, true); }

int AddLogSink(LogSink sink) {
  Sinks& s = GetSinks();
  std::lock_guard<std::mutex> lock(s.mutex);
  int token = s.next++;
  s.sinks[token] = std::move(sink);
  return token;
}

void RemoveLogSink(int token) {
  Sinks& s = GetSinks();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.sinks.erase(token);
}

void SetStderrLogging(bool on) {
  Sinks& s = GetSinks();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.to_stderr = on;
}

LogCapture::LogCapture() {
  // The sink holds this pointer, so the capture must stay at one address, and its destructor has
  // to take the sink out.
  token_ = AddLogSink([this](std::string_view line, bool) { lines_.emplace_back(line); });
}

LogCapture::~LogCapture() { RemoveLogSink(token_); }

bool LogCapture::Contains(std::string_view text) const {
  for (const auto& l : lines_) {
    if (l.find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace engine
