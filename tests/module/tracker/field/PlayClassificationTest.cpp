// The classification as plain data, without a scene: real plays of the 2017 post-season
// (Kansas City at home to Tennessee) and what the drawing of each holds, walked step by
// step the way the painter applies it. The head-shot choice and the special situations.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "module/tracker/field/PlayClassification.h"
#include "module/tracker/field/SpecialSituations.h"

namespace kiln::test {
namespace {

// The classification has to pass a team's colour through unchanged, because the lines are compared
// with these strings as text and not as parsed colours.
constexpr char kHome[] = "E31837";
constexpr char kAway[] = "4B92DB";

// A line as the field shows it: where its start and end pieces were when it was drawn.
struct SeenLine {
  LineKind kind;
  std::string color;
  bool flag;  // isPass for curved and dotted lines, deletelater for straight ones
  // Only x is kept for the start. The end keeps all three coordinates because the extra point ends
  // at {100, 18, 10}, above the turf and off its centre line.
  float from;
  engine::Vec3 to;
};

struct SeenMarker {
  float x;
  bool shown;
};

// The drawing walked in order, keeping each piece's place.
struct Seen {
  std::vector<SeenLine> lines;
  std::vector<SeenMarker> markers;
  // Prune, down line and scrimmage line hold one value each, so a later step of the same kind
  // replaces an earlier one. Lines and markers are all kept, in order.
  std::optional<step::Prune> prune;
  // Stays false when nothing is cleared and also ends false when the last clear follows a line, so
  // the extra point, which expects true, fails if its clear comes too late.
  bool cleared_before_a_line = false;
  std::optional<float> down_line;
  std::optional<float> scrimmage_line;
  std::vector<FieldPiece> shown;
};

// Replays the steps against a small table of piece positions. A step that draws reads the table as
// it stands at that moment, so moving a Place step behind its Line changes the result even though
// the set of steps is the same.
Seen Walk(const PlayDrawing& d) {
  Seen seen;
  std::map<FieldPiece, engine::Vec3> at;
  for (const FieldStep& s : d.steps) {
    if (auto* place = std::get_if<step::Place>(&s)) {
      at[place->piece] = place->at;
    } else if (auto* line = std::get_if<step::Line>(&s)) {
      // The kind decides two things: a straight line ends at point C and reports deletelater,
      // while curved and dotted lines end at point B and report isPass. Reading a piece that was
      // never placed inserts a default position instead of failing.
      const bool straight = line->kind == LineKind::kStraight;
      seen.lines.push_back({line->kind, line->color, straight ? line->deletelater : line->isPass,
                            at[FieldPiece::kPointA].x,
                            at[straight ? FieldPiece::kPointC : FieldPiece::kPointB]});
    } else if (auto* marker = std::get_if<step::Marker>(&s)) {
      // The x is copied here, so moving the piece afterwards does not move the marker. In the run
      // and pass cases the marker stands at the start, in the kicks at the landing point.
      seen.markers.push_back({at[marker->at].x, marker->shown});
    } else if (auto* prune = std::get_if<step::Prune>(&s)) {
      seen.prune = *prune;
    } else if (std::holds_alternative<step::ClearChart>(s)) {
      seen.cleared_before_a_line = seen.lines.empty();
    } else if (auto* down = std::get_if<step::DownLine>(&s)) {
      seen.down_line = down->x;
    } else if (auto* scrimmage = std::get_if<step::ScrimmageLine>(&s)) {
      seen.scrimmage_line = scrimmage->x;
    } else if (auto* show = std::get_if<step::Show>(&s)) {
      seen.shown.push_back(show->piece);
    }
  }
  return seen;
}

// A play of the feed and the view's memory from the play before.
struct FeedPlay {
  const char* type;
  const char* start;
  const char* down;
  const char* team_pos;
  const char* possession;
  const char* description;
  // Where the play before started and which way it went. A direction of 0 stands for no earlier
  // direction, and together they decide whether the chart is pruned.
  float last_yard = 0;
  int last_left_right = 0;
};

struct Decided {
  PlayKind kind;
  const char* banner;  // nullptr: the classification leaves the banner
  int left_right;
  // Empty for the turnover and the unknown type, which give no direction to carry over to the next
  // play.
  std::optional<int> last_left_right;
  float spot;
};

// The defaults describe a play that touches none of this, so a case can pass empty braces. Values
// are given by position, so reordering the members would change what the cases mean.
struct OnTheField {
  std::optional<step::Prune> prune;
  bool clears_chart = false;
  std::optional<float> down_line;
  std::optional<float> scrimmage_line;
  bool touchdown_right = false;
};

struct Case {
  const char* name;
  FeedPlay play;
  Decided decided;
  std::vector<SeenLine> lines;
  std::vector<SeenMarker> markers;
  OnTheField field;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The end of a line at turf height on the centre line, used for point C as well as point B.
engine::Vec3 B(float x) { return {x, -2, 0}; }

class RealPlay : public ::testing::TestWithParam<Case> {};

TEST_P(RealPlay, DrawsWhatTheDescriptionSays) {
  engine::SetStderrLogging(false);
  const Case& k = GetParam();
  MarlGamePlayTracker::Play play;
  play.Type = k.play.type;
  play.Start = k.play.start;
  play.Down = k.play.down;
  play.TeamPos = k.play.team_pos;
  play.Description = k.play.description;
  // The situation keeps only a pointer to this map, so it has to outlive the call to ClassifyPlay.
  // KC maps to a different code, KCC, while TEN maps to itself.
  const std::map<std::string, std::string> mapping = {{"KC", "KCC"}, {"TEN", "TEN"}};
  PlaySituation s;
  s.HomeTeamTriCode = "KC";
  s.AwayTeamTriCode = "TEN";
  s.TeamPossesionTriCode = k.play.possession;
  s.HomeTeamColor = kHome;
  s.AwayTeamColor = kAway;
  s.GSISTriCodeMapping = &mapping;
  s.lastYardValue = k.play.last_yard;
  s.lastLeftRight = k.play.last_left_right;

  const PlayDrawing d = ClassifyPlay(play, s);
  const Decided& e = k.decided;
  EXPECT_EQ(d.kind, e.kind);
  EXPECT_EQ(d.banner.has_value(), e.banner != nullptr);
  if (e.banner && d.banner) {
    EXPECT_EQ(*d.banner, e.banner);
  }
  // Play toward -x is -1 and toward +x is 1. The kickoff has KC in possession but starts from TEN
  // 35, so it expects 1 and the away colour: the kicking side sets the direction there.
  EXPECT_EQ(d.leftRight, e.left_right);
  EXPECT_EQ(d.lastLeftRight, e.last_left_right);
  // The spot counts 1.65 units a yard from midfield at 0, with the home half positive: KC 38 is 12
  // yards out, 12 * 1.65 = 19.8, and TEN 35 is -15 * 1.65 = -24.75.
  EXPECT_NEAR(d.actualYardValue, e.spot, 1e-3);
  // The same spot is handed on as the memory for the next play, even by the turnover and the
  // unknown type, which draw no lines.
  EXPECT_NEAR(d.lastYardValue, e.spot, 1e-3);

  const Seen seen = Walk(d);
  // The sizes must agree before the loop, which indexes both lists with the same i.
  ASSERT_EQ(seen.lines.size(), k.lines.size());
  for (size_t i = 0; i < k.lines.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i));
    EXPECT_EQ(seen.lines[i].kind, k.lines[i].kind);
    EXPECT_EQ(seen.lines[i].color, k.lines[i].color);
    EXPECT_EQ(seen.lines[i].flag, k.lines[i].flag);
    EXPECT_NEAR(seen.lines[i].from, k.lines[i].from, 1e-3);
    // Gains are scaled by yards: the punt ends at 19.8 - 54 * 1.65 = -69.3. The incomplete pass
    // and the penalty arc go a fixed 20 units instead: 14.85 - 20 = -5.15 and 9.9 + 20 = 29.9.
    EXPECT_NEAR(seen.lines[i].to.x, k.lines[i].to.x, 1e-3);
    EXPECT_NEAR(seen.lines[i].to.y, k.lines[i].to.y, 1e-3);
    EXPECT_NEAR(seen.lines[i].to.z, k.lines[i].to.z, 1e-3);
  }
  ASSERT_EQ(seen.markers.size(), k.markers.size());
  for (size_t i = 0; i < k.markers.size(); ++i) {
    EXPECT_NEAR(seen.markers[i].x, k.markers[i].x, 1e-3);
    EXPECT_EQ(seen.markers[i].shown, k.markers[i].shown);
  }
  const OnTheField& f = k.field;
  ASSERT_EQ(seen.prune.has_value(), f.prune.has_value());
  // Pruning is expected when the spot lies behind the last one, seen in the last direction: 6.6
  // after 9.9 with direction 1. The other cases either start with direction 0 or have moved on the
  // right way.
  if (f.prune) {
    EXPECT_NEAR(seen.prune->x, f.prune->x, 1e-3);
    EXPECT_EQ(seen.prune->direction, f.prune->direction);
  }
  EXPECT_EQ(seen.cleared_before_a_line, f.clears_chart);
  ASSERT_EQ(seen.down_line.has_value(), f.down_line.has_value());
  // The line to gain is the spot plus direction times yards to go: 46.2 + 10 * 1.65 = 62.7 for
  // 2-10 toward +x, and 14.85 - 9 * 1.65 = 0 for 1-9 toward -x. Kicks, the turnover and the
  // unknown type set none.
  if (f.down_line) {
    EXPECT_NEAR(*seen.down_line, *f.down_line, 1e-3);
  }
  ASSERT_EQ(seen.scrimmage_line.has_value(), f.scrimmage_line.has_value());
  if (f.scrimmage_line) {
    EXPECT_NEAR(*seen.scrimmage_line, *f.scrimmage_line, 1e-3);
  }
  bool right = false;
  for (FieldPiece p : seen.shown) {
    // The one touchdown here is scored toward +x, so the left effect must not appear in any case.
    EXPECT_NE(p, FieldPiece::kTouchDownLeft);
    right = right || p == FieldPiece::kTouchDownRight;
  }
  EXPECT_EQ(right, f.touchdown_right);
}

// The names become part of the test names through the generator at the end, so they must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    PostSeason2017, RealPlay,
    ::testing::Values(
        // A punt to a yard line matches two patterns and draws the same arc twice.
        Case{"PuntToAYardLine",
             {"KICK", "KC 38", "4-9", "KC", "KC",
              "(6:09) D.Colquitt punts 54 yards to TEN 8, Center-J.Winchester. A.Jackson pushed "
              "ob at TEN 21 for 13 yards (J.Chesson).",
              0, 0},
             {PlayKind::kKick, "54 YARD KICK", -1, -1, 19.8f},
             {{LineKind::kCurved, kHome, false, 19.8f, B(-69.3f)},
              {LineKind::kCurved, kHome, false, 19.8f, B(-69.3f)}},
             {{-69.3f, false}, {-69.3f, false}},
             {}},
        Case{"KickoffIntoTheEndZone",
             {"KICK", "TEN 35", "", "KC", "KC",
              "R.Succop kicks 65 yards from TEN 35 to end zone, Touchback.", 0, 0},
             {PlayKind::kKick, "KICKOFF", 1, 1, -24.75f},
             {{LineKind::kCurved, kAway, false, -24.75f, B(82.5f)}},
             {{82.5f, false}},
             {}},
        Case{"ExtraPointClearsTheChartFirst",
             {"KICK", "KC 15", "", "TEN", "TEN",
              "R.Succop extra point is GOOD, Center-B.Brinkley, Holder-B.Kern.", 0, 0},
             {PlayKind::kKick, "EXTRA POINT GOOD", 1, 1, 57.75f},
             {{LineKind::kCurved, kAway, false, 57.75f, {100, 18, 10}}},
             {{100, false}},
             {std::nullopt, true, std::nullopt, std::nullopt, false}},
        Case{"TouchdownPass",
             {"PASS", "KC 22", "2-10", "TEN", "TEN",
              "(6:10) (Shotgun) M.Mariota pass deep middle to E.Decker for 22 yards, TOUCHDOWN.", 0,
              0},
             {PlayKind::kPass, "TOUCHDOWN!", 1, 1, 46.2f},
             {{LineKind::kCurved, kAway, true, 46.2f, B(82.5f)}},
             {{46.2f, true}},
             {std::nullopt, false, 62.7f, 46.2f, true}},
        Case{"PassIncomplete",
             {"PASS", "KC 41", "1-9", "KC", "KC",
              "(4:50) (Shotgun) A.Smith pass incomplete short middle to T.Hill (J.Casey).", 0, 0},
             {PlayKind::kPass, "PASS INCOMPLETE", -1, -1, 14.85f},
             {{LineKind::kDotted, kHome, false, 14.85f, B(-5.15f)}},
             {},
             {std::nullopt, false, 0.0f, 14.85f, false}},
        Case{"SackLineGoesAtTheNextPlay",
             {"RUSH", "KC 5", "2-5", "TEN", "TEN",
              "(7:12) M.Mariota sacked ob at KC 6 for -1 yards (J.Houston).", 0, 0},
             {PlayKind::kRun, "SACK", 1, 1, 74.25f},
             {{LineKind::kStraight, kAway, true, 74.25f, B(72.6f)}},
             {{74.25f, true}},
             {std::nullopt, false, 82.5f, 74.25f, false}},
        Case{"RunWithAPenaltyAddsTheShortArc",
             {"RUSH", "KC 44", "3-10", "TEN", "TEN",
              "(1:53) (Shotgun) D.Henry left end to KC 22 for 22 yards (R.Parker). PENALTY on "
              "KC-M.Peters, Unnecessary Roughness, 11 yards, enforced at KC 22.",
              0, 0},
             {PlayKind::kRun, "PENALTY", 1, 1, 9.9f},
             {{LineKind::kStraight, kAway, false, 9.9f, B(46.2f)},
              {LineKind::kCurved, kAway, false, 9.9f, B(29.9f)}},
             {{9.9f, true}},
             {std::nullopt, false, 26.4f, 9.9f, false}},
        // The ball came back against the direction of the play before: the chart is pruned.
        Case{"RunBehindTheLastSpotPrunes",
             {"RUSH", "KC 46", "2-12", "TEN", "TEN",
              "(1:57) D.Henry up the middle to KC 44 for 2 yards (J.Hamilton).", 9.9f, 1},
             {PlayKind::kRun, "2 YARD RUN", 1, 1, 6.6f},
             {{LineKind::kStraight, kAway, false, 6.6f, B(9.9f)}},
             {{6.6f, true}},
             {step::Prune{6.6f, 1}, false, 26.4f, 6.6f, false}},
        Case{"Interception",
             {"TO", "KC 21", "2-10", "TEN", "TEN",
              "(7:48) (Shotgun) M.Mariota pass short right intended for D.Walker INTERCEPTED by "
              "M.Peters at KC 9. M.Peters to KC 37 for 28 yards (R.Matthews).",
              40.0f, 1},
             {PlayKind::kTurnover, "INTERCEPTED!", 0, std::nullopt, 47.85f},
             {},
             {},
             {}},
        Case{"PenaltyIsNoKnownType",
             {"PENALTY", "KC 41", "3-9", "KC", "KC",
              "(4:01) (Shotgun) PENALTY on TEN-J.Casey, Neutral Zone Infraction, 5 yards, "
              "enforced at KC 41 - No Play.",
              20.0f, -1},
             {PlayKind::kUnknown, nullptr, 0, std::nullopt, 14.85f},
             {},
             {},
             {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(HeadShotsTest, FirstTwoOfTheTeamInPossession) {
  MarlGamePlayTracker::Play play;
  for (const char* team : {"PHI", "NE", "PHI", "NE", "NE"}) {
    MarlGamePlayTracker::PlayerCardXml player;
    player.TeamTricode = team;
    // The list size before the push serves as the index, giving PHI0, NE1, PHI2, NE3 and NE4. The
    // number thus shows the place in the whole list, not within the team.
    player.ShortName =
        std::string(team) + std::to_string(play.PlayersinThePlay.PlayerCardXmls.size());
    player.ImageUrl = "http://pictures/" + player.ShortName + ".png";
    play.PlayersinThePlay.PlayerCardXmls.push_back(player);
  }
  // NE4 also matches but falls to the limit of two, and the skipped PHI players do not count
  // toward it.
  auto shots = ChooseHeadShots(play, "NE", 2);
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0].shortName, "NE1");
  EXPECT_EQ(shots[1].shortName, "NE3");
  EXPECT_EQ(shots[1].imageUrl, "http://pictures/NE3.png");
  EXPECT_TRUE(ChooseHeadShots(play, "KC", 2).empty());
}

TEST(SpecialSituationsTest, EachAnnouncedInOrder) {
  MarlGamePlayTracker::Play play;
  play.Quarter = "Q2";
  // One description holds all three phrases, so a search that stopped at its first match would
  // fail the size check.
  play.Description = "Timeout #3 by PHI at 00:02. END QUARTER 2, play under review";
  auto shown = SpecialSituationsOf(play);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].banner, "TIMEOUT");
  EXPECT_FALSE(shown[0].brief);
  EXPECT_EQ(shown[1].banner, "END OF QUARTER");
  EXPECT_TRUE(shown[1].namesSecondHalfReceiver);
  EXPECT_EQ(shown[2].banner, "");
  EXPECT_EQ(shown[2].description, "Previous Play Under Review");
  EXPECT_TRUE(shown[2].brief);

  // The same kind of text in the first quarter must not name a receiver: the flag depends on the
  // quarter, not on the words END QUARTER alone.
  play.Quarter = "Q1";
  play.Description = "END QUARTER 1";
  shown = SpecialSituationsOf(play);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_FALSE(shown[0].namesSecondHalfReceiver);
  play.Description = "(5:02) A.Smith pass short left to T.Kelce for 8 yards.";
  EXPECT_TRUE(SpecialSituationsOf(play).empty());
}

}  // namespace
}  // namespace kiln::test
