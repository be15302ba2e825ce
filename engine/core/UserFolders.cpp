/*
 * Picks the user's data and cache folders from the environment and falls back step by step, so a
 * path comes back even with nothing set.
 */
#include "engine/core/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace engine {

namespace {
std::filesystem::path FromEnvironment(const char* variable, const char* under_home) {
  if (const char* value = std::getenv(variable);
      value && std::filesystem::path(value).is_absolute()) {
    return value;
  }
  return HomeFolder() / under_home;
}
}  // namespace

std::filesystem::path HomeFolder() {
  // An empty HOME counts as unset; otherwise the result would be an empty path.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return ".";
}

std::filesystem::path UserDataFolder() { return FromEnvironment("XDG_DATA_HOME", ".local/share"); }
std::filesystem::path UserCacheFolder() { return FromEnvironment("XDG_CACHE_HOME", ".cache"); }

}  // namespace engine
