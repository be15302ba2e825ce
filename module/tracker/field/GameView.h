#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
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
#include "module/tracker/field/PlayLine.h"
#include "module/tracker/field/PlayerCardView.h"
#include "module/tracker/field/YardLine.h"

namespace kiln {

class GameController;

// Turns each play that the controller hands over into what the user sees: the description
// line, the down sign, the special-situation banners, the classified and drawn play on the
// field, the head shots of the team in possession and the two logos on the field.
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
  // The working values of one classification.
  struct Classification {
    GameController* controller = nullptr;
    ::kiln::PlayLine* lines = nullptr;
    std::string description;
    float actualYardValue = 0;
  };

  // The field pieces the layout did not name are found by their tags and names, so the
  // presentation works with the field laid out in the same scene or added later.
  void FindFieldPieces();
  void ShowPresentation();
  void SetText(const engine::Ref<engine::ui::Text>& text, const std::string& value);
  std::string TextOf(const engine::Ref<engine::ui::Text>& text) const;

  // Steps of the classification; each works on `c`.
  void Spot(Classification& c, const MarlGamePlayTracker::Play& play, std::int64_t* yard,
            std::string* team);
  void PruneChart(Classification& c);
  void Turnover(Classification& c);
  void Kick(Classification& c, const MarlGamePlayTracker::Play& play, std::int64_t yard,
            const std::string& team);
  void Pass(Classification& c, const MarlGamePlayTracker::Play& play);
  void Run(Classification& c, const MarlGamePlayTracker::Play& play);

  void StartThePlay(Classification& c, const MarlGamePlayTracker::Play& play);
  void TouchdownCheck(Classification& c);
  void ShortSegment(Classification& c, const std::string& banner);
  void MoveLineOfScrimmage(Classification& c);
  void DropMarker(Classification& c, const engine::Ref<engine::GameObject>& at, bool show);
  // A gain of `yards` from the spot, kept within the field's reach.
  float Gain(const Classification& c, double yards) const;
  // A field x kept within the field's reach: a field's length beyond either goal line
  // (150 yards from midfield). Farther places come only from hostile feed numbers; they are
  // logged, naming `what`, and put at the edge of the reach.
  float WithinReach(double x, const char* what) const;
  std::string SideColor(const Classification& c) const;
  std::string TeamColor(const Classification& c) const;

  // The play-line calls, recorded in the trace.
  void DrawCurved(Classification& c, const std::string& color, bool isPass, bool dotted);
  void DrawStraight(Classification& c, const std::string& color, bool deletelater);
  void DeleteChart(Classification& c, bool all, float x, int direction);

  void Banner(const std::string& text);

  nlohmann::json TraceRecord(const MarlGamePlayTracker::Play& play) const;

  int plays_token_ = 0;
  int reset_token_ = 0;
  int logo_token_ = 0;
  bool subscribed_ = false;
  // The trace record of the classification running now, when the trace is open; the
  // classification does all its work in its first step.
  nlohmann::json* trace_ = nullptr;
  // Writes the trace line of the presentation on screen now, once: at its end, or when a
  // newer play takes the screen first (the texts and lines are still that play's then).
  std::function<void()> flush_trace_;
  int trace_owner_ = 0;  // the presentation flush_trace_ belongs to
  int presentations_ = 0;
  void FlushTrace();
};

}  // namespace kiln
