/*
 * Turns one play and a snapshot of the game into a list of drawing steps, without touching the
 * field itself. The spot is worked out first, then the chart is pruned against the previous play,
 * then the rules for the play's type run. Those rules share the spot, the direction and the
 * drawing, so their order matters: a direction must be set before distances and colours are
 * derived from it, and a later banner replaces an earlier one while steps accumulate. The last
 * spot and direction go back to the caller, to be supplied with the next play. Head shots are
 * chosen separately.
 */
#include "module/tracker/field/PlayClassification.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "engine/core/Log.h"
#include "module/tracker/field/PlayClassifier.h"

namespace kiln {

namespace {

using MarlGamePlayTracker::Play;
using PC = PlayClassifier;

constexpr char kWhite[] = "FFFFFF";

// One classification: the play, the values it reads and the drawing it writes. The steps
// follow the rules in order; the direction of play may change between them.
class Classifier {
 public:
  // Keeps references to both arguments, so they must outlive the object.
  Classifier(const Play& play, const PlaySituation& s) : play_(play), s_(s) {}

  // Meant for one call per object, as the drawing is moved out at the end. A type that matches no
  // branch yields no steps beyond a possible prune, with direction 0.
  PlayDrawing Run() {
    std::int64_t yard = 0;
    std::string team;
    Spot(&yard, &team);
    PruneChart();
    const std::string& type = play_.Type;
    if (type == "TO" || type == "TURNOVER" || type == "T") {
      d_.kind = PlayKind::kTurnover;
      Turnover();
    } else if (type == "KICK" || type == "K") {
      d_.kind = PlayKind::kKick;
      Kick(yard, team);
    } else if (type == "PASS" || type == "P") {
      d_.kind = PlayKind::kPass;
      Pass();
    } else if (type == "R" || type == "RUSH") {
      d_.kind = PlayKind::kRun;
      Rush();
    }
    // Copied last because the rules, those of a kick above all, may change the direction on the
    // way.
    d_.leftRight = left_right_;
    return std::move(d_);
  }

 private:
  // --- the field frame ---

  // A field x kept within the field's reach: a field's length beyond either goal line
  // (150 yards from midfield). Farther places come only from hostile feed numbers; they are
  // logged, naming `what`, and put at the edge of the reach.
  float WithinReach(double x, const char* what) const {
    // The absolute value keeps the reach positive for a negative offset. With 1.65 it is 247.5, so
    // an x of 300 becomes 247.5. The check is made in double, before narrowing to float; a NaN
    // fails both comparisons and ends at the positive edge.
    const double reach = 150.0 * std::fabs(static_cast<double>(s_.offset));
    if (x >= -reach && x <= reach) return static_cast<float>(x);
    const double kept = x < 0 ? -reach : reach;
    char text[160];
    std::snprintf(text, sizeof text, "%s at x = %g lies beyond the field's reach; x = %g is used",
                  what, x, kept);
    engine::Log(text);
    return static_cast<float>(kept);
  }

  // A gain of `yards` from the spot, kept within the field's reach.
  float Gain(double yards) const {
    // From spot -49.5 with direction 1 and offset 1.65, a gain of 12 ends at -29.7. Direction 0
    // leaves the end at the spot.
    return WithinReach(
        static_cast<double>(actual_) + static_cast<double>(s_.offset) * left_right_ * yards,
        "A play's end");
  }

  // Home plays toward -1 and away toward 1; an undecided direction gives white. TeamColor has no
  // such case and is used by Pass, which always picks a side.
  std::string SideColor() const {
    if (left_right_ == -1) return s_.HomeTeamColor;
    if (left_right_ == 1) return s_.AwayTeamColor;
    return kWhite;
  }

  std::string TeamColor() const { return left_right_ == -1 ? s_.HomeTeamColor : s_.AwayTeamColor; }

  bool Matches(const std::string& text, const std::string& team) const {
    // Stands in for a missing mapping, so the comparison has a map to read.
    static const std::map<std::string, std::string> kNone;
    return PC::Matches(text, team, s_.GSISTriCodeMapping ? *s_.GSISTriCodeMapping : kNone);
  }

  // --- steps ---

