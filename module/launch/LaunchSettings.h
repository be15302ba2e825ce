#pragma once

#include <string>

// The keys of the settings store shared with the host app. The host writes all five
// before it starts the module; the module writes only "scene_id".
namespace kiln::LaunchSettings {

inline constexpr const char* kSceneId = "scene_id";            // integer, -1 when absent
inline constexpr const char* kGameId = "game_id";              // text, empty when absent
inline constexpr const char* kEnableSim = "enable_sim";        // integer, 0; only 1 is on
inline constexpr const char* kEnableAd = "enable_ad";          // integer, 0; only 1 is on
inline constexpr const char* kFacepaintUrl = "facepaint_url";  // text, empty when absent

// Reads that never fail: a store that cannot be opened or read counts as holding nothing,
// with one log line.
int GetInt(const char* key, int default_value);
std::string GetString(const char* key, const std::string& default_value);
// False (with a log line) when the store cannot be written.
bool SetInt(const char* key, int value);

}  // namespace kiln::LaunchSettings
