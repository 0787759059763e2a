/*
 * Turns numbers, amounts, percentages, byte counts, durations and booleans into text for the
 * user's locale and reads such text back. A value is normally printed as C-style text with a dot
 * first; FormatThrough then passes that text and a format record to the Windows formatter, and
 * percentages and sizes wrap the result in a pattern. Each VXNLSLocale owns its number and
 * currency records, filled at construction, and their pointers must aim at the separator fields of
 * the same object. The words come from one process-wide terms object, so a replaced word shows
 * through whichever locale object is asked.
 */
#include "base/VXNLSLocale.h"

#include <cmath>
#include <cstring>
#include <exception>

#include "base/VXLI.h"
#include "win32/Crt.h"
#include "win32/Format.h"
#include "win32/OleAuto.h"
#include "win32/OleCurrency.h"

// VXNLSLocale::theTermsInstance is defined in RKLibInit.cpp, right after
// VXNLS::theInstance: the library builds the date service first and the
// terms second, and tears them down in the reverse order.

namespace {

// Must equal the length of the WCHAR arrays in VXNLSLocale: ClearField and CopyField receive bare
// pointers and touch exactly this many characters.
constexpr int kFieldChars = 10;    // the separator and symbol fields
// A result too long for this makes the Windows call return 0, which FormatThrough turns into the
// empty text.
constexpr int kNumberBuffer = 512; // output of the number and currency formatters
constexpr int kLocaleText = 512;   // up to 511 characters of a locale item
constexpr int kCFormatBuffer = 1024;
constexpr int kSymbolChars = 100;  // a caller's currency symbol, up to 99 characters
// Roman numerals write one "M" per thousand; beyond this a numeral is no
// longer something to show, and the text would only eat memory.
constexpr ULONGLONG kRomanMax = 1000000;

// Zeroes the whole field, not just its first character, because CopyField later copies all of it.
void ClearField(WCHAR* field) { std::memset(field, 0, sizeof(WCHAR) * kFieldChars); }

void CopyField(WCHAR* to, const WCHAR* from) { std::memcpy(to, from, sizeof(WCHAR) * kFieldChars); }

// Whether the character occurs in a separator field.
bool InField(const WCHAR* field, WCHAR c) {
  // Stops at the terminator or at the field's end, so a field filled to its last character is not
  // read past.
  for (int i = 0; i < kFieldChars && field[i]; ++i)
    if (field[i] == c) return true;
  return false;
}

// The word for a count: singular up to one (so 0 takes the singular).
const CString& Word(__int64 n, const CString& singular, const CString& plural) {
  return n <= 1 ? singular : plural;
}

}  // namespace

// ---- terms ----------------------------------------------------------------------

VXNLSLocaleTerms::VXNLSLocaleTerms()
    : BoolTrue(u"True"),
      BoolFalse(u"False"),
      BoolYes(u"Yes"),
      BoolNo(u"No"),
      BoolOn(u"On"),
      BoolOff(u"Off"),
      FontPoints(u"pt"),
      FontBold(u"Bold"),
      FontItalic(u"Italic"),
      FontUnderline(u"Underline"),
      FontStrikeout(u"Strikeout"),
      TimeHour(u"Hour"),
      TimeHours(u"Hours"),
      TimeHourShort(u"h"),
      TimeHoursShort(u"h"),
      TimeMinute(u"Minute"),
      TimeMinutes(u"Minutes"),
      TimeMinuteShort(u"m"),
      TimeMinutesShort(u"m"),
      TimeSecond(u"Second"),
      TimeSeconds(u"Seconds"),
      TimeSecondShort(u"s"),
      TimeSecondsShort(u"s"),
      TimeMillisecond(u"Millisecond"),
      TimeMilliseconds(u"Milliseconds"),
      TimeMillisecondShort(u"ms"),
      TimeMillisecondsShort(u"ms"),
      TimeLessThanOneMinute(u"< 1 Minute"),
      TimeLessThanNSeconds(u"Less than {sec} seconds") {}

// ---- construction -------------------------------------------------------------

VXNLSLocale::VXNLSLocale() : m_numberFormat{}, m_currencyFormat{} {
  // The fields have no initialisers, so they are emptied before anything can read or copy them.
  // The two records start zeroed in the initialiser list, which is what remains of a numeric
  // setting the system does not deliver.
  ClearField(m_decimalSep);
  ClearField(m_thousandSep);
  ClearField(m_currencyDecimalSep);
  ClearField(m_currencyThousandSep);
  ClearField(m_currencySymbol);
  ClearField(m_listSep);
  PointFormats();
  InitDefaultNumberFormats();
}

