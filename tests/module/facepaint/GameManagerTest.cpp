/*
 * Runs the loader scene against a real feed process and follows it from the bundle folder's
 * address through manifest, bundle and splash to the next scene, or to the message where it stops.
 * The fixture packs a bundle and gives each test its own settings store and cache; StartFeed
 * serves the folder and RunLoader steps a new world until the log shows an end. Results are read
 * from the log, the access log, the scene index and the GameManager instance. The address must be
 * set before RunLoader, since the loader takes it from there.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/app/Screen.h"
#include "engine/bundles/AtomicFile.h"
#include "engine/bundles/BundleCache.h"
#include "engine/bundles/BundleManifest.h"
#include "engine/bundles/BundleWriter.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/net/Request.h"
#include "engine/settings/SharedSettings.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "host/ModuleSetup.h"
#include "module/common/BuildSettings.h"
#include "module/facepaint/GameManager.h"
#include "services/kiln-bundle/BundlePacker.h"
#include "tests/integration/tracker/KilnFeedProcess.h"

namespace {
namespace fs = std::filesystem;
using kiln::GameManager;

// Serves two purposes: it is appended to the feed's base address to form the bundle folder, and it
// marks the bundle requests in the access log.
constexpr char kFolderPath[] = "store/lgx/shared/lgx_zt/Kiln/KilnAssetBundles/";

// The log line tells the cases apart where the asset cannot: ratios outside the table fall back to
// the same mobile splash but log "Default". So 1080x2160, at 1:2, gets the picture of a 9:16
// screen by another branch.
TEST(GameManagerSplashTest, ScreenSizesPickTheirSplash) {
  struct Case {
    int w, h;
    const char* ratio;
    const char* asset;
    const char* line;
  } cases[] = {
      {1080, 1920, "9:16", GameManager::kMobileSplash, "Loading Mobilesplash"},
      {720, 1280, "9:16", GameManager::kMobileSplash, "Loading Mobilesplash"},
      {1200, 1920, "5:8", GameManager::kMobileSplash, "Loading Mobilesplash"},
      {640, 960, "2:3", GameManager::kMobileSplash, "Loading Mobilesplash"},
      {600, 1000, "3:5", GameManager::kMobileSplash, "Loading Mobilesplash"},
      {1536, 2048, "3:4", GameManager::kTabletSplash, "Loading TabletSplash"},
      {2048, 2732, "3:4", GameManager::kTabletSplash, "Loading TabletSplash"},
      {1080, 2340, "6:13", GameManager::kMobileSplash, "Default"},
      {1080, 2160, "1:2", GameManager::kMobileSplash, "Default"},
      {1080, 2280, "9:19", GameManager::kMobileSplash, "Default"},
      {1920, 1080, "16:9", GameManager::kMobileSplash, "Default"},
  };
  for (const Case& c : cases) {
    const std::string ratio = GameManager::AspectRatioText(c.w, c.h);
    EXPECT_EQ(ratio, c.ratio) << c.w << "x" << c.h;
    EXPECT_STREQ(GameManager::ChooseSplash(ratio).asset, c.asset) << ratio;
    EXPECT_STREQ(GameManager::ChooseSplash(ratio).logLine, c.line) << ratio;
  }
  // "10:16" is a phone ratio of the table that no reduced ratio gives; an unset one is none.
  EXPECT_STREQ(GameManager::ChooseSplash("10:16").logLine, "Loading Mobilesplash");
  EXPECT_STREQ(GameManager::ChooseSplash("").logLine, "Default");
}

// The loader scene run against kiln-feed serving a bundle folder, with a settings store and
// a bundle cache of its own.
class GameManagerTest : public ::testing::Test {
 protected:
  GameManagerTest() {
    engine::SetStderrLogging(false);
    kiln::host::RegisterAllTypes();
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/kiln_loader_XXXXXX";
    if (mkdtemp(pattern)) dir_ = pattern;
    engine::UseSettingsFile((dir_ / "settings.sqlite").string());
    engine::bundles::BundleCache::SetFolder(dir_ / "cache");
    // The sample team bundle, packed the way the build packs it.
    Pack(KILN_SAMPLE_BUNDLE_SOURCE, "facepaintbundle");
  }
  ~GameManagerTest() override {
    // The world goes first, while the feed it may still be talking to is running. The build
    // settings are then reloaded to undo the address a test set, and the settings store is moved
    // off this folder before the folder is deleted.
    world_.reset();
    feed_.reset();
    kiln::BuildSettings::Reload();
    engine::UseSettingsFile("");
    engine::app::Screen::Reset();
    // With an error code remove_all does not throw on a file system error, which matters inside a
    // destructor.
    std::error_code ec;
    fs::remove_all(dir_, ec);
    engine::SetStderrLogging(true);
  }

  // The last folder name is also the name of the manifest bundle inside it, so the manifest is
  // requested as "Android/Android".
  fs::path Platform() const { return dir_ / "served" / "Android"; }
  void Pack(const fs::path& source, const std::string& name) {
    const kilnbundle::PackResult r = kilnbundle::PackFolder(source, Platform(), name);
    ASSERT_TRUE(r.ok) << r.error;
  }
  void StartFeed() {
    feed_ = std::make_unique<kiln::test::KilnFeedProcess>(std::vector<std::string>{
        "--bundle-dir", (dir_ / "served").string(), "--access-log", AccessLog().string()});
    // The feed's base address is known once the process runs, so the setting is written here and
    // not in the constructor. A test that wants another address has to set it after this call.
    kiln::BuildSettings::Set("faceBundleFolder", feed_->Base() + kFolderPath);
  }
  fs::path AccessLog() const { return dir_ / "access.log"; }
  // The bundle folder's requests so far, as "Android/Android" and "Android/facepaintbundle".
  std::vector<std::string> BundleRequests() const {
    std::vector<std::string> out;
    std::ifstream in(AccessLog());
    for (std::string line; std::getline(in, line);) {
      const std::size_t at = line.find(kFolderPath);
      if (at == std::string::npos) continue;
      // The sizeof counts the closing zero of the text, hence the minus one. What remains is cut
      // at the next space, so "Android/Android" is kept without the rest of the log line.
      const std::string rest = line.substr(at + sizeof(kFolderPath) - 1);
      out.push_back(rest.substr(0, rest.find(' ')));
    }
    return out;
  }

  // A new module run: a fresh world at this screen size opening the loader scene. Frames
  // run until the loader reaches an end of its own.
  void RunLoader(int width, int height, const std::function<void()>& after_load = {}) {
    // The old world is destroyed before the new one exists, so each run starts with a loader of
    // its own, while the cache on disk carries over. The log is replaced before the scene loads,
    // which catches the loader's first lines and keeps those of earlier runs out.
    world_.reset();
    log_ = std::make_unique<engine::LogCapture>();
    engine::app::Screen::SetSize(width, height);
    world_ = std::make_unique<engine::World>();
    // Network results are delivered from this call, so a download makes progress as frames are
    // stepped.
    world_->onFrameStart.Add([] { engine::net::Pump(); });
    world_->LoadSceneImmediate(GameManager::kLoaderScene);
    // Runs after the scene has created its GameManager and before its first frame, the moment to
    // set a flag the loader will read.
    if (after_load) after_load();
    // The limit is in real time because the feed is another process; the short sleep in each turn
    // gives it time to answer.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!Ended() && std::chrono::steady_clock::now() < until) {
      world_->Step(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(Ended()) << "the loader did not finish";
    for (int i = 0; i < 3; ++i) world_->Step(1.0 / 60);  // the scene change, if one was asked
  }
  bool Ended() const {
    // The first text is the good end and the others are ways of stopping. An end that logs none of
    // these would keep RunLoader waiting for its full 30 seconds and then fail, so a new one has
    // to be listed here.
    for (const char* end : {"Loading Next Scene", "Manifest Error", "Error: ", "ReportError",
                            "facepaint_url is not set", "reloadingAssets"}) {
      if (Logged(end)) return true;
    }
    return false;
  }
  bool Logged(const std::string& text) const {
    for (const auto& line : log_->lines()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  // Where a failed run must stay: the loader scene with the connection message, the
  // warning panel shown or not.
  void ExpectStoppedWithMessage(bool panel_shown) {
    EXPECT_EQ(world_->activeSceneIndex(), GameManager::kLoaderScene);
    // No scene change is waiting either, so the loader scene stays open on later frames as well.
    EXPECT_EQ(world_->pendingScene(), -1);
    auto* alert = world_->Find("AlertText");
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->GetComponent<engine::ui::Text>()->text, GameManager::kConnectionMessage);
    auto* group = world_->Find("WarningPanel")->GetComponent<engine::ui::CanvasGroup>();
    EXPECT_EQ(group->alpha, panel_shown ? 1.0f : 0.0f);
    EXPECT_EQ(group->blocksRaycasts, panel_shown);
    EXPECT_EQ(group->interactable, panel_shown);
  }

  fs::path dir_;
  std::unique_ptr<kiln::test::KilnFeedProcess> feed_;
  std::unique_ptr<engine::World> world_;
  std::unique_ptr<engine::LogCapture> log_;
};

TEST_F(GameManagerTest, DownloadsShowsTheSplashThenReadsTheBundleFromTheCache) {
  StartFeed();
  RunLoader(720, 1280);
  for (const char* line : {"9:16", "Initializing.....", "Downloading......", "Loading Mobilesplash",
                           "Loading Next Scene"}) {
    EXPECT_TRUE(Logged(line)) << line;
  }
  EXPECT_EQ(world_->activeSceneIndex(), 2);
  GameManager* manager = GameManager::instance();
  ASSERT_TRUE(manager);
  ASSERT_TRUE(manager->asset_bundle);
  // The spelling differs in case from the "assets/images" folder used for packing further down, so
  // the lookup has to ignore case.
  EXPECT_TRUE(manager->asset_bundle->Contains("assets/Images/ui/headline_bar.png"));
  EXPECT_EQ(manager->_splash.name, "mobile_splash");
  EXPECT_EQ(manager->_splash.picture->width, 720);
  EXPECT_EQ(manager->aspectRatio, "9:16");
  // The order matters: the manifest comes first, as it names the version the bundle must have.
  EXPECT_EQ(BundleRequests(),
            (std::vector<std::string>{"Android/Android", "Android/facepaintbundle"}));

  // The next run of the module finds the same version in the cache: only the manifest is
  // fetched. A tablet screen gets the tablet splash.
  RunLoader(1536, 2048);
  EXPECT_TRUE(Logged("Bundle facepaintbundle read from the cache"));
  EXPECT_TRUE(Logged("Loading TabletSplash"));
  EXPECT_EQ(GameManager::instance()->_splash.name, "tablet_splash");
  EXPECT_EQ(world_->activeSceneIndex(), 2);
  EXPECT_EQ(
      BundleRequests(),
      (std::vector<std::string>{"Android/Android", "Android/facepaintbundle", "Android/Android"}));

  // Opening the loader scene again in the same run leaves the first loader in charge.
  GameManager* first = GameManager::instance();
  const auto bundle = first->asset_bundle;
  // The log still holds this run's "Initializing.....", so it is emptied to make the later check
  // speak for the reopened scene alone.
  log_->Clear();
  world_->LoadScene(GameManager::kLoaderScene);
  for (int i = 0; i < 5; ++i) world_->Step(1.0 / 60);
  EXPECT_EQ(GameManager::instance(), first);
  EXPECT_EQ(first->asset_bundle, bundle);
  EXPECT_FALSE(Logged("Initializing....."));
  EXPECT_EQ(world_->activeSceneIndex(), GameManager::kLoaderScene);
  // Still the three requests of the two earlier runs: reopening the scene fetched nothing.
  EXPECT_EQ(BundleRequests().size(), 3u);
}

TEST_F(GameManagerTest, AWrongVersionHashEndsWithTheMessageOnlyAndCachesNothing) {
  engine::bundles::BundleManifest manifest;
  // The served bundle stays as the constructor packed it; just the manifest is replaced, with a
  // hash made from other content. The download therefore succeeds and the failure comes from
  // comparing the version.
  manifest.Set("facepaintbundle", {engine::bundles::BundleHash::Of("another version"), 1});
  engine::bundles::BundleWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Add(engine::bundles::BundleManifest::kEntryName, manifest.ToJson(), &error));
  ASSERT_TRUE(
      engine::bundles::WriteFileAtomically(Platform() / "Android", *writer.Write(&error), &error));
  StartFeed();
  RunLoader(1080, 1920);
  EXPECT_TRUE(Logged("Error: the bundle ")) << "the download's error text follows";
  EXPECT_TRUE(Logged("does not match its version"));
  ExpectStoppedWithMessage(/*panel_shown=*/false);
  EXPECT_FALSE(GameManager::instance()->asset_bundle);
  std::error_code ec;
  // The cache folder may not have been created at all. is_empty then returns false and sets the
  // error code, which is why the second half is needed.
  EXPECT_TRUE(fs::is_empty(dir_ / "cache", ec) || !fs::exists(dir_ / "cache"));
}

