#pragma once
// The process-wide date and time service: the system's two machine formats
// (ISO 8601 and the EXIF "YYYY:MM:DD HH:MM:SS" form), dates and times typed
// in the user's locale, local time <-> UTC, today/yesterday, ISO 8601 week
// numbers, and, through the locale formatter it owns, file sizes and numbers.
// Almost everything is static; the member operations go through Instance().
#include "base/RKLibExport.h"
#include "base/VXNLSLocale.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CTime;

class RKLIB_API VXNLS {
 public:
  // The result of the free-text parsers.
  struct RKLIB_API SDateTime {
    enum EFlags : DWORD { HasFraction = 1, HasTimeZone = 2 };
    SDateTime();
    // Status invalid, zone, fraction and flags 0 (the date value is kept).
    void Reset();

    COleDateTime dt;
    SHORT tzHours = 0;    // negative for a zone introduced by "-"
    SHORT tzMinutes = 0;
    LONG fraction = 0;    // the digits after the time's "." as an integer (.25 gives 25)
    DWORD flags = 0;
  };

  enum ERelDateSpecifier { RelToday = 0, RelYesterday = 1, RelOther = 2 };

  VXNLS();
  VXNLS(const VXNLS& other);
  VXNLS& operator=(const VXNLS& other);
  virtual ~VXNLS();

  static VXNLS& Instance() { return theInstance; }
  VXNLSLocale& Formatter() { return m_formatter; }
  const VXNLSLocale& Formatter() const { return m_formatter; }

  // ISO 8601: "2021-03-04", "2021-03-04T10:11:12.0Z", "10:11:12.0+02:00".
  // An invalid date is written "Invalid DateTime", a null one as "" (the zone
  // suffix still follows).
  static CString FormatDateISO8601(const COleDateTime& dt);
  static CString FormatDateTimeISO8601(const COleDateTime& dt, signed char tzHours = 0, signed char tzMinutes = 0);
  static CString FormatTimeISO8601(const COleDateTime& dt, signed char tzHours = 0, signed char tzMinutes = 0);
  // EXIF: "2021:03:04", "2021:03:04 10:11:12", with ".hh" hundredths when
  // there are any (or when forced) and a zone only when it is not zero.
  static CString FormatEXIFDate(const COleDateTime& dt);
  static CString FormatEXIFDateTime(const COleDateTime& dt, signed char tzHours = 0, signed char tzMinutes = 0,
                                    LONG hundredths = 0, bool forceHundredths = false);
  static CString FormatEXIFTime(const COleDateTime& dt, signed char tzHours = 0, signed char tzMinutes = 0,
                                LONG hundredths = 0, bool forceHundredths = false);

  // ISO 8601 readers; the zone is returned, not applied. Invalid status on
  // failure. The time alone lies on 1899-12-30.
  static COleDateTime ParseDateISO8601(const CString& text);
  static COleDateTime ParseDateTimeISO8601(const CString& text, signed char& tzHours, signed char& tzMinutes);
  static COleDateTime ParseTimeISO8601(const CString& text, signed char& tzHours, signed char& tzMinutes);

  // Dates and times as the user types them in the user's locale.
  static bool ParseFreeTextDate(const CString& text, SDateTime& result);
  static bool ParseFreeTextTime(const CString& text, SDateTime& result);
  static bool ParseFreeTextDateTime(const CString& text, SDateTime& result);

  // The ISO 8601 week (1..53); 0 when the date is no Gregorian date of the
  // years 1400..9999. A CTime counts by its local date.
  static int GetISO8601Week(const COleDateTime& dt);
  static int GetISO8601Week(const CTime& t);

  static ERelDateSpecifier GetRelDate(const COleDateTime& dt);

  // With the offset in force at that very instant (daylight saving of that
  // date). Invalid and null values, and dates the platform cannot convert
  // (before 1601), come back unchanged; seconds are kept, milliseconds are not.
  static COleDateTime LocalDateTimeToUTC(const COleDateTime& dt);
  static COleDateTime UTCDateTimeToLocal(const COleDateTime& dt);

  // The value built from the six numbers, valid only when they name a real
  // date and time of the years 100..9999 (2023-02-30 is invalid, never rolled over).
  static COleDateTime MakeDateTime(int year, int month, int day, int hour, int minute, int second);

  // "1 Byte", "1,023 Bytes", "1.00 KB", "5,120.00 GB" in the user's locale.
  CString FormatFileSize(ULONGLONG bytes) const;

  // The text read in the locale by the formatter's parser of that width;
  // false only when the parser fails outright (a text that is no number
  // stores 0 and gives true).
  bool ParseNumber(LPCTSTR text, LONG& value, LCID lcid = LOCALE_USER_DEFAULT) const;
  bool ParseNumber(LPCTSTR text, DWORD& value, LCID lcid = LOCALE_USER_DEFAULT) const;
  bool ParseNumber(LPCTSTR text, double& value, LCID lcid = LOCALE_USER_DEFAULT) const;
  bool ParseNumber(LPCTSTR text, __int64& value, LCID lcid = LOCALE_USER_DEFAULT) const;
  bool ParseNumber(LPCTSTR text, unsigned __int64& value, LCID lcid = LOCALE_USER_DEFAULT) const;

 protected:
  // The one instance, defined in RKLibInit.cpp before the locale terms.
  static VXNLS theInstance;

 private:
  VXNLSLocale m_formatter;
};
