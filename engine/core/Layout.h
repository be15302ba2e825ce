#pragma once

// Scene and template layouts as JSON:
//
//   {"objects": [
//     {"name": "Canvas", "tag": "Untagged", "active": true,
//      "position": [0, 0, 0], "rotation": [0, 0, 0], "scale": [1, 1, 1],
//      "components": [{"type": "CanvasGroup", "enabled": true, "fields": {"alpha": 1}}],
//      "children": [ ... ]}]}
//
// "rotation" is Euler angles in degrees. A reference field names another object by its path
// from a root ("Canvas/WarningPanel"); a component reference takes that object's first
// component of the field's type. References may point forward and into other objects
// already in the world. A bad layout fails as a whole with a LayoutError naming the file,
// the object and the field, and leaves nothing behind. An entry {"include": "field.json"}
// stands for the objects of another layout file beside this one (the tracker scene takes
// its field this way), resolved together with the rest.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/LayoutContext.h"

namespace engine {

class GameObject;
class Transform;

class Layout {
 public:
  // The deepest nesting of objects a layout may have, counted from the top level of the
  // layout (1) to its innermost child; deeper layouts are refused with a LayoutError.
  static constexpr int kMaxDepth = 256;

  // Creates the layout's objects under `parent` (roots when null) and runs their creation
  // and enable hooks. Returns the top-level objects created.
  static std::vector<GameObject*> Load(const nlohmann::json& doc, const std::string& file,
                                       Transform* parent = nullptr);
  static std::vector<GameObject*> LoadFile(const std::filesystem::path& file,
                                           Transform* parent = nullptr);

  // One object with its children, in the layout form.
  static nlohmann::json Save(const GameObject& object, const SaveContext& ctx);

  // What a dump shows of one object: the layout form plus shown-ness and world position.
  static nlohmann::json Dump(const GameObject& object);
};

}  // namespace engine
