// CLocale: the formats read from the user's locale, and the formatting and
// parsing through the platform's national-language calls.
#include "gui/Locale.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "win32/Crt.h"
#include "win32/TimeZone.h"

namespace {

// Sizes in characters, terminator included. A result that needs more makes the system call fail,
// and the caller then gets an empty text.
constexpr int kLocaleNumberChars = 512;
constexpr int kLocaleDateChars = 256;
constexpr int kLocaleTimeChars = 512;

// A locale value into a buffer of the given size; empty when it does not fit.
void LocaleReadInto(LCTYPE type, WCHAR* buffer, int chars) {
  // A return of 0 means failure, so the buffer is cut to an empty string and stays usable as a
  // separator. With kSeparatorChars that happens to a value longer than nine characters.
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, chars) == 0) buffer[0] = 0;
}

// A failed read leaves the initial 0 in place, because GetLocaleInt writes only on success.
// Negative values become 0 too: cast directly, -1 would turn into 4294967295 digits.
UINT LocaleReadUnsigned(LCTYPE type) {
  int value = 0;
  CLocale::GetLocaleInt(value, type, LOCALE_USER_DEFAULT);
  return value < 0 ? 0 : static_cast<UINT>(value);
}

// Windows' time conversion refuses these fields; a formatting call answers
// them with an empty text instead of raising out of a paint handler.
bool LocaleFieldsInRange(const SYSTEMTIME& t) {
  // The day is compared with 31 only, not with the length of its month, and the year and
  // milliseconds are not looked at.
  return t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 && t.wDay <= 31 && t.wHour <= 23 && t.wMinute <= 59 &&
         t.wSecond <= 59;
}

// The local calendar fields of a time as the C library breaks it down.
bool LocaleFieldsOfTime(const CTime& time, SYSTEMTIME& fields) {
  // CTime counts seconds from the start of 1970 in UTC, so an earlier moment is negative and ends
  // up as an empty text.
  if (time.GetTime() < 0) return false;
  return time.GetAsSystemTime(fields);
}

// A SYSTEMTIME through CTime, as the conversion decides daylight saving.
bool LocaleFieldsOfSystemTime(const SYSTEMTIME& time, SYSTEMTIME& fields) {
  // The check has to come before the CTime is built from these fields. A year below 1900 skips it
  // and is left to that constructor.
  if (time.wYear >= 1900 && !LocaleFieldsInRange(time)) return false;
  return LocaleFieldsOfTime(CTime(time), fields);
}

