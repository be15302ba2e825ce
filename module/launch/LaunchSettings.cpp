/*
 * Wraps the shared settings store so that a std::exception from it does not reach the caller:
 * reads return the given default and writes return false.
 */
#include "module/launch/LaunchSettings.h"

#include <exception>

#include "engine/core/Log.h"
#include "engine/settings/SharedSettings.h"

namespace kiln::LaunchSettings {
namespace {
// A broken store is reported once, not on every per-frame read.
void Report(const std::exception& e) {
  // Shared by both kinds of read and not reset by a successful one, so the same message stays
  // silent until a different one has come between.
  static std::string last;
  if (last != e.what()) {
    last = e.what();
    engine::Log(std::string("Settings store unavailable: ") + e.what());
  }
}
}  // namespace

int GetInt(const char* key, int default_value) {
  try {
    return engine::Settings().GetInt(key, default_value);
  } catch (const std::exception& e) {
    Report(e);
    return default_value;
  }
}

std::string GetString(const char* key, const std::string& default_value) {
  try {
    return engine::Settings().GetString(key, default_value);
  } catch (const std::exception& e) {
    Report(e);
    return default_value;
  }
}

bool SetInt(const char* key, int value) {
  try {
    engine::Settings().SetInt(key, value);
    return true;
  } catch (const std::exception& e) {
    // Skips Report on purpose of its own rule: each failed write is logged, even with a repeated
    // message.
    engine::Log(std::string("Settings store cannot be written: ") + e.what());
    return false;
  }
}

}  // namespace kiln::LaunchSettings
