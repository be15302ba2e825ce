#pragma once

#include <vector>

#include "engine/core/Binding.h"
#include "engine/core/Component.h"
#include "engine/core/Notification.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Image.h"

namespace engine::ui {

// A clickable element. Its target image shows the sprite of its state; a click calls the
// layout's bound operations in order, then the callbacks code added.
class Button : public Component {
 public:
  enum class State { kNormal, kHighlighted, kPressed, kSelected, kDisabled };

  bool interactable = true;
  Ref<Image> targetGraphic;
  Sprite highlightedSprite;
  Sprite pressedSprite;
  Sprite selectedSprite;
  Sprite disabledSprite;
  std::vector<Binding> onClick;
  Notification<> onClickCallbacks;

  void Awake() override;

  // True when a click would reach it: shown, enabled, interactable, and every group above
  // it interactable.
  bool IsInteractable() const;
  // A completed click (pointer or scripted press). Ignored when not interactable.
  void Press();

  // Pointer state, set by the input pass.
  void SetPointerState(bool hovered, bool pressed);
  void SetSelected(bool selected) { selected_ = selected; }
  State state() const;
  // The sprite the target image shows now: its own sprite in the normal state, and in a
  // state whose sprite is not set.
  Sprite CurrentSprite() const;

  static void Declare(Declaration<Button>& d) {
    d.Field("interactable", &Button::interactable)
        .Field("targetGraphic", &Button::targetGraphic)
        .Field("highlightedSprite", &Button::highlightedSprite)
        .Field("pressedSprite", &Button::pressedSprite)
        .Field("selectedSprite", &Button::selectedSprite)
        .Field("disabledSprite", &Button::disabledSprite)
        .Field("onClick", &Button::onClick);
  }

 private:
  bool hovered_ = false;
  bool pressed_ = false;
  bool selected_ = false;
};

}  // namespace engine::ui
