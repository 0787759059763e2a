/*
 * Checks that CTime holds a count of seconds from 1970 UTC and shows it as local time, whether it
 * is built from that count, from fields, from a system time or from a file time. Tests whose
 * results depend on the zone pin Central European rules first, so the expected hours hold on a
 * machine set to another zone.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "testsupport/ScopedEnv.h"
#include "win32/AtlTime.h"

namespace {

using PinnedZone = testsupport::ScopedTimeZone;

FILETIME FileTimeOf(unsigned long long ticks) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(ticks);
  ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return ft;
}

TEST(AtlTime, FieldsAreLocal) {
  PinnedZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  const CTime winter(1614873909);  // 2021-03-04 16:05:09 UTC
  EXPECT_EQ(winter.GetYear(), 2021);
  EXPECT_EQ(winter.GetMonth(), 3);
  EXPECT_EQ(winter.GetDay(), 4);
  EXPECT_EQ(winter.GetHour(), 17);
  EXPECT_EQ(winter.GetMinute(), 5);
  EXPECT_EQ(winter.GetSecond(), 9);
  // GetDayOfWeek counts from Sunday as 1, so Thursday is 5; wDayOfWeek below counts from 0 and
  // gives 4.
  EXPECT_EQ(winter.GetDayOfWeek(), 5);  // Thursday
  SYSTEMTIME st{};
  ASSERT_TRUE(winter.GetAsSystemTime(st));
  EXPECT_EQ(st.wHour, 17);
  EXPECT_EQ(st.wDayOfWeek, 4);
  const CTime summer(1625148000);  // 2021-07-01 14:00 UTC
  EXPECT_EQ(summer.GetHour(), 16);
  struct tm gmt {};
  ASSERT_NE(summer.GetGmtTm(&gmt), nullptr);
  EXPECT_EQ(gmt.tm_hour, 14);
}

TEST(AtlTime, FromLocalFieldsAndSystemTimes) {
  PinnedZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  EXPECT_EQ(CTime(2021, 3, 4, 17, 5, 9).GetTime(), 1614873909);
  EXPECT_EQ(CTime(2021, 7, 1, 16, 0, 0).GetTime(), 1625148000);
  SYSTEMTIME st{};
  st.wYear = 2021;
  st.wMonth = 3;
  st.wDay = 4;
  st.wHour = 17;
  st.wMinute = 5;
  st.wSecond = 9;
  EXPECT_EQ(CTime(st).GetTime(), 1614873909);
  // Before 1900 a system time stands for the time 0.
  st.wYear = 1899;
  EXPECT_EQ(CTime(st).GetTime(), 0);
  st.wYear = 1950;
  EXPECT_LT(CTime(st).GetTime(), 0);
}

TEST(AtlTime, FileTimesAreInstants) {
  PinnedZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  // File times count 100 ns ticks from 1601; this is 11644473600 seconds times 10000000, the
  // distance to 1970.
  const unsigned long long epoch = 116444736000000000ULL;
  EXPECT_EQ(CTime(FileTimeOf(epoch)).GetTime(), 0);
  // A summer file time keeps its hour whatever the season now.
  EXPECT_EQ(CTime(FileTimeOf(epoch + 1625148000ULL * 10000000ULL + 9999999ULL)).GetTime(), 1625148000);
  // Seconds are rounded down, not towards zero: one tick before 1970 already belongs to second -1.
  EXPECT_EQ(CTime(FileTimeOf(epoch - 1)).GetTime(), -1);
  EXPECT_EQ(CTime(FileTimeOf(0)).GetTime(), -11644473600LL);
}

TEST(AtlTime, Comparisons) {
  const CTime a(10), b(20);
  EXPECT_TRUE(a < b && b > a && a <= a && a >= a && a != b && a == CTime(10));
  EXPECT_EQ(CTime().GetTime(), 0);
  EXPECT_GT(CTime::GetCurrentTime().GetTime(), 1600000000);
}

}  // namespace