  void Add(FieldStep step) { d_.steps.push_back(std::move(step)); }
  // Holds a single text: the last rule to set it decides what is shown.
  void Banner(std::string text) { d_.banner = std::move(text); }
  void PlaceAt(FieldPiece piece, float x) { Add(step::Place{piece, {x, -2, 0}}); }
  void PlaceAt(FieldPiece piece, engine::Vec3 at) { Add(step::Place{piece, at}); }
  void Show(FieldPiece piece) { Add(step::Show{piece}); }
  void Curve(const std::string& color, bool isPass, bool dotted) {
    Add(step::Line{dotted ? LineKind::kDotted : LineKind::kCurved, color, isPass, false});
  }
  void Straight(const std::string& color, bool deletelater) {
    Add(step::Line{LineKind::kStraight, color, false, deletelater});
  }
  void Marker(FieldPiece at, bool shown) { Add(step::Marker{at, shown}); }
  void ColorStart(const std::string& color) { Add(step::ColorStart{color}); }

  // --- the rules ---

  void Spot(std::int64_t* yard, std::string* team) {
    left_right_ = 0;
    PC::Spot spot = PC::ReadSpot(play_.Start);
    *yard = spot.yard;
    *team = spot.team;
    // With offset 1.65, the away 20 gives 33 - 82.5 = -49.5 and the home 20 gives 49.5; the 50 of
    // either side gives 0. A team matching neither code is put at midfield.
    const double n = static_cast<double>(spot.yard);
    if (spot.team == s_.AwayTeamTriCode) {
      actual_ = WithinReach(s_.offset * n - s_.fityyardsoffset, "The spot");
    } else if (spot.team == s_.HomeTeamTriCode) {
      actual_ = WithinReach(s_.fityyardsoffset - s_.offset * n, "The spot");
    } else {
      actual_ = 0;
    }
    d_.actualYardValue = actual_;
  }

  void PruneChart() {
    // Zero means there is no earlier value to compare, which also covers a last spot exactly at
    // midfield. Otherwise a prune is added when the new spot lies behind the last one in its
    // direction: last spot 10 with direction 1 and new spot -5 prunes at -5.
    if (s_.lastLeftRight != 0 && s_.lastYardValue != 0) {
      if (s_.lastLeftRight == -1 && s_.lastYardValue < actual_) {
        Add(step::Prune{actual_, -1});
      } else if (s_.lastLeftRight == 1 && s_.lastYardValue > actual_) {
        Add(step::Prune{actual_, 1});
      }
    }
    d_.lastYardValue = actual_;
  }

  // Needs the direction already set. From spot -49.5 with direction 1, offset 1.65 and 10 yards to
  // go, the down line lands at -33. A play without a down gets no such step.
  void StartThePlay() {
    if (!play_.Down.empty()) {
      const std::int64_t d = PC::YardsToGo(play_.Down);
      Add(step::DownLine{
          WithinReach(static_cast<double>(actual_) +
                          static_cast<double>(s_.offset) * static_cast<double>(d) * left_right_,
                      "The first-down line")});
    }
    PlaceAt(FieldPiece::kPointA, actual_);
    Add(step::ResetStart{});
  }

  // Call it after the yardage banner, which it replaces. The match is case-sensitive, and
  // direction -1 selects the left sign.
  void TouchdownCheck() {
    if (!PC::Contains(play_.Description, "TOUCHDOWN")) return;
    Banner("TOUCHDOWN!");
    Show(left_right_ == -1 ? FieldPiece::kTouchDownLeft : FieldPiece::kTouchDownRight);
  }

  void ShortSegment(const std::string& banner) {
    Banner(banner);
    Show(FieldPiece::kPointA);
    // The 20 is in field units and is not scaled by offset: from -49.5 with direction 1 the
    // segment ends at -29.5.
    PlaceAt(FieldPiece::kPointB, WithinReach(actual_ + 20.0 * left_right_, "A short segment"));
  }

  void MoveLineOfScrimmage() {
    Add(step::ScrimmageLine{actual_});
    d_.lastLeftRight = left_right_;
  }

  // Adds no steps and leaves lastLeftRight unset, so the caller keeps the direction of the play
  // before.
  void Turnover() {
    if (PC::Contains(PC::Lower(play_.Description), "intercepted")) Banner("INTERCEPTED!");
  }

