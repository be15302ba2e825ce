/*
 * Builds the XML documents of one recorded game as they stood after a given number of rows. A
 * position p means rows 0 to p - 1 have been played and row p comes next; 0 is before the game and
 * play_count() is after it. The constructor walks the rows once to group them into drives and work
 * out elapsed time, and the documents are then made from that on each call. Drives() gives out the
 * drive ids that Plays() accepts, and both rely on DrivesSoFar() to hide rows not yet played.
 */
#include "services/kiln-feed/FeedDocuments.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <sstream>

#include "engine/net/UrlEncoding.h"
#include "services/kiln-feed/TeamTable.h"

namespace kilnfeed {
namespace {

// Reads a recorded column leniently: empty, non-numeric and out-of-range text all give 0.
// std::stoi stops at the first character that is no digit, so "3.0" gives 3.
int ToInt(const std::string& s) {
  try {
    return s.empty() ? 0 : std::stoi(s);
  } catch (const std::exception&) {
    return 0;
  }
}

// Only the exact text "1" counts as set; an empty column is the same as "0".
bool Flag(const std::string& s) { return s == "1"; }

// The declaration is written by hand to state the encoding, so pugixml is told to leave out its
// own; otherwise the document would carry two.
std::string Serialize(const pugi::xml_document& doc) {
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_default | pugi::format_no_declaration);
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + out.str();
}

std::string Ordinal(int n) {
  switch (n) {
    case 1:
      return "1st";
    case 2:
      return "2nd";
    case 3:
      return "3rd";
    default:
      return std::to_string(n) + "th";
  }
}

// Every period from 5 up shares the code "OT", so a second overtime is not told apart from the
// first.
std::string QuarterCode(const std::string& qtr) {
  const int q = ToInt(qtr);
  return q >= 5 ? "OT" : "Q" + std::to_string(q);
}

std::string QuarterText(const std::string& qtr) {
  const int q = ToInt(qtr);
  return q >= 5 ? "OT" : Ordinal(q);
}

// Minutes are not carried into hours: 3725 seconds give "62:05". Callers pass values that cannot
// be negative.
std::string MinutesSeconds(int seconds) {
  char text[16];
  std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
  return text;
}

bool IsTimeout(const PlayRow& row) { return Flag(row.timeout); }

// Rows that are no snap of their own: time-outs, quarter ends, the two-minute warning.
bool IsStoppage(const PlayRow& row) { return IsTimeout(row) || row.play_type.empty(); }

// The codes the field presentation draws by: turnovers first, then kicks, passes, runs.
std::string TypeCode(const PlayRow& row) {
  // The order of the tests decides. A time-out is told from a penalty first, as both can appear as
  // "no_play". Turnovers come before the play types, so an intercepted pass is "TO" and not
  // "PASS", and a sack has to be caught before the pass test for the same reason.
  const std::string& t = row.play_type;
  if (t == "no_play") return IsTimeout(row) ? "TIMEOUT" : "PENALTY";
  if (t.empty()) return "";
  if (Flag(row.interception) || Flag(row.fumble_lost)) return "TO";
  if (t == "kickoff" || t == "punt" || t == "field_goal" || t == "extra_point") return "KICK";
  // A sack is drawn as a loss on the ground, the way the presentation shows sacks.
  if (t == "run" || t == "qb_kneel" || Flag(row.sack)) return "RUSH";
  if (t == "pass" || t == "qb_spike") return "PASS";
  return "";
}

// Third down with seven yards to go gives "3-7". Rows without a down give an empty text, not a
// lone dash.
std::string DownText(const PlayRow& row) {
  if (row.down.empty()) return "";
  return row.down + "-" + row.ydstogo;
}

std::string TeamName(const std::string& tricode) { return TeamTable::Find(tricode).name; }

// Totals for one team up to the position. The zero defaults matter: BoxScore() creates entries
// through the map's operator[] and adds to them straight away.
struct TeamStats {
  int passing = 0, rushing = 0;
  int first_pass = 0, first_rush = 0, first_penalty = 0;
  int third_made = 0, third_tried = 0;
  int penalties = 0, penalty_yards = 0;
  int turnovers = 0;
  int possession = 0;  // seconds
};

}  // namespace