// The copied records still hold pointers into the other object's fields. PointFormats must run
// afterwards, or this object would format with the other's separators and be left with dangling
// pointers once the other is destroyed.
VXNLSLocale::VXNLSLocale(const VXNLSLocale& other)
    : m_numberFormat(other.m_numberFormat), m_currencyFormat(other.m_currencyFormat) {
  CopyField(m_decimalSep, other.m_decimalSep);
  CopyField(m_thousandSep, other.m_thousandSep);
  CopyField(m_currencyDecimalSep, other.m_currencyDecimalSep);
  CopyField(m_currencyThousandSep, other.m_currencyThousandSep);
  CopyField(m_currencySymbol, other.m_currencySymbol);
  CopyField(m_listSep, other.m_listSep);
  PointFormats();
}

VXNLSLocale& VXNLSLocale::operator=(const VXNLSLocale& other) {
  // Self-assignment is skipped because CopyField uses memcpy, which does not allow source and
  // target to overlap.
  if (this != &other) {
    m_numberFormat = other.m_numberFormat;
    m_currencyFormat = other.m_currencyFormat;
    CopyField(m_decimalSep, other.m_decimalSep);
    CopyField(m_thousandSep, other.m_thousandSep);
    CopyField(m_currencyDecimalSep, other.m_currencyDecimalSep);
    CopyField(m_currencyThousandSep, other.m_currencyThousandSep);
    CopyField(m_currencySymbol, other.m_currencySymbol);
    CopyField(m_listSep, other.m_listSep);
    // Has to come after both record assignments, since each of them overwrites the pointers with
    // those of the other object.
    PointFormats();
  }
  return *this;
}

VXNLSLocale::~VXNLSLocale() = default;

// Must run after anything that replaces a whole record. The records reach the outside through
// DefNumberFormat and DefCurrencyFormat, so a copy taken there is usable only while this object
// lives.
void VXNLSLocale::PointFormats() {
  m_numberFormat.lpDecimalSep = m_decimalSep;
  m_numberFormat.lpThousandSep = m_thousandSep;
  m_currencyFormat.lpDecimalSep = m_currencyDecimalSep;
  m_currencyFormat.lpThousandSep = m_currencyThousandSep;
  m_currencyFormat.lpCurrencySymbol = m_currencySymbol;
}

// Reads the user's settings afresh each time it is called. A number that cannot be read keeps its
// previous value, while a separator or symbol that cannot be read, or does not fit its field,
// becomes empty.
void VXNLSLocale::InitDefaultNumberFormats() {
  const LCID lcid = LOCALE_USER_DEFAULT;
  GetLocaleInfoW(m_numberFormat.NumDigits, LOCALE_IDIGITS, lcid);
  GetLocaleInfoW(m_numberFormat.LeadingZero, LOCALE_ILZERO, lcid);
  GetLocaleInfoW(m_numberFormat.NegativeOrder, LOCALE_INEGNUMBER, lcid);
  // Only the first group size counts: "3;0" and "3;2;0" both give 3.
  CString grouping;
  if (GetLocaleInfoW(grouping, LOCALE_SGROUPING, lcid) && !grouping.IsEmpty() && iswdigit(grouping[0]))
    m_numberFormat.Grouping = static_cast<UINT>(grouping[0] - u'0');
  // Written straight into the fields the records already point at, so the new separators take
  // effect without touching the pointers.
  GetLocaleInfoW(m_decimalSep, kFieldChars, LOCALE_SDECIMAL, lcid);
  GetLocaleInfoW(m_thousandSep, kFieldChars, LOCALE_STHOUSAND, lcid);

  GetLocaleInfoW(m_currencyFormat.NumDigits, LOCALE_ICURRDIGITS, lcid);
  GetLocaleInfoW(m_currencyFormat.LeadingZero, LOCALE_ILZERO, lcid);
  GetLocaleInfoW(m_currencyDecimalSep, kFieldChars, LOCALE_SMONDECIMALSEP, lcid);
  GetLocaleInfoW(m_currencyThousandSep, kFieldChars, LOCALE_SMONTHOUSANDSEP, lcid);
  // The currency record takes the group size of plain numbers; no monetary grouping item is read.
  m_currencyFormat.Grouping = m_numberFormat.Grouping;
  GetLocaleInfoW(m_currencyFormat.NegativeOrder, LOCALE_INEGCURR, lcid);
  GetLocaleInfoW(m_currencyFormat.PositiveOrder, LOCALE_ICURRENCY, lcid);
  GetLocaleInfoW(m_currencySymbol, kFieldChars, LOCALE_SCURRENCY, lcid);

  GetLocaleInfoW(m_listSep, kFieldChars, LOCALE_SLIST, lcid);
  // A list separator must not be empty, so a missing one falls back to a comma. The other
  // separators have no such fallback, and an empty decimal separator is handled in ToCStyleNumber.
  if (m_listSep[0] == 0) {
    m_listSep[0] = u',';
    m_listSep[1] = 0;
  }
  PointFormats();
}

// ---- locale items -------------------------------------------------------------

