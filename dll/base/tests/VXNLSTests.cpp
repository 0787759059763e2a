#include <gtest/gtest.h>

#include <cmath>

#include "NLSTestSupport.h"
#include "base/VXNLS.h"
#include "testsupport/ScopedEnv.h"
#include "win32/AtlTime.h"
#include "win32/OleDateTime.h"

namespace {

// "2021-03-04 10:11:12" for a valid value, "invalid"/"null" otherwise.
std::string Show(const COleDateTime& dt) {
  if (dt.GetStatus() == COleDateTime::null) return "null";
  if (dt.GetStatus() != COleDateTime::valid) return "invalid";
  char b[32];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", dt.GetYear(), dt.GetMonth(), dt.GetDay(), dt.GetHour(),
                dt.GetMinute(), dt.GetSecond());
  return b;
}

const COleDateTime kSample(2021, 3, 4, 10, 11, 12);

// ---- fixed formats -------------------------------------------------------------

TEST(VXNLSFixed, ISO8601) {
  EXPECT_EQ(VXNLS::FormatDateISO8601(kSample), CString(u"2021-03-04"));
  EXPECT_EQ(VXNLS::FormatDateTimeISO8601(kSample, 0, 0), CString(u"2021-03-04T10:11:12.0Z"));
  EXPECT_EQ(VXNLS::FormatDateTimeISO8601(kSample, -5, -30), CString(u"2021-03-04T10:11:12.0-05:30"));
  EXPECT_EQ(VXNLS::FormatDateTimeISO8601(kSample, 2, 0), CString(u"2021-03-04T10:11:12.0+02:00"));
  EXPECT_EQ(VXNLS::FormatDateTimeISO8601(kSample, 12, 45), CString(u"2021-03-04T10:11:12.0+12:45"));
  EXPECT_EQ(VXNLS::FormatTimeISO8601(kSample, 0, 30), CString(u"10:11:12.0+00:30"));
  EXPECT_EQ(VXNLS::FormatTimeISO8601(kSample, 0, -30), CString(u"10:11:12.0+00:30"));
  EXPECT_EQ(VXNLS::FormatTimeISO8601(kSample, 0, 0), CString(u"10:11:12.0Z"));
  // Every field zero-padded.
  EXPECT_EQ(VXNLS::FormatDateTimeISO8601(COleDateTime(100, 1, 2, 3, 4, 5), 1, 0),
            CString(u"0100-01-02T03:04:05.0+01:00"));
  EXPECT_EQ(VXNLS::FormatDateISO8601(COleDateTime(9999, 12, 31, 23, 59, 59)), CString(u"9999-12-31"));
}

TEST(VXNLSFixed, EXIF) {
  EXPECT_EQ(VXNLS::FormatEXIFDate(kSample), CString(u"2021:03:04"));
  const struct {
    signed char h, m;
    LONG hundredths;
    bool force;
    const char16_t* dateTime;
    const char16_t* time;
  } cases[] = {
      {0, 0, 0, false, u"2021:03:04 10:11:12", u"10:11:12"},
      {0, 0, 0, true, u"2021:03:04 10:11:12.00", u"10:11:12.00"},
      {0, 0, 7, false, u"2021:03:04 10:11:12.07", u"10:11:12.07"},
      {0, 0, 50, false, u"2021:03:04 10:11:12.50", u"10:11:12.50"},
      {0, 0, 123, false, u"2021:03:04 10:11:12.123", u"10:11:12.123"},
      {1, 0, 0, false, u"2021:03:04 10:11:12+01:00", u"10:11:12+01:00"},
      {-5, -30, 7, false, u"2021:03:04 10:11:12.07-05:30", u"10:11:12.07-05:30"},
      {0, 30, 0, true, u"2021:03:04 10:11:12.00+00:30", u"10:11:12.00+00:30"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VXNLS::FormatEXIFDateTime(kSample, c.h, c.m, c.hundredths, c.force), CString(c.dateTime));
    EXPECT_EQ(VXNLS::FormatEXIFTime(kSample, c.h, c.m, c.hundredths, c.force), CString(c.time));
  }
}

