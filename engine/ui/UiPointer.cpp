#include "engine/ui/UiPointer.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/SnappingCarousel.h"
#include "engine/ui/UiLayout.h"

namespace engine::ui {

Button* UiPointer::hovered() const { return hovered_.get(); }

Button* UiPointer::ButtonAt(Vec2 p, const UiElement** hit) const {
  const UiElement* e = UiLayout::Raycast(layout_->elements(), p);
  if (hit) *hit = e;
  if (!e) return nullptr;
  // The first button on the way up takes the pointer, whether or not it can be clicked:
  // a button that is switched off still swallows the click.
  Button* b = e->object->GetComponentInParent<Button>();
  return b && e->interactable && b->IsInteractable() ? b : nullptr;
}

void UiPointer::SetHovered(Button* b) {
  Button* old = hovered_.get();
  if (old && old != b) old->SetPointerState(false, false);
  hovered_ = b;
  if (b) b->SetPointerState(true, down_ && pressed_.get() == b);
  if (Button* p = pressed_.get(); p && p != b) p->SetPointerState(false, false);
}

void UiPointer::Update(World& world, int screen_width, int screen_height) {
  // Nothing to play and nothing hovered: no layout needed.
  if (queue_.empty() && !inside_ && !down_) {
    SetHovered(nullptr);
    return;
  }
  // The drawing pass laid out since the last update: that is what is on the screen.
  if (layout_->builds() == seen_builds_ || !layout_->Holds(world, screen_width, screen_height))
    layout_->Update(world, screen_width, screen_height);
  seen_builds_ = layout_->builds();
  auto queue = std::move(queue_);
  queue_.clear();
  for (const Event& ev : queue) {
    switch (ev.kind) {
      case Kind::kMove: {
        pos_ = ev.p;
        inside_ = true;
        SnappingCarousel* c = carousel_.get();
        ScrollRect* scroll = scroll_.get();
        if (down_ && (c || scroll)) {
          float dist = std::hypot(ev.p.x - down_pos_.x, ev.p.y - down_pos_.y);
          if (!dragging_ && dist > kDragThreshold) {
            dragging_ = true;
            if (c) c->OnBeginDrag();
            // The drag starts where the press was, so nothing of the move is lost.
            last_pos_ = down_pos_;
          }
          if (dragging_) {
            if (c) c->OnDrag((ev.p.x - last_pos_.x) / drag_scale_);
            if (scroll) scroll->OnDrag((ev.p.y - last_pos_.y) / drag_scale_);
            last_pos_ = ev.p;
          }
        }
        break;
      }
      case Kind::kDown: {
        pos_ = down_pos_ = last_pos_ = ev.p;
        inside_ = true;
        down_ = true;
        dragging_ = false;
        const UiElement* hit = nullptr;
        Button* b = ButtonAt(ev.p, &hit);
        pressed_ = b;
        carousel_ = nullptr;
        scroll_ = nullptr;
        if (hit) {
          auto* c = hit->object->GetComponentInParent<SnappingCarousel>();
          if (c && c->isActiveAndEnabled() && hit->interactable) {
            carousel_ = c;
            drag_scale_ = hit->scale_x > 0 ? hit->scale_x : 1;
          }
          auto* scroll = hit->object->GetComponentInParent<ScrollRect>();
          if (!c && scroll && scroll->isActiveAndEnabled() && hit->interactable) {
            scroll_ = scroll;
            drag_scale_ = hit->scale_y > 0 ? hit->scale_y : 1;
          }
        }
        if (Button* s = selected_.get(); s && s != b) {
          s->SetSelected(false);
          selected_ = nullptr;
        }
        break;
      }
      case Kind::kUp: {
        pos_ = ev.p;
        Button* pressed = pressed_.get();
        bool was_drag = dragging_;
        down_ = false;
        dragging_ = false;
        pressed_ = nullptr;
        if (SnappingCarousel* c = carousel_.get(); c && was_drag) c->OnEndDrag();
        carousel_ = nullptr;
        scroll_ = nullptr;
        if (pressed) pressed->SetPointerState(false, false);
        if (!was_drag && pressed && ButtonAt(ev.p, nullptr) == pressed) {
          selected_ = pressed;
          pressed->SetSelected(true);
          pressed->Press();
          // A handler that destroyed objects on the spot leaves the layout naming them.
          if (!layout_->Holds(world, screen_width, screen_height))
            layout_->Update(world, screen_width, screen_height);
        }
        break;
      }
      case Kind::kLeave:
        inside_ = false;
        break;
    }
  }
  SetHovered(inside_ ? ButtonAt(pos_, nullptr) : nullptr);
}

}  // namespace engine::ui
