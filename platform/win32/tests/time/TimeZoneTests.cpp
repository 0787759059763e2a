#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "win32/OleDateTime.h"
#include "win32/TimeZone.h"
#include "win32/WinError.h"
#include "testsupport/SystemTimeOf.h"

using testsupport::ScopedTimeZone;
using testsupport::SystemTimeOf;

namespace {

std::string SystemTimeText(const SYSTEMTIME& st) {
  char buf[64];
  snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u.%03u", st.wYear, st.wMonth, st.wDay, st.wHour,
           st.wMinute, st.wSecond, st.wMilliseconds);
  return buf;
}

uint64_t Ticks(const FILETIME& ft) { return (uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime; }
FILETIME Ft(uint64_t v) { return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)}; }

uint64_t TicksOf(const SYSTEMTIME& st) {
  FILETIME ft{};
  EXPECT_TRUE(SystemTimeToFileTime(&st, &ft)) << SystemTimeText(st);
  return Ticks(ft);
}

SYSTEMTIME FromTicks(uint64_t ticks) {
  const FILETIME ft = Ft(ticks);
  SYSTEMTIME st{};
  EXPECT_TRUE(FileTimeToSystemTime(&ft, &st));
  return st;
}

std::string ToLocal(const TIME_ZONE_INFORMATION* tz, const SYSTEMTIME& utc) {
  SYSTEMTIME local{};
  if (!SystemTimeToTzSpecificLocalTime(tz, &utc, &local)) return "failed";
  return SystemTimeText(local);
}

std::string ToUtc(const TIME_ZONE_INFORMATION* tz, const SYSTEMTIME& local) {
  SYSTEMTIME utc{};
  if (!TzSpecificLocalTimeToSystemTime(tz, &local, &utc)) return "failed";
  return SystemTimeText(utc);
}

std::u16string ZoneName(const WCHAR (&name)[32]) { return std::u16string(name); }

constexpr uint64_t kTicksPerHour = 36000000000ull;
constexpr uint64_t kUnixEpochTicks = 116444736000000000ull;

// ---- SYSTEMTIME and FILETIME ---------------------------------------------------

TEST(FileTimeTest, ConvertsBothWaysWithTheWindowsEpoch) {
  EXPECT_EQ(TicksOf(SystemTimeOf(1601, 1, 1)), 0u);
  EXPECT_EQ(TicksOf(SystemTimeOf(1970, 1, 1)), kUnixEpochTicks);
  EXPECT_EQ(TicksOf(SystemTimeOf(2024, 3, 31, 1, 2, 3, 456)), 133563205234560000ull);

  const SYSTEMTIME st = FromTicks(133563205234560000ull + 7999);  // below a millisecond: dropped
  EXPECT_EQ(SystemTimeText(st), "2024-03-31 01:02:03.456");
  EXPECT_EQ(st.wDayOfWeek, 0);  // a Sunday
  EXPECT_EQ(FromTicks(kUnixEpochTicks).wDayOfWeek, 4);  // Thursday
  EXPECT_EQ(SystemTimeText(FromTicks(0x7FFFFFFFFFFFFFFFull)), "30828-09-14 02:48:05.477");

  // The weekday given is not read.
  SYSTEMTIME wrongDay = SystemTimeOf(2024, 2, 29);
  wrongDay.wDayOfWeek = 6;
  EXPECT_EQ(TicksOf(wrongDay), TicksOf(SystemTimeOf(2024, 2, 29)));
}

