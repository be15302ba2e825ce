#include "module/tracker/feeds/GameController.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/app/Screen.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/net/Request.h"
#include "engine/net/UrlEncoding.h"
#include "engine/render/RendererComponent.h"
#include "engine/ui/Image.h"
#include "module/common/BuildSettings.h"
#include "module/common/PictureLimits.h"
#include "module/launch/AppControllerBinding.h"
#include "module/launch/LaunchSettings.h"
#include "module/launch/NativeAnalytics.h"
#include "module/tracker/feeds/BoxScoreDocument.h"
#include "module/tracker/feeds/DrivesDocument.h"
#include "module/tracker/feeds/GameIdFile.h"
#include "module/tracker/feeds/PlaysDocument.h"
#include "module/tracker/feeds/TeamList.h"

namespace kiln {

namespace {

constexpr float kFirstPollDelay = 0.1f;
constexpr float kLivePollPeriod = 7.0f;
constexpr float kSimulationPollPeriod = 5.0f;
constexpr const char* kStoreFolder = "lgx/shared/lgx_zt/Kiln/GameTracker/";

// Feed text becomes one path segment: a '/', '?' or '#' in an id cannot reach another
// document of the service.
std::string Segment(const std::string& text) { return engine::net::EncodePathSegment(text); }

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool RequestFailed(const engine::net::Request& request) {
  return request.TransportFailed() || request.HttpFailed();
}

double Now() { return engine::World::Current().time().time; }

// Downloaded text as one plain log line: control and non-ASCII bytes are written as \xNN,
// and a text far longer than the file it should be is cut.
std::string OneLogLine(std::string_view text) {
  constexpr std::size_t kLongest = 200;
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < kLongest; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7f) {
      out.push_back(static_cast<char>(c));
    } else {
      constexpr char kHex[] = "0123456789abcdef";
      out += {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
    }
  }
  if (text.size() > kLongest) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

}  // namespace

engine::Ref<GameController> GameController::instance_;

void GameController::Awake() {
  if (!instance_) instance_ = this;
  playIndexSimulation = 1;
  // The field is laid out for landscape, and a followed game must not let the screen dim.
  engine::app::Screen::SetOrientation(engine::app::ScreenOrientation::kLandscapeLeft);
  engine::app::Screen::SetSleepTimeout(engine::app::Screen::kNeverSleep);
}

void GameController::Start() { StartTask(StartRoutine()); }

engine::Task GameController::StartRoutine() {
  if (NativeAnalytics* analytics = NativeAnalytics::Instance()) {
    analytics->ReportPageStart("AR_GAMETRACKER", "");
    analytics->TrackCustomWithResource("V", "", "AR_GAMETRACKER", "");
  }
  SetAddresses();
  PlaysList.clear();
  QuartersList.clear();
  GSISTriCodeMapping.clear();
  // Certificates are verified by every request of the engine; nothing to switch on here.
  StartTask(CheckForSettingsData());
  co_await engine::NextFrame();
}

void GameController::SetAddresses() {
  const std::string data = BuildSettings::Get("gameDataBaseUrl");
  const std::string store = BuildSettings::Get("resourceStoreBaseUrl");
  const std::string folder = store + kStoreFolder;
  plays_url = data + "V2/Game/Plays/";
  drives_url = data + "V2/Game/Drives/";
  game_box_url = data + "V2/Game/Box/";
  team_logo_url = store + "lgx/logos/";
  team_color_url = folder + "team_list_teams.xml";
  game_id_url = folder + "game_id.txt";
  sideline_advertisement_url = folder + "sideline_advertisement.png";
  timeout_advertisement_url = folder + "timeout_advertisement.png";
  helmet_image_url = folder + "Helmets/";
}

std::string GameController::TeamLogoUrl(const std::string& triCode) const {
  return team_logo_url + "lgx_" + Segment(Lower(triCode)) + "_light.png";
}

void GameController::ApplySwitches(bool simulation, bool ads) {
  SimulationMode = simulation;
  showTimeOutAds = ads;
  if (engine::GameObject* debug = DebugObject.get()) debug->SetActive(SimulationMode);
}

engine::Task GameController::CheckForSettingsData() {
  const std::string stored = LaunchSettings::GetString(LaunchSettings::kGameId, "");
  if (!stored.empty()) {
    GAMEID = stored;
    ApplySwitches(LaunchSettings::GetInt(LaunchSettings::kEnableSim, 0) == 1,
                  LaunchSettings::GetInt(LaunchSettings::kEnableAd, 0) == 1);
    StartTask(LoadInitialData());
    co_return;
  }
  engine::net::Request request = engine::net::GetText(game_id_url, requestOptions);
  co_await request;
  if (RequestFailed(request)) {
    // No game to follow: the loading screen stays until the user leaves.
    engine::Log(request.Error());
    co_return;
  }
  engine::Log(OneLogLine(request.Text()));
  feeds::GameIdFile file;
  try {
    file = feeds::GameIdFile::Read(request.Text());
  } catch (const std::exception& e) {
    engine::Log(std::string("The game id file cannot be used: ") + e.what());
    co_return;
  }
  GAMEID = file.GAMEID;
  ApplySwitches(file.SimulationMode, file.showTimeOutAds);
  StartTask(LoadInitialData());
}

engine::Task GameController::LoadInitialData() {
  try {
    engine::net::Options options = requestOptions;
    options.revalidate = true;
    co_await myPlayXmlDocument.Fetch(drives_url + Segment(GAMEID), options);
    const feeds::GameTeams teams = feeds::ReadGameTeams(myPlayXmlDocument);
    HomeTeamTriCode = teams.HomeTeamTriCode;
    AwayTeamTriCode = teams.AwayTeamTriCode;
  } catch (const std::exception& e) {
    // Start-up is not retried: without the teams there is nothing to poll for.
    engine::Log(std::string("The drives document cannot be read at start-up: ") + e.what());
    co_return;
  }
  StartTask(LoadHomeImageFromURL(TeamLogoUrl(HomeTeamTriCode)));
  StartTask(LoadAwayImageFromURL(TeamLogoUrl(AwayTeamTriCode)));
  // Runs to its end here, so the colours are set before the poll.
  co_await LoadTeamPrimaryColor(HomeTeamTriCode, AwayTeamTriCode);
  StartTask(LoadDriveData());
  UpdateAdvertisements();
  co_await engine::NextFrame();
}

engine::Task GameController::LoadHomeImageFromURL(std::string url) {
  homeLogoRetry_.Started();
  engine::net::Request request = engine::net::GetPicture(url, PictureOptions(PictureLimits::kLogo));
  co_await request;
  if (RequestFailed(request)) {
    engine::Log(request.Error());
    homeLogoRetry_.Failed(Now());
    co_return;
  }
  homeLogoRetry_.Succeeded();
  homTeamLogo = request.Picture();
  if (homTeamLogo && !LoadTeamLogo.empty()) LoadTeamLogo(homTeamLogo, 'H');
}

engine::Task GameController::LoadAwayImageFromURL(std::string url) {
  awayLogoRetry_.Started();
  engine::net::Request request = engine::net::GetPicture(url, PictureOptions(PictureLimits::kLogo));
  co_await request;
  if (RequestFailed(request)) {
    engine::Log(request.Error());
    awayLogoRetry_.Failed(Now());
    co_return;
  }
  awayLogoRetry_.Succeeded();
  awayTeamLogo = request.Picture();
  if (awayTeamLogo && !LoadTeamLogo.empty()) LoadTeamLogo(awayTeamLogo, 'A');
}

engine::Task GameController::LoadTeamPrimaryColor(std::string homeTriCode,
                                                  std::string awayTriCode) {
  try {
    engine::xml::Document teams;
    co_await teams.Fetch(team_color_url, requestOptions);
    feeds::ReadTeamList(teams, homeTriCode, awayTriCode, HomeTeamColor, AwayTeamColor,
                        GSISTriCodeMapping);
    // A team the list leaves out keeps no colour; say so rather than draw it uncoloured
    // without a word.
    for (const std::string& code : {homeTriCode, awayTriCode}) {
      if (!GSISTriCodeMapping.contains(code)) {
        engine::Log("The team list has no team " + code + "; its colour stays unset");
      }
    }
  } catch (const std::exception& e) {
    // What was stored before the failure stays.
    engine::Log(std::string("The team colours cannot be read: ") + e.what());
  }
  co_await engine::NextFrame();
}

engine::Task GameController::LoadDriveData() {
  // The period is the mode's at arming time.
  InvokeRepeating([this] { CheckPlayInDrives(); }, kFirstPollDelay,
                  SimulationMode ? kSimulationPollPeriod : kLivePollPeriod);
  pollArmed_ = true;
  co_await engine::NextFrame();
}

void GameController::UpdateAdvertisements() {
  StartTask(LoadImageFromURL(sideline_advertisement_url, advertisementImageObject));
  StartTask(LoadImageFromURLUI(timeout_advertisement_url));
}

engine::Task GameController::LoadImageFromURL(std::string url,
                                              engine::Ref<engine::GameObject> advObject) {
  sidelineRetry_.Started();
  engine::net::Request request =
      engine::net::GetPicture(url, PictureOptions(PictureLimits::kAdvertisement));
  co_await request;
  if (RequestFailed(request)) {
    engine::Log(request.Error());
    sidelineRetry_.Failed(Now());
    co_return;
  }
  sidelineRetry_.Succeeded();
  if (!request.Picture()) co_return;
  sidelineAdvertisement = request.Picture();
  // The board shows it as its material's "_MainTex"; a board drawn as a UI picture takes
  // it directly.
  if (engine::GameObject* board = advObject.get()) {
    if (auto* renderer = board->GetComponent<engine::render::RendererComponent>()) {
      if (auto material = renderer->material())
        material->SetTexture("_MainTex", sidelineAdvertisement);
    } else if (auto* image = board->GetComponent<engine::ui::RawImage>()) {
      image->SetTexture(sidelineAdvertisement);
    }
  }
}

engine::Task GameController::LoadImageFromURLUI(std::string url) {
  timeoutAdRetry_.Started();
  engine::net::Request request =
      engine::net::GetPicture(url, PictureOptions(PictureLimits::kAdvertisement));
  co_await request;
  if (RequestFailed(request)) {
    engine::Log(request.Error());
    timeoutAdRetry_.Failed(Now());
    co_return;
  }
  timeoutAdRetry_.Succeeded();
  TimeOutAdvertisement* panel = AdsPanel.get();
  if (request.Picture() && panel) panel->SetAdvertisementPicture(request.Picture());
}

void GameController::CheckPlayInDrives() {
  // Polls never overlap: this run is skipped while the last one still waits for the feed.
  if (PollInFlight()) return;
  poll_ = StartTask(PollDrives());
}

engine::net::Options GameController::PictureOptions(std::size_t maxPixels) const {
  engine::net::Options options = requestOptions;
  options.max_picture_pixels = maxPixels;
  return options;
}

engine::net::Options GameController::PollOptions() const {
  engine::net::Options options = requestOptions;
  // The poll's documents are read anew each time, whatever the server says of their age.
  options.revalidate = true;
  if (poll_deadline_ != std::chrono::steady_clock::time_point::max()) {
    const long left = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            poll_deadline_ - std::chrono::steady_clock::now())
                                            .count());
    options.total_timeout_ms = std::clamp(left, 1L, options.total_timeout_ms);
    options.connect_timeout_ms = std::min(options.connect_timeout_ms, options.total_timeout_ms);
  }
  return options;
}

