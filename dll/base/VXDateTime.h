#pragma once
// A date or time known only in part or only roughly: a full date and time, a
// date, a time, a month of a year, a year, a century or a free period text
// ("summer 1968"), with flags saying which parts are known and whether the
// value is approximate. Converts to COleDateTime where that makes sense,
// shows itself in the user's locale, orders, and streams through CRKFile.
#include "base/RKLibExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class COleDateTime;
class CRKFile;

class RKLIB_API VXDateTime {
 public:
  enum EFlags : DWORD {
    DTFraction = 0x00001,
    DTSecond = 0x00002,
    DTMinute = 0x00004,
    DTHour = 0x00008,
    DTDay = 0x00010,
    DTMonth = 0x00020,
    DTWeek = 0x00040,
    DTQuarter = 0x00080,
    DTHalf = 0x00100,
    DTYear = 0x00200,
    DTCentury = 0x00400,
    DTPeriod = 0x00800,
    DTEmpty = 0x10000,
    DTApproximate = 0x40000,

    DTDate = DTDay | DTMonth | DTQuarter | DTHalf | DTYear | DTCentury | DTPeriod,  // 0xFB0
    DTDateTime = DTDate | DTHour | DTMinute | DTSecond,                             // 0xFBE
    DTTime = DTHour | DTMinute | DTSecond,                                          // 0xE
    DTMonthYear = DTMonth | DTYear,                                                 // 0x220
  };

  struct RKLIB_API SData {
    SData();
    void Clear();

    DWORD flags;
    BYTE fraction;  // the caller's fraction of the second
    BYTE second;
    BYTE minute;
    BYTE hour;
    BYTE day;
    BYTE month;
    BYTE week;      // ISO 8601 week of the date, 0 when there is none
    BYTE quarter;   // 1..4
    BYTE half;      // 1..2
    LONG year;
    LONG century;   // (year + 99) / 100 unless set on its own
    CString period;
    double value;   // days since 1899-12-30 (a COleDateTime's value without its status)
  };

  VXDateTime();
  VXDateTime(const VXDateTime&) = default;
  VXDateTime& operator=(const VXDateTime&) = default;
  virtual ~VXDateTime();

  SData& Data() { return m_data; }
  const SData& Data() const { return m_data; }

  // Each setter replaces the whole record.
  void SetYear(LONG year);
  void SetMonthYear(BYTE month, LONG year);  // month 0 becomes 1, above 12 becomes 12
  void SetCentury(LONG century);
  void SetPeriod(const CString& period);
  void SetDate(LONG year, BYTE month, BYTE day);
  void SetDateTime(LONG year, BYTE month, BYTE day, BYTE hour, BYTE minute, BYTE second, BYTE fraction = 0,
                   bool approximate = false);
  void SetTime(BYTE hour, BYTE minute, BYTE second, BYTE fraction = 0, bool approximate = false);
  // False for an invalid or null value, which leaves the record empty.
  bool SetDateTime(const COleDateTime& dt, bool approximate = false);
  bool SetDate(const COleDateTime& dt, bool approximate = false);
  bool SetTime(const COleDateTime& dt, bool approximate = false);

  bool GetDate(COleDateTime& dt) const;
  bool GetDateTime(COleDateTime& dt) const;
  bool GetTime(COleDateTime& dt) const;

  bool IsApproximate() const;

  // The value in the user's locale ("3/4/2021", "1 2021", "2nd 2021",
  // "21st century", ...); "" for an empty value.
  virtual CString ToString() const;

  // A strict weak ordering: by kind (date and time, date, time, month of a
  // year, year, century, period, anything else), then by value within the kind.
  bool operator<(const VXDateTime& other) const;

 private:
  SData m_data;
};

// Version word 1, the flags, the nine bytes (week before month), year,
// century and the period text; the double value is not stored.
RKLIB_API CRKFile& operator<<(CRKFile& file, const VXDateTime& value);
RKLIB_API CRKFile& operator>>(CRKFile& file, VXDateTime& value);