TEST(FileTimeTest, RefusesFieldsOutOfRange) {
  const SYSTEMTIME bad[] = {SystemTimeOf(2023, 2, 29),          SystemTimeOf(2024, 13, 1),
                            SystemTimeOf(2024, 0, 1),           SystemTimeOf(2024, 4, 31),
                            SystemTimeOf(2024, 1, 1, 24),       SystemTimeOf(2024, 1, 1, 0, 60),
                            SystemTimeOf(2024, 1, 1, 0, 0, 60), SystemTimeOf(2024, 1, 1, 0, 0, 0, 1000),
                            SystemTimeOf(1600, 12, 31),         SystemTimeOf(30828, 1, 1)};
  for (const SYSTEMTIME& st : bad) {
    FILETIME ft{};
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << SystemTimeText(st);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  const FILETIME tooLarge = Ft(0x8000000000000000ull);
  SYSTEMTIME st{};
  EXPECT_FALSE(FileTimeToSystemTime(&tooLarge, &st));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(FileTimeTest, NowAgreesWithTheClock) {
  FILETIME ft{};
  GetSystemTimeAsFileTime(&ft);
  const int64_t seconds = static_cast<int64_t>((Ticks(ft) - kUnixEpochTicks) / 10000000);
  EXPECT_LE(std::llabs(seconds - static_cast<int64_t>(time(nullptr))), 2);

  SYSTEMTIME st{};
  GetSystemTime(&st);
  const int64_t fromFields = static_cast<int64_t>((TicksOf(st) - kUnixEpochTicks) / 10000000);
  EXPECT_LE(std::llabs(fromFields - static_cast<int64_t>(time(nullptr))), 2);
}

TEST(FileTimeTest, LocalTimeIsTheSystemTimeShiftedByTheZone) {
  ScopedTimeZone zone("Asia/Kolkata");  // +05:30 all year
  SYSTEMTIME utc{}, local{};
  GetSystemTime(&utc);
  GetLocalTime(&local);
  const int64_t diff = static_cast<int64_t>(TicksOf(local) - TicksOf(utc)) / 10000000;
  EXPECT_NEAR(static_cast<double>(diff), 330 * 60, 2);
}

// Windows shifts file times by the offset in force now, whatever the date.
TEST(FileTimeTest, LocalFileTimesUseTheOffsetOfNow) {
  {
    ScopedTimeZone zone("Asia/Kolkata");
    const FILETIME utc = Ft(TicksOf(SystemTimeOf(2024, 1, 15, 12)));
    FILETIME local{}, back{};
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    EXPECT_EQ(Ticks(local) - Ticks(utc), 55 * kTicksPerHour / 10);
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(Ticks(back), Ticks(utc));

    const FILETIME zero = Ft(0);
    EXPECT_FALSE(LocalFileTimeToFileTime(&zero, &back));  // would be before 1601
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  {
    ScopedTimeZone zone("Europe/Berlin");
    const time_t now = time(nullptr);
    struct tm tm {};
    localtime_r(&now, &tm);
    const int64_t offsetTicks = int64_t{tm.tm_gmtoff} * 10000000;
    for (const SYSTEMTIME& st : {SystemTimeOf(2024, 1, 15, 12), SystemTimeOf(2024, 7, 15, 12)}) {
      const FILETIME utc = Ft(TicksOf(st));
      FILETIME local{};
      ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
      EXPECT_EQ(static_cast<int64_t>(Ticks(local) - Ticks(utc)), offsetTicks) << SystemTimeText(st);
    }
  }
}

// ---- the computer's zone ---------------------------------------------------------

TEST(TimeZoneTest, ConvertsByTheOffsetOfThatInstant) {
  ScopedTimeZone zone("Europe/Berlin");
  EXPECT_EQ(ToLocal(nullptr, SystemTimeOf(2024, 1, 15, 12)), "2024-01-15 13:00:00.000");
  EXPECT_EQ(ToLocal(nullptr, SystemTimeOf(2024, 7, 15, 12, 0, 0, 250)), "2024-07-15 14:00:00.250");
  EXPECT_EQ(ToUtc(nullptr, SystemTimeOf(2024, 1, 15, 13)), "2024-01-15 12:00:00.000");
  EXPECT_EQ(ToUtc(nullptr, SystemTimeOf(2024, 7, 15, 14)), "2024-07-15 12:00:00.000");
  // Across the new year.
  EXPECT_EQ(ToLocal(nullptr, SystemTimeOf(2023, 12, 31, 23, 30)), "2024-01-01 00:30:00.000");
  EXPECT_EQ(ToUtc(nullptr, SystemTimeOf(2024, 1, 1, 0, 30)), "2023-12-31 23:30:00.000");
}

// The zone is set up again for a TZ that changed since, on every thread,
// without the caller's own tzset.
TEST(TimeZoneTest, FollowsAChangedTZOnEveryThread) {
  const SYSTEMTIME noon = SystemTimeOf(2024, 1, 15, 12);
  testsupport::ScopedEnv berlin("TZ", "Europe/Berlin");
  EXPECT_EQ(ToLocal(nullptr, noon), "2024-01-15 13:00:00.000");
  {
    testsupport::ScopedEnv newYork("TZ", "America/New_York");
    EXPECT_EQ(ToLocal(nullptr, noon), "2024-01-15 07:00:00.000");
    EXPECT_EQ(ToUtc(nullptr, SystemTimeOf(2024, 1, 15, 7)), "2024-01-15 12:00:00.000");
  }
  EXPECT_EQ(ToLocal(nullptr, noon), "2024-01-15 13:00:00.000");
  std::string other;
  std::thread([&] {
    EXPECT_EQ(ToLocal(nullptr, noon), "2024-01-15 13:00:00.000");
    testsupport::ScopedEnv kolkata("TZ", "Asia/Kolkata");
    other = ToLocal(nullptr, noon);
  }).join();
  EXPECT_EQ(other, "2024-01-15 17:30:00.000");
  EXPECT_EQ(ToLocal(nullptr, noon), "2024-01-15 13:00:00.000");
}

TEST(TimeZoneTest, DaylightSavingChangesInBerlin) {
  ScopedTimeZone zone("Europe/Berlin");
  // Spring: at 01:00 UTC the clocks go from 02:00 to 03:00.
  EXPECT_EQ(ToLocal(nullptr, SystemTimeOf(2024, 3, 31, 0, 59, 59)), "2024-03-31 01:59:59.000");
  EXPECT_EQ(ToLocal(nullptr, SystemTimeOf(2024, 3, 31, 1)), "2024-03-31 03:00:00.000");
  // Autumn: at 01:00 UTC the clocks go from 03:00 back to 02:00.
  EXPECT_EQ(ToLocal(nullptr, SystemTimeOf(2024, 10, 27, 0, 59, 59)), "2024-10-27 02:59:59.000");
  EXPECT_EQ(ToLocal(nullptr, SystemTimeOf(2024, 10, 27, 1)), "2024-10-27 02:00:00.000");

  // The skipped hour and the repeated hour count as daylight time.
  EXPECT_EQ(ToUtc(nullptr, SystemTimeOf(2024, 3, 31, 2, 30)), "2024-03-31 00:30:00.000");
  EXPECT_EQ(ToUtc(nullptr, SystemTimeOf(2024, 10, 27, 2, 30)), "2024-10-27 00:30:00.000");
  EXPECT_EQ(ToUtc(nullptr, SystemTimeOf(2024, 3, 31, 1, 59, 59)), "2024-03-31 00:59:59.000");
  EXPECT_EQ(ToUtc(nullptr, SystemTimeOf(2024, 3, 31, 3)), "2024-03-31 01:00:00.000");
  EXPECT_EQ(ToUtc(nullptr, SystemTimeOf(2024, 10, 27, 3)), "2024-10-27 02:00:00.000");
  EXPECT_EQ(ToUtc(nullptr, SystemTimeOf(2024, 10, 27, 1, 59)), "2024-10-26 23:59:00.000");
}

TEST(TimeZoneTest, DaylightSavingChangesInNewYork) {
  ScopedTimeZone zone("America/New_York");
  EXPECT_EQ(ToLocal(nullptr, SystemTimeOf(2024, 3, 10, 6, 59)), "2024-03-10 01:59:00.000");
  EXPECT_EQ(ToLocal(nullptr, SystemTimeOf(2024, 3, 10, 7)), "2024-03-10 03:00:00.000");
  EXPECT_EQ(ToLocal(nullptr, SystemTimeOf(2024, 11, 3, 5, 30)), "2024-11-03 01:30:00.000");  // EDT
  EXPECT_EQ(ToLocal(nullptr, SystemTimeOf(2024, 11, 3, 6, 30)), "2024-11-03 01:30:00.000");  // EST
  EXPECT_EQ(ToUtc(nullptr, SystemTimeOf(2024, 11, 3, 1, 30)), "2024-11-03 05:30:00.000");
  EXPECT_EQ(ToUtc(nullptr, SystemTimeOf(2024, 3, 10, 2, 30)), "2024-03-10 06:30:00.000");
  EXPECT_EQ(ToUtc(nullptr, SystemTimeOf(2024, 1, 2, 19)), "2024-01-03 00:00:00.000");
}

TEST(TimeZoneTest, UtcZoneLeavesTimesAlone) {
  ScopedTimeZone zone("UTC");
  EXPECT_EQ(ToLocal(nullptr, SystemTimeOf(2024, 7, 15, 12, 1, 2, 3)), "2024-07-15 12:01:02.003");
  EXPECT_EQ(ToUtc(nullptr, SystemTimeOf(1601, 1, 1)), "1601-01-01 00:00:00.000");
}

// Every half hour of a year, there and back: only the repeated autumn hour
// comes back as its daylight-time twin.
TEST(TimeZoneTest, RoundTripsEveryHalfHourOfTheYear) {
  for (const char* name : {"Europe/Berlin", "America/New_York", "Australia/Sydney"}) {
    ScopedTimeZone zone(name);
    const uint64_t from = TicksOf(SystemTimeOf(2024, 1, 1)), to = TicksOf(SystemTimeOf(2025, 1, 1));
    int changed = 0;
    for (uint64_t t = from; t < to; t += kTicksPerHour / 2) {
      const SYSTEMTIME utc = FromTicks(t);
      SYSTEMTIME local{}, back{};
      ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local));
      ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &local, &back));
      if (TicksOf(back) != t) {
        EXPECT_EQ(TicksOf(back), t - kTicksPerHour) << name << " " << SystemTimeText(utc);
        ++changed;
      }
    }
    EXPECT_EQ(changed, 2) << name;  // 2 half hours in the repeated hour
  }
}