// The null time zone stands for the one currently set. The exception is raised while the fields
// are being worked out, outside LocaleIntoBuffer, so nothing here catches it and it reaches the
// caller of FormatDate or FormatTime.
SYSTEMTIME LocaleFieldsOfFileTime(const FILETIME& time) {
  SYSTEMTIME utc{}, local{};
  if (!FileTimeToSystemTime(&time, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
    throw std::invalid_argument("the file time has no calendar date");
  return local;
}

// The text a number prints as, with "." as its decimal point.
CString LocaleDecimalText(CString text) {
  // The number formatting calls accept only a point in their input, while printing may follow the
  // process's locale: "1234,500000" becomes "1234.500000". No grouping has been added yet, so a
  // comma can only be the decimal one.
  text.Replace(u",", u".");
  return text;
}

// Runs a formatting call that takes a buffer and its size and returns 0 on failure. Both a failed
// call and a failed allocation give an empty text; other exceptions pass through.
template <typename Call>
CString LocaleIntoBuffer(int chars, Call call) {
  try {
    std::u16string buffer(static_cast<size_t>(chars), u'\0');
    if (call(buffer.data(), chars) == 0) return CString();
    // Built from the pointer, so the text ends at the first terminator and the unused rest of the
    // buffer is left behind.
    return CString(buffer.c_str());
  } catch (const std::bad_alloc&) {
    return CString();
  }
}

}  // namespace

CLocale::CLocale() { ReadFormats(); }

CLocale::CLocale(const CLocale& other) { *this = other; }

// A plain memberwise copy would leave the format structures pointing into the other object's
// buffers, which dangle once that object is gone. The copy constructor goes through here for the
// same reason.
CLocale& CLocale::operator=(const CLocale& other) {
  if (this == &other) return *this;
  m_number = other.m_number;
  m_currency = other.m_currency;
  std::memcpy(m_decimal, other.m_decimal, sizeof m_decimal);
  std::memcpy(m_thousand, other.m_thousand, sizeof m_thousand);
  std::memcpy(m_monDecimal, other.m_monDecimal, sizeof m_monDecimal);
  std::memcpy(m_monThousand, other.m_monThousand, sizeof m_monThousand);
  std::memcpy(m_currencySymbol, other.m_currencySymbol, sizeof m_currencySymbol);
  // Must follow the two structure copies above, since they brought the other object's pointers
  // along.
  PointFormatsAtBuffers();
  return *this;
}

void CLocale::ReadFormats() {
  LocaleReadInto(LOCALE_SDECIMAL, m_decimal, kSeparatorChars);
  LocaleReadInto(LOCALE_STHOUSAND, m_thousand, kSeparatorChars);
  LocaleReadInto(LOCALE_SMONDECIMALSEP, m_monDecimal, kSeparatorChars);
  LocaleReadInto(LOCALE_SMONTHOUSANDSEP, m_monThousand, kSeparatorChars);
  LocaleReadInto(LOCALE_SCURRENCY, m_currencySymbol, kSeparatorChars);
  // The grouping is the first digit of the monetary grouping ("3;0" is 3),
  // for numbers and amounts alike.
  CString grouping;
  // A failed read, an empty text or a first character that is no digit gives 0, which means no
  // grouping.
  const UINT group = GetLocaleString(grouping, LOCALE_SMONGROUPING) && !grouping.IsEmpty() &&
                             grouping[0] >= u'0' && grouping[0] <= u'9'
                         ? static_cast<UINT>(grouping[0] - u'0')
                         : 0;
  m_number.NumDigits = LocaleReadUnsigned(LOCALE_IDIGITS);
  m_number.LeadingZero = LocaleReadUnsigned(LOCALE_ILZERO);
  m_number.Grouping = group;
  m_number.NegativeOrder = LocaleReadUnsigned(LOCALE_INEGNUMBER);
  m_currency.NumDigits = LocaleReadUnsigned(LOCALE_ICURRDIGITS);
  // The locale has one leading-zero setting, so amounts share the one read for numbers.
  m_currency.LeadingZero = m_number.LeadingZero;
  m_currency.Grouping = group;
  m_currency.NegativeOrder = LocaleReadUnsigned(LOCALE_INEGCURR);
  m_currency.PositiveOrder = LocaleReadUnsigned(LOCALE_ICURRENCY);
  PointFormatsAtBuffers();
}

// The format structures hold bare pointers, not text. This has to run whenever they have been
// filled or overwritten, or the system calls would read separators from the wrong place.
void CLocale::PointFormatsAtBuffers() {
  m_number.lpDecimalSep = m_decimal;
  m_number.lpThousandSep = m_thousand;
  m_currency.lpDecimalSep = m_monDecimal;
  m_currency.lpThousandSep = m_monThousand;
  m_currency.lpCurrencySymbol = m_currencySymbol;
}

// ---- numbers and amounts

CString CLocale::FormatNumberText(const CString& text, LCID locale, DWORD flags, const NUMBERFMTW* format) const {
  if (text.IsEmpty()) return CString();
  const CString value = LocaleDecimalText(text);
  // Without a caller's format the stored one is used, so the separators and digits come from the
  // user's locale as read at construction, even when another locale is passed.
  const NUMBERFMTW* used = format ? format : &m_number;
  return LocaleIntoBuffer(kLocaleNumberChars, [&](WCHAR* out, int chars) {
    return GetNumberFormatW(locale, flags, value, used, out, chars);
  });
}

CString CLocale::FormatIntegerText(const CString& text, LCID locale, DWORD flags, const NUMBERFMTW* format) const {
  // A local copy, so the stored format keeps its decimals. Its separator pointers still aim at
  // this object's buffers, which outlast the call. With grouping 3 and a comma as separator,
  // 1234567 comes out as "1,234,567".
  NUMBERFMTW whole = m_number;
  whole.NumDigits = 0;
  return FormatNumberText(text, locale, flags, format ? format : &whole);
}

CString CLocale::FormatCurrencyText(const CString& text, LCID locale, DWORD flags,
                                    const CURRENCYFMTW* format) const {
  if (text.IsEmpty()) return CString();
  const CString value = LocaleDecimalText(text);
  // The stored amount format brings its own separators, digit count and symbol, which may differ
  // from those for plain numbers.
  const CURRENCYFMTW* used = format ? format : &m_currency;
  return LocaleIntoBuffer(kLocaleNumberChars, [&](WCHAR* out, int chars) {
    return GetCurrencyFormatW(locale, flags, value, used, out, chars);
  });
}

namespace {
// Prints the plain digits that the locale formatting then rewrites. "%f" gives six decimals, so
// 2.5 becomes "2.500000", and the system call cuts that to the format's NumDigits.
template <typename Value>
CString LocalePrinted(const char16_t* pattern, Value value) {
  CString text;
  text.Format(pattern, value);
  return text;
}
}  // namespace

// Each integer overload needs the pattern that matches its width and sign, because the value
// travels through a variadic call that cannot check it.
CString CLocale::FormatNumber(short value, LCID locale, DWORD flags, const NUMBERFMTW* format) const {
  return FormatIntegerText(LocalePrinted(u"%d", int(value)), locale, flags, format);
}
CString CLocale::FormatNumber(unsigned short value, LCID locale, DWORD flags, const NUMBERFMTW* format) const {
  return FormatIntegerText(LocalePrinted(u"%u", unsigned(value)), locale, flags, format);
}
CString CLocale::FormatNumber(int value, LCID locale, DWORD flags, const NUMBERFMTW* format) const {
  return FormatIntegerText(LocalePrinted(u"%d", value), locale, flags, format);
}
CString CLocale::FormatNumber(unsigned int value, LCID locale, DWORD flags, const NUMBERFMTW* format) const {
  return FormatIntegerText(LocalePrinted(u"%u", value), locale, flags, format);
}
// The I64 prefix makes the pattern read 64 bits; a plain "%d" would read only an int.
CString CLocale::FormatNumber(__int64 value, LCID locale, DWORD flags, const NUMBERFMTW* format) const {
  return FormatIntegerText(LocalePrinted(u"%I64d", value), locale, flags, format);
}
CString CLocale::FormatNumber(unsigned __int64 value, LCID locale, DWORD flags, const NUMBERFMTW* format) const {
  return FormatIntegerText(LocalePrinted(u"%I64u", value), locale, flags, format);
}
CString CLocale::FormatNumber(float value, LCID locale, DWORD flags, const NUMBERFMTW* format) const {
  return FormatNumberText(LocalePrinted(u"%f", double(value)), locale, flags, format);
}
CString CLocale::FormatNumber(double value, LCID locale, DWORD flags, const NUMBERFMTW* format) const {
  return FormatNumberText(LocalePrinted(u"%f", value), locale, flags, format);
}
// Narrowed because "%f" expects a double; precision beyond a double is lost.
CString CLocale::FormatNumber(long double value, LCID locale, DWORD flags, const NUMBERFMTW* format) const {
  return FormatNumberText(LocalePrinted(u"%f", double(value)), locale, flags, format);
}

// Amounts pass through the same six-decimal text as numbers, so anything finer is rounded away
// before the currency format is applied.
CString CLocale::FormatCurrency(float value, LCID locale, DWORD flags, const CURRENCYFMTW* format) const {
  return FormatCurrencyText(LocalePrinted(u"%f", double(value)), locale, flags, format);
}
CString CLocale::FormatCurrency(double value, LCID locale, DWORD flags, const CURRENCYFMTW* format) const {
  return FormatCurrencyText(LocalePrinted(u"%f", value), locale, flags, format);
}
CString CLocale::FormatCurrency(long double value, LCID locale, DWORD flags, const CURRENCYFMTW* format) const {
  return FormatCurrencyText(LocalePrinted(u"%f", double(value)), locale, flags, format);
}

// ---- dates and times

namespace {

// This overload set lets the two templates below take any of the four time types: the type of the
// argument picks the conversion to local calendar fields, and false means there is nothing to
// format.
bool LocaleFields(const CTime& time, SYSTEMTIME& fields) { return LocaleFieldsOfTime(time, fields); }
bool LocaleFields(const SYSTEMTIME& time, SYSTEMTIME& fields) { return LocaleFieldsOfSystemTime(time, fields); }
bool LocaleFields(const FILETIME& time, SYSTEMTIME& fields) {
  return LocaleFieldsOfSystemTime(LocaleFieldsOfFileTime(time), fields);
}
// Does not go through CTime, so the limit at 1970 does not apply here. The status is tested first,
// so a null or invalid value yields an empty text.
bool LocaleFields(const COleDateTime& time, SYSTEMTIME& fields) {
  return time.GetStatus() == COleDateTime::valid && time.GetAsSystemTime(fields);
}

template <typename Time>
CString LocaleDate(const Time& time, DWORD flags, LPCWSTR picture, LCID locale) {
  SYSTEMTIME fields{};
  if (!LocaleFields(time, fields)) return CString();
  return LocaleIntoBuffer(kLocaleDateChars, [&](WCHAR* out, int chars) {
    // The system call refuses flags together with a picture, and the default argument is a
    // non-zero flag, so they are cleared when a picture is given.
    return GetDateFormatW(locale, picture ? 0 : flags, &fields, picture, out, chars);
  });
}

template <typename Time>
CString LocaleTime(const Time& time, DWORD flags, LPCWSTR picture, LCID locale) {
  SYSTEMTIME fields{};
  // The date part counts here as well: a SYSTEMTIME of year 2024 with month 0 gives an empty text,
  // though only its clock fields would be printed.
  if (!LocaleFields(time, fields)) return CString();
  return LocaleIntoBuffer(kLocaleTimeChars, [&](WCHAR* out, int chars) {
    return GetTimeFormatW(locale, picture ? 0 : flags, &fields, picture, out, chars);
  });
}

}  // namespace

CString CLocale::FormatDate(const CTime& t, DWORD flags, LPCWSTR picture, LCID locale) const {
  return LocaleDate(t, flags, picture, locale);
}
CString CLocale::FormatDate(const SYSTEMTIME& t, DWORD flags, LPCWSTR picture, LCID locale) const {
  return LocaleDate(t, flags, picture, locale);
}
CString CLocale::FormatDate(const FILETIME& t, DWORD flags, LPCWSTR picture, LCID locale) const {
  return LocaleDate(t, flags, picture, locale);
}
CString CLocale::FormatDate(const COleDateTime& t, DWORD flags, LPCWSTR picture, LCID locale) const {
  return LocaleDate(t, flags, picture, locale);
}
CString CLocale::FormatTime(const CTime& t, DWORD flags, LPCWSTR picture, LCID locale) const {
  return LocaleTime(t, flags, picture, locale);
}
CString CLocale::FormatTime(const SYSTEMTIME& t, DWORD flags, LPCWSTR picture, LCID locale) const {
  return LocaleTime(t, flags, picture, locale);
}
CString CLocale::FormatTime(const FILETIME& t, DWORD flags, LPCWSTR picture, LCID locale) const {
  return LocaleTime(t, flags, picture, locale);
}
CString CLocale::FormatTime(const COleDateTime& t, DWORD flags, LPCWSTR picture, LCID locale) const {
  return LocaleTime(t, flags, picture, locale);
}

// ---- names

namespace {
CString LocaleName(LCTYPE type, LCID locale) {
  CString name;
  // The result is ignored on purpose: on failure the name simply stays empty.
  CLocale::GetLocaleString(name, type, locale);
  return name;
}
}  // namespace

// The locale constants for the names are consecutive, so the index is added to the first: 0 is
// Monday and 6 is Sunday. It is not checked, and a value outside 0 to 6 would ask for a different
// locale item.
CString CLocale::GetDayName(int day, LCID locale) const { return LocaleName(LOCALE_SDAYNAME1 + day, locale); }
CString CLocale::GetAbbrevDayName(int day, LCID locale) const {
  return LocaleName(LOCALE_SABBREVDAYNAME1 + day, locale);
}
// The same scheme with 0 to 11, so 11 is December.
CString CLocale::GetMonthName(int month, LCID locale) const { return LocaleName(LOCALE_SMONTHNAME1 + month, locale); }
CString CLocale::GetAbbrevMonthName(int month, LCID locale) const {
  return LocaleName(LOCALE_SABBREVMONTHNAME1 + month, locale);
}

// ---- parsing and locale values

double CLocale::ParseNumber(LPCWSTR text) const {
  // Made once: the conversion must not follow the process's locale.
  static const _locale_t cLocale = _create_locale(LC_ALL, "C");
  // Collects only characters the conversion can read. With "." for thousands and "," for decimals,
  // "1.234,50" is gathered as "1234.50" and gives 1234.5.
  std::u16string clean;
  // A null text skips the loop and is read like an empty one, as 0.
  for (const WCHAR* p = text; p && *p; ++p) {
    const WCHAR c = *p;
    // 0xA0 is the no-break space, which some locales group digits with; it is dropped whatever
    // separator is stored.
    if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' || c == 0xA0) continue;
    // The thousands separator is tested before the decimal one, so a character found in both is
    // dropped. Characters that match nothing, such as letters or a currency sign, vanish as well:
    // "1e5" is read as 15.
    if ((c >= u'0' && c <= u'9') || c == u'-' || c == u'+')
      clean += c;
    else if (std::char_traits<char16_t>::find(m_thousand, std::char_traits<char16_t>::length(m_thousand), c))
      continue;
    else if (std::char_traits<char16_t>::find(m_decimal, std::char_traits<char16_t>::length(m_decimal), c))
      clean += u'.';
  }
  return clean.empty() ? 0.0 : _wtof_l(clean.c_str(), cLocale);
}

// On failure the value keeps what the caller put there, which LocaleReadUnsigned relies on for its
// default of 0.
bool CLocale::GetLocaleInt(int& value, LCTYPE type, LCID locale) {
  CString text;
  if (!GetLocaleString(text, type, locale)) return false;
  value = _wtol(text);
  return true;
}

bool CLocale::GetLocaleString(CString& value, LCTYPE type, LCID locale) {
  // A value that does not fit in this buffer counts as a failure, and the caller's string is then
  // left unchanged.
  WCHAR buffer[kLocaleNumberChars] = {};
  if (GetLocaleInfoW(locale, type, buffer, kLocaleNumberChars) == 0) return false;
  value = buffer;
  return true;
}
