#pragma once

#include <memory>

#include "engine/core/Picture.h"

namespace engine::render {

// An off-screen colour buffer a camera can draw into. Its `texture()` is a picture without
// pixels that stands for the colour buffer, so later draws (a raw image, a material) can
// show what the camera drew. The GL objects are made by the renderer on first use and
// released once the target is gone.
class RenderTarget {
 public:
  RenderTarget(int width, int height)
      : width_(width > 0 ? width : 1),
        height_(height > 0 ? height : 1),
        texture_(std::make_shared<Picture>()) {
    texture_->width = width_;
    texture_->height = height_;
    texture_->bottom_up = true;
    texture_->name = "render target";
  }

  int width() const { return width_; }
  int height() const { return height_; }
  const PictureRef& texture() const { return texture_; }

 private:
  int width_;
  int height_;
  PictureRef texture_;
};

using RenderTargetRef = std::shared_ptr<RenderTarget>;

}  // namespace engine::render
