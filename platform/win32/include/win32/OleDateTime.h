#pragma once
// OLE's DATE and ATL's COleDateTime and COleDateTimeSpan.
//
// A DATE counts days since 1899-12-30 00:00; its fraction is the time of
// day. For a negative DATE the fraction still counts forward from the start
// of the day: -1.25 is 1899-12-29 06:00 (not 18:00), and -0.25 is the same
// moment as 0.25. Dates run from 0100-01-01 to 9999-12-31. Splitting a DATE
// into fields rounds to the nearest second (half a second up). Ordering and
// arithmetic work on the linear time behind the DATE values.
// Status values are stored by the binary stream: valid 0, invalid 1, null 2.
// Text formatting and parsing come with the locale layer.
#include <ctime>

#include "win32/Export.h"
#include "win32/SystemTime.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

typedef double DATE;
typedef long long __time64_t;

class WIN32P_API COleDateTimeSpan {
 public:
  enum DateTimeSpanStatus { valid = 0, invalid = 1, null = 2 };

  COleDateTimeSpan() : m_span(0), m_status(valid) {}
  COleDateTimeSpan(double dblSpanSrc) : m_span(dblSpanSrc), m_status(valid) {}
  COleDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs) { SetDateTimeSpan(lDays, nHours, nMins, nSecs); }

  void SetDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs);
  DateTimeSpanStatus GetStatus() const { return m_status; }
  void SetStatus(DateTimeSpanStatus status) { m_status = status; }

  // Whole units of the span rounded to the nearest second, towards zero:
  // 3 days 1:05:12 has 73 total hours. A negative span has negative parts.
  double GetTotalDays() const;
  double GetTotalHours() const;
  double GetTotalMinutes() const;
  double GetTotalSeconds() const;
  LONG GetDays() const;
  LONG GetHours() const;    // 0 to 23
  LONG GetMinutes() const;  // 0 to 59
  LONG GetSeconds() const;  // 0 to 59

  explicit operator double() const { return m_span; }
  COleDateTimeSpan& operator=(double dblSpanSrc) {
    m_span = dblSpanSrc;
    m_status = valid;
    return *this;
  }

  bool operator==(const COleDateTimeSpan& span) const;
  bool operator!=(const COleDateTimeSpan& span) const { return !(*this == span); }
  // Only valid spans are ordered; anything else compares false.
  bool operator<(const COleDateTimeSpan& span) const;
  bool operator>(const COleDateTimeSpan& span) const;
  bool operator<=(const COleDateTimeSpan& span) const;
  bool operator>=(const COleDateTimeSpan& span) const;

  // A null operand gives a null result, else an invalid one an invalid result.
  COleDateTimeSpan operator+(const COleDateTimeSpan& span) const;
  COleDateTimeSpan operator-(const COleDateTimeSpan& span) const;
  COleDateTimeSpan operator-() const;
  COleDateTimeSpan operator*(double dFactor) const;
  COleDateTimeSpan operator/(double dDivisor) const;
  COleDateTimeSpan& operator+=(const COleDateTimeSpan& span) { return *this = *this + span; }
  COleDateTimeSpan& operator-=(const COleDateTimeSpan& span) { return *this = *this - span; }

  double m_span;
  DateTimeSpanStatus m_status;

 private:
  long long TotalSeconds() const;
};

class WIN32P_API COleDateTime {
 public:
  enum DateTimeStatus { error = -1, valid = 0, invalid = 1, null = 2 };

  // The local time now, to the second.
  static COleDateTime GetCurrentTime();

  COleDateTime() : m_dt(0), m_status(valid) {}
  // A DATE outside the range of dates (or not a number) is invalid.
  COleDateTime(DATE dtSrc);
  // A time_t is converted to local time.
  COleDateTime(__time64_t timeSrc);
  COleDateTime(std::time_t timeSrc);
  // The milliseconds and the day of the week are ignored.
  COleDateTime(const SYSTEMTIME& systimeSrc);
  // UTC converted to local time (to the second), as ATL does.
  COleDateTime(const FILETIME& filetimeSrc);
  COleDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec) {
    SetDateTime(nYear, nMonth, nDay, nHour, nMin, nSec);
  }

  COleDateTime& operator=(DATE dtSrc) { return *this = COleDateTime(dtSrc); }
  COleDateTime& operator=(__time64_t timeSrc) { return *this = COleDateTime(timeSrc); }
  COleDateTime& operator=(std::time_t timeSrc) { return *this = COleDateTime(timeSrc); }
  COleDateTime& operator=(const SYSTEMTIME& systimeSrc) { return *this = COleDateTime(systimeSrc); }
  COleDateTime& operator=(const FILETIME& filetimeSrc) { return *this = COleDateTime(filetimeSrc); }
  operator DATE() const { return m_dt; }

  DateTimeStatus GetStatus() const { return m_status; }
  void SetStatus(DateTimeStatus status) { m_status = status; }

  // 0 (valid) or 1 (invalid): fields outside their ranges (a year before 100
  // or after 9999, February 30, 24:00) make the value invalid and leave its DATE.
  int SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec);
  int SetDate(int nYear, int nMonth, int nDay) { return SetDateTime(nYear, nMonth, nDay, 0, 0, 0); }
  // The date becomes 1899-12-30 (DATE 0 plus the time).
  int SetTime(int nHour, int nMin, int nSec) { return SetDateTime(1899, 12, 30, nHour, nMin, nSec); }

  // False for a value that is not valid.
  bool GetAsSystemTime(SYSTEMTIME& sysTime) const;
  // Each gives -1 (error) for a value that is not valid.
  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetDayOfWeek() const;  // 1 = Sunday
  int GetDayOfYear() const;  // 1 = January 1st

  // The value through a strftime picture ("%Y:%m:%d %H:%M:%S"): the empty
  // text for a null value, "Invalid DateTime" for one that is not valid.
  CString Format(LPCTSTR pFormat) const;

  // Equal: the same status and, when valid, the same DATE (two nulls are equal,
  // two invalids are not). Only valid values are ordered.
  bool operator==(const COleDateTime& date) const;
  bool operator!=(const COleDateTime& date) const { return !(*this == date); }
  bool operator<(const COleDateTime& date) const;
  bool operator>(const COleDateTime& date) const;
  bool operator<=(const COleDateTime& date) const;
  bool operator>=(const COleDateTime& date) const;

  // A null operand gives null, else an invalid one invalid; a result outside
  // the range of dates is invalid.
  COleDateTime operator+(const COleDateTimeSpan& dateSpan) const;
  COleDateTime operator-(const COleDateTimeSpan& dateSpan) const;
  COleDateTime& operator+=(const COleDateTimeSpan& dateSpan) { return *this = *this + dateSpan; }
  COleDateTime& operator-=(const COleDateTimeSpan& dateSpan) { return *this = *this - dateSpan; }
  COleDateTimeSpan operator-(const COleDateTime& date) const;

  DATE m_dt;
  DateTimeStatus m_status;
};