engine::Task GameController::FetchForPoll(engine::xml::Document& document, std::string url) {
  if (std::chrono::steady_clock::now() >= poll_deadline_) {
    throw engine::xml::XmlError("the poll's deadline passed before " + url + " was asked for");
  }
  co_await document.Fetch(std::move(url), PollOptions());
}

void GameController::StopPoll() {
  poll_.Stop();
  pollArmed_ = false;
  poll_deadline_ = std::chrono::steady_clock::time_point::max();
}

void GameController::RetryPictures() {
  const double now = Now();
  auto retry = [&](engine::net::RetryBackoff& backoff, const std::string& url, auto start) {
    if (!backoff.Due(now)) return;
    engine::Log("Trying again: " + url);
    start();
  };
  const std::string home = TeamLogoUrl(HomeTeamTriCode), away = TeamLogoUrl(AwayTeamTriCode);
  retry(homeLogoRetry_, home, [&] { StartTask(LoadHomeImageFromURL(home)); });
  retry(awayLogoRetry_, away, [&] { StartTask(LoadAwayImageFromURL(away)); });
  retry(sidelineRetry_, sideline_advertisement_url,
        [&] { StartTask(LoadImageFromURL(sideline_advertisement_url, advertisementImageObject)); });
  retry(timeoutAdRetry_, timeout_advertisement_url,
        [&] { StartTask(LoadImageFromURLUI(timeout_advertisement_url)); });
}

