#pragma once

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace kiln {

// Moves its object sideways with the keys A and D at `speed`, inside a band worked out
// from the screen's edges (less the margins) at start.
class ScreenViewController : public engine::Component {
 public:
  float speed = 0;
  float clampMarginMinX = 0;
  float clampMarginMaxX = 0;
  float clampMarginMinY = 0;  // not used by the movement
  float clampMarginMaxY = 0;
  float m_clampMinX = 0;
  float m_clampMaxX = 0;

  void Start() override;
  void Update() override;

  static void Declare(engine::Declaration<ScreenViewController>& d) {
    d.Field("speed", &ScreenViewController::speed)
        .Field("clampMarginMinX", &ScreenViewController::clampMarginMinX)
        .Field("clampMarginMaxX", &ScreenViewController::clampMarginMaxX)
        .Field("clampMarginMinY", &ScreenViewController::clampMarginMinY)
        .Field("clampMarginMaxY", &ScreenViewController::clampMarginMaxY)
        .Field("m_clampMinX", &ScreenViewController::m_clampMinX)
        .Field("m_clampMaxX", &ScreenViewController::m_clampMaxX);
  }
};

}  // namespace kiln
