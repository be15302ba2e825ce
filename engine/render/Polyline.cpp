#include "engine/render/Polyline.h"

#include <algorithm>

namespace engine::render {

void BuildRibbon(const PolylineData& line, Vec3 eye, Vec3 forward, bool orthographic,
                 std::vector<Vertex>& vertices, std::vector<std::uint32_t>& indices) {
  size_t count = line.points.size();
  if (line.point_count >= 0) count = std::min(count, static_cast<size_t>(line.point_count));
  // Repeated points carry no direction and would fold the ribbon; drop them.
  std::vector<Vec3> p;
  p.reserve(count);
  for (size_t i = 0; i < count; ++i)
    if (p.empty() || Distance(p.back(), line.points[i]) > 1e-6f) p.push_back(line.points[i]);
  const size_t n = p.size();
  if (n < 2) return;

  std::vector<float> along(n, 0.0f);
  for (size_t i = 1; i < n; ++i) along[i] = along[i - 1] + Distance(p[i - 1], p[i]);
  const float total = along[n - 1];

  const auto base = static_cast<std::uint32_t>(vertices.size());
  Vec3 last_side{0, 1, 0};
  bool have_side = false;
  for (size_t i = 0; i < n; ++i) {
    const float t = total > 0 ? along[i] / total : 0.0f;
    const float width = std::max(Lerp(line.start_width, line.end_width, t), 0.0f);
    const Color color = Lerp(line.start_color, line.end_color, t);
    const Vec3 tangent = Normalize(p[std::min(i + 1, n - 1)] - p[i > 0 ? i - 1 : 0]);
    const Vec3 view = orthographic ? forward : p[i] - eye;
    Vec3 side = Normalize(Cross(tangent, view));
    // Where the line points straight at the camera keep the last good side.
    if (Length(side) < 0.5f) {
      side = have_side ? last_side : Normalize(Cross(tangent, Vec3{0, 1, 0}));
      if (Length(side) < 0.5f) side = Normalize(Cross(tangent, Vec3{1, 0, 0}));
    }
    last_side = side;
    have_side = true;
    const Vec3 offset = side * (width * 0.5f);
    vertices.push_back({p[i] + offset, {along[i], 0}, color});
    vertices.push_back({p[i] - offset, {along[i], 1}, color});
  }
  for (std::uint32_t i = 0; i + 1 < n; ++i) {
    const std::uint32_t a = base + 2 * i;
    indices.insert(indices.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
  }
}

}  // namespace engine::render
