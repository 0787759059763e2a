// COleDateTime and COleDateTimeSpan: the calendar arithmetic of OLE dates.
#include "win32/OleDateTime.h"

#include "win32/OleAuto.h"
#include "win32/CrtStrftime.h"
#include "win32/TimeZone.h"

#include <cmath>
#include <ctime>

#include "time/CivilDate.h"

namespace {

// 0100-01-01 and 9999-12-31 as day numbers of DATE.
constexpr long long kFirstDay = -657434;
constexpr long long kLastDay = 2958465;
// The DATE day number of 1970-01-01.
constexpr long long kUnixEpochDay = 25569;
// Seconds from 1601-01-01 (FILETIME) to 1970-01-01.
constexpr long long kFileTimeToUnix = 11644473600LL;

using plat::detail::CivilFromDays;
using plat::detail::DaysFromCivil;
using plat::detail::DaysInMonth;

// The month is tested before DaysInMonth, which uses it as an array index.
bool FieldsValid(int y, int mo, int d, int h, int mi, int s) {
  return y >= 100 && y <= 9999 && mo >= 1 && mo <= 12 && d >= 1 && d <= DaysInMonth(y, mo) && h >= 0 && h <= 23 &&
         mi >= 0 && mi <= 59 && s >= 0 && s <= 59;
}

// Expects fields that FieldsValid has accepted. Before day 0 the whole part counts down while the
// fraction still counts up through the day: 1899-12-29 06:00 is day -1 with a quarter day, stored
// as -1.25.
DATE DateFromFields(int y, int mo, int d, int h, int mi, int s) {
  const long long day = DaysFromCivil(y, mo, d) + kUnixEpochDay;
  const double time = (h * 3600 + mi * 60 + s) / 86400.0;
  // The time counts forward from the start of the day, also before day 0.
  return day >= 0 ? double(day) + time : double(day) - time;
}

// dayOfWeek and dayOfYear start at 1 here; the users that fill a SYSTEMTIME or struct tm take 1
// off.
struct Fields {
  int year, month, day, hour, minute, second;
  int dayOfWeek;  // 1 = Sunday
  int dayOfYear;  // 1 = January 1st
};

// The calendar fields of a DATE rounded to the nearest second; false outside
// the range of dates.
bool Split(DATE dt, Fields& f) {
  // A coarse test, one day wider at each end, that keeps the cast to long long within range. The
  // exact test follows once rounding has settled the day.
  if (!(dt > double(kFirstDay - 1) && dt < double(kLastDay + 2))) return false;  // NaN included
  const double whole = std::trunc(dt);
  long long day = static_cast<long long>(whole);
  // The size of the fraction is the time of day on both sides of day 0: -1.25 gives day -1 and
  // 21600 seconds, 06:00.
  long long secs = static_cast<long long>(std::floor(std::fabs(dt - whole) * 86400.0 + 0.5));
  if (secs >= 86400) {
    // 24:00 is the start of the next day.
    ++day;
    secs -= 86400;
  }
  // Tested after the carry, so a time in the last half second of 9999-12-31, which rounds up to
  // the next day, is refused.
  if (day < kFirstDay || day > kLastDay) return false;
  const plat::detail::CivilDate c = CivilFromDays(day - kUnixEpochDay);
  f.year = int(c.year);
  f.month = c.month;
  f.day = c.day;
  f.hour = int(secs / 3600);
  f.minute = int(secs / 60 % 60);
  f.second = int(secs % 60);
  // Day 0, 1899-12-30, was a Saturday.
  f.dayOfWeek = int(((day % 7) + 7 + 6) % 7) + 1;
  f.dayOfYear = int(day - kUnixEpochDay - DaysFromCivil(c.year, 1, 1)) + 1;
  return true;
}

// The linear time of a DATE (days since 1899-12-30, negative before it).
double LinearFromDate(DATE dt) {
  // From day 0 on both forms agree. Before it the fraction's sign must be turned, since a DATE
  // there does not grow steadily with time: -1.25 has the whole day -1 and becomes -1 + 0.25 =
  // -0.75. Comparisons and sums work on this form.
  if (dt >= 0) return dt;
  const double day = std::ceil(dt);
  return day - (dt - day);
}

DATE DateFromLinear(double t) {
  // The inverse of LinearFromDate. floor finds the start of the day: -0.75 lies in day -1, a
  // quarter day in, and becomes -1 - 0.25 = -1.25.
  if (t >= 0) return t;
  const double day = std::floor(t);
  return day + (day - t);
}

// On false st is left as it was. Split has rounded to whole seconds, so the milliseconds are 0.
bool SystemTimeFromDate(DATE dt, SYSTEMTIME& st) {
  Fields f;
  if (!Split(dt, f)) return false;
  st.wYear = WORD(f.year);
  st.wMonth = WORD(f.month);
  st.wDayOfWeek = WORD(f.dayOfWeek - 1);
  st.wDay = WORD(f.day);
  st.wHour = WORD(f.hour);
  st.wMinute = WORD(f.minute);
  st.wSecond = WORD(f.second);
  st.wMilliseconds = 0;
  return true;
}

bool InRange(DATE dt) {
  Fields f;
  return Split(dt, f);
}

// SetDateTime sets the final status, so a local year outside 100 to 9999 also comes back invalid.
COleDateTime FromLocalTime(std::time_t t) {
  COleDateTime result;
  struct tm tm;
  if (!localtime_r(&t, &tm)) {
    result.SetStatus(COleDateTime::invalid);
    return result;
  }
  // A leap second is shown as the last second of its minute.
  result.SetDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                     tm.tm_sec > 59 ? 59 : tm.tm_sec);
  return result;
}

}  // namespace

