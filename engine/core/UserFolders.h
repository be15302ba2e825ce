#pragma once

#include <filesystem>

namespace engine {

// The user's base folders after the XDG rules: the variable when it holds an absolute path
// (a relative one is ignored), else the usual place under the home folder. Callers add
// their own "kiln/..." below.
std::filesystem::path UserDataFolder();   // $XDG_DATA_HOME, else ~/.local/share
std::filesystem::path UserCacheFolder();  // $XDG_CACHE_HOME, else ~/.cache
// $HOME, else the account's home folder, else the current folder.
std::filesystem::path HomeFolder();

}  // namespace engine
