/*
 * Builds one JSON record from two sources read at different times. The observer callbacks add to
 * `heard_` while the play is drawn; Write then takes a snapshot of the play, the blackboard and
 * the view and lays `heard_` over it. What is heard after Write is not in that line, and values
 * such as the banner are those of the moment of writing, not of drawing.
 */
#include "module/tracker/field/PlayTraceObserver.h"

#include "module/tracker/feeds/GameController.h"
#include "module/tracker/field/GameView.h"
#include "module/tracker/field/PlayTrace.h"

namespace kiln {

namespace {

nlohmann::json Vec(engine::Vec3 v) { return nlohmann::json::array({v.x, v.y, v.z}); }

// A missing piece becomes JSON null, which keeps it apart from a piece that is present but hidden.
nlohmann::json PointState(const engine::Ref<engine::GameObject>& ref) {
  engine::GameObject* go = ref.get();
  if (!go) return nullptr;
  return {{"x", go->transform().localPosition.x}, {"shown", go->activeSelf()}};
}

nlohmann::json YardLineState(const engine::Ref<YardLine>& ref) {
  YardLine* line = ref.get();
  if (!line) return nullptr;
  return {{"x", line->transform().localPosition.x}};
}

std::string TextOf(const engine::Ref<engine::ui::Text>& text) {
  engine::ui::Text* t = text.get();
  return t ? t->text : std::string();
}

// The material is a name chosen from the line's kind, not read from a renderer. `isPass` is
// written just for curved and dotted lines, `deletelater` just for straight ones.
nlohmann::json LineRecord(const drawn::Line& d) {
  const step::Line& line = d.line;
  nlohmann::json j = {{"start", Vec(d.start)}, {"end", Vec(d.end)}, {"color", line.color}};
  switch (line.kind) {
    case LineKind::kCurved:
    case LineKind::kDotted: {
      const bool dotted = line.kind == LineKind::kDotted;
      j["kind"] = dotted ? "dotted" : "curved";
      j["material"] = dotted ? "DottedLineMaterial" : "LineMaterial";
      j["isPass"] = line.isPass;
      break;
    }
    case LineKind::kStraight:
      j["kind"] = "straight";
      j["material"] = "LineMaterial";
      j["deletelater"] = line.deletelater;
      break;
  }
  return j;
}

}  // namespace

void PlayTraceObserver::Classified(const PlayDrawing& drawing) {
  heard_["actualYardValue"] = drawing.actualYardValue;
}

void PlayTraceObserver::Drawn(const FieldChange& change) {
  if (const auto* line = std::get_if<drawn::Line>(&change)) {
    // The first push_back turns the null made by `[]` into an array, so no setup is needed.
    heard_["lines"].push_back(LineRecord(*line));
  } else if (const auto* marker = std::get_if<drawn::Marker>(&change)) {
    heard_["markers"].push_back({{"x", marker->x}, {"shown", marker->shown}});
  } else if (const auto* deleted = std::get_if<drawn::Deleted>(&change)) {
    nlohmann::json& total = heard_["deleted"];
    // Removals within one drawing add up: a prune of 2 markers and 1 line, then a clearing of 3
    // and 2, gives 5 and 3.
    if (!total.is_object()) total = {{"markers", 0}, {"lines", 0}};
    total["markers"] = total.value("markers", 0) + deleted->markers;
    total["lines"] = total.value("lines", 0) + deleted->lines;
  }
}

void PlayTraceObserver::CardShown(const HeadShot& player) {
  heard_["headShots"].push_back(player.shortName);
}

void PlayTraceObserver::Write() const {
  nlohmann::json line = Screen();
  // `update` replaces whole top-level keys, so the empty places from Screen give way to what was
  // heard. Merged the other way round, they would wipe out the drawing's records.
  line.update(heard_);
  PlayTrace::Write(line);
}

nlohmann::json PlayTraceObserver::Screen() const {
  const MarlGamePlayTracker::Play& play = *play_;
  nlohmann::json j;
  j["time"] = play.Time;
  j["quarter"] = play.Quarter;
  j["down"] = play.Down;
  j["start"] = play.Start;
  j["type"] = play.Type;
  j["TeamPos"] = play.TeamPos;
  j["description"] = play.Description;
  if (GameController* gc = GameController::Instance()) {
    auto code = [gc](const std::string& team) -> nlohmann::json {
      auto it = gc->GSISTriCodeMapping.find(team);
      // Both arms are made JSON so that the conditional has one type; a team without an entry is
      // written as null.
      return it == gc->GSISTriCodeMapping.end() ? nlohmann::json(nullptr)
                                                : nlohmann::json(it->second);
    };
    j["home"] = {{"tricode", gc->HomeTeamTriCode},
                 {"code", code(gc->HomeTeamTriCode)},
                 {"color", gc->HomeTeamColor}};
    j["away"] = {{"tricode", gc->AwayTeamTriCode},
                 {"code", code(gc->AwayTeamTriCode)},
                 {"color", gc->AwayTeamColor}};
    j["TeamPossesionTriCode"] = gc->TeamPossesionTriCode;
    j["leftRight"] = gc->leftRight;
  }
  j["banner"] = TextOf(view_.PlayType);
  j["descriptionLine"] = TextOf(view_.PlayDescription);
  j["downSign"] = TextOf(view_.Down);
  j["lastYardValue"] = view_.lastYardValue;
  j["lastLeftRight"] = view_.lastLeftRight;
  // Without play lines these keys are left out altogether, whereas a missing yard line below is
  // written as null.
  if (const PlayLine* lines = view_.PlayLine.get()) {
    j["PlayPointA"] = PointState(lines->PlayPointA);
    j["PlayPointB"] = PointState(lines->PlayPointB);
    j["PlayPointC"] = PointState(lines->PlayPointC);
    // Stays empty when neither side is shown and becomes "left,right" when both are.
    std::string touchdown;
    if (engine::GameObject* left = lines->TouchDownLeft.get(); left && left->activeSelf()) {
      touchdown = "left";
    }
    if (engine::GameObject* right = lines->TouchDownRight.get(); right && right->activeSelf()) {
      touchdown = touchdown.empty() ? "right" : touchdown + ",right";
    }
    j["touchdown"] = touchdown;
  }
  j["DownYardLine"] = YardLineState(view_.DownYardLine);
  j["ScrimmageYardLine"] = YardLineState(view_.ScrimmageYardLine);
  // What the classification adds; plays it never reached keep these empty.
  j["actualYardValue"] = nullptr;
  j["lines"] = nlohmann::json::array();
  j["markers"] = nlohmann::json::array();
  j["deleted"] = {{"markers", 0}, {"lines", 0}};
  j["headShots"] = nlohmann::json::array();
  return j;
}

}  // namespace kiln
