// Every fault kind of the development feed's injector on every path the module fetches from
// it, one case each. The tracker (live mode) or the face-paint loader runs in this process
// against a kiln-feed process with the fault active. Each case checks the line the module
// logs, what the screen falls back to, that no frame ever waits for the feed, and that the
// data arrives once the fault has been cleared through the admin path: at the next poll or
// retry, or at the next start where a start-up step is not retried.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/Screen.h"
#include "engine/bundles/BundleCache.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/host_bridge/HostBridge.h"
#include "engine/net/Request.h"
#include "engine/settings/SharedSettings.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "host/DesktopBridge.h"
#include "host/ModuleSetup.h"
#include "module/common/BuildSettings.h"
#include "module/facepaint/GameManager.h"
#include "module/tracker/feeds/GameController.h"
#include "module/tracker/field/PlayerCard.h"
#include "module/tracker/panels/AdsPanel.h"
#include "module/tracker/panels/LoadingPanel.h"
#include "module/tracker/panels/PreGameState.h"
#include "module/tracker/panels/TopGameInfoPanel.h"
#include "services/kiln-bundle/BundlePacker.h"
#include "tests/integration/faults/TimedFrames.h"
#include "tests/integration/tracker/KilnFeedProcess.h"
#include "tests/support/TrackerPanels.h"

