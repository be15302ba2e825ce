#pragma once

// The head-shot cards of a play: a copy of the card template per player in the holder, laid
// out side by side, each downloading its player's picture.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Task.h"
#include "engine/ui/Image.h"
#include "module/tracker/field/PlayDrawing.h"
#include "module/tracker/field/PlayObserver.h"
#include "module/tracker/field/PlayerCardView.h"

namespace kiln {

class HeadShotCards {
 public:
  // Width of a card and the gap to the next, in canvas units. The card template is laid out
  // at half size because each copy is drawn at scale 2.
  static constexpr float kCardStep = 150.0f;

  // Puts up one card per player under the left holder; the downloads run as tasks of
  // `owner`. Stops at the first card the template cannot give. `observer` may be null.
  static void Show(const std::vector<HeadShot>& players, PlayerCardView& cards,
                   engine::Component& owner, PlayObserver* observer);

  // Every card of both holders.
  static void Clear(PlayerCardView& cards);

  // Downloads the picture at `url` into `img` and shows it; a transport failure or a
  // picture that cannot be read is logged and leaves `img` as it was, as does a card that
  // is gone by the time the picture arrives.
  static engine::Task Download(std::string url, engine::Ref<engine::ui::RawImage> img);
};

}  // namespace kiln
