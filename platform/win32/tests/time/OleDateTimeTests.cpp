/*
 * Pins down how COleDateTime, COleDateTimeSpan and VariantTimeToSystemTime read a DATE, a double
 * that counts days from 1899-12-30. Two rules run through the tests: the fraction is a time of day
 * counted forward from the start of its day even when the number is negative, and splitting into
 * fields rounds to the nearest second. A status travels beside the value and decides whether
 * fields, comparisons and arithmetic mean anything. Most checks go through DateTimeText, which
 * reads the fields back; conversions from UTC instants run under a LocalZone so that their hours
 * are fixed.
 */
#include "win32/OleDateTime.h"

#include "win32/OleAuto.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "testsupport/ScopedEnv.h"

namespace {

struct Moment {
  int year, month, day, hour, minute, second;
};

// Built from the single getters rather than Format, so a wrong split shows here apart from any
// formatting. A date that is not valid would print the getters' error value, so callers use it on
// valid dates.
std::string DateTimeText(const COleDateTime& d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.GetYear(), d.GetMonth(), d.GetDay(), d.GetHour(),
                d.GetMinute(), d.GetSecond());
  return buf;
}

// Fixes the zone for one test (and puts the process's back).
class LocalZone {
 public:
  explicit LocalZone(const char* tz) {
    env_.emplace("TZ", tz);
    ::tzset();
  }
  ~LocalZone() {
    // The variable must be put back before tzset reads it. Members are destroyed only after the
    // destructor's body, so leaving this to env_ would make tzset load the test's zone again; the
    // optional allows the early reset.
    env_.reset();
    ::tzset();
  }

 private:
  std::optional<testsupport::ScopedEnv> env_;
};

TEST(OleDateTime, LayoutsAndStatusValues) {
  static_assert(sizeof(DATE) == 8);
  static_assert(sizeof(SYSTEMTIME) == 16 && sizeof(FILETIME) == 8);
  // The binary stream stores these numbers.
  static_assert(COleDateTime::valid == 0 && COleDateTime::invalid == 1 && COleDateTime::null == 2);
  static_assert(COleDateTimeSpan::valid == 0 && COleDateTimeSpan::invalid == 1 && COleDateTimeSpan::null == 2);
  COleDateTime d;
  // A default date is valid and stands for 1899-12-30 00:00; it is not null.
  EXPECT_EQ(d.m_dt, 0.0);
  EXPECT_EQ(d.GetStatus(), COleDateTime::valid);
}

TEST(OleDateTime, DatesAndTheirFields) {
  struct Case {
    DATE date;
    const char* text;
    // Weekdays run from Sunday as 1 to Saturday as 7, and days of the year from 1: 1899-12-30, a
    // Saturday, gives 7 and 364.
    int dayOfWeek, dayOfYear;
  } const cases[] = {
      {0.0, "1899-12-30 00:00:00", 7, 364},
      {1.0, "1899-12-31 00:00:00", 1, 365},
      {2.5, "1900-01-01 12:00:00", 2, 1},
      {-1.0, "1899-12-29 00:00:00", 6, 363},
      // Before day 0 the fraction still counts forward from the day.
      {-1.25, "1899-12-29 06:00:00", 6, 363},
      {-1.75, "1899-12-29 18:00:00", 6, 363},
      {-0.25, "1899-12-30 06:00:00", 7, 364},
      {36526.0, "2000-01-01 00:00:00", 7, 1},
      {36526.75, "2000-01-01 18:00:00", 7, 1},
      {36585.0, "2000-02-29 00:00:00", 3, 60},
      {45351.5, "2024-02-29 12:00:00", 5, 60},
      {-657434.0, "0100-01-01 00:00:00", 6, 1},
      {2958465.0, "9999-12-31 00:00:00", 6, 365},
      {2958465 + 86399 / 86400.0, "9999-12-31 23:59:59", 6, 365},
  };
  for (const Case& c : cases) {
    COleDateTime d(c.date);
    ASSERT_EQ(d.GetStatus(), COleDateTime::valid) << c.date;
    EXPECT_EQ(DateTimeText(d), c.text) << c.date;
    EXPECT_EQ(d.GetDayOfWeek(), c.dayOfWeek) << c.date;
    EXPECT_EQ(d.GetDayOfYear(), c.dayOfYear) << c.date;
    // And back from the fields to the same DATE.
    COleDateTime back(d.GetYear(), d.GetMonth(), d.GetDay(), d.GetHour(), d.GetMinute(), d.GetSecond());
    EXPECT_EQ(back.GetStatus(), COleDateTime::valid);
    // Day 0 has two spellings, as -0.25 and 0.25 both mean 1899-12-30 06:00. Building from fields
    // gives the positive one, so that case cannot return to its own DATE.
    EXPECT_NEAR(back.m_dt, c.date == -0.25 ? 0.25 : c.date, 1e-9) << c.date;
  }
}

