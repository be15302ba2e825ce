#pragma once

#include <string>

#include "engine/core/FieldCodec.h"
#include "engine/core/Picture.h"

namespace engine::ui {

// A picture with a name. Layouts name a packaged picture by resource path ("UI/back"); code
// sets pictures it downloaded or drew. The renderer loads a named picture when it first
// draws it.
struct Sprite {
  std::string name;
  PictureRef picture;

  bool empty() const { return name.empty() && !picture; }
  bool operator==(const Sprite& o) const { return name == o.name && picture == o.picture; }
};

}  // namespace engine::ui

namespace engine {
template <>
struct FieldCodec<ui::Sprite> {
  static void Read(const nlohmann::json& j, ui::Sprite& v, LoadContext& ctx) {
    if (!j.is_string() && !j.is_null()) ctx.Fail("expected a sprite name");
    v = {};
    if (j.is_string()) v.name = j.get<std::string>();
  }
  static nlohmann::json Write(const ui::Sprite& v, const SaveContext& ctx) {
    if (!v.name.empty()) return v.name;
    // A copy does not carry pictures set by code; it shows none until code sets one.
    if (v.picture && ctx.mode == SaveContext::Mode::kPaths) {
      return "<picture " + std::to_string(v.picture->width) + "x" +
             std::to_string(v.picture->height) + ">";
    }
    return nullptr;
  }
};
}  // namespace engine
