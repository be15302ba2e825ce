#pragma once

#include <string>

namespace kiln::host {

// `kiln settings get|set|list` on the store shared with the module.
int SettingsGet(const std::string& store, const std::string& key);
// A value that reads as a whole number is stored as an integer unless as_text.
int SettingsSet(const std::string& store, const std::string& key, const std::string& value,
                bool as_text);
int SettingsList(const std::string& store);

}  // namespace kiln::host
