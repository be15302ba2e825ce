#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/ui/UiElement.h"
#include "engine/ui/UiLayout.h"

namespace engine {
class World;
}

namespace engine::render {

class Draw2D;

// The 2D pass: lays the world's UI out on the screen and draws its images, raw images and
// texts in hierarchy order, each at its groups' opacity. Its layout is the frame's: the
// pointer reads it on the next frame (see UiPointer). A button's image shows the sprite
// of the button's state. Texts are broken into lines that fit their rectangle.
class UiRenderer {
 public:
  // Draws between draw2d.Begin() and End(), which the caller makes. A second pass over the
  // same frame (nothing changed since the first) may keep the first pass's layout with
  // `lay_out` false; it is laid out anyway when it no longer holds.
  void Render(World& world, Draw2D& draw2d, int screen_width, int screen_height,
              bool lay_out = true);

  // `text` broken at spaces into lines no wider than `width` pixels; words that do not fit
  // on a line of their own stay whole. Bold runs carry over the breaks.
  static std::string Wrap(Draw2D& draw2d, const std::string& text, const std::string& font,
                          int size, bool rich, float width);

  const std::vector<ui::UiElement>& elements() const { return layout_.elements(); }
  ui::UiLayout& layout() { return layout_; }

 private:
  const std::string& Wrapped(Draw2D& draw2d, const std::string& text, const std::string& font,
                             int size, bool rich, float width);

  ui::UiLayout layout_;
  std::unordered_map<std::string, std::string> wrapped_;
};

}  // namespace engine::render
