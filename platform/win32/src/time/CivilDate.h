#pragma once
// Proleptic Gregorian calendar arithmetic shared by the date and time
// functions of the platform layer (internal; nothing here is exported).
#include <cstdint>

namespace plat::detail {

inline constexpr bool IsLeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

inline constexpr int DaysInMonth(int64_t y, int m) {
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return (m == 2 && IsLeapYear(y)) ? 29 : kDays[m - 1];
}

inline constexpr bool IsValidCivilDate(int64_t y, int m, int d) {
  return m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m);
}

// Days since 1970-01-01 of a date (any year, month 1..12, day 1..31).
inline constexpr int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct CivilDate {
  int64_t year;
  int month;
  int day;
};

inline constexpr CivilDate CivilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2), m, d};
}

// 0 = Sunday .. 6 = Saturday, as SYSTEMTIME's wDayOfWeek.
inline constexpr int WeekdayFromDays(int64_t z) { return static_cast<int>(((z + 4) % 7 + 7) % 7); }

inline constexpr int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The OLE date epoch 1899-12-30 in days since 1970-01-01.
inline constexpr int64_t kOleEpochDays = DaysFromCivil(1899, 12, 30);
// The FILETIME epoch 1601-01-01 in days since 1970-01-01.
inline constexpr int64_t kFileTimeEpochDays = DaysFromCivil(1601, 1, 1);

static_assert(DaysFromCivil(1970, 1, 1) == 0);
static_assert(kOleEpochDays == -25569);
static_assert(WeekdayFromDays(0) == 4 && WeekdayFromDays(-1) == 3 && WeekdayFromDays(-4) == 0 &&
              WeekdayFromDays(-5) == 6);

}  // namespace plat::detail
