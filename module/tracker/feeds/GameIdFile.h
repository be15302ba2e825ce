#pragma once

// The game id file of the resource store: "game id,simulation flag,advertisement flag".

#include <string>
#include <string_view>

namespace feeds {

struct GameIdFile {
  std::string GAMEID;
  bool SimulationMode = false;
  bool showTimeOutAds = false;

  // Split at every comma, nothing trimmed: the first field is the game id as written; a
  // flag is off only for the exact text "false" (" false" or "false\n" turn it on). Fields
  // after the third are ignored. Fewer than three fields throw FeedError.
  static GameIdFile Read(std::string_view text);
};

}  // namespace feeds
