// Classification of plays by type, spot, down and the wording of real feed descriptions:
// every pattern, the banner texts, the direction, the points, lines and markers, the
// drive-chart pruning and malformed feed values.

#include <cmath>
#include <optional>

#include "PresentationTestSupport.h"
#include "engine/render/LineRenderer.h"

namespace kiln::test {
namespace {

// Sends feed-style plays through Classify and checks what the tracker shows for them: banner,
// direction, points, arcs, straight lines and markers. A parameterised table covers what a single
// play must give, while the separate tests cover what carries over between plays, such as the yard
// lines, lastLeftRight, lastYardValue and the lines and markers on the chart. Positions are in
// field units: midfield is x = 0, a yard is 1.65 and the goal lines lie at -82.5 and 82.5. TEN
// advances toward +x (leftRight 1) and KC toward -x (leftRight -1), so the same gain has opposite
// signs for the two teams. Where a drawing has to advance first, the test steps frames with Run
// before it checks.
enum class Curve { kNone, kSolid, kDotted };

// One row of the table: type to description are the input, banner to markers the expected result.
// An empty optional means that the value is not checked, not that the point must be missing;
// curve, straight and markers are checked for every row.
struct Case {
  const char* name;
  const char* type;
  // Team and yard as the feed writes them. The x is (50 - yard) * 1.65, negative on TEN's side:
  // "TEN 25" gives -25 * 1.65 = -41.25 and "KC 3" gives 47 * 1.65 = 77.55.
  const char* start;
  const char* down;
  const char* team_pos;
  // Goes to the controller, while team_pos travels inside the play. The two differ in two rows
  // only: the run whose team is written KCC, which must still count as KC, and the kick with a
  // down, where the direction has to be that of TEN, the side in possession.
  const char* possession;
  const char* description;
  const char* banner;
  // 1 is toward +x and -1 toward -x. 0 means that no direction was decided, which this table
  // expects for the turnovers and the unknown type.
  int left_right;
  std::optional<float> a_x;       // PlayPointA's local x
  // The end of the arc. With a usable yardage it is the spot plus direction * yards * 1.65: KC's
  // 20-yard touchdown from TEN 20 ends at -49.5 - 33 = -82.5, on the goal line. An incomplete
  // pass, a pass for no gain and a play with a penalty end 20 units ahead instead, which is not 20
  // yards: -41.25 + 20 = -21.25.
  std::optional<engine::Vec3> b;  // PlayPointB's local position
  // The end of a run. A loss moves against the team's direction, so KC losing 3 yards goes from
  // 41.25 up to 41.25 + 4.95 = 46.2. A gain of zero puts the point on the spot itself and draws no
  // straight line.
  std::optional<float> c_x;       // PlayPointC's local x
  // kDotted belongs to the plays that failed, the incomplete pass and the missed field goal; the
  // other arcs are solid, also the one drawn for a penalty.
  Curve curve;
  bool straight;
  // Markers after this one play. Two are expected when a punt lands on a named yard line, none for
  // an incomplete pass, a play for no gain, a turnover or an unknown type, and one otherwise.
  int markers;
};

// GoogleTest finds this overload by argument-dependent lookup and prints a failing row by its
// name; without it the struct would be dumped as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ClassifyCase : public PresentationTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ClassifyCase, DrawsWhatTheDescriptionSays) {
  const Case& k = GetParam();
  // Has to be set before Classify, because the direction can depend on it. The two touchback kicks
  // share spot, team_pos and text, but with another down and possession one goes toward -x and the
  // other toward +x: 65 * 1.65 = 107.25, so they end at 24.75 - 107.25 = -82.5 and at 24.75 +
  // 107.25 = 132.
  controller->TeamPossesionTriCode = k.possession;
  Classify(MakePlay(k.type, k.start, k.down, k.team_pos, k.description));

