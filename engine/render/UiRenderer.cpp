/*
 * Turns a world's laid-out UI elements into picture and text calls on a Draw2D. Render refreshes
 * the layout when asked to or when it no longer holds, maps images to the buttons that drive them,
 * then walks the elements in order with a stack of clips that follows their depth. Wrapped text
 * comes from a cache kept between calls, since breaking a text measures it again for each word
 * added.
 */
#include "engine/render/UiRenderer.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Draw2D.h"
#include "engine/render/PictureLibrary.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiLayout.h"

namespace engine::render {
namespace {

// Flips from a y that grows upwards to one that grows downwards: on a screen 1080 high, an element
// at y 100 with height 50 gets its top at 930.
Rect2D TopLeft(const ui::UiElement& e, int screen_height) {
  return {e.x, static_cast<float>(screen_height) - (e.y + e.height), e.width, e.height};
}

PictureRef PictureOf(const ui::Sprite& s) {
  if (s.picture) return s.picture;
  return s.name.empty() ? nullptr : PictureLibrary::Load(s.name);
}

Color Faded(Color c, float alpha) {
  c.a *= alpha;
  return c;
}

// Whether `line` leaves bold on, starting with `bold`.
bool BoldAfter(const std::string& line, bool bold) {
  // Both tags are matched exactly, in lower case; the last one on the line decides.
  for (size_t i = line.find('<'); i != std::string::npos; i = line.find('<', i + 1)) {
    if (line.compare(i, 3, "<b>") == 0) bold = true;
    if (line.compare(i, 4, "</b>") == 0) bold = false;
  }
  return bold;
}

}  // namespace

std::string UiRenderer::Wrap(Draw2D& d, const std::string& text, const std::string& font, int size,
                             bool rich, float width) {
  std::string out;
  bool bold = false;
  size_t start = 0;
  while (true) {
    size_t nl = text.find('\n', start);
    std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    // A line inside a bold run opened earlier has no tag of its own, so one is put in front for
    // measuring alone; it never reaches the output.
    auto measure = [&](const std::string& s, bool b) {
      return static_cast<float>(d.TextWidth(rich && b ? "<b>" + s : s, font, size, false, rich));
    };
    if (measure(para, bold) <= width) {
      out += para;
      bold = rich && BoldAfter(para, bold);
    } else {
      std::string line;
      bool line_bold = bold;
      size_t pos = 0;
      // With room for five letters of equal width, "aa bb cc" grows to "aa bb", then "cc"
      // overflows and starts the next line.
      while (pos <= para.size()) {
        size_t sp = para.find(' ', pos);
        std::string word = para.substr(pos, sp == std::string::npos ? std::string::npos : sp - pos);
        std::string candidate = line.empty() ? word : line + " " + word;
        if (line.empty() || measure(candidate, line_bold) <= width) {
          line = candidate;
        } else {
          out += line + "\n";
          // Must read the finished line before the next word replaces it.
          line_bold = rich && BoldAfter(line, line_bold);
          line = word;
        }
        if (sp == std::string::npos) break;
        pos = sp + 1;
      }
      out += line;
      bold = rich && BoldAfter(line, line_bold);
    }
    if (nl == std::string::npos) break;
    out += '\n';
    start = nl + 1;
  }
  return out;
}

const std::string& UiRenderer::Wrapped(Draw2D& d, const std::string& text, const std::string& font,
                                       int size, bool rich, float width) {
  // The zero bytes keep neighbouring parts apart. Width counts in whole pixels, so 199.8 and 200.3
  // share an entry.
  std::string key = text;
  key += '\0';
  key += font + '\0' + std::to_string(size) + '\0' + std::to_string(std::lround(width)) +
         (rich ? "r" : "p");
  auto it = wrapped_.find(key);
  if (it != wrapped_.end()) return it->second;
  // Texts that change every frame (clocks, counters) would grow this without end.
  if (wrapped_.size() > 4096) wrapped_.clear();
  // The reference lasts until the cache is next cleared, so callers should copy the text, as
  // Render does.
  return wrapped_[key] = Wrap(d, text, font, size, rich, width);
}

void UiRenderer::Render(World& world, Draw2D& d, int screen_width, int screen_height,
                        bool lay_out) {
  if (lay_out || !layout_.Holds(world, screen_width, screen_height))
    layout_.Update(world, screen_width, screen_height);
  const std::vector<ui::UiElement>& elements = layout_.elements();
  // Images that a button shows its state on.
  std::unordered_map<const ui::Image*, const ui::Button*> states;
  // Needs a pass of its own, as a button may come later in the list than its image. If two buttons
  // share an image, the later one wins.
  for (const ui::UiElement& e : elements) {
    for (const ui::Button* b : e.object->GetComponents<ui::Button>()) {
      if (const ui::Image* target = b->targetGraphic.get()) states[target] = b;
    }
  }
  // A carousel or a scroll view shows its content only inside its own rectangle.
  std::vector<int> clip_depths;
  int canvas = -1;
  for (const ui::UiElement& e : elements) {
    // With a clip opened at depth 2, an element at depth 3 stays inside and the next one at depth
    // 2 closes it. `canvas` still holds the previous element's canvas here.
    while (!clip_depths.empty() && (e.depth <= clip_depths.back() || e.canvas != canvas)) {
      d.PopClip();
      clip_depths.pop_back();
    }
    canvas = e.canvas;
    Rect2D rect = TopLeft(e, screen_height);
    if (e.clips) {
      d.PushClip(rect);
      clip_depths.push_back(e.depth);
    }
    // Comes after the clip is pushed, so an element that draws nothing itself still clips its
    // descendants.
    if (e.alpha <= 0 || e.width <= 0 || e.height <= 0) continue;
    for (const auto& c : e.object->components()) {
      if (!c->enabled()) continue;
      if (auto* image = GameObject::As<ui::Image>(c.get())) {
        Image2D im;
        im.rect = rect;
        auto it = states.find(image);
        im.picture = PictureOf(it != states.end() ? it->second->CurrentSprite() : image->sprite);
        im.color = Faded(image->color, e.alpha);
        im.preserve_aspect = image->preserveAspect;
        if (image->type == ui::Image::Type::kFilled) {
          im.fill.method = image->fillMethod == ui::Image::FillMethod::kRadial360
                               ? FillMethod::kRadial360
                               : FillMethod::kHorizontal;
          im.fill.amount = image->fillAmount();
        }
        d.DrawImage(std::move(im));
      } else if (auto* raw = GameObject::As<ui::RawImage>(c.get())) {
        Image2D im;
        im.rect = rect;
        im.picture = PictureOf(raw->texture);
        im.color = Faded(raw->color, e.alpha);
        d.DrawImage(std::move(im));
      } else if (auto* text = GameObject::As<ui::Text>(c.get())) {
        if (text->text.empty()) continue;
        // A font size of 24 at scale 0.5 gives 12; the floor of 1 keeps tiny scales from rounding
        // to zero.
        int size = std::max(1, static_cast<int>(std::lround(text->fontSize * e.scale_y)));
        TextBlock block;
        block.text = text->wrap ? Wrapped(d, text->text, text->font, size, text->richText, e.width)
                                : text->text;
        block.font = text->font;
        block.size = size;
        block.color = Faded(text->color, e.alpha);
        block.alignment = text->alignment;
        block.rich_text = text->richText;
        block.rect = rect;
        d.DrawText(std::move(block));
      }
    }
  }
  // Closes clips still open after the last element, so pushes and pops balance.
  for (size_t i = 0; i < clip_depths.size(); ++i) d.PopClip();
}

}  // namespace engine::render
