#pragma once

// The documents of one recorded game as the game-data service and the resource store
// would send them after the first `position` rows of the recording have happened:
// drives and plays newest first (the drive in progress first), and a box score with the
// clock, down, scores, time-outs and team statistics of that moment.

#include <optional>
#include <string>
#include <vector>

#include "services/kiln-feed/PlayByPlay.h"

namespace kilnfeed {

struct DocumentOptions {
  std::string store_base;  // absolute resource store address ending in '/', for head shots
  std::string week;        // empty: worked out from the recording's dates
  std::string venue;       // empty: neutral site or home stadium
  std::string kickoff;     // empty: the game date at a kick-off hour; "YYYY-MM-DDTHH:MM:SS"
};

// Where the replay stands, for the admin page and the progress line.
struct ReplaySummary {
  int position = 0;
  int plays = 0;
  std::string game_state;
  std::string quarter;
  std::string clock;
  std::string home_score;
  std::string away_score;
  std::string drive_id;   // the drive in progress; empty before kick-off
  std::string last_play;  // description of the newest row that has happened
};

class FeedDocuments {
 public:
  FeedDocuments(const PlayByPlay& pbp, const RecordedGame& game, DocumentOptions options);

  const RecordedGame& game() const { return game_; }
  int play_count() const { return static_cast<int>(game_.rows.size()); }

  std::string Drives(int position) const;
  // Null when the drive is not one of this game's or has not begun at `position`.
  std::optional<std::string> Plays(const std::string& drive_id, int position) const;
  std::string BoxScore(int position) const;
  // Every team of the recording with its primary colour and description code.
  std::string TeamList() const;
  ReplaySummary Summary(int position) const;
  // Game seconds elapsed at each row, never decreasing.
  const std::vector<int>& elapsed() const { return elapsed_; }

  // The head-shot address of a player, cropped as the service crops portraits.
  std::string HeadShotUrl(const std::string& player_id) const;

 private:
  struct DriveInfo {
    int number = 0;
    std::string team;
    std::vector<int> rows;  // indices into game_.rows, in order
  };

  int Clamp(int position) const;
  std::string DriveId(const DriveInfo& drive) const;
  // Drives that have begun at `position`, oldest first, each with its rows so far.
  std::vector<DriveInfo> DrivesSoFar(int position) const;
  std::string GameState(int position) const;
  std::string Week() const;
  std::string Kickoff() const;

  const PlayByPlay& pbp_;
  const RecordedGame& game_;
  DocumentOptions options_;
  std::vector<int> drive_of_row_;  // the recording's drive number, carried over blanks
  std::vector<int> elapsed_;       // game seconds elapsed at each row
  std::vector<DriveInfo> drives_;  // in order of their first row
  std::string home_record_;
  std::string away_record_;
};

}  // namespace kilnfeed