// Each change of offset of the zone data: the first second of the new offset
// in UTC, the local time a second before it and at it.
struct ZoneChange {
  const char* zone;
  SYSTEMTIME utc;
  const char* localBefore;
  const char* localAt;
};

const ZoneChange kZoneChanges[] = {
    {"Europe/Berlin", SystemTimeOf(1945, 4, 2, 1), "1945-04-02 01:59:59.000", "1945-04-02 03:00:00.000"},
    // Midsummer time, three hours ahead, and back to summer time.
    {"Europe/Berlin", SystemTimeOf(1945, 5, 24, 0), "1945-05-24 01:59:59.000", "1945-05-24 03:00:00.000"},
    {"Europe/Berlin", SystemTimeOf(1945, 9, 24, 0), "1945-09-24 02:59:59.000", "1945-09-24 02:00:00.000"},
    {"Europe/Berlin", SystemTimeOf(1945, 11, 18, 1), "1945-11-18 02:59:59.000", "1945-11-18 02:00:00.000"},
    {"Europe/Berlin", SystemTimeOf(1980, 4, 6, 1), "1980-04-06 01:59:59.000", "1980-04-06 03:00:00.000"},
    {"Europe/Berlin", SystemTimeOf(1980, 9, 28, 1), "1980-09-28 02:59:59.000", "1980-09-28 02:00:00.000"},
    {"Europe/Berlin", SystemTimeOf(2024, 3, 31, 1), "2024-03-31 01:59:59.000", "2024-03-31 03:00:00.000"},
    {"Europe/Berlin", SystemTimeOf(2024, 10, 27, 1), "2024-10-27 02:59:59.000", "2024-10-27 02:00:00.000"},
    // Past the zone data's listed changes, by their yearly rule.
    {"Europe/Berlin", SystemTimeOf(2040, 3, 25, 1), "2040-03-25 01:59:59.000", "2040-03-25 03:00:00.000"},
    {"Europe/Berlin", SystemTimeOf(2040, 10, 28, 1), "2040-10-28 02:59:59.000", "2040-10-28 02:00:00.000"},
    // Daylight time in winter.
    {"America/New_York", SystemTimeOf(1974, 1, 6, 7), "1974-01-06 01:59:59.000", "1974-01-06 03:00:00.000"},
    {"America/New_York", SystemTimeOf(1974, 10, 27, 6), "1974-10-27 01:59:59.000", "1974-10-27 01:00:00.000"},
    {"America/New_York", SystemTimeOf(2007, 3, 11, 7), "2007-03-11 01:59:59.000", "2007-03-11 03:00:00.000"},
    {"America/New_York", SystemTimeOf(2007, 11, 4, 6), "2007-11-04 01:59:59.000", "2007-11-04 01:00:00.000"},
    {"America/New_York", SystemTimeOf(2040, 3, 11, 7), "2040-03-11 01:59:59.000", "2040-03-11 03:00:00.000"},
    {"America/New_York", SystemTimeOf(2040, 11, 4, 6), "2040-11-04 01:59:59.000", "2040-11-04 01:00:00.000"},
};