int VXNLSLocale::GetLocaleInfoW(DWORD& value, LCTYPE item, LCID lcid) {
  // Items arrive as text even when they are numbers, so the text overload fetches them and _wtol
  // reads the leading integer.
  CString text;
  if (!GetLocaleInfoW(text, item, lcid)) return 0;
  // An empty item counts as success but leaves the value untouched. Callers rely on this, and on
  // the early return above, by presetting a default or an out-of-range marker.
  if (!text.IsEmpty()) value = static_cast<DWORD>(_wtol(text));
  return 1;
}

int VXNLSLocale::GetLocaleInfoW(CString& text, LCTYPE item, LCID lcid) {
  // Emptied first, so that a failed call does not leave an earlier text behind.
  text.Empty();
  WCHAR buffer[kLocaleText] = {};
  // The leading :: is needed: inside the class the plain name finds the static overloads, not the
  // Windows function.
  if (::GetLocaleInfoW(lcid, item, buffer, kLocaleText) <= 0) return 0;
  buffer[kLocaleText - 1] = 0;
  text = buffer;
  return 1;
}

int VXNLSLocale::GetLocaleInfoW(LPWSTR buffer, int nSize, LCTYPE item, LCID lcid) {
  if (!buffer || nSize <= 0) return 0;
  buffer[0] = 0;
  // Asks for the size first, which includes the terminator. An item that needs more than nSize is
  // refused whole instead of being cut, and the buffer stays an empty string: with ten characters,
  // nine are usable.
  const int needed = ::GetLocaleInfoW(lcid, item, nullptr, 0);
  if (needed <= 0 || needed > nSize) return 0;
  return ::GetLocaleInfoW(lcid, item, buffer, nSize);
}

// ---- numbers --------------------------------------------------------------------

namespace {

// A number text through GetNumberFormatW or GetCurrencyFormatW; the empty text on failure.
template <typename Fmt>
CString FormatThrough(int (*format)(LCID, DWORD, LPCWSTR, const Fmt*, LPWSTR, int), const CString& number, LCID lcid,
                      DWORD dwFlags, const Fmt* pFormat) {
  // A number that could not be printed arrives here as the empty text and passes through as such,
  // so callers need no check in between.
  if (number.IsEmpty()) return CString();
  try {
    // A number printed with a comma as its decimal mark still reads.
    CString value(number);
    // All commas are turned into dots, so the input must not contain grouping: "1,5" is read as
    // 1.5, but "1,234.5" would become "1.234.5" with two decimal marks.
    value.Replace(u',', u'.');
    WCHAR buffer[kNumberBuffer] = {};
    if (format(lcid, dwFlags, value, pFormat, buffer, kNumberBuffer) <= 0) return CString();
    buffer[kNumberBuffer - 1] = 0;
    return CString(buffer);
  } catch (const std::exception&) {
    return CString();
  }
}

}  // namespace

CString VXNLSLocale::FormatNumber(const CString& number, LCID lcid, DWORD dwFlags, const NUMBERFMT* pFormat) const {
  // Without a caller's record the object's own is used, whatever lcid is given. Digits, grouping
  // and separators therefore come from the user's settings read at construction, not from lcid.
  return FormatThrough(&::GetNumberFormatW, number, lcid, dwFlags, pFormat ? pFormat : &m_numberFormat);
}

namespace {
// The number texts are printed in the invariant locale: the formatter reads
// a dot as the decimal mark (and would read a comma as one, too).
template <typename T>
CString CNumber(LPCTSTR pszFormat, T value) {
  try {
    return VXLI::Format(pszFormat, value);
  } catch (const std::exception&) {
    return CString();
  }
}

// An amount of money as its exact decimal text ("-12.3400"): through a
// double, amounts beyond 2^53 ten-thousandths would lose their last digits.
CString CyNumber(const CY& cy) {
  // The sign is taken off and printed separately, since a small negative amount has a whole part
  // of 0 that carries no sign: -5 ten-thousandths gives magnitude 5, parts 0 and 5, and "-0.0005".
  // Negating in unsigned arithmetic also gives the smallest 64-bit value a magnitude.
  const bool negative = cy.int64 < 0;
  const unsigned long long magnitude =
      negative ? 0ull - static_cast<unsigned long long>(cy.int64) : static_cast<unsigned long long>(cy.int64);
  try {
    // The fraction is padded to four digits; without that, 10005 ten-thousandths would read "1.5"
    // instead of "1.0005".
    return VXLI::Format(negative ? u"-%I64u.%04u" : u"%I64u.%04u", magnitude / 10000,
                        static_cast<unsigned int>(magnitude % 10000));
  } catch (const std::exception&) {
    return CString();
  }
}

// The default number format without decimals, for whole numbers.
NUMBERFMT WholeFormat(const NUMBERFMT& def) {
  // Only the record is copied; its separator pointers still lead to the fields of the VXNLSLocale
  // it came from, so the copy must not outlive that object.
  NUMBERFMT fmt = def;
  fmt.NumDigits = 0;
  return fmt;
}
}  // namespace

