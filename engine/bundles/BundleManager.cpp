/*
 * Fetches the manifest bundle in a task on a scene object of its own and answers version lookups
 * from the manifest it keeps. The source address is static and apart from the manager, so it can
 * be set before one exists. It has to be set before Initialize, which builds the manifest's
 * address at the call.
 */
#include "engine/bundles/BundleManager.h"

#include "engine/bundles/AssetBundle.h"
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
}  // namespace

Ref<BundleManager> BundleManager::instance_;

void BundleManager::SetSourceAssetBundleURL(const std::string& url) {
  // The address must bring its own trailing separator: "base/" gives "base/Android/", but "base"
  // gives "baseAndroid/".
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
  // A call during a running fetch ignores its own options; once that fetch is done, a further call
  // fetches again.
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

// Both parameters are taken by value because the coroutine goes on after Initialize has returned,
// when references to its arguments could dangle.
Task BundleManager::LoadManifest(std::string url, net::Options options) {
  if (SourceBase().empty()) {
    Log("Bundle manager: no source address is set; no manifest");
    co_return;
  }
  net::Request request = net::GetText(url, options);
  co_await request;
  if (request.TransportFailed() || request.HttpFailed()) {
    Log("Bundle manager: the manifest bundle " + url + " cannot be fetched: " + request.Error());
    co_return;
  }
  std::string error;
  AssetBundleRef bundle = AssetBundle::FromBytes(request.Text(), kPlatformFolder, &error);
  BundleManifestRef manifest = bundle ? BundleManifest::FromBundle(*bundle, &error) : nullptr;
  if (!manifest) {
    Log("Bundle manager: the manifest bundle " + url + " cannot be read: " + error);
    co_return;
  }
  // Assigned only after a complete read, so a failed later fetch leaves the earlier manifest in
  // use.
  manifest_ = std::move(manifest);
  Log("Bundle manager: the manifest lists " +
      std::to_string(manifest_->GetAllAssetBundles().size()) + " bundle(s)");
}

}  // namespace engine::bundles
