#pragma once

// Writing to the panels' elements: an element that the layout left out, or that is gone,
// is skipped, so one missing piece never stops the rest of an update.

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Text.h"

namespace kiln::panels {

inline void SetText(const engine::Ref<engine::ui::Text>& element, const std::string& value) {
  if (engine::ui::Text* text = element.get()) text->text = value;
}

inline std::string TextOf(const engine::Ref<engine::ui::Text>& element) {
  engine::ui::Text* text = element.get();
  return text ? text->text : std::string();
}

inline void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
  if (engine::GameObject* go = object.get()) go->SetActive(shown);
}

// The object an element sits on.
template <class T>
void SetShown(const engine::Ref<T>& element, bool shown) {
  if (T* c = element.get()) c->gameObject()->SetActive(shown);
}

}  // namespace kiln::panels
