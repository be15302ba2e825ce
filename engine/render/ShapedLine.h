#pragma once

// One line of text as SDL_ttf draws it, with lines of mixed direction made right: SDL_ttf
// shapes a whole string in one direction, so a line holding right-to-left letters is cut
// into its direction runs, each shaped in its own direction and script, and the runs are
// set side by side in screen order. Other lines go to SDL_ttf unchanged.

#include <string>

struct _TTF_Font;
struct SDL_Surface;

namespace engine::render {

// Width in pixels, or -1 when the font cannot measure it.
int ShapedLineWidth(_TTF_Font* font, const std::string& line);
// A white, blended picture of the line (ARGB8888, as SDL_ttf gives); null on failure.
SDL_Surface* RenderShapedLine(_TTF_Font* font, const std::string& line);

}  // namespace engine::render
