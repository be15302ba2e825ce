/*
 * Copies a rectangle of the bound framebuffer into a Picture: the rectangle is cut to the buffer
 * first, then read in one call and given opaque alpha.
 */
#include "engine/render/PixelReadback.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "engine/core/Log.h"

namespace engine::render {

Picture ReadBoundPixels(PixelRect rect, int tw, int th) {
  Picture out;
  const int x0 = std::clamp(rect.x, 0, tw), y0 = std::clamp(rect.y, 0, th);
  // The part outside is lost, not shifted: x -10 with width 30 gives x0 0 and x1 20.
  const int x1 = std::clamp(rect.x + std::max(rect.width, 0), 0, tw);
  const int y1 = std::clamp(rect.y + std::max(rect.height, 0), 0, th);
  if (x1 <= x0 || y1 <= y0) {
    Log("render: read-back of " + std::to_string(rect.width) + "x" + std::to_string(rect.height) +
        " at " + std::to_string(rect.x) + "," + std::to_string(rect.y) + " lies outside the " +
        std::to_string(tw) + "x" + std::to_string(th) + " buffer");
    return out;
  }
  out = Picture(x1 - x0, y1 - y0);
  out.bottom_up = true;
  out.alpha = false;
  out.name = "read-back";
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(x0, y0, out.width, out.height, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
  // Every fourth byte is alpha, whatever the buffer held there.
  for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
  out.revision = 1;
  return out;
}

}  // namespace engine::render