TEST(VXNLSFixed, InvalidAndNullValues) {
  EXPECT_EQ(VXNLS::FormatDateISO8601(nlstest::Invalid()), CString(u"Invalid DateTime"));
  EXPECT_EQ(VXNLS::FormatDateISO8601(nlstest::Null()), CString(u""));
  EXPECT_EQ(VXNLS::FormatEXIFDate(nlstest::Invalid()), CString(u"Invalid DateTime"));
  // The zone suffix still follows.
  EXPECT_EQ(VXNLS::FormatDateTimeISO8601(nlstest::Invalid(), 0, 0), CString(u"Invalid DateTimeZ"));
  EXPECT_EQ(VXNLS::FormatDateTimeISO8601(nlstest::Null(), 1, 0), CString(u"+01:00"));
  EXPECT_EQ(VXNLS::FormatEXIFDateTime(nlstest::Null(), 0, 0, 0, false), CString(u""));
  EXPECT_EQ(VXNLS::FormatEXIFTime(nlstest::Invalid(), 0, 0, 5, false), CString(u"Invalid DateTime.05"));
}

// ---- ISO readers ---------------------------------------------------------------

TEST(VXNLSParseISO, Time) {
  const struct {
    const char16_t* text;
    const char* value;  // on 1899-12-30
    int tzHours, tzMinutes;
  } cases[] = {
      {u"10:11:12", "1899-12-30 10:11:12", 0, 0},
      {u"00:00:00", "1899-12-30 00:00:00", 0, 0},
      {u"23:59:59", "1899-12-30 23:59:59", 0, 0},
      {u"10:11:12+01:00", "1899-12-30 10:11:12", 0, 0},  // no fraction: the zone is not read
      {u"10:11:12junk", "1899-12-30 10:11:12", 0, 0},
      {u"10:11:12.5+01:00", "1899-12-30 10:11:12", 1, 0},
      {u"10:11:12.5-01:30", "1899-12-30 10:11:12", -1, 30},
      {u"10:11:12.0Z", "1899-12-30 10:11:12", 0, 0},
      {u"10:11:12.Zjunk", "1899-12-30 10:11:12", 0, 0},
      {u"10:11:12.", "1899-12-30 10:11:12", 0, 0},
      {u"10:11:12.999", "1899-12-30 10:11:12", 0, 0},  // the fraction never reaches the value
      {u"10:11:12.123456789012345678901234567890123456789012345678901234567890123456789Z", "1899-12-30 10:11:12", 0, 0},
      {u"10:11:12.5+23:59trailing", "1899-12-30 10:11:12", 23, 59},
      {u"10:11:12.5+01", "invalid", 1, 0},  // the hour already read stays
      {u"10:11:12.5+01:60", "invalid", 1, 0},
      {u"10:11:12.5+01:3", "invalid", 1, 0},
      {u"10:11:12.5+24:00", "invalid", 0, 0},
      {u"10:11:12.5x", "invalid", 0, 0},
      {u"10:11:12.5 +01:00", "invalid", 0, 0},
      {u"24:00:00", "invalid", 0, 0},
      {u"10:60:00", "invalid", 0, 0},
      {u"10:11:60", "invalid", 0, 0},
      {u"1:11:12", "invalid", 0, 0},
      {u"10:1:12", "invalid", 0, 0},
      {u"10-11-12", "invalid", 0, 0},
      {u"10:11", "invalid", 0, 0},
      {u"", "invalid", 0, 0},
  };
  for (const auto& c : cases) {
    signed char h = 99, m = 99;
    const COleDateTime dt = VXNLS::ParseTimeISO8601(c.text, h, m);
    EXPECT_EQ(Show(dt), c.value) << CString(c.text);
    EXPECT_EQ(h, c.tzHours) << CString(c.text);
    EXPECT_EQ(m, c.tzMinutes) << CString(c.text);
  }
  signed char h, m;
  EXPECT_DOUBLE_EQ(VXNLS::ParseTimeISO8601(u"12:00:00", h, m).m_dt, 0.5);
}