namespace kiln::test {
namespace {

namespace fs = std::filesystem;

constexpr int kTrackerScene = 3;
constexpr char kStore[] = "store/lgx/shared/lgx_zt/Kiln/GameTracker/";
constexpr char kBundleFolder[] = "store/lgx/shared/lgx_zt/Kiln/KilnAssetBundles/";
// The module's feed time-outs are shortened to this; a delay fault outlasts them.
constexpr long kTimeoutMs = 1500;
// A frame longer than this is a frame that waited for the network: a hang detector, not a
// speed target.
constexpr double kHangSeconds = 1.0;
// Rows of the recorded game: before the kick-off, and drive 2 in progress.
constexpr int kPreGameRow = 0;
constexpr int kInGameRow = 18;

enum class Kind { kStatus, kDelay, kTruncate, kMalformed, kMissing, kHuge };

enum class Target {
  kGameIdFile,     // start-up, no game id stored
  kDrivesAtStart,  // start-up
  kTeamList,       // start-up
  kDrivesInPoll,
  kPlays,
  kBoxScore,  // from the first poll on
  kLogo,      // the home team's
  kHeadShots,
  kHelmets,         // both, before the kick-off
  kAdvertisements,  // sideline board and time-out picture
  kManifest,
  kBundle,        // nothing in the bundle cache
  kCachedBundle,  // the same version already in the cache
};

struct Path {
  Target target;
  const char* name;
  std::vector<std::string> patterns;
  std::string part;  // what missing:NAME leaves out
  // How many requests the rule spoils (#COUNT), so the fault ends by itself; 0: it lasts
  // until the admin path clears it.
  int count = 0;
};

const std::vector<Path>& Paths() {
  const std::string store = kStore, bundles = std::string(kBundleFolder) + "Android/";
  static const std::vector<Path> paths = {
      {Target::kGameIdFile, "GameIdFile", {store + "game_id.txt"}, ",false"},
      {Target::kDrivesAtStart,
       "DrivesAtStart",
       {std::string("V2/Game/Drives/") + kGameId},
       "Drives/HomeTeam/@TriCode"},
      {Target::kTeamList, "TeamList", {store + "team_list_teams.xml"}, "Teams/Team[@TriCode='NE']"},
      {Target::kDrivesInPoll,
       "DrivesInPoll",
       {std::string("V2/Game/Drives/") + kGameId},
       "Quarter",
       1},
      {Target::kPlays, "Plays", {"V2/Game/Plays/*"}, "ShortName", 1},
      {Target::kBoxScore, "BoxScore", {std::string("V2/Game/Box/") + kGameId}, "Clock"},
      {Target::kLogo, "Logo", {"store/lgx/logos/lgx_ne_light.png"}, "IDAT"},
      {Target::kHeadShots, "HeadShots", {"store/headshots/*"}, "IDAT"},
      {Target::kHelmets, "Helmets", {store + "Helmets/*"}, "IDAT"},
      {Target::kAdvertisements,
       "Advertisements",
       {store + "sideline_advertisement.png", store + "timeout_advertisement.png"},
       "IDAT"},
      {Target::kManifest, "Manifest", {bundles + "Android"}, "manifest.json"},
      {Target::kBundle,
       "Bundle",
       {bundles + "facepaintbundle"},
       "assets/images/splash/mobile_splash.png"},
      {Target::kCachedBundle,
       "CachedBundle",
       {bundles + "facepaintbundle"},
       "assets/images/splash/mobile_splash.png"},
  };
  return paths;
}

bool IsLoader(Target t) {
  return t == Target::kManifest || t == Target::kBundle || t == Target::kCachedBundle;
}

const char* KindName(Kind k) {
  switch (k) {
    case Kind::kStatus:
      return "Status";
    case Kind::kDelay:
      return "Delay";
    case Kind::kTruncate:
      return "Truncate";
    case Kind::kMalformed:
      return "Malformed";
    case Kind::kMissing:
      return "Missing";
    case Kind::kHuge:
      return "Huge";
  }
  return "";
}

std::string FaultText(Kind k, const Path& p) {
  switch (k) {
    case Kind::kStatus:
      return "status:503";
    case Kind::kDelay:
      // The loader's manifest request keeps its own time-out of 5 s (it starts as the loader
      // is created, before a test can shorten it).
      return "delay:" + std::to_string((p.target == Target::kManifest ? 5000 : kTimeoutMs) + 1000);
    case Kind::kTruncate:
      return "truncate";
    case Kind::kMalformed:
      return "malformed";
    case Kind::kMissing:
      return "missing:" + p.part;
    case Kind::kHuge:
      return "huge:2048x2048";  // twice the largest picture the tracker takes
  }
  return "";
}

// What a failed picture request logs, by the way it failed.
std::string PictureFailure(Kind k) {
  switch (k) {
    case Kind::kStatus:
      return "503";
    case Kind::kDelay:
      return "timed out";
    case Kind::kTruncate:
      return "transfer closed";
    case Kind::kHuge:
      return "is more than";
    default:
      return "picture could not be decoded";
  }
}

// The line (or part of it) the module logs for this fault.
// The module's fixed failure messages: a logged line must be one of them whole.
constexpr const char* kDrivesError = "Error parsing Drive XML Response!";
constexpr const char* kNoQuarter = "No Quarter found!";
constexpr const char* kPlaysError = "Error parsing XML Response! ";
constexpr const char* kBoxScoreError = "ERORRRRRR!!!";
constexpr const char* kManifestError = "Manifest Error";
constexpr std::array kWholeLines = {kDrivesError, kNoQuarter, kPlaysError, kBoxScoreError,
                                    kManifestError};

std::string ExpectedLine(Target t, Kind k) {
  switch (t) {
    case Target::kGameIdFile:
      if (k == Kind::kStatus) return "HTTP/1.1 503";
      if (k == Kind::kDelay || k == Kind::kTruncate) return PictureFailure(k);
      return "The game id file cannot be used: ";
    case Target::kDrivesAtStart:
      return "The drives document cannot be read at start-up: ";
    case Target::kTeamList:
      return k == Kind::kMissing ? "The team list has no team NE; its colour stays unset"
                                 : "The team colours cannot be read: ";
    case Target::kDrivesInPoll:
      return k == Kind::kMissing ? kNoQuarter : kDrivesError;
    case Target::kPlays:
      return kPlaysError;
    case Target::kBoxScore:
      return kBoxScoreError;
    case Target::kHeadShots:
      return k == Kind::kStatus ? "No head shot could be read from " : PictureFailure(k);
    case Target::kHelmets:
      return k == Kind::kStatus ? "gave no picture (HTTP 503)" : PictureFailure(k);
    case Target::kLogo:
    case Target::kAdvertisements:
      return PictureFailure(k);
    case Target::kManifest:
      return kManifestError;
    case Target::kBundle:
      if (k == Kind::kDelay) return "Loading Next Scene";  // late, well within its time-out
      if (k == Kind::kStatus) return "Error: HTTP/1.1 503";
      if (k == Kind::kTruncate) return "transfer closed";
      return "does not match its version";
    case Target::kCachedBundle:
      return "Bundle facepaintbundle read from the cache";
  }
  return "";
}

// The bundle manager's own line, which says why the manifest is missing.
std::string ManifestReason(Kind k) {
  switch (k) {
    case Kind::kStatus:
      return "cannot be fetched: HTTP/1.1 503";
    case Kind::kDelay:
      return "cannot be fetched: Operation timed out";
    case Kind::kTruncate:
      return "cannot be fetched: transfer closed";
    case Kind::kMissing:
      return "cannot be read: bundle Android holds no manifest.json";
    default:
      return "cannot be read: not a bundle";
  }
}

struct Case {
  Kind kind;
  std::size_t path;  // index into Paths()
};
void PrintTo(const Case& c, std::ostream* os);

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (std::size_t p = 0; p < Paths().size(); ++p) {
    for (Kind k : {Kind::kStatus, Kind::kDelay, Kind::kTruncate, Kind::kMalformed, Kind::kMissing,
                   Kind::kHuge}) {
      cases.push_back({k, p});
    }
  }
  return cases;
}

void PrintTo(const Case& c, std::ostream* os) {
  const Path& p = Paths()[c.path];
  *os << p.patterns.front() << "=" << FaultText(c.kind, p);
  if (p.count) *os << "#" << p.count;
}

class FaultMatrixTest : public ::testing::TestWithParam<Case> {
 protected:
  FaultMatrixTest() {
    engine::SetStderrLogging(getenv("KILN_TEST_LOG") != nullptr);
    kiln::host::RegisterAllTypes();
    char pattern[] = "/tmp/kiln_faults_XXXXXX";
    if (mkdtemp(pattern)) dir_ = pattern;
    engine::UseSettingsFile((dir_ / "settings.sqlite").string());
    BuildSettings::Reload();
    if (IsLoader(path().target)) {
      const kilnbundle::PackResult packed = kilnbundle::PackFolder(
          KILN_SAMPLE_BUNDLE_SOURCE, dir_ / "served" / "Android", "facepaintbundle");
      EXPECT_TRUE(packed.ok) << packed.error;
      engine::bundles::BundleCache::SetFolder(dir_ / "cache");
    }
    fs::create_directories(dir_ / "served");
    feed_ = std::make_unique<KilnFeedProcess>(std::vector<std::string>{
        "--bundle-dir", (dir_ / "served").string(), "--access-log", AccessLog().string()});
    BuildSettings::Set("gameDataBaseUrl", feed_->Base());
    BuildSettings::Set("resourceStoreBaseUrl", feed_->Base() + "store/");
    BuildSettings::Set("redirectServiceBaseUrl", feed_->Base() + "redirect/");
    BuildSettings::Set("faceBundleFolder", feed_->Base() + kBundleFolder);
    bridge_ = std::make_unique<kiln::host::DesktopBridge>(
        BuildSettings::Get("analyticsServiceClass"), BuildSettings::Get("dispatcherActivityClass"),
        BuildSettings::Get("quitActivityMethod"), [](const nlohmann::json&) {});
    engine::host::AttachBridge(bridge_.get());
  }
  ~FaultMatrixTest() override {
    world_.reset();
    engine::host::AttachBridge(nullptr);
    feed_.reset();
    engine::UseSettingsFile("");
    BuildSettings::Reload();
    engine::app::Screen::Reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
    engine::SetStderrLogging(true);
  }

