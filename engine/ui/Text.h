/*
 * Holds the settings of a text element as plain data and declares each one under a string key;
 * nothing here measures or draws.
 */
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TextAnchor.h"
#include "engine/core/TypeRegistry.h"

namespace engine::ui {

// A text element. With richText, "<b>...</b>" marks bold runs; "\n" breaks lines.
class Text : public Component {
 public:
  std::string text;
  std::string font = "DejaVuSans";
  int fontSize = 24;
  Color color = Color::Black();
  TextAnchor alignment = TextAnchor::kUpperLeft;
  bool richText = true;
  bool wrap = true;
  // Off by default, so a label lets the pointer through to what lies behind; the layout's pointer
  // test reads it on enabled components.
  bool raycastTarget = false;

  static void Declare(Declaration<Text>& d) {
    d.Field("text", &Text::text)
        .Field("font", &Text::font)
        .Field("fontSize", &Text::fontSize)
        .Field("color", &Text::color)
        .Field("alignment", &Text::alignment)
        .Field("richText", &Text::richText)
        .Field("wrap", &Text::wrap)
        .Field("raycastTarget", &Text::raycastTarget);
  }
};

}  // namespace engine::ui
