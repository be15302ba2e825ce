/*
 * Follows two notifications of the GameController, team logos and box scores, from Awake until
 * OnDestroy. Each box score passes through OnBoxScoreDataAvailable, which picks the pre-game,
 * in-game or post-game path; that path writes the controller's gameState and shows or hides the
 * matching screens. The in-game path also reads live values from the controller and shares its
 * newPlayMade flag, which ShowDownAndDistance clears once the new down is on screen.
 */
#include "module/tracker/panels/TopGameInfoPanel.h"

#include "engine/core/Log.h"
#include "engine/text/DateTime.h"
#include "module/common/FormatTeamTitle.h"
#include "module/tracker/panels/PanelElements.h"

namespace kiln {

using panels::SetShown;
using panels::SetText;

namespace {

// Keeps spaces and empty parts: "a,b" gives two parts, text without a comma gives one, and empty
// text gives one empty part, so the result has at least one element.
std::vector<std::string> SplitAtCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  while (true) {
    const auto comma = text.find(',', start);
    // After the last comma the count is npos minus start, which substr cuts down to the rest of
    // the text.
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

}  // namespace

void TopGameInfoPanel::Awake() {
  GameController* controller = GameController::Instance();
  if (!controller) {
    engine::Log("TopGameInfoPanel: no game controller; the header stays as laid out");
    return;
  }
  // Set only on this path, so OnDestroy can tell from it whether there is anything to remove.
  controller_ = controller;
  logo_token_ = controller->LoadTeamLogo.Add(
      [this](engine::PictureRef texture, char side) { OnTeamLogoAvailable(texture, side); });
  box_token_ = controller->BoxScoreData.Add(
      [this](GameController::BoxScoreRef box) { OnBoxScoreDataAvailable(box); });
}

void TopGameInfoPanel::OnDestroy() {
  // Both callbacks capture this, so they have to be removed before the panel goes away. If Awake
  // found no controller, the reference is empty and the tokens were never handed out.
  if (GameController* controller = controller_.get()) {
    controller->LoadTeamLogo.Remove(logo_token_);
    controller->BoxScoreData.Remove(box_token_);
  }
  controller_.Reset();
}

void TopGameInfoPanel::OnTeamLogoAvailable(engine::PictureRef texture, char side) {
  // Only 'H' selects the home logo; every other character goes to the away logo.
  const engine::Ref<engine::ui::RawImage>& logo = side == 'H' ? HomeLogo : AwayLogo;
  if (engine::ui::RawImage* image = logo.get()) {
    image->SetTexture(std::move(texture));
    image->gameObject()->SetActive(true);
  }
}

void TopGameInfoPanel::OnBoxScoreDataAvailable(GameController::BoxScoreRef box) {
  GameController* controller = GameController::Instance();
  if (!box || !controller) return;
  // In simulation mode the state text is ignored and every box score takes the in-game path, even
  // one marked PREGAME or FINAL. Outside it, any state other than the three named here counts as
  // in game.
  if (box->GameState == "PREGAME" && !controller->SimulationMode) {
    ShowPreGame(*box, *controller);
  } else if (!controller->SimulationMode &&
             (box->GameState == "FINAL" || box->GameState == "FINAL/OT")) {
    ShowPostGame(*box, *controller);
  } else {
    ShowInGame(*box, *controller);
  }
}

void TopGameInfoPanel::ShowPreGame(const MarlBoxScore::BoxScore& box, GameController& controller) {
  controller.gameState = GameController::PREGAME;
  SetShown(PreGameState, true);
  if (::kiln::PreGameState* screen = PreGameState.get()) screen->SetPreGameData(box);
}

void TopGameInfoPanel::ShowPostGame(const MarlBoxScore::BoxScore& box, GameController& controller) {
  // The in-game parts are emptied and hidden before the post-game screen is shown and filled.
  ClearData();
  controller.gameState = GameController::POSTGAME;
  if (::kiln::PreGameState* screen = PreGameState.get()) screen->ClearBoxData();
  SetShown(PostGameState, true);
  SetShown(PreGameState, false);
  if (::kiln::PostGameState* screen = PostGameState.get()) screen->SetPostGameData(box);
}

void TopGameInfoPanel::ShowInGame(const MarlBoxScore::BoxScore& box, GameController& controller) {
  if (::kiln::PreGameState* screen = PreGameState.get()) screen->ClearBoxData();
  SetShown(PreGameState, false);
  controller.gameState = GameController::INGAME;
  SetText(TimeAndDownText, box.Clock + " " + box.Quarter + "   " + box.DownDistance);
  // Upper case by the device's rules, so a venue's accents are kept.
  SetText(VenueText, engine::text::ToUpper(box.Venue, engine::text::Culture::Device()));
  SetText(HomeRecordText, box.Home.Record);
  SetText(AwayRecordText, box.Away.Record);
  SetText(AwayFullNameText, FormatTeamTitle(box.Away.FullName, box.Away.Record, &teamFullName));
  SetText(HomeFullNameText, FormatTeamTitle(box.Home.FullName, box.Home.Record, &teamFullName));
  SetText(TimeText, controller.GameTime);
  ShowDownAndDistance(box, controller);
  // Before the first play the controller has no quarter yet: it reads as empty text, so
  // the rest of the header (and the loading screen's fade) still follows this box score.
  SetText(QuarterText, QuarterLabel(controller.Quarter));
  ShowTimeOuts(box.Home.Timeouts, HomeTimeOut);
  ShowTimeOuts(box.Away.Timeouts, AwayTimeOut);
  SetShown(AwayTimeOut, true);
  SetShown(HomeTimeOut, true);
  SetShown(VenueData, true);
  // -1 marks the home side, 1 the away side, and any other value hides both icons. Each branch
  // sets both icons, so a marker from the previous box score cannot stay on.
  if (controller.leftRight == -1) {
    SetShown(HomePossessionIcon, true);
    SetShown(AwayPossessionIcon, false);
  } else {
    SetShown(AwayPossessionIcon, controller.leftRight == 1);
    SetShown(HomePossessionIcon, false);
  }
}

void TopGameInfoPanel::ShowDownAndDistance(const MarlBoxScore::BoxScore& box,
                                           GameController& controller) {
  const std::vector<std::string> parts = SplitAtCommas(box.Down);
  // Text without a comma cannot be split into down and place, so it is shown whole. This exit
  // leaves newPlayMade set, and the scores are not touched.
  if (parts.size() < 2) {
    SetText(DownAndYardText, box.Down);
    return;
  }
  // Scores and the down move on together, once per play that reached the field.
  if (!controller.newPlayMade) return;
  SetText(HomeScoreText, box.Home.Score);
  SetText(AwayScoreText, box.Away.Score);
  // newPlayMade stays true here, so the next box score gets past the check above and compares
  // again. The scores have already been updated by then.
  if (box.Down == lastDownText) {
    // The feed has not caught up with the play yet: the next box score is compared again.
    SetText(DownAndYardText, "");
    return;
  }
  // "A,B" becomes "A at B", and parts after the second are dropped. Clearing the flag and storing
  // the text belong together: the stored text is what the next play's box score is compared with.
  SetText(DownAndYardText, parts[0] + " at " + parts[1]);
  controller.newPlayMade = false;
  lastDownText = box.Down;
}

void TopGameInfoPanel::ShowTimeOuts(const std::string& timeouts,
                                    const engine::Ref<engine::ui::Image>& image) {
  // Accepts exactly one digit from 0 to 3, so "2" gives index 2, while "", "4" and "10" leave the
  // present picture alone. This also keeps the subtraction below from going negative.
  if (timeouts.size() != 1 || timeouts[0] < '0' || timeouts[0] > '3') return;
  const auto index = static_cast<std::size_t>(timeouts[0] - '0');
  engine::ui::Image* element = image.get();
  if (!element) return;
  if (index >= TimeOutImages.size()) {
    engine::Log("TopGameInfoPanel: no time-out picture for " + timeouts);
    return;
  }
  element->sprite = TimeOutImages[index];
}

std::string TopGameInfoPanel::QuarterLabel(const std::string& quarter) {
  if (quarter == "Q1") return "1ST QUARTER";
  if (quarter == "Q2") return "2ND QUARTER";
  if (quarter == "Q3") return "3RD QUARTER";
  if (quarter == "Q4") return "4TH QUARTER";
  if (quarter == "OT") return "OVERTIME";
  return quarter;
}

// Scores, records, team titles and lastDownText are left as they are; only the parts listed here
// are emptied or hidden.
void TopGameInfoPanel::ClearData() {
  SetShown(AwayPossessionIcon, false);
  SetShown(HomePossessionIcon, false);
  SetText(QuarterText, "");
  SetText(TimeText, "");
  SetText(DownAndYardText, "");
  SetShown(VenueData, false);
  SetShown(AwayTimeOut, false);
  SetShown(HomeTimeOut, false);
  SetShown(PlayerCardViewArea, false);
  SetShown(PlayTextObject, false);
  if (::kiln::PlayLine* lines = PlayLine.get()) lines->DeleteLineData();
}

}  // namespace kiln
