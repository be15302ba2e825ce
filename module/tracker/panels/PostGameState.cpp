#include "module/tracker/panels/PostGameState.h"

#include "module/common/FormatTeamTitle.h"
#include "module/tracker/panels/PanelElements.h"
#include "module/tracker/panels/SideStatPanel.h"

namespace kiln {

using panels::SetText;

void PostGameState::SetPostGameData(const MarlBoxScore::BoxScore& box) {
  // The final is drawn over the statistics; an open panel closes, so it gives the field its
  // room back and its rows are not left standing at the last numbers it was sent.
  if (engine::GameObject* side = SidePanel.get()) {
    if (auto* stats = side->GetComponent<SideStatPanel>()) stats->CloseStatsPanel();
  }
  panels::SetShown(GameCenterButton, true);
  SetText(GameVenueText, box.Venue);
  SetText(GameStateText, box.GameState);
  SetText(HomeRecordText, box.Home.Record);
  SetText(AwayRecordText, box.Away.Record);
  SetText(AwayScoreText, box.Away.Score);
  SetText(HomeScoreText, box.Home.Score);
  SetText(AwayFullNameText, FormatTeamTitle(box.Away.FullName, box.Away.Record, &teamFullName));
  SetText(HomeFullNameText, FormatTeamTitle(box.Home.FullName, box.Home.Record, &teamFullName));
}

}  // namespace kiln
