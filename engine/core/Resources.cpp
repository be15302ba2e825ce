/*
 * Picks the assets folder anew at each call and joins resource names to a root, giving an empty
 * path for names it refuses.
 */
#include "engine/core/Resources.h"

#include <cstdlib>

namespace engine {
namespace {
std::filesystem::path& Override() {
  static std::filesystem::path p;
  return p;
}
}  // namespace

std::filesystem::path Resources::AssetsRoot() {
  if (!Override().empty()) return Override();
  // A variable set to an empty string counts as unset.
  if (const char* env = std::getenv("KILN_ASSETS"); env && *env) return env;
  return KILN_SOURCE_ASSETS;
}

void Resources::SetAssetsRoot(const std::filesystem::path& root) { Override() = root; }

std::filesystem::path Resources::Resolve(const std::filesystem::path& root,
                                         const std::string& name) {
  std::filesystem::path rel(name);
  if (name.empty() || rel.is_absolute() || rel.has_root_name()) return {};
  // "a/../b" is refused too, though it stays inside.
  for (const auto& part : rel) {
    if (part == "..") return {};
  }
  return root / rel;
}

}  // namespace engine
