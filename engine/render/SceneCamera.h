#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTarget.h"

namespace engine::render {

// A camera in the scene (layouts call it "Camera"). It looks along its object's forward
// (+z) from the object's position. Cameras draw in order of `depth`, lowest first; one
// with a target texture draws into it instead of the screen.
class SceneCamera : public Component {
 public:
  enum class ClearFlags { kSolidColor = 0, kDepth = 1, kNothing = 2 };

  bool orthographic = false;
  float fieldOfView = 60;
  float orthographicSize = 5;
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  ClearFlags clearFlags = ClearFlags::kSolidColor;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
  float depth = 0;
  // Part of the target drawn to: x, y, width, height as fractions, origin bottom-left.
  std::vector<float> rect{0, 0, 1, 1};
  RenderTargetRef targetTexture;

  // The camera tagged "MainCamera" among shown ones, else the first shown camera; null
  // when there is none.
  static SceneCamera* main();
  // Every shown, enabled camera in drawing order.
  static std::vector<SceneCamera*> allCameras();

  CameraData Data() const;
  // Pixels of what it draws to: the target texture, else the screen.
  int pixelWidth() const;
  int pixelHeight() const;

  // Screen points are pixels (origin bottom-left) with z the distance in front of the
  // camera.
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  Vec3 WorldToScreenPoint(Vec3 world) const;

  static void Declare(Declaration<SceneCamera>& d) {
    d.Field("orthographic", &SceneCamera::orthographic)
        .Field("fieldOfView", &SceneCamera::fieldOfView)
        .Field("orthographicSize", &SceneCamera::orthographicSize)
        .Field("nearClipPlane", &SceneCamera::nearClipPlane)
        .Field("farClipPlane", &SceneCamera::farClipPlane)
        .Field("clearFlags", &SceneCamera::clearFlags)
        .Field("backgroundColor", &SceneCamera::backgroundColor)
        .Field("depth", &SceneCamera::depth)
        .Field("rect", &SceneCamera::rect);
  }
};

}  // namespace engine::render
