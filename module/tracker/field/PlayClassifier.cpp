/*
 * Turns feed text into the pieces a play needs: pattern matches, split words, integers, spots and
 * team comparisons. The functions are static and share no state beyond the compiled patterns.
 * ReadSpot and YardsToGo cut out the number part and pass it to ToInt, which logs and returns 0 on
 * bad input instead of failing.
 */
#include "module/tracker/field/PlayClassifier.h"

#include <re2/re2.h>

#include <cctype>
#include <charconv>

#include "engine/core/Log.h"

namespace kiln {

namespace {

RE2::Options CaseInsensitive() {
  RE2::Options options;
  options.set_case_sensitive(false);
  return options;
}

const RE2& Compiled(PlayClassifier::Pattern pattern) {
  // Compiled once; RE2 matches in linear time whatever the feed sends.
  static const RE2 kick_to("(-?[0-9]* yards to [A-Z]{1,3} -?[0-9]*)");
  static const RE2 kick_from("(kicks -?[0-9]* yards from [A-Z]{1,3} -?[0-9]*)");
  static const RE2 punt_to("(punts -?[0-9]* yards to [A-Z]{1,3} -?[0-9]*)");
  static const RE2 punt_end_zone("(punts -?[0-9]* yards to end zone)");
  static const RE2 gain("(for -?[0-9]* yard)", CaseInsensitive());
  switch (pattern) {
    case PlayClassifier::Pattern::kKickToYardLine:
      return kick_to;
    case PlayClassifier::Pattern::kKickFromSpot:
      return kick_from;
    case PlayClassifier::Pattern::kPuntToYardLine:
      return punt_to;
    case PlayClassifier::Pattern::kPuntToEndZone:
      return punt_end_zone;
    case PlayClassifier::Pattern::kGain:
      break;
  }
  return gain;
}

// The cast matters because std::isspace is undefined for negative values, which a plain char may
// hold for non-ASCII bytes.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::optional<std::string> PlayClassifier::FirstMatch(Pattern pattern, std::string_view text) {
  std::string match;
  // PartialMatch searches anywhere in the text and fills `match` from the outer parentheses of the
  // pattern. A pattern without that group would make the call return false.
  if (!RE2::PartialMatch(text, Compiled(pattern), &match)) return std::nullopt;
  return match;
}

std::vector<std::string> PlayClassifier::Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  size_t begin = 0;
  for (;;) {
    size_t end = text.find(separator, begin);
    if (end == std::string_view::npos) {
      // The tail after the last separator is also a part, so an empty text gives one empty part,
      // not an empty list.
      parts.emplace_back(text.substr(begin));
      return parts;
    }
    parts.emplace_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
}

std::string PlayClassifier::Part(const std::vector<std::string>& parts, size_t index) {
  return index < parts.size() ? parts[index] : std::string();
}

std::int64_t PlayClassifier::ToInt(std::string_view text, std::string_view what) {
  std::string trimmed = Trim(text);
  std::string_view digits = trimmed;
  // std::from_chars takes a leading minus but no plus, so the plus is dropped here: "+5" reads as
  // 5.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The number must use up the whole text, so "12a" is refused. Without the last test "+-5" would
  // pass as -5, because its plus is already gone. The empty check comes first and guards
  // digits.front().
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
      (!trimmed.empty() && trimmed.front() == '+' && digits.front() == '-')) {
    const bool too_large = error == std::errc::result_out_of_range;
    engine::Log(std::string(too_large ? "A number too large in " : "Not a whole number in ") +
                std::string(what) + ": \"" + std::string(text) + "\"; 0 is used");
    return 0;
  }
  return value;
}

std::string PlayClassifier::Magnitude(std::int64_t value) {
  // Negated as unsigned: the most negative value has no positive counterpart.
  std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  return std::to_string(magnitude);
}

std::string PlayClassifier::Trim(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string PlayClassifier::Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

PlayClassifier::Spot PlayClassifier::ReadSpot(std::string_view start) {
  Spot spot;
  std::string trimmed = Trim(start);
  if (trimmed.empty()) return spot;
  auto parts = Split(start);
  if (parts.size() == 2) {
    spot.team = parts[0];
    spot.yard = ToInt(parts[1], "the spot");
  }
  // Runs after the split so that midfield wins: "KC 35" keeps KC and 35, while a bare "50" has one
  // part and gets its yard only here.
  if (Contains(trimmed, "50")) {
    spot.yard = 50;
    spot.team = "XXX";
  }
  return spot;
}

std::int64_t PlayClassifier::YardsToGo(std::string_view down) {
  // "3-7" gives 7. Without a dash ToInt receives an empty text, so the result is 0 with a log
  // line.
  size_t dash = down.find('-');
  std::string_view after =
      dash == std::string_view::npos ? std::string_view() : down.substr(dash + 1);
  return ToInt(after, "the yards to go");
}

bool PlayClassifier::Matches(const std::string& text, const std::string& team,
                             const std::map<std::string, std::string>& mapping) {
  if (text == team) return true;
  auto it = mapping.find(team);
  if (it == mapping.end()) {
    engine::Log("No code in GSISTriCodeMapping for team \"" + team + "\"; \"" + text +
                "\" does not match it");
    return false;
  }
  return text == it->second;
}

}  // namespace kiln
