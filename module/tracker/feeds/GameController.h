#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Notification.h"
#include "engine/core/Picture.h"
#include "engine/core/Ref.h"
#include "engine/core/Task.h"
#include "engine/core/TypeRegistry.h"
#include "engine/net/Options.h"
#include "engine/net/RetryBackoff.h"
#include "engine/xml/Document.h"
#include "module/tracker/feeds/ControllerPanels.h"
#include "module/tracker/feeds/MarlBoxScore.h"
#include "module/tracker/feeds/MarlGameDriveTracker.h"
#include "module/tracker/feeds/MarlGamePlayTracker.h"

namespace kiln {

// The game tracker's controller and blackboard. It picks the game and the mode, fetches the
// feeds, runs the poll and hands plays, box scores and logos to the presentation through its
// four notifications. The first live controller is the Instance.
class GameController : public engine::Component {
 public:
  enum GAMESTATE : std::int32_t { PREGAME = 0, POSTGAME = 1, INGAME = 2, NONE = 3 };

  using PlayRef = std::shared_ptr<MarlGamePlayTracker::Play>;
  using BoxScoreRef = std::shared_ptr<MarlBoxScore::BoxScore>;

  // Records handed out are shared: a subscriber may keep a play after the next poll.
  engine::Notification<PlayRef> PlaysData;
  engine::Notification<> ResetData;
  engine::Notification<BoxScoreRef> BoxScoreData;
  engine::Notification<engine::PictureRef, char> LoadTeamLogo;  // 'H' home, 'A' away

  std::vector<PlayRef> PlaysList;                           // newest first
  std::vector<MarlGameDriveTracker::Quarter> QuartersList;  // newest first

  engine::Ref<engine::GameObject> DebugObject;
  engine::Ref<engine::GameObject> advertisementImageObject;
  engine::Ref<TimeOutAdvertisement> AdsPanel;
  engine::Ref<LoadingScreen> LoadingPanel;

  std::string GAMEID;
  std::string HomeTeamTriCode;
  std::string AwayTeamTriCode;
  std::map<std::string, std::string> GSISTriCodeMapping;
  std::string HomeTeamColor;
  std::string AwayTeamColor;
  std::string TeamPossesionTriCode;
  std::string TeamFirstHalfTriCode;
  std::string Quarter;
  std::string GameTime;
  bool SimulationMode = false;
  bool showTimeOutAds = false;
  bool isShowingAdvertisement = false;

  std::string plays_url;
  std::string drives_url;
  std::string team_logo_url;
  std::string team_color_url;
  std::string game_box_url;
  std::string sideline_advertisement_url;
  std::string timeout_advertisement_url;
  std::string helmet_image_url;
  std::string game_id_url;

  engine::PictureRef homTeamLogo;
  engine::PictureRef awayTeamLogo;
  // The sideline board's picture; the board's material shows it as "_MainTex".
  engine::PictureRef sidelineAdvertisement;

  engine::xml::Document myPlayXmlDocument;   // the drives document
  engine::xml::Document myDriveXmlDocument;  // the plays document of the followed drive

  std::string driveId;
  std::int32_t leftRight = 0;
  std::int32_t playIndexSimulation = 1;
  std::int32_t playIndexLive = 0;
  std::int32_t driveIndexSimulation = 0;
  std::int32_t quarterIndexSimulation = 0;
  bool newPlayMade = false;
  GAMESTATE gameState = PREGAME;

  // Limits of every feed and picture request; tests shorten the time-outs.
  engine::net::Options requestOptions;
  // A poll that has not finished this long after it began gives up on what it still waits
  // for: each of its requests only gets the time that is left. Wall-clock milliseconds,
  // since the feed answers in real time whatever the game clock does.
  long pollDeadlineMs = 15000;

  static GameController* Instance() { return instance_.get(); }

  void Awake() override;
  void Start() override;

  std::string GetGameBoxURL() const { return game_box_url; }
  std::string GetHelmetBaseURL() const { return helmet_image_url; }
  // team_logo_url + "lgx_" + the tricode in lower case + "_light.png".
  std::string TeamLogoUrl(const std::string& triCode) const;
  // The request limits for one kind of picture (PictureLimits.h).
  engine::net::Options PictureOptions(std::size_t maxPixels) const;

