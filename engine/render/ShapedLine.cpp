#include "engine/render/ShapedLine.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <vector>

#include "engine/text/Bidi.h"

namespace engine::render {

namespace {

// The script HarfBuzz shapes a right-to-left run in: Hebrew or, for the rest of the block,
// Arabic (which Persian and Urdu are written in).
const char* ScriptOf(const std::string& run) {
  const auto c = static_cast<unsigned char>(run.empty() ? 0 : run[0]);
  // U+0590..U+05FF start with the UTF-8 lead bytes D6 and D7.
  return c == 0xD6 || c == 0xD7 ? "Hebr" : "Arab";
}

// Shapes `run` in its direction; the font is left as it was found (left to right, script
// guessed).
template <class F>
auto InDirection(TTF_Font* font, const text::DirectionRun& run, F&& shape) {
  if (run.right_to_left) {
    TTF_SetFontDirection(font, TTF_DIRECTION_RTL);
    TTF_SetFontScriptName(font, ScriptOf(run.text));
  }
  auto result = shape(run.text.c_str());
  if (run.right_to_left) {
    TTF_SetFontDirection(font, TTF_DIRECTION_LTR);
    TTF_SetFontScriptName(font, "Zzzz");
  }
  return result;
}

}  // namespace

int ShapedLineWidth(TTF_Font* font, const std::string& line) {
  if (!text::HasRightToLeft(line)) {
    int w = 0, h = 0;
    return TTF_SizeUTF8(font, line.c_str(), &w, &h) == 0 ? w : -1;
  }
  int total = 0;
  for (const text::DirectionRun& run : text::VisualRuns(line)) {
    const int w = InDirection(font, run, [font](const char* s) {
      int width = 0, height = 0;
      return TTF_SizeUTF8(font, s, &width, &height) == 0 ? width : -1;
    });
    if (w < 0) return -1;
    total += w;
  }
  return total;
}

SDL_Surface* RenderShapedLine(TTF_Font* font, const std::string& line) {
  const SDL_Color white{255, 255, 255, 255};
  if (!text::HasRightToLeft(line)) return TTF_RenderUTF8_Blended(font, line.c_str(), white);
  std::vector<SDL_Surface*> parts;
  int width = 0, height = 0;
  for (const text::DirectionRun& run : text::VisualRuns(line)) {
    SDL_Surface* part = InDirection(
        font, run, [font, white](const char* s) { return TTF_RenderUTF8_Blended(font, s, white); });
    if (part == nullptr) continue;  // a run of nothing drawable (a lone space) adds no width
    parts.push_back(part);
    width += part->w;
    height = std::max(height, part->h);
  }
  SDL_Surface* out = nullptr;
  if (width > 0 && height > 0)
    out = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  int x = 0;
  for (SDL_Surface* part : parts) {
    if (out != nullptr) {
      // Copied as they are: the runs do not overlap, and blending would darken their edges.
      SDL_SetSurfaceBlendMode(part, SDL_BLENDMODE_NONE);
      SDL_Rect at{x, 0, part->w, part->h};
      SDL_BlitSurface(part, nullptr, out, &at);
    }
    x += part->w;
    SDL_FreeSurface(part);
  }
  return out;
}

}  // namespace engine::render
