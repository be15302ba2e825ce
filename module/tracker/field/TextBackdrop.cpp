/*
 * Each update enables the box only while its label exists and has text.
 */
#include "module/tracker/field/TextBackdrop.h"

namespace kiln {

void TextBackdrop::Update() {
  engine::ui::Image* box = backdrop.get();
  if (!box) return;
  const engine::ui::Text* text = label.get();
  const bool says_something = text && !text->text.empty();
  if (box->enabled() != says_something) box->SetEnabled(says_something);
}

}  // namespace kiln
