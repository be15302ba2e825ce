/*
 * Loads a recording into a list of games and answers simple questions about it. Load resolves the
 * header once into pairs of cell index and row member, then streams the remaining lines, moving
 * the wanted cells into a row and appending that row to the game its id names. Find, Teams and
 * RecordBefore are plain scans of the finished list and change nothing. Problems with the file as
 * a whole are thrown, while a single malformed line is logged and passed over.
 */
#include "services/kiln-feed/PlayByPlay.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "engine/core/Log.h"
#include "services/kiln-feed/CsvReader.h"

namespace kilnfeed {
namespace {

// Ties a header name to the row member that receives its cells, so one loop can fill them all. A
// missing column ends the load if it is required; otherwise its member stays empty in every row.
struct Column {
  const char* name;
  std::string PlayRow::*field;
  bool required;
};

// The header text is made from the member's own name, so the two must be spelled alike and an
// entry without a matching member does not compile.
#define KILN_COLUMN(name, required) \
  { #name, &PlayRow::name, required }
const Column kColumns[] = {
    KILN_COLUMN(play_id, false),
    KILN_COLUMN(game_id, true),
    KILN_COLUMN(home_team, true),
    KILN_COLUMN(away_team, true),
    KILN_COLUMN(posteam, true),
    KILN_COLUMN(defteam, false),
    KILN_COLUMN(game_date, false),
    KILN_COLUMN(quarter_seconds_remaining, false),
    KILN_COLUMN(drive, true),
    KILN_COLUMN(qtr, true),
    KILN_COLUMN(down, true),
    KILN_COLUMN(goal_to_go, false),
    KILN_COLUMN(time, true),
    KILN_COLUMN(yrdln, true),
    KILN_COLUMN(ydstogo, true),
    KILN_COLUMN(desc, true),
    KILN_COLUMN(play_type, true),
    KILN_COLUMN(yards_gained, false),
    KILN_COLUMN(home_timeouts_remaining, false),
    KILN_COLUMN(away_timeouts_remaining, false),
    KILN_COLUMN(timeout, false),
    KILN_COLUMN(total_home_score, false),
    KILN_COLUMN(total_away_score, false),
    KILN_COLUMN(first_down_rush, false),
    KILN_COLUMN(first_down_pass, false),
    KILN_COLUMN(first_down_penalty, false),
    KILN_COLUMN(third_down_converted, false),
    KILN_COLUMN(third_down_failed, false),
    KILN_COLUMN(penalty, false),
    KILN_COLUMN(penalty_team, false),
    KILN_COLUMN(penalty_yards, false),
    KILN_COLUMN(interception, false),
    KILN_COLUMN(fumble_lost, false),
    KILN_COLUMN(fumbled_1_team, false),
    KILN_COLUMN(sack, false),
    KILN_COLUMN(touchdown, false),
    KILN_COLUMN(field_goal_result, false),
    KILN_COLUMN(punt_attempt, false),
    KILN_COLUMN(kickoff_attempt, false),
    KILN_COLUMN(passer_player_id, false),
    KILN_COLUMN(passer_player_name, false),
    KILN_COLUMN(receiver_player_id, false),
    KILN_COLUMN(receiver_player_name, false),
    KILN_COLUMN(rusher_player_id, false),
    KILN_COLUMN(rusher_player_name, false),
    KILN_COLUMN(interception_player_id, false),
    KILN_COLUMN(interception_player_name, false),
    KILN_COLUMN(punt_returner_player_id, false),
    KILN_COLUMN(punt_returner_player_name, false),
    KILN_COLUMN(kickoff_returner_player_id, false),
    KILN_COLUMN(kickoff_returner_player_name, false),
    KILN_COLUMN(punter_player_id, false),
    KILN_COLUMN(punter_player_name, false),
    KILN_COLUMN(kicker_player_id, false),
    KILN_COLUMN(kicker_player_name, false),
};
#undef KILN_COLUMN

// Reads leading digits as std::stoi does, so "17.0" gives 17. Empty, non-numeric and out-of-range
// text all give 0 instead of an exception.
int ToInt(const std::string& s) {
  try {
    return s.empty() ? 0 : std::stoi(s);
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

PlayByPlay PlayByPlay::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PlayByPlayError("cannot read play-by-play file " + path);
  CsvReader reader(in);
  std::vector<std::string> fields;
  if (!reader.Next(fields)) throw PlayByPlayError(path + " is empty");
  // A UTF-8 byte order mark would otherwise stay part of the first column's name and make its
  // lookup fail.
  if (!fields.empty() && fields[0].rfind("\xEF\xBB\xBF", 0) == 0) fields[0].erase(0, 3);

  // A name that appears twice names its first column; rows still have every column.
  const std::size_t columns = fields.size();
  std::map<std::string, std::size_t> header;
  for (std::size_t i = 0; i < columns; ++i) header.emplace(fields[i], i);
  std::vector<std::pair<std::size_t, std::string PlayRow::*>> used;
  for (const Column& column : kColumns) {
    auto it = header.find(column.name);
    if (it == header.end()) {
      if (column.required) {
        throw PlayByPlayError(path + " has no column \"" + column.name + "\"");
      }
      continue;
    }
    used.emplace_back(it->second, column.field);
  }

  PlayByPlay pbp;
  std::map<std::string, std::size_t> index;
  while (reader.Next(fields)) {
    if (fields.size() == 1 && fields[0].empty()) continue;  // blank line
    // Cells are matched to columns by position alone, so a row of another length cannot be trusted
    // to line up. This test also keeps fields[at] below in range.
    if (fields.size() != columns) {
      engine::Log("kiln-feed: " + path + " line " + std::to_string(reader.line()) + " has " +
                  std::to_string(fields.size()) + " fields, not " + std::to_string(columns) +
                  "; skipped");
      continue;
    }
    PlayRow row;
    for (const auto& [at, field] : used) {
      std::string& value = row.*field;
      // The table's names are distinct, so no index occurs twice in `used` and no cell is read
      // again after being moved.
      value = std::move(fields[at]);
      if (value == "NA") value.clear();
    }
    // Tested after "NA" has been cleared, so a row whose game id is "NA" is dropped too.
    if (row.game_id.empty()) continue;
    // Holds positions rather than pointers, because push_back may move the games. For rows of
    // games A, B, A the positions are 0, 1, 0; teams and date come from a game's first row.
    auto [it, added] = index.emplace(row.game_id, pbp.games_.size());
    if (added) {
      RecordedGame game;
      game.id = row.game_id;
      game.home = row.home_team;
      game.away = row.away_team;
      game.date = row.game_date;
      pbp.games_.push_back(std::move(game));
    }
    pbp.games_[it->second].rows.push_back(std::move(row));
  }
  if (reader.unterminated()) engine::Log("kiln-feed: " + path + " ends inside a quoted field");
  if (pbp.games_.empty()) throw PlayByPlayError(path + " holds no play");
  return pbp;
}

// The pointer leads into games_, so it must not be used once that list is gone.
const RecordedGame* PlayByPlay::Find(const std::string& id) const {
  for (const RecordedGame& game : games_) {
    if (game.id == id) return &game;
  }
  return nullptr;
}

std::vector<std::string> PlayByPlay::Teams() const {
  std::set<std::string> teams;
  for (const RecordedGame& game : games_) {
    if (!game.home.empty()) teams.insert(game.home);
    if (!game.away.empty()) teams.insert(game.away);
  }
  return {teams.begin(), teams.end()};
}

// The score in a game's last row is taken as final: 24 home and 17 away is a win for the home team
// and a loss for the other.
std::string PlayByPlay::RecordBefore(const std::string& team, const RecordedGame& game) const {
  int wins = 0, losses = 0, ties = 0;
  for (const RecordedGame& other : games_) {
    // Ids are compared as text: "2018012800" sorts before "2018020400". Using >= also leaves out
    // the game itself.
    if (other.id >= game.id || other.rows.empty()) continue;  // ids start with the date
    if (other.home != team && other.away != team) continue;
    const PlayRow& last = other.rows.back();
    const int home = ToInt(last.total_home_score);
    const int away = ToInt(last.total_away_score);
    const int mine = other.home == team ? home : away;
    const int theirs = other.home == team ? away : home;
    if (mine > theirs)
      ++wins;
    else if (mine < theirs)
      ++losses;
    else
      ++ties;
  }
  std::string record = std::to_string(wins) + "-" + std::to_string(losses);
  if (ties) record += "-" + std::to_string(ties);
  return record;
}

}  // namespace kilnfeed
