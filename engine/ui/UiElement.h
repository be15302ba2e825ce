#pragma once

#include "engine/core/Object.h"

namespace engine {
class GameObject;
}

namespace engine::ui {

class RectTransform;

// One shown UI object as laid out for this frame.
struct UiElement {
  GameObject* object = nullptr;
  ObjectId object_id;                   // tells whether `object` still exists after the frame
  const RectTransform* rect = nullptr;  // null: the object takes its parent's rectangle
  // The rectangle on the screen in pixels, origin bottom-left.
  float x = 0, y = 0, width = 0, height = 0;
  // Screen pixels per layout unit here (canvas scale times every scale on the way down).
  float scale_x = 1, scale_y = 1;
  float alpha = 1;  // product of the groups above and on the object
  bool interactable = true;
  bool blocks_raycasts = true;
  bool raycast_target = false;  // it has a graphic that catches the pointer
  int canvas = 0;               // index of its canvas in draw order
  int depth = 0;                // 0 for the canvas, one more for each level below

  // Inside a carousel or a scroll view only the part within its rectangle shows and is hit.
  bool clips = false;  // this element is such a carousel or scroll view
  bool clipped = false;
  float clip_x0 = 0, clip_y0 = 0, clip_x1 = 0, clip_y1 = 0;

  bool Contains(float px, float py) const {
    if (clipped && (px < clip_x0 || px >= clip_x1 || py < clip_y0 || py >= clip_y1)) return false;
    return px >= x && px < x + width && py >= y && py < y + height;
  }
};

}  // namespace engine::ui
