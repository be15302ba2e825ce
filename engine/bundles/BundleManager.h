#pragma once

#include <memory>
#include <string>

#include "engine/bundles/BundleHash.h"
#include "engine/bundles/BundleManifest.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Task.h"
#include "engine/core/TypeRegistry.h"
#include "engine/net/Options.h"

namespace engine::bundles {

// Knows where a folder of bundles lives and what it holds. Its source address is the
// folder's base; the platform folder "Android" and "/" are added to make the downloading
// base. Initialising creates the manager's own scene object (kept across scene loads),
// fetches the manifest bundle (named after the platform folder) from that base and reads
// the manifest from it. A failure is logged here and shows to callers only as a missing
// manifest.
class BundleManager : public Component {
 public:
  static constexpr const char* kPlatformFolder = "Android";
  static constexpr const char* kObjectName = "AssetBundleManager";

  static void SetSourceAssetBundleURL(const std::string& url);
  // Source address + "Android/"; empty until a source is set.
  static const std::string& BaseDownloadingURL();

  // Starts fetching the manifest on the manager's object and returns the operation to wait
  // on; a second call while one runs returns the one running.
  static TaskHandle Initialize(const net::Options& options = net::Options());
  // Null until an initialisation has read a manifest.
  static BundleManifestRef Manifest();
  // The empty hash without a manifest or for a bundle it does not list.
  static BundleHash GetAssetBundleHash(const std::string& name);
  // The live manager, if one was made.
  static BundleManager* Instance();

  static void Declare(Declaration<BundleManager>&) {}

 private:
  Task LoadManifest(std::string url, net::Options options);

  BundleManifestRef manifest_;
  TaskHandle running_;
  static Ref<BundleManager> instance_;
};

}  // namespace engine::bundles
