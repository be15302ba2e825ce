#include "engine/render/Polyline.h"

#include <algorithm>

namespace engine::render {

namespace {

// Sharp bends would throw mitre corners far out; beyond this the corner is cut.
constexpr float kMaxMitre = 2.0f;

}  // namespace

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

  // Corner positions and colours per point, shared by the segments on either side.
  std::vector<Vec3> left(n), right(n);
  std::vector<Color> colors(n);
  Vec3 last_side{0, 1, 0};
  bool have_side = false;
  for (size_t i = 0; i < n; ++i) {
    const float t = total > 0 ? along[i] / total : 0.0f;
    const float width = std::max(Lerp(line.start_width, line.end_width, t), 0.0f);
    colors[i] = Lerp(line.start_color, line.end_color, t);
    const Vec3 view = orthographic ? forward : p[i] - eye;
    // Sides of the segments before and after the point; inner points get a mitre so the
    // ribbon keeps its width round bends.
    const Vec3 before = Normalize(Cross(p[i > 0 ? i : 1] - p[i > 0 ? i - 1 : 0], view));
    const Vec3 after = Normalize(Cross(p[i + 1 < n ? i + 1 : i] - p[i + 1 < n ? i : i - 1], view));
    Vec3 side = Normalize(before + after);
    float stretch = 1.0f;
    if (Length(side) < 0.5f) {
      side = Length(before) > 0.5f ? before : after;  // a full turn back, or no direction
    } else if (Length(before) > 0.5f) {
      stretch = std::min(1.0f / std::max(Dot(side, before), 1e-3f), kMaxMitre);
    }
    // Where the line points straight at the camera keep the last good side.
    if (Length(side) < 0.5f) {
      const Vec3 tangent = Normalize(p[std::min(i + 1, n - 1)] - p[i > 0 ? i - 1 : 0]);
      side = have_side ? last_side : Normalize(Cross(tangent, Vec3{0, 1, 0}));
      if (Length(side) < 0.5f) side = Normalize(Cross(tangent, Vec3{1, 0, 0}));
    }
    last_side = side;
    have_side = true;
    const Vec3 offset = side * (width * 0.5f * stretch);
    left[i] = p[i] + offset;
    right[i] = p[i] - offset;
  }
  // Each segment has its own four vertices so that u can be the length along the line
  // projected onto that segment: affine over the quad, so dashes keep their spacing even
  // where a mitre makes the quad a trapezoid.
  for (size_t i = 0; i + 1 < n; ++i) {
    const Vec3 dir = Normalize(p[i + 1] - p[i]);
    auto u_at = [&](Vec3 corner, size_t k) { return along[k] + Dot(corner - p[k], dir); };
    const auto a = static_cast<std::uint32_t>(vertices.size());
    vertices.push_back({left[i], {u_at(left[i], i), 0}, colors[i]});
    vertices.push_back({right[i], {u_at(right[i], i), 1}, colors[i]});
    vertices.push_back({left[i + 1], {u_at(left[i + 1], i + 1), 0}, colors[i + 1]});
    vertices.push_back({right[i + 1], {u_at(right[i + 1], i + 1), 1}, colors[i + 1]});
    indices.insert(indices.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
  }
}

}  // namespace engine::render