  EXPECT_EQ(Banner(), k.banner);
  EXPECT_EQ(controller->leftRight, k.left_right);
  if (k.a_x) {
    EXPECT_NEAR(LocalX(lines->PlayPointA), *k.a_x, 1e-3);
  }
  if (k.b) {
    engine::Vec3 b = lines->PlayPointB->transform().localPosition;
    EXPECT_NEAR(b.x, k.b->x, 1e-3);
    EXPECT_NEAR(b.y, k.b->y, 1e-3);
    EXPECT_NEAR(b.z, k.b->z, 1e-3);
    // Coordinates alone prove little, since a hidden object keeps a position too, so the point
    // must also be active.
    EXPECT_TRUE(Shown(lines->PlayPointB));
  }
  if (k.c_x) {
    EXPECT_NEAR(LocalX(lines->PlayPointC), *k.c_x, 1e-3);
    EXPECT_TRUE(Shown(lines->PlayPointC));
  }
  EXPECT_EQ(CurveShown(), k.curve != Curve::kNone);
  // EXPECT_EQ does not stop the test, so the arc is tested for again here: without one the
  // material says nothing and would only add a second, misleading failure.
  if (k.curve != Curve::kNone && CurveShown()) {
    auto* renderer = lines->_cdline->GetComponent<engine::render::LineRenderer>();
    // Compares two booleans, so it works both ways: a dotted arc must use the dotted material and
    // a solid one must not.
    EXPECT_EQ(renderer->sharedMaterial == lines->DottedLineMaterial, k.curve == Curve::kDotted);
  }
  EXPECT_EQ(StraightShown(), k.straight);
  EXPECT_EQ(Chart("Marker").size(), static_cast<size_t>(k.markers));
}

constexpr float kY = 1.65f;
// The y and z shared by the arc ends that lie on the field. Rows that end elsewhere, such as a
// good field goal at (-100, 18, 10), spell out the whole vector.
const engine::Vec3 B(float x) { return {x, -2, 0}; }

// Many rows differ from a neighbour in one detail that decides the outcome. "for 0 yards" gives a
// yardage banner and a marker, "for no gain" gives NO GAIN and none; a loss keeps its minus in a
// run's banner but loses it in a pass's. In the malformed row "TEN 2x" counts as yard 0, so the
// spot is -50 * 1.65 = -82.5, and the unreadable gain as 0. The lambda turns each row's name into
// the test's name, so names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Patterns, ClassifyCase,
    ::testing::Values(
        Case{"PassCompleted", "PASS", "TEN 25", "1-10", "TEN", "TEN",
             "(14:36) M.Mariota pass short left to D.Murray to TEN 37 for 12 yards (M.Peters).",
             "12 YARD PASS", 1, -41.25f, B(-41.25f + 12 * kY), std::nullopt, Curve::kSolid, false,
             1},
        Case{"PassForMinusThreeHasNoSign", "P", "TEN 25", "2-10", "TEN", "TEN",
             "M.Mariota pass short right to D.Murray to TEN 22 for -3 yards (D.Johnson).",
             "3 YARD PASS", 1, -41.25f, B(-46.2f), std::nullopt, Curve::kSolid, false, 1},
        Case{"PassIncomplete", "PASS", "TEN 25", "2-10", "TEN", "TEN",
             "(9:12) M.Mariota pass incomplete short left to D.Murray.", "PASS INCOMPLETE", 1,
             -41.25f, B(-21.25f), std::nullopt, Curve::kDotted, false, 0},
        Case{"PassForNoGain", "PASS", "TEN 25", "2-10", "TEN", "TEN",
             "M.Mariota pass short left to D.Murray to TEN 25 for no gain (M.Peters).", "NO GAIN",
             1, -41.25f, B(-21.25f), std::nullopt, Curve::kSolid, false, 0},
        Case{"PassWithPenalty", "PASS", "TEN 25", "1-10", "TEN", "TEN",
             "M.Mariota pass short right to C.Davis to TEN 40 for 15 yards. PENALTY on "
             "TEN-T.Lewan, Offensive Holding, 10 yards, enforced at TEN 25 - No Play.",
             "PENALTY", 1, -41.25f, B(-21.25f), std::nullopt, Curve::kSolid, false, 1},
        Case{"TouchdownPassByTheHomeTeam", "PASS", "TEN 20", "1-10", "KC", "KC",
             "A.Smith pass short right to T.Kelce for 20 yards, TOUCHDOWN.", "TOUCHDOWN!", -1,
             -49.5f, B(-82.5f), std::nullopt, Curve::kSolid, false, 1},
        Case{"RunForMinusThree", "RUSH", "KC 25", "2-7", "KC", "KC",
             "(13:20) K.Hunt left end to KC 22 for -3 yards (J.Casey).", "-3 YARD RUN", -1, 41.25f,
             std::nullopt, 46.2f, Curve::kNone, true, 1},
        Case{"RunForZeroYardsDrawsNoLine", "R", "KC 25", "2-7", "KC", "KC",
             "K.Hunt up the middle to KC 25 for 0 yards (J.Casey).", "0 YARD RUN", -1, 41.25f,
             std::nullopt, 41.25f, Curve::kNone, false, 1},
        Case{"RunForNoGain", "RUSH", "KC 25", "2-7", "KC", "KC",
             "K.Hunt up the middle to KC 25 for no gain (J.Casey).", "NO GAIN", -1, 41.25f,
             std::nullopt, std::nullopt, Curve::kNone, false, 0},
        Case{"RunByTheAlternateCode", "RUSH", "KC 25", "1-10", "KCC", "KC",
             "K.Hunt right end to KC 35 for 10 yards.", "10 YARD RUN", -1, 41.25f, std::nullopt,
             24.75f, Curve::kNone, true, 1},
        Case{"RunWithPenalty", "RUSH", "KC 25", "1-10", "KC", "KC",
             "K.Hunt right end to KC 35 for 10 yards. PENALTY on KC-M.Schwartz, Offensive "
             "Holding, 10 yards, enforced at KC 25 - No Play.",
             "PENALTY", -1, 41.25f, B(21.25f), 24.75f, Curve::kSolid, true, 1},
        Case{"TouchdownRun", "RUSH", "KC 3", "1-3", "TEN", "TEN",
             "D.Henry up the middle for 3 yards, TOUCHDOWN.", "TOUCHDOWN!", 1, 77.55f, std::nullopt,
             82.5f, Curve::kNone, true, 1},
        Case{"Sack", "RUSH", "TEN 30", "3-5", "TEN", "TEN",
             "(Shotgun) M.Mariota sacked at TEN 22 for -8 yards (C.Jones).", "SACK", 1, -33.0f,
             std::nullopt, -46.2f, Curve::kNone, true, 1},
        Case{"RunAtMidfield", "RUSH", "KC 50", "1-10", "TEN", "TEN", "D.Henry for 5 yards.",
             "5 YARD RUN", 1, 0.0f, std::nullopt, 5 * kY, Curve::kNone, true, 1},
        Case{"HomeKickoff", "KICK", "KC 35", "", "KC", "KC",
             "H.Butker kicks 65 yards from KC 35 to end zone, Touchback.", "KICKOFF", -1, 24.75f,
             B(-82.5f), std::nullopt, Curve::kSolid, false, 1},
        Case{"SameKickWithADownFollowsPossession", "K", "KC 35", "4-10", "KC", "TEN",
             "H.Butker kicks 65 yards from KC 35 to end zone, Touchback.", "65 YARD KICK", 1,
             24.75f, B(132.0f), std::nullopt, Curve::kSolid, false, 1},
        Case{"PuntToAYardLine", "KICK", "TEN 20", "4-8", "TEN", "TEN",
             "B.Kern punts 45 yards to KC 35, Center-B.Brinkley. T.Hill to KC 40 for 5 yards.",
             "45 YARD KICK", 1, -49.5f, B(24.75f), std::nullopt, Curve::kSolid, false, 2},
        Case{"PuntLandingWrittenInTheAlternateCode", "KICK", "TEN 20", "4-8", "TEN", "TEN",
             "B.Kern punts 45 yards to KCC 35, Center-B.Brinkley, fair catch by T.Hill.",
             "45 YARD KICK", 1, -49.5f, B(24.75f), std::nullopt, Curve::kSolid, false, 2},
        Case{"PuntIntoTheEndZone", "KICK", "TEN 40", "4-3", "TEN", "TEN",
             "B.Kern punts 52 yards to end zone, Center-B.Brinkley, Touchback.", "52 YARD KICK", 1,
             -16.5f, engine::Vec3{100, -2, 10}, std::nullopt, Curve::kSolid, false, 1},
        Case{"ExtraPoint", "KICK", "TEN 15", "", "KC", "KC",
             "H.Butker extra point is GOOD, Center-J.Winchester, Holder-D.Colquitt.",
             "EXTRA POINT GOOD", -1, -57.75f, engine::Vec3{-100, 18, 10}, std::nullopt,
             Curve::kSolid, false, 1},
        Case{"FieldGoal", "KICK", "TEN 28", "4-6", "KC", "KC",
             "H.Butker 46 yard field goal is GOOD, Center-J.Winchester, Holder-D.Colquitt.",
             "FIELD GOAL", -1, -36.3f, engine::Vec3{-100, 18, 10}, std::nullopt, Curve::kSolid,
             false, 1},
        Case{"MissedFieldGoal", "KICK", "TEN 32", "4-2", "KC", "KC",
             "H.Butker 50 yard field goal is No Good, Wide Right, Center-J.Winchester.",
             "FIELD GOAL NO GOOD", -1, -29.7f, B(-79.2f), std::nullopt, Curve::kDotted, false, 1},
        Case{"InterceptionUpperCase", "TO", "KC 40", "2-10", "KC", "KC",
             "A.Smith pass deep left intended for T.Hill INTERCEPTED by K.Byard at TEN 20.",
             "INTERCEPTED!", 0, std::nullopt, std::nullopt, std::nullopt, Curve::kNone, false, 0},
        Case{"InterceptionMixedCase", "TURNOVER", "KC 40", "2-10", "KC", "KC",
             "A.Smith pass Intercepted by K.Byard.", "INTERCEPTED!", 0, std::nullopt, std::nullopt,
             std::nullopt, Curve::kNone, false, 0},
        Case{"FumbleIsATurnoverWithoutABanner", "T", "KC 40", "2-10", "KC", "KC",
             "K.Hunt FUMBLES, RECOVERED by TEN-W.Woodyard.", "", 0, std::nullopt, std::nullopt,
             std::nullopt, Curve::kNone, false, 0},
        Case{"UnknownType", "PENALTY", "KC 40", "2-10", "KC", "KC",
             "PENALTY on KC-E.Fisher, False Start, 5 yards, enforced at KC 40 - No Play.", "", 0,
             std::nullopt, std::nullopt, std::nullopt, Curve::kNone, false, 0},
        Case{"MalformedNumbersReadAsZero", "RUSH", "TEN 2x", "1-X", "TEN", "TEN",
             "D.Henry up the middle for - yards.", "0 YARD RUN", 1, -82.5f, std::nullopt, -82.5f,
             Curve::kNone, false, 1}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// PlayPointA and lastYardValue must both receive the spot. A doubled space, an unknown team and a
// trailing word all end at 0, the same x as a real midfield spot, so a 0 alone does not tell the
// two apart.
TEST_F(PresentationTest, SpotsInTheFieldFrame) {
  struct Spot {
    const char* start;
    float x;
  };
  for (const Spot& s : {Spot{"TEN 25", -41.25f}, Spot{"KC 25", 41.25f}, Spot{"TEN 20", -49.5f},
                        Spot{"KC 20", 49.5f}, Spot{"KC 50", 0}, Spot{"MID 50", 0},
                        Spot{"TEN  25", 0}, Spot{"JAX 25", 0}, Spot{"TEN 25 x", 0}}) {
    SCOPED_TRACE(s.start);
    Classify(MakePlay("RUSH", s.start, "1-10", "TEN", "D.Henry for 2 yards."));
    EXPECT_NEAR(LocalX(lines->PlayPointA), s.x, 1e-3);
    EXPECT_NEAR(view->lastYardValue, s.x, 1e-3);
  }
}

TEST_F(PresentationTest, StartThePlayMovesTheYardLines) {
  Classify(MakePlay("RUSH", "TEN 25", "3-7", "TEN", "D.Henry for 2 yards."));
  // The checks below look at where the lines come to rest, so frames are stepped first. The
  // first-down line belongs 7 yards ahead of the spot: -41.25 + 11.55 = -29.7.
  Run(70);
  EXPECT_NEAR(view->DownYardLine->transform().localPosition.x, -41.25f + 7 * kY, 1e-3);
  EXPECT_NEAR(view->ScrimmageYardLine->transform().localPosition.x, -41.25f, 1e-3);
  EXPECT_NEAR(view->DownYardLine->LineObject->transform().localScale.z, YardLine::kFullLength,
              1e-3);
  EXPECT_EQ(view->lastLeftRight, 1);
}

// Only the first run may place the scrimmage line, at -41.25. The turnover still records its own
// spot, TEN 27 or -23 * 1.65 = -37.95, in lastYardValue, but it has no direction of its own and so
// must leave lastLeftRight at 1.
TEST_F(PresentationTest, KickAndTurnoverLeaveTheYardLinesAndTurnoverTheDirection) {
  Classify(MakePlay("RUSH", "TEN 25", "1-10", "TEN", "D.Henry for 2 yards."));
  Classify(MakePlay("TO", "TEN 27", "2-8", "TEN", "M.Mariota pass INTERCEPTED by M.Peters."));
  EXPECT_EQ(view->lastLeftRight, 1);
  EXPECT_NEAR(view->lastYardValue, -37.95f, 1e-3);
  EXPECT_NEAR(view->ScrimmageYardLine->transform().localPosition.x, -41.25f, 1e-3);
  Classify(MakePlay("KICK", "KC 30", "4-10", "KC", "D.Colquitt punts 40 yards to TEN 30."));
  EXPECT_NEAR(view->ScrimmageYardLine->transform().localPosition.x, -41.25f, 1e-3);
}

TEST_F(PresentationTest, SackLineVanishesAtTheNextPlayARunLineStays) {
  Classify(MakePlay("RUSH", "TEN 30", "1-10", "TEN", "D.Henry left end for 4 yards."));
  Run(45);
  Classify(MakePlay("RUSH", "TEN 34", "2-6", "TEN", "M.Mariota sacked at TEN 26 for -8 yards."));
  Run(45);
  // The line of a sack is found by this object name. The check is fatal because the later one,
  // that the object is gone, would mean nothing if it had never existed.
  ASSERT_NE(world.Find("DeleteThis"), nullptr);
  // From the same spot, so that nothing is pruned.
  Classify(MakePlay("RUSH", "TEN 34", "3-14", "TEN", "D.Henry for 6 yards."));
  Run(1);
  EXPECT_EQ(world.Find("DeleteThis"), nullptr);
  // The first run's line and the third's stay on the chart.
  EXPECT_EQ(Chart("Line").size(), 2u);
}

TEST_F(PresentationTest, PenaltySupersedesThePassArcSoNoHistoryLineRemains) {
  Classify(MakePlay("PASS", "TEN 25", "1-10", "TEN",
                    "M.Mariota pass to C.Davis for 15 yards. PENALTY on TEN-T.Lewan, Holding."));
  Run(80);
  // Both halves of the test go through the same steps, Run and then ResetLines, and differ only in
  // the penalty text. As the clean pass ends with one line on the chart, the empty chart here can
  // be put down to the penalty.
  lines->ResetLines();
  EXPECT_TRUE(Chart("Line").empty());
  // A clean pass does leave its straight history line.
  Classify(MakePlay("PASS", "TEN 25", "1-10", "TEN", "M.Mariota pass to C.Davis for 15 yards."));
  Run(80);
  lines->ResetLines();
  EXPECT_EQ(Chart("Line").size(), 1u);
}

TEST_F(PresentationTest, ChartIsPrunedWhenTheBallGoesBack) {
  // The home team moves toward -x: 41.25 -> 24.75, markers at 41.25 and 24.75.
  Classify(MakePlay("RUSH", "KC 25", "1-10", "KC", "K.Hunt for 10 yards."));
  Run(45);
  Classify(MakePlay("RUSH", "KC 35", "1-10", "KC", "K.Hunt for 5 yards."));
  Run(45);
  // Makes sure that there is something to prune; on an empty chart the checks after the loss would
  // pass without any deletion.
  ASSERT_EQ(Chart("Marker").size(), 2u);
  // A loss puts the next spot behind both: everything at x < 49.5 goes.
  Classify(MakePlay("PASS", "KC 20", "2-5", "KC", "A.Smith pass incomplete."));
  Run(1);
  EXPECT_TRUE(Chart("Marker").empty());
  EXPECT_TRUE(Chart("Line").empty());
  EXPECT_TRUE(log.Contains("deleting lines"));

  // Going forward again prunes nothing.
  Classify(MakePlay("RUSH", "KC 20", "3-5", "KC", "K.Hunt for 3 yards."));
  Classify(MakePlay("RUSH", "KC 23", "4-2", "KC", "K.Hunt for 1 yards."));
  // From KC 20 at x = 49.5 to KC 23 at 44.55 is forward for KC, so the marker of the first run
  // survives. The incomplete pass added none, which leaves those of the two runs.
  EXPECT_EQ(Chart("Marker").size(), 2u);
}

TEST_F(PresentationTest, ExtraPointClearsTheChartFirst) {
  Classify(MakePlay("RUSH", "TEN 10", "1-10", "KC", "K.Hunt for 7 yards."));
  Classify(MakePlay("RUSH", "TEN 3", "1-3", "KC", "K.Hunt for 3 yards, TOUCHDOWN."));
  // KC attacks toward -x and scores at -82.5, so the left sign must light up and the right one
  // stay dark.
  EXPECT_TRUE(Shown(lines->TouchDownLeft));
  EXPECT_FALSE(Shown(lines->TouchDownRight));
  ASSERT_EQ(Chart("Marker").size(), 2u);
  controller->TeamPossesionTriCode = "KC";
  // From TEN 3 at x = -77.55 to TEN 15 at -57.75 is backwards for KC, so with the old direction in
  // place the ordinary pruning could empty the chart and hide whether the extra point does.
  view->lastLeftRight = 0;  // no pruning: only the extra point clears
  Classify(MakePlay("KICK", "TEN 15", "", "KC", "H.Butker extra point is GOOD."));
  // The two markers of the runs are gone and the one left belongs to the kick.
  EXPECT_EQ(Chart("Marker").size(), 1u);
  EXPECT_TRUE(Chart("Line").empty());
}

TEST_F(PresentationTest, TeamsMissingFromTheMappingAreUnmatched) {
  controller->GSISTriCodeMapping.clear();
  Classify(MakePlay("RUSH", "TEN 25", "1-10", "TEN", "D.Henry for 2 yards."));
  EXPECT_EQ(controller->leftRight, 1);  // matched directly, no entry needed
  // Emptied so that the message checked below can only come from the play of the unknown team.
  log.Clear();
  Classify(MakePlay("RUSH", "TEN 25", "1-10", "OAK", "D.Henry for 2 yards."));
  EXPECT_EQ(controller->leftRight, 0);
  EXPECT_TRUE(log.Contains("No code in GSISTriCodeMapping"));
  // With no direction the gain ends on the spot.
  EXPECT_NEAR(LocalX(lines->PlayPointC), -41.25f, 1e-3);
}

// Feeds numbers at and beyond the limits of 32 and 64 bits through the gain, the spot and the
// yards to go. Banners must show the number as written, while everything placed on the field must
// stay finite and within 150 * 1.65 = 247.5 of midfield.
TEST_F(PresentationTest, ExtremeNumbersKeepTheirSignAndEveryPlaceStaysOnTheField) {
  constexpr float kReach = 150 * kY;  // a field's length beyond either goal line
  struct Extreme {
    const char* type;
    const char* start;
    const char* down;
    const char* description;
    const char* banner;
    // Part of a message, searched for in the log of this case alone. An empty string skips the
    // check; it does not claim that nothing is logged.
    const char* logged;  // a line the case must log, or empty
  };
  // The lowest value of a signed type has no positive counterpart in that type: -2147483648
  // negated needs more than 32 bits, and -9223372036854775808 more than a signed 64-bit number
  // holds. Pass banners drop the sign, so they meet exactly this. The 30-digit gain fits neither
  // and must read as 0 with a message. In "3--2147483648" the first dash separates the down and
  // the second is the minus.
  const Extreme cases[] = {
      {"PASS", "TEN 25", "1-10", "pass to D.Murray for -2147483648 yards.", "2147483648 YARD PASS",
       "beyond the field's reach"},
      {"RUSH", "TEN 25", "1-10", "D.Henry for -2147483648 yards.", "-2147483648 YARD RUN",
       "A play's end at x = "},
      {"RUSH", "TEN 25", "1-10", "D.Henry for 2147483647 yards.", "2147483647 YARD RUN", ""},
      {"RUSH", "TEN 25", "1-10", "D.Henry for 2147483648 yards.", "2147483648 YARD RUN", ""},
      {"RUSH", "TEN 25", "1-10", "D.Henry for -9223372036854775808 yards.",
       "-9223372036854775808 YARD RUN", ""},
      {"PASS", "TEN 25", "1-10", "pass to D.Murray for -9223372036854775808 yards.",
       "9223372036854775808 YARD PASS", ""},
      {"RUSH", "TEN 25", "1-10", "D.Henry for 123456789012345678901234567890 yards.", "0 YARD RUN",
       "A number too large in the run's gain"},
      {"RUSH", "TEN 25", "3--2147483648", "D.Henry for 2 yards.", "2 YARD RUN",
       "The first-down line at x = "},
      {"PASS", "TEN 25", "3--9223372036854775808", "pass to D.Murray for 2 yards.", "2 YARD PASS",
       "The first-down line"},
      {"RUSH", "TEN 2147483647", "1-2147483647", "D.Henry for 2147483647 yards.",
       "2147483647 YARD RUN", "The spot at x = "},
      {"RUSH", "KC -2147483648", "1-10", "K.Hunt for -5 yards.", "-5 YARD RUN", "The spot"},
      {"KICK", "TEN 20", "4-8", "B.Kern punts -2147483648 yards to KC 35.", "-2147483648 YARD KICK",
       "A play's end"},
      {"PASS", "TEN 25", "1-10", "pass incomplete for 2147483647 yards.", "PASS INCOMPLETE", ""},
  };
  for (const Extreme& e : cases) {
    SCOPED_TRACE(std::string(e.start) + " / " + e.down + " / " + e.description);
    log.Clear();
    view->lastLeftRight = 0;  // no pruning from the case before
    Classify(MakePlay(e.type, e.start, e.down, "TEN", e.description));
    Run(45);
    EXPECT_EQ(Banner(), e.banner);
    // Catches a minus put in front of a number that already carries one.
    EXPECT_EQ(Banner().find("--"), std::string::npos);
    if (*e.logged) {
      EXPECT_TRUE(log.Contains(e.logged));
    }
    // Gathered after the frames have run, so that the yard lines are measured along with the
    // points. lastYardValue is included because it outlives the play.
    std::vector<std::pair<const char*, float>> places = {
        {"PlayPointA", LocalX(lines->PlayPointA)},
        {"PlayPointB", LocalX(lines->PlayPointB)},
        {"PlayPointC", LocalX(lines->PlayPointC)},
        {"lastPlayPointB", LocalX(lines->lastPlayPointB)},
        {"DownYardLine", view->DownYardLine->transform().localPosition.x},
        {"ScrimmageYardLine", view->ScrimmageYardLine->transform().localPosition.x},
        {"lastYardValue", view->lastYardValue}};
    for (engine::GameObject* marker : Chart("Marker")) {
      places.push_back({"Marker", marker->transform().localPosition.x});
    }
    for (const auto& [what, x] : places) {
      EXPECT_TRUE(std::isfinite(x)) << what;
      // The small slack allows for float rounding of a place that sits exactly on the limit.
      EXPECT_LE(std::fabs(x), kReach + 1e-3f) << what << " at " << x;
    }
  }
}

TEST_F(PresentationTest, MalformedNumbersAreLogged) {
  Classify(MakePlay("RUSH", "TEN x", "1-", "TEN", "D.Henry for 2 yards."));
  EXPECT_TRUE(log.Contains("Not a whole number in the spot"));
  EXPECT_TRUE(log.Contains("Not a whole number in the yards to go"));
  // A bad spot and bad yards to go must not cost the play its banner, since the gain is read from
  // the description.
  EXPECT_EQ(Banner(), "2 YARD RUN");
}

}  // namespace
}  // namespace kiln::test
