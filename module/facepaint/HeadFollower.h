#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/face/FaceTracker.h"

namespace kiln {

// Puts its object where the tracker's head object is, every frame, and shows its renderers
// only while a face is tracked: a second thing worn on the head (the team helmet) that the
// mask choices show and hide on their own, apart from the tracker's head object.
class HeadFollower : public engine::Component {
 public:
  engine::Ref<engine::face::FaceTracker> faceTracker;

  void Update() override;

  static void Declare(engine::Declaration<HeadFollower>& d) {
    d.Field("faceTracker", &HeadFollower::faceTracker);
  }
};

}  // namespace kiln