  const Path& path() const { return Paths()[GetParam().path]; }
  Kind kind() const { return GetParam().kind; }
  fs::path AccessLog() const { return dir_ / "access.log"; }

  void AddFault() {
    const std::string count = path().count ? "#" + std::to_string(path().count) : "";
    for (const std::string& p : path().patterns) {
      feed_->AddFault(p, FaultText(kind(), path()) + count);
    }
  }

  // A new start of the module: a world of its own with nothing kept from the one before.
  void NewWorld(int width, int height) {
    world_.reset();
    engine::net::ClearCache();
    engine::app::Screen::Reset();
    engine::app::Screen::SetSize(width, height);
    world_ = std::make_unique<engine::World>();
    world_->onFrameStart.Add([] { engine::net::Pump(); });
  }

  // One frame, timed. While requests run, real time passes between frames so the virtual
  // clock does not race ahead of the feed.
  void Frame() { frames_.Frame(*world_); }
  // Frames until `done` holds or `seconds` of virtual time have passed.
  bool RunUntil(const std::function<bool()>& done, double seconds) {
    return frames_.RunUntil(*world_, done, seconds);
  }
  void RunFor(double seconds) {
    RunUntil([] { return false; }, seconds);
  }

  // A logged line holds `text`; the fixed messages must be the whole line.
  bool Logged(const std::string& text) const {
    const bool whole = std::find(kWholeLines.begin(), kWholeLines.end(), text) != kWholeLines.end();
    return std::any_of(log_.lines().begin(), log_.lines().end(), [&](const std::string& l) {
      return whole ? l == text : l.find(text) != std::string::npos;
    });
  }
  std::string LogText() const {
    std::string out;
    for (const auto& l : log_.lines()) out += "  " + l.substr(0, 300) + "\n";
    return out;
  }

