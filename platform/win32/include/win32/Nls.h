#pragma once
// National-language support: Win32 locale ids (LCIDs), locale information,
// number, currency, date and time formatting as Windows answers them.
// Locale ids stay Windows LCIDs. LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT
// and LOCALE_NEUTRAL stand for the user's locale as a Linux program has it,
// from the variables the process read at its start: GetUserDefaultLCID is
// LC_ALL, else LANG; their numbers follow LC_NUMERIC, their money
// LC_MONETARY, their dates, times and day and month names LC_TIME (each
// LC_ALL, else its own variable, else LANG). The C locale, an unset one
// and one without data here are the default English form (en-US); the C
// locale's dates and times are ISO 8601 ("2024-12-31", "23:59:59").
#include <string>
#include <vector>

#include "win32/Export.h"
#include "win32/SystemTime.h"
#include "win32/WinError.h"
#include "win32/WinTypes.h"

typedef DWORD LCID;
typedef DWORD LCTYPE;
typedef WORD LANGID;
typedef LCID* PLCID;

// ---- language and locale ids -------------------------------------------------
#define MAKELANGID(p, s) ((WORD)((((WORD)(s)) << 10) | (WORD)(p)))
#define PRIMARYLANGID(lgid) ((WORD)(lgid) & 0x3ff)
#define SUBLANGID(lgid) ((WORD)(lgid) >> 10)
#define MAKELCID(lgid, srtid) ((DWORD)((((DWORD)((WORD)(srtid))) << 16) | ((DWORD)((WORD)(lgid)))))
#define MAKESORTLCID(lgid, srtid, ver) ((DWORD)((MAKELCID(lgid, srtid)) | (((DWORD)((WORD)(ver))) << 20)))
#define LANGIDFROMLCID(lcid) ((WORD)(lcid))
#define SORTIDFROMLCID(lcid) ((WORD)((((DWORD)(lcid)) >> 16) & 0xf))

#define LANG_NEUTRAL 0x00
#define LANG_INVARIANT 0x7f
#define LANG_ENGLISH 0x09
#define LANG_GERMAN 0x07
#define LANG_FRENCH 0x0c
#define LANG_ITALIAN 0x10
#define LANG_SPANISH 0x0a
#define LANG_DUTCH 0x13
#define LANG_JAPANESE 0x11
#define LANG_PORTUGUESE 0x16
#define LANG_DANISH 0x06
#define LANG_SWEDISH 0x1d
#define LANG_NORWEGIAN 0x14
#define LANG_FINNISH 0x0b
#define LANG_POLISH 0x15
#define LANG_CZECH 0x05
#define LANG_RUSSIAN 0x19
#define LANG_CHINESE 0x04
#define LANG_KOREAN 0x12

#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_SYS_DEFAULT 0x02
#define SUBLANG_ENGLISH_US 0x01
#define SUBLANG_ENGLISH_UK 0x02
#define SUBLANG_GERMAN 0x01
#define SUBLANG_GERMAN_SWISS 0x02
#define SUBLANG_GERMAN_AUSTRIAN 0x03
#define SUBLANG_FRENCH 0x01
#define SUBLANG_FRENCH_SWISS 0x04
#define SUBLANG_ITALIAN 0x01
#define SUBLANG_SPANISH_MODERN 0x03
#define SUBLANG_DUTCH 0x01
#define SUBLANG_JAPANESE_JAPAN 0x01

#define SORT_DEFAULT 0x0

#define LANG_SYSTEM_DEFAULT (MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT))
#define LANG_USER_DEFAULT (MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT))

#define LOCALE_NEUTRAL 0x0000
#define LOCALE_INVARIANT 0x007f
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_CUSTOM_DEFAULT 0x0c00
#define LOCALE_CUSTOM_UNSPECIFIED 0x1000
#define LOCALE_CUSTOM_UI_DEFAULT 0x1400

#define LOCALE_NAME_MAX_LENGTH 85
#define LOCALE_NAME_USER_DEFAULT nullptr
#define LOCALE_NAME_INVARIANT u""
#define LOCALE_NAME_SYSTEM_DEFAULT u"!x-sys-default-locale"

#define LCID_INSTALLED 0x00000001
#define LCID_SUPPORTED 0x00000002

