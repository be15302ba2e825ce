/*
 * Turns the panel's slide position into one scale and one vertical offset each frame, then writes
 * them to the field camera, the two fills and the boxes beside the field. StatsRoom does the
 * arithmetic. The boxes are always computed from their recorded layout, not from the last frame,
 * so the shrinking never compounds.
 */
#include "module/tracker/panels/RoomForStats.h"

#include "engine/app/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiLayout.h"
#include "module/tracker/panels/StatsRoom.h"

namespace kiln {

namespace {

// The canvas scale of the screen the object is drawn on.
float ScaleOf(engine::GameObject& object, int width, int height) {
  // The search starts at the object itself, so the nearest canvas wins.
  for (engine::Transform* t = &object.transform(); t; t = t->parent()) {
    if (auto* canvas = t->gameObject()->GetComponent<engine::ui::Canvas>()) {
      return engine::ui::UiLayout::CanvasScale(*canvas, width, height);
    }
  }
  return 1;
}

engine::ui::RectTransform* RectOf(const engine::Ref<engine::GameObject>& object) {
  engine::GameObject* go = object.get();
  return go ? go->GetComponent<engine::ui::RectTransform>() : nullptr;
}

}  // namespace

void RoomForStats::Update() {
  engine::GameObject* panel = StatsPanel.get();
  engine::ui::RectTransform* rect = RectOf(StatsPanel);
  // A rect implies a live panel object, so panel is not checked again below.
  if (!rect) return;
  // Recorded before the loop below first overwrites anchors and scale; a box that has no rect at
  // this moment is never resized.
  if (!took_) {
    took_ = true;
    for (const engine::Ref<engine::GameObject>& ref : Beside) {
      if (engine::ui::RectTransform* box = RectOf(ref)) {
        laid_.push_back({ref, box->anchorMin, box->anchorMax, ref->transform().localScale});
      }
    }
  }
  const int w = engine::app::Screen::width();
  const int h = engine::app::Screen::height();
  const float units = ScaleOf(*panel, w, h);
  const panels::StatsRoom room = panels::StatsRoom::For(
      panels::StatsRoom::OpenFraction(rect->anchoredPosition.x, rect->sizeDelta.x), reach * units,
      headerBand * units, w, h);
  if (engine::render::SceneCamera* camera = FieldCamera.get()) {
    camera->rect = {0, room.viewportY, room.scale, room.scale};
  }
  // Nothing draws there but these: the field's camera clears its own part of the screen only.
  if (auto* side = RectOf(SideFill)) {
    // At a scale of 0.75 this strip spans 0.75 to 1 of the width and the bottom box 0 to 0.75, so
    // they meet without overlapping.
    side->anchorMin = {room.scale, 0};
    side->anchorMax = {1, 1};
  }
  if (auto* bottom = RectOf(BottomFill)) {
    bottom->anchorMin = {0, 0};
    bottom->anchorMax = {room.scale, room.viewportY};
  }
  for (const Laid& laid : laid_) {
    engine::ui::RectTransform* box = RectOf(laid.object);
    if (!box) continue;
    engine::GameObject* go = laid.object.get();
    // Anchors shrink towards the left edge: at 0.75, a box laid from 0.2 to 0.6 now spans 0.15 to
    // 0.45. The vertical anchors stay as laid out.
    box->anchorMin.x = laid.anchorMin.x * room.scale;
    box->anchorMax.x = laid.anchorMax.x * room.scale;
    go->transform().localScale = {laid.scale.x * room.scale, laid.scale.y * room.scale,
                                  laid.scale.z};
  }
}

}  // namespace kiln
