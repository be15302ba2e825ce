#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Tween.h"
#include "engine/render/MaterialAsset.h"

namespace kiln {

// A touchdown effect in an end zone: blinks its material while it is shown.
class TouchDown : public engine::Component {
 public:
  static constexpr float kFadeAlpha = 0.5f;
  static constexpr float kFadeSeconds = 0.5f;

  void OnEnable() override;
  void OnDisable() override;

 private:
  // The fade of the current showing; hiding ends it and puts the alpha back, so a game's
  // touchdowns do not pile up endless fades and every showing blinks alike.
  engine::TweenHandle fade_;
  std::weak_ptr<engine::render::MaterialAsset> material_;
  float alpha_before_ = 1;
};

}  // namespace kiln