// ---- GetLocaleInfo flags and types --------------------------------------------
#define LOCALE_NOUSEROVERRIDE 0x80000000
#define LOCALE_USE_CP_ACP 0x40000000
#define LOCALE_RETURN_NUMBER 0x20000000
#define LOCALE_RETURN_GENITIVE_NAMES 0x10000000
#define LOCALE_ALLOW_NEUTRAL_NAMES 0x08000000

#define LOCALE_ILANGUAGE 0x00000001
#define LOCALE_SLANGUAGE 0x00000002
#define LOCALE_SLOCALIZEDDISPLAYNAME 0x00000002
#define LOCALE_SABBREVLANGNAME 0x00000003
#define LOCALE_SNATIVELANGNAME 0x00000004
#define LOCALE_SNATIVELANGUAGENAME 0x00000004
#define LOCALE_ICOUNTRY 0x00000005
#define LOCALE_SCOUNTRY 0x00000006
#define LOCALE_SLOCALIZEDCOUNTRYNAME 0x00000006
#define LOCALE_SABBREVCTRYNAME 0x00000007
#define LOCALE_SNATIVECTRYNAME 0x00000008
#define LOCALE_SNATIVECOUNTRYNAME 0x00000008
#define LOCALE_IDEFAULTLANGUAGE 0x00000009
#define LOCALE_IDEFAULTCOUNTRY 0x0000000A
#define LOCALE_IDEFAULTCODEPAGE 0x0000000B
#define LOCALE_SLIST 0x0000000C
#define LOCALE_IMEASURE 0x0000000D
#define LOCALE_SDECIMAL 0x0000000E
#define LOCALE_STHOUSAND 0x0000000F
#define LOCALE_SGROUPING 0x00000010
#define LOCALE_IDIGITS 0x00000011
#define LOCALE_ILZERO 0x00000012
#define LOCALE_SNATIVEDIGITS 0x00000013
#define LOCALE_SCURRENCY 0x00000014
#define LOCALE_SINTLSYMBOL 0x00000015
#define LOCALE_SMONDECIMALSEP 0x00000016
#define LOCALE_SMONTHOUSANDSEP 0x00000017
#define LOCALE_SMONGROUPING 0x00000018
#define LOCALE_ICURRDIGITS 0x00000019
#define LOCALE_IINTLCURRDIGITS 0x0000001A
#define LOCALE_ICURRENCY 0x0000001B
#define LOCALE_INEGCURR 0x0000001C
#define LOCALE_SDATE 0x0000001D
#define LOCALE_STIME 0x0000001E
#define LOCALE_SSHORTDATE 0x0000001F
#define LOCALE_SLONGDATE 0x00000020
#define LOCALE_IDATE 0x00000021
#define LOCALE_ILDATE 0x00000022
#define LOCALE_ITIME 0x00000023
#define LOCALE_ICENTURY 0x00000024
#define LOCALE_ITLZERO 0x00000025
#define LOCALE_IDAYLZERO 0x00000026
#define LOCALE_IMONLZERO 0x00000027
#define LOCALE_S1159 0x00000028
#define LOCALE_S2359 0x00000029
#define LOCALE_SDAYNAME1 0x0000002A  // Monday; ... SDAYNAME7 Sunday
#define LOCALE_SDAYNAME2 0x0000002B
#define LOCALE_SDAYNAME3 0x0000002C
#define LOCALE_SDAYNAME4 0x0000002D
#define LOCALE_SDAYNAME5 0x0000002E
#define LOCALE_SDAYNAME6 0x0000002F
#define LOCALE_SDAYNAME7 0x00000030
#define LOCALE_SABBREVDAYNAME1 0x00000031
#define LOCALE_SABBREVDAYNAME2 0x00000032
#define LOCALE_SABBREVDAYNAME3 0x00000033
#define LOCALE_SABBREVDAYNAME4 0x00000034
#define LOCALE_SABBREVDAYNAME5 0x00000035
#define LOCALE_SABBREVDAYNAME6 0x00000036
#define LOCALE_SABBREVDAYNAME7 0x00000037
#define LOCALE_SMONTHNAME1 0x00000038
#define LOCALE_SMONTHNAME2 0x00000039
#define LOCALE_SMONTHNAME3 0x0000003A
#define LOCALE_SMONTHNAME4 0x0000003B
#define LOCALE_SMONTHNAME5 0x0000003C
#define LOCALE_SMONTHNAME6 0x0000003D
#define LOCALE_SMONTHNAME7 0x0000003E
#define LOCALE_SMONTHNAME8 0x0000003F
#define LOCALE_SMONTHNAME9 0x00000040
#define LOCALE_SMONTHNAME10 0x00000041
#define LOCALE_SMONTHNAME11 0x00000042
#define LOCALE_SMONTHNAME12 0x00000043
#define LOCALE_SMONTHNAME13 0x0000100E
#define LOCALE_SABBREVMONTHNAME1 0x00000044
#define LOCALE_SABBREVMONTHNAME2 0x00000045
#define LOCALE_SABBREVMONTHNAME3 0x00000046
#define LOCALE_SABBREVMONTHNAME4 0x00000047
#define LOCALE_SABBREVMONTHNAME5 0x00000048
#define LOCALE_SABBREVMONTHNAME6 0x00000049
#define LOCALE_SABBREVMONTHNAME7 0x0000004A
#define LOCALE_SABBREVMONTHNAME8 0x0000004B
#define LOCALE_SABBREVMONTHNAME9 0x0000004C
#define LOCALE_SABBREVMONTHNAME10 0x0000004D
#define LOCALE_SABBREVMONTHNAME11 0x0000004E
#define LOCALE_SABBREVMONTHNAME12 0x0000004F
#define LOCALE_SABBREVMONTHNAME13 0x0000100F
#define LOCALE_SPOSITIVESIGN 0x00000050
#define LOCALE_SNEGATIVESIGN 0x00000051
#define LOCALE_IPOSSIGNPOSN 0x00000052
#define LOCALE_INEGSIGNPOSN 0x00000053
#define LOCALE_IPOSSYMPRECEDES 0x00000054
#define LOCALE_IPOSSEPBYSPACE 0x00000055
#define LOCALE_INEGSYMPRECEDES 0x00000056
#define LOCALE_INEGSEPBYSPACE 0x00000057
#define LOCALE_FONTSIGNATURE 0x00000058
#define LOCALE_SISO639LANGNAME 0x00000059
#define LOCALE_SISO3166CTRYNAME 0x0000005A
#define LOCALE_IGEOID 0x0000005B
#define LOCALE_SNAME 0x0000005C
#define LOCALE_SDURATION 0x0000005D
#define LOCALE_SSHORTESTDAYNAME1 0x00000060
#define LOCALE_SSHORTESTDAYNAME2 0x00000061
#define LOCALE_SSHORTESTDAYNAME3 0x00000062
#define LOCALE_SSHORTESTDAYNAME4 0x00000063
#define LOCALE_SSHORTESTDAYNAME5 0x00000064
#define LOCALE_SSHORTESTDAYNAME6 0x00000065
#define LOCALE_SSHORTESTDAYNAME7 0x00000066
#define LOCALE_SISO639LANGNAME2 0x00000067
#define LOCALE_SISO3166CTRYNAME2 0x00000068
#define LOCALE_SNAN 0x00000069
#define LOCALE_SPOSINFINITY 0x0000006A
#define LOCALE_SNEGINFINITY 0x0000006B
#define LOCALE_SSCRIPTS 0x0000006C
#define LOCALE_SPARENT 0x0000006D
#define LOCALE_SCONSOLEFALLBACKNAME 0x0000006E
#define LOCALE_SLOCALIZEDLANGUAGENAME 0x0000006F
#define LOCALE_IREADINGLAYOUT 0x00000070
#define LOCALE_INEUTRAL 0x00000071
#define LOCALE_SENGLISHDISPLAYNAME 0x00000072
#define LOCALE_SNATIVEDISPLAYNAME 0x00000073
#define LOCALE_INEGATIVEPERCENT 0x00000074
#define LOCALE_IPOSITIVEPERCENT 0x00000075
#define LOCALE_SPERCENT 0x00000076
#define LOCALE_SPERMILLE 0x00000077
#define LOCALE_SMONTHDAY 0x00000078
#define LOCALE_SSHORTTIME 0x00000079
#define LOCALE_SOPENTYPELANGUAGETAG 0x0000007A
#define LOCALE_SSORTLOCALE 0x0000007B
#define LOCALE_SSHORTESTAM 0x0000007E
#define LOCALE_SSHORTESTPM 0x0000007F
#define LOCALE_SENGLANGUAGE 0x00001001
#define LOCALE_SENGLISHLANGUAGENAME 0x00001001
#define LOCALE_SENGCOUNTRY 0x00001002
#define LOCALE_SENGLISHCOUNTRYNAME 0x00001002
#define LOCALE_STIMEFORMAT 0x00001003
#define LOCALE_IDEFAULTANSICODEPAGE 0x00001004
#define LOCALE_ITIMEMARKPOSN 0x00001005
#define LOCALE_SYEARMONTH 0x00001006
#define LOCALE_SENGCURRNAME 0x00001007
#define LOCALE_SNATIVECURRNAME 0x00001008
#define LOCALE_ICALENDARTYPE 0x00001009
#define LOCALE_IPAPERSIZE 0x0000100A
#define LOCALE_IOPTIONALCALENDAR 0x0000100B
#define LOCALE_IFIRSTDAYOFWEEK 0x0000100C
#define LOCALE_IFIRSTWEEKOFYEAR 0x0000100D
#define LOCALE_INEGNUMBER 0x00001010
#define LOCALE_IDEFAULTMACCODEPAGE 0x00001011
#define LOCALE_IDEFAULTEBCDICCODEPAGE 0x00001012
#define LOCALE_SSORTNAME 0x00001013
#define LOCALE_IDIGITSUBSTITUTION 0x00001014

