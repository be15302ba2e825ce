#pragma once

#include <string>

#include "engine/core/Math.h"
#include "engine/core/Picture.h"
#include "engine/core/TextAnchor.h"

namespace engine::render {

// Pixels of the 2D canvas, origin top-left, y down.
struct Rect2D {
  float x = 0, y = 0, width = 0, height = 0;
};

// Part of a picture, in texture coordinates with the origin bottom-left.
struct UvRect {
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

enum class FillMethod { kNone, kHorizontal, kVertical, kRadial360 };

// `origin`: horizontal 0 left, 1 right; vertical 0 bottom, 1 top; radial 0 bottom,
// 1 right, 2 top, 3 left. `amount` is clamped to 0..1.
struct FillParams {
  FillMethod method = FillMethod::kNone;
  int origin = 0;
  float amount = 1;
  bool clockwise = true;
};

struct Image2D {
  Rect2D rect;
  PictureRef picture;  // none: a plain coloured rectangle
  UvRect uv;
  Color color;  // tint; a group's opacity is multiplied into its alpha by the caller
  bool preserve_aspect = false;  // fit the picture inside `rect`, centred
  FillParams fill;
};

// A block of text placed inside `rect` by `alignment`. With `rich_text`, <b> and </b>
// switch bold on and off; other tags are shown as written. "\n" starts a new line. Lines
// are not wrapped here: the UI layer breaks them with the measurements below.
struct TextBlock {
  std::string text;   // UTF-8
  std::string font;   // empty or unknown: the default face
  int size = 14;      // pixels
  bool bold = false;  // the whole block; <b> adds bold runs to a regular block
  Color color;
  TextAnchor alignment = TextAnchor::kUpperLeft;
  bool rich_text = true;
  float line_spacing = 1;
  Rect2D rect;
};

}  // namespace engine::render