TEST(VXNLSParseISO, DateTime) {
  const struct {
    const char16_t* text;
    const char* value;
    int tzHours, tzMinutes;
  } cases[] = {
      {u"2021-03-04", "2021-03-04 00:00:00", 0, 0},
      {u"2021/03/04 10:11:12", "2021-03-04 10:11:12", 0, 0},
      {u"2021:03:04T10:11:12.0+01:00", "2021-03-04 10:11:12", 1, 0},
      {u"2021-03-04T10:11:12Z", "2021-03-04 10:11:12", 0, 0},
      {u"2021-03-04T10:11:12.0-05:30", "2021-03-04 10:11:12", -5, 30},
      {u"2021-03/04", "2021-03-04 00:00:00", 0, 0},  // the separators need not match
      {u"2020-02-29", "2020-02-29 00:00:00", 0, 0},
      {u"0100-01-01", "0100-01-01 00:00:00", 0, 0},
      {u"9999-12-31T23:59:59", "9999-12-31 23:59:59", 0, 0},
      {u"2021-02-29", "invalid", 0, 0},  // no leap year: never rolled over
      {u"2021-04-31", "invalid", 0, 0},
      {u"0099-01-01", "invalid", 0, 0},
      {u"2021-13-01", "invalid", 0, 0},
      {u"2021-00-10", "invalid", 0, 0},
      {u"2021-01-00", "invalid", 0, 0},
      {u"2021-01-32", "invalid", 0, 0},
      {u"21-03-04", "invalid", 0, 0},
      {u"2021-3-4", "invalid", 0, 0},
      {u"20210304", "invalid", 0, 0},
      {u"2021.03.04", "invalid", 0, 0},
      {u"2021-03-04x", "invalid", 0, 0},
      {u"2021-03-04T", "invalid", 0, 0},
      {u"2021-03-04T25:00:00", "invalid", 0, 0},
      {u"2021-03-04T10:11:12.0+01", "invalid", 1, 0},
      {u"", "invalid", 0, 0},
  };
  for (const auto& c : cases) {
    signed char h = 99, m = 99;
    const COleDateTime dt = VXNLS::ParseDateTimeISO8601(c.text, h, m);
    EXPECT_EQ(Show(dt), c.value) << CString(c.text);
    EXPECT_EQ(h, c.tzHours) << CString(c.text);
    EXPECT_EQ(m, c.tzMinutes) << CString(c.text);
  }
  // The date reader keeps a time part and drops the zone.
  EXPECT_EQ(Show(VXNLS::ParseDateISO8601(u"2021-03-04T10:11:12.0+01:00")), "2021-03-04 10:11:12");
  EXPECT_EQ(Show(VXNLS::ParseDateISO8601(u"2021-03-04")), "2021-03-04 00:00:00");
  EXPECT_EQ(Show(VXNLS::ParseDateISO8601(u"2021-02-30")), "invalid");
}

TEST(VXNLSParseISO, FormattedTextsReadBack) {
  for (const COleDateTime& dt : {kSample, COleDateTime(100, 1, 1, 0, 0, 0), COleDateTime(9999, 12, 31, 23, 59, 59)}) {
    for (const signed char zone : {0, 2, -11}) {
      signed char h = 0, m = 0;
      const COleDateTime back = VXNLS::ParseDateTimeISO8601(VXNLS::FormatDateTimeISO8601(dt, zone, 0), h, m);
      EXPECT_EQ(Show(back), Show(dt));
      EXPECT_EQ(h, zone);
      EXPECT_EQ(m, 0);
    }
  }
}

// ---- free text -----------------------------------------------------------------

