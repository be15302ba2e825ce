/*
 * Turns text into a moment, and a moment into text or date fields, through ICU. Parsing tries
 * fixed ISO patterns first and the culture's own forms second; dates are written from the moment
 * with the culture's zone and a Gregorian locale. The helpers build their ICU objects anew on each
 * call, so no state is shared between calls. ICU failures do not throw: they end in an empty
 * result or a plain fallback value.
 */
#include "engine/text/DateTime.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace engine::text {

namespace {

// Dates from the feed are Gregorian, so every culture reads and writes them in that
// calendar (fa_IR, ar_SA and others would otherwise count months their own way); the
// culture still chooses the names, the digits and the forms.
icu::Locale LocaleOf(const Culture& culture) {
  icu::Locale locale = icu::Locale::createFromName(culture.locale.c_str());
  UErrorCode status = U_ZERO_ERROR;
  locale.setKeywordValue("calendar", "gregorian", status);
  return locale;
}

// The caller owns the returned zone; the callers here hand it straight to an ICU object that
// adopts and deletes it. An id ICU does not know gives GMT, not an error.
icu::TimeZone* ZoneOf(const Culture& culture) {
  if (culture.timeZone.empty()) return icu::TimeZone::createDefault();
  return icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(culture.timeZone));
}

std::string Utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// Parses the whole of `text` with `format`; a format that stops early does not count.
std::optional<DateTime> ParseWhole(icu::DateFormat& format, const icu::UnicodeString& text,
                                   const Culture& culture) {
  // The zone must be set before parsing, since it decides what a time without an offset means:
  // "2019-09-08T15:25:00" in Europe/Berlin becomes 13:25 UTC. An offset in the text wins over it.
  format.adoptTimeZone(ZoneOf(culture));
  icu::ParsePosition position(0);
  const UDate when = format.parse(text, position);
  // ICU accepts a matching prefix, so success alone is not enough: "yyyy-MM-dd" on "2019-09-08
  // 15:25" stops at index 10 of 16 and is turned down here.
  if (position.getErrorIndex() >= 0 || position.getIndex() != text.length()) return std::nullopt;
  return DateTime{when};
}

std::optional<DateTime> ParseIso(const icu::UnicodeString& text, const Culture& culture) {
  static const char* const kPatterns[] = {
      "yyyy-MM-dd'T'HH:mm:ss.SSSXXX", "yyyy-MM-dd'T'HH:mm:ssXXX",
      "yyyy-MM-dd'T'HH:mmXXX",        "yyyy-MM-dd'T'HH:mm:ss.SSS",
      "yyyy-MM-dd'T'HH:mm:ss",        "yyyy-MM-dd'T'HH:mm",
      "yyyy-MM-dd HH:mm:ss",          "yyyy-MM-dd"};
  for (const char* pattern : kPatterns) {
    UErrorCode status = U_ZERO_ERROR;
    // The root locale keeps these fixed patterns independent of the culture's names and calendar.
    icu::SimpleDateFormat format(icu::UnicodeString(pattern), icu::Locale::getRoot(), status);
    if (U_FAILURE(status)) continue;
    // Otherwise an impossible day would roll over, and "2019-02-30" would match as 2 March.
    format.setLenient(false);
    if (auto when = ParseWhole(format, text, culture)) return when;
  }
  return std::nullopt;
}

// Tries each date length with each time length, then alone, and takes the first form that fits the
// whole text. The culture settles ambiguous dates: "9/8/19" is 8 September in en_US but 9 August
// in en_GB.
std::optional<DateTime> ParseCultural(const icu::UnicodeString& text, const Culture& culture) {
  using Style = icu::DateFormat::EStyle;
  static const Style kDates[] = {icu::DateFormat::kShort, icu::DateFormat::kMedium,
                                 icu::DateFormat::kLong, icu::DateFormat::kFull};
  static const Style kTimes[] = {icu::DateFormat::kShort, icu::DateFormat::kMedium,
                                 icu::DateFormat::kLong, icu::DateFormat::kFull,
                                 icu::DateFormat::kNone};
  const icu::Locale locale = LocaleOf(culture);
  for (Style date : kDates) {
    for (Style time : kTimes) {
      std::unique_ptr<icu::DateFormat> format(
          icu::DateFormat::createDateTimeInstance(date, time, locale));
      if (!format) continue;
      if (auto when = ParseWhole(*format, text, culture)) return when;
    }
  }
  return std::nullopt;
}

