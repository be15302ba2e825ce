#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace kiln {

// One head-shot card, on the card template. The presentation fills only the picture.
class PlayerCard : public engine::Component {
 public:
  engine::Ref<engine::ui::Text> PlayerShortName;
  engine::Ref<engine::ui::Text> PlayerPosition;
  engine::Ref<engine::ui::RawImage> PlayerImage;

  static void Declare(engine::Declaration<PlayerCard>& d) {
    d.Field("PlayerShortName", &PlayerCard::PlayerShortName)
        .Field("PlayerPosition", &PlayerCard::PlayerPosition)
        .Field("PlayerImage", &PlayerCard::PlayerImage);
  }
};

}  // namespace kiln