CString VXNLSLocale::Number(short value, LCID lcid, DWORD dwFlags, const NUMBERFMT* pFormat) const {
  return Number(static_cast<int>(value), lcid, dwFlags, pFormat);
}

CString VXNLSLocale::Number(unsigned short value, LCID lcid, DWORD dwFlags, const NUMBERFMT* pFormat) const {
  return Number(static_cast<unsigned int>(value), lcid, dwFlags, pFormat);
}

CString VXNLSLocale::Number(int value, LCID lcid, DWORD dwFlags, const NUMBERFMT* pFormat) const {
  // Passing a null record on would select the default with its decimals, and 5 could come out as
  // "5.00". A caller's own record is used unchanged, so its NumDigits may still add decimals to an
  // integer.
  const NUMBERFMT whole = WholeFormat(m_numberFormat);
  return FormatNumber(CNumber(u"%d", value), lcid, dwFlags, pFormat ? pFormat : &whole);
}

CString VXNLSLocale::Number(unsigned int value, LCID lcid, DWORD dwFlags, const NUMBERFMT* pFormat) const {
  const NUMBERFMT whole = WholeFormat(m_numberFormat);
  return FormatNumber(CNumber(u"%u", value), lcid, dwFlags, pFormat ? pFormat : &whole);
}

CString VXNLSLocale::Number(__int64 value, LCID lcid, DWORD dwFlags, const NUMBERFMT* pFormat) const {
  const NUMBERFMT whole = WholeFormat(m_numberFormat);
  return FormatNumber(CNumber(u"%I64d", value), lcid, dwFlags, pFormat ? pFormat : &whole);
}

CString VXNLSLocale::Number(unsigned __int64 value, LCID lcid, DWORD dwFlags, const NUMBERFMT* pFormat) const {
  const NUMBERFMT whole = WholeFormat(m_numberFormat);
  return FormatNumber(CNumber(u"%I64u", value), lcid, dwFlags, pFormat ? pFormat : &whole);
}

CString VXNLSLocale::Number(float value, LCID lcid, DWORD dwFlags, const NUMBERFMT* pFormat) const {
  return Number(static_cast<double>(value), lcid, dwFlags, pFormat);
}

CString VXNLSLocale::Number(double value, LCID lcid, DWORD dwFlags, const NUMBERFMT* pFormat) const {
  // %f prints six decimals, and the formatter then rounds to the record's NumDigits: 1234.5 goes
  // in as "1234.500000". Digits beyond the sixth decimal are lost here, whatever NumDigits asks
  // for.
  return FormatNumber(CNumber(u"%f", value), lcid, dwFlags, pFormat);
}

CString VXNLSLocale::Number(long double value, LCID lcid, DWORD dwFlags, const NUMBERFMT* pFormat) const {
  // Narrowed to double, so any extra precision of a long double is gone before formatting.
  return Number(static_cast<double>(value), lcid, dwFlags, pFormat);
}

CString VXNLSLocale::Number(double value, LPCTSTR pszCFormat) const {
  if (!pszCFormat) return Number(value, LOCALE_USER_DEFAULT);
  CString format;
  for (const WCHAR* p = pszCFormat; *p; ++p) {
    // Runs of percent signs shrink to one, so "%%.2f" is used as "%.2f".
    if (*p == u'%' && !format.IsEmpty() && format[format.GetLength() - 1] == u'%') continue;
    format += *p;
  }
  // The search covers the whole format text, not just the conversion after the percent sign.
  // Without one of these letters the format is ignored and the locale form is used.
  if (format.FindOneOf(u"EGefg") < 0) return Number(value, LOCALE_USER_DEFAULT);
  try {
    // As the C library's swprintf into its buffer: the run time's decimal
    // point applies, and output that does not fit fails (the empty text)
    // before more than the buffer is built.
    const plat::fmt::Arg arg = plat::fmt::MakeArg(value);
    return CString(plat::fmt::FormatW(format, &arg, 1, 0, kCFormatBuffer - 1));
  } catch (const std::exception&) {
    return CString();
  }
}

CString VXNLSLocale::NegativeNumberFormat(LCID lcid) {
  static const char16_t* const kSamples[] = {u"(1.1)", u"-1.1", u"- 1.1", u"1.1-", u"1.1 -"};
  // An out-of-range marker: if the setting cannot be read it stays in place, fails the range test
  // below and selects the first sample.
  DWORD order = 0xFFFFFFFF;
  GetLocaleInfoW(order, LOCALE_INEGNUMBER, lcid);
  return CString(order < 5 ? kSamples[order] : kSamples[0]);
}

// ---- currency -------------------------------------------------------------------

