/*
 * Picks the game's two teams out of the team list and stores the colour digits and the code
 * mapping of each. The colour is written before the mapping is added, so an already mapped tricode
 * throws after its colour has been replaced.
 */
#include "module/tracker/feeds/TeamList.h"

#include "module/tracker/feeds/FeedError.h"

namespace feeds {
namespace {

void AddMapping(std::map<std::string, std::string>& mapping, const std::string& triCode,
                const std::string& gsisTriCode) {
  // emplace leaves an existing entry untouched and reports false, which is how a repeat is
  // noticed.
  if (!mapping.emplace(triCode, gsisTriCode).second) {
    throw FeedError("team list: tricode \"" + triCode + "\" is already mapped");
  }
}

}  // namespace

std::string ColorDigits(const std::string& primaryColor) {
  const std::size_t first = primaryColor.find('#');
  if (first == std::string::npos) {
    throw FeedError("team list: colour \"" + primaryColor + "\" holds no \"#\"");
  }
  const std::size_t second = primaryColor.find('#', first + 1);
  // "#12#34" has its signs at 0 and 3, so 3 - 0 - 1 = 2 characters are taken: "12".
  return primaryColor.substr(first + 1,
                             second == std::string::npos ? std::string::npos : second - first - 1);
}

void ReadTeamList(const engine::xml::Document& teams, const std::string& homeTriCode,
                  const std::string& awayTriCode, std::string& homeColor, std::string& awayColor,
                  std::map<std::string, std::string>& mapping) {
  for (const engine::xml::Node& team : teams.SelectAll("Teams/Team")) {
    const std::string triCode = team.Attribute("TriCode");
    if (triCode == homeTriCode) {
      homeColor = ColorDigits(team.Attribute("PrimaryColor"));
      AddMapping(mapping, triCode, team.Attribute("GSISTriCode"));
    }
    if (triCode == awayTriCode) {
      awayColor = ColorDigits(team.Attribute("PrimaryColor"));
      AddMapping(mapping, triCode, team.Attribute("GSISTriCode"));
    }
  }
}

}  // namespace feeds
