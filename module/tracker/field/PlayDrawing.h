#pragma once

// What the field shows for one classified play, as plain data: the kind of play, its
// banner, the direction of play and the ordered steps that draw it. Deciding it touches no
// scene object (PlayClassification.h); PlayPainter.h applies it to the field.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/Math.h"

namespace kiln {

// The branch a play's type code chose.
enum class PlayKind { kUnknown, kTurnover, kKick, kPass, kRun };

// The pieces of the play lines a step moves or shows.
enum class FieldPiece {
  kPointA,
  kPointB,
  kPointC,
  kLastPointB,
  kTouchDownLeft,
  kTouchDownRight,
};

// The three ways the play lines draw a play.
enum class LineKind { kCurved, kDotted, kStraight };

namespace step {

// Removes the chart's lines and markers beyond `x` against `direction`.
struct Prune {
  float x = 0;
  int direction = 0;
};
// Removes the whole drive chart.
struct ClearChart {};
// Moves the first-down line to `x` and animates it.
struct DownLine {
  float x = 0;
};
// Moves the line of scrimmage to `x` and animates it.
struct ScrimmageLine {
  float x = 0;
};
// Sets a piece's local position.
struct Place {
  FieldPiece piece = FieldPiece::kPointA;
  engine::Vec3 at;
};
struct Show {
  FieldPiece piece = FieldPiece::kPointA;
};
// The start marker back at its rest scale.
struct ResetStart {};
// The start marker's colour, six hexadecimal digits.
struct ColorStart {
  std::string color;
};
// A line from the start point: curved and dotted ones end at point B, straight ones at C.
struct Line {
  LineKind kind = LineKind::kCurved;
  std::string color;
  bool isPass = false;       // curved and dotted lines: the flat pass arc
  bool deletelater = false;  // straight lines: gone at the next play's reset
};
// A white marker copied from point C at the world position of `at`; shown when `shown`,
// otherwise as shown as point C is.
struct Marker {
  FieldPiece at = FieldPiece::kPointA;
  bool shown = false;
};

}  // namespace step

using FieldStep =
    std::variant<step::Prune, step::ClearChart, step::DownLine, step::ScrimmageLine, step::Place,
                 step::Show, step::ResetStart, step::ColorStart, step::Line, step::Marker>;

struct PlayDrawing {
  PlayKind kind = PlayKind::kUnknown;
  // The field x of the spot.
  float actualYardValue = 0;
  // The direction of play for the blackboard: -1 home toward -x, +1 away toward +x, 0 none.
  int leftRight = 0;
  // What the view remembers for the next play's pruning; `lastLeftRight` is left as it was
  // when empty.
  float lastYardValue = 0;
  std::optional<int> lastLeftRight;
  // The play-type banner; empty leaves the banner that is up.
  std::optional<std::string> banner;
  // In the order they are applied: a later step sees what an earlier one moved.
  std::vector<FieldStep> steps;
};

// One head-shot card to show.
struct HeadShot {
  std::string shortName;
  std::string imageUrl;
};

}  // namespace kiln
