#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Notification.h"
#include "engine/core/Picture.h"
#include "engine/core/Ref.h"
#include "engine/core/Task.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "module/tracker/feeds/MarlGamePlayTracker.h"
#include "module/tracker/field/PlayClassification.h"
#include "module/tracker/field/PlayLine.h"
#include "module/tracker/field/PlayObserver.h"
#include "module/tracker/field/PlayerCardView.h"
#include "module/tracker/field/YardLine.h"

namespace kiln {

class GameController;
class PlayTraceObserver;

// Turns each play that the controller hands over into what the user sees, in order: the
// description line, the down sign, the special-situation banners, the classified and drawn
// play on the field, the head shots of the team in possession; and the two logos on the
// field. The deciding and the drawing are done by the pieces it calls on.
class GameView : public engine::Component {
 public:
  using PlayRef = std::shared_ptr<MarlGamePlayTracker::Play>;

  static constexpr float kBannerSeconds = 5.0f;
  static constexpr int kMaxHeadShots = 2;

  engine::Ref<::kiln::PlayLine> PlayLine;
  engine::Ref<YardLine> DownYardLine;
  engine::Ref<YardLine> ScrimmageYardLine;
  engine::Ref<engine::ui::Text> PlayDescription;
  engine::Ref<engine::ui::Text> PlayType;
  engine::Ref<engine::ui::Text> Down;
  engine::Ref<::kiln::PlayerCardView> PlayerCardView;
  engine::Ref<engine::GameObject> HomeTeamLogo;
  engine::Ref<engine::GameObject> AwayTeamLogo;
  float offset = 1.65f;
  float fityyardsoffset = 0;
  std::string playId;
  float lastYardValue = 0;
  std::int32_t lastLeftRight = 0;

  void Start() override;
  void OnDestroy() override;

  void OnPlaysGameDataAvailable(PlayRef play);
  void ReadGamePlays();
  void OnTeamLogoAvailable(engine::PictureRef texture, char side);
  void OnResetData();
  void ResetUI();
  std::string FormatDownText(const std::string& downText);
  void DisplayPlayerHeadShots(const MarlGamePlayTracker::Play& play);
  void GetPlayerHeadShotFromURL(const std::string& url, engine::Ref<engine::ui::RawImage> img);

  engine::Task DisplayAnimation(PlayRef play);
  engine::Task ReadPlayTypes(PlayRef play);
  engine::Task LoadImageFromURL(std::string url, engine::Ref<engine::ui::RawImage> img);

  static void Declare(engine::Declaration<GameView>& d) {
    d.Field("PlayLine", &GameView::PlayLine)
        .Field("DownYardLine", &GameView::DownYardLine)
        .Field("ScrimmageYardLine", &GameView::ScrimmageYardLine)
        .Field("PlayDescription", &GameView::PlayDescription)
        .Field("PlayType", &GameView::PlayType)
        .Field("Down", &GameView::Down)
        .Field("PlayerCardView", &GameView::PlayerCardView)
        .Field("HomeTeamLogo", &GameView::HomeTeamLogo)
        .Field("AwayTeamLogo", &GameView::AwayTeamLogo)
        .Field("offset", &GameView::offset)
        .Field("fityyardsoffset", &GameView::fityyardsoffset)
        .Field("playId", &GameView::playId)
        .Field("lastYardValue", &GameView::lastYardValue)
        .Field("lastLeftRight", &GameView::lastLeftRight);
    d.Operation("ReadGamePlays", &GameView::ReadGamePlays)
        .Operation("ResetUI", &GameView::ResetUI)
        .Operation("OnResetData", &GameView::OnResetData);
  }

 private:
  // The field pieces the layout did not name are found by their tags and names, so the
  // presentation works with the field laid out in the same scene or added later.
  void FindFieldPieces();
  void ShowPresentation();
  void SetText(const engine::Ref<engine::ui::Text>& text, const std::string& value);
  // What the classification reads off the blackboard and this view.
  PlaySituation Situation(const GameController& controller) const;
  // Writes the trace line of the presentation on screen now, once: at its end, or when a
  // newer play takes the screen first (the texts and lines are still that play's then).
  void FlushTrace();

  int plays_token_ = 0;
  int reset_token_ = 0;
  int logo_token_ = 0;
  bool subscribed_ = false;
  // The trace line of the presentation on screen, while the trace is open and the line is
  // not written yet.
  std::shared_ptr<PlayTraceObserver> shown_trace_;
  // Told what the classification running now draws; it does all its work in its first step.
  PlayObserver* observer_ = nullptr;
};

}  // namespace kiln