FeedDocuments::FeedDocuments(const PlayByPlay& pbp, const RecordedGame& game,
                             DocumentOptions options)
    : pbp_(pbp), game_(game), options_(std::move(options)) {
  int drive = 0;
  int elapsed = 0;
  std::map<int, std::size_t> drive_index;
  for (std::size_t i = 0; i < game_.rows.size(); ++i) {
    const PlayRow& row = game_.rows[i];
    // A row without a drive number joins the drive before it; rows ahead of the first numbered one
    // fall into drive 0.
    if (!row.drive.empty()) drive = ToInt(row.drive);
    drive_of_row_.push_back(drive);
    // Seconds played since the start, counting 900 to a quarter: 600 left in quarter 2 gives 900 +
    // 900 - 600 = 1200. Taking the maximum keeps the sequence from falling when a row's clock is
    // out of order, so differences between later and earlier rows are not negative. A row without
    // a clock repeats the value before it.
    if (!row.quarter_seconds_remaining.empty()) {
      const int q = std::max(1, ToInt(row.qtr));
      elapsed = std::max(elapsed, (q - 1) * 900 + 900 - ToInt(row.quarter_seconds_remaining));
    }
    elapsed_.push_back(elapsed);
    // emplace() inserts only when the number is new, and the size of drives_ before the push is
    // the index the new entry will get. Going through the map lets a drive collect its rows even
    // when they are not adjacent.
    auto [it, added] = drive_index.emplace(drive, drives_.size());
    if (added) drives_.push_back(DriveInfo{drive, "", {}});
    DriveInfo& info = drives_[it->second];
    // The first row that names a team in possession settles the drive's team; later rows do not
    // change it.
    if (info.team.empty() && !row.posteam.empty()) info.team = row.posteam;
    info.rows.push_back(static_cast<int>(i));
  }
  // Neither record depends on the position, so both are fetched once and reused by every box
  // score.
  home_record_ = pbp_.RecordBefore(game_.home, game_);
  away_record_ = pbp_.RecordBefore(game_.away, game_);
}

// Positions outside the game are moved to its nearest end instead of being refused. Clamping twice
// changes nothing, so methods that call one another may each do it.
int FeedDocuments::Clamp(int position) const { return std::clamp(position, 0, play_count()); }

// Plays() compares its argument with this text, and Summary() puts the same form together by hand,
// so the two must change together.
std::string FeedDocuments::DriveId(const DriveInfo& drive) const {
  return game_.id + "-" + std::to_string(drive.number);
}

// The segment is encoded because Plays() passes the player's name when the recording has no id,
// and a name may hold characters a path cannot.
std::string FeedDocuments::HeadShotUrl(const std::string& player_id) const {
  return options_.store_base + "headshots/w_400,h_600/" +
         engine::net::EncodePathSegment(player_id) + ".png";
}

// Copies each drive with just the rows below the position and drops those that have none yet. The
// team comes from the whole game's rows, so it can be set before a played row names it.
std::vector<FeedDocuments::DriveInfo> FeedDocuments::DrivesSoFar(int position) const {
  position = Clamp(position);
  std::vector<DriveInfo> out;
  for (const DriveInfo& drive : drives_) {
    DriveInfo so_far{drive.number, drive.team, {}};
    for (int row : drive.rows) {
      if (row < position) so_far.rows.push_back(row);
    }
    if (!so_far.rows.empty()) out.push_back(std::move(so_far));
  }
  // Oldest drive first, judged by the first row. Calling front() is allowed because drives without
  // rows were left out above.
  std::stable_sort(out.begin(), out.end(), [](const DriveInfo& a, const DriveInfo& b) {
    return a.rows.front() < b.rows.front();
  });
  return out;
}

// Position 0 is tested before the end of the game. In a recording with no rows both are 0, and
// rows.back() must not be reached then.
std::string FeedDocuments::GameState(int position) const {
  position = Clamp(position);
  if (position == 0) return "PREGAME";
  if (position == play_count()) {
    return ToInt(game_.rows.back().qtr) >= 5 ? "FINAL/OT" : "FINAL";
  }
  return "INPROGRESS";
}

