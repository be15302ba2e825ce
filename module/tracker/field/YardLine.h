#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Tween.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/MaterialAsset.h"
#include "engine/ui/Image.h"

namespace kiln {

// One of the two yard lines across the field: the line of scrimmage (tag "ScrimmageLine")
// or the first-down line (tag "DownLine"). Its x in the field frame is its place on the
// field; `LineObject`'s z scale is its length across (0 hidden, 3.25 full).
class YardLine : public engine::Component {
 public:
  static constexpr float kFullLength = 3.25f;
  static constexpr float kTweenSeconds = 1.0f;

  engine::Ref<engine::GameObject> SideLine1;
  engine::Ref<engine::GameObject> SideLine2;
  engine::Ref<engine::GameObject> PlayDownData;
  engine::render::MaterialRef LineMaterial;
  engine::Ref<engine::GameObject> LineObject;
  engine::Ref<engine::ui::Image> PlayDownBGColor;
  engine::Color color = engine::Color::White();
  engine::Ref<engine::GameObject> _stline;

  void Start() override;

  void AnimateScrimmageLine();
  void AnimateDownLine();
  // Shrinks the line away; the play lines call this when they reset.
  void HideLine();
  void DrawStraightLine(float width);
  void RotatePlayDownLeft();
  void RotatePlayDownRight();
  void UpdatePlayDownColor(const std::string& color);

  static void Declare(engine::Declaration<YardLine>& d) {
    d.Field("SideLine1", &YardLine::SideLine1)
        .Field("SideLine2", &YardLine::SideLine2)
        .Field("PlayDownData", &YardLine::PlayDownData)
        .Field("LineMaterial", &YardLine::LineMaterial)
        .Field("LineObject", &YardLine::LineObject)
        .Field("PlayDownBGColor", &YardLine::PlayDownBGColor)
        .Field("color", &YardLine::color)
        .Field("_stline", &YardLine::_stline);
    d.Operation("AnimateScrimmageLine", &YardLine::AnimateScrimmageLine)
        .Operation("AnimateDownLine", &YardLine::AnimateDownLine)
        .Operation("DrawStraightLine", &YardLine::DrawStraightLine)
        .Operation("RotatePlayDownLeft", &YardLine::RotatePlayDownLeft)
        .Operation("RotatePlayDownRight", &YardLine::RotatePlayDownRight)
        .Operation("UpdatePlayDownColor", &YardLine::UpdatePlayDownColor);
  }

 private:
  void TweenLength(float to);

  // The running grow or shrink, replaced by the next one so that only one drives the scale.
  engine::TweenHandle length_tween_;
};

}  // namespace kiln
