/*
 * Compares the controller's direction with the last one followed on each update and runs the
 * matching bindings on a change. The sequence 1, 0, 1 therefore runs onRight once, not twice.
 */
#include "module/tracker/field/DirectionOfPlay.h"

#include "module/tracker/feeds/GameController.h"

namespace kiln {

void DirectionOfPlay::Update() {
  const GameController* controller = GameController::Instance();
  if (!controller) return;
  const std::int32_t direction = controller->leftRight;
  if ((direction != -1 && direction != 1) || direction == followed_) return;
  followed_ = direction;
  // Copied first: a binding may change the lists.
  const std::vector<engine::Binding> bindings = direction == -1 ? onLeft : onRight;
  for (const engine::Binding& b : bindings) b.Invoke();
}

}  // namespace kiln