// A configured week wins. Otherwise the week is the game's rank among the distinct calendar weeks
// of all recorded games, so the numbering starts at the earliest recording rather than at a fixed
// date.
std::string FeedDocuments::Week() const {
  if (!options_.week.empty()) return options_.week;
  const auto bucket = [](const std::string& date) -> long {
    int y = 0;
    unsigned m = 0, d = 0;
    if (std::sscanf(date.c_str(), "%d-%u-%u", &y, &m, &d) != 3) return -1;
    const auto days = std::chrono::sys_days(std::chrono::year_month_day(
        std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)));
    // Day 0 of the system clock, 1 January 1970, was a Thursday. Adding 3 moves the boundary to
    // Monday: that Thursday gives 3 / 7 = 0, Sunday the 4th gives 6 / 7 = 0, and Monday the 5th
    // gives 7 / 7 = 1.
    return (days.time_since_epoch().count() + 3) / 7;  // weeks from Monday to Sunday
  };
  const auto all_star = [](const RecordedGame& g) { return g.home == "AFC" || g.home == "NFC"; };
  if (all_star(game_)) return "Pro Bowl";
  std::set<long> weeks;
  bool post_season = true;
  for (const RecordedGame& g : pbp_.games()) {
    // All-star games are left out so that their week does not shift the rank of the others.
    if (all_star(g)) continue;
    weeks.insert(bucket(g.date));
    // One game outside January and February is enough to make the recordings a regular season.
    // Characters 5 and 6 of the date are the month, and a date too short to hold them counts as
    // outside.
    if (g.date.size() < 7 || (g.date.compare(5, 2, "01") != 0 && g.date.compare(5, 2, "02") != 0)) {
      post_season = false;
    }
  }
  const auto it = weeks.find(bucket(game_.date));
  const long rank = it == weeks.end() ? 0 : std::distance(weeks.begin(), it);
  static const char* kRounds[] = {"Wild Card", "Divisional", "Conference", "Super Bowl"};
  // The rounds are aligned at the end, with the last recorded week as the final one. With three
  // weeks, rank 0 gives index 0 + 4 - 3 = 1, "Divisional", and rank 2 gives index 3, "Super Bowl".
  if (post_season && weeks.size() <= 4) return kRounds[rank + 4 - static_cast<long>(weeks.size())];
  return "Week " + std::to_string(rank + 1);
}

std::string FeedDocuments::Kickoff() const {
  if (!options_.kickoff.empty()) return options_.kickoff;
  // The recording has the date only: the day's first game at 13:00, later ones 3:25 apart.
  const int nth = game_.id.size() >= 2 ? ToInt(game_.id.substr(game_.id.size() - 2)) : 0;
  // The last two characters of the game id are taken as the game's number within its day, from 00.
  // A "02" gives 780 + 2 * 205 = 1190 minutes, which is 19:50.
  const int minutes = 13 * 60 + nth * 205;
  char text[40];
  std::snprintf(text, sizeof text, "%sT%02d:%02d:00", game_.date.c_str(), (minutes / 60) % 24,
                minutes % 60);
  return text;
}