SYSTEMTIME SecondsAfter(const SYSTEMTIME& st, int64_t seconds) {
  return FromTicks(static_cast<uint64_t>(static_cast<int64_t>(TicksOf(st)) + seconds * 10000000));
}

SYSTEMTIME LocalOf(const SYSTEMTIME& utc) {
  SYSTEMTIME local{};
  EXPECT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) << SystemTimeText(utc);
  return local;
}

// Exact on both sides of every change, whatever instants were converted
// before: first a walk through each change's year, then the seconds at the
// change, the later side first, then the earlier; a local time just before
// a change goes back to its own instant.
TEST(TimeZoneTest, ConvertsBothSidesOfEachChangeWhateverCameBefore) {
  for (const char* name : {"Europe/Berlin", "America/New_York"}) {
    ScopedTimeZone zone(name);
    for (const ZoneChange& change : kZoneChanges) {
      if (std::string(change.zone) != name) continue;
      const uint64_t from = TicksOf(SystemTimeOf(change.utc.wYear, 1, 1));
      const uint64_t to = TicksOf(SystemTimeOf(change.utc.wYear + 1, 1, 1));
      for (uint64_t t = from; t < to; t += kTicksPerHour * 7 + kTicksPerHour / 60 * 13) LocalOf(FromTicks(t));
    }
    for (const ZoneChange& change : kZoneChanges) {
      if (std::string(change.zone) != name) continue;
      const std::string at = std::string(name) + " " + SystemTimeText(change.utc);
      EXPECT_EQ(SystemTimeText(LocalOf(change.utc)), change.localAt) << at;
      EXPECT_EQ(SystemTimeText(LocalOf(SecondsAfter(change.utc, -1))), change.localBefore) << at;
      EXPECT_EQ(TicksOf(LocalOf(SecondsAfter(change.utc, 1))), TicksOf(LocalOf(change.utc)) + 10000000) << at;
      EXPECT_EQ(TicksOf(LocalOf(SecondsAfter(change.utc, -2))) + 10000000, TicksOf(LocalOf(SecondsAfter(change.utc, -1))))
          << at;
      EXPECT_EQ(ToUtc(nullptr, LocalOf(SecondsAfter(change.utc, -1))), SystemTimeText(SecondsAfter(change.utc, -1))) << at;
    }
  }
}

