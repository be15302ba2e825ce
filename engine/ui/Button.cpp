/*
 * Decides whether a click counts, runs its handlers, and picks the sprite to show. State is
 * derived on demand from the pointer and selection flags and from interactability, so a change in
 * a group above takes effect at the next query.
 */
#include "engine/ui/Button.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/CanvasGroup.h"

namespace engine::ui {

void Button::Awake() {
  // A target set beforehand is kept; only an unset one falls back to this object's own image.
  if (!targetGraphic) targetGraphic = GetComponent<Image>();
}

bool Button::IsInteractable() const {
  return interactable && isActiveAndEnabled() && CanvasGroup::EffectiveInteractable(*gameObject());
}

void Button::Press() {
  if (!IsInteractable()) return;
  Log("Button pressed: " + gameObject()->Path());
  // Bindings may destroy this button; copy what is needed first.
  auto bindings = onClick;
  auto callbacks = onClickCallbacks;
  for (const Binding& b : bindings) b.Invoke();
  callbacks();
}

void Button::SetPointerState(bool hovered, bool pressed) {
  hovered_ = hovered;
  pressed_ = pressed;
}

// The order of the tests is the priority: a button both hovered and pressed reports kPressed.
Button::State Button::state() const {
  if (!IsInteractable()) return State::kDisabled;
  if (pressed_) return State::kPressed;
  if (hovered_) return State::kHighlighted;
  if (selected_) return State::kSelected;
  return State::kNormal;
}

Sprite Button::CurrentSprite() const {
  Image* image = targetGraphic.get();
  Sprite normal = image ? image->sprite : Sprite{};
  const Sprite* s = nullptr;
  switch (state()) {
    case State::kNormal:
      return normal;
    case State::kHighlighted:
      s = &highlightedSprite;
      break;
    case State::kPressed:
      s = &pressedSprite;
      break;
    case State::kSelected:
      s = &selectedSprite;
      break;
    case State::kDisabled:
      s = &disabledSprite;
      break;
  }
  // Never null here: kNormal has returned, and each other state set it.
  return s->empty() ? normal : *s;
}

}  // namespace engine::ui
