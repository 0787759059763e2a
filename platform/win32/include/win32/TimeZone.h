#pragma once
// Win32 system time, file times and time zones.
//
// The computer's zone is the C library's (TZ, else /etc/localtime), read at
// its first use and again by ResetComputerZone or a tzset that sets up
// another zone; a conversion reads no environment variable. Conversions without a zone argument use the offset in
// force at the instant converted; FileTimeToLocalFileTime and
// LocalFileTimeToFileTime use the offset in force now, as Windows does.
#include "win32/Export.h"
#include "win32/SystemTime.h"
#include "win32/WinTypes.h"

typedef struct _TIME_ZONE_INFORMATION {
  LONG Bias;  // minutes, UTC = local time + Bias
  WCHAR StandardName[32];
  SYSTEMTIME StandardDate;  // start of standard time, in local daylight time
  LONG StandardBias;
  WCHAR DaylightName[32];
  SYSTEMTIME DaylightDate;  // start of daylight time, in local standard time
  LONG DaylightBias;
} TIME_ZONE_INFORMATION, *PTIME_ZONE_INFORMATION, *LPTIME_ZONE_INFORMATION;

#define TIME_ZONE_ID_INVALID ((DWORD)0xFFFFFFFF)
#define TIME_ZONE_ID_UNKNOWN 0
#define TIME_ZONE_ID_STANDARD 1
#define TIME_ZONE_ID_DAYLIGHT 2

// The computer's zone: Bias from its standard offset; for a zone with
// daylight saving, DaylightBias and the transition dates of the current
// year in the "day-in-month" form (wYear 0, wMonth, wDayOfWeek, wDay = week
// 1..5, 5 the last). Names are the zone's abbreviations ("CET", "CEST").
// Returns TIME_ZONE_ID_UNKNOWN for a zone without daylight saving, else
// TIME_ZONE_ID_STANDARD or TIME_ZONE_ID_DAYLIGHT for the time now.
WIN32P_API DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION lpTimeZoneInformation);

// A null zone is the computer's, with the offset in force at that instant.
// A local time that is repeated or skipped by a change counts as daylight time.
WIN32P_API BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* lpTimeZoneInformation,
                                                const SYSTEMTIME* lpUniversalTime, LPSYSTEMTIME lpLocalTime);
WIN32P_API BOOL TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* lpTimeZoneInformation,
                                                const SYSTEMTIME* lpLocalTime, LPSYSTEMTIME lpUniversalTime);

// Not in Windows: a number that stays the same while the computer's zone, as
// the conversions without a zone see it, stays the same, and changes when
// it may have changed (ResetComputerZone, the C library's zone set up again
// differently). It sets the zone up as those conversions do, so
// their results for the same inputs may be kept under it.
WIN32P_API ULONGLONG GetComputerZoneGeneration();

// Not in Windows: sets the computer's zone up again from TZ (else
// /etc/localtime) now, for every thread. It reads the environment: call it
// on the thread that changed TZ, while no other thread changes variables.
WIN32P_API void ResetComputerZone();

WIN32P_API void GetSystemTime(LPSYSTEMTIME lpSystemTime);
WIN32P_API void GetLocalTime(LPSYSTEMTIME lpSystemTime);
WIN32P_API void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);

// Fields checked as Windows checks them (years 1601..30827, wDayOfWeek
// ignored); FileTimeToSystemTime computes wDayOfWeek.
WIN32P_API BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);
WIN32P_API BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);
WIN32P_API BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime);
WIN32P_API BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime);
