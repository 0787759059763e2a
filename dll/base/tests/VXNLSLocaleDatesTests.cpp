/*
 * Compares the date and time side of VXNLSLocale with literal texts: locale forms, zone suffixes,
 * time stamps, names and the template language of DateTime. The fixture pins the user's locale,
 * the time zone and the run-time locale before it builds the formatter, so the expected texts do
 * not hang on the machine's own settings. Many tests format one moment, Thursday 2021-03-04
 * 17:05:09, in different ways. The CTime, SYSTEMTIME and FILETIME tests instead check which inputs
 * are shifted from UTC to local time and which dates have no text. A test that needs another
 * locale or zone nests a second guard, which ends with the test body.
 */
#include <gtest/gtest.h>

#include <memory>

#include "NLSTestSupport.h"
#include "base/VXNLSLocale.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/SystemTimeOf.h"
#include "win32/AtlTime.h"
#include "win32/Nls.h"
#include "win32/OleDateTime.h"
#include "win32/SystemTime.h"

namespace {

// Central European time with its daylight saving, written out so that no
// zone database is needed.
constexpr const char* kCET = "CET-1CEST,M3.5.0,M10.5.0/3";

// 2021-03-04 17:05:09, a Thursday.
COleDateTime Sample() { return COleDateTime(2021, 3, 4, 17, 5, 9); }

using testsupport::SystemTimeOf;

FILETIME FileTimeOfUnix(long long seconds) {
  // The product is formed signed and then cast, so times before 1970 work by unsigned wrap-around:
  // -3600 seconds becomes 2^64 - 36000000000, and adding it lowers the sum by 36000000000 ticks of
  // 100 ns.
  const unsigned long long ticks = 116444736000000000ULL + static_cast<unsigned long long>(seconds * 10000000LL);
  FILETIME ft;
  // FILETIME holds the 64-bit count as two 32-bit halves. The cast keeps the low 32 bits, and the
  // shift below fetches the high ones.
  ft.dwLowDateTime = static_cast<DWORD>(ticks);
  ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return ft;
}

// Members are built in declaration order and destroyed in reverse, so the locale, zone and
// run-time locale are in place before m_nls is constructed and are put back after it is gone. Keep
// m_nls last.
class NLSLocaleDates : public ::testing::Test {
 protected:
  testsupport::ScopedUserLocale m_profile{"en_US.UTF-8"};
  testsupport::ScopedTimeZone m_zone{kCET};
  testsupport::CrtLocaleGuard m_crt;  // the "C" run-time locale, put back afterwards
  VXNLSLocale m_nls;
};

// ---- Windows forms --------------------------------------------------------------

TEST_F(NLSLocaleDates, WindowsFormsOfALocale) {
  // A null picture lets the flags choose one of the locale's own forms; with a picture the locale
  // still supplies the names, as "MMMM" gives the German month under kDeDE.
  const struct {
    bool date;
    DWORD flags;
    const char16_t* picture;
    LCID lcid;
    const char16_t* expected;
  } cases[] = {
      {true, DATE_SHORTDATE, nullptr, nlstest::kEnUS, u"3/4/2021"},
      {true, DATE_LONGDATE, nullptr, nlstest::kEnUS, u"Thursday, March 4, 2021"},
      {true, DATE_SHORTDATE, nullptr, nlstest::kDeDE, u"04.03.2021"},
      {true, DATE_LONGDATE, nullptr, nlstest::kDeDE, u"Donnerstag, 4. M\u00e4rz 2021"},
      {true, DATE_SHORTDATE, nullptr, nlstest::kEnGB, u"04/03/2021"},
      {true, DATE_SHORTDATE, nullptr, nlstest::kFrFR, u"04/03/2021"},
      {false, 0, nullptr, nlstest::kEnUS, u"5:05:09 PM"},
      {false, TIME_NOSECONDS, nullptr, nlstest::kEnUS, u"5:05 PM"},
      {false, 0, nullptr, nlstest::kDeDE, u"17:05:09"},
      {false, TIME_NOSECONDS, nullptr, nlstest::kEnGB, u"17:05"},
      // A picture is used as it is and the flags are not passed with it.
      {true, DATE_LONGDATE, u"dd.MM.yyyy", nlstest::kEnUS, u"04.03.2021"},
      {true, DATE_SHORTDATE, u"MMMM", nlstest::kDeDE, u"M\u00e4rz"},
      {false, TIME_NOSECONDS, u"HH:mm:ss", nlstest::kEnUS, u"17:05:09"},
      {false, 0, u"h 'Uhr'", nlstest::kDeDE, u"5 Uhr"},
  };
  for (const auto& c : cases) {
    // The date column picks the function, because the date and time flags belong to different sets
    // and cannot be told apart by their values.
    const CString text = c.date ? VXNLSLocale::Date(Sample(), c.flags, c.picture, c.lcid)
                                : VXNLSLocale::Time(Sample(), c.flags, c.picture, c.lcid);
    EXPECT_EQ(text, c.expected) << c.lcid << " " << c.flags << " " << CString(c.picture);
  }
}

TEST_F(NLSLocaleDates, TheUsersLocaleByDefault) {
  EXPECT_EQ(VXNLSLocale::Date(Sample()), u"3/4/2021");
  // Date and Time are static and look the user's locale up when called, so this nested guard
  // changes their output at once, without a new formatter.
  testsupport::ScopedUserLocale german("de_DE.UTF-8");
  EXPECT_EQ(VXNLSLocale::Date(Sample(), DATE_SHORTDATE), u"04.03.2021");
  EXPECT_EQ(VXNLSLocale::Time(Sample()), u"17:05:09");
}

TEST_F(NLSLocaleDates, InvalidAndNullValuesGiveNothing) {
  // Null and invalid are different states of COleDateTime, yet both must give empty text, by the
  // locale's form, by a picture and by the template language alike.
  for (const COleDateTime& dt : {nlstest::Invalid(), nlstest::Null()}) {
    EXPECT_EQ(VXNLSLocale::Date(dt, DATE_SHORTDATE), u"");
    EXPECT_EQ(VXNLSLocale::Time(dt), u"");
    EXPECT_EQ(VXNLSLocale::Date(dt, 0, u"yyyy"), u"");
    EXPECT_EQ(m_nls.DateTime(dt, u"YYYY"), u"");
  }
  // With a zone only the zone is left.
  EXPECT_EQ(VXNLSLocale::Time(nlstest::Invalid(), 2, 0, true), u"+02:00");
}

TEST_F(NLSLocaleDates, CTimesInLocalTime) {
  const CTime winter(1614873909);  // 2021-03-04 16:05:09 UTC, 17:05:09 in CET
  EXPECT_EQ(VXNLSLocale::Date(winter, DATE_SHORTDATE, nullptr, nlstest::kDeDE), u"04.03.2021");
  EXPECT_EQ(VXNLSLocale::Time(winter, 0, nullptr, nlstest::kDeDE), u"17:05:09");
  const CTime summer(1625148000);  // 2021-07-01 14:00 UTC, 16:00 in CEST
  EXPECT_EQ(VXNLSLocale::Time(summer, 0, nullptr, nlstest::kDeDE), u"16:00:00");
  // Second 0 is the earliest time that still has a text. In this zone it reads 01:00 on 1 January,
  // one hour ahead of UTC.
  EXPECT_EQ(VXNLSLocale::Date(CTime(0), 0, u"yyyy-MM-dd", nlstest::kEnUS), u"1970-01-01");
  EXPECT_EQ(VXNLSLocale::Time(CTime(0), 0, u"HH:mm", nlstest::kEnUS), u"01:00");
  // Before 1970 there is nothing to show.
  EXPECT_EQ(VXNLSLocale::Date(CTime(-1), DATE_SHORTDATE), u"");
  // The sign of the UTC count decides, not the local date. CTime(-1) above is already 00:59:59 on
  // 1970-01-01 in this zone and still gives nothing.
  EXPECT_EQ(VXNLSLocale::Time(CTime(-86400)), u"");
}

TEST_F(NLSLocaleDates, SystemTimesAreLocal) {
  // The fields are taken as local wall-clock time, so 16:00 in July comes back as 16:00 with no
  // daylight-saving hour added.
  const SYSTEMTIME st = SystemTimeOf(2021, 7, 1, 16, 0, 0);
  EXPECT_EQ(VXNLSLocale::Date(st, DATE_LONGDATE, nullptr, nlstest::kEnUS), u"Thursday, July 1, 2021");
  EXPECT_EQ(VXNLSLocale::Time(st, 0, nullptr, nlstest::kDeDE), u"16:00:00");
  // Before 1900: the time 0, shown in local time.
  const SYSTEMTIME early = SystemTimeOf(1899, 12, 31, 12, 0, 0);
  EXPECT_EQ(VXNLSLocale::Date(early, 0, u"yyyy-MM-dd", nlstest::kEnUS), u"1970-01-01");
  EXPECT_EQ(VXNLSLocale::Time(early, 0, u"HH:mm", nlstest::kEnUS), u"01:00");
  // From 1900 to 1969 the time is negative: nothing.
  EXPECT_EQ(VXNLSLocale::Date(SystemTimeOf(1950, 6, 1, 0, 0, 0), DATE_SHORTDATE), u"");
}

TEST_F(NLSLocaleDates, SystemTimeBeforeNineteenHundredInAnotherZone) {
  // Replaces the fixture's zone with one five hours behind UTC. The substituted time 0 then falls
  // at 19:00 on the previous day, which shows that it is converted to local time and is not a
  // fixed text.
  testsupport::ScopedTimeZone zone("EST5");
  const SYSTEMTIME early = SystemTimeOf(1800, 1, 1, 0, 0, 0);
  EXPECT_EQ(VXNLSLocale::Date(early, DATE_SHORTDATE, nullptr, nlstest::kEnUS), u"12/31/1969");
  EXPECT_EQ(VXNLSLocale::Time(early, 0, nullptr, nlstest::kEnUS), u"7:00:00 PM");
}

TEST_F(NLSLocaleDates, FileTimesAreUtc) {
  EXPECT_EQ(VXNLSLocale::Time(FileTimeOfUnix(1614873909), 0, nullptr, nlstest::kDeDE), u"17:05:09");
  // A summer file time shows its own daylight-saving hour.
  EXPECT_EQ(VXNLSLocale::Time(FileTimeOfUnix(1625148000), 0, nullptr, nlstest::kDeDE), u"16:00:00");
  EXPECT_EQ(VXNLSLocale::Date(FileTimeOfUnix(1625148000), DATE_SHORTDATE, nullptr, nlstest::kEnGB), u"01/07/2021");
  // One hour before 1970 in UTC is exactly local midnight of 1970-01-01 here, and it still gives
  // no text, just as a negative CTime does.
  EXPECT_EQ(VXNLSLocale::Date(FileTimeOfUnix(-3600), DATE_SHORTDATE), u"");
}

// ---- zones and time stamps --------------------------------------------------------

TEST_F(NLSLocaleDates, ZoneTexts) {
  // The sign comes from the hours and the minutes add their magnitude, so -5 with 30 and -5 with
  // -30 both give "-05:30", and 0 with -30 gives "+00:30". "Z" needs both parts to be zero as well
  // as the flag. Two digits are a minimum width, not a limit. The last row takes the smallest int,
  // whose magnitude 2147483648 does not fit an int, so the sign must be removed in a wider or
  // unsigned type.
  const struct {
    int hours;
    int minutes;
    bool zeroAsZ;
    const char16_t* expected;
  } cases[] = {
      {0, 0, true, u"Z"},         {0, 0, false, u"+00:00"},  {2, 0, true, u"+02:00"},
      {-5, 30, true, u"-05:30"},  {-5, -30, false, u"-05:30"}, {0, -30, true, u"+00:30"},
      {0, 30, true, u"+00:30"},   {14, 0, false, u"+14:00"}, {-12, 45, true, u"-12:45"},
      {123, 5, true, u"+123:05"}, {-2147483647 - 1, -2147483647 - 1, false, u"-2147483648:2147483648"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VXNLSLocale::FormatTZ(c.hours, c.minutes, c.zeroAsZ), c.expected) << c.hours << ":" << c.minutes;
}

TEST_F(NLSLocaleDates, TimeFollowedByItsZone) {
  // The zone is a label put straight after the time: 17:05:09 stays 5:05:09 PM and is not shifted
  // by the two hours.
  EXPECT_EQ(VXNLSLocale::Time(Sample(), 2, 0, true), u"5:05:09 PM+02:00");
  EXPECT_EQ(VXNLSLocale::Time(Sample(), 0, 0, true), u"5:05:09 PMZ");
  // Both zeros with zeroAsZ false spell the offset out. The flags, picture and locale that follow
  // shape the time and leave the zone text alone.
  EXPECT_EQ(VXNLSLocale::Time(Sample(), 0, 0, false, 0, u"HH:mm", nlstest::kDeDE), u"17:05+00:00");
  EXPECT_EQ(VXNLSLocale::Time(Sample(), -5, 30, true, TIME_NOSECONDS, nullptr, nlstest::kEnUS), u"5:05 PM-05:30");
}

TEST_F(NLSLocaleDates, TimeStamps) {
  // The flags reach the date part alone; the time keeps its default form with seconds. A field may
  // occur more than once, and text outside the fields is copied.
  EXPECT_EQ(VXNLSLocale::TimeStamp(Sample(), u"{date}, {time}", DATE_SHORTDATE), u"3/4/2021, 5:05:09 PM");
  EXPECT_EQ(VXNLSLocale::TimeStamp(Sample(), u"[{time}] {date} {date}", DATE_LONGDATE),
            u"[5:05:09 PM] Thursday, March 4, 2021 Thursday, March 4, 2021");
  EXPECT_EQ(VXNLSLocale::TimeStamp(Sample(), u"no fields", 0), u"no fields");
  // Each field of an invalid date is replaced by empty text, so the separator between them
  // survives.
  EXPECT_EQ(VXNLSLocale::TimeStamp(nlstest::Invalid(), u"{date}, {time}", DATE_SHORTDATE), u", ");
  EXPECT_EQ(VXNLSLocale::TimeStamp(Sample(), nullptr, 0), u"");
  testsupport::ScopedUserLocale german("de_DE.UTF-8");
  EXPECT_EQ(VXNLSLocale::TimeStamp(Sample(), u"{date}, {time}", DATE_SHORTDATE), u"04.03.2021, 17:05:09");
}

// ---- names ----------------------------------------------------------------------

TEST_F(NLSLocaleDates, WeekdayAndMonthNames) {
  // Days count from 0 for Monday and months from 0 for January. SYSTEMTIME differs in both, with
  // Sunday as day 0 and January as month 1, so its fields cannot be passed on unchanged.
  EXPECT_EQ(VXNLSLocale::DayLong(0, nlstest::kEnUS), u"Monday");
  EXPECT_EQ(VXNLSLocale::DayLong(6, nlstest::kEnUS), u"Sunday");
  EXPECT_EQ(VXNLSLocale::DayShort(2, nlstest::kEnUS), u"Wed");
  EXPECT_EQ(VXNLSLocale::MonthLong(0, nlstest::kEnUS), u"January");
  EXPECT_EQ(VXNLSLocale::MonthShort(11, nlstest::kEnGB), u"Dec");
  EXPECT_EQ(VXNLSLocale::DayLong(3, nlstest::kDeDE), u"Donnerstag");
  EXPECT_EQ(VXNLSLocale::MonthLong(2, nlstest::kDeDE), u"M\u00e4rz");
  EXPECT_EQ(VXNLSLocale::DayLong(6, nlstest::kFrFR), u"dimanche");
  EXPECT_EQ(VXNLSLocale::MonthLong(7, nlstest::kFrFR), u"ao\u00fbt");
  EXPECT_EQ(VXNLSLocale::MonthLong(4), u"May");  // the user's locale
  EXPECT_EQ(VXNLSLocale::DayLong(0, 0xFFFF), u"");  // no such locale
}

// ---- the template language ------------------------------------------------------

TEST_F(NLSLocaleDates, TemplateTokens) {
  // The length of a run selects its meaning: h and hh use the 24-hour clock, hhh and hhhh the
  // 12-hour clock, and the even lengths pad to two digits. Case matters too, since MM is the month
  // and mm the minute. Quotes protect nothing, so the t in "'t'" still becomes PM. In "Xmas" no
  // special name matches, but m and s are still replaced, by 5 and 9. Day 63 is 31 + 28 + 4.
  const struct {
    const char16_t* tmpl;
    const char16_t* expected;
  } cases[] = {
      {u"YYYY-MM-DD hh:mm:ss", u"2021-03-04 17:05:09"},
      {u"YYYYMMDD", u"20210304"},
      {u"D.M.YY", u"4.3.21"},
      {u"hhh:mm t", u"5:05 PM"},
      {u"hhhh h m s", u"05 17 5 9"},
      {u"DDDD, MMMM D", u"Thursday, March 4"},
      {u"DDD MMM", u"Thu Mar"},
      {u"XWOYM", u"9"},
      {u"XDOY", u"063"},
      {u"XWOYS", u"10"},
      {u"XWD XWDS", u"Thursday Thu"},
      {u"XLD", u"3/4/2021"},
      {u"XLDL", u"Thursday, March 4, 2021"},
      {u"XLT", u"5:05:09 PM"},
      {u"XLDXLT", u"3/4/20215:05:09 PM"},       // one special name after another
      {u"XDOYS", u"063S"},                      // the longest name, then the rest
      {u"Xmas", u"X5a9"},                       // no special name: the X stays literal
      {u"XX", u"XX"},
      {u"XWOY", u"XWOY"},
      {u"YYY DDDDD mmm", u"YYY DDDDD mmm"},     // runs of other lengths are literal
      {u"MMMMMM", u"MMMMMM"},
      {u"100%", u"100%"},
      {u"%Y", u"%Y"},                           // a percent sign never starts a conversion
      {u"'t' YYYY", u"'PM' 2021"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(m_nls.DateTime(Sample(), c.tmpl), c.expected) << CString(c.tmpl);
}

TEST_F(NLSLocaleDates, TemplateEdgeDates) {
  // 2021-01-03 is a Sunday of ISO week 53 of 2020; 2021-01-04 starts week 1.
  EXPECT_EQ(m_nls.DateTime(COleDateTime(2021, 1, 3, 0, 0, 0), u"XWOYM XWOYS XDOY"), u"53 2 003");
  // XWOYS starts its weeks on Sunday and counts the days before the first Sunday as week 1, so 3
  // January opened week 2 and this Monday is still in it. XWOYM moves on to 1.
  EXPECT_EQ(m_nls.DateTime(COleDateTime(2021, 1, 4, 0, 0, 0), u"XWOYM XWOYS"), u"1 2");
  EXPECT_EQ(m_nls.DateTime(COleDateTime(2020, 12, 31, 0, 0, 0), u"XDOY"), u"366");
  // Midnight and noon on the twelve-hour clock.
  EXPECT_EQ(m_nls.DateTime(COleDateTime(2021, 3, 4, 0, 7, 0), u"hhh:mm t|hhhh|h"), u"12:07 AM|12|0");
  // Hour 12 stays 12 and becomes PM, while hour 0 above turns into 12 with AM on the twelve-hour
  // clock.
  EXPECT_EQ(m_nls.DateTime(COleDateTime(2021, 3, 4, 12, 0, 0), u"hhh t"), u"12 PM");
}

TEST_F(NLSLocaleDates, TwoDigitYearsOfEarlyDates) {
  EXPECT_EQ(m_nls.DateTime(COleDateTime(1900, 5, 1, 0, 0, 0), u"YY"), u"00");
  // For 1899 the result depends on the whole template: YY alone gives 00, the same token inside
  // YY-MM gives 99.
  EXPECT_EQ(m_nls.DateTime(COleDateTime(1899, 12, 31, 0, 0, 0), u"YY"), u"00");
  EXPECT_EQ(m_nls.DateTime(COleDateTime(1899, 12, 31, 0, 0, 0), u"YY-MM"), u"99-12");
  EXPECT_EQ(m_nls.DateTime(COleDateTime(1901, 1, 1, 0, 0, 0), u"YY"), u"01");
  EXPECT_EQ(m_nls.DateTime(COleDateTime(100, 1, 1, 0, 0, 0), u"YYYY-MM-DD"), u"0100-01-01");
}

TEST_F(NLSLocaleDates, TemplateNamesFollowTheRunTimeLocale) {
  testsupport::CrtLocaleGuard crt(u"de-DE");
  // The German locale has to exist in the run time. Stopping here reports its absence as such, not
  // as a wrong month name.
  ASSERT_TRUE(crt.ok());
  EXPECT_EQ(m_nls.DateTime(Sample(), u"DDDD, D. MMMM YYYY"), u"Donnerstag, 4. M\u00e4rz 2021");
  // The computed forms keep the user's Windows locale.
  EXPECT_EQ(m_nls.DateTime(Sample(), u"XLD"), u"3/4/2021");
}

TEST_F(NLSLocaleDates, TemplateTooLongForTheBuffer) {
  // 255 characters is the longest result; one more gives empty text, not a shortened one.
  const CString fits(u'-', 255);
  EXPECT_EQ(m_nls.DateTime(Sample(), fits), fits);
  EXPECT_EQ(m_nls.DateTime(Sample(), fits + u"-"), u"");
  // The month name makes the text longer than the template.
  EXPECT_EQ(m_nls.DateTime(Sample(), CString(u'-', 250) + u"MMMM"), CString(u'-', 250) + u"March");
  // The length of the result counts, not that of the template: this template has 255 characters,
  // but 251 dashes and "March" make 256.
  EXPECT_EQ(m_nls.DateTime(Sample(), CString(u'-', 251) + u"MMMM"), u"");
}

}  // namespace
