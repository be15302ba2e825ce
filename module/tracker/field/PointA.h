#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/RendererComponent.h"

namespace kiln {

// The pulsing start marker of a play; sits on a child of the play's start point.
class PointA : public engine::Component {
 public:
  static constexpr float kRestScale = 0.5f;
  static constexpr float kPulseScale = 0.6f;
  static constexpr float kPulseSeconds = 0.7f;

  engine::Ref<engine::render::RendererComponent> PointCenter;

  void Start() override;
  void Reset();
  void SetColor(const std::string& color);

  static void Declare(engine::Declaration<PointA>& d) {
    d.Field("PointCenter", &PointA::PointCenter);
    d.Operation("Reset", &PointA::Reset).Operation("SetColor", &PointA::SetColor);
  }
};

}  // namespace kiln