CString VXNLSLocale::FormatCurrency(const CString& number, LCID lcid, DWORD dwFlags,
                                    const CURRENCYFMT* pFormat) const {
  // As with FormatNumber, a missing record means the object's own currency record, including its
  // symbol, whatever lcid is given.
  return FormatThrough(&::GetCurrencyFormatW, number, lcid, dwFlags, pFormat ? pFormat : &m_currencyFormat);
}

CString VXNLSLocale::Currency(float value, LCID lcid, DWORD dwFlags, const CURRENCYFMT* pFormat) const {
  return Currency(static_cast<double>(value), lcid, dwFlags, pFormat);
}

CString VXNLSLocale::Currency(double value, LCID lcid, DWORD dwFlags, const CURRENCYFMT* pFormat) const {
  return FormatCurrency(CNumber(u"%f", value), lcid, dwFlags, pFormat);
}

CString VXNLSLocale::Currency(long double value, LCID lcid, DWORD dwFlags, const CURRENCYFMT* pFormat) const {
  return Currency(static_cast<double>(value), lcid, dwFlags, pFormat);
}

CString VXNLSLocale::Currency(const COleCurrency& value, LCID lcid, DWORD dwFlags, const CURRENCYFMT* pFormat) const {
  // Goes through the exact decimal text of CyNumber and not through the double overload, which
  // would round large amounts.
  return FormatCurrency(CyNumber(value.m_cur), lcid, dwFlags, pFormat);
}

CString VXNLSLocale::Currency(double value, LPCTSTR pszSymbol) const {
  // A longer symbol is cut to the 99 characters the copy holds.
  WCHAR symbol[kSymbolChars] = {};
  // A null symbol leaves the array empty and so shows the amount without one. The loop stops one
  // short of the end, which keeps the last zero as terminator.
  if (pszSymbol) {
    for (int i = 0; i < kSymbolChars - 1 && pszSymbol[i]; ++i) symbol[i] = pszSymbol[i];
  }
  // Changes a copy of the record, so the object's default symbol is untouched. The local array
  // only has to last until Currency returns, because the result is a text of its own.
  CURRENCYFMT format = m_currencyFormat;
  format.lpCurrencySymbol = symbol;
  return Currency(value, LOCALE_USER_DEFAULT, 0, &format);
}

CString VXNLSLocale::Currency(const COleCurrency& value, LPCTSTR pszSymbol) const {
  WCHAR symbol[kSymbolChars] = {};
  if (pszSymbol) {
    for (int i = 0; i < kSymbolChars - 1 && pszSymbol[i]; ++i) symbol[i] = pszSymbol[i];
  }
  CURRENCYFMT format = m_currencyFormat;
  format.lpCurrencySymbol = symbol;
  return Currency(value, LOCALE_USER_DEFAULT, 0, &format);
}

CString VXNLSLocale::NegativeCurrencyFormat(LPCTSTR pszSymbol, LCID lcid) {
  // The position in the table is the value of LOCALE_INEGCURR, 0 to 15, so the order of the
  // entries must not change. With order 1 and the symbol "$" the result is "-$1.1".
  static const char16_t* const kSamples[] = {
      u"(%s1.1)", u"-%s1.1", u"%s-1.1", u"%s1.1-", u"(1.1%s)",  u"-1.1%s",  u"1.1-%s",  u"1.1%s-",
      u"-1.1 %s", u"-%s 1.1", u"1.1 %s-", u"%s 1.1-", u"%s -1.1", u"1.1- %s", u"(%s 1.1)", u"(1.1 %s)"};
  DWORD order = 0xFFFFFFFF;
  GetLocaleInfoW(order, LOCALE_INEGCURR, lcid);
  // Reached when the setting is unreadable or beyond the table; this sample carries no symbol.
  if (order >= 16) return CString(u"(1.1)");
  try {
    CString text;
    text.Format(kSamples[order], pszSymbol ? pszSymbol : u"");
    return text;
  } catch (const std::exception&) {
    return CString();
  }
}

// ---- percentages ------------------------------------------------------------------

CString VXNLSLocale::Percentage(double value, LCID lcid) const {
  // The number is formatted without its sign and the sign travels as a flag, because the percent
  // patterns place the minus themselves. A signed number would show it twice.
  return FormatPercentage(Number(std::fabs(value), lcid), value < 0 ? 1 : 0, lcid);
}

CString VXNLSLocale::Percentage(__int64 value, LCID lcid) const {
  // The magnitude as unsigned, so that the smallest value has one too.
  const unsigned __int64 magnitude =
      value < 0 ? 0ULL - static_cast<unsigned __int64>(value) : static_cast<unsigned __int64>(value);
  // The unsigned overload formats the magnitude, so whole percentages have no decimals.
  return FormatPercentage(Number(magnitude, lcid), value < 0 ? 1 : 0, lcid);
}