  // --- the tracker ---

  GameController& OpenTracker(bool game_id_stored) {
    auto& store = engine::Settings();
    store.SetInt("scene_id", 1);
    store.SetString("game_id", game_id_stored ? kGameId : "");
    store.SetInt("enable_sim", 0);
    store.SetInt("enable_ad", 0);
    NewWorld(1280, 720);
    world_->LoadSceneImmediate(kTrackerScene);
    GameController* c = GameController::Instance();
    EXPECT_NE(c, nullptr);
    c->requestOptions.connect_timeout_ms = kTimeoutMs;
    c->requestOptions.total_timeout_ms = kTimeoutMs;
    boxes_ = 0;
    plays_ = 0;
    c->BoxScoreData.Add([this](GameController::BoxScoreRef) { ++boxes_; });
    c->PlaysData.Add([this](GameController::PlayRef) { ++plays_; });
    return *c;
  }
  // The replay moves on by one row once per poll, so every poll has a new play to show.
  void NextRowAfterEachPoll() {
    if (boxes_ == stepped_at_) return;
    stepped_at_ = boxes_;
    feed_->Step(1);
  }
  float LoadingAlpha(GameController& c) const { return Loading(c)->canvasGroup->alpha; }
  // Runs until a poll has begun and then until it has finished.
  bool CompletePoll(GameController& c) {
    return RunUntil([&] { return c.PollInFlight(); }, 10) &&
           RunUntil([&] { return !c.PollInFlight(); }, 30);
  }
  template <typename T>
  std::vector<T*> All() const {
    std::vector<T*> out;
    for (engine::Transform* root : world_->roots()) {
      if (!root) continue;
      for (T* c : root->gameObject()->GetComponentsInChildren<T>(true)) out.push_back(c);
    }
    return out;
  }
  static bool HasPicture(const engine::Ref<engine::ui::RawImage>& image) {
    return image && image->texture.picture;
  }
  // Head-shot cards on the field: how many, and how many show a picture.
  std::pair<int, int> Cards() const {
    int cards = 0, pictures = 0;
    for (PlayerCard* card : All<PlayerCard>()) {
      ++cards;
      pictures += HasPicture(card->PlayerImage);
    }
    return {cards, pictures};
  }
  TopGameInfoPanel& Header() const {
    const auto headers = All<TopGameInfoPanel>();
    EXPECT_EQ(headers.size(), 1u);
    return *headers.at(0);
  }
  // The header's clock and down line, written from every in-game box score.
  bool HeaderFilled() const {
    return Header().TimeAndDownText && !Header().TimeAndDownText->text.empty();
  }
  bool HomeLogoShown() const {
    const auto& logo = Header().HomeLogo;
    return HasPicture(logo) && logo->gameObject()->activeSelf();
  }
  bool HelmetsShown(int expected) const {
    const auto states = All<PreGameState>();
    if (states.size() != 1) return false;
    const PreGameState& s = *states[0];
    return (HasPicture(s.HomeHelmetImage) + HasPicture(s.AwayHelmetImage)) == expected &&
           s.imageDownloadcount == expected;
  }
  bool AdvertisementsShown(GameController& c, bool shown) const {
    const bool board = c.sidelineAdvertisement != nullptr;
    const bool timeout = Ads(c) && HasPicture(Ads(c)->AdsImage);
    return shown ? board && timeout : !board && !timeout;
  }