// ---- number and currency formats -----------------------------------------------
struct NUMBERFMTW {
  UINT NumDigits;       // digits after the decimal separator
  UINT LeadingZero;     // 1: "0.5", 0: ".5"
  UINT Grouping;        // 3 ("3;0"), 32 ("3;2;0"), 30 ("3"), 0 (none)
  LPWSTR lpDecimalSep;
  LPWSTR lpThousandSep;
  UINT NegativeOrder;   // 0 "(1.1)", 1 "-1.1", 2 "- 1.1", 3 "1.1-", 4 "1.1 -"
};
typedef NUMBERFMTW NUMBERFMT;
typedef NUMBERFMTW* LPNUMBERFMTW;
typedef NUMBERFMTW* LPNUMBERFMT;

struct CURRENCYFMTW {
  UINT NumDigits;
  UINT LeadingZero;
  UINT Grouping;
  LPWSTR lpDecimalSep;
  LPWSTR lpThousandSep;
  UINT NegativeOrder;   // 0..15, as LOCALE_INEGCURR
  UINT PositiveOrder;   // 0 "$1.1", 1 "1.1$", 2 "$ 1.1", 3 "1.1 $"
  LPWSTR lpCurrencySymbol;
};
typedef CURRENCYFMTW CURRENCYFMT;
typedef CURRENCYFMTW* LPCURRENCYFMTW;
typedef CURRENCYFMTW* LPCURRENCYFMT;