engine::Task GameController::PollDrives() {
  if (isShowingAdvertisement) co_return;
  RetryPictures();
  poll_deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(pollDeadlineMs);
  // What the drives document asks of this poll; the loaders run after it is read.
  std::optional<MarlGameDriveTracker::Drive> follow;
  std::optional<std::string> firstHalf;
  bool box = false;
  std::exception_ptr failure;
  try {
    co_await FetchForPoll(myPlayXmlDocument, drives_url + Segment(GAMEID));
  } catch (...) {
    failure = std::current_exception();
  }
  // Cleared once the answer is in, so no frame sees the list half-way through a poll.
  QuartersList.clear();
  try {
    if (failure) std::rethrow_exception(failure);
    if (!myPlayXmlDocument.SelectFirst("Drives/Quarter")) {
      engine::Log("No Quarter found!");
      box = true;
    } else {
      QuartersList = feeds::ReadQuarters(myPlayXmlDocument);
      if (SimulationMode) {
        // Counters beyond the lists load nothing, not even the box score.
        if (quarterIndexSimulation < 0 ||
            static_cast<std::size_t>(quarterIndexSimulation) >= QuartersList.size()) {
          co_return;
        }
        const auto& drives = QuartersList[static_cast<std::size_t>(quarterIndexSimulation)].Drive;
        if (driveIndexSimulation < 0 ||
            static_cast<std::size_t>(driveIndexSimulation) >= drives.size()) {
          co_return;
        }
        follow = drives[static_cast<std::size_t>(driveIndexSimulation)];
      } else {
        if (QuartersList.empty()) {
          engine::Log("Error parsing Drive XML Response!");
          co_return;
        }
        follow = QuartersList.front().Drive.front();
        // The team that did not open the game receives the second-half kick-off.
        const MarlGameDriveTracker::Drive& opening = QuartersList.back().Drive.back();
        firstHalf = opening.Team == HomeTeamTriCode ? AwayTeamTriCode : HomeTeamTriCode;
      }
      box = true;
    }
  } catch (...) {
    // The timer stays armed: the next poll tries again.
    engine::Log("Error parsing Drive XML Response!");
    co_return;
  }
  // Plays first, then the box score with its game state, as one poll always did.
  if (follow) co_await LoadPlaysData(*follow);
  // Set after the hand-over, so a play handed over now sees the previous poll's value.
  if (firstHalf) TeamFirstHalfTriCode = *firstHalf;
  if (box) co_await LoadBoxGameData();
  poll_deadline_ = std::chrono::steady_clock::time_point::max();
}