  void Kick(std::int64_t yard, const std::string& team) {
    const std::string& text = play_.Description;
    // A kickoff is recognised by a blank down and a spot on the 35. Its direction comes from the
    // team named in the spot; for other kicks the team in possession decides.
    const bool kickoff = PC::Trim(play_.Down).empty() && yard == 35;

    // 1. Direction.
    const std::string& side = kickoff ? team : s_.TeamPossesionTriCode;
    if (side == s_.HomeTeamTriCode) {
      left_right_ = -1;
    } else if (side == s_.AwayTeamTriCode) {
      left_right_ = 1;
    } else {
      left_right_ = 0;
    }

    // 2. The start point.
    PlaceAt(FieldPiece::kPointA, actual_);
    Add(step::ResetStart{});
    Show(FieldPiece::kPointA);
    std::string color = kWhite;

    // Finishes a kick once its end is placed. The colour is read here, not earlier, because rule 3
    // may have changed the direction; callers that use color afterwards rely on this.
    auto land = [&](const std::string& banner, bool dotted, bool clear) {
      Banner(banner);
      Show(FieldPiece::kPointB);
      color = SideColor();
      if (clear) Add(step::ClearChart{});
      Curve(color, false, dotted);
    };

    // 3. Kick to a yard line.
    if (auto match = PC::FirstMatch(PC::Pattern::kKickToYardLine, text)) {
      engine::Log("match found!");
      auto parts = PC::Split(*match);
      const std::int64_t k = PC::ToInt(PC::Part(parts, 0), "the kick's distance");
      std::string landing = PC::Part(parts, 3);
      bool p = Matches(landing, s_.TeamPossesionTriCode);
      bool h = Matches(landing, s_.HomeTeamTriCode);
      // Comes out as the direction of the team in possession. Home in possession gives -1 whether
      // the ball lands on its own side (both true) or the away side (both false); away in
      // possession gives 1, as just one of the two is true. Must precede Gain.
      left_right_ = p == h ? -1 : 1;
      PlaceAt(FieldPiece::kPointB, Gain(static_cast<double>(k)));
      land(std::to_string(k) + " YARD KICK", false, false);
      Marker(FieldPiece::kPointB, false);
    }

    // 4. Kick from a spot, and 5. punt to a yard line.
    auto kick_from = [&](const std::string& matched) {
      // Here the distance is the second word of the match, while in rule 3 it is the first. A
      // 65-yard kick from the home 35 with offset 1.65 runs from 24.75 to -82.5, the far goal
      // line.
      auto parts = PC::Split(matched);
      const std::int64_t k = PC::ToInt(PC::Part(parts, 1), "the kick's distance");
      const float end = Gain(static_cast<double>(k));
      PlaceAt(FieldPiece::kPointB, end);
      PlaceAt(FieldPiece::kLastPointB, end);
      land(std::to_string(k) + " YARD KICK", false, false);
      ColorStart(color);
      Marker(FieldPiece::kPointB, false);
    };
    if (auto match = PC::FirstMatch(PC::Pattern::kKickFromSpot, text)) kick_from(*match);
    // Comes after the kick from a spot so that it replaces the yardage banner.
    if (PC::Contains(text, "kicks") && kickoff) Banner("KICKOFF");
    if (auto match = PC::FirstMatch(PC::Pattern::kPuntToYardLine, text)) {
      engine::Log("match found!");
      kick_from(*match);
    }

    // 6. Punt into the end zone; 7. and 8. kicks through the uprights.
    const float end_x = 100.0f * static_cast<float>(left_right_);
    auto to_end = [&](engine::Vec3 end, const std::string& banner, bool clear) {
      PlaceAt(FieldPiece::kPointB, end);
      land(banner, false, clear);
      ColorStart(color);
      Marker(FieldPiece::kPointB, false);
    };
    if (auto match = PC::FirstMatch(PC::Pattern::kPuntToEndZone, text)) {
      engine::Log("match found!");
      const std::int64_t k = PC::ToInt(PC::Part(PC::Split(*match), 1), "the punt's distance");
      to_end({end_x, -2, 10}, std::to_string(k) + " YARD KICK", false);
    }
    if (PC::Contains(text, "extra point is GOOD")) {
      // Height 18 lifts the end of the curve, where a punt ends at -2. Of the kicks, only the
      // extra point also asks for the chart to be cleared.
      to_end({end_x, 18, 10}, "EXTRA POINT GOOD", true);
    }
    if (PC::Contains(text, "field goal is GOOD")) to_end({end_x, 18, 10}, "FIELD GOAL", false);

    // 9. Missed field goal.
    if (PC::Contains(PC::Lower(text), "field goal is no good")) {
      // The text is not read for a distance here; a fixed 30 yards and a dotted curve stand for
      // the miss.
      PlaceAt(FieldPiece::kPointB, Gain(30));
      land("FIELD GOAL NO GOOD", true, false);
      ColorStart(color);
      Marker(FieldPiece::kPointB, false);
    }

    // 10. A kick moves neither yard line.
    d_.lastLeftRight = left_right_;
  }

