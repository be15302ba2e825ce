#pragma once

#include "engine/core/Picture.h"
#include "engine/render/Camera.h"

namespace engine::render {

// Pixels of the bound framebuffer, `width` x `height`. `rect` is in pixels with the origin
// bottom-left and is clipped to the buffer; the picture's rows go bottom-up (`bottom_up`)
// and its alpha is opaque. An empty rectangle gives an empty picture and a log line.
Picture ReadBoundPixels(PixelRect rect, int width, int height);

}  // namespace engine::render
