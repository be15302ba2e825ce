/*
 * Copies the component's points, colours, widths and material into a PolylineData and hands it to
 * the renderer with the sorting order. Points reach the renderer in world space either way.
 */
#include "engine/render/LineRenderer.h"

#include <string>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Renderer.h"

namespace engine::render {

void LineRenderer::SetPositionCount(int count) {
  positions.resize(static_cast<size_t>(count > 0 ? count : 0));
}

void LineRenderer::SetPosition(int index, Vec3 p) {
  if (index < 0 || index >= positionCount()) {
    Log("LineRenderer on '" + gameObject()->Path() + "': no point " + std::to_string(index) +
        " of " + std::to_string(positionCount()));
    return;
  }
  positions[static_cast<size_t>(index)] = p;
}

Vec3 LineRenderer::GetPosition(int index) const {
  if (index < 0 || index >= positionCount()) return {};
  return positions[static_cast<size_t>(index)];
}

void LineRenderer::Draw(Renderer& renderer, const CameraData&) {
  // A single point has no segment to draw.
  if (positions.size() < 2) return;
  PolylineData line;
  if (useWorldSpace) {
    line.points = positions;
  } else {
    // Only the points are transformed; the widths are passed on unscaled, so scaling the object
    // lengthens the line without thickening it.
    Mat4 m = transform().LocalToWorld();
    line.points.reserve(positions.size());
    for (const Vec3& p : positions) line.points.push_back(m.MultiplyPoint(p));
  }
  line.start_color = startColor;
  line.end_color = endColor;
  line.start_width = startWidth;
  line.end_width = endWidth;
  const MaterialRef& m = drawMaterial();
  // With no material the line keeps the one PolylineData starts with.
  if (m) line.material = m->Data();
  renderer.DrawPolyline(std::move(line), sortingOrder);
}

}  // namespace engine::render
