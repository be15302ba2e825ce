#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/render/RendererComponent.h"

namespace engine::render {

// A line through ordered points, drawn as a ribbon facing the camera; colour and width go
// from the start values to the end values along the line. Points are in the world, or in
// the object's own space when useWorldSpace is off.
class LineRenderer : public RendererComponent {
 public:
  std::vector<Vec3> positions;
  Color startColor = Color::White();
  Color endColor = Color::White();
  float startWidth = 1;
  float endWidth = 1;
  bool useWorldSpace = true;

  int positionCount() const { return static_cast<int>(positions.size()); }
  // Grows with points at the origin or drops the last ones; below zero is taken as zero.
  void SetPositionCount(int count);
  // Out-of-range indices are logged and ignored.
  void SetPosition(int index, Vec3 p);
  Vec3 GetPosition(int index) const;
  void SetPositions(const std::vector<Vec3>& points) { positions = points; }

  void Draw(Renderer& renderer, const CameraData& camera) override;

  static void Declare(Declaration<LineRenderer>& d) {
    d.Field("material", static_cast<MaterialRef LineRenderer::*>(&LineRenderer::sharedMaterial))
        .Field("sortingOrder", static_cast<int LineRenderer::*>(&LineRenderer::sortingOrder))
        .Field("positions", &LineRenderer::positions)
        .Field("startColor", &LineRenderer::startColor)
        .Field("endColor", &LineRenderer::endColor)
        .Field("startWidth", &LineRenderer::startWidth)
        .Field("endWidth", &LineRenderer::endWidth)
        .Field("useWorldSpace", &LineRenderer::useWorldSpace);
  }
};

}  // namespace engine::render
