#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/bundles/AssetBundle.h"
#include "engine/bundles/BundleCache.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Task.h"
#include "engine/core/TypeRegistry.h"
#include "engine/net/Options.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"

namespace kiln {

// The face-paint loader: works out the screen's aspect ratio, fetches the bundle manifest,
// gets the team bundle through the version-hash cache, shows the splash that suits the
// screen and opens the face-paint scene. It survives the scene change and keeps the bundle
// for the rest of the run; the first one created is the instance.
class GameManager : public engine::Component {
 public:
  static constexpr const char* kConnectionMessage = "CHECK YOUR CONNECTION\nAND TRY AGAIN.";
  static constexpr const char* kLoadingText = "LOADING..";
  static constexpr const char* kMobileSplash = "assets/images/splash/mobile_splash.png";
  static constexpr const char* kTabletSplash = "assets/images/splash/tablet_splash.png";
  static constexpr int kLoaderScene = 1;

  std::string assetBundleName = "facepaintbundle";
  std::string teamID;
  engine::Ref<engine::GameObject> AlertText;
  engine::Ref<engine::GameObject> WarningPanel;
  engine::ui::Sprite _splash;
  std::string aspectRatio;
  std::shared_ptr<engine::bundles::AssetBundle> asset_bundle;
  std::string assetDownloadURL;
  bool reloadedAssets = false;
  std::string HashTagText;
  // A filled image showing the download's progress, when the layout has one.
  engine::Ref<engine::ui::Image> DownloadProgress;
  // Limits of the manifest request; tests shorten the time-outs.
  engine::net::Options requestOptions;

  static GameManager* instance() { return instance_.get(); }

  // What restyles the open face-paint scene from a bundle when reloadedAssets is set; the
  // scene's reader installs itself here.
  using BundleReader = std::function<engine::Task(std::shared_ptr<engine::bundles::AssetBundle>)>;
  static void SetBundleReader(BundleReader reader);

  void Awake() override;
  void Update() override;

  void SetTeamID(const std::string& id);
  std::string GetTeamID() const { return teamID; }
  engine::Task AssetBundleRoutine();
  engine::Task Initialize();
  engine::Task DownloadAssetBundle();
  void LoadAssetBundleURL();
  void LoadSplashImage();
  void LoadNextScene();
  void ReportError();
  void Back();

  // The splash asset and log line for an aspect-ratio text.
  struct SplashChoice {
    const char* asset;
    const char* logLine;
  };
  static SplashChoice ChooseSplash(const std::string& aspectRatio);
  // "9:16" for 1080 x 1920.
  static std::string AspectRatioText(int width, int height);

  static void Declare(engine::Declaration<GameManager>& d) {
    d.Field("assetBundleName", &GameManager::assetBundleName)
        .Field("teamID", &GameManager::teamID)
        .Field("AlertText", &GameManager::AlertText)
        .Field("WarningPanel", &GameManager::WarningPanel)
        .Field("_splash", &GameManager::_splash)
        .Field("aspectRatio", &GameManager::aspectRatio)
        .Field("assetDownloadURL", &GameManager::assetDownloadURL)
        .Field("reloadedAssets", &GameManager::reloadedAssets)
        .Field("HashTagText", &GameManager::HashTagText)
        .Field("DownloadProgress", &GameManager::DownloadProgress);
    d.Operation("SetTeamID", &GameManager::SetTeamID)
        .Operation("LoadAssetBundleURL", &GameManager::LoadAssetBundleURL)
        .Operation("LoadSplashImage", &GameManager::LoadSplashImage)
        .Operation("LoadNextScene", &GameManager::LoadNextScene)
        .Operation("ReportError", &GameManager::ReportError)
        .Operation("Back", &GameManager::Back);
  }

 private:
  void ShowWarningPanel();
  // The build's bundle folder, or the host's http/https address when it gave one.
  std::string BundleFolderAddress() const;

  engine::bundles::BundleDownload download_;
  bool downloading_ = false;
  static engine::Ref<GameManager> instance_;
};

}  // namespace kiln