// ---- date and time format flags ------------------------------------------------
#define DATE_SHORTDATE 0x00000001
#define DATE_LONGDATE 0x00000002
#define DATE_USE_ALT_CALENDAR 0x00000004
#define DATE_YEARMONTH 0x00000008
#define DATE_LTRREADING 0x00000010
#define DATE_RTLREADING 0x00000020
#define DATE_AUTOLAYOUT 0x00000040
#define DATE_MONTHDAY 0x00000080

#define TIME_NOMINUTESORSECONDS 0x00000001
#define TIME_NOSECONDS 0x00000002
#define TIME_NOTIMEMARKER 0x00000004
#define TIME_FORCE24HOURFORMAT 0x00000008

// ---- functions -------------------------------------------------------------------
// Locale information as text (or, with LOCALE_RETURN_NUMBER, a DWORD written
// into the buffer: cchData counts WCHARs, 2 are needed). cchData 0 asks for
// the size needed including the terminator. Failure returns 0 with
// ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_FLAGS or ERROR_INVALID_PARAMETER.
WIN32P_API int GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData);
WIN32P_API int GetLocaleInfoEx(LPCWSTR lpLocaleName, LCTYPE LCType, LPWSTR lpLCData, int cchData);

// lpValue is a number string: optional '-', digits, optional '.' and digits.
// lpFormat null takes the locale's own values. Returns the characters
// written including the terminator (or needed, with cchNumber 0).
WIN32P_API int GetNumberFormatW(LCID Locale, DWORD dwFlags, LPCWSTR lpValue, const NUMBERFMTW* lpFormat,
                                LPWSTR lpNumberStr, int cchNumber);