// A zone set up again (TZ and tzset) leaves none of the offsets of the one
// before, even where both zones have the same names, standard offset and
// daylight rule: New York kept daylight saving in 1969, Detroit did not.
TEST(TimeZoneTest, AZoneSetUpAgainKeepsNoOffsetOfTheOneBefore) {
  const SYSTEMTIME summer1969 = SystemTimeOf(1969, 7, 1, 12);
  const SYSTEMTIME halfPast = SystemTimeOf(1969, 7, 1, 12, 30);
  {
    ScopedTimeZone zone("America/New_York");
    EXPECT_EQ(ToLocal(nullptr, summer1969), "1969-07-01 08:00:00.000");
    EXPECT_EQ(ToLocal(nullptr, halfPast), "1969-07-01 08:30:00.000");
  }
  {
    ScopedTimeZone zone("America/Detroit");
    EXPECT_EQ(ToLocal(nullptr, halfPast), "1969-07-01 07:30:00.000");
    EXPECT_EQ(ToLocal(nullptr, summer1969), "1969-07-01 07:00:00.000");
    EXPECT_EQ(ToUtc(nullptr, SystemTimeOf(1969, 7, 1, 7)), "1969-07-01 12:00:00.000");
    EXPECT_EQ(ToLocal(nullptr, SystemTimeOf(2024, 7, 1, 12)), "2024-07-01 08:00:00.000");
  }
  {
    ScopedTimeZone zone("America/New_York");
    EXPECT_EQ(ToLocal(nullptr, halfPast), "1969-07-01 08:30:00.000");
    EXPECT_EQ(ToUtc(nullptr, SystemTimeOf(1969, 7, 1, 8)), "1969-07-01 12:00:00.000");
  }
}

// A TZ the process was started with is the zone from the first conversion
// on; a TZ changed behind the zone's back (no ResetComputerZone) is read by
// no conversion, and one told of is followed.
TEST(TimeZoneTest, TakesTheTZOfTheStartAndReadsItAgainWhenTold) {
  testsupport::ScopedEnv kolkata("TZ", "Asia/Kolkata");
  if (!testsupport::InFreshProcess()) return;
  const SYSTEMTIME noon = SystemTimeOf(2024, 1, 15, 12);
  EXPECT_EQ(ToLocal(nullptr, noon), "2024-01-15 17:30:00.000");
  const ULONGLONG generation = GetComputerZoneGeneration();
  ASSERT_EQ(::setenv("TZ", "America/New_York", 1), 0);
  EXPECT_EQ(ToLocal(nullptr, noon), "2024-01-15 17:30:00.000");
  EXPECT_EQ(GetComputerZoneGeneration(), generation);
  ResetComputerZone();
  EXPECT_NE(GetComputerZoneGeneration(), generation);
  EXPECT_EQ(ToLocal(nullptr, noon), "2024-01-15 07:00:00.000");
  EXPECT_EQ(ToUtc(nullptr, SystemTimeOf(2024, 1, 15, 7)), "2024-01-15 12:00:00.000");
}

// ---- GetTimeZoneInformation --------------------------------------------------------

bool DaylightNow() {
  const time_t now = time(nullptr);
  struct tm tm {};
  localtime_r(&now, &tm);
  return tm.tm_isdst > 0;
}

void ExpectRule(const SYSTEMTIME& rule, WORD month, WORD week, WORD hour) {
  EXPECT_EQ(rule.wYear, 0);
  EXPECT_EQ(rule.wMonth, month);
  EXPECT_EQ(rule.wDayOfWeek, 0);  // Sunday
  EXPECT_EQ(rule.wDay, week);
  EXPECT_EQ(rule.wHour, hour);
  EXPECT_EQ(rule.wMinute, 0);
}

