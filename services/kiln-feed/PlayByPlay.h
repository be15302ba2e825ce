#pragma once

// Recorded play-by-play: the rows of one CSV file (the columns of shared/data/pbp/),
// grouped by game in file order. Only the columns the feed documents need are kept; the
// recording's "NA" reads as an empty value.

#include <stdexcept>
#include <string>
#include <vector>

namespace kilnfeed {

struct PlayRow {
  std::string play_id, game_id, home_team, away_team, posteam, defteam, game_date;
  std::string quarter_seconds_remaining, drive, qtr, down, goal_to_go, time, yrdln, ydstogo;
  std::string desc, play_type, yards_gained, home_timeouts_remaining, away_timeouts_remaining;
  std::string timeout, total_home_score, total_away_score;
  std::string first_down_rush, first_down_pass, first_down_penalty;
  std::string third_down_converted, third_down_failed, penalty, penalty_team, penalty_yards;
  std::string interception, fumble_lost, fumbled_1_team, sack, touchdown, field_goal_result;
  std::string punt_attempt, kickoff_attempt;
  std::string passer_player_id, passer_player_name, receiver_player_id, receiver_player_name;
  std::string rusher_player_id, rusher_player_name, interception_player_id,
      interception_player_name;
  std::string punt_returner_player_id, punt_returner_player_name;
  std::string kickoff_returner_player_id, kickoff_returner_player_name;
  std::string punter_player_id, punter_player_name, kicker_player_id, kicker_player_name;
};

struct RecordedGame {
  std::string id;
  std::string home;  // tricodes
  std::string away;
  std::string date;  // YYYY-MM-DD
  std::vector<PlayRow> rows;
};

class PlayByPlayError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PlayByPlay {
 public:
  // Throws PlayByPlayError when the file cannot be read, lacks one of the columns every
  // document needs, or holds no play.
  static PlayByPlay Load(const std::string& path);

  const std::vector<RecordedGame>& games() const { return games_; }
  // Null when the file has no such game.
  const RecordedGame* Find(const std::string& id) const;
  // Every tricode that plays in the file, sorted.
  std::vector<std::string> Teams() const;
  // Wins, losses (and ties) of `team` in the file's games played before `game`, "W-L" or
  // "W-L-T"; the recording has no season records of its own.
  std::string RecordBefore(const std::string& team, const RecordedGame& game) const;

 private:
  std::vector<RecordedGame> games_;
};

}  // namespace kilnfeed
