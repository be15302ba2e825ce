#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace kiln {

// The box behind a line of text, drawn only while the text says something: a banner or a
// description with nothing in it leaves no empty dark box over the field. The object itself
// stays shown, so whoever shows and hides it keeps doing so.
class TextBackdrop : public engine::Component {
 public:
  engine::Ref<engine::ui::Image> backdrop;  // the box
  engine::Ref<engine::ui::Text> label;      // the text it sits behind

  void Update() override;

  static void Declare(engine::Declaration<TextBackdrop>& d) {
    d.Field("backdrop", &TextBackdrop::backdrop).Field("label", &TextBackdrop::label);
  }
};

}  // namespace kiln
