#pragma once

#include "engine/core/Component.h"

namespace kiln {

// A touchdown effect in an end zone: blinks its material while it is shown.
class TouchDown : public engine::Component {
 public:
  static constexpr float kFadeAlpha = 0.5f;
  static constexpr float kFadeSeconds = 0.5f;

  void OnEnable() override;
};

}  // namespace kiln