TEST_F(GameManagerTest, NoBaseAddressOrNoManifestShowTheWarningPanel) {
  // No address at all: nothing is fetched.
  kiln::BuildSettings::Set("faceBundleFolder", "");
  RunLoader(1080, 1920);
  EXPECT_TRUE(Logged("facepaint_url is not set"));
  // The run stops before the loader's start-up line, so a missing address is caught ahead of any
  // download.
  EXPECT_FALSE(Logged("Initializing....."));
  ExpectStoppedWithMessage(/*panel_shown=*/true);

  // A folder with no manifest bundle, and a server that is not there.
  StartFeed();
  for (const std::string& base :
       {feed_->Base() + "store/nowhere/", std::string("http://127.0.0.1:9/")}) {
    kiln::BuildSettings::Set("faceBundleFolder", base);
    RunLoader(1080, 1920);
    EXPECT_TRUE(Logged("Manifest Error")) << base;
    // "Manifest Error" does not contain "Error: ", the text of a failed bundle download. That
    // keeps the two failures apart, and they also differ in whether the warning panel shows.
    EXPECT_FALSE(Logged("Error: ")) << base;
    ExpectStoppedWithMessage(/*panel_shown=*/true);
    EXPECT_FALSE(GameManager::instance()->asset_bundle);
  }
}

