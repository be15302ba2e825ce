/*
 * Declares a component made of references to screen elements, plus one method that writes a box
 * score into them. Declare publishes the element references by name to the engine's type system,
 * and the method then works through whichever of them are set.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Text.h"
#include "module/tracker/feeds/MarlBoxScore.h"

namespace kiln {

// The screen once the game is final: venue, the final state, records, final scores, team
// titles and the way back to the host's game centre. The header shows and fills it.
class PostGameState : public engine::Component {
 public:
  engine::Ref<engine::ui::Text> GameVenueText;
  engine::Ref<engine::ui::Text> GameStateText;
  // Handed by address to FormatTeamTitle for both teams; it is not among the declared fields.
  std::vector<std::string> teamFullName;
  engine::Ref<engine::ui::Text> HomeRecordText;
  engine::Ref<engine::ui::Text> AwayRecordText;
  engine::Ref<engine::ui::Text> HomeScoreText;
  engine::Ref<engine::ui::Text> AwayScoreText;
  engine::Ref<engine::ui::Text> AwayFullNameText;
  engine::Ref<engine::ui::Text> HomeFullNameText;
  engine::Ref<engine::GameObject> ExitButton;
  engine::Ref<engine::GameObject> SidePanel;
  engine::Ref<engine::GameObject> GameCenterButton;

  // May be called again for each newer box score; it keeps no reference to the one passed in.
  void SetPostGameData(const MarlBoxScore::BoxScore& box);

  // A new element needs an entry here as well as its member. No operation is declared, so
  // SetPostGameData is called from C++ rather than by name.
  static void Declare(engine::Declaration<PostGameState>& d) {
    d.Field("GameVenueText", &PostGameState::GameVenueText)
        .Field("GameStateText", &PostGameState::GameStateText)
        .Field("HomeRecordText", &PostGameState::HomeRecordText)
        .Field("AwayRecordText", &PostGameState::AwayRecordText)
        .Field("HomeScoreText", &PostGameState::HomeScoreText)
        .Field("AwayScoreText", &PostGameState::AwayScoreText)
        .Field("AwayFullNameText", &PostGameState::AwayFullNameText)
        .Field("HomeFullNameText", &PostGameState::HomeFullNameText)
        .Field("ExitButton", &PostGameState::ExitButton)
        .Field("SidePanel", &PostGameState::SidePanel)
        .Field("GameCenterButton", &PostGameState::GameCenterButton);
  }
};

}  // namespace kiln
