#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

namespace kiln {

// Where the head-shot cards go: the card template (a template layout under
// assets/resources/templates/) and the two holders.
class PlayerCardView : public engine::Component {
 public:
  std::string PlayerCardTemplate = "HeadShotCard";
  engine::Ref<engine::GameObject> PlayerCardLeftHome;
  engine::Ref<engine::GameObject> PlayerCardRightAway;

  // A fresh copy of the card template under `holder`; null with a log line when the
  // template cannot be loaded.
  engine::GameObject* CopyCard(engine::GameObject* holder) const;

  static void Declare(engine::Declaration<PlayerCardView>& d) {
    d.Field("PlayerCardTemplate", &PlayerCardView::PlayerCardTemplate)
        .Field("PlayerCardLeftHome", &PlayerCardView::PlayerCardLeftHome)
        .Field("PlayerCardRightAway", &PlayerCardView::PlayerCardRightAway);
  }
};

}  // namespace kiln
