#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Task.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MaterialAsset.h"

namespace kiln {

// Draws the path of the play on screen and keeps the drive chart: lines and markers of
// earlier plays stay as children of this component's object (the play-line root) until a
// rule or a reset removes them. Points are world positions of the field frame (x along the
// field, y up, z across).
class PlayLine : public engine::Component {
 public:
  static constexpr float kLineWidth = 0.65f;
  static constexpr float kHistoryLineWidth = 0.6f;
  static constexpr float kPassHeight = 3.0f;
  static constexpr float kHighHeight = 10.0f;
  static constexpr float kStraightStep = 0.025f;

  engine::Ref<engine::GameObject> PlayPointA;
  engine::Ref<engine::GameObject> PlayPointB;
  engine::Ref<engine::GameObject> PlayPointC;
  engine::Ref<engine::GameObject> lastPlayPointB;
  engine::Ref<engine::GameObject> TouchDownLeft;
  engine::Ref<engine::GameObject> TouchDownRight;
  engine::render::MaterialRef LineMaterial;
  engine::render::MaterialRef PenaltyLineMaterial;
  engine::render::MaterialRef DottedLineMaterial;
  engine::Ref<engine::GameObject> _stline;
  engine::Ref<engine::GameObject> _cdline;
  std::int32_t numberOfPoints = 70;
  engine::Vec3 _v0;
  engine::Vec3 _v1;
  std::string _hexColor;

  void DrawCurvedLine(const std::string& hexColor, bool isPass);
  void DrawCurvedDottedLine(const std::string& hexColor, bool isPass);
  void DrawStraightLine(const std::string& hexColor, bool deletelater);
  // The remembered pass segment as a lasting straight line.
  void DrawStraightLine();
  void DrawStraightLineForPenaltyGaps();
  void ResetLines();
  void DeleteLineData();
  void DeleteLines(float actualYardValue, int leftRight);
  void DeleteAllLines();

  engine::Task AnimateCurveLine(engine::Vec3 p0, engine::Vec3 p1, engine::Vec3 p2,
                                engine::Ref<engine::render::LineRenderer> lr);
  engine::Task AnimateStraightLine(engine::Vec3 posA, engine::Vec3 posB,
                                   engine::Ref<engine::render::LineRenderer> lr);

  static void Declare(engine::Declaration<PlayLine>& d) {
    d.Field("PlayPointA", &PlayLine::PlayPointA)
        .Field("PlayPointB", &PlayLine::PlayPointB)
        .Field("PlayPointC", &PlayLine::PlayPointC)
        .Field("lastPlayPointB", &PlayLine::lastPlayPointB)
        .Field("TouchDownLeft", &PlayLine::TouchDownLeft)
        .Field("TouchDownRight", &PlayLine::TouchDownRight)
        .Field("LineMaterial", &PlayLine::LineMaterial)
        .Field("PenaltyLineMaterial", &PlayLine::PenaltyLineMaterial)
        .Field("DottedLineMaterial", &PlayLine::DottedLineMaterial)
        .Field("_stline", &PlayLine::_stline)
        .Field("_cdline", &PlayLine::_cdline)
        .Field("numberOfPoints", &PlayLine::numberOfPoints)
        .Field("_v0", &PlayLine::_v0)
        .Field("_v1", &PlayLine::_v1)
        .Field("_hexColor", &PlayLine::_hexColor);
    d.Operation("DrawStraightLine", static_cast<void (PlayLine::*)()>(&PlayLine::DrawStraightLine))
        .Operation("DrawStraightLineForPenaltyGaps", &PlayLine::DrawStraightLineForPenaltyGaps)
        .Operation("ResetLines", &PlayLine::ResetLines)
        .Operation("DeleteLineData", &PlayLine::DeleteLineData)
        .Operation("DeleteAllLines", &PlayLine::DeleteAllLines);
  }

 private:
  void DrawCurve(const std::string& hexColor, bool isPass, bool dotted);
  void ClearPlay();
  // The working line's renderer, or null with a log line when there is no working line
  // (a draw that did not follow ResetLines).
  engine::render::LineRenderer* WorkingRenderer(const engine::Ref<engine::GameObject>& line,
                                                const char* what);
  void RemoveChartChildren(float x, int direction, bool all);

  // The growth of the current curve. A second curve for the same play stops the first, so
  // only one task writes the working curve.
  engine::TaskHandle curve_task_;
};

}  // namespace kiln
