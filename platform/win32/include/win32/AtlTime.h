#pragma once
// ATL's CTime: seconds since 1970-01-01 00:00 UTC (negative before), whose
// fields are read in local time (the TZ setting of the process).
#include <ctime>

#include "win32/Export.h"
#include "win32/SystemTime.h"
#include "win32/WinTypes.h"

typedef long long __time64_t;

class WIN32P_API CTime {
 public:
  static CTime GetCurrentTime();

  CTime() : m_time(0) {}
  CTime(__time64_t time) : m_time(time) {}
  // Local time; nDST < 0 lets the system decide whether daylight saving is
  // in force, 0 says standard time, > 0 daylight time. A date that the C
  // library cannot convert gives -1.
  CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST = -1);
  // Local time as in the constructor above; a year before 1900 gives the time 0.
  CTime(const SYSTEMTIME& st, int nDST = -1);
  // The same instant as the UTC file time (seconds rounded down); nDST is
  // not needed for an instant and is ignored.
  CTime(const FILETIME& ft, int nDST = -1);

  __time64_t GetTime() const { return m_time; }
  // Null when the time has no broken-down form.
  struct tm* GetLocalTm(struct tm* ptm) const;
  struct tm* GetGmtTm(struct tm* ptm) const;
  // Local fields; false when there are none. Milliseconds are 0.
  bool GetAsSystemTime(SYSTEMTIME& st) const;

  // Local fields (0 when the time cannot be broken down). Day of week: 1 = Sunday.
  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetDayOfWeek() const;

  bool operator==(CTime t) const { return m_time == t.m_time; }
  bool operator!=(CTime t) const { return m_time != t.m_time; }
  bool operator<(CTime t) const { return m_time < t.m_time; }
  bool operator>(CTime t) const { return m_time > t.m_time; }
  bool operator<=(CTime t) const { return m_time <= t.m_time; }
  bool operator>=(CTime t) const { return m_time >= t.m_time; }

 private:
  __time64_t m_time;
};
