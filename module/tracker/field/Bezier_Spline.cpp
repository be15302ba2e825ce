/*
 * Samples a chain of quadratic curves into the line renderer on each update. Awake finds the
 * renderer that Update fills; without one, or with fewer than three controls, Update changes
 * nothing. Neighbouring pieces share a midpoint and have the same tangent there, which keeps the
 * line smooth.
 */
#include "module/tracker/field/Bezier_Spline.h"

#include <algorithm>

#include "engine/render/Material.h"
#include "engine/render/MaterialAsset.h"

namespace kiln {

void Bezier_Spline::Awake() {
  auto* renderer = GetComponent<engine::render::LineRenderer>();
  lineRenderer = renderer;
  if (!renderer) return;
  renderer->useWorldSpace = true;
  renderer->SetMaterial(engine::render::MaterialAsset::Create(engine::render::kParticlesAdditive));
}

void Bezier_Spline::Update() {
  engine::render::LineRenderer* renderer = lineRenderer.get();
  const int controls = static_cast<int>(controlPoints.size());
  if (!renderer || controls < 3) return;
  renderer->startColor = renderer->endColor = color;
  renderer->startWidth = renderer->endWidth = width;
  // Two points at least keep the last piece's divisor, per_segment - 1, above zero.
  numberOfPoints = std::max(numberOfPoints, 2);
  const int per_segment = numberOfPoints;
  const int segments = controls - 2;
  // Five controls with 20 points a piece need 3 * 20 = 60 positions, indexes 0 to 59.
  renderer->SetPositionCount(per_segment * segments);
  for (int s = 0; s < segments; ++s) {
    engine::GameObject* c0 = controlPoints[static_cast<size_t>(s)].get();
    engine::GameObject* c1 = controlPoints[static_cast<size_t>(s + 1)].get();
    engine::GameObject* c2 = controlPoints[static_cast<size_t>(s + 2)].get();
    // A missing control ends the loop; positions from this piece on are not written in this frame.
    if (!c0 || !c1 || !c2) break;
    engine::Vec3 p1 = c1->transform().position();
    engine::Vec3 from = (c0->transform().position() + p1) * 0.5f;
    engine::Vec3 to = (p1 + c2->transform().position()) * 0.5f;
    // The last piece reaches its end midpoint; the others stop one step short of the
    // midpoint the next piece starts on.
    const float divisor = static_cast<float>(s == segments - 1 ? per_segment - 1 : per_segment);
    for (int j = 0; j < per_segment; ++j) {
      float t = static_cast<float>(j) / divisor;
      float u = 1 - t;
      renderer->positions[static_cast<size_t>(s * per_segment + j)] =
          from * (u * u) + p1 * (2 * t * u) + to * (t * t);
    }
  }
}

}  // namespace kiln
