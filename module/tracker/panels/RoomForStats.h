#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/SceneCamera.h"

namespace kiln {

// Makes room for the statistics panel while it is open or sliding: every frame it reads how
// far the panel is open and draws the field smaller on the left, and shrinks the boxes laid
// beside the field (the banner, the head-shot cards, the pre-game screen's content) into
// the same part of the screen, so the panel covers none of them.
class RoomForStats : public engine::Component {
 public:
  engine::Ref<engine::GameObject> StatsPanel;
  engine::Ref<engine::render::SceneCamera> FieldCamera;
  // Boxes beside the field; their horizontal anchors and scale follow the room.
  std::vector<engine::Ref<engine::GameObject>> Beside;
  // Two boxes in the camera's background colour, drawn first, that cover the screen the
  // smaller field leaves: the strip on the right and the one below the field.
  engine::Ref<engine::GameObject> SideFill;
  engine::Ref<engine::GameObject> BottomFill;
  // How far the open panel and its button reach in from the right edge, and the header
  // band the field is framed below, in units of the panel's canvas.
  float reach = 370;
  float headerBand = 100;

  void Update() override;

  static void Declare(engine::Declaration<RoomForStats>& d) {
    d.Field("StatsPanel", &RoomForStats::StatsPanel)
        .Field("FieldCamera", &RoomForStats::FieldCamera)
        .Field("Beside", &RoomForStats::Beside)
        .Field("SideFill", &RoomForStats::SideFill)
        .Field("BottomFill", &RoomForStats::BottomFill)
        .Field("reach", &RoomForStats::reach)
        .Field("headerBand", &RoomForStats::headerBand);
  }

 private:
  struct Laid {
    engine::Ref<engine::GameObject> object;
    engine::Vec2 anchorMin, anchorMax;
    engine::Vec3 scale;
  };
  // The boxes as the layout placed them, taken at the first frame.
  std::vector<Laid> laid_;
  bool took_ = false;
};

}  // namespace kiln
