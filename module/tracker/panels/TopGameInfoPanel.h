/*
 * Declares the header panel as a set of references to interface elements, plus the little state it
 * carries from one box score to the next. Declare registers the references by name with the
 * engine's type registry, while the subscription to the controller is kept in private members that
 * Awake fills and OnDestroy uses. The private Show methods split the work of
 * OnBoxScoreDataAvailable and take the box score and controller by reference, after that method
 * has checked both for null.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Notification.h"
#include "engine/core/Picture.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "module/tracker/feeds/GameController.h"
#include "module/tracker/field/PlayLine.h"
#include "module/tracker/panels/PostGameState.h"
#include "module/tracker/panels/PreGameState.h"

namespace kiln {

// The tracker's header. Every box score decides the screen the tracker is in (pre-game,
// in game, post-game), which it writes to the controller's gameState; in game it fills
// the clock, quarter, down and distance, scores, records, team titles, venue, time-outs
// and the possession markers.
class TopGameInfoPanel : public engine::Component {
 public:
  engine::Ref<engine::ui::RawImage> HomeLogo;
  engine::Ref<engine::ui::RawImage> AwayLogo;
  engine::Ref<engine::ui::Image> HomeTimeOut;
  engine::Ref<engine::ui::Image> AwayTimeOut;
  // ShowTimeOuts checks the size before indexing, so a list shorter than four entries leads to a
  // log line and the old picture stays.
  std::vector<engine::ui::Sprite> TimeOutImages;  // index: time-outs left, 0 to 3
  engine::Ref<engine::ui::Text> TimeAndDownText;
  engine::Ref<engine::ui::Text> HomeScoreText;
  engine::Ref<engine::ui::Text> AwayScoreText;
  engine::Ref<engine::ui::Text> HomeRecordText;
  engine::Ref<engine::ui::Text> AwayRecordText;
  engine::Ref<engine::ui::Text> YardLineText;
  engine::Ref<engine::ui::Text> VenueText;
  engine::Ref<engine::ui::Text> QuarterText;
  engine::Ref<engine::ui::Text> TimeText;
  engine::Ref<engine::ui::Text> DownAndYardText;
  engine::Ref<engine::ui::Text> AwayFullNameText;
  engine::Ref<engine::ui::Text> HomeFullNameText;
  // This member and the two after it have the same names as their classes and hide them inside
  // TopGameInfoPanel. That is why the types are written with ::kiln:: here and in the method
  // bodies.
  engine::Ref<::kiln::PreGameState> PreGameState;
  engine::Ref<::kiln::PostGameState> PostGameState;
  engine::Ref<::kiln::PlayLine> PlayLine;
  engine::Ref<engine::GameObject> VenueData;
  engine::Ref<engine::GameObject> HomePossessionIcon;
  engine::Ref<engine::GameObject> AwayPossessionIcon;
  engine::Ref<engine::GameObject> PlayerCardViewArea;
  engine::Ref<engine::GameObject> PlayTextObject;
  // The Down text of the last play shown. ShowDownAndDistance treats an equal text as a feed that
  // has not moved on yet, and stores a new one only when it puts it on screen.
  std::string lastDownText;
  // Passed by pointer to FormatTeamTitle for the away and then the home title, so both calls work
  // on the same vector. It is not registered in Declare.
  std::vector<std::string> teamFullName;

  void Awake() override;
  void OnDestroy() override;

  // The texture is set before the logo's object is activated, so a hidden logo appears with its
  // picture already in place.
  void OnTeamLogoAvailable(engine::PictureRef texture, char side);
  // Does nothing when the box score is null or there is no controller, so the header keeps what it
  // last showed.
  void OnBoxScoreDataAvailable(GameController::BoxScoreRef box);
  void ClearData();

  // "Q1" -> "1ST QUARTER" ... "OT" -> "OVERTIME"; anything else as it is.
  static std::string QuarterLabel(const std::string& quarter);

  // The names are plain text beside the member pointers, so renaming a member does not rename its
  // registered field; whatever looks a field up by name depends on the text.
  static void Declare(engine::Declaration<TopGameInfoPanel>& d) {
    d.Field("HomeLogo", &TopGameInfoPanel::HomeLogo)
        .Field("AwayLogo", &TopGameInfoPanel::AwayLogo)
        .Field("HomeTimeOut", &TopGameInfoPanel::HomeTimeOut)
        .Field("AwayTimeOut", &TopGameInfoPanel::AwayTimeOut)
        .Field("TimeOutImages", &TopGameInfoPanel::TimeOutImages)
        .Field("TimeAndDownText", &TopGameInfoPanel::TimeAndDownText)
        .Field("HomeScoreText", &TopGameInfoPanel::HomeScoreText)
        .Field("AwayScoreText", &TopGameInfoPanel::AwayScoreText)
        .Field("HomeRecordText", &TopGameInfoPanel::HomeRecordText)
        .Field("AwayRecordText", &TopGameInfoPanel::AwayRecordText)
        .Field("YardLineText", &TopGameInfoPanel::YardLineText)
        .Field("VenueText", &TopGameInfoPanel::VenueText)
        .Field("QuarterText", &TopGameInfoPanel::QuarterText)
        .Field("TimeText", &TopGameInfoPanel::TimeText)
        .Field("DownAndYardText", &TopGameInfoPanel::DownAndYardText)
        .Field("AwayFullNameText", &TopGameInfoPanel::AwayFullNameText)
        .Field("HomeFullNameText", &TopGameInfoPanel::HomeFullNameText)
        .Field("PreGameState", &TopGameInfoPanel::PreGameState)
        .Field("PostGameState", &TopGameInfoPanel::PostGameState)
        .Field("PlayLine", &TopGameInfoPanel::PlayLine)
        .Field("VenueData", &TopGameInfoPanel::VenueData)
        .Field("HomePossessionIcon", &TopGameInfoPanel::HomePossessionIcon)
        .Field("AwayPossessionIcon", &TopGameInfoPanel::AwayPossessionIcon)
        .Field("PlayerCardViewArea", &TopGameInfoPanel::PlayerCardViewArea)
        .Field("PlayTextObject", &TopGameInfoPanel::PlayTextObject)
        .Field("lastDownText", &TopGameInfoPanel::lastDownText);
    // Registered by name as well as being called from ShowPostGame, so it can run outside the flow
    // of box scores.
    d.Operation("ClearData", &TopGameInfoPanel::ClearData);
  }

 private:
  // These three each write gameState themselves, so a new path has to do the same or the
  // controller keeps the state of the previous box score.
  void ShowPreGame(const MarlBoxScore::BoxScore& box, GameController& controller);
  void ShowPostGame(const MarlBoxScore::BoxScore& box, GameController& controller);
  void ShowInGame(const MarlBoxScore::BoxScore& box, GameController& controller);
  // Reads and clears the controller's newPlayMade, which is why the controller is passed as
  // non-const.
  void ShowDownAndDistance(const MarlBoxScore::BoxScore& box, GameController& controller);
  void ShowTimeOuts(const std::string& timeouts, const engine::Ref<engine::ui::Image>& image);

  // The controller subscribed to; removal goes to the same one.
  engine::Ref<GameController> controller_;
  // The tokens mean something only while controller_ is set; 0 is just the value before Awake has
  // subscribed.
  engine::Notification<engine::PictureRef, char>::Token logo_token_ = 0;
  engine::Notification<GameController::BoxScoreRef>::Token box_token_ = 0;
};

}  // namespace kiln
