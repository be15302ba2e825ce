#pragma once

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace kiln {

// Puts its object (the camera) at one of four fixed places chosen by the screen's aspect
// ratio, so the scene stays in view on tall and on wide screens.
class KeepObjectInCameraView : public engine::Component {
 public:
  void Start() override;
  void ChangeCameraPosition();

  static void Declare(engine::Declaration<KeepObjectInCameraView>& d) {
    d.Operation("ChangeCameraPosition", &KeepObjectInCameraView::ChangeCameraPosition);
  }
};

}  // namespace kiln
