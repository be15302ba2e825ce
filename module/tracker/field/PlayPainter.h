#pragma once

// Applies a classified play to the field: moves and shows the play lines' pieces, draws the
// lines, drops the markers, moves the yard lines and prunes the chart, step by step in the
// drawing's order, and tells an observer what each step left behind.

#include "module/tracker/field/PlayDrawing.h"
#include "module/tracker/field/PlayLine.h"
#include "module/tracker/field/PlayObserver.h"
#include "module/tracker/field/YardLine.h"

namespace kiln {

class PlayPainter {
 public:
  // The yard lines may be missing; their steps are then skipped.
  PlayPainter(PlayLine& lines, YardLine* down_line, YardLine* scrimmage_line)
      : lines_(lines), down_line_(down_line), scrimmage_line_(scrimmage_line) {}

  // `observer` may be null.
  void Paint(const PlayDrawing& drawing, PlayObserver* observer);

 private:
  FieldChange Apply(const step::Prune& s);
  FieldChange Apply(const step::ClearChart& s);
  FieldChange Apply(const step::DownLine& s);
  FieldChange Apply(const step::ScrimmageLine& s);
  FieldChange Apply(const step::Place& s);
  FieldChange Apply(const step::Show& s);
  FieldChange Apply(const step::ResetStart& s);
  FieldChange Apply(const step::ColorStart& s);
  FieldChange Apply(const step::Line& s);
  FieldChange Apply(const step::Marker& s);

  engine::GameObject* Piece(FieldPiece piece) const;
  // What `remove` took off the chart.
  template <typename Remove>
  drawn::Deleted Counted(Remove remove);

  PlayLine& lines_;
  YardLine* down_line_;
  YardLine* scrimmage_line_;
};

}  // namespace kiln
