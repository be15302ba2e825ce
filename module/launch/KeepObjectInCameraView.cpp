/*
 * Places the camera at start by the screen's aspect ratio, and again whenever ChangeCameraPosition
 * is called.
 */
#include "module/launch/KeepObjectInCameraView.h"

#include "engine/app/Screen.h"
#include "engine/core/GameObject.h"
#include "module/common/AspectRatio.h"

namespace kiln {

void KeepObjectInCameraView::Start() { ChangeCameraPosition(); }

void KeepObjectInCameraView::ChangeCameraPosition() {
  auto [x, y] =
      AspectRatio::GetAspectRatio(engine::app::Screen::width(), engine::app::Screen::height());
  // Long side over short, so orientation does not matter: 20 by 9 gives about 2.22 and the first
  // place. A ratio between the bands, such as 1.5, leaves the camera where it is.
  float r = x >= y ? x / y : y / x;
  engine::Transform& t = transform();
  engine::Vec3 p = t.position();
  // The bounds are single precision, except 2.16, which is compared after widening r.
  if (static_cast<double>(r) >= 2.16 && r <= 2.5f) {
    t.SetPosition({1.0f, p.y, -45.0f});
  } else if (r > 1.76f && r <= 1.8f) {
    t.SetPosition({0.5f, p.y, -54.0f});
  } else if (r >= 1.9f && r <= 2.1f) {
    t.SetPosition({p.x, p.y, -46.5f});
  } else if (r >= 1.2f && r <= 1.4f) {
    t.SetPosition({p.x, 15.0f, -77.5f});
  }
}

}  // namespace kiln
