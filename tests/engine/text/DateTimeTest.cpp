// Dates read as ISO 8601 or in a culture's own forms, and the pieces a kick-off time is
// written with, in two cultures.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/text/Culture.h"
#include "engine/text/DateTime.h"

namespace engine::text {
namespace {

// Both zones are UTC, so the cultures differ only in their locale, and a text without an offset
// gives the same moment in either.
const Culture kEnglish{"en_US", "UTC"};
const Culture kGerman{"de_DE", "UTC"};
// 2019-09-08T15:25:00Z, a Sunday.
constexpr double kSundayAfternoon = 1567956300000.0;

// The culture supplies the zone when the text names none, while an explicit offset wins: 17:25 at
// +02:00 is 15:25 UTC. A date without a time means midnight, which is 925 minutes or 55,500,000 ms
// before the afternoon moment.
TEST(DateTimeTest, ReadsIsoAndTheCulturesOwnForms) {
  struct Case {
    const char* text;
    Culture culture;
    double expected_ms;
  };
  const Case cases[] = {
      {"2019-09-08T15:25:00", kEnglish, kSundayAfternoon},
      {"2019-09-08T15:25:00Z", kEnglish, kSundayAfternoon},
      {"2019-09-08T17:25:00+02:00", kEnglish, kSundayAfternoon},
      {"2019-09-08T15:25:00.000Z", kGerman, kSundayAfternoon},
      {"2019-09-08T15:25", kGerman, kSundayAfternoon},
      {"2019-09-08", kEnglish, kSundayAfternoon - (15 * 60 + 25) * 60000.0},
      {"9/8/19, 3:25 PM", kEnglish, kSundayAfternoon},
      {"Sep 8, 2019, 3:25:00 PM", kEnglish, kSundayAfternoon},
      {"08.09.19, 15:25", kGerman, kSundayAfternoon},
      {"8. September 2019", kGerman, kSundayAfternoon - (15 * 60 + 25) * 60000.0},
  };
  for (const Case& c : cases) {
    const auto when = ParseDateTime(c.text, c.culture);
    ASSERT_TRUE(when) << c.text;
    EXPECT_DOUBLE_EQ(when->ms, c.expected_ms) << c.text;
  }
}

// Out-of-range fields, trailing words and a time without a date give an empty result, not a partly
// read date.
TEST(DateTimeTest, RefusesWhatIsNoDate) {
  for (const char* text :
       {"", "soon", "2019-13-45T99:00:00", "2019-09-08T15:25:00 and more", "15:25"}) {
    EXPECT_FALSE(ParseDateTime(text, kEnglish)) << text;
  }
}

TEST(DateTimeTest, WritesDayNameNumbersAndShortTimeInTheCulture) {
  const DateTime when{kSundayAfternoon};
  EXPECT_EQ(AbbreviatedDayName(when, kEnglish), "Sun");
  EXPECT_EQ(AbbreviatedDayName(when, kGerman), "So.");
  EXPECT_EQ(MonthNumber(when, kEnglish), 9);
  EXPECT_EQ(DayNumber(when, kEnglish), 8);
  // The culture's own special space before the day period reads as a plain one.
  EXPECT_EQ(ShortTime(when, kEnglish), "3:25 PM");
  EXPECT_EQ(ShortTime(when, kGerman), "15:25");
  // The same moment seen from another time zone is another day.
  const Culture tokyo{"en_US", "Asia/Tokyo"};
  // Tokyo is nine hours ahead of UTC, so 15:25 on the 8th becomes 00:25 on the 9th.
  EXPECT_EQ(DayNumber(when, tokyo), 9);
  EXPECT_EQ(ShortTime(when, tokyo), "12:25 AM");
  EXPECT_EQ(ToUpper("So.", kGerman), "SO.");
  // Both ç and ş lie outside ASCII, so upper-casing byte by byte would leave them unchanged.
  EXPECT_EQ(ToUpper("çarş", Culture{"tr_TR", "UTC"}), "ÇARŞ");
}

TEST(DateTimeTest, MonthAndDayAreGregorianInEveryCultureAndWrittenInItsDigits) {
  // 2018-02-04T18:30:00Z: the 15th of Bahman in the Persian calendar, the 18th of Jumada
  // al-Awwal in the Islamic one; 2561 in the Buddhist era.
  const DateTime when{1517769000000.0};
  struct Case {
    const char* locale;
    const char* four;  // 4 in the culture's digits
    const char* time;
  };
  const Case cases[] = {
      {"fa_IR", "۴", "۱۸:۳۰"},   {"ar_SA", "٤", "٦:٣٠ م"}, {"th_TH", "4", "18:30"},
      {"ja_JP", "4", "18:30"},   {"tr_TR", "4", "18:30"},  {"de_DE", "4", "18:30"},
      {"en_US", "4", "6:30 PM"},
  };
  for (const Case& c : cases) {
    const Culture culture{c.locale, "UTC"};
    EXPECT_EQ(MonthNumber(when, culture), 2) << c.locale;
    EXPECT_EQ(DayNumber(when, culture), 4) << c.locale;
    EXPECT_EQ(Digits(4, culture), c.four) << c.locale;
    // The time is written in the same digits as the date beside it.
    EXPECT_EQ(ShortTime(when, culture), c.time) << c.locale;
  }
  EXPECT_EQ(Digits(2018, kGerman), "2018") << "no grouping";
  // A date in the culture's own form is read in the Gregorian calendar as well.
  const auto read = ParseDateTime("2018-02-04T18:30:00", Culture{"fa_IR", "UTC"});
  ASSERT_TRUE(read);
  EXPECT_DOUBLE_EQ(read->ms, when.ms);
}

TEST(DateTimeTest, CultureComesFromTheEnvironmentUnlessARunSetsIt) {
  // Encoding and modifier suffixes are cut off, a hyphen becomes an underscore, and C, POSIX or an
  // empty name falls back to en_US.
  EXPECT_EQ(Culture::FromPosixLocale("de_DE.UTF-8"), "de_DE");
  EXPECT_EQ(Culture::FromPosixLocale("sr_RS@latin"), "sr_RS");
  EXPECT_EQ(Culture::FromPosixLocale("C"), "en_US");
  EXPECT_EQ(Culture::FromPosixLocale("POSIX"), "en_US");
  EXPECT_EQ(Culture::FromPosixLocale(""), "en_US");
  EXPECT_EQ(Culture::FromPosixLocale("fr-CA"), "fr_CA");

  // An empty LC_ALL counts as unset, so LC_TIME decides.
  setenv("LC_ALL", "", 1);
  setenv("LC_TIME", "fr_FR.UTF-8", 1);
  EXPECT_EQ(Culture::Device().locale, "fr_FR");
  Culture::SetDeviceLocale("de_DE");
  EXPECT_EQ(Culture::Device().locale, "de_DE");
  // An empty name drops the override, and the environment counts again.
  Culture::SetDeviceLocale("");
  EXPECT_EQ(Culture::Device().locale, "fr_FR");
  unsetenv("LC_TIME");
}

}  // namespace
}  // namespace engine::text
