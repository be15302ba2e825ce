/*
 * Cycles a mesh's main texture through a list of sprites on a repeating timer. Starting it
 * schedules the first step after 0.5 seconds and further ones every 0.4; a step shows the picture
 * at currentFrame, then moves the index on, back to 0 after the last.
 */
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Sprite.h"

namespace kiln {

// Steps its mesh's main texture through `images`, one picture per call of LaunchAnimation.
class ImageAnimation : public engine::Component {
 public:
  static constexpr float kFirstDelay = 0.5f;
  static constexpr float kPeriod = 0.4f;

  std::vector<engine::ui::Sprite> images;
  int currentFrame = 0;

  void PlayRushAnimation();
  void StopRushAnimation();
  void LaunchAnimation();

  static void Declare(engine::Declaration<ImageAnimation>& d) {
    d.Field("images", &ImageAnimation::images).Field("currentFrame", &ImageAnimation::currentFrame);
    d.Operation("PlayRushAnimation", &ImageAnimation::PlayRushAnimation)
        .Operation("StopRushAnimation", &ImageAnimation::StopRushAnimation)
        .Operation("LaunchAnimation", &ImageAnimation::LaunchAnimation);
  }
};

}  // namespace kiln
