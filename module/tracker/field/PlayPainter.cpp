/*
 * Turns each step of a drawing into calls on the play lines, the yard lines or the point pieces;
 * the type held in the variant picks the Apply overload. Steps share state through the field
 * itself, so lines and markers use the positions that earlier placements left. Paint passes each
 * non-empty change to the observer before the next step runs.
 */
#include "module/tracker/field/PlayPainter.h"

#include "engine/core/World.h"
#include "engine/render/MaterialAsset.h"
#include "engine/render/RendererComponent.h"
#include "module/tracker/field/HexToColor.h"
#include "module/tracker/field/PointA.h"

namespace kiln {

namespace {

constexpr char kWhite[] = "FFFFFF";

// Children already marked for destruction are skipped; otherwise a count taken right after a
// removal could still include what was removed.
int ChartCount(const PlayLine& lines, const char* tag) {
  int n = 0;
  for (engine::Transform* child : lines.transform().children()) {
    engine::GameObject* go = child->gameObject();
    if (go->tag == tag && !go->destroying()) ++n;
  }
  return n;
}

// A missing piece reads as the origin, so a reported line end of 0, 0, 0 can mean that there was
// no piece.
engine::Vec3 WorldPosition(const engine::Ref<engine::GameObject>& ref) {
  engine::GameObject* go = ref.get();
  return go ? go->transform().position() : engine::Vec3{};
}

}  // namespace

void PlayPainter::Paint(const PlayDrawing& drawing, PlayObserver* observer) {
  if (observer) observer->Classified(drawing);
  for (const FieldStep& step : drawing.steps) {
    FieldChange change = std::visit([this](const auto& s) { return Apply(s); }, step);
    // Just the empty change is held back: a prune that removed nothing still reaches the observer,
    // with zero markers and zero lines.
    if (observer && !std::holds_alternative<std::monostate>(change)) observer->Drawn(change);
  }
}

// Null when the play lines have no such piece, so callers check the result before using it.
engine::GameObject* PlayPainter::Piece(FieldPiece piece) const {
  switch (piece) {
    case FieldPiece::kPointA:
      return lines_.PlayPointA.get();
    case FieldPiece::kPointB:
      return lines_.PlayPointB.get();
    case FieldPiece::kPointC:
      return lines_.PlayPointC.get();
    case FieldPiece::kLastPointB:
      return lines_.lastPlayPointB.get();
    case FieldPiece::kTouchDownLeft:
      return lines_.TouchDownLeft.get();
    case FieldPiece::kTouchDownRight:
      break;
  }
  return lines_.TouchDownRight.get();
}

// Counts by tag before and after the removal and returns the difference: 5 markers before and 3
// after give 2. `remove` must not add tagged children, since they would lower the result.
template <typename Remove>
drawn::Deleted PlayPainter::Counted(Remove remove) {
  const int markers = ChartCount(lines_, "Marker");
  const int lines = ChartCount(lines_, "Line");
  remove();
  return {markers - ChartCount(lines_, "Marker"), lines - ChartCount(lines_, "Line")};
}

FieldChange PlayPainter::Apply(const step::Prune& s) {
  return Counted([&] { lines_.DeleteLines(s.x, s.direction); });
}

FieldChange PlayPainter::Apply(const step::ClearChart&) {
  return Counted([&] { lines_.DeleteAllLines(); });
}

FieldChange PlayPainter::Apply(const step::DownLine& s) {
  if (down_line_) {
    down_line_->transform().localPosition.x = s.x;
    down_line_->AnimateDownLine();
  }
  return {};
}

FieldChange PlayPainter::Apply(const step::ScrimmageLine& s) {
  if (scrimmage_line_) {
    scrimmage_line_->transform().localPosition.x = s.x;
    scrimmage_line_->AnimateScrimmageLine();
  }
  return {};
}

FieldChange PlayPainter::Apply(const step::Place& s) {
  if (engine::GameObject* go = Piece(s.piece)) go->transform().localPosition = s.at;
  return {};
}

FieldChange PlayPainter::Apply(const step::Show& s) {
  if (engine::GameObject* go = Piece(s.piece)) go->SetActive(true);
  return {};
}

FieldChange PlayPainter::Apply(const step::ResetStart&) {
  engine::GameObject* a = lines_.PlayPointA.get();
  if (PointA* point = a ? a->GetComponentInChildren<PointA>(true) : nullptr) point->Reset();
  return {};
}

FieldChange PlayPainter::Apply(const step::ColorStart& s) {
  engine::GameObject* a = lines_.PlayPointA.get();
  if (PointA* point = a ? a->GetComponentInChildren<PointA>(true) : nullptr) {
    point->SetColor(s.color);
  }
  return {};
}

FieldChange PlayPainter::Apply(const step::Line& s) {
  switch (s.kind) {
    case LineKind::kCurved:
      lines_.DrawCurvedLine(s.color, s.isPass);
      break;
    case LineKind::kDotted:
      lines_.DrawCurvedDottedLine(s.color, s.isPass);
      break;
    case LineKind::kStraight:
      lines_.DrawStraightLine(s.color, s.deletelater);
      break;
  }
  const auto& end = s.kind == LineKind::kStraight ? lines_.PlayPointC : lines_.PlayPointB;
  return drawn::Line{s, WorldPosition(lines_.PlayPointA), WorldPosition(end)};
}

FieldChange PlayPainter::Apply(const step::Marker& s) {
  engine::GameObject* templ = lines_.PlayPointC.get();
  engine::GameObject* point = Piece(s.at);
  if (!templ || !point) return {};
  engine::GameObject* marker = engine::World::Current().Instantiate(templ);
  if (!marker) return {};
  if (auto* renderer = marker->GetComponentInChildren<engine::render::RendererComponent>(true)) {
    if (auto material = renderer->material()) material->SetColor("_Color", HexToColor(kWhite));
  }
  marker->name = "Marker";
  marker->tag = "Marker";
  // The parent is set first, so that the world position and local scale set next hold under the
  // chart root, and the local x returned below is measured from that root.
  marker->transform().SetParent(&lines_.transform());
  marker->transform().SetPosition(point->transform().position());
  marker->transform().localScale = {1, 1, 1};
  if (s.shown) marker->SetActive(true);
  // The active state is read back from the object, because a marker with `shown` false keeps the
  // state it was copied with.
  return drawn::Marker{marker->transform().localPosition.x, marker->activeSelf()};
}

}  // namespace kiln