TEST(TimeZoneTest, InformationOfZonesWithDaylightSaving) {
  {
    ScopedTimeZone zone("Europe/Berlin");
    TIME_ZONE_INFORMATION tzi{};
    const DWORD id = GetTimeZoneInformation(&tzi);
    EXPECT_EQ(id, DaylightNow() ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD);
    EXPECT_EQ(tzi.Bias, -60);
    EXPECT_EQ(tzi.StandardBias, 0);
    EXPECT_EQ(tzi.DaylightBias, -60);
    ExpectRule(tzi.DaylightDate, 3, 5, 2);   // last Sunday of March, 02:00
    ExpectRule(tzi.StandardDate, 10, 5, 3);  // last Sunday of October, 03:00
    EXPECT_EQ(ZoneName(tzi.StandardName), u"CET");
    EXPECT_EQ(ZoneName(tzi.DaylightName), u"CEST");
  }
  {
    ScopedTimeZone zone("America/New_York");
    TIME_ZONE_INFORMATION tzi{};
    EXPECT_EQ(GetTimeZoneInformation(&tzi), DaylightNow() ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD);
    EXPECT_EQ(tzi.Bias, 300);
    EXPECT_EQ(tzi.DaylightBias, -60);
    ExpectRule(tzi.DaylightDate, 3, 2, 2);   // second Sunday of March
    ExpectRule(tzi.StandardDate, 11, 1, 2);  // first Sunday of November
    EXPECT_EQ(ZoneName(tzi.StandardName), u"EST");
    EXPECT_EQ(ZoneName(tzi.DaylightName), u"EDT");
  }
  {
    ScopedTimeZone zone("Australia/Sydney");
    TIME_ZONE_INFORMATION tzi{};
    EXPECT_EQ(GetTimeZoneInformation(&tzi), DaylightNow() ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD);
    EXPECT_EQ(tzi.Bias, -600);
    EXPECT_EQ(tzi.DaylightBias, -60);
    ExpectRule(tzi.DaylightDate, 10, 1, 2);
    ExpectRule(tzi.StandardDate, 4, 1, 3);
  }
}

TEST(TimeZoneTest, InformationOfZonesWithoutDaylightSaving) {
  {
    ScopedTimeZone zone("UTC");
    TIME_ZONE_INFORMATION tzi{};
    EXPECT_EQ(GetTimeZoneInformation(&tzi), static_cast<DWORD>(TIME_ZONE_ID_UNKNOWN));
    EXPECT_EQ(tzi.Bias, 0);
    EXPECT_EQ(tzi.DaylightBias, 0);
    EXPECT_EQ(tzi.StandardDate.wMonth, 0);
    EXPECT_EQ(tzi.DaylightDate.wMonth, 0);
    EXPECT_EQ(ZoneName(tzi.StandardName), u"UTC");
  }
  {
    ScopedTimeZone zone("Asia/Kolkata");
    TIME_ZONE_INFORMATION tzi{};
    EXPECT_EQ(GetTimeZoneInformation(&tzi), static_cast<DWORD>(TIME_ZONE_ID_UNKNOWN));
    EXPECT_EQ(tzi.Bias, -330);
  }
  EXPECT_EQ(GetTimeZoneInformation(nullptr), TIME_ZONE_ID_INVALID);
}

// ---- a given zone ------------------------------------------------------------------

TIME_ZONE_INFORMATION Rules(LONG bias, SYSTEMTIME daylightDate, SYSTEMTIME standardDate) {
  TIME_ZONE_INFORMATION tzi{};
  tzi.Bias = bias;
  tzi.DaylightBias = -60;
  tzi.DaylightDate = daylightDate;
  tzi.StandardDate = standardDate;
  return tzi;
}

SYSTEMTIME Rule(WORD month, WORD week, WORD hour) {
  SYSTEMTIME st{};
  st.wMonth = month;
  st.wDayOfWeek = 0;
  st.wDay = week;
  st.wHour = hour;
  return st;
}

TEST(TimeZoneTest, GivenZoneAppliesItsYearlyRules) {
  // Central Europe, applied to 2021 (last Sundays: March 28, October 31).
  const TIME_ZONE_INFORMATION europe = Rules(-60, Rule(3, 5, 2), Rule(10, 5, 3));
  EXPECT_EQ(ToLocal(&europe, SystemTimeOf(2021, 3, 28, 0, 59)), "2021-03-28 01:59:00.000");
  EXPECT_EQ(ToLocal(&europe, SystemTimeOf(2021, 3, 28, 1)), "2021-03-28 03:00:00.000");
  EXPECT_EQ(ToLocal(&europe, SystemTimeOf(2021, 10, 31, 0, 59)), "2021-10-31 02:59:00.000");
  EXPECT_EQ(ToLocal(&europe, SystemTimeOf(2021, 10, 31, 1)), "2021-10-31 02:00:00.000");
  EXPECT_EQ(ToUtc(&europe, SystemTimeOf(2021, 3, 28, 2, 30)), "2021-03-28 00:30:00.000");  // skipped: daylight
  EXPECT_EQ(ToUtc(&europe, SystemTimeOf(2021, 10, 31, 2, 30)), "2021-10-31 00:30:00.000");  // repeated: daylight
  EXPECT_EQ(ToUtc(&europe, SystemTimeOf(2021, 10, 31, 3)), "2021-10-31 02:00:00.000");
  EXPECT_EQ(ToUtc(&europe, SystemTimeOf(2021, 12, 24, 18)), "2021-12-24 17:00:00.000");

  // The United States: second Sunday of March, first Sunday of November.
  const TIME_ZONE_INFORMATION eastern = Rules(300, Rule(3, 2, 2), Rule(11, 1, 2));
  EXPECT_EQ(ToLocal(&eastern, SystemTimeOf(2023, 3, 12, 7)), "2023-03-12 03:00:00.000");
  EXPECT_EQ(ToLocal(&eastern, SystemTimeOf(2023, 3, 12, 6, 59)), "2023-03-12 01:59:00.000");
  EXPECT_EQ(ToLocal(&eastern, SystemTimeOf(2023, 11, 5, 6)), "2023-11-05 01:00:00.000");
  EXPECT_EQ(ToLocal(&eastern, SystemTimeOf(2023, 7, 4, 16)), "2023-07-04 12:00:00.000");

  // Southern hemisphere: daylight time spans the new year.
  const TIME_ZONE_INFORMATION sydney = Rules(-600, Rule(10, 1, 2), Rule(4, 1, 3));
  EXPECT_EQ(ToLocal(&sydney, SystemTimeOf(2024, 1, 15)), "2024-01-15 11:00:00.000");
  EXPECT_EQ(ToLocal(&sydney, SystemTimeOf(2024, 7, 15)), "2024-07-15 10:00:00.000");
  EXPECT_EQ(ToUtc(&sydney, SystemTimeOf(2024, 12, 31, 23)), "2024-12-31 12:00:00.000");

  // No transition dates: the bias alone.
  TIME_ZONE_INFORMATION india{};
  india.Bias = -330;
  india.DaylightBias = -60;  // not used without dates
  EXPECT_EQ(ToLocal(&india, SystemTimeOf(2024, 7, 15, 12)), "2024-07-15 17:30:00.000");
  EXPECT_EQ(ToUtc(&india, SystemTimeOf(2024, 7, 15, 17, 30)), "2024-07-15 12:00:00.000");
}