void GameController::DestroyTagged(const std::string& tag) {
  engine::World& world = engine::World::Current();
  for (engine::GameObject* go : world.FindGameObjectsWithTag(tag)) {
    engine::Log("Destroying " + tag + " " + go->name);
    world.Destroy(go);
  }
}

engine::Task GameController::LoadPlaysData(MarlGameDriveTracker::Drive d) {
  TeamPossesionTriCode = d.Team;
  if (driveId != d.Id) {
    // A new drive is shown from its first play on; live mode that has not started yet
    // still starts with the newest play.
    if (playIndexLive != 0) playIndexLive = 1;
    engine::Log("New Drive: ThisDriveID: " + d.Id + " LastDriveID: " + driveId);
    DestroyTagged("Line");
    DestroyTagged("Marker");
    driveId = d.Id;
  }
  std::exception_ptr failure;
  try {
    co_await FetchForPoll(myDriveXmlDocument, plays_url + Segment(d.Id));
  } catch (...) {
    failure = std::current_exception();
  }
  // Cleared once the answer is in, as the presentation reads the list between frames.
  PlaysList.clear();
  try {
    if (failure) std::rethrow_exception(failure);
    feeds::ReadPlays(myDriveXmlDocument, d, PlaysList);
    HandOverPlay();
  } catch (const std::exception& e) {
    engine::Log("Error parsing XML Response! ");
    engine::Log(e.what());
  } catch (...) {
    engine::Log("Error parsing XML Response! ");
    engine::Log("a failure without a text");
  }
  co_await engine::NextFrame();
}

