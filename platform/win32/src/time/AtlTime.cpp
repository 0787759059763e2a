/*
 * Converts between CTime's count of seconds since 1970, held in m_time, and calendar fields in the
 * computer's local zone. The field and SYSTEMTIME constructors go in through FromLocalFields and
 * mktime, while a FILETIME is converted by arithmetic alone. On the way out, the getters and
 * GetAsSystemTime go through GetLocalTm; GetGmtTm is the UTC counterpart.
 */
#include "win32/AtlTime.h"

namespace {

__time64_t FromLocalFields(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST) {
  struct tm t {};
  t.tm_year = nYear - 1900;
  t.tm_mon = nMonth - 1;
  t.tm_mday = nDay;
  t.tm_hour = nHour;
  t.tm_min = nMin;
  t.tm_sec = nSec;
  // A negative nDST lets mktime work out whether daylight saving applied on that date; zero or a
  // positive value states it.
  t.tm_isdst = nDST < 0 ? -1 : (nDST > 0 ? 1 : 0);
  return static_cast<__time64_t>(std::mktime(&t));
}

}  // namespace

CTime CTime::GetCurrentTime() { return CTime(static_cast<__time64_t>(std::time(nullptr))); }

CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST)
    : m_time(FromLocalFields(nYear, nMonth, nDay, nHour, nMin, nSec, nDST)) {}

CTime::CTime(const SYSTEMTIME& st, int nDST) : m_time(0) {
  // A year below 1900, such as that of a zeroed SYSTEMTIME, leaves the time at 0. Milliseconds are
  // dropped.
  if (st.wYear >= 1900) m_time = FromLocalFields(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, nDST);
}

// Both are instants: the seconds are counted over directly. Going through
// a local file time would apply today's daylight-saving offset to the date.
CTime::CTime(const FILETIME& ft, int /*nDST*/) {
  const unsigned long long ticks = (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  constexpr long long kEpochTicks = 116444736000000000LL;  // 1601-01-01 to 1970-01-01
  constexpr long long kTicksPerSecond = 10000000LL;
  const unsigned long long epoch = kEpochTicks, perSecond = kTicksPerSecond;
  // The subtraction is unsigned, so each branch takes the smaller from the larger. Before 1970 the
  // division rounds up and is then negated, which rounds toward the past: one tick before the
  // epoch gives -1, not 0.
  if (ticks >= epoch)
    m_time = static_cast<__time64_t>((ticks - epoch) / perSecond);
  else
    m_time = -static_cast<__time64_t>((epoch - ticks + perSecond - 1) / perSecond);
}

struct tm* CTime::GetLocalTm(struct tm* ptm) const {
  if (!ptm) return nullptr;
  const std::time_t t = static_cast<std::time_t>(m_time);
  return localtime_r(&t, ptm);
}

struct tm* CTime::GetGmtTm(struct tm* ptm) const {
  if (!ptm) return nullptr;
  const std::time_t t = static_cast<std::time_t>(m_time);
  return gmtime_r(&t, ptm);
}

bool CTime::GetAsSystemTime(SYSTEMTIME& st) const {
  struct tm t {};
  // These are the years a SYSTEMTIME can hold; outside them st is left untouched.
  if (!GetLocalTm(&t) || t.tm_year + 1900 < 1601 || t.tm_year + 1900 > 30827) return false;
  st.wYear = static_cast<WORD>(t.tm_year + 1900);
  st.wMonth = static_cast<WORD>(t.tm_mon + 1);
  st.wDayOfWeek = static_cast<WORD>(t.tm_wday);
  st.wDay = static_cast<WORD>(t.tm_mday);
  st.wHour = static_cast<WORD>(t.tm_hour);
  st.wMinute = static_cast<WORD>(t.tm_min);
  // A leap second, 60 in struct tm, is given as 59.
  st.wSecond = static_cast<WORD>(t.tm_sec > 59 ? 59 : t.tm_sec);
  st.wMilliseconds = 0;
  return true;
}

namespace {
// A time that localtime_r cannot convert yields 0 for the field.
int LocalField(const CTime& time, int (*pick)(const struct tm&)) {
  struct tm t {};
  return time.GetLocalTm(&t) ? pick(t) : 0;
}
}  // namespace

int CTime::GetYear() const { return LocalField(*this, [](const struct tm& t) { return t.tm_year + 1900; }); }
int CTime::GetMonth() const { return LocalField(*this, [](const struct tm& t) { return t.tm_mon + 1; }); }
int CTime::GetDay() const { return LocalField(*this, [](const struct tm& t) { return t.tm_mday; }); }
int CTime::GetHour() const { return LocalField(*this, [](const struct tm& t) { return t.tm_hour; }); }
int CTime::GetMinute() const { return LocalField(*this, [](const struct tm& t) { return t.tm_min; }); }
int CTime::GetSecond() const { return LocalField(*this, [](const struct tm& t) { return t.tm_sec; }); }
// tm_wday counts from 0, so Sunday becomes 1 and Saturday 7.
int CTime::GetDayOfWeek() const { return LocalField(*this, [](const struct tm& t) { return t.tm_wday + 1; }); }