// Lists the drives played so far, newest first, both in the order of the quarters and within each
// one. Figures come from the played rows alone, so a drive in progress grows from call to call.
std::string FeedDocuments::Drives(int position) const {
  position = Clamp(position);
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Drives");
  root.append_attribute("Id") = game_.id.c_str();
  // pugixml copies the characters during the assignment, so the temporary string may end with the
  // statement. The same holds for the other c_str() calls on temporaries here.
  root.append_attribute("Week") = Week().c_str();
  for (const auto& [name, code] : {std::pair{"AwayTeam", game_.away}, {"HomeTeam", game_.home}}) {
    pugi::xml_node team = root.append_child(name);
    team.append_attribute("Id") = code.c_str();
    team.append_attribute("TriCode") = code.c_str();
    team.append_attribute("Name") = TeamName(code).c_str();
  }
  root.append_child("Unavailable").text() = "false";

  // by_quarter keeps pointers into this vector, so it must outlive the map and must not be changed
  // once the map is filled.
  const std::vector<DriveInfo> drives = DrivesSoFar(position);
  // Each drive is listed once, under the quarter of its newest row, so the drive in
  // progress always leads the newest quarter.
  std::map<int, std::vector<const DriveInfo*>> by_quarter;
  for (const DriveInfo& drive : drives) {
    // Rows without a quarter count as quarter 1, the same rule the constructor uses for elapsed
    // time.
    by_quarter[std::max(1, ToInt(game_.rows[drive.rows.back()].qtr))].push_back(&drive);
  }
  for (auto q = by_quarter.rbegin(); q != by_quarter.rend(); ++q) {
    pugi::xml_node quarter = root.append_child("Quarter");
    const std::string code = q->first >= 5 ? "OT" : "Q" + std::to_string(q->first);
    quarter.append_attribute("Heading") =
        (q->first >= 5 ? std::string("Overtime") : Ordinal(q->first) + " Quarter").c_str();
    quarter.append_attribute("Abbreviation") = code.c_str();
    for (auto d = q->second.rbegin(); d != q->second.rend(); ++d) {
      const DriveInfo& drive = **d;
      const PlayRow& first = game_.rows[drive.rows.front()];
      const PlayRow& last = game_.rows[drive.rows.back()];
      int yards = 0, plays = 0, first_downs = 0;
      std::string from, result;
      for (int r : drive.rows) {
        const PlayRow& row = game_.rows[r];
        // Stoppages, kickoffs and extra points are no plays of the drive. Skipping them also makes
        // `from` the yard line of the first real snap.
        if (IsStoppage(row) || row.play_type == "kickoff" || row.play_type == "extra_point") {
          continue;
        }
        if (from.empty()) from = row.yrdln;
        ++plays;
        // A play wiped out by a penalty still counts as a play but gains no yards. Its first down,
        // if the penalty gave one, is added below.
        if (row.play_type != "no_play") yards += ToInt(row.yards_gained);
        first_downs +=
            ToInt(row.first_down_rush) + ToInt(row.first_down_pass) + ToInt(row.first_down_penalty);
      }
      // A drive is over once the next row has been played and belongs to another drive. At
      // position 10, a drive ending at row 8 is finished if row 9 has another number; one ending
      // at row 9 is still running and keeps an empty Result, unless the game is over. The
      // comparison on the left also keeps the index on the right within the played rows.
      const bool finished =
          drive.rows.back() + 1 < position && drive_of_row_[drive.rows.back() + 1] != drive.number;
      if (finished || position == play_count()) {
        // The loop goes on to the end, so the last deciding row wins. Rows that decide nothing
        // leave the result alone: an extra point after a touchdown keeps "Touchdown".
        for (int r : drive.rows) {
          const PlayRow& row = game_.rows[r];
          if (Flag(row.touchdown))
            result = "Touchdown";
          else if (row.field_goal_result == "made")
            result = "Field Goal";
          else if (row.field_goal_result == "missed" || row.field_goal_result == "blocked")
            result = "Missed FG";
          else if (row.play_type == "punt")
            result = "Punt";
          else if (Flag(row.interception))
            result = "Interception";
          else if (Flag(row.fumble_lost))
            result = "Fumble";
        }
        // With no deciding row, a last row without a play type means the clock ended the drive;
        // otherwise it is put down to downs.
        if (result.empty()) result = last.play_type.empty() ? "End of Half" : "Downs";
      }
      // elapsed_ does not fall from row to row and the drive's rows are in rising order, so this
      // is zero or more.
      const int duration = elapsed_[drive.rows.back()] - elapsed_[drive.rows.front()];
      pugi::xml_node node = quarter.append_child("Drive");
      node.append_attribute("Id") = DriveId(drive).c_str();
      node.append_attribute("Team") = drive.team.c_str();
      node.append_attribute("StartTime") = first.time.c_str();
      // A drive that so far has only a kickoff or a stoppage has no first snap, so its first row's
      // yard line stands in.
      node.append_attribute("From") = (from.empty() ? first.yrdln : from).c_str();
      node.append_attribute("To") = last.yrdln.c_str();
      node.append_attribute("Yards") = yards;
      node.append_attribute("Plays") = plays;
      node.append_attribute("Duration") = MinutesSeconds(duration).c_str();
      node.append_attribute("FirstDowns") = first_downs;
      node.append_attribute("Result") = result.c_str();
      pugi::xml_node graphic = node.append_child("Graphic");
      graphic.append_attribute("Start") = first.yrdln.c_str();
      graphic.append_attribute("End") = last.yrdln.c_str();
      // Only the two scoring results get a code here; a running drive and every other ending leave
      // it empty.
      graphic.append_attribute("ScoreType") = result == "Touchdown"    ? "TD"
                                              : result == "Field Goal" ? "FG"
                                                                       : "";
    }
  }
  return Serialize(doc);
}

