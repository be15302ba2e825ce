#pragma once

#include <filesystem>
#include <string>

namespace engine {

// Where the packaged assets live: the folder given by SetAssetsRoot (a flag), else the
// KILN_ASSETS environment variable, else the source tree's assets/ the build was made from.
class Resources {
 public:
  static std::filesystem::path AssetsRoot();
  static void SetAssetsRoot(const std::filesystem::path& root);
  // assets/resources: built-in resources looked up by name ("Sound/shoot").
  static std::filesystem::path ResourcesRoot() { return AssetsRoot() / "resources"; }
  // assets/scenes: scene layouts and scenes.json, the scene list by build index.
  static std::filesystem::path ScenesRoot() { return AssetsRoot() / "scenes"; }
  // A resource name as a path under `root`, or empty when the name is absolute or steps
  // out of the root.
  static std::filesystem::path Resolve(const std::filesystem::path& root, const std::string& name);
};

}  // namespace engine