void GameController::HandOverPlay() {
  const auto n = static_cast<std::int32_t>(PlaysList.size());
  if (SimulationMode) {
    if (PlaysData.empty()) return;
    const std::int32_t i = n - playIndexSimulation;
    if (i >= 0 && i < n) {
      PlaysData(PlaysList[static_cast<std::size_t>(i)]);
      // Advanced only once the subscribers are through, so a failed play comes again.
      ++playIndexSimulation;
    }
    return;
  }
  if (PlaysData.empty() || gameState != INGAME) return;
  if (playIndexLive == 0 && n == 0) return;
  if (playIndexLive == 0) playIndexLive = n;
  const std::int32_t i = n - playIndexLive;
  if (i >= 0 && i < n) {
    PlaysData(PlaysList[static_cast<std::size_t>(i)]);
    ++playIndexLive;
  }
}

engine::Task GameController::LoadBoxGameData() {
  try {
    engine::xml::Document document;
    co_await FetchForPoll(document, game_box_url + Segment(GAMEID));
    auto box = std::make_shared<MarlBoxScore::BoxScore>(feeds::ReadBoxScore(document));
    BoxScoreData(box);
    LoadingScreen* loading = LoadingPanel.get();
    if (loading && loading->Opacity() >= 0.5f) {
      loading->HideScreen();
    }
  } catch (...) {
    // A subscriber's failure counts too: the loading panel then stays as it is.
    engine::Log("ERORRRRRR!!!");
  }
  co_await engine::NextFrame();
}

void GameController::NextDrive() {
  engine::Log("Next Drive");
  // What the poll in flight would still bring belongs to the drive left behind.
  StopPoll();
  CancelInvoke();
  ResetData();
  playIndexSimulation = 1;
  driveIndexSimulation += 1;
  PlaysList.clear();
  StartTask(LoadDriveData());
}

void GameController::NextQuarter() {
  engine::Log("Next quarter");
  StopPoll();
  CancelInvoke();
  ResetData();
  playIndexSimulation = 1;
  quarterIndexSimulation += 1;
  StartTask(LoadDriveData());
}

void GameController::RestartGame() {
  StopPoll();
  CancelInvoke();
  ResetData();
  quarterIndexSimulation = 0;
  playIndexSimulation = 1;
  driveIndexSimulation = 0;
  StartTask(LoadDriveData());
}

void GameController::TriggerAdvertisements() {
  if (!showTimeOutAds) return;
  if (TimeOutAdvertisement* panel = AdsPanel.get()) panel->ShowAdvertisement();
}

void GameController::LeaveTracker() {
  // Nothing the feed still sends may change the screen on the way out (a late box score
  // would hide the loading screen again).
  StopPoll();
  CancelInvoke();
  if (LoadingScreen* loading = LoadingPanel.get()) loading->ShowScreen();
  engine::World& world = engine::World::Current();
  world.ReleaseUnusedAssets();
  world.CollectGarbage();
}

void GameController::ExitFeature() {
  LeaveTracker();
  if (NativeAnalytics* analytics = NativeAnalytics::Instance()) {
    analytics->TrackCustomWithResource("AR_BUTTON_CLICK", "EXIT", "AR_GAMETRACKER", "");
    analytics->PageEnd("");
  }
  engine::World::Current().Quit();
}

void GameController::ExitToGameCenter() {
  LeaveTracker();
  if (NativeAnalytics* analytics = NativeAnalytics::Instance()) {
    analytics->TrackCustomWithResource("AR_BUTTON_CLICK", "GAMECENTER", "AR_GAMETRACKER", "");
    analytics->PageEnd("");
  }
  AppControllerBinding::QuitToGameCenter();
}

}  // namespace kiln
