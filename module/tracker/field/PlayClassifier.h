#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiln {

// The text work of classifying a play: the description's patterns, the numbers inside
// feed texts and the team comparisons. Feed texts are outside input, so a number that is
// not an integer reads as 0 and a team the mapping does not know is unmatched, each with
// one log line, and the play is still drawn.
class PlayClassifier {
 public:
  // The description patterns, tried in this order by the classification.
  enum class Pattern {
    kKickToYardLine,  // "-?[0-9]* yards to [A-Z]{1,3} -?[0-9]*"
    kKickFromSpot,    // "kicks -?[0-9]* yards from [A-Z]{1,3} -?[0-9]*"
    kPuntToYardLine,  // "punts -?[0-9]* yards to [A-Z]{1,3} -?[0-9]*"
    kPuntToEndZone,   // "punts -?[0-9]* yards to end zone"
    kGain,            // "for -?[0-9]* yard", ignoring letter case
  };

  // The spot of a play's `Start`: the team part S and the yard number N.
  struct Spot {
    std::string team;
    std::int64_t yard = 0;
  };

  // The first match of the pattern in the text, if any.
  static std::optional<std::string> FirstMatch(Pattern pattern, std::string_view text);

  // Splits at every single space; empty parts are kept ("a  b" gives "a", "", "b").
  static std::vector<std::string> Split(std::string_view text, char separator = ' ');
  // Part `index` of a split text, or empty when there are fewer parts.
  static std::string Part(const std::vector<std::string>& parts, size_t index);

  // An optionally signed integer, white space around it allowed. Anything else, and a
  // number beyond the 64-bit range, is 0 with a log line naming `what`. Feed numbers are
  // read this wide so that the arithmetic on them (signs, products with the direction)
  // cannot overflow.
  static std::int64_t ToInt(std::string_view text, std::string_view what);

  // The digits of |value|, without a sign; right for the most negative value too.
  static std::string Magnitude(std::int64_t value);

  static std::string Trim(std::string_view text);
  static std::string Lower(std::string_view text);
  static bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
  }

  // `Start` read as a spot: two space-separated parts give S and N; any text holding "50"
  // is midfield, N 50 and an S that matches no team.
  static Spot ReadSpot(std::string_view start);
  // The yards to go: the integer after the first "-" of `Down`.
  static std::int64_t YardsToGo(std::string_view down);

  // X matches team T: X equals T's tricode or, failing that, T's entry in the mapping. A
  // team without an entry is logged once per call and does not match by its entry.
  static bool Matches(const std::string& text, const std::string& team,
                      const std::map<std::string, std::string>& mapping);
};

}  // namespace kiln
