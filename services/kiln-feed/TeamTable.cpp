/*
 * Answers team and venue questions from two constant tables, with a computed answer where a table
 * has none. Find looks a tricode up and otherwise builds an entry from the code itself, so a
 * caller gets a filled-in result and no error. Venue tries the game id first and falls back on
 * Find for the home team's stadium.
 */
#include "services/kiln-feed/TeamTable.h"

#include <cstdio>
#include <map>

namespace kilnfeed {
namespace {

// The pointers refer to string literals, which live as long as the program, so nothing here is
// owned. Table rows fill the members by position, so their order must match the rows.
struct Entry {
  const char* name;
  const char* full_name;
  const char* color;
  const char* stadium;
};

// Built on the first call and shared from then on; the language makes that first initialisation
// thread-safe.
const std::map<std::string, Entry>& Teams() {
  static const std::map<std::string, Entry> teams = {
      {"ARI", {"Cardinals", "Arizona Cardinals", "#97233F", "University of Phoenix Stadium"}},
      {"ATL", {"Falcons", "Atlanta Falcons", "#A71930", "Mercedes-Benz Stadium"}},
      {"BAL", {"Ravens", "Baltimore Ravens", "#241773", "M&T Bank Stadium"}},
      {"BUF", {"Bills", "Buffalo Bills", "#00338D", "New Era Field"}},
      {"CAR", {"Panthers", "Carolina Panthers", "#0085CA", "Bank of America Stadium"}},
      {"CHI", {"Bears", "Chicago Bears", "#0B162A", "Soldier Field"}},
      {"CIN", {"Bengals", "Cincinnati Bengals", "#FB4F14", "Paul Brown Stadium"}},
      {"CLE", {"Browns", "Cleveland Browns", "#311D00", "FirstEnergy Stadium"}},
      {"DAL", {"Cowboys", "Dallas Cowboys", "#041E42", "AT&T Stadium"}},
      {"DEN", {"Broncos", "Denver Broncos", "#FB4F14", "Sports Authority Field at Mile High"}},
      {"DET", {"Lions", "Detroit Lions", "#0076B6", "Ford Field"}},
      {"GB", {"Packers", "Green Bay Packers", "#203731", "Lambeau Field"}},
      {"HOU", {"Texans", "Houston Texans", "#03202F", "NRG Stadium"}},
      {"IND", {"Colts", "Indianapolis Colts", "#002C5F", "Lucas Oil Stadium"}},
      {"JAX", {"Jaguars", "Jacksonville Jaguars", "#006778", "EverBank Field"}},
      {"KC", {"Chiefs", "Kansas City Chiefs", "#E31837", "Arrowhead Stadium"}},
      {"LA", {"Rams", "Los Angeles Rams", "#002244", "Los Angeles Memorial Coliseum"}},
      {"LAC", {"Chargers", "Los Angeles Chargers", "#0080C6", "StubHub Center"}},
      {"MIA", {"Dolphins", "Miami Dolphins", "#008E97", "Hard Rock Stadium"}},
      {"MIN", {"Vikings", "Minnesota Vikings", "#4F2683", "U.S. Bank Stadium"}},
      {"NE", {"Patriots", "New England Patriots", "#002244", "Gillette Stadium"}},
      {"NO", {"Saints", "New Orleans Saints", "#D3BC8D", "Mercedes-Benz Superdome"}},
      {"NYG", {"Giants", "New York Giants", "#0B2265", "MetLife Stadium"}},
      {"NYJ", {"Jets", "New York Jets", "#125740", "MetLife Stadium"}},
      {"OAK", {"Raiders", "Oakland Raiders", "#A5ACAF", "Oakland-Alameda County Coliseum"}},
      {"PHI", {"Eagles", "Philadelphia Eagles", "#004C54", "Lincoln Financial Field"}},
      {"PIT", {"Steelers", "Pittsburgh Steelers", "#FFB612", "Heinz Field"}},
      {"SEA", {"Seahawks", "Seattle Seahawks", "#002244", "CenturyLink Field"}},
      {"SF", {"49ers", "San Francisco 49ers", "#AA0000", "Levi's Stadium"}},
      {"TB", {"Buccaneers", "Tampa Bay Buccaneers", "#D50A0A", "Raymond James Stadium"}},
      {"TEN", {"Titans", "Tennessee Titans", "#4B92DB", "Nissan Stadium"}},
      {"WAS", {"Redskins", "Washington Redskins", "#773141", "FedExField"}},
      {"AFC", {"AFC", "American Football Conference", "#C8102E", "Camping World Stadium"}},
      {"NFC", {"NFC", "National Football Conference", "#013369", "Camping World Stadium"}},
  };
  return teams;
}

}  // namespace

TeamInfo TeamTable::Find(const std::string& tricode) {
  auto it = Teams().find(tricode);
  if (it != Teams().end()) {
    return {tricode, it->second.name, it->second.full_name, it->second.color, it->second.stadium};
  }
  // A steady colour from the code, dark enough for white lettering.
  unsigned hash = 2166136261u;
  // This is the 32-bit FNV-1a hash. It depends only on the bytes of the code, so a team keeps its
  // colour from run to run, and the cast gives the same result whether char is signed or not.
  for (char c : tricode) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  // Room for '#', six hex digits and the terminating null.
  char color[8];
  // Each channel takes seven bits of one hash byte plus 40, giving 40 to 167, which is always two
  // hex digits. A byte of 0xC5 becomes 69, then 109, and is written 6D.
  std::snprintf(color, sizeof color, "#%02X%02X%02X", 40 + (hash & 0x7F), 40 + ((hash >> 8) & 0x7F),
                40 + ((hash >> 16) & 0x7F));
  return {tricode, tricode, tricode, color, tricode + " Stadium"};
}

std::string TeamTable::Venue(const std::string& game_id, const std::string& home_tricode) {
  // The recorded post-season's neutral sites.
  static const std::map<std::string, std::string> neutral = {
      {"2018012800", "Camping World Stadium"},
      {"2018020400", "U.S. Bank Stadium"},
  };
  // A listed game ignores the home team: 2018020400 gives "U.S. Bank Stadium" whichever tricode is
  // passed.
  if (auto it = neutral.find(game_id); it != neutral.end()) return it->second;
  return Find(home_tricode).stadium;
}

}  // namespace kilnfeed
