#pragma once

// Where scene objects land on the screen, for layout tests: a flat object's corners through
// the main camera, and whether such a quad shares area with a laid-out UI element.

#include <algorithm>
#include <array>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/render/SceneCamera.h"
#include "engine/ui/UiElement.h"

namespace kiln::test {

using Quad = std::array<engine::Vec2, 4>;  // screen pixels, origin bottom-left

// A flat object's corners on the screen; `half` is the half size of its mesh, which lies in
// its x-z plane (`flat_in_xz`) or its x-y plane.
inline Quad OnScreen(engine::GameObject* go, float half, bool flat_in_xz) {
  Quad q;
  const float corners[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
  for (int i = 0; i < 4; ++i) {
    engine::Vec3 local = flat_in_xz ? engine::Vec3{corners[i][0], 0, corners[i][1]}
                                    : engine::Vec3{corners[i][0], corners[i][1], 0};
    engine::Vec3 s = engine::render::SceneCamera::main()->WorldToScreenPoint(
        go->transform().TransformPoint(local));
    q[static_cast<size_t>(i)] = {s.x, s.y};
  }
  return q;
}

inline Quad QuadOf(const engine::ui::UiElement& e) {
  return {engine::Vec2{e.x, e.y}, engine::Vec2{e.x + e.width, e.y},
          engine::Vec2{e.x + e.width, e.y + e.height}, engine::Vec2{e.x, e.y + e.height}};
}

// Whether two convex quads share any area: no edge of either separates them.
inline bool Overlap(const Quad& q, const Quad& r) {
  for (const Quad* shape : {&q, &r}) {
    for (size_t i = 0; i < 4; ++i) {
      engine::Vec2 a = (*shape)[i], b = (*shape)[(i + 1) % 4];
      engine::Vec2 axis{a.y - b.y, b.x - a.x};
      auto span = [&](const Quad& s) {
        float lo = 1e30f, hi = -1e30f;
        for (engine::Vec2 p : s) {
          float d = p.x * axis.x + p.y * axis.y;
          lo = std::min(lo, d);
          hi = std::max(hi, d);
        }
        return std::pair{lo, hi};
      };
      auto [q0, q1] = span(q);
      auto [r0, r1] = span(r);
      if (q1 <= r0 || r1 <= q0) return false;
    }
  }
  return true;
}

inline bool Overlap(const Quad& q, const engine::ui::UiElement& e) { return Overlap(q, QuadOf(e)); }

}  // namespace kiln::test