  void RunTracker();

  // --- the face-paint loader ---

  // One start of the module at the loader, run until it has reached an end of its own.
  void RunLoader() {
    log_.Clear();
    frames_.set_paced(true);
    NewWorld(720, 1280);
    world_->LoadSceneImmediate(GameManager::kLoaderScene);
    if (GameManager* m = GameManager::instance()) {
      m->requestOptions.connect_timeout_ms = kTimeoutMs;
      m->requestOptions.total_timeout_ms = kTimeoutMs;
    }
    const auto ended = [this] {
      for (const char* end : {"Loading Next Scene", "Manifest Error", "Error: ", "ReportError",
                              "facepaint_url is not set"}) {
        if (Logged(end)) return true;
      }
      return false;
    };
    ASSERT_TRUE(RunUntil(ended, 120)) << "the loader did not finish\n" << LogText();
    for (int i = 0; i < 3; ++i) Frame();  // the scene change, if one was asked for
  }
  bool OpenedFacePaint() const { return world_->activeSceneIndex() == 2; }
  // Stopped on the loader with the connection message, the warning panel shown or not.
  void ExpectStopped(bool panel_shown) {
    EXPECT_EQ(world_->activeSceneIndex(), GameManager::kLoaderScene);
    engine::GameObject* alert = world_->Find("AlertText");
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->GetComponent<engine::ui::Text>()->text, GameManager::kConnectionMessage);
    auto* group = world_->Find("WarningPanel")->GetComponent<engine::ui::CanvasGroup>();
    EXPECT_EQ(group->alpha, panel_shown ? 1.0f : 0.0f);
    EXPECT_EQ(group->interactable, panel_shown);
  }
  int BundleRequests() const {
    std::ifstream in(AccessLog());
    int n = 0;
    for (std::string line; std::getline(in, line);) {
      n += line.find("Android/facepaintbundle") != std::string::npos;
    }
    return n;
  }

  int StoredBundles() const {
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir_ / "cache", ec)) {
      n += e.path().extension() == ".bundle";
    }
    return n;
  }

  void RunFacePaintLoader();

  engine::LogCapture log_;
  std::unique_ptr<KilnFeedProcess> feed_;
  std::unique_ptr<engine::World> world_;
  std::unique_ptr<kiln::host::DesktopBridge> bridge_;
  fs::path dir_;
  kiln::test::TimedFrames frames_{/*paced=*/false};
  int boxes_ = 0;
  int plays_ = 0;
  int stepped_at_ = 0;
};

