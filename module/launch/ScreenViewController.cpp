/*
 * Slides the object along x while A or D is held. Start converts the screen's left and right
 * edges, less their margins, into world x limits, and Update moves by speed times the frame's
 * duration while checking those limits.
 */
#include "module/launch/ScreenViewController.h"

#include <algorithm>

#include "engine/app/Screen.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/SceneCamera.h"

namespace kiln {

void ScreenViewController::Start() {
  engine::render::SceneCamera* camera = engine::render::SceneCamera::main();
  if (!camera) {
    // Without a camera there is no screen to measure; the band stays as the layout set it.
    engine::Log("ScreenViewController on '" + gameObject()->Path() + "': no main camera");
    return;
  }
  m_clampMinX = camera->ScreenToWorldPoint({clampMarginMinX, 0, 0}).x;
  m_clampMaxX = camera
                    ->ScreenToWorldPoint(
                        {static_cast<float>(engine::app::Screen::width()) - clampMarginMaxX, 0, 0})
                    .x;
}

void ScreenViewController::Update() {
  auto& world = engine::World::Current();
  engine::Vec3 d{0, 0, 0};
  if (world.input().GetKey(engine::Key::kA)) {
    d = {-1, 0, 0};
  } else if (world.input().GetKey(engine::Key::kD)) {
    d = {1, 0, 0};
  }
  engine::Vec3 p = transform().position();
  // The limits restrict direction, not position: past the left limit a d.x of -1 is raised to 0
  // while 1 is kept, so the object can always come back. It may overshoot by one frame's step.
  if (p.x < m_clampMinX) d.x = std::max(d.x, 0.0f);
  if (p.x > m_clampMaxX) d.x = std::min(d.x, 0.0f);
  transform().SetPosition(p + d * (static_cast<float>(world.time().deltaTime) * speed));
}

}  // namespace kiln
