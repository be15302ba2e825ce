/*
 * Turns one statistic into a card with a heading, two value texts and two bars. SetStatCardValues
 * writes the texts first, then takes the team colours from the GameController and has Fill set
 * each bar to that team's share of Max. Number does the parsing for Fill, and what it throws
 * passes straight through to the caller.
 */
#include "module/tracker/panels/StatCard.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

#include "module/common/HexToColor.h"
#include "module/tracker/feeds/GameController.h"
#include "module/tracker/panels/PanelElements.h"

namespace kiln {

namespace {

// A decimal floating-point text, spaces around it allowed.
float Number(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  const auto last = text.find_last_not_of(" \t");
  float value = 0;
  if (first != std::string::npos) {
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    // from_chars accepts a minus sign but no plus, so "+7" is parsed from the 7. The end check
    // below refuses "12abc" instead of reading it as 12.
    if (*begin == '+') ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec == std::errc() && ptr == end) return value;
  }
  throw std::invalid_argument("'" + text + "' is not a number");
}

std::string Heading(const std::string& name) {
  if (name == "PASS 1ST DOWNS") return "PASSING 1ST DOWNS";
  if (name == "RUSH 1ST DOWNS") return "RUSHING 1ST DOWNS";
  if (name == "PENALTY 1ST DOWNS") return "1ST DOWNS FROM PENALTIES";
  return name;
}

void Fill(const engine::Ref<engine::ui::Image>& bar, const std::string& value,
          const std::string& max, const std::string& colour) {
  // Both texts are parsed before the bar is looked up, so a bad number throws even when the bar is
  // missing. A value of 30 with a Max of 120 gives 0.25.
  const float fill = Number(value) / Number(max);
  engine::ui::Image* image = bar.get();
  if (!image) return;
  // 0 of 0 is an empty bar, not an undefined one.
  image->SetFillAmount(std::isnan(fill) ? 0.0f : fill);
  image->color = HexToColor(colour);
}

}  // namespace

void StatCard::SetStatCardValues(const MarlBoxScore::BoxScore::Stat& stat) {
  const bool numeric = stat.Name == "RUSHING" || stat.Name == "PASSING";
  panels::SetText(StatHeadingText, Heading(stat.Name));
  panels::SetText(HomeStatText, numeric ? stat.HomeValue : stat.Home);
  panels::SetText(AwayStatText, numeric ? stat.AwayValue : stat.Away);
  GameController* controller = GameController::Instance();
  const std::string home = controller ? controller->HomeTeamColor : std::string();
  const std::string away = controller ? controller->AwayTeamColor : std::string();
  Fill(HomeGraphic, stat.HomeValue, stat.Max, home);
  Fill(AwayGraphic, stat.AwayValue, stat.Max, away);
}

}  // namespace kiln