void FaultMatrixTest::RunTracker() {
  const Target t = path().target;
  const std::string line = ExpectedLine(t, kind());
  feed_->Seek(t == Target::kHelmets ? kPreGameRow : kInGameRow);
  const bool at_start = t == Target::kGameIdFile || t == Target::kDrivesAtStart ||
                        t == Target::kTeamList || t == Target::kBoxScore || t == Target::kLogo ||
                        t == Target::kHelmets || t == Target::kAdvertisements;
  if (at_start) AddFault();
  GameController* c = &OpenTracker(t != Target::kGameIdFile);
  if (!at_start) {
    // In game from the first poll on; the fault spoils the polls after it.
    ASSERT_TRUE(CompletePoll(*c));
    ASSERT_EQ(c->gameState, GameController::INGAME);
    ASSERT_EQ(plays_, 0) << "the first poll only learns the game state";
    log_.Clear();
    AddFault();
  }

  // --- while the fault lasts ---
  // Its line comes once the spoilt answer is in (a time-out takes its wall-clock time). The
  // poll's documents are checked poll by poll; head shots come with the first play that has
  // some.
  if (at_start) {
    ASSERT_TRUE(RunUntil([&] { return Logged(line); }, 60)) << line << "\n" << LogText();
  }
  switch (t) {
    case Target::kGameIdFile:
    case Target::kDrivesAtStart:
      // Start-up stops at that step: no poll, the loading screen stays.
      RunFor(10);
      EXPECT_FALSE(c->PollArmed());
      EXPECT_EQ(boxes_, 0);
      EXPECT_EQ(LoadingAlpha(*c), 1.0f);
      break;
    case Target::kTeamList:
      // The colours stay unset; the poll goes on.
      ASSERT_TRUE(CompletePoll(*c));
      EXPECT_TRUE(c->HomeTeamColor.empty());
      EXPECT_EQ(boxes_, 1);
      break;
    case Target::kBoxScore:
      // No box score is delivered: the loading screen stays over two polls.
      ASSERT_TRUE(CompletePoll(*c));
      ASSERT_TRUE(CompletePoll(*c));
      EXPECT_EQ(boxes_, 0);
      EXPECT_EQ(LoadingAlpha(*c), 1.0f);
      EXPECT_EQ(c->gameState, GameController::PREGAME);
      EXPECT_FALSE(HeaderFilled());
      break;
    case Target::kDrivesInPoll:
    case Target::kPlays:
      // No play is handed over in that poll.
      ASSERT_TRUE(CompletePoll(*c));
      EXPECT_EQ(plays_, 0);
      // A drives document without a quarter still lets the box score through.
      EXPECT_EQ(boxes_, t == Target::kPlays || kind() == Kind::kMissing ? 2 : 1);
      break;
    case Target::kHeadShots:
      // A play's cards come without their pictures.
      ASSERT_TRUE(RunUntil(
          [&] {
            if (Cards().first > 0) return true;
            NextRowAfterEachPoll();
            return false;
          },
          200))
          << LogText();
      EXPECT_TRUE(RunUntil([&] { return Logged(line); }, 60));
      EXPECT_EQ(Cards().second, 0);
      break;
    case Target::kLogo:
      ASSERT_TRUE(CompletePoll(*c));
      EXPECT_FALSE(c->homTeamLogo);
      EXPECT_FALSE(HomeLogoShown());
      EXPECT_TRUE(c->awayTeamLogo) << "the other logo is not held up";
      break;
    case Target::kHelmets:
      ASSERT_TRUE(CompletePoll(*c));
      RunFor(2);
      EXPECT_TRUE(HelmetsShown(0));
      EXPECT_EQ(c->gameState, GameController::PREGAME);
      break;
    case Target::kAdvertisements:
      ASSERT_TRUE(CompletePoll(*c));
      RunFor(2);
      EXPECT_TRUE(AdvertisementsShown(*c, false));
      break;
    default:
      FAIL();
  }
  EXPECT_TRUE(Logged(line)) << line << "\n" << LogText();

  // --- the fault ends: by its count, or cleared ---
  if (!path().count) feed_->ClearFaults();
  bool recovered = false;
  switch (t) {
    case Target::kGameIdFile:
    case Target::kDrivesAtStart:
    case Target::kTeamList:
      // Start-up steps are not retried: the next start of the tracker gets through.
      c = &OpenTracker(t != Target::kGameIdFile);
      recovered = RunUntil(
          [&] {
            return boxes_ > 0 && LoadingAlpha(*c) < 0.5f && !c->HomeTeamColor.empty() &&
                   HeaderFilled();
          },
          30);
      break;
    case Target::kBoxScore:
      recovered = RunUntil(
          [&] {
            return boxes_ > 0 && LoadingAlpha(*c) < 0.5f &&
                   c->gameState == GameController::INGAME && HeaderFilled();
          },
          30);
      break;
    case Target::kDrivesInPoll:
    case Target::kPlays:
      recovered = CompletePoll(*c) && plays_ == 1;
      break;
    case Target::kHeadShots:
      recovered = RunUntil(
          [&] {
            if (Cards().second > 0) return true;
            NextRowAfterEachPoll();
            return false;
          },
          200);
      break;
    case Target::kLogo:
      recovered = RunUntil([&] { return c->homTeamLogo != nullptr && HomeLogoShown(); }, 60);
      EXPECT_TRUE(Logged("Trying again: " + c->TeamLogoUrl("NE")));
      break;
    case Target::kHelmets:
      recovered = RunUntil([&] { return HelmetsShown(2); }, 60);
      break;
    case Target::kAdvertisements:
      recovered = RunUntil([&] { return AdvertisementsShown(*c, true); }, 60);
      break;
    default:
      break;
  }
  EXPECT_TRUE(recovered) << LogText();
}