TEST(OleDateTime, SplittingRoundsToTheNearestSecond) {
  // One second as a part of a day. The 1e-10 added to the half-second case is about 9
  // microseconds, enough to keep floating-point error from dropping it below the half.
  const double second = 1.0 / 86400;
  struct Case {
    DATE date;
    const char* text;
  } const cases[] = {
      {36526 + 0.4 * second, "2000-01-01 00:00:00"},
      {36526 + 0.5 * second + 1e-10, "2000-01-01 00:00:01"},
      {36526 + 59.6 * second, "2000-01-01 00:01:00"},
      {36526 - 0.3 * second, "2000-01-01 00:00:00"},
      // 23:59:59.7 is midnight of the next day.
      {36526 + 86399.7 * second, "2000-01-02 00:00:00"},
      {-1 - 86399.7 * second, "1899-12-30 00:00:00"},
      {-2 - 0.2 * second, "1899-12-28 00:00:00"},
  };
  // Below day 0 the rounding still moves forward in time: -1 less 86399.7 seconds is 1899-12-29
  // 23:59:59.7, which becomes midnight of the 30th, day 0.
  for (const Case& c : cases) EXPECT_EQ(DateTimeText(COleDateTime(c.date)), c.text) << c.date;
}

TEST(OleDateTime, SetDateTimeRefusesImpossibleFields) {
  // Besides plain calendar errors, 1900 is no leap year, 99 lies just before the first year, 100,
  // and 65636 would wrap to the acceptable year 100 if it were cut to 16 bits before the check.
  struct Case {
    int y, mo, d, h, mi, s;
  } const bad[] = {
      {2023, 2, 29, 0, 0, 0}, {2024, 2, 30, 0, 0, 0}, {1900, 2, 29, 0, 0, 0}, {2024, 4, 31, 0, 0, 0},
      {2024, 13, 1, 0, 0, 0}, {2024, 0, 1, 0, 0, 0},  {2024, 1, 0, 0, 0, 0},  {2024, 1, 1, 24, 0, 0},
      {2024, 1, 1, 0, 60, 0}, {2024, 1, 1, 0, 0, 60}, {2024, 1, 1, -1, 0, 0}, {99, 12, 31, 0, 0, 0},
      {10000, 1, 1, 0, 0, 0}, {-2024, 1, 1, 0, 0, 0}, {65636, 1, 1, 0, 0, 0},
  };
  for (const Case& c : bad) {
    // Starting from a valid value that is not zero shows that a refused call changes the status
    // but not m_dt.
    COleDateTime d(36526.5);
    EXPECT_EQ(d.SetDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s), 1) << c.y << "-" << c.mo << "-" << c.d;
    EXPECT_EQ(d.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(d.m_dt, 36526.5);  // the DATE is left
    EXPECT_EQ(d.GetYear(), COleDateTime::error);
    SYSTEMTIME st;
    EXPECT_FALSE(d.GetAsSystemTime(st));
  }
  COleDateTime d;
  EXPECT_EQ(d.SetDateTime(2000, 2, 29, 23, 59, 59), 0);
  EXPECT_EQ(DateTimeText(d), "2000-02-29 23:59:59");
  EXPECT_EQ(d.SetDate(2024, 3, 1), 0);
  // SetDate drops the time set before: 23:59:59 is gone and the DATE is whole.
  EXPECT_EQ(d.m_dt, 45352.0);
  EXPECT_EQ(d.SetTime(18, 0, 0), 0);
  // SetTime in turn drops the date and leaves day 0, so 18:00 is just 18/24.
  EXPECT_EQ(d.m_dt, 0.75);
  EXPECT_EQ(d.SetTime(24, 0, 0), 1);
}