// Lists one drive's rows up to the position. An unknown id and a drive with no played row both
// give nullopt, since DrivesSoFar() returns neither.
std::optional<std::string> FeedDocuments::Plays(const std::string& drive_id, int position) const {
  const std::vector<DriveInfo> drives = DrivesSoFar(position);
  const auto it = std::find_if(drives.begin(), drives.end(),
                               [&](const DriveInfo& d) { return DriveId(d) == drive_id; });
  if (it == drives.end()) return std::nullopt;
  const DriveInfo& drive = *it;

  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Plays");
  root.append_attribute("Id") = drive_id.c_str();
  pugi::xml_node header = root.append_child("Drive");
  int yards = 0, first_downs = 0;
  for (int r : drive.rows) {
    const PlayRow& row = game_.rows[r];
    // Yards are added up for passes, runs and kneels alone, so the distance of a punt or kickoff
    // does not enter the total.
    if (row.play_type == "pass" || row.play_type == "run" || row.play_type == "qb_kneel") {
      yards += ToInt(row.yards_gained);
    }
    first_downs +=
        ToInt(row.first_down_rush) + ToInt(row.first_down_pass) + ToInt(row.first_down_penalty);
  }
  header.append_attribute("Yards") = yards;
  // Equals the number of Play elements written below, so time-outs and kickoffs are included,
  // unlike the count in Drives().
  header.append_attribute("Plays") = static_cast<int>(drive.rows.size());
  header.append_attribute("Duration") =
      MinutesSeconds(elapsed_[drive.rows.back()] - elapsed_[drive.rows.front()]).c_str();
  header.append_attribute("FirstDowns") = first_downs;
  header.append_attribute("Start") = game_.rows[drive.rows.front()].yrdln.c_str();
  pugi::xml_node team = header.append_child("Team");
  team.append_attribute("TriCode") = drive.team.c_str();
  team.append_attribute("Name") = TeamName(drive.team).c_str();

  // Newest play first, like the drives in Drives().
  for (auto r = drive.rows.rbegin(); r != drive.rows.rend(); ++r) {
    const PlayRow& row = game_.rows[*r];
    pugi::xml_node play = root.append_child("Play");
    play.append_attribute("Down") = DownText(row).c_str();
    play.append_attribute("Start") = IsStoppage(row) ? "" : row.yrdln.c_str();
    play.append_attribute("Type") = TypeCode(row).c_str();
    play.append_attribute("Time") = row.time.c_str();
    play.append_attribute("Quarter") = QuarterCode(row.qtr).c_str();
    play.append_child("Description").text() = row.desc.c_str();
    pugi::xml_node players = play.append_child("Players");

    // Who took part, with the side each played for in this row.
    const bool kickoff = row.play_type == "kickoff";
    // On a kickoff the recording names the receiving side as the team in possession, so the kicker
    // belongs to the defence and the returner to the offence. On a punt the kicking side has
    // possession, so there the returner is the defender.
    const std::string& offense = row.posteam;
    const std::string& defense = row.defteam;
    // The members are references into the row and the two names above, so the cards must not be
    // kept beyond this turn of the loop.
    const struct {
      const std::string& id;
      const std::string& name;
      const std::string& team;
      const char* position;
    } cards[] = {
        {row.passer_player_id, row.passer_player_name, offense, "QB"},
        {row.rusher_player_id, row.rusher_player_name, offense, "RB"},
        {row.receiver_player_id, row.receiver_player_name, offense, "WR"},
        {row.interception_player_id, row.interception_player_name, defense, "DB"},
        {row.kicker_player_id, row.kicker_player_name, kickoff ? defense : offense, "K"},
        {row.kickoff_returner_player_id, row.kickoff_returner_player_name, offense, "KR"},
        {row.punter_player_id, row.punter_player_name, offense, "P"},
        {row.punt_returner_player_id, row.punt_returner_player_name, defense, "PR"},
    };
    for (const auto& card : cards) {
      // A role nobody filled has no name, and most rows fill few of the roles, so such cards are
      // left out.
      if (card.name.empty()) continue;
      pugi::xml_node node = players.append_child("PlayerCardXml");
      node.append_child("Name").text() = card.name.c_str();
      node.append_child("ShortName").text() = card.name.c_str();
      node.append_child("ImageUrl").text() =
          HeadShotUrl(card.id.empty() ? card.name : card.id).c_str();
      node.append_child("Position").text() = card.position;
      node.append_child("Team").text() = TeamName(card.team).c_str();
      node.append_child("TeamTricode").text() = card.team.c_str();
    }
  }
  return Serialize(doc);
}

