/*
 * Derives a camera's pixel area and matrices and converts points between screen and world. Both
 * conversions take their view size from FrustumOf and run the same steps in opposite directions:
 * pixels, -1 to 1 across the view, camera space, world.
 */
#include "engine/render/Camera.h"

#include <cmath>

namespace engine::render {

namespace {

struct Frustum {
  PixelRect view;
  float half_width_per_depth;  // perspective: tan(fov/2) * aspect
  float half_height_per_depth;
};

Frustum FrustumOf(const CameraData& c, int tw, int th) {
  Frustum f;
  f.view = ViewportPixels(c, tw, th);
  float aspect = f.view.height > 0 ? static_cast<float>(f.view.width) / f.view.height : 1.0f;
  // For 60 degrees this is tan(30), about 0.577 per unit of depth. An orthographic view has a
  // fixed half height instead, so the callers then scale by 1 rather than by depth.
  float half_h = c.orthographic ? c.orthographic_size : std::tan(c.field_of_view * kDeg2Rad * 0.5f);
  f.half_height_per_depth = half_h;
  f.half_width_per_depth = half_h * aspect;
  return f;
}

}  // namespace

PixelRect ViewportPixels(const CameraData& c, int tw, int th) {
  float x0 = Clamp01(c.viewport.x), y0 = Clamp01(c.viewport.y);
  float x1 = Clamp01(c.viewport.x + c.viewport.width);
  float y1 = Clamp01(c.viewport.y + c.viewport.height);
  PixelRect r;
  r.x = static_cast<int>(std::lround(x0 * tw));
  r.y = static_cast<int>(std::lround(y0 * th));
  // Edges are rounded, not sizes, so neighbouring views meet exactly: halves of a 101 pixel target
  // get 51 and 50 pixels, not 51 each.
  r.width = static_cast<int>(std::lround(x1 * tw)) - r.x;
  r.height = static_cast<int>(std::lround(y1 * th)) - r.y;
  return r;
}

Mat4 ViewMatrix(const CameraData& c) {
  // The camera looks down its +z; GL's view space looks down -z.
  return Mat4::Scale({1, 1, -1}) * Mat4::TRS(c.position, c.rotation, {1, 1, 1}).Inverse();
}

Mat4 ProjectionMatrix(const CameraData& c, float aspect) {
  if (c.orthographic) {
    float h = c.orthographic_size, w = h * aspect;
    return Mat4::Ortho(-w, w, -h, h, c.near_clip, c.far_clip);
  }
  return Mat4::Perspective(c.field_of_view, aspect, c.near_clip, c.far_clip);
}

Vec3 ScreenToWorld(const CameraData& c, int tw, int th, Vec3 s) {
  Frustum f = FrustumOf(c, tw, th);
  // An empty view would divide by zero below.
  if (f.view.width <= 0 || f.view.height <= 0) return c.position;
  float nx = (s.x - f.view.x) / f.view.width * 2 - 1;
  float ny = (s.y - f.view.y) / f.view.height * 2 - 1;
  float scale = c.orthographic ? 1.0f : s.z;
  Vec3 local{nx * f.half_width_per_depth * scale, ny * f.half_height_per_depth * scale, s.z};
  return c.position + c.rotation * local;
}

Vec3 WorldToScreen(const CameraData& c, int tw, int th, Vec3 w) {
  Frustum f = FrustumOf(c, tw, th);
  Vec3 local = c.rotation.Conjugate() * (w - c.position);
  float scale = c.orthographic ? 1.0f : local.z;
  // Keeps the division finite for points in the camera's plane. Behind a perspective camera the
  // scale is negative and mirrors x and y, so check that the returned z is positive before using
  // them.
  if (std::fabs(scale) < 1e-12f) scale = 1e-12f;
  float nx = local.x / (f.half_width_per_depth * scale);
  float ny = local.y / (f.half_height_per_depth * scale);
  return {f.view.x + (nx + 1) * 0.5f * f.view.width, f.view.y + (ny + 1) * 0.5f * f.view.height,
          local.z};
}

}  // namespace engine::render
