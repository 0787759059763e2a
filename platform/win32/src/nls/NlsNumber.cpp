// Number and currency formatting of Windows (GetNumberFormat,
// GetCurrencyFormat) over the locale records of Nls.cpp: the value is taken
// as decimal text and rounded on that text, never through a binary number.
#include <algorithm>
#include <string>
#include <vector>

#include "win32/Nls.h"
#include "nls/NlsInternal.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

using plat::nls::LocaleRecord;
using plat::nls::WriteResult;

namespace {

// ---- decimal strings ---------------------------------------------------------------

struct DecimalText {
  bool negative = false;
  // Empty when the integer part is zero ("0", "000.5"); FormatBody() decides whether a 0 is
  // written there.
  std::u16string intDigits;   // without leading zeros
  std::u16string fracDigits;
};

// Windows takes only: optional '-', digits, optional '.' and digits.
bool ParseNumberText(LPCWSTR s, DecimalText& out) {
  // Expects a fresh DecimalText, since digits are appended and negative is only ever set to true.
  // On false, the output may hold a partial parse, and the callers drop it.
  if (!s) return false;
  size_t i = 0;
  if (s[i] == u'-') {
    out.negative = true;
    ++i;
  }
  // Counts digits on both sides of the point, so "5." and ".5" are accepted while "", "-" and "."
  // are refused below.
  size_t digits = 0;
  while (s[i] >= u'0' && s[i] <= u'9') {
    out.intDigits += s[i++];
    ++digits;
  }
  if (s[i] == u'.') {
    ++i;
    while (s[i] >= u'0' && s[i] <= u'9') {
      out.fracDigits += s[i++];
      ++digits;
    }
  }
  // Stopping short of the NUL means a character the loops did not take: a blank, a plus sign, a
  // thousands separator or a second point fails the whole text.
  if (s[i] != 0 || digits == 0) return false;
  size_t nz = out.intDigits.find_first_not_of(u'0');
  out.intDigits.erase(0, nz == std::u16string::npos ? out.intDigits.size() : nz);
  return true;
}

// Rounds to `digits` decimals, half away from zero, on the decimal text itself.
void RoundTo(DecimalText& d, size_t digits) {
  // Padding only: "1.5" to 2 decimals becomes "1.50". Past this return fracDigits holds more than
  // `digits` characters, which makes the index below valid.
  if (d.fracDigits.size() <= digits) {
    d.fracDigits.append(digits - d.fracDigits.size(), u'0');
    return;
  }
  // The first dropped digit alone decides, and it has to be read before resize() cuts it off. The
  // sign plays no part, so -2.5 goes to -3 at 0 decimals.
  bool up = d.fracDigits[digits] >= u'5';
  d.fracDigits.resize(digits);
  if (!up) return;
  for (size_t i = d.fracDigits.size(); i-- > 0;) {
    if (d.fracDigits[i] != u'9') {
      ++d.fracDigits[i];
      return;
    }
    d.fracDigits[i] = u'0';
  }
  // The carry ran through every kept decimal, or there were none, and goes on into the integer
  // digits.
  for (size_t i = d.intDigits.size(); i-- > 0;) {
    if (d.intDigits[i] != u'9') {
      ++d.intDigits[i];
      return;
    }
    d.intDigits[i] = u'0';
  }
  // Reached when all digits were 9 or there were no integer digits: "999.5" to 0 decimals turns
  // 999 into 000 and then 1000, and "0.999" to 2 decimals becomes 1.00.
  d.intDigits.insert(d.intDigits.begin(), u'1');
}

bool IsZero(const DecimalText& d) {
  return d.intDigits.find_first_not_of(u'0') == std::u16string::npos &&
         d.fracDigits.find_first_not_of(u'0') == std::u16string::npos;
}

// NUMBERFMT grouping: the digits of the value are the group sizes from the
// decimal separator on; the last repeats unless it is 0 (3 = "3;0" =
// 1,234,567; 32 = "3;2;0" = 12,34,567; 30 = "3" = 1234,567; 0 = none).
std::u16string Group(const std::u16string& digits, UINT grouping, const std::u16string& sep) {
  std::string g = std::to_string(grouping);
  std::vector<size_t> sizes;
  for (char c : g) sizes.push_back(static_cast<size_t>(c - '0'));
  // A closing 0 is a marker and not a group size, so it is taken off: 30 leaves the single size 3,
  // used once, and 0 leaves no size at all.
  bool repeat = sizes.back() != 0;
  if (!repeat) sizes.pop_back();
  if (sizes.empty() || sizes[0] == 0 || sep.empty()) return digits;
  std::u16string out;
  size_t end = digits.size();
  size_t gi = 0;
  std::vector<std::u16string_view> parts;
  std::u16string_view all(digits);
  while (end > 0) {
    // With 32, 1234567 is cut from the right as 567, then 34, then 12 by repeating the last size.
    // With 30 the size after the first group is 0, so 1234 stays in one piece.
    size_t size = gi < sizes.size() ? sizes[gi] : (repeat ? sizes.back() : 0);
    // Using >= and not > keeps a separator from leading the number: 123456 by 3 ends with 123 as
    // the last part, not with an empty one after it.
    if (size == 0 || size >= end) {
      parts.push_back(all.substr(0, end));
      break;
    }
    parts.push_back(all.substr(end - size, size));
    end -= size;
    ++gi;
  }
  // The parts were gathered from the right, so parts[0] is the rightmost group and the one not
  // followed by a separator.
  for (size_t i = parts.size(); i-- > 0;) {
    out += parts[i];
    if (i) out += sep;
  }
  return out;
}

// Turns the locale's grouping text into the number Group() reads. The closing 0 has the opposite
// sense in the two forms: in the text it means "repeat", in the number "do not repeat".
UINT GroupingFromText(const std::u16string& text) {
  // "3;0" -> 3, "3;2;0" -> 32, "3" -> 30, "0" -> 0
  UINT value = 0;
  std::vector<UINT> parts;
  UINT cur = 0;
  bool any = false;
  for (char16_t c : text) {
    if (c >= u'0' && c <= u'9') {
      cur = cur * 10 + UINT(c - u'0');
      any = true;
    } else if (c == u';') {
      parts.push_back(cur);
      cur = 0;
      any = false;
    }
  }
  // Takes the last size, which no semicolon closes. An empty text gives one part of 0 and so no
  // grouping; a trailing semicolon adds nothing, so "3;" reads like "3".
  if (any || parts.empty()) parts.push_back(cur);
  bool repeat = parts.size() > 1 && parts.back() == 0;
  if (repeat) parts.pop_back();
  // Group() reads one decimal digit as one size, so each size must fit in a digit; a 10 would be
  // taken there as size 1 without repeat.
  for (UINT p : parts) value = value * 10 + std::min<UINT>(p, 9);
  if (!repeat && !(parts.size() == 1 && parts[0] == 0)) value *= 10;
  return value;
}

struct Body {
  std::u16string text;  // digits with separators, no sign
  bool negative = false;
};

// Takes the number by value because RoundTo() changes it. Rounding comes first, as both the sign
// and the integer digits depend on its result: "-0.004" at 2 decimals is 0.00 without a sign, and
// "0.999" gains an integer digit.
Body FormatBody(DecimalText d, UINT numDigits, UINT leadingZero, UINT grouping, const char16_t* decimalSep,
                const char16_t* thousandSep) {
  RoundTo(d, numDigits);
  Body b;
  b.negative = d.negative && !IsZero(d);  // a value that rounds to zero has no sign
  std::u16string intPart = d.intDigits;
  // With leadingZero 0, "0.5" at 2 decimals is written ".50". At 0 decimals the 0 is written
  // regardless, or a zero value would give an empty text.
  if (intPart.empty() && (leadingZero || numDigits == 0)) intPart = u"0";
  b.text = Group(intPart, grouping, thousandSep);
  if (numDigits > 0) {
    b.text += decimalSep;
    b.text += d.fracDigits;
  }
  return b;
}

// The default branch is order 4, and also takes any larger number a locale record might hold,
// since only a caller's format is range-checked.
std::u16string NegativeNumber(const std::u16string& n, UINT order, const std::u16string& minus) {
  switch (order) {
    case 0:
      return u"(" + n + u")";
    case 1:
      return minus + n;
    case 2:
      return minus + u" " + n;
    case 3:
      return n + minus;
    default:
      return n + u" " + minus;
  }
}

// The sign picks the table: neg is ignored for a positive value and pos for a negative one. With a
// "-" sign, de-DE's 3 and 8 give "1,50 €" and "-1,50 €", and nl-NL's 12 gives "€ -1,50". The
// defaults stand for 3 and 15.
std::u16string Currency(const Body& b, UINT pos, UINT neg, const std::u16string& sym, const std::u16string& m) {
  const std::u16string& n = b.text;
  if (!b.negative) {
    switch (pos) {
      case 0:
        return sym + n;
      case 1:
        return n + sym;
      case 2:
        return sym + u" " + n;
      default:
        return n + u" " + sym;
    }
  }
  switch (neg) {
    case 0:
      return u"(" + sym + n + u")";
    case 1:
      return m + sym + n;
    case 2:
      return sym + m + n;
    case 3:
      return sym + n + m;
    case 4:
      return u"(" + n + sym + u")";
    case 5:
      return m + n + sym;
    case 6:
      return n + m + sym;
    case 7:
      return n + sym + m;
    case 8:
      return m + n + u" " + sym;
    case 9:
      return m + sym + u" " + n;
    case 10:
      return n + u" " + sym + m;
    case 11:
      return sym + u" " + n + m;
    case 12:
      return sym + u" " + m + n;
    case 13:
      return n + m + u" " + sym;
    case 14:
      return u"(" + sym + u" " + n + u")";
    default:
      return u"(" + n + u" " + sym + u")";
  }
}

// Flags may only ask for the locale's own values, and only without a format.
bool CheckFormatFlags(DWORD flags, const void* format) {
  DWORD allowed = format ? 0 : (LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP);
  if (flags & ~allowed) {
    SetLastError(ERROR_INVALID_FLAGS);
    return false;
  }
  return true;
}

// The checks run in a fixed order that shows in the last error: locale, flags, then number text
// and buffer. Bad flags together with a bad number therefore report ERROR_INVALID_FLAGS.
int NumberFormat(const LocaleRecord* rec, DWORD flags, LPCWSTR value, const NUMBERFMTW* fmt, LPWSTR out, int cch) {
  if (!rec) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!CheckFormatFlags(flags, fmt)) return 0;
  DecimalText d;
  // A null buffer is accepted when cch is 0, which is how a caller asks WriteResult() for the size
  // needed.
  if (!ParseNumberText(value, d) || cch < 0 || (cch > 0 && !out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string dec, thou;
  NUMBERFMTW f{};
  if (fmt) {
    // The separators must be non-null but may be empty; an empty thousands separator turns
    // grouping off in Group(). Grouping itself is not range-checked.
    if (!fmt->lpDecimalSep || !fmt->lpThousandSep || fmt->NumDigits > 9 || fmt->LeadingZero > 1 ||
        fmt->NegativeOrder > 4) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    f = *fmt;
    dec = f.lpDecimalSep;
    thou = f.lpThousandSep;
  } else {
    // The second argument is the value used when the locale has no number for that type. The
    // separator pointers in f stay null on this path; only dec and thou are read afterwards.
    f.NumDigits = rec->Number(LOCALE_IDIGITS, 2);
    f.LeadingZero = rec->Number(LOCALE_ILZERO, 1);
    f.Grouping = GroupingFromText(rec->Text(LOCALE_SGROUPING));
    f.NegativeOrder = rec->Number(LOCALE_INEGNUMBER, 1);
    dec = rec->Text(LOCALE_SDECIMAL);
    thou = rec->Text(LOCALE_STHOUSAND);
  }
  Body b = FormatBody(d, f.NumDigits, f.LeadingZero, f.Grouping, dec.c_str(), thou.c_str());
  // The minus sign comes from the locale even when the caller passes a format, as NUMBERFMTW has
  // no field for one.
  std::u16string text = b.negative ? NegativeNumber(b.text, f.NegativeOrder, rec->Text(LOCALE_SNEGATIVESIGN)) : b.text;
  return WriteResult(text, out, cch);
}

// Runs the same steps as NumberFormat(), but Currency() places symbol and sign for positive values
// too.
int CurrencyFormat(const LocaleRecord* rec, DWORD flags, LPCWSTR value, const CURRENCYFMTW* fmt, LPWSTR out,
                   int cch) {
  if (!rec) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!CheckFormatFlags(flags, fmt)) return 0;
  DecimalText d;
  if (!ParseNumberText(value, d) || cch < 0 || (cch > 0 && !out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string dec, thou, sym;
  CURRENCYFMTW f{};
  if (fmt) {
    if (!fmt->lpDecimalSep || !fmt->lpThousandSep || !fmt->lpCurrencySymbol || fmt->NumDigits > 9 ||
        fmt->LeadingZero > 1 || fmt->NegativeOrder > 15 || fmt->PositiveOrder > 3) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    f = *fmt;
    dec = f.lpDecimalSep;
    thou = f.lpThousandSep;
    sym = f.lpCurrencySymbol;
  } else {
    // Money has its own digits, grouping and separators in the locale; only the leading-zero
    // setting is shared with plain numbers.
    f.NumDigits = rec->Number(LOCALE_ICURRDIGITS, 2);
    f.LeadingZero = rec->Number(LOCALE_ILZERO, 1);
    f.Grouping = GroupingFromText(rec->Text(LOCALE_SMONGROUPING));
    f.NegativeOrder = rec->Number(LOCALE_INEGCURR, 0);
    f.PositiveOrder = rec->Number(LOCALE_ICURRENCY, 0);
    dec = rec->Text(LOCALE_SMONDECIMALSEP);
    thou = rec->Text(LOCALE_SMONTHOUSANDSEP);
    sym = rec->Text(LOCALE_SCURRENCY);
  }
  Body b = FormatBody(d, f.NumDigits, f.LeadingZero, f.Grouping, dec.c_str(), thou.c_str());
  std::u16string text = Currency(b, f.PositiveOrder, f.NegativeOrder, sym, rec->Text(LOCALE_SNEGATIVESIGN));
  return WriteResult(text, out, cch);
}

}  // namespace

using plat::nls::FindLocale;

// A locale id that FindLocale() does not know arrives as a null record and is reported by
// NumberFormat(), so no check is needed here.
int GetNumberFormatW(LCID Locale, DWORD dwFlags, LPCWSTR lpValue, const NUMBERFMTW* lpFormat, LPWSTR lpNumberStr,
                     int cchNumber) {
  return NumberFormat(FindLocale(Locale), dwFlags, lpValue, lpFormat, lpNumberStr, cchNumber);
}

int GetCurrencyFormatW(LCID Locale, DWORD dwFlags, LPCWSTR lpValue, const CURRENCYFMTW* lpFormat,
                       LPWSTR lpCurrencyStr, int cchCurrency) {
  return CurrencyFormat(FindLocale(Locale), dwFlags, lpValue, lpFormat, lpCurrencyStr, cchCurrency);
}
