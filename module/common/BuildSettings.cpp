/*
 * Looks up settings by name, building the table on first use. Load starts from the built-in
 * defaults, then lays the JSON file and after it the environment over them, so the later source
 * wins; Get asks the overrides made by Set before that table. The default keys are the fixed list
 * of what exists: a name outside it is ignored in the file, refused by Set and read as empty text
 * by Get.
 */
#include "module/common/BuildSettings.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace kiln {
namespace {

// Used when the configuration file is missing or lacks a key, so a build always has every
// setting.
const std::map<std::string, std::string> kDefaults = {
    {"gameDataBaseUrl", "http://127.0.0.1:8765/"},
    {"resourceStoreBaseUrl", "http://127.0.0.1:8765/store/"},
    {"faceBundleFolder", "http://127.0.0.1:8765/store/lgx/shared/lgx_zt/Kiln/KilnAssetBundles/"},
    {"redirectServiceBaseUrl", "http://127.0.0.1:8765/redirect/"},
    {"analyticsServiceClass", "app.kiln.host.analytics.ARNativeAnalyticsService"},
    {"dispatcherActivityClass", "app.kiln.host.player.KilnDispatcherActivity"},
    {"quitActivityMethod", "finishKilnActivity"},
    {"shareSheetClass", "app.kiln.host.share.KilnShareSheet"},
    {"galleryFolder", ""},
    {"gameCenterLinkPrefix", "qx-lgx-zt://feature/GT_GAME_CENTER?id="},
};

struct State {
  bool loaded = false;
  std::map<std::string, std::string> values;
  // Kept apart from values, so a Set made before the first Get survives the load that Get starts.
  std::map<std::string, std::string> overrides;
};

State& GetState() {
  static State s;
  return s;
}

void Load(State& s) {
  s.values = kDefaults;
  const char* env = std::getenv("KILN_CONFIG");
  std::string file = env && *env ? env : std::string(KILN_SOURCE_CONFIG) + "/kiln.json";
  std::ifstream in(file);
  if (in) {
    try {
      auto j = nlohmann::json::parse(in);
      for (auto& [k, v] : s.values) {
        // A value that is not a string, such as a number, leaves the default in place.
        if (j.contains(k) && j[k].is_string()) v = j[k].get<std::string>();
      }
    } catch (const std::exception& e) {
      engine::Log("Build settings file " + file + " is not valid JSON (" + e.what() +
                  "); using the built-in defaults");
    }
  } else {
    engine::Log("Build settings file " + file + " not found; using the built-in defaults");
  }
  for (auto& [k, v] : s.values) {
    // A variable that is set but empty still counts and makes the setting empty, unlike
    // KILN_CONFIG above, where empty means unset.
    if (const char* e = std::getenv(BuildSettings::EnvironmentName(k).c_str())) v = e;
  }
  s.loaded = true;
}

}  // namespace

std::string BuildSettings::EnvironmentName(const std::string& key) {
  std::string out = "KILN_";
  for (char c : key) {
    if (std::isupper(static_cast<unsigned char>(c))) out += '_';
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

std::string BuildSettings::Get(const std::string& key) {
  State& s = GetState();
  if (!s.loaded) Load(s);
  if (auto it = s.overrides.find(key); it != s.overrides.end()) return it->second;
  auto it = s.values.find(key);
  return it == s.values.end() ? std::string() : it->second;
}

bool BuildSettings::Set(const std::string& key, const std::string& value) {
  if (!kDefaults.count(key)) return false;
  GetState().overrides[key] = value;
  return true;
}

std::vector<std::string> BuildSettings::Keys() {
  std::vector<std::string> keys;
  for (const auto& [k, v] : kDefaults) keys.push_back(k);
  return keys;
}

void BuildSettings::Reload() {
  State& s = GetState();
  s.overrides.clear();
  // The file and the environment are read at the next Get, not here.
  s.loaded = false;
}

}  // namespace kiln
