/*
 * Maps picture pixels to view pixels with one scale and a centring offset, which Cover derives and
 * the other methods apply.
 */
#include "engine/face/PictureFit.h"

#include <algorithm>

namespace engine::face {

PictureFit PictureFit::Cover(int picture_width, int picture_height, int view_width, int view_height,
                             bool mirror) {
  PictureFit f;
  f.view_width = static_cast<float>(view_width);
  f.view_height = static_cast<float>(view_height);
  f.mirror = mirror;
  // An empty size keeps scale 1 and zero offsets, avoiding a division by zero.
  if (picture_width <= 0 || picture_height <= 0 || view_width <= 0 || view_height <= 0) return f;
  // For 640x480 in a 1080x1920 view, max(1.6875, 4) = 4: the picture becomes 2560 wide and
  // offset_x is -740.
  f.scale = std::max(f.view_width / picture_width, f.view_height / picture_height);
  f.offset_x = (f.view_width - picture_width * f.scale) * 0.5f;
  f.offset_y = (f.view_height - picture_height * f.scale) * 0.5f;
  return f;
}

Vec2 PictureFit::PictureToView(Vec2 p) const {
  float x = offset_x + p.x * scale;
  if (mirror) x = view_width - x;
  const float y_down = offset_y + p.y * scale;
  return {x, view_height - y_down};
}

// Expects the picture size that was given to Cover, since the offsets were derived from it.
void PictureFit::VisibleUv(int picture_width, int picture_height, float* u0, float* v0, float* u1,
                           float* v1) const {
  const float pw = picture_width * scale, ph = picture_height * scale;
  const float left = pw > 0 ? -offset_x / pw : 0, top = ph > 0 ? -offset_y / ph : 0;
  *u0 = left;
  *u1 = 1 - left;
  *v0 = top;
  *v1 = 1 - top;
  if (mirror) std::swap(*u0, *u1);
}

}  // namespace engine::face