// Mixes two viewpoints: score, time-outs left and statistics come from rows already played, while
// clock, quarter, down and yard line come from what is about to happen.
std::string FeedDocuments::BoxScore(int position) const {
  position = Clamp(position);
  const std::string state = GameState(position);
  // These defaults are what a game shows at position 0, when no row has been played.
  std::string down_distance, down, yardline, clock = "15:00", quarter = "1st";
  std::string home_score = "0", away_score = "0", home_timeouts = "3", away_timeouts = "3";
  if (position > 0) {
    // The newest played row carries the running totals. Blank time-out columns leave the default
    // of 3 in place.
    const PlayRow& last = game_.rows[position - 1];
    home_score = last.total_home_score.empty() ? "0" : last.total_home_score;
    away_score = last.total_away_score.empty() ? "0" : last.total_away_score;
    if (!last.home_timeouts_remaining.empty()) home_timeouts = last.home_timeouts_remaining;
    if (!last.away_timeouts_remaining.empty()) away_timeouts = last.away_timeouts_remaining;
    // After the last row there is no next one to read, so the clock is set to zero, the quarter
    // stays that of the last row, and down and yard line remain empty.
    if (position == play_count()) {
      clock = "00:00";
      quarter = QuarterText(last.qtr);
    } else {
      const PlayRow& next = game_.rows[position];
      clock = next.time;
      quarter = QuarterText(next.qtr);
      // The next snap decides down and distance; stoppages in between have none.
      for (int i = position; i < play_count(); ++i) {
        // The search may pass the position by several rows, but it takes only the next snap's
        // situation, nothing of its outcome. It stops at the first row that is no stoppage, even
        // if that row has no down.
        const PlayRow& snap = game_.rows[i];
        if (IsStoppage(snap)) continue;
        if (!snap.down.empty()) {
          // Third down with seven to go reads "3rd & 7"; with goal to go it reads "3rd & Goal" and
          // the distance is not shown.
          down_distance = Ordinal(ToInt(snap.down)) + " & " +
                          (Flag(snap.goal_to_go) ? std::string("Goal") : snap.ydstogo);
        } else if (snap.play_type == "kickoff") {
          down_distance = "Kickoff";
        } else if (snap.play_type == "extra_point") {
          down_distance = "PAT";
        }
        yardline = snap.yrdln;
        // Joins both parts with a comma. A snap with neither a down nor a kick name shows the yard
        // line alone.
        down = down_distance.empty() ? yardline : down_distance + "," + yardline;
        break;
      }
    }
  }

  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Boxscore");
  const auto element = [&](const char* name, const std::string& value) {
    root.append_child(name).text() = value.c_str();
  };
  element("Id", game_.id);
  // Looking for "FINAL" at the very start catches "FINAL/OT" as well.
  element("State", position == 0 ? "pre" : state.rfind("FINAL", 0) == 0 ? "final" : "live");
  element("DownDistance", down_distance);
  element("Down", down);
  element("Quarter", quarter);
  element("Yardline", yardline);
  element("Venue",
          options_.venue.empty() ? TeamTable::Venue(game_.id, game_.home) : options_.venue);
  element("Clock", clock);
  element("GameState", state);
  element("Timestamp", Kickoff());
  element("Week", Week());
  const auto team = [&](const char* name, const std::string& code, const std::string& record,
                        const std::string& score, const std::string& timeouts) {
    const TeamInfo info = TeamTable::Find(code);
    pugi::xml_node node = root.append_child(name);
    node.append_attribute("Id") = code.c_str();
    node.append_attribute("TriCode") = code.c_str();
    node.append_attribute("Name") = info.name.c_str();
    node.append_attribute("FullName") = info.full_name.c_str();
    node.append_attribute("Record") = record.c_str();
    node.append_attribute("Score") = score.c_str();
    node.append_attribute("Timeouts") = timeouts.c_str();
  };
  team("HomeTeam", game_.home, home_record_, home_score, home_timeouts);
  team("AwayTeam", game_.away, away_record_, away_score, away_timeouts);

  std::map<std::string, TeamStats> stats;
  for (int i = 0; i < position; ++i) {
    const PlayRow& row = game_.rows[i];
    // The time from a row to the next is credited to the team in possession at that row. The
    // newest played row adds nothing yet, as using the row after it would give away time not yet
    // played. Time after a row that names no team goes to neither side.
    if (!row.posteam.empty() && i + 1 < position) {
      stats[row.posteam].possession += std::max(0, elapsed_[i + 1] - elapsed_[i]);
    }
    // Handled before the possession check, because a penalty names its own team and may stand in a
    // row without one in possession. It can also fall on the defence.
    if (Flag(row.penalty) && !row.penalty_team.empty()) {
      TeamStats& t = stats[row.penalty_team];
      ++t.penalties;
      t.penalty_yards += ToInt(row.penalty_yards);
    }
    if (row.posteam.empty()) continue;
    TeamStats& t = stats[row.posteam];
    if (row.play_type == "pass") t.passing += ToInt(row.yards_gained);
    if (row.play_type == "run" || row.play_type == "qb_kneel") t.rushing += ToInt(row.yards_gained);
    t.first_pass += ToInt(row.first_down_pass);
    t.first_rush += ToInt(row.first_down_rush);
    t.first_penalty += ToInt(row.first_down_penalty);
    t.third_made += ToInt(row.third_down_converted);
    // The recording flags conversions and failures separately, so attempts are the sum of both.
    t.third_tried += ToInt(row.third_down_converted) + ToInt(row.third_down_failed);
    if (Flag(row.interception)) ++t.turnovers;
    // The ball may be lost by a team that was not in possession at the snap, such as a returner's,
    // so the turnover goes to the team that fumbled, and to the one in possession only when that
    // is blank. A row with both an interception and a lost fumble counts twice.
    if (Flag(row.fumble_lost)) {
      ++stats[row.fumbled_1_team.empty() ? row.posteam : row.fumbled_1_team].turnovers;
    }
  }
  // operator[] gives a team without rows a set of zeros. The second lookup may insert an entry
  // while `h` is held, which works because std::map does not move its elements; a container that
  // does would break this.
  const TeamStats& h = stats[game_.home];
  const TeamStats& a = stats[game_.away];
  const auto stat = [](pugi::xml_node group, const char* name, const std::string& home,
                       int home_value, const std::string& away, int away_value) {
    pugi::xml_node node = group.append_child("Stat");
    node.append_attribute("Name") = name;
    node.append_attribute("Home") = home.c_str();
    node.append_attribute("HomeValue") = home_value;
    node.append_attribute("Away") = away.c_str();
    node.append_attribute("AwayValue") = away_value;
    // The sum of both sides, with negative values taken as 0: 120 and 80 give 200, while -3 and 40
    // give 40.
    node.append_attribute("Max") = std::max(0, home_value) + std::max(0, away_value);
  };
  const auto number = [&](pugi::xml_node group, const char* name, int home, int away) {
    stat(group, name, std::to_string(home), home, std::to_string(away), away);
  };
  pugi::xml_node yards = root.append_child("Stats");
  yards.append_attribute("Name") = "Yards";
  number(yards, "TOTAL YARDS", h.passing + h.rushing, a.passing + a.rushing);
  number(yards, "PASSING", h.passing, a.passing);
  number(yards, "RUSHING", h.rushing, a.rushing);
  pugi::xml_node downs = root.append_child("Stats");
  downs.append_attribute("Name") = "First Downs";
  number(downs, "FIRST DOWNS", h.first_pass + h.first_rush + h.first_penalty,
         a.first_pass + a.first_rush + a.first_penalty);
  number(downs, "PASS 1ST DOWNS", h.first_pass, a.first_pass);
  number(downs, "RUSH 1ST DOWNS", h.first_rush, a.first_rush);
  number(downs, "PENALTY 1ST DOWNS", h.first_penalty, a.first_penalty);
  pugi::xml_node other = root.append_child("Stats");
  other.append_attribute("Name") = "Efficiency";
  // The text shows conversions and attempts, such as "5-12", while the numeric value is the
  // conversions alone.
  stat(other, "THIRD DOWNS", std::to_string(h.third_made) + "-" + std::to_string(h.third_tried),
       h.third_made, std::to_string(a.third_made) + "-" + std::to_string(a.third_tried),
       a.third_made);
  // Here the text is count and yards, such as "6-55", and the value is the count.
  stat(other, "PENALTIES", std::to_string(h.penalties) + "-" + std::to_string(h.penalty_yards),
       h.penalties, std::to_string(a.penalties) + "-" + std::to_string(a.penalty_yards),
       a.penalties);
  number(other, "TURNOVERS", h.turnovers, a.turnovers);
  // The text is minutes and seconds and the value is plain seconds: 1880 appears as "31:20".
  stat(other, "POSSESSION", MinutesSeconds(h.possession), h.possession,
       MinutesSeconds(a.possession), a.possession);
  return Serialize(doc);
}

