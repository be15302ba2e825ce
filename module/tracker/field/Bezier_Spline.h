#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/LineRenderer.h"

namespace kiln {

// A smooth line through its control objects, redrawn every frame: each run of three
// controls gives a quadratic piece from the midpoint of the first two to the midpoint of
// the last two.
class Bezier_Spline : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> controlPoints;
  engine::Color color = engine::Color::White();
  float width = 0.2f;
  std::int32_t numberOfPoints = 20;
  engine::Ref<engine::render::LineRenderer> lineRenderer;

  void Awake() override;
  void Update() override;

  static void Declare(engine::Declaration<Bezier_Spline>& d) {
    d.Field("controlPoints", &Bezier_Spline::controlPoints)
        .Field("color", &Bezier_Spline::color)
        .Field("width", &Bezier_Spline::width)
        .Field("numberOfPoints", &Bezier_Spline::numberOfPoints)
        .Field("lineRenderer", &Bezier_Spline::lineRenderer);
  }
};

}  // namespace kiln
