#pragma once

#include <map>
#include <string>
#include <vector>

namespace kiln {

// The settings a build is made for: the service base addresses, the face-paint bundle
// folder, the redirect service and the host's class and method names. Defaults come from
// config/kiln.json (KILN_CONFIG names another file); each key can be overridden by the
// environment variable KILN_<KEY_IN_UPPER_SNAKE_CASE> (gameDataBaseUrl ->
// KILN_GAME_DATA_BASE_URL) and then by Set (the runner's --set key=value).
class BuildSettings {
 public:
  static std::string Get(const std::string& key);
  // False when the key is not a build setting.
  static bool Set(const std::string& key, const std::string& value);
  static std::vector<std::string> Keys();
  static std::string EnvironmentName(const std::string& key);
  // Forgets overrides and reads the file again; for tests.
  static void Reload();
};

}  // namespace kiln
