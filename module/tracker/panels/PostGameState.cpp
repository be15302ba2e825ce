/*
 * Copies one box score into the post-game texts and reveals the game centre button; missing
 * elements are passed over, and a later call overwrites the earlier values.
 */
#include "module/tracker/panels/PostGameState.h"

#include "module/common/FormatTeamTitle.h"
#include "module/tracker/panels/PanelElements.h"

namespace kiln {

using panels::SetText;

void PostGameState::SetPostGameData(const MarlBoxScore::BoxScore& box) {
  panels::SetShown(GameCenterButton, true);
  SetText(GameVenueText, box.Venue);
  SetText(GameStateText, box.GameState);
  SetText(HomeRecordText, box.Home.Record);
  SetText(AwayRecordText, box.Away.Record);
  SetText(AwayScoreText, box.Away.Score);
  SetText(HomeScoreText, box.Home.Score);
  // Both titles are formatted with the same teamFullName vector, away team first.
  SetText(AwayFullNameText, FormatTeamTitle(box.Away.FullName, box.Away.Record, &teamFullName));
  SetText(HomeFullNameText, FormatTeamTitle(box.Home.FullName, box.Home.Record, &teamFullName));
}

}  // namespace kiln