std::unique_ptr<icu::Calendar> CalendarAt(DateTime when, const Culture& culture) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> calendar(
      icu::Calendar::createInstance(ZoneOf(culture), LocaleOf(culture), status));
  // Null tells Field to give 0 instead of reading a calendar that was not set up.
  if (U_FAILURE(status) || !calendar) return nullptr;
  calendar->setTime(when.ms, status);
  return U_SUCCESS(status) ? std::move(calendar) : nullptr;
}

int Field(DateTime when, const Culture& culture, UCalendarDateFields field) {
  auto calendar = CalendarAt(when, culture);
  if (!calendar) return 0;
  UErrorCode status = U_ZERO_ERROR;
  const int value = calendar->get(field, status);
  return U_SUCCESS(status) ? value : 0;
}

icu::UnicodeString Format(icu::DateFormat& format, DateTime when, const Culture& culture) {
  // The zone can change the day as well as the hour: 2019-09-08 23:30 UTC is still Sunday in
  // London but already Monday in Tokyo.
  format.adoptTimeZone(ZoneOf(culture));
  icu::UnicodeString out;
  format.format(when.ms, out);
  return out;
}

}  // namespace

std::optional<DateTime> ParseDateTime(std::string_view text, const Culture& culture) {
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  if (u.isEmpty()) return std::nullopt;
  // ISO goes first so that a culture's looser forms cannot read such a text differently.
  if (auto when = ParseIso(u, culture)) return when;
  return ParseCultural(u, culture);
}

std::string AbbreviatedDayName(DateTime when, const Culture& culture) {
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat format(icu::UnicodeString("EEE"), LocaleOf(culture), status);
  if (U_FAILURE(status)) return "";
  return Utf8(Format(format, when, culture));
}

int MonthNumber(DateTime when, const Culture& culture) {
  // ICU counts months from 0, so September arrives as 8 and leaves as 9.
  return Field(when, culture, UCAL_MONTH) + 1;
}

int DayNumber(DateTime when, const Culture& culture) { return Field(when, culture, UCAL_DATE); }

std::string Digits(long value, const Culture& culture) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> format(
      icu::NumberFormat::createInstance(LocaleOf(culture), status));
  if (U_FAILURE(status) || !format) return std::to_string(value);
  format->setGroupingUsed(false);
  icu::UnicodeString out;
  // The cast picks the 64-bit overload; `long` is not the same type as `int64_t` on every
  // platform, and the call could then be ambiguous.
  format->format(static_cast<int64_t>(value), out);
  return Utf8(out);
}

std::string ShortTime(DateTime when, const Culture& culture) {
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, LocaleOf(culture)));
  if (!format) return "";
  icu::UnicodeString out = Format(*format, when, culture);
  // Newer cultures put a narrow no-break space before the day period; the header's fonts
  // and the wrapping of texts know the plain one.
  out.findAndReplace(icu::UnicodeString(static_cast<UChar>(0x202F)), icu::UnicodeString(" "));
  out.findAndReplace(icu::UnicodeString(static_cast<UChar>(0x00A0)), icu::UnicodeString(" "));
  return Utf8(out);
}

// The culture matters here: "i" becomes "İ" in tr_TR and "I" in en_US. The result can be longer
// than the input, as "ß" becomes "SS".
std::string ToUpper(std::string_view text, const Culture& culture) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  u.toUpper(LocaleOf(culture));
  return Utf8(u);
}

}  // namespace engine::text
