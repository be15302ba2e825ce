/*
 * Cuts the comma-separated text into views and copies the first three into an owned record. A text
 * with too few fields throws before any record is built.
 */
#include "module/tracker/feeds/GameIdFile.h"

#include <vector>

#include "module/tracker/feeds/FeedError.h"

namespace feeds {

GameIdFile GameIdFile::Read(std::string_view text) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    // A count of npos takes the rest of the text. "a,,b" gives three fields with an empty middle
    // one.
    fields.push_back(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (fields.size() < 3) {
    throw FeedError("game id file holds " + std::to_string(fields.size()) +
                    " field(s), three are needed");
  }
  GameIdFile file;
  file.GAMEID = std::string(fields[0]);
  file.SimulationMode = fields[1] != "false";
  file.showTimeOutAds = fields[2] != "false";
  return file;
}

}  // namespace feeds