CString VXNLSLocale::FormatPercentage(const CString& number, int nNegative, LCID lcid) const {
  // Both tables are indexed by the Windows setting, so their order is fixed; "%%" yields one
  // percent sign. For the number "12.50", negative order 1 gives "-12.50%" and order 7 gives "-%
  // 12.50".
  static const char16_t* const kNegative[] = {u"-%s %%", u"-%s%%",  u"-%%%s",  u"%%-%s",  u"%%%s-",  u"%s-%%",
                                              u"%s%%-",  u"-%% %s", u"%s %%-", u"%% %s-", u"%% -%s", u"%s- %%"};
  static const char16_t* const kPositive[] = {u"%s %%", u"%s%%", u"%%%s", u"%% %s"};
  // Stays out of range if the setting cannot be read, so the first pattern of the chosen table is
  // used.
  DWORD order = 0xFFFFFFFF;
  const char16_t* pattern;
  if (nNegative) {
    GetLocaleInfoW(order, LOCALE_INEGATIVEPERCENT, lcid);
    pattern = order < 12 ? kNegative[order] : kNegative[0];
  } else {
    GetLocaleInfoW(order, LOCALE_IPOSITIVEPERCENT, lcid);
    pattern = order < 4 ? kPositive[order] : kPositive[0];
  }
  try {
    CString text;
    text.Format(pattern, number);
    return text;
  } catch (const std::exception&) {
    return CString();
  }
}

// ---- sizes and durations --------------------------------------------------------

CString VXNLSLocale::FileSize(__int64 nBytes, bool bWholeNumbers) const {
  // Units are powers of 1024 and KB is the smallest: 1536 bytes give a quotient of 1.5, and 512
  // bytes give 0.5 KB, or "0 KB" in whole numbers. Negative sizes pass none of the thresholds and
  // are also shown in KB.
  const double size = static_cast<double>(nBytes);
  double divisor;
  const char16_t* unit;
  if (size >= 1099511627776.0) {
    divisor = 1099511627776.0;
    unit = u"%s TB";
  } else if (size >= 1073741824.0) {
    divisor = 1073741824.0;
    unit = u"%s GB";
  } else if (size >= 1048576.0) {
    divisor = 1048576.0;
    unit = u"%s MB";
  } else {
    divisor = 1024.0;
    unit = u"%s KB";
  }
  const double quotient = size / divisor;
  try {
    CString text;
    // Cut toward zero as a signed count: a negative size must not become a
    // huge unsigned one. For every real size the result is the same.
    if (bWholeNumbers)
      text.Format(unit, Number(static_cast<__int64>(std::trunc(quotient))));
    else
      text.Format(unit, Number(static_cast<long double>(quotient)));
    return text;
  } catch (const std::exception&) {
    return CString();
  }
}

CString VXNLSLocale::Duration(ULONGLONG nMilliseconds, bool bTenths, bool bRough) const {
  const VXNLSLocaleTerms& terms = NLSTerms();
  // The added half millisecond keeps the division from landing just below a whole second, yet is
  // too small to reach the next one: 60000 gives 60.0005 and counts as a minute, 59999 gives
  // 59.9995 and stays at 59 seconds.
  const double s = (static_cast<double>(nMilliseconds) + 0.5) / 1000.0;
  try {
    CString text;
    if (s < 1) {
      // bTenths matters only below one second, and bRough only from one second up to a minute;
      // longer durations ignore both.
      if (!bTenths) {
        text.Format(u"0 %s", terms.TimeSecondsShort);
      } else {
        // A copy of the default record with one decimal, so 340 milliseconds become 0.34 and are
        // shown as 0.3 with the user's decimal separator.
        NUMBERFMT tenths = m_numberFormat;
        tenths.NumDigits = 1;
        text.Format(u"%s %s", Number(static_cast<double>(nMilliseconds) / 1000.0, LOCALE_USER_DEFAULT, 0, &tenths),
                    terms.TimeSecondsShort);
      }
    } else if (s < 60) {
      if (!bRough) {
        const int n = static_cast<int>(s);
        text.Format(u"%d %s", n, Word(n, terms.TimeSecondShort, terms.TimeSecondsShort));
      } else if (s < 15) {
        // Takes a copy of the term before filling in the number; replacing inside the shared term
        // would remove its placeholder for later calls.
        text = terms.TimeLessThanNSeconds;
        text.Replace(u"{sec}", u"15");
      } else if (s < 30) {
        text = terms.TimeLessThanNSeconds;
        text.Replace(u"{sec}", u"30");
      } else {
        text = terms.TimeLessThanOneMinute;
      }
    } else if (s < 3600) {
      const int n = static_cast<int>(std::floor(s / 60));
      text.Format(u"%d %s", n, Word(n, terms.TimeMinute, terms.TimeMinutes));
    } else {
      // Hours are counted in 64 bits: the longest duration has more hours
      // than a 32-bit count holds.
      const __int64 hours = static_cast<__int64>(std::floor(s / 3600));
      // Total minutes reduced to those within the hour. For 3725000 milliseconds s is 3725.0005: 1
      // hour, 62 total minutes, 62 % 60 = 2, giving "1 Hour 2 Minutes" in the English terms.
      const int minutes = static_cast<int>(static_cast<__int64>(std::floor(s / 60)) % 60);
      text.Format(u"%I64d %s %d %s", hours, Word(hours, terms.TimeHour, terms.TimeHours), minutes,
                  Word(minutes, terms.TimeMinute, terms.TimeMinutes));
    }
    return text;
  } catch (const std::exception&) {
    return CString();
  }
}

