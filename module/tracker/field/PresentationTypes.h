#pragma once

namespace kiln {
// Makes the play presentation's components known to layouts: "GameView",
// "PlayerCardView", "PlayerCard".
void RegisterPresentationTypes();
}  // namespace kiln
