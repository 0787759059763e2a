#pragma once
// Internal: the locale records behind the national-language functions, for
// the number, date and time formatting and parsing inside the platform
// library. Not installed with the public headers.
#include <string>
#include <string_view>
#include <unordered_map>

#include "win32/Nls.h"

namespace plat::nls {

// One row of our table of Windows default locale settings: what Windows
// defines for a locale and ICU does not (orders, pictures, code pages), and
// the separators and symbols as Windows has them.
struct WinLocaleRow {
  LCID lcid;
  const char* icuId;  // "de_DE"
  const char16_t* sList;
  const char16_t* sDecimal;
  const char16_t* sThousand;
  const char16_t* sGrouping;
  const char16_t* sCurrency;
  const char16_t* sMonDecimal;
  const char16_t* sMonThousand;
  BYTE iDigits, iLZero, iNegNumber, iMeasure;
  BYTE iCurrDigits, iCurrency, iNegCurr;
  const char16_t* sDate;
  const char16_t* sTime;
  const char16_t* sShortDate;
  const char16_t* sLongDate;
  const char16_t* sTimeFormat;
  const char16_t* sShortTime;
  const char16_t* sYearMonth;
  const char16_t* sMonthDay;
  const char16_t* s1159;
  const char16_t* s2359;
  BYTE iFirstDayOfWeek;   // 0 Monday .. 6 Sunday
  BYTE iFirstWeekOfYear;  // 0 week with Jan 1, 1 first full week, 2 first four-day week
  BYTE iNegPercent, iPosPercent;
  WORD ansiCp, oemCp, macCp, ebcdicCp;
  WORD country;  // LOCALE_ICOUNTRY (international dialling code)
  DWORD geoId;
  BYTE paperSize;             // 1 letter, 9 A4
  const char16_t* abbrevLang;  // LOCALE_SABBREVLANGNAME ("DEU")
};

// The table rows; LOCALE_INVARIANT has a row of its own.
const WinLocaleRow* FindRow(LCID lcid);
// The row of the language's default country ("de" -> de-DE), or null.
const WinLocaleRow* FindLanguageRow(WORD primaryLanguage);
const WinLocaleRow* Rows(size_t& count);

// Everything one locale answers, built once per locale and kept for the
// life of the process (callers may hold the pointer).
struct LocaleRecord {
  LCID lcid = 0;               // specific, without sort bits (0x0407)
  std::string icuId;           // "de_DE"; "en_US_POSIX" for the invariant locale
  std::u16string name;         // "de-DE"; "" for the invariant locale
  const WinLocaleRow* row = nullptr;  // the table row when the locale has one
  WORD ansiCp = 1252;

  // Names, Monday first as Windows counts days; months 0..11 plus an empty 13th.
  std::u16string dayNames[7];
  std::u16string abbrevDayNames[7];
  std::u16string shortestDayNames[7];
  std::u16string monthNames[13];           // nominative (stand-alone)
  std::u16string abbrevMonthNames[13];
  std::u16string genitiveMonthNames[13];   // as used inside a date ("d MMMM")
  std::u16string genitiveAbbrevMonthNames[13];

  // The text of each LCTYPE the locale answers (flag bits stripped); null
  // for a type it does not know.
  const std::u16string* Value(LCTYPE type) const;
  // The number behind a numeric type (LOCALE_I...), or fallback.
  DWORD Number(LCTYPE type, DWORD fallback = 0) const;
  // Value() or the empty text.
  std::u16string Text(LCTYPE type) const;

  std::unordered_map<LCTYPE, std::u16string> values;
};

// LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT, LOCALE_NEUTRAL and the
// language-only ids resolved to a specific LCID; 0 when the id is no locale.
LCID ResolveLcid(LCID lcid);
// The record of a locale id (defaults resolved); null when it is no locale.
const LocaleRecord* FindLocale(LCID lcid);
// The record of a locale name ("de-DE", "de_DE", "de"; "" the invariant locale).
const LocaleRecord* FindLocaleByName(std::u16string_view name);
// The record a Win32 ...Ex call names: null is the user's default,
// LOCALE_NAME_SYSTEM_DEFAULT the system's, else FindLocaleByName.
const LocaleRecord* LocaleByName(LPCWSTR name);

// Copies a result into a caller's buffer by the Win32 protocol: the count
// written with its NUL, the size needed when cch is 0, else 0 with
// ERROR_INVALID_PARAMETER or ERROR_INSUFFICIENT_BUFFER.
int WriteResult(const std::u16string& s, LPWSTR out, int cch);

// The user's locale from the environment (LC_ALL, else LANG; en-US when
// unset, "C", "POSIX" or unknown), as the process read it at its start.
LCID UserLcid();
// The record LOCALE_USER_DEFAULT answers with: the user's locale, with the
// numbers of LC_NUMERIC, the money of LC_MONETARY and the dates and times
// of LC_TIME where those name other locales (the C locale's dates and
// times in ISO 8601); null when the user's locale is no locale.
const LocaleRecord* UserRecord();
// Forgets what followed from the variables (a test read them again).
void ResetUserCache();
// This thread's SetThreadLocale choice, 0 for the user's default.
LCID& ThreadLocaleOverride();

// ---- the C run time's Windows-style locale names ----------------------------
// "German_Germany.1252", "German_Germany", "German", "deu", "enu": the ICU id
// ("de_DE") and the code page written after the dot ("" when none). False
// when the name is no Windows-style locale name.
bool ParseWindowsCrtLocaleName(std::string_view name, std::string& icuId, std::string& codePage);
// The Windows-style name of an ICU locale, "German_Germany.1252"; codePage
// empty takes the locale's ANSI code page.
std::u16string WindowsCrtLocaleName(const std::string& icuId, const std::string& codePage);

}  // namespace plat::nls