// ---- booleans and numerals --------------------------------------------------------

CString VXNLSLocale::Bool(bool value) const { return value ? NLSTerms().BoolTrue : NLSTerms().BoolFalse; }

CString VXNLSLocale::Bool(bool value, LPCTSTR pszChoice) const {
  if (!pszChoice) return Bool(value);
  const CString choice(pszChoice);
  const int sep = choice.Find(u';');
  // No semicolon gives -1 and a leading one gives 0; both fall back to the terms, so the text for
  // true cannot be empty. The text for false can: "Yes;" yields "" for it. Only the first
  // semicolon splits, so "A;B;C" gives "B;C" for false.
  if (sep < 1) return Bool(value);
  return value ? choice.Left(sep) : choice.Mid(sep + 1);
}

CString VXNLSLocale::Bool01(bool value) const { return CString(value ? u"1" : u"0"); }

CString VXNLSLocale::BoolTF(bool value, bool bLocalised) const {
  // The localised word follows the current terms; the other branch is fixed English and stays the
  // same when the terms are replaced.
  if (bLocalised) return value ? NLSTerms().BoolTrue : NLSTerms().BoolFalse;
  return CString(value ? u"True" : u"False");
}

CString VXNLSLocale::BoolYN(bool value, bool bLocalised) const {
  if (bLocalised) return value ? NLSTerms().BoolYes : NLSTerms().BoolNo;
  return CString(value ? u"Yes" : u"No");
}

CString VXNLSLocale::BoolOO(bool value, bool bLocalised) const {
  if (bLocalised) return value ? NLSTerms().BoolOn : NLSTerms().BoolOff;
  return CString(value ? u"On" : u"Off");
}

CString VXNLSLocale::RomanNumber(ULONGLONG value) const {
  // Must stay in descending order, with the subtractive pairs as entries of their own, because the
  // loop takes the largest value that still fits: 1994 gives M, CM, XC, IV, so "MCMXCIV".
  static const struct {
    ULONGLONG value;
    const char16_t* letters;
  } kPairs[] = {{1000, u"M"}, {900, u"CM"}, {500, u"D"}, {400, u"CD"}, {100, u"C"}, {90, u"XC"}, {50, u"L"},
                {40, u"XL"},  {10, u"X"},   {9, u"IX"},  {5, u"V"},    {4, u"IV"},  {1, u"I"}};
  CString text;
  // Too large a value gives the empty text, and so does 0, for which no pair fits.
  if (value > kRomanMax) return text;
  for (const auto& pair : kPairs) {
    while (value >= pair.value) {
      text += pair.letters;
      value -= pair.value;
    }
  }
  return text;
}

CString VXNLSLocale::ToCStyleNumber(const CString& text) const {
  CString result;
  for (int i = 0; i < text.GetLength(); ++i) {
    const WCHAR c = text[i];
    if (iswspace(c)) continue;
    // Digits and signs are kept before the separators are looked at. With "." for thousands and
    // "," for decimals, "1.234,5" becomes "1234.5".
    if (iswdigit(c) || c == u'+' || c == u'-') {
      result += c;
    } else if (InField(m_thousandSep, c)) {
      // Tested ahead of the decimal separator, so a character present in both fields is dropped as
      // grouping.
      continue;
    } else if (m_decimalSep[0] == 0) {
      // With no decimal separator known, all remaining characters are dropped, letters included.
      // Otherwise unknown characters are kept, so the result need not be a valid number.
      continue;
    } else if (c == m_decimalSep[0]) {
      result += u'.';
    } else {
      result += c;
    }
  }
  return result;
}

// ---- parsing --------------------------------------------------------------------
// A text in an automation variant changed to a number type in a locale is
// the automation library's string conversion to that type with the same
// locale and flags; these call it directly. The flags are none.

