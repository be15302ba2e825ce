#pragma once

#include <string>

namespace engine::text {

// The culture dates are read and written in: a locale id ("en_US", "de_DE") and the time
// zone local times belong to. Taken from the environment (LC_ALL, LC_TIME, LANG; TZ through
// ICU) unless a run chose one.
struct Culture {
  std::string locale;
  std::string timeZone;  // an Olson id; empty: the environment's

  // The culture of this run.
  static Culture Device();
  // Overrides the locale of Device() ("" goes back to the environment's).
  static void SetDeviceLocale(const std::string& locale);
  // "de_DE.UTF-8@euro" -> "de_DE"; "C", "POSIX" and "" -> "en_US".
  static std::string FromPosixLocale(const std::string& posix);
};

}  // namespace engine::text
