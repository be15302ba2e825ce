#pragma once

#include <map>
#include <string>

#include "engine/core/Picture.h"

namespace engine::render {

// Built-in pictures by resource name: "UI/panel" is assets/resources/UI/panel.png. A name
// that does not load is logged once and gives no picture, so a layout with a missing
// picture still draws everything else.
class PictureLibrary {
 public:
  static PictureRef Load(const std::string& name);
  // Forgets the pictures (those still shown stay alive through their users).
  static void Clear();
  static size_t size();
};

}  // namespace engine::render
