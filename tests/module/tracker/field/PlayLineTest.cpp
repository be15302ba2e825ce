// The play lines: growth of curves and straight lines, the remembered pass segment, the
// working objects across resets, the drive chart's removal rules, and the spline.

#include <cmath>

#include "FieldTestSupport.h"
#include "module/tracker/field/Bezier_Spline.h"

namespace kiln::test {
namespace {

class PlayLineTest : public FieldTest {
 protected:
  void SetUp() override {
    BuildRig();
    // The reset comes before the placing: it makes the working objects that drawing needs, and it
    // hides the points, which Place then shows again.
    play_line->ResetLines();
    // Along x the pass end is 33 from the start and the run end 16.5. The shared depth of 3 shows
    // whether a line keeps its z.
    Place(a, -41.25f, 3);
    Place(b, -8.25f, 3);
    Place(c, -24.75f, 3);
  }
};

TEST_F(PlayLineTest, CurveGrowsOnePointPerFrameAndEndsOnTheEndPoint) {
  play_line->DrawCurvedLine("FF0000", false);
  auto* curve = Renderer(play_line->_cdline);
  ASSERT_NE(curve, nullptr);
  EXPECT_TRUE(play_line->_cdline->activeSelf());
  EXPECT_EQ(curve->positionCount(), 1);
  // One point exists as soon as the curve is drawn and each frame adds one, so 34 frames give 35.
  // The next 100 frames are more than the 35 still needed, and the count stops at 70.
  Run(34);
  EXPECT_EQ(curve->positionCount(), 35);
  Run(100);
  ASSERT_EQ(curve->positionCount(), 70);
  ExpectNear(curve->positions.front(), a->transform().position());
  ExpectNear(curve->positions.back(), b->transform().position());
  // The arc stays at the start point's depth and peaks half way toward the control height.
  float top = -100;
  for (const auto& p : curve->positions) {
    EXPECT_FLOAT_EQ(p.z, 3);
    top = std::max(top, p.y);
  }
  // Both ends are at -2 and the control at 10, so the middle of the curve is at 0.25 * -2 + 0.5 *
  // 10 + 0.25 * -2 = 4. An even number of points puts none exactly in the middle, hence the
  // tolerance.
  EXPECT_NEAR(top, (-2 + 10) / 2.0f, 0.05f);
  EXPECT_FLOAT_EQ(curve->startWidth, 0.65f);
  EXPECT_EQ(curve->startColor, (engine::Color{1, 0, 0, 1}));
  EXPECT_EQ(curve->sharedMaterial, play_line->LineMaterial);
}

TEST_F(PlayLineTest, TooFewPointsGiveATwoPointChord) {
  for (int points : {0, 1}) {
    SCOPED_TRACE(points);
    // The reset hides the points but does not move them, so b still gives the expected end.
    play_line->ResetLines();
    play_line->numberOfPoints = points;
    play_line->DrawCurvedDottedLine("00FF00", true);
    // The draw call corrects the field itself; two is the least that gives a separate start and
    // end.
    EXPECT_EQ(play_line->numberOfPoints, 2);
    auto* curve = Renderer(play_line->_cdline);
    Run(1);
    ASSERT_EQ(curve->positionCount(), 2);
    ExpectNear(curve->positions[1], b->transform().position());
    EXPECT_EQ(curve->sharedMaterial, play_line->DottedLineMaterial);
  }
}

TEST_F(PlayLineTest, PassArcStaysAsAStraightHistoryLineAfterEachReset) {
  play_line->DrawCurvedLine("0A1B2C", true);
  // The remaining 69 points need 69 frames, so the arc is complete by now.
  Run(80);
  // A pass arc is flat: its top is half way to height 3.
  float top = -100;
  for (const auto& p : Renderer(play_line->_cdline)->positions) top = std::max(top, p.y);
  // With the control at 3 instead of 10 the top is (-2 + 3) / 2 = 0.5.
  EXPECT_NEAR(top, 0.5f, 0.05f);

  play_line->ResetLines();
  Run(1);
  auto chart = Chart();
  // The fresh working objects are not counted, as they do not hang under the root until something
  // is drawn with them.
  ASSERT_EQ(chart.size(), 1u);
  auto* history = chart[0]->GetComponent<engine::render::LineRenderer>();
  EXPECT_TRUE(chart[0]->activeInHierarchy());
  EXPECT_FLOAT_EQ(history->startWidth, 0.6f);
  EXPECT_FLOAT_EQ(history->endWidth, 0.6f);
  ASSERT_EQ(history->positionCount(), 2);
  ExpectNear(history->positions[0], a->transform().position());
  ExpectNear(history->positions[1], b->transform().position());
  EXPECT_NEAR(history->startColor.b, 0x2C / 255.0f, 1e-6f);
  // The old curve went with the reset.
  EXPECT_EQ(world.FindGameObjectsWithTag("Line").size(), 1u);

  // Nothing drawn since: the next reset draws the segment once more.
  play_line->ResetLines();
  Run(1);
  EXPECT_EQ(Chart().size(), 2u);

  // Any new line forgets the segment.
  play_line->DrawStraightLine("FFFFFF", false);
  play_line->ResetLines();
  Run(1);
  EXPECT_EQ(Chart().size(), 3u);  // the run line itself, and no further history line
}

TEST_F(PlayLineTest, DottedAndHighCurvesLeaveNoHistoryLine) {
  for (bool dotted : {true, false}) {
    SCOPED_TRACE(dotted);
    if (dotted) {
      play_line->DrawCurvedDottedLine("FFFFFF", true);
    } else {
      play_line->DrawCurvedLine("FFFFFF", true);
      play_line->DrawCurvedLine("FFFFFF", false);  // a penalty supersedes the pass arc
    }
    // A zero start vector shows that no segment is remembered, so the reset below has nothing to
    // add to the chart.
    EXPECT_EQ(play_line->_v0, engine::Vec3());
    play_line->ResetLines();
    Run(1);
    EXPECT_TRUE(Chart().empty());
  }
}

TEST_F(PlayLineTest, StraightLineGrowsTowardTheRunEnd) {
  play_line->DrawStraightLine("FFFFFF", false);
  auto* line = Renderer(play_line->_stline);
  ASSERT_NE(line, nullptr);
  // Hanging under the root is what makes the drawn line part of the chart.
  EXPECT_EQ(play_line->_stline->transform().parent(), root);
  ExpectNear(line->positions[0], a->transform().position());
  float length = engine::Distance(a->transform().position(), c->transform().position());
  // The line grows by 0.025 of its length per step and the first step is taken at once. After 20
  // more frames it has had 21 steps, 21 * 0.025 = 0.525; the 40th step comes after 39 frames, so
  // 45 are enough.
  EXPECT_NEAR(engine::Distance(line->positions[0], line->positions[1]), 0.025f * length, 1e-3f);
  Run(20);
  EXPECT_NEAR(engine::Distance(line->positions[0], line->positions[1]), 0.525f * length, 1e-3f);
  Run(25);
  ExpectNear(line->positions[1], c->transform().position());
}

TEST_F(PlayLineTest, SackLineGoesAtTheNextResetAndARunLineStays) {
  play_line->DrawStraightLine("FFFFFF", true);
  EXPECT_TRUE(log.Contains("Delete this"));
  // A sack line gets this name instead of StraightLine, which a run line keeps.
  EXPECT_EQ(play_line->_stline->name, "DeleteThis");
  play_line->ResetLines();
  Run(1);
  EXPECT_TRUE(Chart().empty());

  play_line->DrawStraightLine("FFFFFF", false);
  play_line->ResetLines();
  Run(1);
  ASSERT_EQ(Chart().size(), 1u);
  EXPECT_EQ(Chart()[0]->name, "StraightLine");
}

TEST_F(PlayLineTest, ResetHidesThePlayAndShrinksBothYardLines) {
  for (YardLine* yard_line : {down_line, scrimmage_line}) yard_line->AnimateDownLine();
  // Growing takes one second, or 60 frames, so both bars are at full length before the reset
  // shrinks them.
  Run(70);
  Place(b, 0);
  td_left->SetActive(true);
  td_right->SetActive(true);
  play_line->ResetLines();
  for (auto* go : {a, b, c, td_left, td_right}) EXPECT_FALSE(go->activeSelf()) << go->name;
  Run(70);
  EXPECT_FLOAT_EQ(down_line->LineObject->transform().localScale.z, 0);
  EXPECT_FLOAT_EQ(scrimmage_line->LineObject->transform().localScale.z, 0);
  // Fresh, hidden working objects tagged as lines.
  for (auto* line : {play_line->_cdline.get(), play_line->_stline.get()}) {
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->tag, "Line");
    EXPECT_FALSE(line->activeSelf());
    EXPECT_NE(line->GetComponent<engine::render::LineRenderer>(), nullptr);
  }
  EXPECT_EQ(play_line->_cdline->name, "CurvedLine");
  EXPECT_EQ(play_line->_stline->name, "StraightLine");
}

TEST_F(PlayLineTest, SecondCurveOfAPlayStopsTheFirst) {
  play_line->DrawCurvedLine("FF0000", false);
  Run(10);
  Place(b, 20, 3);
  play_line->DrawCurvedLine("0000FF", false);
  auto* curve = Renderer(play_line->_cdline);
  EXPECT_EQ(curve->positionCount(), 1);
  Run(5);
  // One point at the restart and one for each of five frames. A first growth still running would
  // disturb this count.
  EXPECT_EQ(curve->positionCount(), 6);
  Run(100);
  ASSERT_EQ(curve->positionCount(), 70);
  ExpectNear(curve->positions.back(), b->transform().position());
  EXPECT_EQ(curve->startColor, (engine::Color{0, 0, 1, 1}));
}

TEST_F(PlayLineTest, DrawingWithoutWorkingObjectsIsLoggedNotFatal) {
  // This removes the working objects without making new ones, so the next draw call has nothing to
  // draw with.
  play_line->DeleteLineData();
  Run(1);
  play_line->DrawCurvedLine("FFFFFF", false);
  EXPECT_TRUE(log.Contains("ResetLines must come first"));
  // A reset that destroyed every line (the presentation's reset) is coped with too.
  play_line->ResetLines();
  for (auto* go : world.FindGameObjectsWithTag("Line")) world.Destroy(go);
  Run(1);
  play_line->ResetLines();
  play_line->DrawCurvedLine("FFFFFF", false);
  EXPECT_EQ(Renderer(play_line->_cdline)->positionCount(), 1);
}

TEST_F(PlayLineTest, DeleteLineDataClearsWithoutNewWorkingObjects) {
  play_line->DrawCurvedLine("FFFFFF", true);
  // Kept only to compare its address; the object is gone after the next frame, so it must not be
  // dereferenced.
  engine::GameObject* old_curve = play_line->_cdline.get();
  play_line->DeleteLineData();
  Run(1);
  EXPECT_EQ(play_line->_cdline.get(), nullptr);
  EXPECT_NE(old_curve, nullptr);
  EXPECT_FALSE(a->activeSelf());
  // No frame ran before the delete, so the curve had a single point. The history line is drawn
  // from the remembered ends, not from the points grown so far.
  ASSERT_EQ(Chart().size(), 1u);  // the pass drawn into the chart as a history line
}

TEST_F(PlayLineTest, PenaltyGapLineRunsFromTheStartToTheLastEndPoint) {
  Place(last_b, -30);
  play_line->DrawStraightLineForPenaltyGaps();
  auto* line = Renderer(play_line->_stline);
  EXPECT_EQ(line->sharedMaterial, play_line->PenaltyLineMaterial);
  ExpectNear(line->positions[0], a->transform().position());
  // No frame has run since the call: this line has its full length at once instead of growing.
  ExpectNear(line->positions[1], last_b->transform().position());
  EXPECT_EQ(play_line->_stline->transform().parent(), root);
}

TEST_F(PlayLineTest, ChartRemovalRules) {
  struct Case {
    const char* name;
    int direction;
    bool all;
    std::vector<std::string> survivors;
  };
  // The comparison with the spot at x = 0 is strict, so m0 survives in both directions. The object
  // named keep lies at -50 and would go with those below, but its tag protects it.
  const Case cases[] = {
      {"toward -x removes those below", -1, false, {"m0", "m10", "keep"}},
      {"toward +x removes those above", 1, false, {"m-20", "m-10", "m0", "keep"}},
      {"no direction removes nothing", 0, false, {"m-20", "m-10", "m0", "m10", "keep"}},
      {"all", 0, true, {"keep"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Survivors of the previous case must be gone at once, or they would be counted among this
    // case's names.
    for (auto* go : Chart()) world.DestroyImmediate(go);
    for (float x : {-20.0f, -10.0f, 0.0f, 10.0f}) {
      auto* m = world.CreateGameObject("m" + std::to_string(static_cast<int>(x)), root);
      m->tag = "Marker";
      m->transform().localPosition = {x, -2, 0};
      m->SetActive(x != 10.0f);  // hidden children count too
    }
    auto* keep = world.CreateGameObject("keep", root);
    keep->tag = "DontDelete";
    keep->transform().localPosition = {-50, 0, 0};
    log.Clear();
    if (k.all) {
      play_line->DeleteAllLines();
    } else {
      play_line->DeleteLines(0, k.direction);
    }
    Run(1);
    std::vector<std::string> names;
    for (engine::Transform* t : root->children()) {
      if (t->gameObject()->name != "PlayPoints") names.push_back(t->gameObject()->name);
    }
    EXPECT_EQ(names, k.survivors);
    // Five objects were made, four markers and keep, and each removal logs one line. With three
    // survivors that means two removed and two log lines.
    size_t removed = 5 - k.survivors.size();
    size_t logged = std::count(log.lines().begin(), log.lines().end(), "deleting lines");
    EXPECT_EQ(logged, removed);
    // Chart skips this tag, so the clean-up at the top of the loop would leave the object for the
    // next case.
    world.DestroyImmediate(keep);
  }
}

class SplineTest : public FieldTest {
 protected:
  // The controls are added before a frame runs, and a test can still change the spline's fields
  // between this call and its first Run.
  Bezier_Spline* Make(const std::vector<engine::Vec3>& controls) {
    engine::GameObject* go = world.CreateGameObject("Spline");
    go->AddComponent<engine::render::LineRenderer>();
    auto* spline = go->AddComponent<Bezier_Spline>();
    for (auto p : controls) {
      auto* control = world.CreateGameObject("c");
      control->transform().localPosition = p;
      spline->controlPoints.push_back(control);
    }
    return spline;
  }
};

TEST_F(SplineTest, DrawsOnePiecePerThreeControlsEndingOnTheLastMidpoint) {
  auto* two = Make({{0, 0, 0}, {4, 0, 0}});
  Run(1);
  // A piece needs three controls, so two give an empty line. The material is still set, although
  // none was assigned.
  EXPECT_EQ(two->lineRenderer->positionCount(), 0);
  EXPECT_EQ(two->lineRenderer->sharedMaterial->shader, "Particles/Additive");

  auto* three = Make({{0, 0, 0}, {4, 4, 0}, {8, 0, 0}});
  Run(1);
  auto* line = three->lineRenderer.get();
  // Three controls make one piece of 20 points. It runs from the midpoint of the first two, (2, 2,
  // 0), to the midpoint of the last two, (6, 2, 0), so the curve does not reach the outer
  // controls.
  ASSERT_EQ(line->positionCount(), 20);
  ExpectNear(line->positions.front(), {2, 2, 0});
  ExpectNear(line->positions.back(), {6, 2, 0});
  EXPECT_FLOAT_EQ(line->startWidth, 0.2f);

  auto* four = Make({{0, 0, 0}, {4, 4, 0}, {8, 0, 0}, {12, 4, 0}});
  four->numberOfPoints = 1;
  Run(1);
  line = four->lineRenderer.get();
  // Four controls make two pieces, and a point count of 1 is raised to 2 for each, giving 2 * 2 =
  // 4 positions. The shared midpoint is therefore stored twice, at the end of one piece and the
  // start of the next.
  ASSERT_EQ(line->positionCount(), 4);
  // Pieces meet at the shared midpoint.
  ExpectNear(line->positions[0], {2, 2, 0});
  ExpectNear(line->positions[2], {6, 2, 0});
  ExpectNear(line->positions[3], {10, 2, 0});
}

}  // namespace
}  // namespace kiln::test
