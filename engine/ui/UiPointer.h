#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/UiElement.h"
#include "engine/ui/UiLayout.h"

namespace engine {
class World;
}

namespace engine::ui {

class Button;
class ScrollRect;
class SnappingCarousel;

// The mouse (or a finger) over the UI. The platform queues what happened since the last
// frame; Update plays it against the layout on the screen: the one the last drawn frame
// made, when it is shared with the drawing pass and still holds, else one of its own. The
// top-most element that catches the pointer decides, and a press that is released on the
// same interactable button clicks it. What a click changes is hit from the next frame on.
// A press that moves past the drag threshold over a carousel swipes it instead, and over a
// scroll view moves its list.
//
// Points are screen pixels with the origin bottom-left.
class UiPointer {
 public:
  static constexpr float kDragThreshold = 10;

  UiPointer() : layout_(&own_layout_) {}
  // Shares the drawing pass's layout, which must outlive the pointer.
  explicit UiPointer(UiLayout* layout) : layout_(layout ? layout : &own_layout_) {}
  UiPointer(const UiPointer&) = delete;
  UiPointer& operator=(const UiPointer&) = delete;

  void Move(Vec2 p) { queue_.push_back({Kind::kMove, p}); }
  void Down(Vec2 p) { queue_.push_back({Kind::kDown, p}); }
  void Up(Vec2 p) { queue_.push_back({Kind::kUp, p}); }
  // The pointer left the window: nothing is hovered any more.
  void Leave() { queue_.push_back({Kind::kLeave, {}}); }

  void Update(World& world, int screen_width, int screen_height);

  Vec2 position() const { return pos_; }
  bool down() const { return down_; }
  // The button the pointer is over, when a click would reach it.
  Button* hovered() const;

 private:
  enum class Kind { kMove, kDown, kUp, kLeave };
  struct Event {
    Kind kind;
    Vec2 p;
  };
  Button* ButtonAt(Vec2 p, const UiElement** hit) const;
  void SetHovered(Button* b);

  std::vector<Event> queue_;
  UiLayout own_layout_;
  UiLayout* layout_;
  std::uint64_t seen_builds_ = 0;  // the layout's count when this pointer last used it
  Vec2 pos_;
  bool inside_ = false;
  bool down_ = false;
  Vec2 down_pos_;
  Vec2 last_pos_;
  float drag_scale_ = 1;
  bool dragging_ = false;
  Ref<Button> hovered_;
  Ref<Button> pressed_;
  Ref<Button> selected_;
  Ref<SnappingCarousel> carousel_;
  Ref<ScrollRect> scroll_;
};

}  // namespace engine::ui