// ---- COleDateTimeSpan ----

void COleDateTimeSpan::SetDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs) {
  // The parts are simply added up, with no range check: 0 days and 36 hours make 1.5 days, and
  // negative parts are allowed.
  m_span = lDays + nHours / 24.0 + nMins / 1440.0 + nSecs / 86400.0;
  m_status = valid;
}

long long COleDateTimeSpan::TotalSeconds() const {
  double s = m_span * 86400.0;
  // Rounds to the nearest second, halves away from zero, so that a span and its negative give
  // mirrored counts: 1.5 becomes 2 and -1.5 becomes -2. Without rounding, a fraction of a day
  // stored slightly too small would lose a second in the cast.
  s = s < 0 ? std::ceil(s - 0.5) : std::floor(s + 0.5);
  // Far beyond any span of dates; kept from overflowing the conversion.
  if (!(s > -9.2e18 && s < 9.2e18)) return s < 0 ? -9200000000000000000LL : 9200000000000000000LL;
  return static_cast<long long>(s);
}

// The totals and the parts below all divide this one rounded count, so they agree with each other.
// Integer division cuts toward zero: 36 hours give 1 total day and an hours part of 12, and -36
// hours give -1 and -12. The status is not looked at.
double COleDateTimeSpan::GetTotalDays() const { return double(TotalSeconds() / 86400); }
double COleDateTimeSpan::GetTotalHours() const { return double(TotalSeconds() / 3600); }
double COleDateTimeSpan::GetTotalMinutes() const { return double(TotalSeconds() / 60); }
double COleDateTimeSpan::GetTotalSeconds() const { return double(TotalSeconds()); }
LONG COleDateTimeSpan::GetDays() const { return LONG(TotalSeconds() / 86400); }
LONG COleDateTimeSpan::GetHours() const { return LONG(TotalSeconds() / 3600 % 24); }
LONG COleDateTimeSpan::GetMinutes() const { return LONG(TotalSeconds() / 60 % 60); }
LONG COleDateTimeSpan::GetSeconds() const { return LONG(TotalSeconds() % 60); }

// Two null spans are equal, but two invalid ones are not. Valid spans compare as exact doubles,
// without rounding to seconds.
bool COleDateTimeSpan::operator==(const COleDateTimeSpan& span) const {
  if (m_status != span.m_status) return false;
  if (m_status == valid) return m_span == span.m_span;
  return m_status == null;
}
// When either side is not valid, all four orderings are false, so !(a < b) does not mean a >= b.
bool COleDateTimeSpan::operator<(const COleDateTimeSpan& span) const {
  return m_status == valid && span.m_status == valid && m_span < span.m_span;
}
bool COleDateTimeSpan::operator>(const COleDateTimeSpan& span) const {
  return m_status == valid && span.m_status == valid && m_span > span.m_span;
}
bool COleDateTimeSpan::operator<=(const COleDateTimeSpan& span) const {
  return m_status == valid && span.m_status == valid && m_span <= span.m_span;
}
bool COleDateTimeSpan::operator>=(const COleDateTimeSpan& span) const {
  return m_status == valid && span.m_status == valid && m_span >= span.m_span;
}

namespace {

// A result carrying the status of an operand that is not valid (null first).
template <class T, class U>
bool PassStatus(const T& a, const U& b, T& result) {
  // The statuses are compared as numbers because T and U may be different classes, each with its
  // own status type. 2 is null, 0 is valid, and anything else passes on as 1, invalid. On false
  // the result is untouched and the caller computes it.
  if (int(a.m_status) == 2 || int(b.m_status) == 2) {
    result.m_status = static_cast<decltype(result.m_status)>(2);
    return true;
  }
  if (int(a.m_status) != 0 || int(b.m_status) != 0) {
    result.m_status = static_cast<decltype(result.m_status)>(1);
    return true;
  }
  return false;
}

}  // namespace

