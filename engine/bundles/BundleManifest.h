#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bundles/AssetBundle.h"
#include "engine/bundles/BundleHash.h"

namespace engine::bundles {

// The list of every bundle of a folder with its version hash. It travels as the manifest
// bundle, named after the platform folder ("Android"), whose one asset "manifest.json" is
//   {"bundles": {"facepaintbundle": {"hash": "<64 hex digits>", "size": 123456}}}
class BundleManifest {
 public:
  static constexpr const char* kEntryName = "manifest.json";

  struct Item {
    BundleHash hash;
    std::uint64_t size = 0;
  };

  // Null with `error` set when the bundle holds no readable manifest. A manifest larger
  // than BundleLimits::kMaxManifestBytes is not unpacked; one nested deeper than
  // BundleLimits::kMaxManifestDepth is given up as soon as the parser gets there.
  static std::shared_ptr<BundleManifest> FromBundle(const AssetBundle& bundle, std::string* error);
  static std::shared_ptr<BundleManifest> Parse(std::string_view json, std::string* error);
  std::string ToJson() const;

  std::vector<std::string> GetAllAssetBundles() const;
  // The empty hash when the manifest does not list `name`.
  BundleHash GetAssetBundleHash(const std::string& name) const;
  const Item* Find(const std::string& name) const;
  void Set(const std::string& name, Item item);

 private:
  std::map<std::string, Item> items_;
};

using BundleManifestRef = std::shared_ptr<const BundleManifest>;

}  // namespace engine::bundles
