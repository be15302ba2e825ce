/*
 * Handles two visuals: LineObject, whose z scale is tweened to grow or shrink the line, and a
 * separate line renderer object that Start creates and DrawStraightLine stretches between the two
 * side objects. Both animate calls and the hide call share one tween helper. The down sign is
 * turned and coloured independently of either line.
 */
#include "module/tracker/field/YardLine.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/LineRenderer.h"
#include "module/tracker/field/HexToColor.h"

namespace kiln {

void YardLine::Start() {
  engine::GameObject* line = engine::World::Current().CreateGameObject("StraightLine");
  line->AddComponent<engine::render::LineRenderer>();
  // Hidden until DrawStraightLine has given it end points.
  line->SetActive(false);
  _stline = line;
}

void YardLine::AnimateScrimmageLine() { TweenLength(kFullLength); }

void YardLine::AnimateDownLine() { TweenLength(kFullLength); }

void YardLine::HideLine() { TweenLength(0.0f); }

void YardLine::TweenLength(float to) {
  engine::GameObject* line = LineObject.get();
  if (!line) return;
  length_tween_.Kill();
  length_tween_ = engine::TweenScaleZ(line->transform(), to, kTweenSeconds);
}

void YardLine::DrawStraightLine(float width) {
  engine::GameObject* line = _stline.get();
  engine::GameObject* a = SideLine1.get();
  engine::GameObject* b = SideLine2.get();
  // Checked before anything changes, so a failed draw leaves an earlier line as it was.
  if (!line || !a || !b) {
    engine::Log("Yard line has no side lines to draw between");
    return;
  }
  auto* renderer = line->GetComponent<engine::render::LineRenderer>();
  if (!renderer) return;
  engine::Vec3 from = a->transform().position();
  line->transform().SetPosition(from);
  renderer->SetMaterial(LineMaterial);
  renderer->startColor = renderer->endColor = color;
  renderer->startWidth = renderer->endWidth = width;
  renderer->SetPositions({from, b->transform().position()});
  line->SetActive(true);
}

// Half a turn about z; the right-hand version returns to no rotation at all, on any axis.
void YardLine::RotatePlayDownLeft() {
  if (engine::GameObject* sign = PlayDownData.get()) {
    sign->transform().SetLocalEulerAngles({0, 0, 180});
  }
}

void YardLine::RotatePlayDownRight() {
  if (engine::GameObject* sign = PlayDownData.get()) {
    sign->transform().localRotation = engine::Quat::Identity();
  }
}

// "#FF0000" reaches HexToColor as "FF0000"; empty text is handled apart because substr(1) on it
// would throw.
void YardLine::UpdatePlayDownColor(const std::string& text) {
  engine::ui::Image* background = PlayDownBGColor.get();
  if (!background) return;
  // The text carries a leading "#"; whatever the first character is, it is dropped.
  background->color =
      HexToColor(text.empty() ? std::string_view() : std::string_view(text).substr(1));
}

}  // namespace kiln