TEST_F(GameManagerTest, ABundleWithoutTheSplashStopsOnTheWarningPanelWithTheBundleKept) {
  const fs::path source = dir_ / "nosplash";
  fs::create_directories(source / "assets/images/ui");
  fs::copy_file(fs::path(KILN_SAMPLE_BUNDLE_SOURCE) / "assets/images/ui/headline_bar.png",
                source / "assets/images/ui/headline_bar.png");
  // Packed under the same name, so it takes the place of the sample bundle from the constructor.
  // Its version has to agree with the manifest, or the run would stop at the download and not at
  // the splash.
  Pack(source, "facepaintbundle");
  StartFeed();
  RunLoader(1080, 1920);
  EXPECT_TRUE(Logged("Loading Mobilesplash"));
  EXPECT_TRUE(Logged("ReportError"));
  ExpectStoppedWithMessage(/*panel_shown=*/true);
  // The failure comes after the bundle has loaded, so unlike a failed download it leaves
  // asset_bundle set.
  ASSERT_TRUE(GameManager::instance()->asset_bundle);
  EXPECT_TRUE(GameManager::instance()->asset_bundle->Contains("assets/images/ui/headline_bar.png"));
}

TEST_F(GameManagerTest, AReloadRestylesTheOpenSceneInsteadOfChangingScene) {
  StartFeed();
  std::vector<std::shared_ptr<engine::bundles::AssetBundle>> restyled;
  // The reader is static and captures a local by reference, so it is removed again right after the
  // run, before any assertion can end the test. The co_return is what makes the body a coroutine
  // returning a Task.
  GameManager::SetBundleReader(
      [&](std::shared_ptr<engine::bundles::AssetBundle> bundle) -> engine::Task {
        restyled.push_back(bundle);
        co_return;
      });
  RunLoader(720, 1280, [] { GameManager::instance()->reloadedAssets = true; });
  GameManager::SetBundleReader(nullptr);
  EXPECT_TRUE(Logged("reloadingAssets"));
  EXPECT_FALSE(Logged("Loading Mobilesplash"));
  EXPECT_EQ(world_->activeSceneIndex(), GameManager::kLoaderScene);
  ASSERT_EQ(restyled.size(), 1u);
  // Both are the same shared object, not a second load of the bundle.
  EXPECT_EQ(restyled[0], GameManager::instance()->asset_bundle);
}

