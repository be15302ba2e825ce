/*
 * Measures text without drawing it: TextWidth adds up run widths line by line, and TextInk takes
 * the bounding box of the quads that LayOutText places.
 */
#include "engine/render/TextLayout.h"

#include <algorithm>

namespace engine::render {

int TextWidth(TextRenderer& renderer, std::string_view text, const std::string& font, int size,
              bool bold, bool rich_text) {
  int widest = 0;
  for (TextLine& line : TextRenderer::Split(text, rich_text)) {
    for (TextRun& run : line) run.bold = run.bold || bold;
    widest = std::max(widest, renderer.MeasureLine(line, font, size));
  }
  return widest;
}

Rect2D TextInk(TextRenderer& text, const TextBlock& block) {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // Marks whether a quad has been seen, so the zero start values never stretch the box; without
  // ink the result stays all zero.
  bool any = false;
  LayOutText(text, block, [&](const Rect2D& quad, const TextImage&) {
    x0 = any ? std::min(x0, quad.x) : quad.x;
    y0 = any ? std::min(y0, quad.y) : quad.y;
    x1 = any ? std::max(x1, quad.x + quad.width) : quad.x + quad.width;
    y1 = any ? std::max(y1, quad.y + quad.height) : quad.y + quad.height;
    any = true;
  });
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace engine::render