// The information read from the computer's zone, given back, converts as
// the computer's zone does through the whole year.
TEST(TimeZoneTest, ItsOwnInformationConvertsAsTheComputersZone) {
  for (const char* name : {"Europe/Berlin", "America/New_York", "Australia/Sydney"}) {
    ScopedTimeZone zone(name);
    TIME_ZONE_INFORMATION tzi{};
    ASSERT_NE(GetTimeZoneInformation(&tzi), TIME_ZONE_ID_INVALID);
    SYSTEMTIME now{};
    GetSystemTime(&now);
    const uint64_t from = TicksOf(SystemTimeOf(now.wYear, 1, 1)),
                   to = TicksOf(SystemTimeOf(static_cast<WORD>(now.wYear + 1), 1, 1));
    for (uint64_t t = from; t < to; t += kTicksPerHour / 2) {
      const SYSTEMTIME st = FromTicks(t);
      ASSERT_EQ(ToLocal(&tzi, st), ToLocal(nullptr, st)) << name << " UTC " << SystemTimeText(st);
      ASSERT_EQ(ToUtc(&tzi, st), ToUtc(nullptr, st)) << name << " local " << SystemTimeText(st);
    }
  }
}

TEST(TimeZoneTest, RefusesInvalidTimes) {
  ScopedTimeZone zone("Europe/Berlin");
  const SYSTEMTIME bad = SystemTimeOf(2024, 2, 30, 12);
  SYSTEMTIME out{};
  SetLastError(0);
  EXPECT_FALSE(SystemTimeToTzSpecificLocalTime(nullptr, &bad, &out));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(TzSpecificLocalTimeToSystemTime(nullptr, &bad, &out));
  const SYSTEMTIME good = SystemTimeOf(2024, 2, 29, 12);
  EXPECT_FALSE(TzSpecificLocalTimeToSystemTime(nullptr, &good, nullptr));
  // A result before 1601 cannot be written.
  EXPECT_EQ(ToUtc(nullptr, SystemTimeOf(1601, 1, 1)), "failed");
}

// Before a zone's first standard time the zone data hold the city's local
// mean time; like Windows, we use the zone's standard time there.
TEST(TimeZoneTest, OldDatesUseTheFirstStandardTime) {
  {
    ScopedTimeZone zone("Europe/Berlin");
    EXPECT_EQ(ToLocal(nullptr, SystemTimeOf(1601, 1, 1)), "1601-01-01 01:00:00.000");
    EXPECT_EQ(ToUtc(nullptr, SystemTimeOf(1850, 6, 1, 12)), "1850-06-01 11:00:00.000");
  }
  {
    ScopedTimeZone zone("America/New_York");
    EXPECT_EQ(ToUtc(nullptr, SystemTimeOf(1776, 7, 4, 12)), "1776-07-04 17:00:00.000");
  }
}

}  // namespace

