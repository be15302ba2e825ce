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
  for (engine::Transform* t = &object.transform(); t; t = t->parent()) {
    if (auto* canvas = t->gameObject()->GetComponent<engine::ui::Canvas>()) {
      return engine::ui::UiLayout::CanvasScale(*canvas, width, height);
    }
  }
  return 1;
}

}  // namespace

void RoomForStats::Update() {
  engine::GameObject* panel = StatsPanel.get();
  auto* rect = panel ? panel->GetComponent<engine::ui::RectTransform>() : nullptr;
  if (!rect) return;
  if (!took_) {
    took_ = true;
    for (const engine::Ref<engine::GameObject>& ref : Beside) {
      engine::GameObject* go = ref.get();
      auto* box = go ? go->GetComponent<engine::ui::RectTransform>() : nullptr;
      if (box) laid_.push_back({ref, box->anchorMin, box->anchorMax, go->transform().localScale});
    }
  }
  const int w = engine::app::Screen::width();
  const int h = engine::app::Screen::height();
  const float units = ScaleOf(*panel, w, h);
  const panels::StatsRoom room = panels::StatsRoom::For(
      panels::StatsRoom::OpenFraction(rect->anchoredPosition.x, rect->sizeDelta.x),
      reach * units, headerBand * units, w, h);
  if (engine::render::SceneCamera* camera = FieldCamera.get()) {
    camera->rect = {0, room.viewportY, room.scale, room.scale};
  }
  for (const Laid& laid : laid_) {
    engine::GameObject* go = laid.object.get();
    auto* box = go ? go->GetComponent<engine::ui::RectTransform>() : nullptr;
    if (!box) continue;
    box->anchorMin.x = laid.anchorMin.x * room.scale;
    box->anchorMax.x = laid.anchorMax.x * room.scale;
    go->transform().localScale = {laid.scale.x * room.scale, laid.scale.y * room.scale,
                                  laid.scale.z};
  }
}

}  // namespace kiln