void FaultMatrixTest::RunFacePaintLoader() {
  const Target t = path().target;
  const std::string line = ExpectedLine(t, kind());
  if (t == Target::kCachedBundle) {
    RunLoader();  // a first start fills the cache
    ASSERT_TRUE(OpenedFacePaint()) << LogText();
  }
  const int bundle_requests = BundleRequests();
  AddFault();
  RunLoader();
  EXPECT_TRUE(Logged(line)) << line << "\n" << LogText();
  const bool late = t == Target::kBundle && kind() == Kind::kDelay;
  if (t == Target::kCachedBundle) {
    // The copy in the cache is used; the spoilt address is never asked for.
    EXPECT_TRUE(OpenedFacePaint());
    EXPECT_EQ(BundleRequests(), bundle_requests);
  } else if (!late) {
    // A missing manifest shows the warning panel; a failed bundle download only the message.
    ExpectStopped(/*panel_shown=*/t == Target::kManifest);
    if (t == Target::kManifest) {
      EXPECT_TRUE(Logged(ManifestReason(kind()))) << LogText();
    }
    EXPECT_FALSE(GameManager::instance()->asset_bundle);
    EXPECT_EQ(StoredBundles(), 0) << "nothing spoilt is stored";
  }

  // The loader never retries by itself: the next start gets through.
  feed_->ClearFaults();
  RunLoader();
  EXPECT_TRUE(OpenedFacePaint()) << LogText();
  EXPECT_TRUE(GameManager::instance() && GameManager::instance()->asset_bundle);
}

TEST_P(FaultMatrixTest, LogsFallsBackNeverHangsAndRecovers) {
  if (IsLoader(path().target)) {
    RunFacePaintLoader();
  } else {
    RunTracker();
  }
  EXPECT_LT(frames_.longest(), kHangSeconds) << "a frame waited for the feed";
  // Whatever the feed sent, the log stays one plain line per event.
  for (const std::string& l : log_.lines()) {
    EXPECT_TRUE(std::none_of(l.begin(), l.end(),
                             [](char ch) {
                               const auto u = static_cast<unsigned char>(ch);
                               return u < 0x20 || u == 0x7f;
                             }))
        << "a line with control characters: " << l.substr(0, 80);
  }
  RecordProperty("longest_frame_ms", std::to_string(static_cast<int>(frames_.longest() * 1000)));
}

INSTANTIATE_TEST_SUITE_P(EveryKindOnEveryPath, FaultMatrixTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(Paths()[info.param.path].name) + "_" +
                                  KindName(info.param.kind);
                         });

}  // namespace
}  // namespace kiln::test