  void Pass() {
    const std::string& text = play_.Description;
    // Any team other than the away team counts as home, so the direction is never 0 here.
    left_right_ = play_.TeamPos == s_.AwayTeamTriCode ? 1 : -1;
    StartThePlay();

    if (auto match = PC::FirstMatch(PC::Pattern::kGain, text)) {
      const std::int64_t g = PC::ToInt(PC::Part(PC::Split(*match), 1), "the pass's gain");
      const float end = Gain(static_cast<double>(g));
      PlaceAt(FieldPiece::kPointB, end);
      PlaceAt(FieldPiece::kLastPointB, end);
      Banner(PC::Magnitude(g) + " YARD PASS");
      TouchdownCheck();
      Show(FieldPiece::kPointA);
      Show(FieldPiece::kPointB);
      std::string color = TeamColor();
      Curve(color, true, false);
      ColorStart(color);
      Marker(FieldPiece::kPointA, true);
    }

    // Runs with or without a gain in the text. The short segments below move point B again, away
    // from the end of a gain.
    std::string color = TeamColor();
    Add(step::ResetStart{});
    ColorStart(color);
    if (PC::Contains(text, "incomplete")) {
      ShortSegment("PASS INCOMPLETE");
      Curve(color, false, true);
      Show(FieldPiece::kPointB);
    }
    // A penalty takes precedence over "no gain", and its banner also replaces a touchdown or
    // yardage banner.
    if (PC::Contains(PC::Lower(text), "penalty")) {
      ShortSegment("PENALTY");
      Curve(color, false, false);
      Show(FieldPiece::kPointB);
    } else if (PC::Contains(text, "no gain")) {
      ShortSegment("NO GAIN");
      Curve(color, false, false);
      Show(FieldPiece::kPointB);
    }
    MoveLineOfScrimmage();
  }

  void Rush() {
    const std::string& text = play_.Description;
    // If the team matches neither side the direction stays 0 from Spot, so a gain ends at the spot
    // and is coloured white.
    if (Matches(play_.TeamPos, s_.AwayTeamTriCode)) {
      left_right_ = 1;
    } else if (Matches(play_.TeamPos, s_.HomeTeamTriCode)) {
      left_right_ = -1;
    }
    StartThePlay();
    std::string color = kWhite;

    if (auto match = PC::FirstMatch(PC::Pattern::kGain, text)) {
      const std::int64_t g = PC::ToInt(PC::Part(PC::Split(*match), 1), "the run's gain");
      const float end = Gain(static_cast<double>(g));
      // A run ends at point C, where a pass ends at point B. This leaves B free for the penalty
      // segment below, which does not disturb the end of the run.
      PlaceAt(FieldPiece::kPointC, end);
      PlaceAt(FieldPiece::kLastPointB, end);
      // The sign is added by hand, so a loss of 3 reads "-3 YARD RUN".
      Banner((g < 0 ? "-" : "") + PC::Magnitude(g) + " YARD RUN");
      color = SideColor();
      ColorStart(color);
      TouchdownCheck();
      Show(FieldPiece::kPointA);
      Show(FieldPiece::kPointC);
      Marker(FieldPiece::kPointA, true);
      // A gain of 0 has no length to draw. A sack replaces the banner and marks its line with
      // deletelater.
      if (g != 0) {
        bool marked = false;
        if (PC::Contains(text, "sacked")) {
          Banner("SACK");
          marked = true;
        }
        Straight(color, marked);
      }
    }
    // Separate checks, so with both phrases in the text the penalty banner wins.
    if (PC::Contains(text, "no gain")) Banner("NO GAIN");
    if (PC::Contains(PC::Lower(text), "penalty")) {
      ShortSegment("PENALTY");
      Curve(color, false, false);
      Show(FieldPiece::kPointB);
    }
    MoveLineOfScrimmage();
  }

  const Play& play_;
  const PlaySituation& s_;
  PlayDrawing d_;
  // Field x of the spot, set by Spot before any rule reads it.
  float actual_ = 0;
  // -1 toward the home team's direction of play, 1 toward the away team's, 0 while undecided.
  int left_right_ = 0;
};

}  // namespace

PlayDrawing ClassifyPlay(const Play& play, const PlaySituation& situation) {
  return Classifier(play, situation).Run();
}

// Keeps the order of the feed and stops as soon as max players are chosen; a max of 0 gives an
// empty list.
std::vector<HeadShot> ChooseHeadShots(const Play& play, const std::string& possession, int max) {
  std::vector<HeadShot> shots;
  for (const auto& player : play.PlayersinThePlay.PlayerCardXmls) {
    if (static_cast<int>(shots.size()) >= max) break;
    if (!PC::Contains(player.TeamTricode, possession)) continue;
    shots.push_back({player.ShortName, player.ImageUrl});
  }
  return shots;
}

}  // namespace kiln