WIN32P_API int GetCurrencyFormatW(LCID Locale, DWORD dwFlags, LPCWSTR lpValue, const CURRENCYFMTW* lpFormat,
                                  LPWSTR lpCurrencyStr, int cchCurrency);

// lpDate/lpTime null: now (local time). lpFormat null: the locale's picture
// chosen by the flags.
WIN32P_API int GetDateFormatW(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpDate, LPCWSTR lpFormat,
                              LPWSTR lpDateStr, int cchDate);
WIN32P_API int GetTimeFormatW(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpTime, LPCWSTR lpFormat,
                              LPWSTR lpTimeStr, int cchTime);

WIN32P_API LCID GetUserDefaultLCID();
WIN32P_API LCID GetSystemDefaultLCID();
WIN32P_API int GetUserDefaultLocaleName(LPWSTR lpLocaleName, int cchLocaleName);
// The thread's locale: the user's default until SetThreadLocale changes it
// for this thread.
WIN32P_API LCID GetThreadLocale();
WIN32P_API BOOL SetThreadLocale(LCID Locale);
// LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT and LOCALE_NEUTRAL become the
// user's LCID; a language-only id becomes its default country.
WIN32P_API LCID ConvertDefaultLocale(LCID Locale);
WIN32P_API BOOL IsValidLocale(LCID Locale, DWORD dwFlags);

// The two texts in the locale's collation order: CSTR_LESS_THAN,
// CSTR_EQUAL or CSTR_GREATER_THAN. Case counts unless NORM_IGNORECASE is
// given; a count of -1 reads a text up to its terminator. 0 with
// ERROR_INVALID_FLAGS for other flags, ERROR_INVALID_PARAMETER for a null
// text or an id that is no locale.
#define NORM_IGNORECASE 0x00000001
#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3
WIN32P_API int CompareStringW(LCID Locale, DWORD dwCmpFlags, LPCWSTR lpString1, int cchCount1, LPCWSTR lpString2,
                              int cchCount2);
// "de-DE" -> 0x0407; also accepts "de_DE" and "de"; 0 when unknown.
WIN32P_API LCID LocaleNameToLCID(LPCWSTR lpName, DWORD dwFlags);
WIN32P_API int LCIDToLocaleName(LCID Locale, LPWSTR lpName, int cchName, DWORD dwFlags);

// The user's interface languages, most wanted first, from LANGUAGE, then
// LC_ALL, LC_MESSAGES or LANG (the C locale: "en-US" alone). MUI_LANGUAGE_NAME
// gives language tags ("de-DE"), MUI_LANGUAGE_ID four hexadecimal digits
// of their LANGIDs ("0407"); the buffer receives them each with its NUL and
// one more NUL at the end. A null buffer or a *pcchLanguagesBuffer of 0 asks
// for the size needed; too small a buffer fails with ERROR_INSUFFICIENT_BUFFER.
#define MUI_LANGUAGE_ID 0x4
#define MUI_LANGUAGE_NAME 0x8
WIN32P_API BOOL GetUserPreferredUILanguages(DWORD dwFlags, ULONG* pulNumLanguages, LPWSTR pwszLanguagesBuffer,
                                            ULONG* pcchLanguagesBuffer);
// The LANGID of the first of them.
WIN32P_API LANGID GetUserDefaultUILanguage();

namespace plat {
// Reads the locale variables of the environment again (the process reads
// them once, at its start) and forgets what followed from them: for tests
// that change the environment.
WIN32P_API void ResetUserLocaleForTesting();
// What setlocale(LC_ALL, "") of a Linux program reports for the locale
// the environment names ("de_DE.UTF-8", "C.UTF-8", "LC_CTYPE=...;...").
WIN32P_API std::u16string UserLocaleDisplayName();
// The environment's locale names this system has no locale data for, each
// once; the default English form stands in for them.
WIN32P_API std::vector<std::u16string> UnknownUserLocaleNames();
}  // namespace plat
