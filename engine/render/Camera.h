#pragma once

#include "engine/core/Math.h"
#include "engine/render/RenderTarget.h"

namespace engine::render {

// Part of the target a camera draws to, as fractions of it, origin bottom-left.
struct ViewportRect {
  float x = 0, y = 0, width = 1, height = 1;
};

struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// A camera as the renderer needs it. The camera looks along its local +z with +y up and
// +x to the right, like every scene object's forward.
struct CameraData {
  bool orthographic = false;
  float field_of_view = 60;     // vertical, degrees
  float orthographic_size = 5;  // half the view height in world units
  float near_clip = 0.3f;
  float far_clip = 1000;
  Vec3 position;
  Quat rotation;
  enum class Clear { kColor, kDepthOnly, kNothing };
  Clear clear = Clear::kColor;
  Color clear_color{0.19f, 0.30f, 0.47f, 1.0f};
  ViewportRect viewport;
  RenderTargetRef target;  // none: the screen
};

// The camera's view in pixels of a target of the given size.
PixelRect ViewportPixels(const CameraData& camera, int target_width, int target_height);

Mat4 ViewMatrix(const CameraData& camera);
Mat4 ProjectionMatrix(const CameraData& camera, float aspect);

// Screen points are pixels of the camera's target with the origin bottom-left (like the
// read-back); z is the distance in front of the camera along its forward axis.
Vec3 ScreenToWorld(const CameraData& camera, int target_width, int target_height, Vec3 screen);
Vec3 WorldToScreen(const CameraData& camera, int target_width, int target_height, Vec3 world);

}  // namespace engine::render
