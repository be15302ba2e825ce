#pragma once

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace kiln::host {

// Holds its button in one state for the demo scene, so a single picture shows every
// sprite state: 0 normal, 1 highlighted, 2 pressed, 3 selected, 4 disabled.
class DemoButtonState : public engine::Component {
 public:
  int state = 0;

  void Update() override;

  static void Declare(engine::Declaration<DemoButtonState>& d) {
    d.Field("state", &DemoButtonState::state);
  }
};

}  // namespace kiln::host