namespace {
// T is named by the caller and must match the type the conversion writes through its last
// argument; Fn is deduced. A null text is converted as an empty one.
template <typename T, typename Fn>
T ParseWith(Fn convert, LPCTSTR pszText, LCID lcid, LONG* pError) {
  T value{};
  HRESULT hr;
  try {
    hr = convert(pszText ? pszText : u"", lcid, 0, &value);
  } catch (const std::exception&) {
    // An exception is reported as a result code, so callers have one kind of failure to handle.
    hr = E_OUTOFMEMORY;
  }
  // Written on success as well, since the returned 0 alone does not tell a parsed "0" from a
  // failure.
  if (pError) *pError = hr;
  return SUCCEEDED(hr) ? value : T{};
}
}  // namespace

LONG VXNLSLocale::ParseInt32(LPCTSTR pszText, LCID lcid, LONG* pError) const {
  return ParseWith<LONG>(VarI4FromStr, pszText, lcid, pError);
}

DWORD VXNLSLocale::ParseUInt32(LPCTSTR pszText, LCID lcid, LONG* pError) const {
  return ParseWith<ULONG>(VarUI4FromStr, pszText, lcid, pError);
}

__int64 VXNLSLocale::ParseInt64(LPCTSTR pszText, LCID lcid, LONG* pError) const {
  return ParseWith<LONGLONG>(VarI8FromStr, pszText, lcid, pError);
}

unsigned __int64 VXNLSLocale::ParseUInt64(LPCTSTR pszText, LCID lcid, LONG* pError) const {
  return ParseWith<ULONGLONG>(VarUI8FromStr, pszText, lcid, pError);
}

double VXNLSLocale::ParseDouble(LPCTSTR pszText, LCID lcid, LONG* pError) const {
  return ParseWith<DOUBLE>(VarR8FromStr, pszText, lcid, pError);
}

ULONGLONG VXNLSLocale::ParseFileSize(LPCTSTR pszText, LCID lcid, LONG* pError) const {
  CString text(pszText);
  // Upper case first, so that "gb" matches the units in the table.
  text.MakeUpper();
  text.Trim();
  double factor = 1;
  static const struct {
    const char16_t* unit;
    double factor;
  } kUnits[] = {{u"TB", 1099511627776.0}, {u"GB", 1073741824.0}, {u"MB", 1048576.0}, {u"KB", 1024.0}};
  for (const auto& unit : kUnits) {
    // The unit is searched for anywhere in the text, and everything from it onwards is cut off, so
    // "1 GB free" reads as 1 GB. A text without a unit keeps factor 1 and counts as bytes.
    const int at = text.Find(unit.unit);
    if (at >= 0) {
      factor = unit.factor;
      text.Truncate(at);
      break;
    }
  }
  // The blank between number and unit is the conversion's to skip, as it
  // skips white space around a number; trimming here keeps that explicit.
  text.Trim();
  // Kept in a local because the range check below needs the code even when the caller passes no
  // pError.
  LONG error = S_OK;
  // "1.5 GB" gives 1.5 * 1073741824 = 1610612736. Cutting comes before the range check, so "-0.5"
  // becomes zero and is accepted. After a failed conversion the value is 0, so the final cast
  // stays in range.
  const double bytes = std::trunc(ParseDouble(text, lcid, &error) * factor);
  // A negative size or one beyond 64 bits has no byte count: report an
  // overflow rather than convert out of range.
  if (SUCCEEDED(error) && !(bytes >= 0 && bytes < 18446744073709551616.0)) {
    error = DISP_E_OVERFLOW;
    if (pError) *pError = error;
    return 0;
  }
  if (pError) *pError = error;
  return static_cast<ULONGLONG>(bytes);
}

bool VXNLSLocale::ParseBool(LPCTSTR pszText, LCID /*lcid*/, bool* pRecognised) const {
  // Assumed recognised, and withdrawn only when all comparisons have failed. Since an unknown text
  // also returns false, this flag is the only way to tell it from a real false.
  if (pRecognised) *pRecognised = true;
  const CString text(pszText);
  const VXNLSLocaleTerms& terms = NLSTerms();
  const struct {
    const CString& word;
    bool value;
  } kWords[] = {{terms.BoolTrue, true}, {terms.BoolFalse, false}, {terms.BoolYes, true},
                {terms.BoolNo, false},  {terms.BoolOn, true},     {terms.BoolOff, false}};
  // Compared with the terms as they stand now, so once they are replaced the English words match
  // only if they are still among them. The first match wins when two terms share a word.
  for (const auto& w : kWords)
    if (text == w.word) return w.value;
  if (text == u"1") return true;
  if (text == u"0") return false;
  if (pRecognised) *pRecognised = false;
  return false;
}

// The currency's own parser is the automation library's text-to-currency
// conversion with no flags; a failure leaves the value as it was.
bool VXNLSLocale::ParseCurrency(LPCTSTR pszText, COleCurrency& value, LCID lcid) const {
  try {
    // Converted into a local first, so value is assigned only once the conversion has succeeded.
    CY parsed{};
    if (FAILED(VarCyFromStr(pszText ? pszText : u"", lcid, 0, &parsed))) return false;
    value = parsed;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