class VXNLSFreeTextEnUS : public ::testing::Test {
 protected:
  nlstest::ScopedUserLocale m_locale{"en_US.UTF-8"};
};

TEST_F(VXNLSFreeTextEnUS, Date) {
  const struct {
    const char16_t* text;
    const char* value;
  } cases[] = {
      {u"2021:03:04 10:00:00", "2021-03-04 00:00:00"},  // colons become hyphens, the time is cut off
      {u"2021-03-04T10:00:00Z", "2021-03-04 00:00:00"},
      {u"2021-03-04Z", "2021-03-04 00:00:00"},
      {u"  2021-03-04  ", "2021-03-04 00:00:00"},
      {u"3/4/2021", "2021-03-04 00:00:00"},  // month first in English (United States)
      {u"04-Oct-2021", "2021-10-04 00:00:00"},  // the "T" of a month name ends nothing
      {u"not a date", "invalid"},
      {u"2021-02-30", "invalid"},
      {u"", "invalid"},
  };
  for (const auto& c : cases) {
    VXNLS::SDateTime r;
    r.flags = 7;
    const bool ok = VXNLS::ParseFreeTextDate(c.text, r);
    EXPECT_EQ(ok, std::string(c.value) != "invalid") << CString(c.text);
    EXPECT_EQ(Show(r.dt), c.value) << CString(c.text);
    EXPECT_EQ(r.flags, 0u);
    EXPECT_EQ(r.fraction, 0);
  }
}

