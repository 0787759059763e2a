#include "base/VXMath.h"

#include <cmath>
#include <cstdint>

#include "base/CLocale.h"
#include "base/VXLI.h"
#include "base/VXNLS.h"
#include "base/VXNLSLocale.h"
#include "win32/Crt.h"

namespace {

// The largest term a fraction may have.
constexpr int32_t kLimit = 10000;

struct Fraction {
  int32_t num;
  int32_t den;
};

// The best fraction num/den for x whose bounded term stays within limit, by
// continued fractions on an exact binary fraction of x (23 bits of the
// fractional part at or above 1, a 24-bit mantissa below 1).
Fraction Approximate(double x, int32_t limit) {
  if (limit <= 0 || !std::isfinite(x)) return {0, 1};
  const int32_t sign = x < 0 ? -1 : 1;
  const double ax = std::fabs(x);
  const int64_t n = limit;

  // (b0, o0) is the convergent before last, (b1, o1) the last; b is the
  // bounded term. At or above 1 the bounded term is the numerator.
  int64_t b0, o0, b1, o1;
  uint64_t d, r;
  const bool large = ax >= 1.0;
  if (large) {
    if (ax >= 2147483648.0) return {sign * limit, 1};
    const int64_t a0 = static_cast<int64_t>(std::floor(ax));
    if (a0 >= n) return {sign * limit, 1};
    d = uint64_t{1} << 23;
    r = static_cast<uint64_t>((ax - static_cast<double>(a0)) * static_cast<double>(d));
    b0 = 1, o0 = 0;   // 1/0
    b1 = a0, o1 = 1;  // a0/1
  } else {
    if (ax <= std::ldexp(1.0, -32)) return {0, 1};
    if (ax <= std::ldexp(1.0, -31)) return 0.5 / ax < static_cast<double>(n) ? Fraction{sign, limit} : Fraction{0, 1};
    int e = 0;
    const double m = std::frexp(ax, &e);  // ax = m * 2^e, m in [0.5, 1), -30 <= e <= 0
    const uint64_t mant = static_cast<uint64_t>(std::ldexp(m, 24));
    const uint64_t whole = uint64_t{1} << (24 - e);
    const uint64_t a1 = whole / mant;
    r = whole % mant;
    if (a1 >= static_cast<uint64_t>(n))
      return a1 < static_cast<uint64_t>(2 * n) ? Fraction{sign, limit} : Fraction{0, 1};
    d = mant;
    b0 = 1, o0 = 0;                              // 0/1: denominator 1, numerator 0
    b1 = static_cast<int64_t>(a1), o1 = 1;       // 1/a1
  }

  while (r != 0) {
    const uint64_t a = d / r;
    const uint64_t rNext = d - a * r;
    const uint64_t lim = static_cast<uint64_t>((n - b0) / b1);
    if (lim > a) {
      const int64_t b = static_cast<int64_t>(a) * b1 + b0;
      const int64_t o = static_cast<int64_t>(a) * o1 + o0;
      b0 = b1, o0 = o1, b1 = b, o1 = o;
      d = r;
      r = rNext;
      continue;
    }
    bool semi;
    if (2 * lim < a)
      semi = false;
    else if (2 * lim > a)
      semi = true;
    else {
      // Exactly half way: the semiconvergent wins when it is the closer one.
      const uint64_t den0 = static_cast<uint64_t>(large ? o0 : b0);
      const uint64_t den1 = static_cast<uint64_t>(large ? o1 : b1);
      semi = den0 * r > den1 * rNext;
    }
    if (semi) {
      const int64_t b = static_cast<int64_t>(lim) * b1 + b0;
      const int64_t o = static_cast<int64_t>(lim) * o1 + o0;
      b1 = b, o1 = o;
    }
    break;
  }
  if (large) return {sign * static_cast<int32_t>(b1), static_cast<int32_t>(o1)};
  return {sign * static_cast<int32_t>(o1), static_cast<int32_t>(b1)};
}

// The value in the user's locale; with forcePlus a positive value carries a
// "+" placed where the locale places its minus sign.
CString LocalisedNumber(double value, bool forcePlus) {
  const CString number = VXNLS::Instance().Formatter().Number(value, LOCALE_USER_DEFAULT, 0, nullptr);
  if (!forcePlus || !(value > 0)) return number;
  CString pattern = VXNLSLocale::NegativeNumberFormat(LOCALE_USER_DEFAULT);
  pattern.Replace(u"-", u"+");
  pattern.Replace(u"1.1", number);
  return pattern;
}

}  // namespace

ULONGLONG VXMath::GCD(ULONGLONG a, ULONGLONG b) {
  if (a == 0 || b == 0) return a | b;
  int shift = 0;
  while (((a | b) & 1) == 0) {
    a >>= 1;
    b >>= 1;
    ++shift;
  }
  while ((a & 1) == 0) a >>= 1;
  do {
    while ((b & 1) == 0) b >>= 1;
    if (a > b) {
      const ULONGLONG t = a;
      a = b;
      b = t;
    }
    b -= a;
  } while (b != 0);
  return a << shift;
}

double VXMath::GetRational(const CString& text) {
  const int slash = text.Find(u'/');
  if (slash < 0) return _wtof(text);
  const double num = _wtof_l(text.Left(slash), rklib::detail::CLocale());
  const double den = _wtof_l(text.Mid(slash + 1), rklib::detail::CLocale());
  return num / den;
}

CString VXMath::FormatRational(double value, DWORD flags) {
  const bool plus = (flags & RationalForcePlus) != 0;
  try {
    // Infinities and NaN have no fraction and no localised form. A NaN has
    // no sign worth showing (0/0 sets its sign bit): it is always "nan".
    if (std::isnan(value)) return CString(u"nan");
    if (std::isinf(value)) return VXLI::Format(plus ? u"%+g" : u"%g", value);
    // A whole number is written as itself: the approximation would cap it at
    // the limit (123456 would become 10000).
    if (value == std::trunc(value) && value != 0.0) {
      if (std::fabs(value) < 9.2e18) return VXLI::Format(plus ? u"%+I64d" : u"%I64d", static_cast<__int64>(value));
      return VXLI::Format(plus ? u"%+.0f" : u"%.0f", value);
    }
    // Beyond the limit no fraction can stand for a non-integral value.
    if (std::fabs(value) >= kLimit) return LocalisedNumber(value, plus);

    const Fraction f = Approximate(value, kLimit);
    if (f.num == 0) return CString(u"0");
    if (f.den > 1) {
      const int32_t mag = f.num < 0 ? -f.num : f.num;
      if (((flags & RationalSimpleOnly) == 0 || f.den <= 9 || mag < 2) && mag <= f.den)
        return VXLI::Format(plus ? u"%+d/%d" : u"%d/%d", f.num, f.den);
      return LocalisedNumber(value, plus);
    }
    // The limit can leave a whole number for a value far from it (5000.5
    // would become 5000): such a value is a decimal number too.
    if (std::fabs(value - f.num) > 1e-6 * std::fabs(value)) return LocalisedNumber(value, plus);
    return VXLI::Format(plus ? u"%+d" : u"%d", f.num);
  } catch (...) {
    return CString();
  }
}
