#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Notification.h"
#include "engine/core/Picture.h"
#include "engine/core/Ref.h"
#include "engine/core/Task.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "module/tracker/feeds/GameController.h"
#include "module/tracker/feeds/MarlBoxScore.h"

namespace kiln {

// The sliding team-statistics panel. The stats button slides it in; once it has arrived it
// downloads the box score and builds one StatCard row per statistic. The panel is open
// while its horizontal position is negative, closed while it is positive.
class SideStatPanel : public engine::Component {
 public:
  static constexpr float kSlideSeconds = 0.5f;
  static constexpr float kButtonOpenY = 240;
  static constexpr float kButtonOpenX = -328;
  static constexpr float kButtonClosedY = 16.39f;
  static constexpr float kButtonClosedX = -371;
  // From this height up the button is still at its open place.
  static constexpr float kButtonUpY = 100;
  static constexpr float kListTopY = -611;

  engine::Ref<engine::ui::Text> HomeTriCodeText;
  engine::Ref<engine::ui::Text> AwayTriCodeText;
  engine::Ref<engine::ui::RawImage> HomeLogo;
  engine::Ref<engine::ui::RawImage> AwayLogo;
  std::string StatCardTemplate = "StatCard";  // a template under assets/resources/templates/
  engine::Ref<engine::GameObject> StatScrollContent;
  engine::Ref<engine::GameObject> StatsPanel;
  engine::Ref<engine::GameObject> StatsButton;

  void Awake() override;
  void OnDestroy() override;

  void OnTeamLogoAvailable(engine::PictureRef texture, char side);
  // While the panel is open, each box score the controller publishes brings its rows up to
  // date, so an open panel never shows numbers the game has left behind.
  void OnBoxScoreDataAvailable(GameController::BoxScoreRef box);
  void ClickStatsButton();
  void CloseStatsPanel();
  engine::Task LoadBoxGameData();
  void LoadBoxGameView(const MarlBoxScore::BoxScore& box);

  static void Declare(engine::Declaration<SideStatPanel>& d) {
    d.Field("HomeTriCodeText", &SideStatPanel::HomeTriCodeText)
        .Field("AwayTriCodeText", &SideStatPanel::AwayTriCodeText)
        .Field("HomeLogo", &SideStatPanel::HomeLogo)
        .Field("AwayLogo", &SideStatPanel::AwayLogo)
        .Field("StatCardTemplate", &SideStatPanel::StatCardTemplate)
        .Field("StatScrollContent", &SideStatPanel::StatScrollContent)
        .Field("StatsPanel", &SideStatPanel::StatsPanel)
        .Field("StatsButton", &SideStatPanel::StatsButton);
    d.Operation("ClickStatsButton", &SideStatPanel::ClickStatsButton)
        .Operation("CloseStatsPanel", &SideStatPanel::CloseStatsPanel);
  }

 private:
  void Open(float x);
  void Close(float x);

  engine::Ref<GameController> controller_;
  engine::Notification<engine::PictureRef, char>::Token logo_token_ = 0;
  engine::Notification<GameController::BoxScoreRef>::Token box_token_ = 0;
};

}  // namespace kiln
