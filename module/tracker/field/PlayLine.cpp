/*
 * Draws a play's path with line renderers and decides which lines outlive it. ResetLines clears
 * the previous play and makes two hidden working objects, one for the curve and one for the
 * straight line; the draw methods style and show them, and tasks grow them frame by frame. A solid
 * pass leaves its end points in _v0 and _v1, which the next clearing turns into a lasting straight
 * line. Lines parented to this object form the chart, which the delete methods prune.
 */
#include "module/tracker/field/PlayLine.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "module/tracker/field/HexToColor.h"
#include "module/tracker/field/YardLine.h"

namespace kiln {

namespace {

// Doubles as the mark for "no pass remembered" in _v0 and _v1.
constexpr engine::Vec3 kZero{};

// A reference can still resolve to an object that is being destroyed; such an object counts as
// gone here.
engine::GameObject* Live(const engine::Ref<engine::GameObject>& ref) {
  engine::GameObject* go = ref.get();
  return go && !go->destroying() ? go : nullptr;
}

bool WorldPosition(const engine::Ref<engine::GameObject>& ref, engine::Vec3* out) {
  engine::GameObject* go = ref.get();
  if (!go) return false;
  *out = go->transform().position();
  return true;
}

void Style(engine::render::LineRenderer& renderer, const engine::render::MaterialRef& material,
           engine::Color color, float width) {
  renderer.SetMaterial(material);
  renderer.startColor = renderer.endColor = color;
  renderer.startWidth = renderer.endWidth = width;
}

void Hide(const engine::Ref<engine::GameObject>& ref) {
  if (engine::GameObject* go = ref.get()) go->SetActive(false);
}

void HideYardLine(const char* tag) {
  engine::GameObject* go = engine::World::Current().FindWithTag(tag);
  if (!go) return;
  if (auto* yard_line = go->GetComponent<YardLine>()) yard_line->HideLine();
}

// The line starts hidden and without a parent. ResetLines reads the hidden state as "never drawn",
// and the line joins the chart only when a draw method parents it.
engine::GameObject* MakeWorkingLine(const char* name) {
  engine::GameObject* go = engine::World::Current().CreateGameObject(name);
  go->AddComponent<engine::render::LineRenderer>();
  go->tag = "Line";
  go->SetActive(false);
  return go;
}

}  // namespace

engine::render::LineRenderer* PlayLine::WorkingRenderer(const engine::Ref<engine::GameObject>& line,
                                                        const char* what) {
  engine::GameObject* go = Live(line);
  auto* renderer = go ? go->GetComponent<engine::render::LineRenderer>() : nullptr;
  if (!renderer) {
    engine::Log(std::string("No working ") + what + " to draw into; ResetLines must come first");
  }
  return renderer;
}

void PlayLine::DrawCurvedLine(const std::string& hexColor, bool isPass) {
  DrawCurve(hexColor, isPass, false);
}

void PlayLine::DrawCurvedDottedLine(const std::string& hexColor, bool isPass) {
  DrawCurve(hexColor, isPass, true);
}

void PlayLine::DrawCurve(const std::string& hexColor, bool isPass, bool dotted) {
  // Forgotten before any early return, so a failed, dotted or non-pass draw leaves no old pass for
  // ClearPlay to add to the chart.
  _v0 = kZero;
  _v1 = kZero;
  engine::Vec3 a, b;
  if (!WorldPosition(PlayPointA, &a) || !WorldPosition(PlayPointB, &b)) {
    engine::Log("Play points are missing; no curve is drawn");
    return;
  }
  float height = isPass ? kPassHeight : kHighHeight;
  // Only a solid pass arc is remembered for the drive chart.
  if (isPass && !dotted) {
    _v0 = a;
    _v1 = b;
    _hexColor = hexColor;
  }
  // Control point of a quadratic curve, which the arc does not reach. With both ends at y 0 and a
  // height of 3, the middle of the arc is at 0.5 * 3 = 1.5.
  engine::Vec3 control{(a.x + b.x) / 2, height, 0};
  // AnimateCurveLine divides by the count minus one, so fewer than two points would not work.
  numberOfPoints = std::max(numberOfPoints, 2);

  engine::render::LineRenderer* renderer = WorkingRenderer(_cdline, "curve");
  if (!renderer) return;
  engine::GameObject* line = _cdline.get();
  line->transform().SetPosition(a);
  Style(*renderer, dotted ? DottedLineMaterial : LineMaterial, HexToColor(hexColor), kLineWidth);
  curve_task_.Stop();
  curve_task_ = StartTask(AnimateCurveLine(a, control, b, renderer));
  line->SetActive(true);
}

// Adds one point per frame, so the default 70 points take 70 frames. The points are passed by
// value because the task outlives the call that started it, and the renderer is looked up again
// after each wait because its object may have been destroyed meanwhile.
engine::Task PlayLine::AnimateCurveLine(engine::Vec3 p0, engine::Vec3 p1, engine::Vec3 p2,
                                        engine::Ref<engine::render::LineRenderer> lr) {
  const int count = std::max(numberOfPoints, 2);
  std::vector<engine::Vec3> position(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    engine::render::LineRenderer* renderer = lr.get();
    if (!renderer) co_return;  // the working curve went with a reset
    float t = static_cast<float>(i) / static_cast<float>(count - 1);
    float u = 1 - t;
    engine::Vec3 point = p0 * (u * u) + p1 * (2 * t * u) + p2 * (t * t);
    // The whole arc stays at the start point's depth.
    point.z = p0.z;
    position[static_cast<size_t>(i)] = point;
    renderer->positions.assign(position.begin(), position.begin() + i + 1);
    co_await engine::NextFrame();
  }
}

void PlayLine::DrawStraightLine(const std::string& hexColor, bool deletelater) {
  _v0 = kZero;
  _v1 = kZero;
  engine::Vec3 a, c;
  if (!WorldPosition(PlayPointA, &a) || !WorldPosition(PlayPointC, &c)) {
    engine::Log("Play points are missing; no straight line is drawn");
    return;
  }
  engine::render::LineRenderer* renderer = WorkingRenderer(_stline, "straight line");
  if (!renderer) return;
  engine::GameObject* line = _stline.get();
  // Being a child of this object makes the line part of the chart, so it stays after the next
  // ResetLines.
  line->transform().SetParent(&transform());
  line->transform().SetPosition(a);
  if (deletelater) {
    engine::Log("Delete this");
    // ClearPlay finds the line by this name and destroys it, so it lasts only until the next
    // clearing.
    line->name = "DeleteThis";
  }
  Style(*renderer, LineMaterial, HexToColor(hexColor), kLineWidth);
  // Both ends begin at the start point, so the line shows no length until the task moves the
  // second one.
  renderer->SetPositions({a, a});
  line->SetActive(true);
  StartTask(AnimateStraightLine(a, c, renderer));
}

engine::Task PlayLine::AnimateStraightLine(engine::Vec3 posA, engine::Vec3 posB,
                                           engine::Ref<engine::render::LineRenderer> lr) {
  const float dist = engine::Distance(posA, posB);
  const engine::Vec3 direction = engine::Normalize(posB - posA);
  float i = 0;
  for (;;) {
    // Steps of 0.025 take about 40 frames. The clamp to 1 below keeps the last step from
    // overshooting posB.
    i += kStraightStep;
    engine::render::LineRenderer* renderer = lr.get();
    if (!renderer) co_return;  // the line went with the chart
    if (renderer->positionCount() < 2) renderer->SetPositionCount(2);
    renderer->SetPosition(1, posA + direction * (std::min(i, 1.0f) * dist));
    if (i >= 1) co_return;
    co_await engine::NextFrame();
  }
}

void PlayLine::DrawStraightLine() {
  engine::render::LineRenderer* renderer = WorkingRenderer(_stline, "straight line");
  if (!renderer) return;
  engine::GameObject* line = _stline.get();
  line->transform().SetPosition(_v0);
  line->transform().SetParent(&transform());
  Style(*renderer, LineMaterial, HexToColor(_hexColor), kHistoryLineWidth);
  renderer->SetPositions({_v0, _v1});
  line->SetActive(true);
}

// Joins PlayPointA and lastPlayPointB at once, without growth. It leaves _v0 and _v1 alone, so a
// remembered pass is not forgotten.
void PlayLine::DrawStraightLineForPenaltyGaps() {
  engine::Vec3 a, last;
  if (!WorldPosition(PlayPointA, &a) || !WorldPosition(lastPlayPointB, &last)) {
    engine::Log("Play points are missing; no penalty line is drawn");
    return;
  }
  engine::render::LineRenderer* renderer = WorkingRenderer(_stline, "straight line");
  if (!renderer) return;
  engine::GameObject* line = _stline.get();
  line->transform().SetParent(&transform());
  line->transform().SetPosition(last);
  line->tag = "Line";
  // The colour is left as it is: the penalty material says what the gap looks like.
  renderer->SetMaterial(PenaltyLineMaterial);
  renderer->startWidth = renderer->endWidth = kLineWidth;
  renderer->SetPositions({a, last});
  line->SetActive(true);
}

void PlayLine::ClearPlay() {
  engine::World& world = engine::World::Current();
  curve_task_.Stop();
  if (engine::GameObject* curve = Live(_cdline)) world.Destroy(curve);
  if (engine::GameObject* sack = world.Find("DeleteThis")) world.Destroy(sack);
  // Draws into the current _stline, so this has to happen before ResetLines replaces that
  // reference.
  if (_v0 != kZero && _v1 != kZero) DrawStraightLine();
  Hide(PlayPointA);
  Hide(PlayPointB);
  Hide(PlayPointC);
  Hide(TouchDownRight);
  Hide(TouchDownLeft);
  HideYardLine("DownLine");
  HideYardLine("ScrimmageLine");
}

void PlayLine::ResetLines() {
  // Must come before the check for an unused line: it may draw the remembered pass into _stline
  // and show it, and a line still hidden after that is destroyed.
  ClearPlay();
  // A working straight line that was never drawn is not part of the chart and nothing
  // uses it again: it goes, or every play would leave one more hidden object behind.
  if (engine::GameObject* unused = Live(_stline); unused && !unused->activeSelf()) {
    engine::World::Current().Destroy(unused);
  }
  _cdline = MakeWorkingLine("CurvedLine");
  _stline = MakeWorkingLine("StraightLine");
}

// Makes no new working lines, so after this a curve cannot be drawn until ResetLines runs.
void PlayLine::DeleteLineData() { ClearPlay(); }

// With `all` false, direction -1 removes children below x and 1 those above it, in local
// coordinates: for x 10 and direction 1, a child at 12 goes and one at 10 stays. Any other
// direction removes nothing. Objects tagged "DontDelete" stay even with `all`.
void PlayLine::RemoveChartChildren(float x, int direction, bool all) {
  // Collected first and destroyed afterwards, so the child list is not walked while its objects
  // are being destroyed.
  std::vector<engine::GameObject*> doomed;
  for (engine::Transform* child : transform().children()) {
    engine::GameObject* go = child->gameObject();
    if (go->tag == "DontDelete" || go->destroying()) continue;
    float local_x = child->localPosition.x;
    if (all || (direction == -1 && local_x < x) || (direction == 1 && local_x > x)) {
      doomed.push_back(go);
    }
  }
  for (engine::GameObject* go : doomed) {
    engine::Log("deleting lines");
    engine::World::Current().Destroy(go);
  }
}

void PlayLine::DeleteLines(float actualYardValue, int leftRight) {
  RemoveChartChildren(actualYardValue, leftRight, false);
}

void PlayLine::DeleteAllLines() { RemoveChartChildren(0, 0, true); }

}  // namespace kiln
