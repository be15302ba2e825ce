#pragma once

// What the recordings do not carry about a team: its names, primary colour and home
// stadium. Teams outside the built-in table get their tricode as name and a colour
// derived from the tricode, so any recording of the same columns can be served.

#include <string>

namespace kilnfeed {

struct TeamInfo {
  std::string tricode;
  std::string name;       // "Patriots"
  std::string full_name;  // "New England Patriots"
  std::string color;      // "#002244"
  std::string stadium;
};

class TeamTable {
 public:
  static TeamInfo Find(const std::string& tricode);
  // Where a game was played: a known neutral site for the game id, else the home stadium.
  static std::string Venue(const std::string& game_id, const std::string& home_tricode);
};

}  // namespace kilnfeed
