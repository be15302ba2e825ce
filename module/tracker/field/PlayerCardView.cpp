/*
 * Copies the card template under a given holder, or logs and returns null when there is no holder.
 */
#include "module/tracker/field/PlayerCardView.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace kiln {

engine::GameObject* PlayerCardView::CopyCard(engine::GameObject* holder) const {
  if (!holder) {
    engine::Log("No holder for head-shot cards");
    return nullptr;
  }
  return engine::World::Current().InstantiateTemplate(PlayerCardTemplate, &holder->transform());
}

}  // namespace kiln
