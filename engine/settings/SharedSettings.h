#pragma once

#include <string>

#include "engine/settings/SettingsStore.h"

namespace engine {

// The module's one connection to the store it shares with the host. Opened on first use
// at the path chosen by UseSettingsFile (a flag of the runner), else at the default path.
SettingsStore& Settings();
// Closes the current connection; the next Settings() opens `path` ("" for the default).
void UseSettingsFile(const std::string& path);

}  // namespace engine