  // The poll; run by the repeating timer that LoadDriveData arms. It starts the poll's task
  // and returns: the documents arrive over the next frames. A run that comes while the
  // previous poll still waits for the feed does nothing.
  void CheckPlayInDrives();
  bool PollInFlight() const { return !poll_.done(); }
  // The poll's timer is armed: start-up has reached its end, or navigation re-armed it.
  bool PollArmed() const { return pollArmed_; }
  void NextDrive();
  void NextQuarter();
  void RestartGame();
  void TriggerAdvertisements();
  void ExitFeature();
  void ExitToGameCenter();
  void UpdateAdvertisements();

  engine::Task CheckForSettingsData();
  engine::Task LoadInitialData();
  engine::Task LoadDriveData();
  engine::Task LoadHomeImageFromURL(std::string url);
  engine::Task LoadAwayImageFromURL(std::string url);
  engine::Task LoadTeamPrimaryColor(std::string homeTriCode, std::string awayTriCode);
  engine::Task LoadPlaysData(MarlGameDriveTracker::Drive d);
  engine::Task LoadBoxGameData();
  engine::Task LoadImageFromURLUI(std::string url);
  engine::Task LoadImageFromURL(std::string url, engine::Ref<engine::GameObject> advObject);

  static void Declare(engine::Declaration<GameController>& d) {
    d.Field("DebugObject", &GameController::DebugObject)
        .Field("advertisementImageObject", &GameController::advertisementImageObject)
        .Field("AdsPanel", &GameController::AdsPanel)
        .Field("LoadingPanel", &GameController::LoadingPanel)
        .Field("GAMEID", &GameController::GAMEID)
        .Field("HomeTeamTriCode", &GameController::HomeTeamTriCode)
        .Field("AwayTeamTriCode", &GameController::AwayTeamTriCode)
        .Field("HomeTeamColor", &GameController::HomeTeamColor)
        .Field("AwayTeamColor", &GameController::AwayTeamColor)
        .Field("TeamPossesionTriCode", &GameController::TeamPossesionTriCode)
        .Field("TeamFirstHalfTriCode", &GameController::TeamFirstHalfTriCode)
        .Field("SimulationMode", &GameController::SimulationMode)
        .Field("showTimeOutAds", &GameController::showTimeOutAds)
        .Field("isShowingAdvertisement", &GameController::isShowingAdvertisement)
        .Field("driveId", &GameController::driveId)
        .Field("playIndexSimulation", &GameController::playIndexSimulation)
        .Field("playIndexLive", &GameController::playIndexLive)
        .Field("driveIndexSimulation", &GameController::driveIndexSimulation)
        .Field("quarterIndexSimulation", &GameController::quarterIndexSimulation)
        .Field("gameState", &GameController::gameState);
    d.Operation("NextDrive", &GameController::NextDrive)
        .Operation("NextQuarter", &GameController::NextQuarter)
        .Operation("RestartGame", &GameController::RestartGame)
        .Operation("TriggerAdvertisements", &GameController::TriggerAdvertisements)
        .Operation("ExitFeature", &GameController::ExitFeature)
        .Operation("ExitToGameCenter", &GameController::ExitToGameCenter);
  }

 private:
  engine::Task StartRoutine();
  // The poll's steps, from the drives document to the box score.
  engine::Task PollDrives();
  // The poll's request limits: documents asked of the server anew, within the deadline.
  engine::net::Options PollOptions() const;
  // Fetches one of the poll's documents; throws at once when the deadline has passed.
  engine::Task FetchForPoll(engine::xml::Document& document, std::string url);
  // Drops the poll in flight with whatever it was waiting for.
  void StopPoll();
  // Starts again each logo and advertisement picture whose retry is due.
  void RetryPictures();
  void SetAddresses();
  // The mode switches and the simulation controls that go with them.
  void ApplySwitches(bool simulation, bool ads);
  void DestroyTagged(const std::string& tag);
  // Step 4 of the plays loader: at most one play to PlaysData.
  void HandOverPlay();
  void LeaveTracker();

  engine::TaskHandle poll_;
  bool pollArmed_ = false;
  std::chrono::steady_clock::time_point poll_deadline_ =
      std::chrono::steady_clock::time_point::max();
  // Failed logos and advertisement pictures are asked for again at a later poll.
  engine::net::RetryBackoff homeLogoRetry_;
  engine::net::RetryBackoff awayLogoRetry_;
  engine::net::RetryBackoff sidelineRetry_;
  engine::net::RetryBackoff timeoutAdRetry_;

  static engine::Ref<GameController> instance_;
};

}  // namespace kiln
