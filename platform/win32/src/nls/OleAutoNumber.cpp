// OLE Automation's text-to-number conversions in a locale. The text is read
// into a decimal digit string and a power of ten, so that rounding and range
// checks are exact; only the double conversion goes through strtod (in the
// "C" locale), which rounds correctly.
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include "nls/NlsInternal.h"
#include "win32/OleAuto.h"
#include "win32/TextConv.h"

namespace {

// A number in one of two forms, with the sign kept apart in both. When hexOct is set, hexValue
// holds the value and digits and exp10 keep their defaults; otherwise an empty digits string means
// zero, whatever exp10 says.
struct Parsed {
  bool negative = false;
  bool hexOct = false;
  unsigned long long hexValue = 0;
  std::string digits;  // significant digits, no leading zeros
  long long exp10 = 0; // value = digits * 10^exp10
};

bool IsWhite(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\u00A0' ||
         c == u'\u202F';
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

struct Separators {
  std::u16string decimal, thousand, monDecimal, monThousand, currency;
};

// Reads one text from left to right with the single cursor m_i, which is never reset, so a reader
// serves for one Parse call. It keeps a view and a reference, so the text and the Separators must
// outlive it.
class NumberReader {
 public:
  NumberReader(std::u16string_view s, const Separators& sep) : m_s(s), m_sep(sep) {}

  // An empty locale string never matches; otherwise a loop would take a separator or symbol that
  // moves the cursor nowhere.
  bool At(std::u16string_view what) const {
    return !what.empty() && m_s.substr(m_i, what.size()) == what;
  }
  // A thousands separator that is a blank counts only between digits, so
  // that trailing white space stays white space.
  bool AtThousands(const std::u16string& sep) const {
    if (sep.empty()) return false;
    if (IsWhite(sep[0]) && sep.size() == 1) {
      // Here a blank separator matches whichever blank the text has, so "1 234" typed with a plain
      // space is read even when the locale's separator is U+00A0.
      if (m_i >= m_s.size() || !IsWhite(m_s[m_i])) return false;
      return m_i + 1 < m_s.size() && IsDigit(m_s[m_i + 1]);
    }
    return At(sep);
  }

  // Takes the prefix, then either &H/&O digits or a decimal number with optional exponent, and
  // leaves the rest to Trailing, which decides whether the text ends properly. The flags pass on
  // what the prefix used up, so a sign, parenthesis or currency symbol counts once in the whole
  // text.
  HRESULT Parse(Parsed& out) {
    bool sign = false, paren = false, closed = false, currency = false;
    // Leading white space, sign, parenthesis and currency symbol, in any order.
    for (;;) {
      if (m_i < m_s.size() && IsWhite(m_s[m_i])) {
        ++m_i;
      } else if (!sign && !paren && m_i < m_s.size() && (m_s[m_i] == u'-' || m_s[m_i] == u'+')) {
        sign = true;
        out.negative = m_s[m_i] == u'-';
        ++m_i;
      } else if (!paren && !sign && m_i < m_s.size() && m_s[m_i] == u'(') {
        // A sign and a parenthesis exclude each other: "(-5)" stops at the minus, finds no digits
        // and is a type mismatch.
        paren = true;
        ++m_i;
      } else if (!currency && At(m_sep.currency) && !IsDigit(m_sep.currency[0])) {
        currency = true;
        m_i += m_sep.currency.size();
      } else {
        break;
      }
    }
    if (m_i + 1 < m_s.size() && m_s[m_i] == u'&') {
      char16_t kind = m_s[m_i + 1];
      if (kind == u'H' || kind == u'h' || kind == u'O' || kind == u'o') {
        if (!ReadHexOct(kind == u'H' || kind == u'h' ? 16 : 8, out)) return DISP_E_TYPEMISMATCH;
        return Trailing(out, sign, paren, closed, currency);
      }
    }
    std::string intDigits, fracDigits;
    bool decimal = false;
    // Thousands separators are skipped only after an integer digit and before the decimal
    // separator, and group sizes are not checked, so with "," as separator "1,2" reads as 12. The
    // monetary separators count only if the currency symbol stood before the number; one that
    // follows is seen too late to change the reading.
    while (m_i < m_s.size()) {
      char16_t c = m_s[m_i];
      if (IsDigit(c)) {
        (decimal ? fracDigits : intDigits) += static_cast<char>(c);
        ++m_i;
      } else if (!decimal && !intDigits.empty() && AtThousands(m_sep.thousand)) {
        m_i += m_sep.thousand.size();
      } else if (!decimal && currency && !intDigits.empty() && m_sep.monThousand != m_sep.thousand &&
                 m_sep.monThousand != m_sep.decimal && AtThousands(m_sep.monThousand)) {
        m_i += m_sep.monThousand.size();
      } else if (!decimal && At(m_sep.decimal)) {
        decimal = true;
        m_i += m_sep.decimal.size();
      } else if (!decimal && currency && m_sep.monDecimal != m_sep.decimal && m_sep.monDecimal != m_sep.thousand &&
                 At(m_sep.monDecimal)) {
        decimal = true;
        m_i += m_sep.monDecimal.size();
      } else {
        break;
      }
    }
    // One digit on either side of the decimal separator is enough: ".5" and "5." pass, a lone "."
    // does not.
    if (intDigits.empty() && fracDigits.empty()) return DISP_E_TYPEMISMATCH;
    long long exp = 0;
    if (m_i < m_s.size() && (m_s[m_i] == u'e' || m_s[m_i] == u'E' || m_s[m_i] == u'd' || m_s[m_i] == u'D')) {
      size_t j = m_i + 1;
      bool negExp = false;
      if (j < m_s.size() && (m_s[j] == u'+' || m_s[j] == u'-')) negExp = m_s[j++] == u'-';
      // An exponent letter must be followed by a digit, so "12e" is refused rather than read as
      // 12.
      if (j >= m_s.size() || !IsDigit(m_s[j])) return DISP_E_TYPEMISMATCH;
      while (j < m_s.size() && IsDigit(m_s[j])) {
        // Further exponent digits are consumed but not added, which keeps exp below 10,000,000 and
        // the later sums free of overflow.
        if (exp < 1000000) exp = exp * 10 + (m_s[j] - u'0');
        ++j;
      }
      if (negExp) exp = -exp;
      m_i = j;
    }
    std::string all = intDigits + fracDigits;
    size_t nz = all.find_first_not_of('0');
    out.digits = nz == std::string::npos ? std::string() : all.substr(nz);
    // Trailing zeros only widen the digit string.
    size_t last = out.digits.find_last_not_of('0');
    long long trailing = 0;
    if (last != std::string::npos) {
      trailing = static_cast<long long>(out.digits.size() - last - 1);
      out.digits.resize(last + 1);
    }
    // Example: "1,234.50" in en-US gives "1234" and "50", joined to "123450". One trailing zero is
    // cut, leaving "12345", and exp10 = 0 - 2 + 1 = -1, that is 1234.5.
    out.exp10 = exp - static_cast<long long>(fracDigits.size()) + trailing;
    return Trailing(out, sign, paren, closed, currency);
  }

 private:
  bool ReadHexOct(int base, Parsed& out) {
    // Steps over the "&" and the base letter that Parse has already checked.
    m_i += 2;
    size_t start = m_i;
    unsigned long long v = 0;
    bool overflow = false;
    while (m_i < m_s.size()) {
      char16_t c = m_s[m_i];
      int d = -1;
      if (IsDigit(c)) d = c - u'0';
      else if (base == 16 && c >= u'a' && c <= u'f') d = c - u'a' + 10;
      else if (base == 16 && c >= u'A' && c <= u'F') d = c - u'A' + 10;
      if (d < 0 || d >= base) break;
      // Tested before the multiplication: a larger v would lose its top bits when shifted by one
      // more digit. Leading zeros therefore never overflow, however many there are.
      if (v > (std::numeric_limits<unsigned long long>::max() >> (base == 16 ? 4 : 3))) overflow = true;
      v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
      ++m_i;
    }
    if (m_i == start || overflow) return false;
    out.hexOct = true;
    out.hexValue = v;
    return true;
  }

  // The flags arrive by value from the prefix. So "5-" is -5, but in "-5-" the second minus is not
  // taken and the text is refused.
  HRESULT Trailing(Parsed& out, bool sign, bool paren, bool closed, bool currency) {
    for (;;) {
      if (m_i < m_s.size() && IsWhite(m_s[m_i])) {
        ++m_i;
      } else if (!sign && !paren && m_i < m_s.size() && (m_s[m_i] == u'-' || m_s[m_i] == u'+')) {
        sign = true;
        out.negative = m_s[m_i] == u'-';
        ++m_i;
      } else if (paren && !closed && m_i < m_s.size() && m_s[m_i] == u')') {
        closed = true;
        ++m_i;
      } else if (!currency && At(m_sep.currency)) {
        currency = true;
        m_i += m_sep.currency.size();
      } else {
        break;
      }
    }
    // The whole text must be used up and an opened parenthesis closed; "(5)" then becomes -5.
    if (m_i != m_s.size() || paren != closed) return DISP_E_TYPEMISMATCH;
    if (paren) out.negative = true;
    return S_OK;
  }

  std::u16string_view m_s;
  const Separators& m_sep;
  size_t m_i = 0;
};

HRESULT ParseText(LPCOLESTR strIn, LCID lcid, Parsed& out) {
  if (!strIn) return E_INVALIDARG;
  const plat::nls::LocaleRecord* rec = plat::nls::FindLocale(lcid);
  if (!rec) return E_INVALIDARG;
  Separators sep{rec->Text(LOCALE_SDECIMAL), rec->Text(LOCALE_STHOUSAND), rec->Text(LOCALE_SMONDECIMALSEP),
                 rec->Text(LOCALE_SMONTHOUSANDSEP), rec->Text(LOCALE_SCURRENCY)};
  NumberReader reader(std::u16string_view(strIn, plat::StrLen(strIn)), sep);
  return reader.Parse(out);
}

// The value rounded to a whole number, halves to even, as a magnitude.
// False when it has more digits than any target holds.
bool RoundedMagnitude(const Parsed& p, unsigned __int128& mag) {
  mag = 0;
  if (p.digits.empty()) return true;
  std::string intPart, fracPart;
  const long long n = static_cast<long long>(p.digits.size());
  if (p.exp10 >= 0) {
    // 38 digits always fit in 128 bits. Checking before the zeros are appended also keeps a huge
    // exponent from building a huge string.
    if (n + p.exp10 > 38) return false;
    intPart = p.digits + std::string(static_cast<size_t>(p.exp10), '0');
  } else {
    long long k = -p.exp10;
    if (k >= n) {
      if (k > n) return true;  // below 0.1: rounds to 0
      fracPart = p.digits;
    } else {
      intPart = p.digits.substr(0, static_cast<size_t>(n - k));
      fracPart = p.digits.substr(static_cast<size_t>(n - k));
    }
  }
  if (intPart.size() > 38) return false;
  for (char c : intPart) mag = mag * 10 + static_cast<unsigned>(c - '0');
  if (!fracPart.empty()) {
    char first = fracPart[0];
    bool rest = fracPart.find_first_not_of('0', 1) != std::string::npos;
    bool odd = !intPart.empty() && ((intPart.back() - '0') & 1);
    // Example: 2.5 is "25" with exp10 -1, split into "2" and "5"; an exact half after an even
    // digit stays 2, while 3.5 goes to 4 and 2.51 to 3. With no integer digits the value counts as
    // even, so 0.5 gives 0.
    if (first > '5' || (first == '5' && (rest || odd))) ++mag;
  }
  return true;
}

// Shared body of the four integer conversions; the target type supplies width and range. *out is
// written only on success.
template <typename T>
HRESULT ToInteger(LPCOLESTR strIn, LCID lcid, T* out) {
  if (!out) return E_INVALIDARG;
  Parsed p;
  HRESULT hr = ParseText(strIn, lcid, p);
  if (FAILED(hr)) return hr;
  using Limits = std::numeric_limits<T>;
  if (p.hexOct) {
    // The digits are the value's bits in the target's width.
    if constexpr (sizeof(T) < 8) {
      // Bits above the target's width overflow. The 64-bit case is left out because shifting a
      // 64-bit value by 64 is undefined, and it has no bits to spare.
      if (p.hexValue >> (sizeof(T) * 8) != 0) return DISP_E_OVERFLOW;
    }
    using U = std::make_unsigned_t<T>;
    U u = static_cast<U>(p.hexValue);
    // Negating in the unsigned type wraps instead of overflowing. In a 32-bit signed target
    // "&HFFFFFFFF" is -1, and "-&H1" is -1 too.
    if (p.negative) u = static_cast<U>(U(0) - u);
    *out = static_cast<T>(u);
    return S_OK;
  }
  unsigned __int128 mag;
  if (!RoundedMagnitude(p, mag)) return DISP_E_OVERFLOW;
  if (p.negative && mag != 0) {
    // Rounding comes first, so "-0.4" has magnitude 0 and is accepted as 0 by unsigned targets,
    // while "-1" overflows.
    if (!Limits::is_signed) return DISP_E_OVERFLOW;
    // Widened before negation because the minimum's magnitude is one above the maximum and does
    // not fit in T.
    unsigned __int128 limit = static_cast<unsigned __int128>(-(static_cast<__int128>(Limits::min())));
    if (mag > limit) return DISP_E_OVERFLOW;
    *out = static_cast<T>(-static_cast<__int128>(mag));
    return S_OK;
  }
  if (mag > static_cast<unsigned __int128>(Limits::max())) return DISP_E_OVERFLOW;
  *out = static_cast<T>(mag);
  return S_OK;
}

locale_t CLocale() {
  // Created once on first use and kept for the life of the process, so parsing does not depend on
  // the current locale.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

}  // namespace

// The flags argument is ignored in all the conversions here.
HRESULT VarI4FromStr(LPCOLESTR strIn, LCID lcid, ULONG, LONG* plOut) { return ToInteger(strIn, lcid, plOut); }

HRESULT VarUI4FromStr(LPCOLESTR strIn, LCID lcid, ULONG, ULONG* pulOut) { return ToInteger(strIn, lcid, pulOut); }

HRESULT VarI8FromStr(LPCOLESTR strIn, LCID lcid, ULONG, LONGLONG* pi64Out) { return ToInteger(strIn, lcid, pi64Out); }

HRESULT VarUI8FromStr(LPCOLESTR strIn, LCID lcid, ULONG, ULONGLONG* pi64Out) {
  return ToInteger(strIn, lcid, pi64Out);
}

HRESULT VarR8FromStr(LPCOLESTR strIn, LCID lcid, ULONG, DOUBLE* pdblOut) {
  if (!pdblOut) return E_INVALIDARG;
  Parsed p;
  HRESULT hr = ParseText(strIn, lcid, p);
  if (FAILED(hr)) return hr;
  double v = 0;
  if (p.hexOct) {
    // Taken as an unsigned value: "&HFFFFFFFF" is 4294967295 here, not -1.
    v = static_cast<double>(p.hexValue);
  } else if (!p.digits.empty()) {
    // Needs no decimal point: 1234.5 is passed as "12345e-1".
    std::string text = p.digits + "e" + std::to_string(p.exp10);
    errno = 0;
    v = strtod_l(text.c_str(), nullptr, CLocale());
    // Only a result too large is an error; one too small for a double comes back as zero or a
    // subnormal with S_OK.
    if (std::isinf(v)) return DISP_E_OVERFLOW;
  }
  *pdblOut = p.negative ? -v : v;
  return S_OK;
}

HRESULT VarCyFromStr(LPCOLESTR strIn, LCID lcid, ULONG, CY* pcyOut) {
  if (!pcyOut) return E_INVALIDARG;
  Parsed p;
  HRESULT hr = ParseText(strIn, lcid, p);
  if (FAILED(hr)) return hr;
  unsigned __int128 mag;
  if (p.hexOct) {
    // A 64-bit value times 10000 fits in 128 bits, so the range check below sees the exact
    // product.
    mag = static_cast<unsigned __int128>(p.hexValue) * 10000;
  } else {
    // Scaling by the exponent keeps rounding exact: "1.23455" becomes 12345.5 and rounds to the
    // even 12346, that is 1.2346.
    p.exp10 += 4;  // ten-thousandths
    if (!RoundedMagnitude(p, mag)) return DISP_E_OVERFLOW;
  }
  constexpr unsigned __int128 maxPos = static_cast<unsigned __int128>(std::numeric_limits<LONGLONG>::max());
  if (p.negative && mag != 0) {
    // The negative side reaches one unit further than the positive one.
    if (mag > maxPos + 1) return DISP_E_OVERFLOW;
    pcyOut->int64 = static_cast<LONGLONG>(-static_cast<__int128>(mag));
  } else {
    if (mag > maxPos) return DISP_E_OVERFLOW;
    pcyOut->int64 = static_cast<LONGLONG>(mag);
  }
  return S_OK;
}
