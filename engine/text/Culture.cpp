#include "engine/text/Culture.h"

#include <cstdlib>
#include <mutex>

namespace engine::text {

namespace {
std::mutex g_mutex;
std::string g_locale;  // chosen by the run; empty: the environment's

std::string EnvironmentLocale() {
  for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return "";
}
}  // namespace

std::string Culture::FromPosixLocale(const std::string& posix) {
  std::string id = posix.substr(0, posix.find_first_of(".@"));
  // The C locale has no culture of its own; a desktop reads it as US English.
  if (id.empty() || id == "C" || id == "POSIX") return "en_US";
  for (char& c : id) {
    if (c == '-') c = '_';
  }
  return id;
}

Culture Culture::Device() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return {g_locale.empty() ? FromPosixLocale(EnvironmentLocale()) : g_locale, ""};
}

void Culture::SetDeviceLocale(const std::string& locale) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_locale = locale.empty() ? "" : FromPosixLocale(locale);
}

}  // namespace engine::text
