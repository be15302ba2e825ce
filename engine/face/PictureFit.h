#pragma once

#include "engine/core/Math.h"

namespace engine::face {

// How a camera picture covers a view: scaled by the same factor in x and y until it fills
// the view, centred, the overflow cut off; mirrored left-right for a front camera. Both
// the background and the face objects use it, so the face drawn on the picture lands on
// the face in it.
struct PictureFit {
  float scale = 1;
  float offset_x = 0;  // view pixels of the picture's left edge (before mirroring)
  float offset_y = 0;  // view pixels of the picture's top edge
  float view_width = 0;
  float view_height = 0;
  bool mirror = false;

  static PictureFit Cover(int picture_width, int picture_height, int view_width, int view_height,
                          bool mirror);

  // Picture pixel (origin top-left, y down) -> view pixel with the origin bottom-left, as
  // the engine's screen points are.
  Vec2 PictureToView(Vec2 p) const;
  // The part of the picture that shows, as texture coordinates (u0, v0) top-left and
  // (u1, v1) bottom-right of the view; u0 > u1 when mirrored.
  void VisibleUv(int picture_width, int picture_height, float* u0, float* v0, float* u1,
                 float* v1) const;
};

}  // namespace engine::face
