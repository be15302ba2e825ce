// Bundles built to exhaust memory while passing every size limit, served by kiln-feed to the
// face-paint loader in this process: a bundle of 300 small pictures of 2048x2048 wherever
// the scene looks for pictures, and a manifest bundle of some 60 KB that unpacks to 30 Mi
// "[" and 30 Mi "]". Each run must end on the loader's error path or on a working scene,
// and neither its memory nor its frames may run away. (The figures themselves, against
// their targets, come from bench/reliability/hostile_memory.sh.)

#include <gtest/gtest.h>
#include <stdlib.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/app/Screen.h"
#include "engine/bundles/AssetBundle.h"
#include "engine/bundles/BundleCache.h"
#include "engine/bundles/BundleLimits.h"
#include "engine/bundles/BundleManifest.h"
#include "engine/bundles/BundleWriter.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/net/Request.h"
#include "engine/settings/SharedSettings.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "host/ModuleSetup.h"
#include "module/common/BuildSettings.h"
#include "module/facepaint/GameManager.h"
#include "module/facepaint/LoadAssetBundle.h"
#include "services/kiln-bundle/BundlePacker.h"
#include "tests/integration/faults/TimedFrames.h"
#include "tests/integration/tracker/KilnFeedProcess.h"

namespace kiln::test {
namespace {

namespace fs = std::filesystem;

constexpr char kBundleFolder[] = "store/lgx/shared/lgx_zt/Kiln/KilnAssetBundles/";
// Runaway detectors, not targets: the faults these cases guard against took 2.5 GB and more,
// and held a frame for 10 s.
constexpr long kRunawayKb = 1024 * 1024;
constexpr double kHangSeconds = 1.0;

// The process's peak resident set in kB since the last ResetPeak.
long PeakKb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}
// Whatever the fixture itself took does not count.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
long CurrentKb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// A black RGB picture as a PNG of some 12 KB, deflated as a hostile server would: the best a
// picture of one colour packs to.
std::string BlackPng(std::uint32_t width, std::uint32_t height) {
  const auto be32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 8), static_cast<char>(v)};
  };
  const auto chunk = [&](const std::string& kind, const std::string& data) {
    const std::string body = kind + data;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    return be32(static_cast<std::uint32_t>(data.size())) + body + be32(crc);
  };
  const std::string raw(static_cast<std::size_t>(1 + 3 * width) * height, '\0');
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
            reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 9);
  packed.resize(packed_size);
  return std::string("\x89PNG\r\n\x1a\n", 8) +
         chunk("IHDR", be32(width) + be32(height) + std::string("\x08\x02\x00\x00\x00", 5)) +
         chunk("IDAT", packed) + chunk("IEND", "");
}

class HostileBundleTest : public ::testing::Test {
 protected:
  HostileBundleTest() {
    engine::SetStderrLogging(getenv("KILN_TEST_LOG") != nullptr);
    kiln::host::RegisterAllTypes();
    char pattern[] = "/tmp/kiln_hostile_XXXXXX";
    if (mkdtemp(pattern)) dir_ = pattern;
    engine::UseSettingsFile((dir_ / "settings.sqlite").string());
    BuildSettings::Reload();
    engine::bundles::BundleCache::SetFolder(dir_ / "cache");
  }
  ~HostileBundleTest() override {
    world_.reset();
    feed_.reset();
    engine::UseSettingsFile("");
    BuildSettings::Reload();
    engine::app::Screen::Reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
    engine::SetStderrLogging(true);
  }

  fs::path Served() const { return dir_ / "served" / "Android"; }
  void Pack(const fs::path& source) {
    const kilnbundle::PackResult packed =
        kilnbundle::PackFolder(source, Served(), "facepaintbundle");
    ASSERT_TRUE(packed.ok) << packed.error;
  }
  void StartFeed() {
    feed_ = std::make_unique<KilnFeedProcess>(
        std::vector<std::string>{"--bundle-dir", (dir_ / "served").string()});
    BuildSettings::Set("faceBundleFolder", feed_->Base() + kBundleFolder);
    BuildSettings::Set("resourceStoreBaseUrl", feed_->Base() + "store/");
  }