TEST(OleDateTime, ValuesOutsideTheRangeAreInvalid) {
  // 2958465.99999999 is less than a millisecond short of midnight, so it rounds into the year
  // 10000 and is refused although its whole part is the last allowed day.
  for (DATE v : {-657435.0, -657434.5 - 1, 2958466.0, 2958465.99999999, 1e300, -1e300,
                 std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    COleDateTime d(v);
    EXPECT_EQ(d.GetStatus(), COleDateTime::invalid) << v;
    EXPECT_EQ(d.GetDay(), COleDateTime::error) << v;
  }
  // The first day runs to its end.
  EXPECT_EQ(COleDateTime(-657434.5).GetStatus(), COleDateTime::valid);
  // Numerically below -657434.0 yet later in time, so a plain comparison with the first day's
  // number would wrongly refuse it.
  EXPECT_EQ(DateTimeText(COleDateTime(-657434.5)), "0100-01-01 12:00:00");
  // The stream sets a status it read on a value it leaves as it was.
  COleDateTime d(36526.0);
  // The value itself is still a good date; the getters refuse because of the status alone.
  d.SetStatus(COleDateTime::null);
  EXPECT_EQ(d.GetYear(), COleDateTime::error);
}

TEST(OleDateTime, SystemTimeRoundTrip) {
  // In SYSTEMTIME order the third number is the weekday and the fourth the day. The 654
  // milliseconds would round 7 seconds up to 8 if they were used.
  SYSTEMTIME st = {2024, 7, 0, 14, 9, 8, 7, 654};
  COleDateTime d(st);
  EXPECT_EQ(DateTimeText(d), "2024-07-14 09:08:07");  // milliseconds and weekday ignored
  SYSTEMTIME out = {};
  ASSERT_TRUE(d.GetAsSystemTime(out));
  EXPECT_EQ(out.wYear, 2024);
  EXPECT_EQ(out.wMonth, 7);
  EXPECT_EQ(out.wDay, 14);
  EXPECT_EQ(out.wDayOfWeek, 0);  // a Sunday
  EXPECT_EQ(out.wHour, 9);
  EXPECT_EQ(out.wMinute, 8);
  EXPECT_EQ(out.wSecond, 7);
  EXPECT_EQ(out.wMilliseconds, 0);
  st.wMonth = 2;
  st.wDay = 30;
  EXPECT_EQ(COleDateTime(st).GetStatus(), COleDateTime::invalid);

  // Every second of a day in both directions of day 0 survives the trip.
  for (DATE day : {-2.0, 36526.0}) {
    // Steps of 997 seconds give 87 moments spread over the day, with hours, minutes and seconds
    // all varying.
    for (int s = 0; s < 86400; s += 997) {
      COleDateTime a(2000, 1, 1, s / 3600, s / 60 % 60, s % 60);
      // 1899-12-28 is day -2, where the time of day makes the DATE more negative instead of
      // larger.
      if (day < 0) a.SetDateTime(1899, 12, 28, s / 3600, s / 60 % 60, s % 60);
      SYSTEMTIME x;
      ASSERT_TRUE(a.GetAsSystemTime(x));
      COleDateTime b(x);
      // No tolerance here: both are built from the same fields and must compare equal.
      EXPECT_EQ(a, b) << s;
    }
  }
}

TEST(OleDateTime, TimeTAndFileTimeAreLocalTime) {
  LocalZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  // 2024-07-01 10:00:00 UTC is 12:00 in summer time.
  std::time_t t = 1719828000;
  EXPECT_EQ(DateTimeText(COleDateTime(t)), "2024-07-01 12:00:00");
  EXPECT_EQ(DateTimeText(COleDateTime(static_cast<__time64_t>(t))), "2024-07-01 12:00:00");
  // 2024-01-01 10:00:00 UTC is 11:00 in winter.
  EXPECT_EQ(DateTimeText(COleDateTime(std::time_t(1704103200))), "2024-01-01 11:00:00");
  // The same instants as file times, sub-seconds dropped.
  auto fileTime = [](long long unix, long long ticks) {
    // Shifts the 1970 count to 1601 before scaling to 100 ns ticks. The sum is already positive
    // for the 1900 case (9435484800), so the unsigned product does not wrap.
    unsigned long long v = (unix + 11644473600LL) * 10000000ULL + ticks;
    FILETIME ft = {DWORD(v & 0xFFFFFFFF), DWORD(v >> 32)};
    return ft;
  };
  // 0.9999999 of a second is cut off here, whereas splitting a DATE would round it up.
  EXPECT_EQ(DateTimeText(COleDateTime(fileTime(1719828000, 9999999))), "2024-07-01 12:00:00");
  EXPECT_EQ(DateTimeText(COleDateTime(fileTime(1704103200, 0))), "2024-01-01 11:00:00");
  // Before 1970 as well.
  EXPECT_EQ(DateTimeText(COleDateTime(fileTime(-2208988800LL, 0))), "1900-01-01 01:00:00");

  COleDateTime now = COleDateTime::GetCurrentTime();
  COleDateTime expected(std::time(nullptr));
  EXPECT_EQ(now.GetStatus(), COleDateTime::valid);
  // The two clock readings may fall in different seconds, hence the two seconds of slack.
  EXPECT_LE(std::fabs((expected - now).GetTotalSeconds()), 2.0);
}

TEST(OleDateTime, TheCurrentTimeIsTheLocalTimeOfTheSecondAcrossSecondsAndZones) {
  // The current time taken within one second, as the conversion of that
  // second gives it; false when the second changed meanwhile.
  auto sameSecond = [](const char* where) {
    const std::time_t before = std::time(nullptr);
    const COleDateTime now = COleDateTime::GetCurrentTime();
    // The readings before and after must agree, otherwise the current time may belong to either
    // second and an exact comparison would fail by chance. The caller then tries again.
    if (std::time(nullptr) != before) return false;
    EXPECT_EQ(now.GetStatus(), COleDateTime::valid) << where;
    EXPECT_EQ(DateTimeText(now), DateTimeText(COleDateTime(before))) << where;
    EXPECT_EQ(now.m_dt, COleDateTime(before).m_dt) << where;
    return true;
  };
  // Zones that differ by hours, changed within the second the time was
  // last taken, and back to the first.
  const char* const zones[] = {"UTC0", "JST-9", "EST5EDT,M3.2.0,M11.1.0", "CET-1CEST,M3.5.0,M10.5.0/3", "UTC0"};
  for (const char* tz : zones) {
    // Each zone lives for one pass of the loop. In this notation a minus sign means ahead of UTC,
    // so JST-9 is nine hours ahead; a time kept from the previous zone would be hours off.
    LocalZone zone(tz);
    // The first taken converts, the second is the one kept.
    for (int taken = 0; taken < 2;)
      if (sameSecond(tz)) ++taken;
  }
  // Across seconds: the time taken again in each of three seconds that
  // follow one another, waiting for each to begin (an outer limit bounds a
  // clock that stands still).
  LocalZone zone("JST-9");
  const std::time_t first = std::time(nullptr);
  std::time_t last = first;
  for (int seconds = 0; seconds < 3;) {
    ASSERT_LT(std::time(nullptr) - first, 30) << "the clock did not move";
    const std::time_t now = std::time(nullptr);
    // A try cut by the change of second counts for nothing; last stays as it was, so the new
    // second is still noticed on the next pass.
    if (!sameSecond("across seconds")) continue;
    if (now != last) {
      last = now;
      ++seconds;
    }
  }
}

TEST(OleDateTime, OrderAndArithmeticFollowTheTimeLine) {
  // -1.25 (1899-12-29 06:00) lies after -1.0 and before -1.75.
  COleDateTime a(-1.0), b(-1.25), c(-1.75), zero(0.0);
  // The raw doubles order the other way round, so comparison has to place -1.25 on the time line
  // first, at -1 + 0.25 = -0.75.
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(b < c);
  EXPECT_TRUE(c < zero);
  EXPECT_TRUE(zero > c);
  EXPECT_TRUE(b <= b && b >= b);

  // From -0.75 to 0 is 0.75 of a day; subtracting the raw numbers would give 1.25.
  EXPECT_NEAR((zero - b).m_span, 0.75, 1e-12);
  EXPECT_NEAR((b - zero).m_span, -0.75, 1e-12);
  // The way back: -0.25 on the time line is day -1 plus 0.75, written as -1.75.
  EXPECT_NEAR((zero - COleDateTimeSpan(0.25)).m_dt, -1.75, 1e-12);  // 1899-12-29 18:00
  EXPECT_EQ(DateTimeText(zero - COleDateTimeSpan(0.25)), "1899-12-29 18:00:00");
  EXPECT_EQ(DateTimeText(b + COleDateTimeSpan(1.0)), "1899-12-30 06:00:00");
  COleDateTime leap(2024, 2, 28, 12, 0, 0);
  // A day and a half from noon on February 28 passes through the leap day and ends at midnight on
  // March 1.
  leap += COleDateTimeSpan(1, 12, 0, 0);
  EXPECT_EQ(DateTimeText(leap), "2024-03-01 00:00:00");
  leap -= COleDateTimeSpan(0, 0, 0, 1);
  EXPECT_EQ(DateTimeText(leap), "2024-02-29 23:59:59");

  COleDateTimeSpan span = COleDateTime(2024, 3, 1, 0, 0, 0) - COleDateTime(2000, 1, 1, 0, 0, 0);
  EXPECT_EQ(span.GetDays(), 8826);
  // Leaving the range of dates gives an invalid date.
  EXPECT_EQ((COleDateTime(9999, 12, 31, 0, 0, 0) + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);
}

TEST(OleDateTime, StatusRules) {
  COleDateTime valid(36526.0), nul, bad;
  // Both nul and bad keep the default value 0.0, so the results below come from the status alone.
  nul.SetStatus(COleDateTime::null);
  bad.SetStatus(COleDateTime::invalid);
  EXPECT_TRUE(nul == nul);
  // Invalid is unequal even to itself, while null equals null; code must test the status to find
  // an invalid date.
  EXPECT_FALSE(bad == bad);
  EXPECT_FALSE(valid == nul);
  EXPECT_FALSE(bad < valid);
  EXPECT_FALSE(valid < bad);
  EXPECT_EQ((valid + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::valid);
  EXPECT_EQ((nul + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::null);
  EXPECT_EQ((bad - COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);
  // The status of an operand carries over into the result, from dates to spans and, at the end,
  // from a span to a date.
  EXPECT_EQ((valid - nul).GetStatus(), COleDateTimeSpan::null);
  EXPECT_EQ((bad - valid).GetStatus(), COleDateTimeSpan::invalid);
  COleDateTimeSpan nulSpan;
  nulSpan.SetStatus(COleDateTimeSpan::null);
  EXPECT_EQ((valid + nulSpan).GetStatus(), COleDateTime::null);
}

TEST(OleDateTimeSpan, PartsAndTotals) {
  COleDateTimeSpan s(3, 1, 5, 12);
  EXPECT_EQ(s.GetDays(), 3);
  EXPECT_EQ(s.GetHours(), 1);
  EXPECT_EQ(s.GetMinutes(), 5);
  EXPECT_EQ(s.GetSeconds(), 12);
  // Totals are whole units cut towards zero: 3 days 1:05:12 is about 3.05 days but gives 3, and 3
  // * 24 + 1 = 73 hours.
  EXPECT_EQ(s.GetTotalDays(), 3.0);
  EXPECT_EQ(s.GetTotalHours(), 73.0);
  EXPECT_EQ(s.GetTotalMinutes(), 73 * 60 + 5.0);
  EXPECT_EQ(s.GetTotalSeconds(), (73 * 60 + 5) * 60 + 12.0);

  COleDateTimeSpan n = -s;
  // Each part carries the sign, and the days are not rounded down to -4.
  EXPECT_EQ(n.GetDays(), -3);
  EXPECT_EQ(n.GetHours(), -1);
  EXPECT_EQ(n.GetSeconds(), -12);
  EXPECT_EQ(n.GetTotalHours(), -73.0);

  // Half a second rounds away from zero; 23:59:59.6 is a whole day.
  EXPECT_EQ(COleDateTimeSpan(86399.6 / 86400).GetDays(), 1);
  // The rounding comes before the split, so the carry leaves 0 hours rather than 23 or 24.
  EXPECT_EQ(COleDateTimeSpan(86399.6 / 86400).GetHours(), 0);
  EXPECT_EQ(COleDateTimeSpan(0.4 / 86400).GetTotalSeconds(), 0.0);

  EXPECT_NEAR((s + COleDateTimeSpan(1.0)).m_span, s.m_span + 1, 1e-12);
  EXPECT_NEAR((s * 2).m_span, s.m_span * 2, 1e-12);
  EXPECT_NEAR((s / 2).m_span, s.m_span / 2, 1e-12);
  // Dividing by zero is reported through the status.
  EXPECT_EQ((s / 0).GetStatus(), COleDateTimeSpan::invalid);
  EXPECT_TRUE(n < s);
  EXPECT_TRUE(s == COleDateTimeSpan(s.m_span));
  EXPECT_TRUE(s != n);
}

TEST(VariantTime, ToSystemTimeRoundsToTheSecondWithinTheDateRange) {
  struct Case {
    double date;
    // The order follows SYSTEMTIME, weekday before day, and Sunday is 0 here, so day 0, a
    // Saturday, has 6 where GetDayOfWeek gives 7.
    WORD year, month, dayOfWeek, day, hour, minute, second;
  };
  const Case cases[] = {
      {0.0, 1899, 12, 6, 30, 0, 0, 0},
      {2.0, 1900, 1, 1, 1, 0, 0, 0},
      {1.5, 1899, 12, 0, 31, 12, 0, 0},
      {-1.25, 1899, 12, 5, 29, 6, 0, 0},  // the fraction counts forward from the day's start
      {-0.5, 1899, 12, 6, 30, 12, 0, 0},
      {45000.0 + 0.4 / 86400, 2023, 3, 3, 15, 0, 0, 0},
      {45000.0 + 0.6 / 86400, 2023, 3, 3, 15, 0, 0, 1},
      {45000.99999999, 2023, 3, 4, 16, 0, 0, 0},  // rounds into the next day
      {36526.0 + 13.0 / 24 + 45.0 / 1440 + 30.0 / 86400, 2000, 1, 6, 1, 13, 45, 30},
      {-657434.0, 100, 1, 5, 1, 0, 0, 0},
      {2958465.0 + 86399.0 / 86400, 9999, 12, 5, 31, 23, 59, 59},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    SYSTEMTIME st{};
    // Filled beforehand to prove that the call writes the zero itself.
    st.wMilliseconds = 777;
    ASSERT_EQ(VariantTimeToSystemTime(c.date, &st), TRUE);
    EXPECT_EQ(st.wYear, c.year);
    EXPECT_EQ(st.wMonth, c.month);
    EXPECT_EQ(st.wDayOfWeek, c.dayOfWeek);
    EXPECT_EQ(st.wDay, c.day);
    EXPECT_EQ(st.wHour, c.hour);
    EXPECT_EQ(st.wMinute, c.minute);
    EXPECT_EQ(st.wSecond, c.second);
    EXPECT_EQ(st.wMilliseconds, 0);
  }
  for (double bad : {-657435.0, 2958466.0, std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity()}) {
    SYSTEMTIME st{};
    // A marker that must survive: a refused date leaves the caller's year alone.
    st.wYear = 1234;
    EXPECT_EQ(VariantTimeToSystemTime(bad, &st), FALSE) << bad;
    EXPECT_EQ(st.wYear, 1234);
  }
  EXPECT_EQ(VariantTimeToSystemTime(1.0, nullptr), FALSE);
}

}  // namespace

// Format writes the fields through the picture; null and invalid values
// give their fixed texts whatever the picture.
TEST(OleDateTime, FormatWritesThePictureOrTheStatusText) {
  COleDateTime nul, bad(1e10), outOfRangeFields;
  // Its value is still 0.0, so %Y would give 1899 if Format looked at the number before the
  // status.
  nul.SetStatus(COleDateTime::null);
  // February 30 is refused and the DATE stays 0.0; this reaches the invalid status through fields,
  // where bad reaches it through a number out of range.
  outOfRangeFields.SetDateTime(2021, 2, 30, 0, 0, 0);
  const struct {
    const char* name;
    COleDateTime value;
    const char16_t* picture;
    const char16_t* text;
  } cases[] = {
      {"date", COleDateTime(2019, 7, 4, 13, 5, 9), u"%Y:%m:%d", u"2019:07:04"},
      {"time", COleDateTime(2019, 7, 4, 13, 5, 9), u"%H:%M:%S", u"13:05:09"},
      {"both", COleDateTime(1899, 12, 30, 0, 0, 0), u"%Y:%m:%d %H:%M:%S", u"1899:12:30 00:00:00"},
      {"before 1900", COleDateTime(1850, 1, 2, 23, 59, 58), u"%Y:%m:%d %H:%M:%S", u"1850:01:02 23:59:58"},
      {"year and day", COleDateTime(2020, 12, 31, 0, 0, 0), u"%j %Y", u"366 2020"},
      {"null", nul, u"%Y", u""},
      {"DATE out of range", bad, u"%Y", u"Invalid DateTime"},
      {"impossible fields", outOfRangeFields, u"%H", u"Invalid DateTime"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.Format(c.picture), CString(c.text)) << c.name;
}