// The time is read on other threads while the process adds variables, as a
// web engine starting in the process does: the C library's setenv moves and
// frees the array of variables as it grows it, so a conversion must walk no
// environment.
TEST(TimeZoneThreads, TheTimeIsReadWhileVariablesAreAdded) {
  ScopedTimeZone zone("Europe/Berlin");
  const SYSTEMTIME noon = SystemTimeOf(2024, 1, 15, 12);
  ASSERT_EQ(ToLocal(nullptr, noon), "2024-01-15 13:00:00.000");
  std::atomic<bool> stop{false};
  std::atomic<int> readings{0};
  std::atomic<int> wrong{0};
  std::thread reader([&] {
    while (!stop.load()) {
      const COleDateTime now = COleDateTime::GetCurrentTime();
      SYSTEMTIME local{};
      if (now.GetStatus() != COleDateTime::valid || !SystemTimeToTzSpecificLocalTime(nullptr, &noon, &local) ||
          local.wHour != 13)
        wrong.fetch_add(1);
      readings.fetch_add(1);
    }
  });
  std::vector<std::string> names;
  for (int round = 0; round < 50; ++round) {
    const int before = readings.load();
    for (int i = 0; i < 20; ++i) {
      names.push_back("ORVIDA_ZONE_TEST_" + std::to_string(round) + "_" + std::to_string(i));
      ::setenv(names.back().c_str(), "1", 1);
    }
    // Each round overlaps readings of the other thread.
    while (readings.load() == before) std::this_thread::yield();
  }
  stop = true;
  reader.join();
  for (const std::string& name : names) ::unsetenv(name.c_str());
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GE(readings.load(), 50);
}

// Conversions on many threads at once, while the zone learns its spans
// afresh, answer what one thread answered alone: instants on both sides
// of Berlin's changes over some years and between them, each thread
// walking them in an order of its own.
TEST(TimeZoneThreads, ConversionsOnManyThreadsAtOnceAnswerAsOneThreadAlone) {
  ScopedTimeZone zone("Europe/Berlin");
  std::vector<SYSTEMTIME> instants;
  for (WORD year = 2019; year <= 2026; ++year)
    for (WORD month = 1; month <= 12; ++month)
      for (WORD hour = 0; hour < 24; hour += 5)
        instants.push_back(SystemTimeOf(year, month, 25 + hour % 4, hour, 59, 59));
  std::vector<std::string> alone;
  for (const SYSTEMTIME& utc : instants) alone.push_back(ToLocal(nullptr, utc));
  ResetComputerZone();
  constexpr int kThreads = 8;
  std::vector<std::vector<std::string>> seen(kThreads, std::vector<std::string>(instants.size()));
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      // From a start of its own, forward or backward.
      const size_t count = instants.size(), start = count * static_cast<size_t>(t) / kThreads;
      for (size_t n = 0; n < count; ++n) {
        const size_t i = t % 2 ? (start + count - n) % count : (start + n) % count;
        seen[t][i] = ToLocal(nullptr, instants[i]);
      }
    });
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t)
    for (size_t i = 0; i < instants.size(); ++i)
      EXPECT_EQ(seen[t][i], alone[i]) << "thread " << t << ", " << SystemTimeText(instants[i]);
}

// Another thread's local times (localtime_r, as a clock reading stamps
// them) rewrite the C library's zone names as they go, through null. The
// zone is still the same one: its generation stays, and conversions on
// other threads meanwhile answer as before.
TEST(TimeZoneThreads, LocalTimesOfOtherThreadsLeaveTheZoneAsItIs) {
  ScopedTimeZone zone("Europe/Berlin");
  const SYSTEMTIME winter = SystemTimeOf(2024, 1, 15, 12), summer = SystemTimeOf(2024, 7, 15, 12);
  ASSERT_EQ(ToLocal(nullptr, winter), "2024-01-15 13:00:00.000");
  ASSERT_EQ(ToLocal(nullptr, summer), "2024-07-15 14:00:00.000");
  const ULONGLONG generation = GetComputerZoneGeneration();
  std::atomic<bool> stop{false};
  std::atomic<int> running{0};
  std::thread stamper([&] {
    // Instants of this decade, in winter and summer time, as a clock gives them.
    time_t when = 1704067200;  // 2024-01-01
    struct tm tm {};
    running.fetch_add(1);
    while (!stop.load(std::memory_order_relaxed)) {
      localtime_r(&when, &tm);
      when += 86400 * 7 + 3600;
      if (when > 1767225600) when = 1704067200;
    }
  });
  while (running.load() == 0) std::this_thread::yield();
  constexpr int kReaders = 4, kReadings = 20000;
  std::atomic<int> wrong{0}, changed{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r)
    readers.emplace_back([&] {
      for (int i = 0; i < kReadings; ++i) {
        SYSTEMTIME local{};
        const SYSTEMTIME& utc = i % 2 ? summer : winter;
        if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) || local.wHour != (i % 2 ? 14 : 13))
          wrong.fetch_add(1);
        if (GetComputerZoneGeneration() != generation) changed.fetch_add(1);
      }
    });
  for (std::thread& reader : readers) reader.join();
  stop = true;
  stamper.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(changed.load(), 0);
  EXPECT_EQ(GetComputerZoneGeneration(), generation);
}
