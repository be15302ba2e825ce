#pragma once

// Watching a play being drawn: what each applied step left on the field, told to an
// observer as it happens (the play trace is one).

#include <string>
#include <variant>

#include "engine/core/Math.h"
#include "module/tracker/field/PlayDrawing.h"

namespace kiln {

namespace drawn {

// A line drawn from `start` to `end`, world positions at the moment it was drawn.
struct Line {
  step::Line line;
  engine::Vec3 start;
  engine::Vec3 end;
};
// A marker dropped on the chart: its local x and whether it is shown.
struct Marker {
  float x = 0;
  bool shown = false;
};
// What a prune or a clearing removed from the chart.
struct Deleted {
  int markers = 0;
  int lines = 0;
};

}  // namespace drawn

// What a step changed that an observer hears of; a step that only moved or showed a piece
// tells nothing (the piece's final place is on the field to read).
using FieldChange = std::variant<std::monostate, drawn::Line, drawn::Marker, drawn::Deleted>;

class PlayObserver {
 public:
  virtual ~PlayObserver() = default;
  // The drawing about to be applied.
  virtual void Classified(const PlayDrawing& drawing) = 0;
  // After each step that changed the chart or drew a line.
  virtual void Drawn(const FieldChange& change) = 0;
  // After a head-shot card was put up.
  virtual void CardShown(const HeadShot& player) = 0;
};

}  // namespace kiln
