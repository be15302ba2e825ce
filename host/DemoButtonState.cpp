#include "host/DemoButtonState.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"

namespace kiln::host {

// After the pointer pass of the frame, so the state holds until the frame is drawn.
void DemoButtonState::Update() {
  auto* button = GetComponent<engine::ui::Button>();
  if (!button) return;
  button->interactable = state != 4;
  button->SetPointerState(state == 1, state == 2);
  button->SetSelected(state == 3);
}

}  // namespace kiln::host
