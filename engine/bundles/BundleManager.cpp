/*
 * Fetches the manifest bundle over the network and keeps the parsed result for static queries. One
 * component, reached through a static reference, holds both the manifest and the handle of the
 * current load. Initialize creates it when there is none and starts a coroutine that downloads,
 * has a worker unpack, and stores the manifest on success. The source address must be set before
 * Initialize, which builds the request address at once.
 */
#include "engine/bundles/BundleManager.h"

#include <algorithm>
#include <future>

#include "engine/bundles/AssetBundle.h"
#include "engine/bundles/BundleLimits.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/net/Request.h"

namespace engine::bundles {
namespace {
std::string& SourceBase() {
  static std::string base;
  return base;
}

struct ReadManifest {
  BundleManifestRef manifest;
  std::string error;
};

ReadManifest ReadManifestBundle(std::string bytes) {
  ReadManifest out;
  AssetBundleRef bundle =
      AssetBundle::FromBytes(std::move(bytes), BundleManager::kPlatformFolder, &out.error);
  if (bundle) out.manifest = BundleManifest::FromBundle(*bundle, &out.error);
  return out;
}
}  // namespace

Ref<BundleManager> BundleManager::instance_;

void BundleManager::SetSourceAssetBundleURL(const std::string& url) {
  // The parts are joined as given, so a folder address has to bring its own final slash: "x/"
  // becomes "x/Android/".
  SourceBase() = url.empty() ? std::string() : url + kPlatformFolder + "/";
}

const std::string& BundleManager::BaseDownloadingURL() { return SourceBase(); }

BundleManager* BundleManager::Instance() { return instance_.get(); }

TaskHandle BundleManager::Initialize(const net::Options& options) {
  BundleManager* manager = instance_.get();
  if (!manager) {
    World& world = World::Current();
    GameObject* object = world.CreateGameObject(kObjectName);
    world.DontDestroyOnLoad(object);
    manager = object->AddComponent<BundleManager>();
    instance_ = manager;
  }
  // While a load runs, its handle is returned and the new options are ignored. Once it is done, a
  // further call loads again. The first call relies on a handle that was never started counting as
  // done.
  if (!manager->running_.done()) return manager->running_;
  manager->running_ =
      manager->StartTask(manager->LoadManifest(SourceBase() + kPlatformFolder, options));
  return manager->running_;
}

BundleManifestRef BundleManager::Manifest() {
  BundleManager* manager = instance_.get();
  return manager ? manager->manifest_ : nullptr;
}

BundleHash BundleManager::GetAssetBundleHash(const std::string& name) {
  BundleManifestRef manifest = Manifest();
  return manifest ? manifest->GetAssetBundleHash(name) : BundleHash();
}

Task BundleManager::LoadManifest(std::string url, net::Options options) {
  if (SourceBase().empty()) {
    Log("Bundle manager: no source address is set; no manifest");
    co_return;
  }
  options.max_body_bytes =
      std::min<std::size_t>(options.max_body_bytes, BundleLimits::kMaxManifestBytes);
  net::Request request = net::GetText(url, options);
  co_await request;
  if (request.TransportFailed() || request.HttpFailed()) {
    Log("Bundle manager: the manifest bundle " + url + " cannot be fetched: " + request.Error());
    co_return;
  }
  // Unpacking and parsing run on a worker: whatever the manifest holds, no frame waits.
  auto result = std::make_shared<ReadManifest>();
  std::shared_future<void> read =
      std::async(std::launch::async, [result, bytes = request.Text()]() mutable {
        *result = ReadManifestBundle(std::move(bytes));
      }).share();
  // The worker's lambda owns its copy of the text by now, so the request can be let go before the
  // wait.
  request = net::Request();
  co_await engine::UntilReady(read);
  if (!result->manifest) {
    Log("Bundle manager: the manifest bundle " + url + " cannot be read: " + result->error);
    co_return;
  }
  // Reached only on success, so a failed reload leaves the earlier manifest in use.
  manifest_ = std::move(result->manifest);
  Log("Bundle manager: the manifest lists " +
      std::to_string(manifest_->GetAllAssetBundles().size()) + " bundle(s)");
}

}  // namespace engine::bundles
