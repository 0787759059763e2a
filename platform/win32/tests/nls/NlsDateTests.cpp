/*
 * Checks GetDateFormatW and GetTimeFormatW against fixed texts for several locales, covering both
 * the locale's own forms and caller-written pictures. Date and Time return the formatted text,
 * while DateError and TimeError expect a refusal and return the last error, so each test reduces
 * to comparing one value. Nearly all cases format kMonday, a fixed instant whose day, month, hour
 * and minute tell padded fields from unpadded ones. The remaining tests pin down the buffer sizes,
 * the null time that stands for now, and the user's default locale, which they set themselves.
 */
#include <gtest/gtest.h>

#include <string>

#include "testsupport/ScopedEnv.h"
#include "win32/Nls.h"
#include "win32/SystemTime.h"
#include "win32/TimeZone.h"
#include "win32/WinError.h"
#include "testsupport/SystemTimeOf.h"
#include "support/LocaleIds.h"

using testsupport::ScopedUserLocale;
using testsupport::SystemTimeOf;
using namespace localetest;

namespace {

const SYSTEMTIME kMonday = SystemTimeOf(2024, 3, 4, 17, 5, 9);  // Monday, 4 March 2024, 17:05:09

// Formats with a 256-unit buffer and turns a zero return into "<error>", so a failure shows up in
// the caller's comparison. A null picture selects the locale's own form, chosen by the flags.
std::u16string Date(LCID lcid, DWORD flags, const SYSTEMTIME& st, const char16_t* picture = nullptr) {
  WCHAR buf[256];
  const int n = GetDateFormatW(lcid, flags, &st, picture, buf, 256);
  if (n == 0) return u"<error>";
  // The returned count includes the terminator. An empty result therefore returns 1 and is not
  // mistaken for the zero that means failure.
  EXPECT_EQ(static_cast<size_t>(n), std::u16string(buf).size() + 1);
  return buf;
}

// The time counterpart of Date, with the same "<error>" convention and the same check of the
// returned count.
std::u16string Time(LCID lcid, DWORD flags, const SYSTEMTIME& st, const char16_t* picture = nullptr) {
  WCHAR buf[256];
  const int n = GetTimeFormatW(lcid, flags, &st, picture, buf, 256);
  if (n == 0) return u"<error>";
  EXPECT_EQ(static_cast<size_t>(n), std::u16string(buf).size() + 1);
  return buf;
}

// Returns the error code of a call that must fail. The last error is cleared first, so a code left
// by an earlier call cannot pass for this one's. The time is a pointer here, unlike in Date.
DWORD DateError(LCID lcid, DWORD flags, const SYSTEMTIME* st, const char16_t* picture) {
  WCHAR buf[64];
  SetLastError(0);
  EXPECT_EQ(GetDateFormatW(lcid, flags, st, picture, buf, 64), 0);
  return GetLastError();
}

// Same contract as DateError: the call has to return 0, and the code it set is handed back.
DWORD TimeError(LCID lcid, DWORD flags, const SYSTEMTIME* st, const char16_t* picture) {
  WCHAR buf[64];
  SetLastError(0);
  EXPECT_EQ(GetTimeFormatW(lcid, flags, st, picture, buf, 64), 0);
  return GetLastError();
}

// Each row passes a null picture, so the flags alone choose the form. The expected texts show the
// locale deciding order, padding and names: 3/4/2024 in en-US is 04/03/2024 in en-GB.
TEST(GetDateFormatTest, LocaleForms) {
  struct Case {
    LCID lcid;
    DWORD flags;
    const char16_t* expected;
  } cases[] = {
      {kEnUS, DATE_SHORTDATE, u"3/4/2024"},
      {kEnUS, 0, u"3/4/2024"},  // no flag: the short date
      {kEnUS, DATE_LONGDATE, u"Monday, March 4, 2024"},
      {kEnUS, DATE_YEARMONTH, u"March 2024"},
      {kEnUS, DATE_MONTHDAY, u"March 4"},
      {kEnGB, DATE_SHORTDATE, u"04/03/2024"},
      {kEnGB, DATE_LONGDATE, u"04 March 2024"},
      {kDeDE, DATE_SHORTDATE, u"04.03.2024"},
      {kDeDE, DATE_LONGDATE, u"Montag, 4. M\u00E4rz 2024"},
      {kDeDE, DATE_YEARMONTH, u"M\u00E4rz 2024"},
      {kFrFR, DATE_SHORTDATE, u"04/03/2024"},
      {kFrFR, DATE_LONGDATE, u"lundi 4 mars 2024"},
      {kEsES, DATE_LONGDATE, u"lunes, 4 de marzo de 2024"},
      {kJaJP, DATE_SHORTDATE, u"2024/03/04"},
      {kJaJP, DATE_LONGDATE, u"2024\u5E743\u67084\u65E5"},
      {LOCALE_INVARIANT, DATE_SHORTDATE, u"03/04/2024"},
  };
  // The locale id is printed in hexadecimal, the way such ids are usually written, to identify the
  // failing row.
  for (const Case& c : cases) EXPECT_EQ(Date(c.lcid, c.flags, kMonday), c.expected) << std::hex << c.lcid;
}

// The length of a run of letters picks the form, and runs beyond the longest form act like it:
// "dddddd" gives the full weekday. One or two y take the year modulo 100, so 2009 gives "9" and
// "09" and 987 gives "87" for both; longer runs give the whole year, and "yyyy" pads 987 to
// "0987".
TEST(GetDateFormatTest, PictureLetters) {
  struct Case {
    SYSTEMTIME st;
    const char16_t* picture;
    const char16_t* expected;
  } cases[] = {
      {kMonday, u"d dd ddd dddd", u"4 04 Mon Monday"},
      {kMonday, u"dddddd", u"Monday"},
      {kMonday, u"M MM MMM MMMM MMMMM", u"3 03 Mar March March"},
      {SystemTimeOf(2009, 11, 25), u"y yy yyy yyyy yyyyy", u"9 09 2009 2009 2009"},
      {SystemTimeOf(987, 1, 1), u"y|yy|yyyy", u"87|87|0987"},
      {kMonday, u"g gg", u"A.D. A.D."},
      // Quoted text, '' as one quote inside and outside quotes, an open quote to the end.
      {kMonday, u"'Day' d 'o''clock'", u"Day 4 o'clock"},
      {kMonday, u"d''M", u"4'3"},
      {kMonday, u"yyyy 'dd MM", u"2024 dd MM"},
      // Letters that are no date picture stay as they are.
      {kMonday, u"D.m.Y hh:ss t", u"D.m.Y hh:ss t"},
      {SystemTimeOf(2024, 12, 31), u"dddd", u"Tuesday"},
  };
  // The failure message copies the first three units of the picture, so a new row needs a picture
  // of at least two characters, which with its terminator makes three.
  for (const Case& c : cases)
    EXPECT_EQ(Date(kEnUS, 0, c.st, c.picture), c.expected) << std::string(c.picture, c.picture + 3);

  // The weekday is computed; the one given is not read.
  SYSTEMTIME wrong = kMonday;
  // In wDayOfWeek Sunday is 0, so 5 claims Friday for a date that is a Monday.
  wrong.wDayOfWeek = 5;
  EXPECT_EQ(Date(kEnUS, 0, wrong, u"dddd"), u"Monday");
  // The literal comma and dots pass through, while the names and the era come from the German
  // locale.
  EXPECT_EQ(Date(kDeDE, 0, kMonday, u"ddd, d. MMM yyyy g"), u"Mo, 4. M\u00E4r 2024 n. Chr.");
}

// A month name next to a day number takes the genitive where the language
// has one; a month on its own keeps the nominative.
TEST(GetDateFormatTest, GenitiveMonthNamesWithADay) {
  // The day number in the picture switches the month from "март" to "марта"; the next line drops
  // the day and gets the nominative back.
  EXPECT_EQ(Date(kRuRU, 0, kMonday, u"d MMMM yyyy"), u"4 \u043C\u0430\u0440\u0442\u0430 2024");
  EXPECT_EQ(Date(kRuRU, 0, kMonday, u"MMMM yyyy"), u"\u043C\u0430\u0440\u0442 2024");
  EXPECT_EQ(Date(kPlPL, 0, kMonday, u"d MMMM yyyy"), u"4 marca 2024");
  EXPECT_EQ(Date(kPlPL, 0, kMonday, u"MMMM"), u"marzec");
  EXPECT_EQ(Date(kPlPL, 0, kMonday, u"dddd MMMM"), u"poniedzia\u0142ek marzec");  // a weekday is no day number
  // English has no separate genitive, so the day number leaves the name as it is.
  EXPECT_EQ(Date(kEnUS, 0, kMonday, u"d MMMM"), u"4 March");
}

// With h, hour 0 prints as 12 AM and hour 12 as 12 PM. Runs of three letters act like runs of two,
// so "hhh" gives "09" and "ttt" gives "AM".
TEST(GetTimeFormatTest, LocaleFormsAndPictures) {
  EXPECT_EQ(Time(kEnUS, 0, kMonday), u"5:05:09 PM");
  EXPECT_EQ(Time(kEnUS, 0, SystemTimeOf(2024, 1, 1, 0, 7, 3)), u"12:07:03 AM");
  EXPECT_EQ(Time(kEnUS, 0, SystemTimeOf(2024, 1, 1, 12, 0, 0)), u"12:00:00 PM");
  EXPECT_EQ(Time(kDeDE, 0, kMonday), u"17:05:09");
  EXPECT_EQ(Time(kEsES, 0, SystemTimeOf(2024, 1, 1, 7, 5, 9)), u"7:05:09");
  EXPECT_EQ(Time(kEnUS, 0, kMonday, u"h hh H HH m mm s ss t tt"), u"5 05 17 17 5 05 9 09 P PM");
  EXPECT_EQ(Time(kEnUS, 0, SystemTimeOf(2024, 1, 1, 9, 0, 0), u"hhh:mmm:sss ttt"), u"09:00:00 AM");
  EXPECT_EQ(Time(kEnUS, 0, kMonday, u"H 'h' mm 'min' ''"), u"17 h 05 min '");
  EXPECT_EQ(Time(kEnUS, 0, kMonday, u"d M y HH"), u"d M y 17");  // date letters stay text
  // The marker is empty but the space before it is literal text and stays, so the result ends in a
  // space.
  EXPECT_EQ(Time(kDeDE, 0, kMonday, u"HH:mm tt"), u"17:05 ");       // German has no designators
  EXPECT_EQ(Time(kJaJP, 0, kMonday, u"tt h:mm"), u"\u5348\u5F8C 5:05");
}

// A dropped field takes its neighbouring separator along: en-US without seconds is "5:05 PM", and
// "tt h:mm" without the marker loses the space after it. Quoted text such as ' Uhr' survives.
// Forcing 24 hours changes only the hour, so PM remains unless TIME_NOTIMEMARKER is also given.
// Dropping the sole field leaves an empty text, which is a success.
TEST(GetTimeFormatTest, FlagsDropFieldsWithTheirSeparators) {
  struct Case {
    LCID lcid;
    DWORD flags;
    const char16_t* picture;
    const char16_t* expected;
  } cases[] = {
      {kEnUS, TIME_NOSECONDS, nullptr, u"5:05 PM"},
      {kEnUS, TIME_NOMINUTESORSECONDS, nullptr, u"5 PM"},
      {kEnUS, TIME_NOTIMEMARKER, nullptr, u"5:05:09"},
      {kEnUS, TIME_FORCE24HOURFORMAT, nullptr, u"17:05:09 PM"},
      {kEnUS, TIME_FORCE24HOURFORMAT | TIME_NOTIMEMARKER | TIME_NOSECONDS, nullptr, u"17:05"},
      {kDeDE, TIME_NOSECONDS, nullptr, u"17:05"},
      {kDeDE, TIME_NOMINUTESORSECONDS, nullptr, u"17"},
      {kEnUS, TIME_NOSECONDS, u"HH:mm:ss", u"17:05"},
      {kEnUS, TIME_NOTIMEMARKER, u"tt h:mm", u"5:05"},
      {kEnUS, TIME_NOMINUTESORSECONDS, u"HH:mm' Uhr'", u"17 Uhr"},
      {kEnUS, TIME_NOSECONDS, u"ss", u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Time(c.lcid, c.flags, kMonday, c.picture), c.expected) << std::hex << c.lcid << " " << c.flags;
}

// A picture excludes the flags that choose a locale form and also LOCALE_NOUSEROVERRIDE; without a
// picture that last flag is accepted. Two forms at once and an unknown bit are refused too.
TEST(GetDateFormatTest, RefusesBadFlagsAndValues) {
  EXPECT_EQ(DateError(kEnUS, DATE_LONGDATE, &kMonday, u"dd"), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  EXPECT_EQ(DateError(kEnUS, DATE_SHORTDATE, &kMonday, u"dd"), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  EXPECT_EQ(DateError(kEnUS, DATE_SHORTDATE | DATE_LONGDATE, &kMonday, nullptr),
            static_cast<DWORD>(ERROR_INVALID_FLAGS));
  EXPECT_EQ(DateError(kEnUS, 0x100, &kMonday, nullptr), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  EXPECT_EQ(DateError(kEnUS, LOCALE_NOUSEROVERRIDE, &kMonday, u"dd"), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  EXPECT_EQ(Date(kEnUS, LOCALE_NOUSEROVERRIDE | DATE_LONGDATE, kMonday), u"Monday, March 4, 2024");

  // One row for each way a date can be impossible: 29 February in a common year, month 13, 31
  // April, day 0 and year 0.
  for (const SYSTEMTIME& bad : {SystemTimeOf(2023, 2, 29), SystemTimeOf(2024, 13, 1), SystemTimeOf(2024, 4, 31),
                                SystemTimeOf(2024, 1, 0), SystemTimeOf(0, 1, 1)}) {
    EXPECT_EQ(DateError(kEnUS, 0, &bad, nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << bad.wYear;
  }
  // An unknown locale id is reported as a bad parameter, not as a bad flag.
  EXPECT_EQ(DateError(0x1234, 0, &kMonday, nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Only the date is checked.
  EXPECT_EQ(Date(kEnUS, 0, SystemTimeOf(2024, 2, 29, 99, 99, 99), u"d/M"), u"29/2");
}

// Each value is the first one past its range: hour 24, minute 60, second 60.
TEST(GetTimeFormatTest, RefusesBadFlagsAndValues) {
  for (const SYSTEMTIME& bad :
       {SystemTimeOf(2024, 1, 1, 24), SystemTimeOf(2024, 1, 1, 0, 60), SystemTimeOf(2024, 1, 1, 0, 0, 60)})
    EXPECT_EQ(TimeError(kEnUS, 0, &bad, nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(TimeError(kEnUS, 0x10, &kMonday, nullptr), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  EXPECT_EQ(TimeError(kEnUS, LOCALE_NOUSEROVERRIDE, &kMonday, u"HH"), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  EXPECT_EQ(TimeError(0x1234, 0, &kMonday, nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Only the time is checked: the date fields may be anything.
  EXPECT_EQ(Time(kDeDE, 0, SystemTimeOf(0, 0, 0, 8, 30, 0)), u"08:30:00");
}

// A size of 0 asks for the length needed, terminator included: 21 characters make 22 here, and
// "5:05:09 PM" makes 11. A buffer of exactly that size works and one unit less fails.
TEST(GetDateFormatTest, BufferProtocol) {
  const std::u16string expected = u"Monday, March 4, 2024";
  const int need = static_cast<int>(expected.size()) + 1;
  EXPECT_EQ(GetDateFormatW(kEnUS, DATE_LONGDATE, &kMonday, nullptr, nullptr, 0), need);
  EXPECT_EQ(GetTimeFormatW(kEnUS, 0, &kMonday, nullptr, nullptr, 0), 11);

  WCHAR buf[64];
  EXPECT_EQ(GetDateFormatW(kEnUS, DATE_LONGDATE, &kMonday, nullptr, buf, need), need);
  EXPECT_EQ(std::u16string(buf), expected);
  SetLastError(0);
  EXPECT_EQ(GetDateFormatW(kEnUS, DATE_LONGDATE, &kMonday, nullptr, buf, need - 1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  SetLastError(0);
  EXPECT_EQ(GetTimeFormatW(kEnUS, 0, &kMonday, nullptr, buf, 10), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

  // The last error still holds ERROR_INSUFFICIENT_BUFFER here, so the next check shows that a
  // negative size sets its own code.
  EXPECT_EQ(GetDateFormatW(kEnUS, 0, &kMonday, nullptr, buf, -1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A null buffer is allowed only together with size 0.
  EXPECT_EQ(GetDateFormatW(kEnUS, 0, &kMonday, nullptr, nullptr, 10), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetTimeFormatW(kEnUS, 0, &kMonday, nullptr, nullptr, 10), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// A null SYSTEMTIME is the local time now.
TEST(GetDateFormatTest, NullMeansNow) {
  testsupport::ScopedTimeZone zone("Pacific/Kiritimati");  // +14:00, so that local and UTC dates differ most
  // The clock can move between the calls, so the local time is read before and after. If both fall
  // in the same minute, the texts must match the earlier reading, since neither picture shows
  // seconds. Otherwise the round is repeated, up to three times.
  for (int attempt = 0; attempt < 3; ++attempt) {
    SYSTEMTIME before{}, after{};
    WCHAR date[64], time[64];
    GetLocalTime(&before);
    ASSERT_GT(GetDateFormatW(kEnUS, 0, nullptr, u"yyyy-MM-dd", date, 64), 0);
    ASSERT_GT(GetTimeFormatW(kEnUS, 0, nullptr, u"HH:mm", time, 64), 0);
    GetLocalTime(&after);
    if (before.wMinute != after.wMinute) continue;  // a minute passed in between
    EXPECT_EQ(std::u16string(date), Date(kEnUS, 0, before, u"yyyy-MM-dd"));
    EXPECT_EQ(std::u16string(time), Time(kEnUS, 0, before, u"HH:mm"));
    return;
  }
  FAIL() << "the clock kept crossing minutes";
}

// Each locale lives in its own block, so the first is gone before the second is set up.
TEST(GetDateFormatTest, UserDefaultLocaleFollowsTheEnvironment) {
  {
    ScopedUserLocale locale("de_DE.UTF-8");
    EXPECT_EQ(Date(LOCALE_USER_DEFAULT, DATE_SHORTDATE, kMonday), u"04.03.2024");
    EXPECT_EQ(Time(LOCALE_USER_DEFAULT, 0, kMonday), u"17:05:09");
  }
  {
    ScopedUserLocale locale("en_US.UTF-8");
    EXPECT_EQ(Date(LOCALE_USER_DEFAULT, DATE_SHORTDATE, kMonday), u"3/4/2024");
    // Locale id 0 also resolves to the user's default.
    EXPECT_EQ(Time(0, 0, kMonday), u"5:05:09 PM");
  }
}

}  // namespace
