/*
 * Fetches the face-paint bundle, then either shows a splash and moves to the next scene or hands
 * the bundle to a registered reader. Awake keeps one instance across scenes and starts the chain:
 * choose the folder address, initialize the bundle manager, download. The steps pass their results
 * on through assetDownloadURL, download_ and asset_bundle, so their order matters. A missing
 * address, manifest or splash raises the warning panel with the connection message; a failed
 * download changes only the message.
 */
#include "module/facepaint/GameManager.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <future>

#include "engine/app/Screen.h"
#include "engine/bundles/BundleManager.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/settings/SharedSettings.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "module/common/AspectRatio.h"
#include "module/common/BuildSettings.h"

namespace kiln {
namespace {

// Stays empty until SetBundleReader is called, so callers test it before use.
GameManager::BundleReader& Reader() {
  static GameManager::BundleReader reader;
  return reader;
}

bool IsWebAddress(const std::string& text) {
  std::string lower = text.substr(0, 8);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return (lower.starts_with("http://") && text.size() > 7) ||
         (lower.starts_with("https://") && text.size() > 8);
}

}  // namespace

engine::Ref<GameManager> GameManager::instance_;

void GameManager::SetBundleReader(BundleReader reader) { Reader() = std::move(reader); }

// 1080x1920 gives 0.5625, which first reaches a whole number at 16 (9.0), hence "9:16". A height
// of 0 gives "0:0", which ChooseSplash answers with its default.
std::string GameManager::AspectRatioText(int width, int height) {
  const auto [x, y] = AspectRatio::GetAspectRatio(width, height);
  return std::to_string(static_cast<int>(x)) + ":" + std::to_string(static_cast<int>(y));
}

GameManager::SplashChoice GameManager::ChooseSplash(const std::string& ratio) {
  // Compared as exact text, so a ratio outside this list and "3:4" gets the mobile splash too;
  // only the log line differs.
  static constexpr std::array<const char*, 5> kPhones = {"2:3", "10:16", "9:16", "3:5", "5:8"};
  if (std::find(kPhones.begin(), kPhones.end(), ratio) != kPhones.end()) {
    return {kMobileSplash, "Loading Mobilesplash"};
  }
  if (ratio == "3:4") return {kTabletSplash, "Loading TabletSplash"};
  return {kMobileSplash, "Default"};
}

void GameManager::Awake() {
  aspectRatio = AspectRatioText(engine::app::Screen::width(), engine::app::Screen::height());
  engine::Log(aspectRatio);
  if (instance_) {
    // The loader already ran in this module's life; it keeps its bundle and its place.
    engine::World::Current().Destroy(gameObject());
    return;
  }
  instance_ = this;
  engine::World& world = engine::World::Current();
  world.DontDestroyOnLoad(gameObject());
  // Both objects are looked up before LoadAssetBundleURL, which can report an error at once when
  // there is no address.
  WarningPanel = world.Find("WarningPanel");
  AlertText = world.Find("AlertText");
  if (AlertText) {
    if (auto* text = AlertText->GetComponent<engine::ui::Text>()) text->text = kLoadingText;
  }
  LoadAssetBundleURL();
}

void GameManager::Update() {
  if (downloading_ && DownloadProgress) DownloadProgress->SetFillAmount(download_.Progress());
}

void GameManager::SetTeamID(const std::string& id) {
  engine::Log("Setting Team ID: " + id);
  teamID = id;
}

// The facepaint_url setting wins over the build's folder; an unreadable, empty or non-web value
// falls back to that folder.
std::string GameManager::BundleFolderAddress() const {
  std::string folder = BuildSettings::Get("faceBundleFolder");
  std::string host;
  try {
    host = engine::Settings().GetString("facepaint_url", "");
  } catch (const std::exception& e) {
    engine::Log(std::string("facepaint_url cannot be read: ") + e.what());
  }
  if (host.empty()) return folder;
  if (!IsWebAddress(host)) {
    engine::Log("facepaint_url \"" + host +
                "\" is not an http or https address; the build's bundle folder is used");
    return folder;
  }
  // The download address is built by plain concatenation, so the folder must end in a slash. The
  // build's own folder is returned as it stands and has to bring its slash along.
  if (host.back() != '/') host += '/';
  engine::Log("facepaint_url gives the bundle folder " + host);
  return host;
}

void GameManager::LoadAssetBundleURL() {
  assetDownloadURL = BundleFolderAddress();
  if (assetDownloadURL.empty()) {
    engine::Log("facepaint_url is not set");
    ShowWarningPanel();
    ReportError();
    return;
  }
  StartTask(AssetBundleRoutine());
}

engine::Task GameManager::AssetBundleRoutine() {
  // DownloadAssetBundle reads the manifest straight away, so initialization has to finish first.
  co_await Initialize();
  co_await DownloadAssetBundle();
}

engine::Task GameManager::Initialize() {
  engine::Log("Initializing.....");
  engine::bundles::BundleManager::SetSourceAssetBundleURL(assetDownloadURL);
  engine::TaskHandle operation = engine::bundles::BundleManager::Initialize(requestOptions);
  co_await operation;
}

engine::Task GameManager::DownloadAssetBundle() {
  engine::Log("Downloading......");
  const engine::bundles::BundleManifestRef manifest = engine::bundles::BundleManager::Manifest();
  if (!manifest) {
    engine::Log("Manifest Error");
    ShowWarningPanel();
    ReportError();
    co_return;
  }
  while (!engine::bundles::BundleCache::ready()) co_await engine::NextFrame();
  // A manifest hash that does not parse becomes a default-constructed one, and the load still goes
  // ahead.
  const engine::bundles::BundleHash hash =
      engine::bundles::BundleHash::Parse(manifest->GetAssetBundleHash(assetBundleName).ToString())
          .value_or(engine::bundles::BundleHash());
  const std::string url =
      assetDownloadURL + engine::bundles::BundleManager::kPlatformFolder + "/" + assetBundleName;
  download_ = engine::bundles::BundleCache::LoadFromCacheOrDownload(url, hash);
  // Lets Update copy the progress to the bar each frame while this task is suspended below.
  downloading_ = true;
  co_await download_;
  downloading_ = false;
  if (DownloadProgress) DownloadProgress->SetFillAmount(1);
  if (download_.Error().empty()) {
    asset_bundle = download_.Bundle();
    engine::Log("Bundle " + assetBundleName +
                (download_.FromCache() ? " read from the cache" : " downloaded"));
    // With reloadedAssets set, the bundle goes to the reader and the scene stays; otherwise this
    // is the first load, which leads through the splash to the next scene.
    if (reloadedAssets) {
      engine::Log("reloadingAssets");
      if (Reader()) {
        StartTask(Reader()(asset_bundle));
      } else {
        engine::Log("No face-paint scene is open to restyle");
      }
    } else {
      // The splash is decoded off the main thread; a large one would stall the frame.
      std::shared_future<void> decoded =
          asset_bundle->PreloadTextures({ChooseSplash(aspectRatio).asset});
      co_await engine::UntilReady(decoded);
      LoadSplashImage();
    }
  } else {
    engine::Log("Error: " + download_.Error());
    ReportError();
  }
  // Cleared only after the error, bundle and cache flag have been read from it.
  download_ = engine::bundles::BundleDownload();
}

void GameManager::LoadSplashImage() {
  const SplashChoice choice = ChooseSplash(aspectRatio);
  engine::Log(choice.logLine);
  _splash = asset_bundle ? asset_bundle->LoadSprite(choice.asset) : engine::ui::Sprite();
  engine::World& world = engine::World::Current();
  // Needs both a decoded picture and the loader scene still being active; if either fails, the
  // error panel shows and no scene is loaded.
  if (_splash.picture && world.activeSceneIndex() == kLoaderScene) {
    engine::GameObject* splash = world.Find("SplashImage");
    auto* image = splash ? splash->GetComponent<engine::ui::Image>() : nullptr;
    if (image) {
      image->sprite = _splash;
    } else {
      engine::Log("The loader scene has no SplashImage to show the splash on");
    }
    // Runs even when SplashImage was not found: a missing image object costs the splash, not the
    // start of the feature.
    LoadNextScene();
    return;
  }
  engine::Log("ReportError");
  ShowWarningPanel();
  ReportError();
}

void GameManager::LoadNextScene() {
  engine::Log("Loading Next Scene");
  engine::World& world = engine::World::Current();
  // Relies on scene order: the scene to open must directly follow the active one.
  world.LoadScene(world.activeSceneIndex() + 1);
}

void GameManager::ReportError() {
  if (!AlertText) return;
  if (auto* text = AlertText->GetComponent<engine::ui::Text>()) text->text = kConnectionMessage;
}

void GameManager::ShowWarningPanel() {
  if (!WarningPanel) return;
  if (auto* group = WarningPanel->GetComponent<engine::ui::CanvasGroup>()) {
    // Alpha makes the panel visible; the two flags let it take input and keep touches from what
    // lies behind it.
    group->alpha = 1;
    group->blocksRaycasts = true;
    group->interactable = true;
  }
}

void GameManager::Back() {
  engine::World& world = engine::World::Current();
  world.ReleaseUnusedAssets();
  world.CollectGarbage();
  world.Quit();
}

}  // namespace kiln
