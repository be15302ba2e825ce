#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace kilnbundle {

struct PackResult {
  bool ok = false;
  std::string error;
  std::string hash;  // the bundle's version, 64 hex digits
  std::size_t assets = 0;
  std::uint64_t bytes = 0;
};

// Packs every file below `source` into the bundle `platform_dir`/`name`, keyed by its path
// below `source` in lower case, and records the bundle's version in the folder's manifest
// bundle `platform_dir`/<the folder's own name> ("Android/Android"), keeping what it
// already lists of other bundles. Files whose real place is outside `source` (links that
// lead out) are refused, as is a bundle name that is not one plain file name; nothing is
// written then. Both files are replaced whole, never left half written.
PackResult PackFolder(const std::filesystem::path& source,
                      const std::filesystem::path& platform_dir, const std::string& name);

}  // namespace kilnbundle