  void Frame() { frames_.Frame(*world_); }
  bool RunUntil(const std::function<bool()>& done, double seconds) {
    return frames_.RunUntil(*world_, done, seconds);
  }
  bool Logged(const std::string& text) const {
    return std::any_of(log_.lines().begin(), log_.lines().end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
  std::string LogText() const {
    std::string out;
    for (const auto& l : log_.lines()) out += "  " + l.substr(0, 200) + "\n";
    return out.substr(0, 20000);
  }

  // The loader, from its scene to one of its ends.
  void RunLoader() {
    engine::app::Screen::SetSize(720, 1280);
    world_ = std::make_unique<engine::World>();
    world_->onFrameStart.Add([] { engine::net::Pump(); });
    ResetPeak();
    start_kb_ = CurrentKb();
    world_->LoadSceneImmediate(GameManager::kLoaderScene);
    const auto ended = [this] {
      for (const char* end : {"Loading Next Scene", "Manifest Error", "Error: ", "ReportError"}) {
        if (Logged(end)) return true;
      }
      return false;
    };
    ASSERT_TRUE(RunUntil(ended, 60)) << "the loader did not finish\n" << LogText();
    for (int i = 0; i < 3; ++i) Frame();
  }

  void ExpectNothingRanAway() {
    const long grown = PeakKb() - start_kb_;
    EXPECT_LT(grown, kRunawayKb) << "the run's memory grew by " << grown / 1024 << " MB";
    EXPECT_LT(frames_.longest(), kHangSeconds) << "a frame took " << frames_.longest() << " s";
    RecordProperty("peak_growth_mb", std::to_string(grown / 1024));
    RecordProperty("longest_frame_ms", std::to_string(static_cast<int>(frames_.longest() * 1000)));
  }

  engine::LogCapture log_;
  std::unique_ptr<KilnFeedProcess> feed_;
  std::unique_ptr<engine::World> world_;
  fs::path dir_;
  kiln::test::TimedFrames frames_{/*paced=*/true};
  long start_kb_ = 0;
};

TEST_F(HostileBundleTest, PictureBombEndsOnAWorkingSceneWithinThePictureLimit) {
  // One picture of 2048x2048, at every place the scene reads pictures from: 100 mask icons
  // with their textures, 50 textures, the artwork and 35 more under images/ui, the splash.
  const std::string png = BlackPng(2048, 2048);
  std::vector<std::string> names;
  for (int i = 0; i < 100; ++i) {
    names.push_back("assets/images/mask_icons/mask" + std::to_string(i) + "_icon.png");
    names.push_back("assets/resources/mask" + std::to_string(i) + ".png");
  }
  for (int i = 0; i < 50; ++i)
    names.push_back("assets/textures/texture" + std::to_string(i) + ".png");
  for (const char* file : LoadAssetBundle::kArtworkFiles) {
    names.push_back(std::string("assets/images/ui/") + file);
  }
  names.push_back(LoadAssetBundle::kMaskButtonSprite);
  names.push_back(LoadAssetBundle::kMaskButtonTapSprite);
  while (names.size() < 299) {
    names.push_back("assets/images/ui/extra" + std::to_string(names.size()) + ".png");
  }
  names.push_back("assets/images/splash/mobile_splash.png");
  for (const std::string& name : names) {
    const fs::path file = dir_ / "bomb" / name;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << png;
  }
  Pack(dir_ / "bomb");
  StartFeed();

  RunLoader();
  ASSERT_TRUE(Logged("Loading Next Scene")) << LogText();
  LoadAssetBundle* reader = nullptr;
  ASSERT_TRUE(RunUntil(
      [&] {
        reader = LoadAssetBundle::Instance();
        if (!reader || !reader->BackGroundImage) return false;
        auto* group = reader->BackGroundImage->GetComponent<engine::ui::CanvasGroup>();
        return group && !group->blocksRaycasts;
      },
      30))
      << LogText();
  for (int i = 0; i < 60; ++i) Frame();  // the loading panel fades out; the scene runs on

  EXPECT_TRUE(Logged("Size is :300"));
  // A button for every mask; the pictures past the limit are refused with a line each.
  EXPECT_EQ(reader->IconScrollPanel->transform().children().size(), 100u + 1);  // and the helmet's
  EXPECT_EQ(reader->masks().size(), 100u);
  EXPECT_TRUE(Logged("is not decoded: the bundle pictures in use already take")) << LogText();
  EXPECT_LE(engine::bundles::AssetBundle::KeptPictureBytes(),
            engine::bundles::BundleLimits::kMaxKeptPictureBytes);
  ExpectNothingRanAway();
}

TEST_F(HostileBundleTest, DeepManifestEndsOnTheManifestErrorAtOnce) {
  Pack(KILN_SAMPLE_BUNDLE_SOURCE);
  {
    const std::size_t depth = 30u << 20;
    std::string nested(2 * depth, ']');
    std::fill(nested.begin(), nested.begin() + static_cast<std::ptrdiff_t>(depth), '[');
    engine::bundles::BundleWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Add(engine::bundles::BundleManifest::kEntryName, std::move(nested), &error));
    const std::optional<std::string> bundle = writer.Write(&error);
    ASSERT_TRUE(bundle) << error;
    ASSERT_LT(bundle->size(), 100u << 10);
    std::ofstream(Served() / "Android", std::ios::binary) << *bundle;
  }
  StartFeed();

  RunLoader();
  EXPECT_TRUE(Logged("Manifest Error")) << LogText();
  EXPECT_TRUE(Logged("manifest.json cannot be unpacked within")) << LogText();
  EXPECT_EQ(world_->activeSceneIndex(), GameManager::kLoaderScene);
  engine::GameObject* alert = world_->Find("AlertText");
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->GetComponent<engine::ui::Text>()->text, GameManager::kConnectionMessage);
  EXPECT_EQ(world_->Find("WarningPanel")->GetComponent<engine::ui::CanvasGroup>()->alpha, 1.0f);
  ExpectNothingRanAway();
}

}  // namespace
}  // namespace kiln::test
