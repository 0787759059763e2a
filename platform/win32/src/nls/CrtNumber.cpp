// The C run time's number readers on UTF-16 text, with MSVC's results:
// integers clamp on overflow (errno ERANGE) instead of wrapping, only ASCII
// digits count, and reals take the decimal point of the run time's locale.
#include <locale.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

#include "win32/Crt.h"
#include "nls/CrtLocale.h"

namespace {

const char16_t* SkipSpace(const char16_t* s) {
  while (*s && iswspace(*s)) ++s;
  return s;
}

// White space, then an optional sign.
const char16_t* SkipSpaceAndSign(const char16_t* s, bool& negative) {
  s = SkipSpace(s);
  if (*s == u'+' || *s == u'-') {
    negative = *s == u'-';
    ++s;
  }
  return s;
}

template <typename T>
T ParseInteger(const char16_t* s) {
  using U = std::make_unsigned_t<T>;
  if (!s) {
    errno = EINVAL;
    return 0;
  }
  bool negative = false;
  s = SkipSpaceAndSign(s, negative);
  const U limit =
      negative ? static_cast<U>(std::numeric_limits<T>::max()) + 1 : static_cast<U>(std::numeric_limits<T>::max());
  U value = 0;
  bool overflow = false;
  for (; *s >= u'0' && *s <= u'9'; ++s) {
    const U digit = static_cast<U>(*s - u'0');
    if (overflow) continue;  // the rest of the digits are read and ignored
    if (value > (limit - digit) / 10) overflow = true;
    else value = value * 10 + digit;
  }
  if (overflow) {
    errno = ERANGE;
    return negative ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
  }
  // Modular conversion: -2^31 comes out exactly.
  return negative ? static_cast<T>(U(0) - value) : static_cast<T>(value);
}

// The value of an ASCII digit or letter as a digit, 36 for anything else.
int CrtDigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'z') return c - u'a' + 10;
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  return 36;
}

locale_t CLocaleT() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

bool MayBeNumberChar(char16_t c) {
  // What strtod can take after the sign: digits, exponent and hexadecimal
  // letters, "inf"/"infinity"/"nan(...)", exponent signs. strtod itself
  // decides where the number ends; this only bounds the copy.
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'+' ||
         c == u'-' || c == u'(' || c == u')' || c == u'_';
}

// The locale's decimal point becomes '.', and a '.' that is not the locale's
// ends the number as it would in MSVC's reader.
double ParseReal(const char16_t* s, char16_t decimalPoint) {
  if (!s) {
    errno = EINVAL;
    return 0.0;
  }
  s = SkipSpace(s);
  size_t n = 0;
  while (s[n] && (s[n] == decimalPoint || MayBeNumberChar(s[n]))) ++n;
  if (n == 0) return 0.0;

  char stackBuf[128];
  std::string heap;
  char* buf = stackBuf;
  if (n >= sizeof stackBuf) {
    heap.resize(n + 1);
    buf = heap.data();
  }
  for (size_t i = 0; i < n; ++i) buf[i] = s[i] == decimalPoint ? '.' : static_cast<char>(s[i]);
  buf[n] = 0;
  return strtod_l(buf, nullptr, CLocaleT());
}

}  // namespace

LONG _wtol(const char16_t* s) { return ParseInteger<LONG>(s); }

__int64 _wtoi64(const char16_t* s) { return ParseInteger<int64_t>(s); }

ULONG wcstoul(const char16_t* s, char16_t** end, int base) {
  const char16_t* const start = s;
  auto setEnd = [end](const char16_t* p) {
    if (end) *end = const_cast<char16_t*>(p);
  };
  if (!s || base < 0 || base == 1 || base > 36) {
    errno = EINVAL;
    setEnd(start);
    return 0;
  }
  bool negative = false;
  s = SkipSpaceAndSign(s, negative);
  // A prefix counts only with a hexadecimal digit behind it; "0x" alone is the number 0.
  const bool hexPrefix = s[0] == u'0' && (s[1] == u'x' || s[1] == u'X') && CrtDigitValue(s[2]) < 16;
  if (base == 0) base = hexPrefix ? 16 : (s[0] == u'0' ? 8 : 10);
  if (base == 16 && hexPrefix) s += 2;
  constexpr uint32_t kMax = 0xFFFFFFFFu;
  uint32_t value = 0;
  bool overflow = false;
  const char16_t* digits = s;
  for (int d; (d = CrtDigitValue(*s)) < base; ++s) {
    if (overflow) continue;
    if (value > (kMax - static_cast<uint32_t>(d)) / static_cast<uint32_t>(base)) overflow = true;
    else value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
  }
  if (s == digits) {
    setEnd(start);
    return 0;
  }
  setEnd(s);
  if (overflow) {
    errno = ERANGE;
    return kMax;
  }
  return negative ? 0u - value : value;
}

LONG _wtol_l(const char16_t* s, _locale_t) { return ParseInteger<LONG>(s); }

double _wtof(const char16_t* s) { return ParseReal(s, plat::CrtDecimalPoint()); }

double _wtof_l(const char16_t* s, _locale_t locale) {
  if (!locale) return ParseReal(s, plat::CrtDecimalPoint());
  return ParseReal(s, locale->decimalPoint);
}
