// Our table of Windows default locale settings: the values a Windows user
// sees for these locales before changing anything in the control panel.
// Locales not listed here take ICU's conventions, turned into Windows forms
// (see Nls.cpp). Where Windows versions differ we follow current Windows:
// French groups digits with U+202F (narrow no-break space) and Swiss German
// with U+2019, as ICU does, so listed and unlisted locales agree.
#include <iterator>

#include "nls/NlsInternal.h"

namespace plat::nls {
namespace {

// Row order matters: FindLanguageRow() takes the first row of a language. Designated initializers
// must follow the field order of WinLocaleRow, and a field left out compiles silently as 0 or a
// null pointer, so a new row should name them all. In pictures, words holding picture letters need
// quotes: in es-ES "d' de 'MMMM" an unquoted "de" would print the day number again. The iCurrency
// and iNegCurr numbers are the cases of Currency() in NlsNumber.cpp: de-CH's 2 and 2 stand for
// "CHF 1.50" and "CHF-1.50".
const WinLocaleRow kRows[] = {
    {.lcid = 0x0409, .icuId = "en_US", .sList = u",", .sDecimal = u".", .sThousand = u",", .sGrouping = u"3;0",
     .sCurrency = u"$", .sMonDecimal = u".", .sMonThousand = u",", .iDigits = 2, .iLZero = 1, .iNegNumber = 1,
     .iMeasure = 1, .iCurrDigits = 2, .iCurrency = 0, .iNegCurr = 0, .sDate = u"/", .sTime = u":",
     .sShortDate = u"M/d/yyyy", .sLongDate = u"dddd, MMMM d, yyyy", .sTimeFormat = u"h:mm:ss tt",
     .sShortTime = u"h:mm tt", .sYearMonth = u"MMMM yyyy", .sMonthDay = u"MMMM d", .s1159 = u"AM", .s2359 = u"PM",
     .iFirstDayOfWeek = 6, .iFirstWeekOfYear = 0, .iNegPercent = 1, .iPosPercent = 1, .ansiCp = 1252, .oemCp = 437,
     .macCp = 10000, .ebcdicCp = 37, .country = 1, .geoId = 244, .paperSize = 1, .abbrevLang = u"ENU"},
    {.lcid = 0x0809, .icuId = "en_GB", .sList = u",", .sDecimal = u".", .sThousand = u",", .sGrouping = u"3;0",
     .sCurrency = u"\u00A3", .sMonDecimal = u".", .sMonThousand = u",", .iDigits = 2, .iLZero = 1, .iNegNumber = 1,
     .iMeasure = 0, .iCurrDigits = 2, .iCurrency = 0, .iNegCurr = 1, .sDate = u"/", .sTime = u":",
     .sShortDate = u"dd/MM/yyyy", .sLongDate = u"dd MMMM yyyy", .sTimeFormat = u"HH:mm:ss", .sShortTime = u"HH:mm",
     .sYearMonth = u"MMMM yyyy", .sMonthDay = u"d MMMM", .s1159 = u"AM", .s2359 = u"PM", .iFirstDayOfWeek = 0,
     .iFirstWeekOfYear = 2, .iNegPercent = 1, .iPosPercent = 1, .ansiCp = 1252, .oemCp = 850, .macCp = 10000,
     .ebcdicCp = 20285, .country = 44, .geoId = 242, .paperSize = 9, .abbrevLang = u"ENG"},
    {.lcid = 0x0407, .icuId = "de_DE", .sList = u";", .sDecimal = u",", .sThousand = u".", .sGrouping = u"3;0",
     .sCurrency = u"\u20AC", .sMonDecimal = u",", .sMonThousand = u".", .iDigits = 2, .iLZero = 1, .iNegNumber = 1,
     .iMeasure = 0, .iCurrDigits = 2, .iCurrency = 3, .iNegCurr = 8, .sDate = u".", .sTime = u":",
     .sShortDate = u"dd.MM.yyyy", .sLongDate = u"dddd, d. MMMM yyyy", .sTimeFormat = u"HH:mm:ss",
     .sShortTime = u"HH:mm", .sYearMonth = u"MMMM yyyy", .sMonthDay = u"d. MMMM", .s1159 = u"", .s2359 = u"",
     .iFirstDayOfWeek = 0, .iFirstWeekOfYear = 2, .iNegPercent = 0, .iPosPercent = 0, .ansiCp = 1252, .oemCp = 850,
     .macCp = 10000, .ebcdicCp = 20273, .country = 49, .geoId = 94, .paperSize = 9, .abbrevLang = u"DEU"},
    {.lcid = 0x0C07, .icuId = "de_AT", .sList = u";", .sDecimal = u",", .sThousand = u".", .sGrouping = u"3;0",
     .sCurrency = u"\u20AC", .sMonDecimal = u",", .sMonThousand = u".", .iDigits = 2, .iLZero = 1, .iNegNumber = 1,
     .iMeasure = 0, .iCurrDigits = 2, .iCurrency = 2, .iNegCurr = 9, .sDate = u".", .sTime = u":",
     .sShortDate = u"dd.MM.yyyy", .sLongDate = u"dddd, d. MMMM yyyy", .sTimeFormat = u"HH:mm:ss",
     .sShortTime = u"HH:mm", .sYearMonth = u"MMMM yyyy", .sMonthDay = u"d. MMMM", .s1159 = u"", .s2359 = u"",
     .iFirstDayOfWeek = 0, .iFirstWeekOfYear = 2, .iNegPercent = 0, .iPosPercent = 0, .ansiCp = 1252, .oemCp = 850,
     .macCp = 10000, .ebcdicCp = 20273, .country = 43, .geoId = 14, .paperSize = 9, .abbrevLang = u"DEA"},
    {.lcid = 0x0807, .icuId = "de_CH", .sList = u";", .sDecimal = u".", .sThousand = u"\u2019", .sGrouping = u"3;0",
     .sCurrency = u"CHF", .sMonDecimal = u".", .sMonThousand = u"\u2019", .iDigits = 2, .iLZero = 1, .iNegNumber = 1,
     .iMeasure = 0, .iCurrDigits = 2, .iCurrency = 2, .iNegCurr = 2, .sDate = u".", .sTime = u":",
     .sShortDate = u"dd.MM.yyyy", .sLongDate = u"dddd, d. MMMM yyyy", .sTimeFormat = u"HH:mm:ss",
     .sShortTime = u"HH:mm", .sYearMonth = u"MMMM yyyy", .sMonthDay = u"d. MMMM", .s1159 = u"", .s2359 = u"",
     .iFirstDayOfWeek = 0, .iFirstWeekOfYear = 2, .iNegPercent = 1, .iPosPercent = 1, .ansiCp = 1252, .oemCp = 850,
     .macCp = 10000, .ebcdicCp = 500, .country = 41, .geoId = 223, .paperSize = 9, .abbrevLang = u"DES"},
    {.lcid = 0x040C, .icuId = "fr_FR", .sList = u";", .sDecimal = u",", .sThousand = u"\u202F", .sGrouping = u"3;0",
     .sCurrency = u"\u20AC", .sMonDecimal = u",", .sMonThousand = u"\u202F", .iDigits = 2, .iLZero = 1,
     .iNegNumber = 1, .iMeasure = 0, .iCurrDigits = 2, .iCurrency = 3, .iNegCurr = 8, .sDate = u"/", .sTime = u":",
     .sShortDate = u"dd/MM/yyyy", .sLongDate = u"dddd d MMMM yyyy", .sTimeFormat = u"HH:mm:ss",
     .sShortTime = u"HH:mm", .sYearMonth = u"MMMM yyyy", .sMonthDay = u"d MMMM", .s1159 = u"", .s2359 = u"",
     .iFirstDayOfWeek = 0, .iFirstWeekOfYear = 2, .iNegPercent = 0, .iPosPercent = 0, .ansiCp = 1252, .oemCp = 850,
     .macCp = 10000, .ebcdicCp = 20297, .country = 33, .geoId = 84, .paperSize = 9, .abbrevLang = u"FRA"},
    {.lcid = 0x0410, .icuId = "it_IT", .sList = u";", .sDecimal = u",", .sThousand = u".", .sGrouping = u"3;0",
     .sCurrency = u"\u20AC", .sMonDecimal = u",", .sMonThousand = u".", .iDigits = 2, .iLZero = 1, .iNegNumber = 1,
     .iMeasure = 0, .iCurrDigits = 2, .iCurrency = 3, .iNegCurr = 8, .sDate = u"/", .sTime = u":",
     .sShortDate = u"dd/MM/yyyy", .sLongDate = u"dddd d MMMM yyyy", .sTimeFormat = u"HH:mm:ss",
     .sShortTime = u"HH:mm", .sYearMonth = u"MMMM yyyy", .sMonthDay = u"d MMMM", .s1159 = u"", .s2359 = u"",
     .iFirstDayOfWeek = 0, .iFirstWeekOfYear = 2, .iNegPercent = 1, .iPosPercent = 1, .ansiCp = 1252, .oemCp = 850,
     .macCp = 10000, .ebcdicCp = 20280, .country = 39, .geoId = 118, .paperSize = 9, .abbrevLang = u"ITA"},
    {.lcid = 0x0C0A, .icuId = "es_ES", .sList = u";", .sDecimal = u",", .sThousand = u".", .sGrouping = u"3;0",
     .sCurrency = u"\u20AC", .sMonDecimal = u",", .sMonThousand = u".", .iDigits = 2, .iLZero = 1, .iNegNumber = 1,
     .iMeasure = 0, .iCurrDigits = 2, .iCurrency = 3, .iNegCurr = 8, .sDate = u"/", .sTime = u":",
     .sShortDate = u"dd/MM/yyyy", .sLongDate = u"dddd, d' de 'MMMM' de 'yyyy", .sTimeFormat = u"H:mm:ss",
     .sShortTime = u"H:mm", .sYearMonth = u"MMMM' de 'yyyy", .sMonthDay = u"d' de 'MMMM", .s1159 = u"",
     .s2359 = u"", .iFirstDayOfWeek = 0, .iFirstWeekOfYear = 2, .iNegPercent = 0, .iPosPercent = 0, .ansiCp = 1252,
     .oemCp = 850, .macCp = 10000, .ebcdicCp = 20284, .country = 34, .geoId = 217, .paperSize = 9,
     .abbrevLang = u"ESN"},
    {.lcid = 0x0413, .icuId = "nl_NL", .sList = u";", .sDecimal = u",", .sThousand = u".", .sGrouping = u"3;0",
     .sCurrency = u"\u20AC", .sMonDecimal = u",", .sMonThousand = u".", .iDigits = 2, .iLZero = 1, .iNegNumber = 1,
     .iMeasure = 0, .iCurrDigits = 2, .iCurrency = 2, .iNegCurr = 12, .sDate = u"-", .sTime = u":",
     .sShortDate = u"d-M-yyyy", .sLongDate = u"dddd d MMMM yyyy", .sTimeFormat = u"HH:mm:ss",
     .sShortTime = u"HH:mm", .sYearMonth = u"MMMM yyyy", .sMonthDay = u"d MMMM", .s1159 = u"", .s2359 = u"",
     .iFirstDayOfWeek = 0, .iFirstWeekOfYear = 2, .iNegPercent = 1, .iPosPercent = 1, .ansiCp = 1252, .oemCp = 850,
     .macCp = 10000, .ebcdicCp = 500, .country = 31, .geoId = 176, .paperSize = 9, .abbrevLang = u"NLD"},
    {.lcid = 0x0411, .icuId = "ja_JP", .sList = u",", .sDecimal = u".", .sThousand = u",", .sGrouping = u"3;0",
     .sCurrency = u"\u00A5", .sMonDecimal = u".", .sMonThousand = u",", .iDigits = 2, .iLZero = 1, .iNegNumber = 1,
     .iMeasure = 0, .iCurrDigits = 0, .iCurrency = 0, .iNegCurr = 1, .sDate = u"/", .sTime = u":",
     .sShortDate = u"yyyy/MM/dd", .sLongDate = u"yyyy'\u5E74'M'\u6708'd'\u65E5'", .sTimeFormat = u"H:mm:ss",
     .sShortTime = u"H:mm", .sYearMonth = u"yyyy'\u5E74'M'\u6708'", .sMonthDay = u"M'\u6708'd'\u65E5'",
     .s1159 = u"\u5348\u524D", .s2359 = u"\u5348\u5F8C", .iFirstDayOfWeek = 6, .iFirstWeekOfYear = 0,
     .iNegPercent = 1, .iPosPercent = 1, .ansiCp = 932, .oemCp = 932, .macCp = 10001, .ebcdicCp = 20290,
     .country = 81, .geoId = 122, .paperSize = 9, .abbrevLang = u"JPN"},
    // The invariant locale: English names, culture-neutral forms.
    {.lcid = 0x007F, .icuId = "en_US_POSIX", .sList = u",", .sDecimal = u".", .sThousand = u",",
     .sGrouping = u"3;0", .sCurrency = u"\u00A4", .sMonDecimal = u".", .sMonThousand = u",", .iDigits = 2,
     .iLZero = 1, .iNegNumber = 1, .iMeasure = 0, .iCurrDigits = 2, .iCurrency = 0, .iNegCurr = 0, .sDate = u"/",
     .sTime = u":", .sShortDate = u"MM/dd/yyyy", .sLongDate = u"dddd, dd MMMM yyyy", .sTimeFormat = u"HH:mm:ss",
     .sShortTime = u"HH:mm", .sYearMonth = u"yyyy MMMM", .sMonthDay = u"MMMM dd", .s1159 = u"AM", .s2359 = u"PM",
     .iFirstDayOfWeek = 6, .iFirstWeekOfYear = 0, .iNegPercent = 0, .iPosPercent = 0, .ansiCp = 1252, .oemCp = 437,
     .macCp = 10000, .ebcdicCp = 37, .country = 1, .geoId = 244, .paperSize = 9, .abbrevLang = u"IVL"},
};

}  // namespace

// Gives the whole table for callers that walk it, as kRows itself is visible only in this file.
// The invariant row is among the rows, so a loop over real languages and countries has to pass
// over lcid 0x007F itself.
const WinLocaleRow* Rows(size_t& count) {
  // Taken from the array type, so a new row is counted without a change here. The old value of
  // count is overwritten, never read.
  count = std::size(kRows);
  // Points at the first of count adjacent rows, valid indexes being 0 to count - 1. The rows are
  // constant and live as long as the process, so the pointer may be kept and must not be freed.
  return kRows;
}

// Matches the complete id only. The caller must have removed sort bits and resolved defaults
// first: 0x0407 finds de-DE, but 0x00010407 (the same locale with another sort order) and 0x0007
// (German without a country) find nothing. For an id with a language alone there is
// FindLanguageRow().
const WinLocaleRow* FindRow(LCID lcid) {
  // The loop variable has to stay a reference, because the address returned is that of the table
  // row; with a copy it would point at a local that is gone after the return. If two rows had the
  // same lcid, the first would hide the second.
  for (const WinLocaleRow& r : kRows)
    if (r.lcid == lcid) return &r;
  // Null is an ordinary answer for a locale the table does not list, such as fr-CA (0x0C0C),
  // although fr-FR has a row. Callers must test for it before reading a field.
  return nullptr;
}

// Expects the primary language alone, the low ten bits of a language id. 0x0C07 & 0x3FF and 0x0407
// & 0x3FF are both 0x07, so 0x07 reaches the German rows and gives de-DE, the first of them. A
// full id such as 0x0407 passed in here equals no masked value and gives null.
const WinLocaleRow* FindLanguageRow(WORD primaryLanguage) {
  // The invariant row has 0x7F as its primary language, which is LANG_INVARIANT, so without this
  // test the loop would return it as if it were a language with a default country. FindRow(0x007F)
  // is the way to that row. LANG_NEUTRAL is 0, which names no language.
  if (primaryLanguage == LANG_NEUTRAL || primaryLanguage == LANG_INVARIANT) return nullptr;
  // The language's default country comes first among its rows (en-US before en-GB, de-DE before de-AT).
  for (const WinLocaleRow& r : kRows)
    if (PRIMARYLANGID(LANGIDFROMLCID(r.lcid)) == primaryLanguage) return &r;
  // Reached for a language with no row at all, such as Russian (0x19). A language with only one
  // row, such as Japanese, returns that row above.
  return nullptr;
}

}  // namespace plat::nls
