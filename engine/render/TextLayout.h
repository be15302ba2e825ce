#pragma once

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Draw2DTypes.h"
#include "engine/render/TextRenderer.h"

namespace engine::render {

// Places the runs of `block`: calls `each(quad, run)` with the canvas rectangle and the
// rendered image of every run with ink, line by line. Lines go where the block's alignment
// puts them inside its rectangle, on whole pixels.
template <typename EachRun>
void LayOutText(TextRenderer& text, const TextBlock& block, EachRun&& each) {
  std::vector<TextLine> lines = TextRenderer::Split(block.text, block.rich_text);
  const float skip = text.LineHeight(block.font, block.size) * block.line_spacing;
  const float line_height = static_cast<float>(text.FontHeight(block.font, block.size));
  const float total = skip * static_cast<float>(lines.size() - 1) + line_height;
  const int anchor = static_cast<int>(block.alignment);
  const int column = anchor % 3, row = anchor / 3;
  float top = block.rect.y;
  if (row == 1) top += (block.rect.height - total) * 0.5f;
  if (row == 2) top += block.rect.height - total;
  for (size_t i = 0; i < lines.size(); ++i) {
    TextLine& line = lines[i];
    for (TextRun& run : line) run.bold = run.bold || block.bold;
    const float width = static_cast<float>(text.MeasureLine(line, block.font, block.size));
    float x = block.rect.x;
    if (column == 1) x += (block.rect.width - width) * 0.5f;
    if (column == 2) x += block.rect.width - width;
    // Whole pixels keep glyphs sharp.
    x = std::round(x);
    const float y = std::round(top + skip * static_cast<float>(i));
    for (const TextRun& run : line) {
      const TextImage run_image = text.Render(run.text, block.font, block.size, run.bold);
      const float advance =
          static_cast<float>(text.MeasureWidth(run.text, block.font, block.size, run.bold));
      if (run_image.picture) {
        each(Rect2D{x + static_cast<float>(run_image.left), y + static_cast<float>(run_image.top),
                    static_cast<float>(run_image.width), static_cast<float>(run_image.height)},
             run_image);
      }
      x += advance;
    }
  }
}

// The widest line of `text`, in pixels.
int TextWidth(TextRenderer& renderer, std::string_view text, const std::string& font, int size,
              bool bold = false, bool rich_text = false);

// The rectangle the glyphs of `block` cover (canvas pixels); empty when it has no ink.
Rect2D TextInk(TextRenderer& text, const TextBlock& block);

}  // namespace engine::render
