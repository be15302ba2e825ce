#pragma once

// Dates read and written in a culture, through ICU.
//
//   auto when = engine::text::ParseDateTime("2019-09-08T15:25:00", culture);
//   if (when) engine::text::AbbreviatedDayName(*when, culture);   // "Sun"

#include <optional>
#include <string>
#include <string_view>

#include "engine/text/Culture.h"

namespace engine::text {

// A moment: milliseconds since 1970-01-01T00:00:00Z.
struct DateTime {
  double ms = 0;
};

// ISO 8601 ("2019-09-08T15:25:00", with fractions, "Z" or an offset; a date alone), then the
// culture's own date-and-time and date forms in every length. The whole text must be a date;
// a time without an offset is local to the culture's time zone. Empty when nothing fits.
std::optional<DateTime> ParseDateTime(std::string_view text, const Culture& culture);

// The abbreviated day name ("Sun", "So."), as the culture writes it.
std::string AbbreviatedDayName(DateTime when, const Culture& culture);
// Month 1..12 and day of the month 1..31 of the Gregorian date in the culture's time zone,
// whatever calendar the culture counts in by default.
int MonthNumber(DateTime when, const Culture& culture);
int DayNumber(DateTime when, const Culture& culture);
// A whole number in the culture's own digits, without grouping ("4", "۴" in fa_IR, "٤" in
// ar_SA), as its times are written.
std::string Digits(long value, const Culture& culture);
// The culture's short time ("3:25 PM", "15:25"). Its special spaces are written as plain
// spaces, so the text wraps and reads like any other.
std::string ShortTime(DateTime when, const Culture& culture);
// Upper case by the culture's rules.
std::string ToUpper(std::string_view text, const Culture& culture);

}  // namespace engine::text
