#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Binding.h"
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace kiln {

// Lets the layout follow the side with the ball: when the controller's direction of play
// turns to -1 (toward -x) the `onLeft` bindings run, when it turns to +1 the `onRight` ones.
// An undecided direction (0) leaves things as the last decided one set them. The field
// binds its down sign's arrow here, so the arrow points the way the offence goes.
class DirectionOfPlay : public engine::Component {
 public:
  std::vector<engine::Binding> onLeft;
  std::vector<engine::Binding> onRight;

  void Update() override;

  static void Declare(engine::Declaration<DirectionOfPlay>& d) {
    d.Field("onLeft", &DirectionOfPlay::onLeft).Field("onRight", &DirectionOfPlay::onRight);
  }

 private:
  std::int32_t followed_ = 0;  // the last decided direction the bindings were run for
};

}  // namespace kiln
