#pragma once
// The wide-character C run-time functions the system calls, on char16_t
// text, with MSVC's results: number parsing clamps on overflow, collation
// follows the run time's current locale ("C", which collates ordinally,
// until a program calls _wsetlocale), character classes are Unicode's.
#include <cstdio>
#include <string>
#include <string_view>

#include "win32/Export.h"
#include "win32/WinTypes.h"

#ifndef LC_ALL
#include <clocale>
#endif

struct __crt_locale;
typedef __crt_locale* _locale_t;

WIN32P_API int _wcsicmp(const char16_t* a, const char16_t* b);

namespace plat {
// The text as _wcsicmp sees it: every code point simply case-folded, in
// UTF-16. Two texts compare equal under _wcsicmp exactly when their folded
// forms are equal, and order as those forms order by code unit, so a table
// keyed by the folded form finds what the comparison would.
WIN32P_API std::u16string FoldForCompare(std::u16string_view text);
// The same folded form appended to the text, for callers that keep many in one buffer.
WIN32P_API void AppendFoldForCompare(std::u16string_view text, std::u16string& out);
// Appends the text's collation key: bytes that, compared as unsigned bytes
// with a key that begins another ordering first, order two texts as
// wcscoll (ignoreCase: CString::CollateNoCase) does under the calling
// thread's current locale, equal keys for texts it finds equal. A sort
// computes each key once instead of collating in every comparison.
WIN32P_API void AppendCollationKey(std::u16string_view text, bool ignoreCase, std::string& out);
// The ICU locale whose collation AppendCollationKey follows on the calling
// thread now, empty in the "C" locale: keys kept for later sorts are valid
// while it stays the same.
WIN32P_API std::string CollationKeyLocale();
}  // namespace plat
WIN32P_API int wcscoll(const char16_t* a, const char16_t* b);

WIN32P_API int iswdigit(char16_t c);
WIN32P_API int iswalpha(char16_t c);
WIN32P_API int iswalnum(char16_t c);  // called when naming object files
WIN32P_API int iswspace(char16_t c);
WIN32P_API char16_t towlower(char16_t c);  // called by the data grouper's normalisation
WIN32P_API char16_t towupper(char16_t c);

// Leading white space, an optional sign, then digits; stops at the first
// other character. Overflow gives LONG_MAX / LONG_MIN (errno ERANGE), as MSVC's run time.
WIN32P_API LONG _wtol(const char16_t* s);
WIN32P_API __int64 _wtoi64(const char16_t* s);  // called by the catalogue's lookup by medium serial
// White space, an optional sign (a minus negates the unsigned value), an
// optional "0x"/"0X" for base 16 or 0, then digits of the base (2 to 36; base
// 0 reads "0x..." as hexadecimal, "0..." as octal, else decimal). Overflow
// gives 0xFFFFFFFF (errno ERANGE), Windows' 32-bit ULONG_MAX. *end, when end
// is not NULL, is past the last digit read, or s when nothing was read. Called
// by the folder record for medium serials.
WIN32P_API ULONG wcstoul(const char16_t* s, char16_t** end, int base);
WIN32P_API double _wtof(const char16_t* s);  // decimal point of the current locale
WIN32P_API LONG _wtol_l(const char16_t* s, _locale_t locale);
WIN32P_API double _wtof_l(const char16_t* s, _locale_t locale);

// _create_locale(LC_ALL, "C") and locale names as _wsetlocale takes them.
WIN32P_API _locale_t _create_locale(int category, const char* locale);
WIN32P_API void _free_locale(_locale_t locale);
// Sets the run time's process locale: "C", "" (the user's locale from LC_ALL
// or LANG), or a locale name such as "de-DE", "de_DE.UTF-8". Returns the
// name now in force ("C", "de-DE"; valid until this thread's next call), or
// NULL when the name is not a locale. ".OCP" and ".ACP" are the user's
// locale with its code page. LC_ALL, LC_COLLATE, LC_NUMERIC, LC_CTYPE,
// LC_MONETARY and LC_TIME share one state: setting any of them sets all;
// others give NULL.
WIN32P_API const char16_t* _wsetlocale(int category, const char16_t* locale);

// Seconds since 1970-01-01 UTC; also stored through t when it is not NULL.
typedef long long __time64_t;
WIN32P_API __time64_t _time64(__time64_t* t);

namespace plat {
// The decimal separator of the run time's current locale ('.' in "C").
WIN32P_API char16_t CrtDecimalPoint();
}  // namespace plat
