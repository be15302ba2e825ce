/*
 * Turns the cameras of the current world into what the renderer needs: a list in drawing order
 * and, for one camera, a CameraData snapshot. The list is built anew at each call and is empty
 * without a current world; main picks from it. The point conversions go through Data and the pixel
 * size, so they follow the transform and target texture as they are at the call.
 */
#include "engine/render/SceneCamera.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/ShownComponents.h"
#include "engine/core/World.h"

namespace engine::render {

std::vector<SceneCamera*> SceneCamera::allCameras() {
  std::vector<SceneCamera*> out;
  if (!World::HasCurrent()) return out;
  static ShownComponents<SceneCamera> shown;
  for (SceneCamera* c : shown.Of(World::Current())) {
    if (c->enabled()) out.push_back(c);
  }
  // Stable, so cameras of equal depth keep the order they were listed in.
  std::stable_sort(out.begin(), out.end(),
                   [](const SceneCamera* a, const SceneCamera* b) { return a->depth < b->depth; });
  return out;
}

SceneCamera* SceneCamera::main() {
  auto cameras = allCameras();
  for (SceneCamera* c : cameras) {
    if (c->gameObject()->tag == "MainCamera") return c;
  }
  // Without the tag the lowest depth wins, since the list is sorted.
  return cameras.empty() ? nullptr : cameras.front();
}

CameraData SceneCamera::Data() const {
  CameraData d;
  d.orthographic = orthographic;
  d.field_of_view = fieldOfView;
  d.orthographic_size = orthographicSize;
  d.near_clip = nearClipPlane;
  d.far_clip = farClipPlane;
  d.position = transform().position();
  d.rotation = transform().rotation();
  switch (clearFlags) {
    case ClearFlags::kSolidColor:
      d.clear = CameraData::Clear::kColor;
      break;
    case ClearFlags::kDepth:
      d.clear = CameraData::Clear::kDepthOnly;
      break;
    case ClearFlags::kNothing:
      d.clear = CameraData::Clear::kNothing;
      break;
  }
  d.clear_color = backgroundColor;
  // A list of another length leaves CameraData's own default viewport.
  if (rect.size() == 4) d.viewport = {rect[0], rect[1], rect[2], rect[3]};
  d.target = targetTexture;
  return d;
}

int SceneCamera::pixelWidth() const {
  return targetTexture ? targetTexture->width() : Screen::width();
}

int SceneCamera::pixelHeight() const {
  return targetTexture ? targetTexture->height() : Screen::height();
}

Vec3 SceneCamera::ScreenToWorldPoint(Vec3 screen) const {
  return ScreenToWorld(Data(), pixelWidth(), pixelHeight(), screen);
}

Vec3 SceneCamera::WorldToScreenPoint(Vec3 world) const {
  return WorldToScreen(Data(), pixelWidth(), pixelHeight(), world);
}

}  // namespace engine::render