TEST_F(GameManagerTest, TheHostsAddressIsUsedOnlyWhenItIsAWebAddress) {
  StartFeed();
  const std::string folder = feed_->Base() + kFolderPath;
  // Emptied after StartFeed has filled it, so that the address in the settings store is the one
  // source left and success proves it was used.
  kiln::BuildSettings::Set("faceBundleFolder", "");
  // Without its last slash, as a host might write it.
  engine::Settings().SetString("facepaint_url", folder.substr(0, folder.size() - 1));
  RunLoader(720, 1280);
  EXPECT_TRUE(Logged("facepaint_url gives the bundle folder " + folder));
  // The loader adds the missing slash; paths such as "Android/Android" are appended directly to
  // this address.
  EXPECT_EQ(GameManager::instance()->assetDownloadURL, folder);
  EXPECT_EQ(world_->activeSceneIndex(), 2);

  kiln::BuildSettings::Set("faceBundleFolder", folder);
  for (const char* bad :
       {"file:///etc/", "ftp://127.0.0.1/bundles/", "javascript:alert(1)", "http://"}) {
    engine::Settings().SetString("facepaint_url", bad);
    RunLoader(720, 1280);
    EXPECT_TRUE(Logged("is not an http or https address")) << bad;
    EXPECT_EQ(GameManager::instance()->assetDownloadURL, folder) << bad;
    EXPECT_EQ(world_->activeSceneIndex(), 2) << bad;
  }
}

}  // namespace