// Covers the teams of the whole recording, not just this game's two, and does not depend on the
// position.
std::string FeedDocuments::TeamList() const {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Teams");
  for (const std::string& code : pbp_.Teams()) {
    const TeamInfo info = TeamTable::Find(code);
    pugi::xml_node team = root.append_child("Team");
    team.append_attribute("TriCode") = code.c_str();
    team.append_attribute("PrimaryColor") = info.color.c_str();
    // The recordings write tricodes in the descriptions too.
    team.append_attribute("GSISTriCode") = code.c_str();
    team.append_attribute("Name") = info.name.c_str();
    team.append_attribute("FullName") = info.full_name.c_str();
  }
  return Serialize(doc);
}

// A short account of the position. Quarter and clock are those of the last row played, whereas
// BoxScore() shows the next row's. At position 0 there is no such row, so the fields describing it
// keep their defaults.
ReplaySummary FeedDocuments::Summary(int position) const {
  position = Clamp(position);
  ReplaySummary s;
  s.position = position;
  s.plays = play_count();
  s.game_state = GameState(position);
  s.home_score = position ? game_.rows[position - 1].total_home_score : "0";
  s.away_score = position ? game_.rows[position - 1].total_away_score : "0";
  if (position > 0) {
    const PlayRow& last = game_.rows[position - 1];
    s.quarter = QuarterCode(last.qtr);
    s.clock = last.time;
    s.last_play = last.desc;
    // The same form as DriveId(). The row just played belongs to this drive, so Plays() finds the
    // id at the same position.
    s.drive_id = game_.id + "-" + std::to_string(drive_of_row_[position - 1]);
  }
  return s;
}

}  // namespace kilnfeed