COleDateTimeSpan COleDateTimeSpan::operator+(const COleDateTimeSpan& span) const {
  COleDateTimeSpan r;
  if (PassStatus(*this, span, r)) return r;
  return COleDateTimeSpan(m_span + span.m_span);
}
COleDateTimeSpan COleDateTimeSpan::operator-(const COleDateTimeSpan& span) const {
  COleDateTimeSpan r;
  if (PassStatus(*this, span, r)) return r;
  return COleDateTimeSpan(m_span - span.m_span);
}
// Here and in the scaling operators below, the copy carries over a status that is not valid, and
// only a valid span is changed.
COleDateTimeSpan COleDateTimeSpan::operator-() const {
  COleDateTimeSpan r(*this);
  if (m_status == valid) r.m_span = -m_span;
  return r;
}
COleDateTimeSpan COleDateTimeSpan::operator*(double dFactor) const {
  COleDateTimeSpan r(*this);
  if (m_status == valid) r.m_span = m_span * dFactor;
  return r;
}
COleDateTimeSpan COleDateTimeSpan::operator/(double dDivisor) const {
  COleDateTimeSpan r(*this);
  if (m_status != valid) return r;
  // Dividing by zero gives an invalid span instead of an infinite one.
  if (dDivisor == 0) {
    r.m_status = invalid;
    return r;
  }
  r.m_span = m_span / dDivisor;
  return r;
}

// ---- COleDateTime ----

COleDateTime COleDateTime::GetCurrentTime() {
  // Every event and every stored row is stamped with this, many times a
  // second: the local time of the second last asked on the thread is used
  // again while the second and the computer's zone stay the same, in place
  // of the library's conversion each time. A zone that changes meanwhile
  // has another generation at the next call, so a kept time is never given
  // under a zone other than its own.
  struct SKept {
    // Keeps the first call on a thread from taking the zeros below for a stored time.
    bool held = false;
    std::time_t second = 0;
    ULONGLONG zone = 0;
    COleDateTime local;
  };
  // One per thread, so no lock is needed.
  thread_local SKept kept;
  const std::time_t now = std::time(nullptr);
  // Read before the conversion: if the zone changes in between, the result is stored under the
  // older generation and the next call converts again.
  const ULONGLONG zone = GetComputerZoneGeneration();
  if (kept.held && kept.second == now && kept.zone == zone) return kept.local;
  kept.local = FromLocalTime(now);
  kept.second = now;
  kept.zone = zone;
  kept.held = true;
  return kept.local;
}

// m_dt keeps the given number even when it is out of range; the status alone tells whether it may
// be used.
COleDateTime::COleDateTime(DATE dtSrc) : m_dt(dtSrc), m_status(InRange(dtSrc) ? valid : invalid) {}

COleDateTime::COleDateTime(__time64_t timeSrc) : COleDateTime(FromLocalTime(static_cast<std::time_t>(timeSrc))) {}

COleDateTime::COleDateTime(std::time_t timeSrc) : COleDateTime(FromLocalTime(timeSrc)) {}

