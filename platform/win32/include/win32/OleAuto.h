#pragma once
// OLE Automation's conversions of text to numbers and dates, in a locale:
// what a variant conversion does for a string source.
//
// A number may carry white space around it, a sign in front or behind, or
// parentheses for a negative value, the locale's currency symbol before or
// after, the locale's thousands separator between digits (anywhere, as
// Windows does), the locale's decimal separator, an exponent ("1e3", also
// "1d3") and the hexadecimal and octal forms "&HFF" and "&O17". Integer
// targets round to the nearest, halves to even ("2.5" -> 2, "3.5" -> 4).
#include "win32/Export.h"
#include "win32/Nls.h"
#include "win32/OleCurrency.h"
#include "win32/SystemTime.h"
#include "win32/WinTypes.h"

typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
typedef double DATE;

#ifndef DISP_E_TYPEMISMATCH
#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005L)
#endif
#ifndef DISP_E_OVERFLOW
#define DISP_E_OVERFLOW ((HRESULT)0x8002000AL)
#endif

// VarDateFromStr flags.
#define VAR_TIMEVALUEONLY ((DWORD)0x00000001)
#define VAR_DATEVALUEONLY ((DWORD)0x00000002)

// Results: S_OK; DISP_E_TYPEMISMATCH for text that is no number;
// DISP_E_OVERFLOW when the value does not fit the type; E_INVALIDARG for a
// null argument or a locale id that is no locale. dwFlags may hold
// LOCALE_NOUSEROVERRIDE (there are no user overrides here).
WIN32P_API HRESULT VarI4FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, LONG* plOut);
WIN32P_API HRESULT VarUI4FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, ULONG* pulOut);
WIN32P_API HRESULT VarI8FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, LONGLONG* pi64Out);
WIN32P_API HRESULT VarUI8FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, ULONGLONG* pi64Out);
WIN32P_API HRESULT VarR8FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, DOUBLE* pdblOut);
// Rounds to four decimals, halves to even.
WIN32P_API HRESULT VarCyFromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, CY* pcyOut);

// A date, a time or both, as a person writes them in the locale; with
// VAR_DATEVALUEONLY the time of day is dropped, with VAR_TIMEVALUEONLY the date.
WIN32P_API HRESULT VarDateFromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, DATE* pdateOut);

// The calendar fields of a DATE (days since 1899-12-30, the time of day as
// the fraction, counted forward also before day 0), rounded to the nearest
// second; wMilliseconds is 0. FALSE (the fields untouched) for a date before
// 0100-01-01 or after 9999-12-31, a value that is no number, or a null pointer.
WIN32P_API INT VariantTimeToSystemTime(DOUBLE vtime, LPSYSTEMTIME lpSystemTime);