TEST_F(VXNLSFreeTextEnUS, Time) {
  const struct {
    const char16_t* text;
    bool ok;
    int hour, minute, second;
    LONG fraction;
    int tzHours, tzMinutes;
    DWORD flags;
  } cases[] = {
      {u"10:30:00.25+02:00", true, 10, 30, 0, 25, 2, 0, VXNLS::SDateTime::HasFraction | VXNLS::SDateTime::HasTimeZone},
      {u"10:30:00", true, 10, 30, 0, 0, 0, 0, 0},
      {u"10:30:00.5", true, 10, 30, 0, 5, 0, 0, VXNLS::SDateTime::HasFraction},
      {u"10:30:00.050", true, 10, 30, 0, 50, 0, 0, VXNLS::SDateTime::HasFraction},
      {u"10:30:00-05:30", true, 10, 30, 0, 0, -5, 30, VXNLS::SDateTime::HasTimeZone},
      {u"10:30:00+0530", true, 10, 30, 0, 0, 5, 30, VXNLS::SDateTime::HasTimeZone},
      {u"10:30:00-0530", true, 10, 30, 0, 0, -5, 30, VXNLS::SDateTime::HasTimeZone},
      {u"10:30:00+1000", true, 10, 30, 0, 0, 10, 0, VXNLS::SDateTime::HasTimeZone},
      {u"10:30:00.25-0945", true, 10, 30, 0, 25, -9, 45, VXNLS::SDateTime::HasFraction | VXNLS::SDateTime::HasTimeZone},
      {u"10:30:00+530", true, 10, 30, 0, 0, 5, 30, VXNLS::SDateTime::HasTimeZone},
      {u"10:30:00+05", true, 10, 30, 0, 0, 5, 0, VXNLS::SDateTime::HasTimeZone},
      {u"10:30:00-05", true, 10, 30, 0, 0, -5, 0, VXNLS::SDateTime::HasTimeZone},
      {u"2021-03-04T10:30:00+053000", true, 10, 30, 0, 0, 5, 30, VXNLS::SDateTime::HasTimeZone},
      {u"10:30:00Z", true, 10, 30, 0, 0, 0, 0, 0},  // nothing behind the Z: no zone
      {u"2021-03-04 10:30:15", true, 10, 30, 15, 0, 0, 0, 0},
      {u"2021-03-04T10:30:15.5Z", true, 10, 30, 15, 5, 0, 0, VXNLS::SDateTime::HasFraction},
      {u"10:30 PM", true, 22, 30, 0, 0, 0, 0, 0},
      {u"2021-03-04 10:30 PM", true, 22, 30, 0, 0, 0, 0, 0},  // the date in front is dropped
      {u"garbage", false, 0, 0, 0, 0, 0, 0, 0},
      {u"", false, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    VXNLS::SDateTime r;
    EXPECT_EQ(VXNLS::ParseFreeTextTime(c.text, r), c.ok) << CString(c.text);
    if (!c.ok) {
      EXPECT_EQ(r.dt.GetStatus(), COleDateTime::invalid);
      EXPECT_EQ(r.flags, 0u);
      continue;
    }
    EXPECT_EQ(r.dt.GetHour(), c.hour) << CString(c.text);
    EXPECT_EQ(r.dt.GetMinute(), c.minute) << CString(c.text);
    EXPECT_EQ(r.dt.GetSecond(), c.second) << CString(c.text);
    EXPECT_LT(r.dt.m_dt, 1.0) << CString(c.text);  // a time only
    EXPECT_EQ(r.fraction, c.fraction) << CString(c.text);
    EXPECT_EQ(r.tzHours, c.tzHours) << CString(c.text);
    EXPECT_EQ(r.tzMinutes, c.tzMinutes) << CString(c.text);
    EXPECT_EQ(r.flags, c.flags) << CString(c.text);
  }
}

TEST_F(VXNLSFreeTextEnUS, DateTime) {
  VXNLS::SDateTime r;
  ASSERT_TRUE(VXNLS::ParseFreeTextDateTime(u"2021-03-04 10:30:00.25+02:00", r));
  EXPECT_EQ(Show(r.dt), "2021-03-04 10:30:00");
  EXPECT_EQ(r.fraction, 25);
  EXPECT_EQ(r.tzHours, 2);
  EXPECT_EQ(r.tzMinutes, 0);
  EXPECT_EQ(r.flags, VXNLS::SDateTime::HasFraction | VXNLS::SDateTime::HasTimeZone);

  ASSERT_TRUE(VXNLS::ParseFreeTextDateTime(u"2021:03:04 17:05:09", r));  // EXIF
  EXPECT_EQ(Show(r.dt), "2021-03-04 17:05:09");
  EXPECT_EQ(r.flags, 0u);

  ASSERT_TRUE(VXNLS::ParseFreeTextDateTime(u"2021-03-04T17:05:09", r));
  EXPECT_EQ(Show(r.dt), "2021-03-04 17:05:09");

  ASSERT_TRUE(VXNLS::ParseFreeTextDateTime(u"3/4/2021 10:30 PM", r));
  EXPECT_EQ(Show(r.dt), "2021-03-04 22:30:00");

  EXPECT_FALSE(VXNLS::ParseFreeTextDateTime(u"nonsense", r));
  EXPECT_EQ(r.dt.GetStatus(), COleDateTime::invalid);
  EXPECT_FALSE(VXNLS::ParseFreeTextDateTime(u"2021-02-30 10:00:00", r));
  EXPECT_FALSE(VXNLS::ParseFreeTextDateTime(u"", r));
}

TEST(VXNLSFreeTextDeDE, DayBeforeMonth) {
  nlstest::ScopedUserLocale de("de_DE.UTF-8");
  VXNLS::SDateTime r;
  ASSERT_TRUE(VXNLS::ParseFreeTextDate(u"04.03.2021", r));
  EXPECT_EQ(Show(r.dt), "2021-03-04 00:00:00");
  ASSERT_TRUE(VXNLS::ParseFreeTextDateTime(u"04.03.2021 17:05:09", r));
  EXPECT_EQ(Show(r.dt), "2021-03-04 17:05:09");
  ASSERT_TRUE(VXNLS::ParseFreeTextTime(u"17:05", r));
  EXPECT_EQ(Show(r.dt), "1899-12-30 17:05:00");
}

// ---- weeks and relative dates ---------------------------------------------------

TEST(VXNLSWeek, ISO8601) {
  const struct {
    int y, m, d;
    int week;
  } cases[] = {
      {2021, 1, 3, 53}, {2021, 1, 4, 1},   {2020, 12, 31, 53}, {2021, 7, 4, 26}, {2021, 3, 4, 9},
      {2019, 12, 30, 1}, {2024, 12, 30, 1}, {2027, 1, 1, 53},   {2026, 12, 31, 53}, {2008, 12, 29, 1},
      {1400, 1, 1, 1},  {9999, 12, 31, 52}, {1399, 12, 31, 0},  {1300, 6, 1, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VXNLS::GetISO8601Week(COleDateTime(c.y, c.m, c.d, 12, 0, 0)), c.week) << c.y << "-" << c.m << "-" << c.d;
  EXPECT_EQ(VXNLS::GetISO8601Week(nlstest::Invalid()), 0);
  EXPECT_EQ(VXNLS::GetISO8601Week(nlstest::Null()), 0);
}

TEST(VXNLSWeek, CTimeCountsByItsLocalDate) {
  testsupport::ScopedTimeZone berlin("Europe/Berlin");
  EXPECT_EQ(VXNLS::GetISO8601Week(CTime(2021, 1, 3, 12, 0, 0)), 53);
  EXPECT_EQ(VXNLS::GetISO8601Week(CTime(2021, 1, 4, 12, 0, 0)), 1);
  // 2021-01-03 23:30 UTC is already Monday 00:30 in Berlin.
  EXPECT_EQ(VXNLS::GetISO8601Week(CTime(static_cast<__time64_t>(1609716600))), 1);
  testsupport::ScopedTimeZone utc("UTC");
  EXPECT_EQ(VXNLS::GetISO8601Week(CTime(static_cast<__time64_t>(1609716600))), 53);
}

TEST(VXNLSRelDate, TodayAndYesterday) {
  testsupport::ScopedTimeZone berlin("Europe/Berlin");
  for (int attempt = 0; attempt < 3; ++attempt) {
    const COleDateTime now = COleDateTime::GetCurrentTime();
    const COleDateTime today(now.GetYear(), now.GetMonth(), now.GetDay(), 0, 0, 0);
    const COleDateTime yesterday = today - COleDateTimeSpan(1, 0, 0, 0);
    const COleDateTime tomorrow = today + COleDateTimeSpan(1, 0, 0, 0);
    const VXNLS::ERelDateSpecifier got[] = {
        VXNLS::GetRelDate(today),
        VXNLS::GetRelDate(today + COleDateTimeSpan(0, 23, 59, 59)),
        VXNLS::GetRelDate(yesterday),
        VXNLS::GetRelDate(yesterday + COleDateTimeSpan(0, 23, 59, 59)),
        VXNLS::GetRelDate(tomorrow),
        VXNLS::GetRelDate(yesterday - COleDateTimeSpan(0, 0, 0, 1)),
        VXNLS::GetRelDate(nlstest::Invalid()),
        VXNLS::GetRelDate(nlstest::Null()),
    };
    // Run again if midnight passed meanwhile.
    if (COleDateTime::GetCurrentTime().GetDay() != now.GetDay()) continue;
    EXPECT_EQ(got[0], VXNLS::RelToday);
    EXPECT_EQ(got[1], VXNLS::RelToday);
    EXPECT_EQ(got[2], VXNLS::RelYesterday);
    EXPECT_EQ(got[3], VXNLS::RelYesterday);
    EXPECT_EQ(got[4], VXNLS::RelOther);
    EXPECT_EQ(got[5], VXNLS::RelOther);
    EXPECT_EQ(got[6], VXNLS::RelOther);
    EXPECT_EQ(got[7], VXNLS::RelOther);
    return;
  }
  FAIL() << "the day kept changing";
}

// ---- local time and UTC ---------------------------------------------------------

TEST(VXNLSTimeZone, OffsetInForceAtThatInstant) {
  testsupport::ScopedTimeZone berlin("Europe/Berlin");
  const struct {
    COleDateTime local;
    const char* utc;
  } cases[] = {
      {COleDateTime(2021, 1, 15, 12, 0, 0), "2021-01-15 11:00:00"},   // CET, +1
      {COleDateTime(2021, 7, 15, 12, 0, 0), "2021-07-15 10:00:00"},   // CEST, +2
      {COleDateTime(2021, 1, 1, 0, 30, 17), "2020-12-31 23:30:17"},   // across the year
      {COleDateTime(2021, 3, 28, 1, 59, 59), "2021-03-28 00:59:59"},  // last second of winter time
      {COleDateTime(2021, 3, 28, 3, 0, 0), "2021-03-28 01:00:00"},    // first of summer time
      {COleDateTime(2021, 10, 31, 1, 59, 59), "2021-10-30 23:59:59"}, // still summer time
      {COleDateTime(2021, 10, 31, 2, 30, 0), "2021-10-31 00:30:00"},  // repeated hour: daylight time
      {COleDateTime(2021, 10, 31, 3, 0, 0), "2021-10-31 02:00:00"},   // winter time again
  };
  for (const auto& c : cases) EXPECT_EQ(Show(VXNLS::LocalDateTimeToUTC(c.local)), c.utc) << Show(c.local);

  const struct {
    COleDateTime utc;
    const char* local;
  } back[] = {
      {COleDateTime(2021, 3, 28, 0, 59, 59), "2021-03-28 01:59:59"},
      {COleDateTime(2021, 3, 28, 1, 0, 0), "2021-03-28 03:00:00"},   // the clocks jump
      {COleDateTime(2021, 10, 31, 0, 30, 0), "2021-10-31 02:30:00"}, // CEST
      {COleDateTime(2021, 10, 31, 1, 30, 0), "2021-10-31 02:30:00"}, // CET: the hour repeats
      {COleDateTime(2020, 12, 31, 23, 30, 0), "2021-01-01 00:30:00"},
      {COleDateTime(2021, 7, 15, 10, 0, 0), "2021-07-15 12:00:00"},
  };
  for (const auto& c : back) EXPECT_EQ(Show(VXNLS::UTCDateTimeToLocal(c.utc)), c.local) << Show(c.utc);
}

TEST(VXNLSTimeZone, InvalidAndNullComeBackUnchanged) {
  testsupport::ScopedTimeZone berlin("Europe/Berlin");
  EXPECT_EQ(VXNLS::LocalDateTimeToUTC(nlstest::Invalid()).GetStatus(), COleDateTime::invalid);
  EXPECT_EQ(VXNLS::UTCDateTimeToLocal(nlstest::Null()).GetStatus(), COleDateTime::null);
  // A zone without daylight saving converts by its fixed offset all year.
  testsupport::ScopedTimeZone tokyo("Asia/Tokyo");
  EXPECT_EQ(Show(VXNLS::LocalDateTimeToUTC(COleDateTime(2021, 7, 15, 9, 0, 0))), "2021-07-15 00:00:00");
  EXPECT_EQ(Show(VXNLS::LocalDateTimeToUTC(COleDateTime(2021, 1, 15, 9, 0, 0))), "2021-01-15 00:00:00");
}

// ---- sizes and numbers ----------------------------------------------------------

TEST(VXNLSFileSize, EnglishUnitedStates) {
  nlstest::ScopedUserLocale en("en_US.UTF-8");
  const VXNLS nls;  // a fresh formatter reads the pinned locale
  const struct {
    ULONGLONG bytes;
    const char16_t* text;
  } cases[] = {
      {0, u"0 Bytes"},
      {1, u"1 Byte"},
      {2, u"2 Bytes"},
      {1023, u"1,023 Bytes"},
      {1024, u"1.00 KB"},
      {1536, u"1.50 KB"},
      {1048575, u"1,024.00 KB"},
      {1048576, u"1.00 MB"},
      {1073741824, u"1.00 GB"},
      {1610612736, u"1.50 GB"},
      {5ull << 40, u"5,120.00 GB"},  // no TB step
      {0xFFFFFFFFFFFFFFFFull, u"17,179,869,184.00 GB"},
  };
  for (const auto& c : cases) EXPECT_EQ(nls.FormatFileSize(c.bytes), CString(c.text)) << c.bytes;
  EXPECT_EQ(VXNLS::Instance().FormatFileSize(1023), CString(u"1,023 Bytes"));
}

TEST(VXNLSFileSize, German) {
  nlstest::ScopedUserLocale de("de_DE.UTF-8");
  const VXNLS nls;
  EXPECT_EQ(nls.FormatFileSize(1023), CString(u"1.023 Bytes"));
  EXPECT_EQ(nls.FormatFileSize(1536), CString(u"1,50 KB"));
  EXPECT_EQ(VXNLS::Instance().FormatFileSize(1610612736), CString(u"1,50 GB"));
}

TEST(VXNLSParseNumber, ThroughTheFormatterInTheGivenLocale) {
  nlstest::ScopedUserLocale en("en_US.UTF-8");
  const VXNLS& nls = VXNLS::Instance();
  LONG i32 = 7;
  EXPECT_TRUE(nls.ParseNumber(u"1,234", i32, nlstest::kEnUS));
  EXPECT_EQ(i32, 1234);
  EXPECT_TRUE(nls.ParseNumber(u"1.234", i32, nlstest::kDeDE));
  EXPECT_EQ(i32, 1234);
  EXPECT_TRUE(nls.ParseNumber(u"-2147483648", i32, nlstest::kEnUS));
  EXPECT_EQ(i32, INT32_MIN);

  double d = 0;
  EXPECT_TRUE(nls.ParseNumber(u"1,5", d, nlstest::kDeDE));
  EXPECT_DOUBLE_EQ(d, 1.5);
  EXPECT_TRUE(nls.ParseNumber(u"1.5", d, nlstest::kEnUS));
  EXPECT_DOUBLE_EQ(d, 1.5);
  EXPECT_TRUE(nls.ParseNumber(u"1.5", d));  // the user's locale
  EXPECT_DOUBLE_EQ(d, 1.5);

  DWORD u32 = 0;
  EXPECT_TRUE(nls.ParseNumber(u"4294967295", u32, nlstest::kEnUS));
  EXPECT_EQ(u32, 4294967295u);
  __int64 i64 = 0;
  EXPECT_TRUE(nls.ParseNumber(u"-9223372036854775807", i64, nlstest::kEnUS));
  EXPECT_EQ(i64, -9223372036854775807ll);
  unsigned __int64 u64 = 0;
  EXPECT_TRUE(nls.ParseNumber(u"18446744073709551615", u64, nlstest::kEnUS));
  EXPECT_EQ(u64, 18446744073709551615ull);

  // A text that is no number stores 0 and still succeeds.
  i32 = 7;
  EXPECT_TRUE(nls.ParseNumber(u"abc", i32, nlstest::kEnUS));
  EXPECT_EQ(i32, 0);
}

TEST(VXNLSInstance, BuiltAtLoadWithItsFormatter) {
  VXNLS& a = VXNLS::Instance();
  EXPECT_EQ(&a, &VXNLS::Instance());
  // The formatter's default format refers to its own separators.
  EXPECT_NE(a.Formatter().DefNumberFormat().lpDecimalSep, nullptr);
  // The locale words, built after the instance, are there too.
  EXPECT_EQ(a.Formatter().NLSTerms().BoolTrue, CString(u"True"));
  const VXNLS copy(a);
  EXPECT_NE(&copy.Formatter(), &a.Formatter());
  EXPECT_EQ(CString(copy.Formatter().DefNumberFormat().lpDecimalSep),
            CString(a.Formatter().DefNumberFormat().lpDecimalSep));
}

}  // namespace