// SetDateTime replaces the status set here. wDayOfWeek and wMilliseconds are ignored, and refused
// fields leave m_dt at 0.
COleDateTime::COleDateTime(const SYSTEMTIME& st) : m_dt(0), m_status(valid) {
  SetDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

COleDateTime::COleDateTime(const FILETIME& ft) : COleDateTime() {
  // FILETIME counts units of 100 ns, so dividing by 10000000 gives whole seconds and drops the
  // rest. The cast to signed comes before the subtraction so that times before 1970 turn negative.
  const unsigned long long ticks = (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  *this = FromLocalTime(static_cast<std::time_t>(static_cast<long long>(ticks / 10000000ULL) - kFileTimeToUnix));
}

// Refused fields change only the status; m_dt keeps its earlier value. The new status is also the
// return value.
int COleDateTime::SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec) {
  if (!FieldsValid(nYear, nMonth, nDay, nHour, nMin, nSec)) {
    m_status = invalid;
    return m_status;
  }
  m_dt = DateFromFields(nYear, nMonth, nDay, nHour, nMin, nSec);
  m_status = valid;
  return m_status;
}

bool COleDateTime::GetAsSystemTime(SYSTEMTIME& st) const {
  return m_status == valid && SystemTimeFromDate(m_dt, st);
}

// Works on a bare DATE, with no status to consult; the pointer is tested before it is
// dereferenced.
INT VariantTimeToSystemTime(DOUBLE vtime, LPSYSTEMTIME lpSystemTime) {
  return lpSystemTime && SystemTimeFromDate(vtime, *lpSystemTime) ? TRUE : FALSE;
}

CString COleDateTime::Format(LPCTSTR pFormat) const {
  // Null gives an empty string, while invalid gives a fixed text, as does a date that Split
  // refuses.
  if (m_status == null) return CString();
  Fields f;
  if (m_status != valid || !Split(m_dt, f)) return CString(u"Invalid DateTime");
  std::tm t{};
  t.tm_year = f.year - 1900;
  t.tm_mon = f.month - 1;
  t.tm_mday = f.day;
  t.tm_hour = f.hour;
  t.tm_min = f.minute;
  t.tm_sec = f.second;
  t.tm_wday = f.dayOfWeek - 1;
  t.tm_yday = f.dayOfYear - 1;
  // Whether daylight saving applied is not known from a DATE, and -1 says so.
  t.tm_isdst = -1;
  char16_t text[256];
  // The text can hold 255 characters and the terminator. For a longer result, or a conversion
  // wcsftime refuses, the length is 0 and the string comes back empty.
  const size_t length = wcsftime(text, sizeof text / sizeof text[0], pFormat ? pFormat : u"", &t);
  return CString(text, static_cast<int>(length));
}

// Each getter splits the date anew with the same rounding to the nearest second, so the fields fit
// together: a time just short of midnight reads as 0 hours on the next day in all of them. A date
// that is not valid gives error.
#define ORV_DATE_FIELD(name, member)                       \
  int COleDateTime::name() const {                         \
    Fields f;                                              \
    if (m_status != valid || !Split(m_dt, f)) return error; \
    return f.member;                                       \
  }
ORV_DATE_FIELD(GetYear, year)
ORV_DATE_FIELD(GetMonth, month)
ORV_DATE_FIELD(GetDay, day)
ORV_DATE_FIELD(GetHour, hour)
ORV_DATE_FIELD(GetMinute, minute)
ORV_DATE_FIELD(GetSecond, second)
ORV_DATE_FIELD(GetDayOfWeek, dayOfWeek)
ORV_DATE_FIELD(GetDayOfYear, dayOfYear)
#undef ORV_DATE_FIELD

bool COleDateTime::operator==(const COleDateTime& date) const {
  // The same rule as for spans: null equals null, invalid equals nothing. The stored numbers are
  // compared exactly, so dates less than a second apart differ even if they format alike.
  if (m_status != date.m_status) return false;
  if (m_status == valid) return m_dt == date.m_dt;
  return m_status == null;
}
// The raw numbers would order times within a day before 1899-12-30 backwards: 06:00 on the 29th is
// -1.25, below midnight's -1.0, though it is later. The linear values, -0.75 and -1.0, order
// rightly.
bool COleDateTime::operator<(const COleDateTime& date) const {
  return m_status == valid && date.m_status == valid && LinearFromDate(m_dt) < LinearFromDate(date.m_dt);
}
bool COleDateTime::operator>(const COleDateTime& date) const {
  return m_status == valid && date.m_status == valid && LinearFromDate(m_dt) > LinearFromDate(date.m_dt);
}
bool COleDateTime::operator<=(const COleDateTime& date) const {
  return m_status == valid && date.m_status == valid && LinearFromDate(m_dt) <= LinearFromDate(date.m_dt);
}
bool COleDateTime::operator>=(const COleDateTime& date) const {
  return m_status == valid && date.m_status == valid && LinearFromDate(m_dt) >= LinearFromDate(date.m_dt);
}

// The sum is made in linear time and turned back. Adding 12 hours to -1.25 gives -0.75 + 0.5 =
// -0.25, which becomes -1.75, 18:00 on the same day. The constructor then checks the range, so a
// sum beyond the dates comes back invalid.
COleDateTime COleDateTime::operator+(const COleDateTimeSpan& dateSpan) const {
  COleDateTime r;
  if (PassStatus(*this, dateSpan, r)) return r;
  return COleDateTime(DateFromLinear(LinearFromDate(m_dt) + dateSpan.m_span));
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& dateSpan) const {
  COleDateTime r;
  if (PassStatus(*this, dateSpan, r)) return r;
  return COleDateTime(DateFromLinear(LinearFromDate(m_dt) - dateSpan.m_span));
}

// Null wins over invalid here too. Between valid dates the result is in days: 1899-12-30 00:00
// less 1899-12-29 06:00 is 0 - (-0.75) = 0.75, or 18 hours.
COleDateTimeSpan COleDateTime::operator-(const COleDateTime& date) const {
  COleDateTimeSpan r;
  if (m_status == null || date.m_status == null) {
    r.m_status = COleDateTimeSpan::null;
    return r;
  }
  if (m_status != valid || date.m_status != valid) {
    r.m_status = COleDateTimeSpan::invalid;
    return r;
  }
  return COleDateTimeSpan(LinearFromDate(m_dt) - LinearFromDate(date.m_dt));
}
