// The language's operators, conversions and arrays (Language.md, "Values").
#include "run/Values.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <typeinfo>

#include "run/Errors.h"

namespace plat::script {

// The result refers to v itself, to the variant v points at, or to scratch, so it is good only
// while those live unchanged. A reference to a variant is followed without a copy; a reference to
// another kind, such as a Long, is read into scratch.
const VARIANT& ValueOf(const VARIANT& v, VARIANT& scratch) {
  if (!(v.vt & VT_BYREF)) return v;
  if (v.vt == (VT_BYREF | VT_VARIANT)) return ValueOf(*v.pvarVal, scratch);
  if (FAILED(VariantCopyInd(&scratch, &v))) RaiseError(kErrTypeMismatch);
  return scratch;
}

// Empty counts as a number (it reads as 0), as do dates and booleans. Text does not, even when it
// spells a number; callers handle VT_BSTR before they ask.
bool IsNumericKind(VARTYPE vt) {
  switch (vt) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_I8:
    case VT_UI8:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BOOL:
    case VT_EMPTY:
      return true;
    default:
      return false;
  }
}

// Nothing, a null VT_DISPATCH, is an object here. The language's arrays travel as VT_DISPATCH too
// and are taken out, so callers that refuse both must also test AsArray.
bool IsObjectKind(const VARIANT& v) { return (v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN) && AsArray(v) == nullptr; }

namespace {

// The kinds whose arithmetic is Long arithmetic.
bool ValuesIsIntegral(VARTYPE vt) {
  // The unsigned 32-bit and the 64-bit kinds are left out because their values may not fit a LONG;
  // their arithmetic runs through doubles.
  switch (vt) {
    case VT_EMPTY:
    case VT_BOOL:
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_INT:
      return true;
    default:
      return false;
  }
}

// Only for kinds ValuesIsIntegral accepts: the default branch reads lVal, which is right for VT_I4
// alone. True comes out as -1 whatever nonzero value boolVal holds.
LONG ValuesSmallInt(const VARIANT& v) {
  switch (v.vt) {
    case VT_EMPTY:
      return 0;
    case VT_BOOL:
      return v.boolVal ? -1 : 0;
    case VT_I1:
      return v.cVal;
    case VT_UI1:
      return v.bVal;
    case VT_I2:
      return v.iVal;
    case VT_UI2:
      return v.uiVal;
    case VT_INT:
      return v.intVal;
    default:
      return v.lVal;
  }
}

// The value arrives as a long long so that the range is tested before narrowing: 2147483647 + 1
// comes in as 2147483648 and raises overflow. A result too large for a Long is not widened to a
// Double.
void ValuesSetLong(VARIANT& out, long long value) {
  if (value < std::numeric_limits<LONG>::min() || value > std::numeric_limits<LONG>::max()) RaiseError(kErrOverflow);
  out = VARIANT(static_cast<LONG>(value));
}

// Infinity and NaN end as overflow, so no operator stores either. For VT_DATE the number is
// written again into the date member after the kind is set.
void ValuesSetReal(VARIANT& out, double value, VARTYPE vt = VT_R8) {
  if (!std::isfinite(value)) RaiseError(kErrOverflow);
  out = VARIANT(value);
  if (vt == VT_DATE) {
    out.vt = VT_DATE;
    out.date = value;
  }
}

bool ValuesIsNull(const VARIANT& v) { return v.vt == VT_NULL; }

// A text as a number, for arithmetic: error 13 when it is none.
double ValuesTextNumber(const VARIANT& v) {
  double d = 0;
  if (FAILED(VarR8FromStr(v.Text().GetString(), kScriptLocale, 0, &d))) RaiseError(kErrTypeMismatch);
  return d;
}

// The same parse as ValuesTextNumber, for callers to whom a text that is no number is an ordinary
// case and not an error.
bool ValuesTextIsNumber(const VARIANT& v, double* d) {
  return SUCCEEDED(VarR8FromStr(v.Text().GetString(), kScriptLocale, 0, d));
}

// Two integral operands give a Long; other pairs go through doubles. / and ^ skip the integral
// path because their result is a Double even for whole operands: 6 / 3 gives 2 as VT_R8. Null and,
// for most operators, objects and arrays have been dealt with by BinaryOp.
void ValuesArithmetic(Op op, const VARIANT& a, const VARIANT& b, VARIANT& out) {
  if (ValuesIsIntegral(a.vt) && ValuesIsIntegral(b.vt) && op != Op::kDiv && op != Op::kPow) {
    const long long x = ValuesSmallInt(a), y = ValuesSmallInt(b);
    switch (op) {
      case Op::kAdd:
        return ValuesSetLong(out, x + y);
      case Op::kSub:
        return ValuesSetLong(out, x - y);
      case Op::kMul:
        // Two LONGs multiply to at most 2^62, which a long long holds, so the product is exact
        // when ValuesSetLong tests it.
        return ValuesSetLong(out, x * y);
      case Op::kIntDiv:
        if (y == 0) RaiseError(kErrDivisionByZero);
        return ValuesSetLong(out, x / y);
      case Op::kMod:
        if (y == 0) RaiseError(kErrDivisionByZero);
        return ValuesSetLong(out, x % y);
      default:
        break;
    }
  }
  if (op == Op::kIntDiv || op == Op::kMod) {
    const long long x = ToLong(a), y = ToLong(b);
    if (y == 0) RaiseError(kErrDivisionByZero);
    return ValuesSetLong(out, op == Op::kIntDiv ? x / y : x % y);
  }
  const double x = a.vt == VT_BSTR ? ValuesTextNumber(a) : ToDouble(a);
  const double y = b.vt == VT_BSTR ? ValuesTextNumber(b) : ToDouble(b);
  // A date plus or minus a number stays a date; two dates differ by days.
  const bool date = (op == Op::kAdd && (a.vt == VT_DATE || b.vt == VT_DATE)) ||
                    (op == Op::kSub && a.vt == VT_DATE && b.vt != VT_DATE);
  switch (op) {
    case Op::kAdd:
      return ValuesSetReal(out, x + y, date ? VT_DATE : VT_R8);
    case Op::kSub:
      return ValuesSetReal(out, x - y, date ? VT_DATE : VT_R8);
    case Op::kMul:
      return ValuesSetReal(out, x * y);
    case Op::kDiv:
      // 0 / 0 is overflow (6), any other number over 0 is division by zero (11).
      if (y == 0) RaiseError(x == 0 ? kErrOverflow : kErrDivisionByZero);
      return ValuesSetReal(out, x / y);
    case Op::kPow: {
      const double r = std::pow(x, y);
      // A NaN is caught here, before ValuesSetReal would call it overflow: (-8) ^ 0.5 is an
      // invalid call, while 0 ^ -1 gives infinity and so overflow.
      if (std::isnan(r)) RaiseError(kErrInvalidCall);
      return ValuesSetReal(out, r);
    }
    default:
      RaiseError(kErrTypeMismatch);
  }
}

LONG ValuesBits(const VARIANT& v) { return v.vt == VT_BOOL ? (v.boolVal ? -1 : 0) : ToLong(v); }

// The operators work on all 32 bits, with True as -1, every bit set. Two booleans give a boolean;
// any other pair gives a Long, so True And 6 is 6 and 5 And 3 is 1.
void ValuesLogical(Op op, const VARIANT& a, const VARIANT& b, VARIANT& out) {
  const LONG x = ValuesBits(a), y = ValuesBits(b);
  LONG r = 0;
  switch (op) {
    case Op::kAnd:
      r = x & y;
      break;
    case Op::kOr:
      r = x | y;
      break;
    case Op::kXor:
      r = x ^ y;
      break;
    case Op::kEqv:
      r = ~(x ^ y);
      break;
    default:
      r = (~x) | y;
      break;  // Imp
  }
  if (a.vt == VT_BOOL && b.vt == VT_BOOL)
    out = VARIANT(r != 0);
  else
    out = VARIANT(r);
}

}  // namespace

// On a false return *result is not written, so callers must test the return before they read it.
// The order of the cases matters: Null first, then objects and arrays, then text, and only then
// numbers.
bool CompareValues(const VARIANT& a, const VARIANT& b, int* result) {
  if (ValuesIsNull(a) || ValuesIsNull(b)) return false;
  if (IsObjectKind(a) || IsObjectKind(b) || AsArray(a) || AsArray(b)) RaiseError(kErrTypeMismatch);
  const bool ta = a.vt == VT_BSTR, tb = b.vt == VT_BSTR;
  double x = 0, y = 0;
  if (ta && tb) {
    // Texts compare by UTF-16 code units, so case counts and capitals come first: "a" (97) is
    // greater than "B" (66).
    const int c = a.Text().str().compare(b.Text().str());
    *result = c < 0 ? -1 : (c > 0 ? 1 : 0);
    return true;
  }
  if (ta || tb) {
    // A text against a number: as numbers when the text is one, else as texts.
    const VARIANT& text = ta ? a : b;
    const VARIANT& other = ta ? b : a;
    double t = 0;
    // "10" against 9 compares as 10 and 9. Empty enters this branch whatever the text is, as it
    // can stand for 0 or for an empty text.
    if (ValuesTextIsNumber(text, &t) || other.vt == VT_EMPTY) {
      const double o = other.vt == VT_EMPTY ? 0 : ToDouble(other);
      if (other.vt == VT_EMPTY && !ValuesTextIsNumber(text, &t)) {
        // Empty against a text that is no number acts as an empty text: equal to an empty one,
        // less than any other. c is the sign seen from the text, so it turns round when the text
        // is on the right.
        const int c = text.Text().IsEmpty() ? 0 : 1;
        *result = ta ? c : -c;
        return true;
      }
      x = ta ? t : o;
      y = ta ? o : t;
    } else {
      // The number becomes text as the language writes it: "abc" against 5 compares "abc" with
      // "5", and "True" equals the boolean True.
      const std::u16string oText = ToText(other);
      const int c = ta ? text.Text().str().compare(oText) : oText.compare(text.Text().str());
      *result = c < 0 ? -1 : (c > 0 ? 1 : 0);
      return true;
    }
  } else if (ValuesIsIntegral(a.vt) && ValuesIsIntegral(b.vt)) {
    const LONG p = ValuesSmallInt(a), q = ValuesSmallInt(b);
    *result = p < q ? -1 : (p > q ? 1 : 0);
    return true;
  } else {
    x = ToDouble(a);
    y = ToDouble(b);
  }
  *result = x < y ? -1 : (x > y ? 1 : 0);
  return true;
}

// Matches the whole text, case counting. Only the latest * is remembered: on a mismatch the scan
// returns there and lets it take one more character. For "aXbc" and "a*bc", the * first takes
// nothing, "X" fails against "b", the * takes "X", and "bc" then matches.
bool LikeText(std::u16string_view text, std::u16string_view pattern) {
  size_t t = 0, p = 0, starP = std::u16string_view::npos, starT = 0;
  // Tests one character against the pattern element at pp and moves pp past that element, matched
  // or not, which is why callers pass a copy of their position.
  auto matchOne = [&](size_t& pp, char16_t c) -> bool {
    const char16_t pc = pattern[pp];
    if (pc == u'?') {
      ++pp;
      return true;
    }
    if (pc == u'#') {
      ++pp;
      return c >= u'0' && c <= u'9';
    }
    if (pc == u'[') {
      // The search begins after the bracket, so the first ] ends the list and cannot be a member
      // of it. A list with no end is an error, raised only if matching gets as far as the bracket.
      const size_t close = pattern.find(u']', pp + 1);
      if (close == std::u16string_view::npos) RaiseError(kErrInvalidCall);
      size_t k = pp + 1;
      const bool negate = k < close && pattern[k] == u'!';
      if (negate) ++k;
      bool in = false;
      for (; k < close; ++k) {
        // A range needs a character on both sides of the hyphen inside the brackets: [a-c] is a
        // range, while in [a-] the hyphen stands for itself.
        if (k + 2 < close && pattern[k + 1] == u'-') {
          if (c >= pattern[k] && c <= pattern[k + 2]) in = true;
          k += 2;
        } else if (pattern[k] == c) {
          in = true;
        }
      }
      pp = close + 1;
      return in != negate;
    }
    ++pp;
    return pc == c;
  };
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      starP = ++p;
      starT = t;
      continue;
    }
    // The position moves on only if the element matched; a failure leaves p as it was.
    size_t next = p;
    if (p < pattern.size() && matchOne(next, text[t])) {
      p = next;
      ++t;
      continue;
    }
    if (starP == std::u16string_view::npos) return false;
    // The * takes one more character, and the pattern starts again just after it. starT only
    // grows, so the loop ends.
    p = starP;
    t = ++starT;
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

// The operands are read before out is written, so out may be the same variant as a or b; keep that
// order in new cases.
void BinaryOp(Op op, const VARIANT& a, const VARIANT& b, VARIANT& out) {
  switch (op) {
    case Op::kAdd:
      // Long + Long and Double + Double are short cuts past the tests below, with the results
      // ValuesArithmetic would give.
      if (a.vt == VT_I4 && b.vt == VT_I4) return ValuesSetLong(out, static_cast<long long>(a.lVal) + b.lVal);
      if (a.vt == VT_R8 && b.vt == VT_R8) return ValuesSetReal(out, a.dblVal + b.dblVal);
      if (ValuesIsNull(a) || ValuesIsNull(b)) {
        out = VARIANT::Null();
        return;
      }
      // + joins only when both sides are text, or one is text and the other Empty: "3" + "4" is
      // "34". Text with a number goes on to arithmetic: "3" + 4 is 7, and "a" + 1 raises error 13.
      if (a.vt == VT_BSTR && (b.vt == VT_BSTR || b.vt == VT_EMPTY)) {
        out = VARIANT(a.Text() + b.Text());
        return;
      }
      if (b.vt == VT_BSTR && a.vt == VT_EMPTY) {
        out = VARIANT(b.Text());
        return;
      }
      return ValuesArithmetic(op, a, b, out);
    case Op::kSub:
    case Op::kMul:
    case Op::kDiv:
    case Op::kIntDiv:
    case Op::kMod:
    case Op::kPow:
      if (ValuesIsNull(a) || ValuesIsNull(b)) {
        out = VARIANT::Null();
        return;
      }
      if (IsObjectKind(a) || IsObjectKind(b) || AsArray(a) || AsArray(b)) RaiseError(kErrTypeMismatch);
      return ValuesArithmetic(op, a, b, out);
    case Op::kConcat: {
      if (ValuesIsNull(a) && ValuesIsNull(b)) {
        out = VARIANT::Null();
        return;
      }
      // A single Null joins as an empty text; the result is Null only when both sides are.
      std::u16string text = ValuesIsNull(a) ? std::u16string() : ToText(a);
      if (!ValuesIsNull(b)) text += b.vt == VT_BSTR ? b.Text().str() : ToText(b);
      out = VARIANT(CString(std::move(text)));
      return;
    }
    case Op::kEq:
    case Op::kNe:
    case Op::kLt:
    case Op::kLe:
    case Op::kGt:
    case Op::kGe: {
      int c = 0;
      if (!CompareValues(a, b, &c)) {
        out = VARIANT::Null();
        return;
      }
      bool r = false;
      switch (op) {
        case Op::kEq:
          r = c == 0;
          break;
        case Op::kNe:
          r = c != 0;
          break;
        case Op::kLt:
          r = c < 0;
          break;
        case Op::kLe:
          r = c <= 0;
          break;
        case Op::kGt:
          r = c > 0;
          break;
        default:
          r = c >= 0;
          break;
      }
      out = VARIANT(r);
      return;
    }
    case Op::kLike:
      if (ValuesIsNull(a) || ValuesIsNull(b)) {
        out = VARIANT::Null();
        return;
      }
      out = VARIANT(LikeText(ToText(a), ToText(b)));
      return;
    case Op::kAnd:
    case Op::kOr:
    case Op::kXor:
    case Op::kEqv:
    case Op::kImp:
      if (ValuesIsNull(a) || ValuesIsNull(b)) {
        out = VARIANT::Null();
        return;
      }
      return ValuesLogical(op, a, b, out);
    default:
      RaiseError(kErrTypeMismatch);
  }
}

// Any operator but kNot is taken as negation.
void UnaryOp(Op op, const VARIANT& a, VARIANT& out) {
  if (ValuesIsNull(a)) {
    out = VARIANT::Null();
    return;
  }
  if (op == Op::kNot) {
    // Not of a boolean is a boolean; of anything else it flips the bits of the Long, so Not 1 is
    // -2, which is still true as a condition.
    if (a.vt == VT_BOOL)
      out = VARIANT(a.boolVal == 0);
    else
      out = VARIANT(static_cast<LONG>(~ToLong(a)));
    return;
  }
  // Negated in long long, because -(-2147483648) does not fit a LONG; ValuesSetLong then raises
  // overflow.
  if (ValuesIsIntegral(a.vt)) return ValuesSetLong(out, -static_cast<long long>(ValuesSmallInt(a)));
  const double d = a.vt == VT_BSTR ? ValuesTextNumber(a) : ToDouble(a);
  ValuesSetReal(out, -d, a.vt == VT_DATE ? VT_DATE : VT_R8);
}

bool Truth(const VARIANT& v) {
  switch (v.vt) {
    case VT_BOOL:
      return v.boolVal != 0;
    case VT_I4:
      return v.lVal != 0;
    case VT_EMPTY:
      return false;
    case VT_NULL:
      RaiseError(kErrInvalidNull);
    case VT_BSTR: {
      // The words are tried before the number, in any case. Other text must be numeric: "0" is
      // false, "2" is true, "abc" raises error 13.
      if (v.Text().CompareNoCase(u"true") == 0) return true;
      if (v.Text().CompareNoCase(u"false") == 0) return false;
      return ValuesTextNumber(v) != 0;
    }
    default:
      if (!IsNumericKind(v.vt)) RaiseError(kErrTypeMismatch);
      return ToDouble(v) != 0;
  }
}

// Fractions are rounded, not cut off: 2.5 gives 2, 3.5 gives 4 and -1.7 gives -2. Text goes
// through a double first, so "2.5" gives 2 as well.
LONG ToLong(const VARIANT& v) {
  if (v.vt == VT_I4) return v.lVal;
  if (ValuesIsIntegral(v.vt)) return ValuesSmallInt(v);
  if (v.vt == VT_NULL) RaiseError(kErrInvalidNull);
  const double d = v.vt == VT_BSTR ? ValuesTextNumber(v) : ToDouble(v);
  const double r = std::nearbyint(d);  // halves to even
  // Tested after rounding, so 2147483647.4 still fits and 2147483647.5 does not. The negated form
  // also catches NaN, for which both comparisons are false; casting such a value would be
  // undefined.
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) RaiseError(kErrOverflow);
  return static_cast<LONG>(r);
}

double ToDouble(const VARIANT& v) {
  switch (v.vt) {
    case VT_R8:
      return v.dblVal;
    case VT_I4:
      return v.lVal;
    case VT_DATE:
      return v.date;
    case VT_NULL:
      RaiseError(kErrInvalidNull);
    case VT_BSTR:
      return ValuesTextNumber(v);
    default:
      break;
  }
  if (ValuesIsIntegral(v.vt)) return ValuesSmallInt(v);
  VARIANT r;
  // What is left, such as currency and the wide integers, is converted by the automation runtime.
  // Its overflow keeps its own error; every other failure becomes a type mismatch.
  const HRESULT hr = VariantChangeTypeEx(&r, &v, kScriptLocale, 0, VT_R8);
  if (hr == DISP_E_OVERFLOW) RaiseError(kErrOverflow);
  if (FAILED(hr)) RaiseError(kErrTypeMismatch);
  return r.dblVal;
}

std::u16string RealText(double value) {
  char buffer[40];
  // Fifteen digits hide the noise of binary fractions: 0.1 + 0.2 is written 0.3. The exponent form
  // starts at 1E+15.
  std::snprintf(buffer, sizeof buffer, "%.15G", value);
  std::u16string out;
  for (const char* p = buffer; *p; ++p) out += static_cast<char16_t>(*p);
  // "1E+20" stays; "1E-07" is how the language writes a small one too.
  return out;
}

std::u16string ToText(const VARIANT& v) {
  switch (v.vt) {
    case VT_BSTR:
      return v.Text().str();
    case VT_EMPTY:
      return std::u16string();
    case VT_I4: {
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(v.lVal));
      return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
    }
    case VT_R8:
      return RealText(v.dblVal);
    case VT_R4:
      return RealText(v.fltVal);
    case VT_BOOL:
      return v.boolVal ? u"True" : u"False";
    case VT_NULL:
      RaiseError(kErrInvalidNull);
    case VT_DISPATCH:
    case VT_UNKNOWN:
      RaiseError(kErrTypeMismatch);
    default:
      break;
  }
  VARIANT r;
  // The remaining kinds, dates and currency among them, take the runtime's text for the fixed
  // locale.
  const HRESULT hr = VariantChangeTypeEx(&r, &v, kScriptLocale, VARIANT_ALPHABOOL, VT_BSTR);
  if (FAILED(hr)) RaiseError(kErrTypeMismatch);
  return r.Text().str();
}

VARIANT InitialValue(const TypeSpec& type) {
  // Tested before the kind, as an object type starts as Nothing whatever its vt says.
  if (type.object) return VARIANT(static_cast<IDispatch*>(nullptr));
  switch (type.vt) {
    case VT_VARIANT:
      return VARIANT();
    case VT_BSTR:
      return VARIANT(CString());
    case VT_BOOL:
      return VARIANT(false);
    default: {
      VARIANT v = VARIANT::Of(type.vt, 0);
      return v;
    }
  }
}

// Each conversion is finished before v is assigned, so a raised error leaves v with its old value.
// Null passes only into a Variant; other targets raise error 94.
void CoerceTo(VARIANT& v, VARTYPE vt) {
  if (v.vt == vt || vt == VT_VARIANT) return;
  if (v.vt == VT_NULL) RaiseError(kErrInvalidNull);
  if (IsObjectKind(v) || AsArray(v)) RaiseError(kErrTypeMismatch);
  switch (vt) {
    case VT_I4:
      v = VARIANT(ToLong(v));
      return;
    case VT_R8:
      v = VARIANT(ToDouble(v));
      return;
    case VT_BSTR:
      v = VARIANT(CString(ToText(v)));
      return;
    case VT_I2:
    case VT_UI1: {
      const LONG n = ToLong(v);
      // Rounded first, then tested against the narrow range: 255.4 fits a byte as 255, while 255.5
      // rounds to 256 and overflows.
      const bool fits = vt == VT_I2 ? (n >= -32768 && n <= 32767) : (n >= 0 && n <= 255);
      if (!fits) RaiseError(kErrOverflow);
      v = VARIANT::Of(vt, n);
      return;
    }
    case VT_BOOL:
      v = VARIANT(Truth(v));
      return;
    default:
      break;
  }
  VARIANT r;
  const HRESULT hr = VariantChangeTypeEx(&r, &v, kScriptLocale, 0, vt);
  if (hr == DISP_E_OVERFLOW) RaiseError(kErrOverflow);
  if (FAILED(hr)) RaiseError(kErrTypeMismatch);
  v = std::move(r);
}

// ---- arrays

// More elements than this in one array are "Out of memory" (error 7) rather
// than a process that runs out of it.
constexpr size_t kValuesMostElements = size_t{1} << 24;

// The pointer is borrowed: no reference is added, so it is good only while something holds the
// array.
ScriptArray* AsArray(const VARIANT& v) {
  if (v.vt != VT_DISPATCH || v.pdispVal == nullptr) return nullptr;
  // The class is final and made only here: the address of its type
  // information says it, without the cast's search or a comparison of names.
  if (&typeid(*v.pdispVal) != &typeid(ScriptArray)) return nullptr;
  return static_cast<ScriptArray*>(v.pdispVal);
}

VARIANT ArrayValue(ScriptArray* array) { return VARIANT(static_cast<IDispatch*>(array)); }

namespace {

// Arrays in arrays deeper than this are refused (a script can make an array
// hold itself through a shallow copy, and such a chain has no end).
constexpr int kValuesMostNesting = 60;

// The element of a safe array of the kind at the indices; false when it cannot be read.
bool ValuesReadElement(SAFEARRAY* source, VARTYPE kind, LONG* at, VARIANT& element) {
  switch (kind) {
    case VT_VARIANT:
      return SUCCEEDED(SafeArrayGetElement(source, at, &element));
    case VT_BSTR: {
      BSTR text = nullptr;
      if (FAILED(SafeArrayGetElement(source, at, &text))) return false;
      // The length comes from the BSTR, so text with embedded zeros is kept whole. The element
      // call gave a copy, which is freed here.
      element = VARIANT(CString(text, static_cast<int>(SysStringLen(text))));
      SysFreeString(text);
      return true;
    }
    case VT_DISPATCH: {
      IDispatch* object = nullptr;
      if (FAILED(SafeArrayGetElement(source, at, &object))) return false;
      // The element call already added a reference; attaching hands that one to the variant.
      element.AttachDispatch(object);
      return true;
    }
    case VT_UNKNOWN: {
      IUnknown* object = nullptr;
      if (FAILED(SafeArrayGetElement(source, at, &object))) return false;
      // An element that is no automation object is Nothing.
      IDispatch* dispatch = nullptr;
      // QueryInterface adds a reference of its own for the variant, so the one from the element
      // call is released below.
      if (object) object->QueryInterface(&dispatch);
      element.AttachDispatch(dispatch);
      if (object) object->Release();
      return true;
    }
    default: {
      // A plain number kind: its bytes at the start of the value.
      LONGLONG raw = 0;
      // Kinds wider than eight bytes do not fit raw and are refused before the call could write
      // past it.
      if (source->cbElements > sizeof raw || FAILED(SafeArrayGetElement(source, at, &raw))) return false;
      element.vt = kind;
      std::memcpy(&element.llVal, &raw, source->cbElements);
      return true;
    }
  }
}

// v is replaced only at the very end. An early return leaves it as the safe array it was, which
// TakeSafeArray then reports as a type mismatch.
void ValuesAdopt(VARIANT& v, int depth) {
  if ((v.vt & (VT_ARRAY | VT_BYREF)) != VT_ARRAY || depth >= kValuesMostNesting) return;
  SAFEARRAY* source = v.parray;
  const UINT count = source ? SafeArrayGetDim(source) : 0;
  if (count > 60) return;
  const VARTYPE kind = static_cast<VARTYPE>(v.vt & ~VT_ARRAY);
  auto* array = new ScriptArray;
  // Held by a variant from the start, so the early returns and raised errors below let go of the
  // half-built array.
  VARIANT adopted = ArrayValue(array);
  array->objects = kind == VT_DISPATCH || kind == VT_UNKNOWN;
  array->elementType = array->objects ? static_cast<VARTYPE>(VT_DISPATCH) : kind;
  if (source != nullptr) {
    size_t total = 1;
    for (UINT d = 1; d <= count; ++d) {
      LONG lower = 0, upper = -1;
      if (FAILED(SafeArrayGetLBound(source, d, &lower)) || FAILED(SafeArrayGetUBound(source, d, &upper))) return;
      const size_t n = upper >= lower ? static_cast<size_t>(static_cast<long long>(upper) - lower + 1) : 0;
      // Dividing the limit avoids a product that could overflow. With 4096 by 4097 elements, the
      // second step compares 4096 with 16777216 / 4097 = 4095 and raises error 7; 4096 by 4096
      // just passes.
      if (n != 0 && total > kValuesMostElements / n) RaiseError(7, ErrorText(7));
      total *= n;
      array->dims.emplace_back(lower, upper >= lower ? upper : lower - 1);
    }
    // The indices run as the elements lie: the first fastest.
    std::vector<LONG> at;
    for (const auto& bound : array->dims) at.push_back(bound.first);
    array->items.reserve(total);
    for (size_t k = 0; k < total; ++k) {
      VARIANT element;
      if (!ValuesReadElement(source, kind, at.data(), element)) return;
      // An array in a variant is the language's array too.
      if (kind == VT_VARIANT) ValuesAdopt(element, depth + 1);
      array->items.push_back(std::move(element));
      // Counts like an odometer: for two dimensions of 0 to 1 the indices run (0,0), (1,0), (0,1),
      // (1,1). An index past its upper bound returns to its lower one and carries into the next
      // dimension.
      for (size_t d = 0; d < at.size(); ++d) {
        if (++at[d] <= array->dims[d].second) break;
        at[d] = array->dims[d].first;
      }
    }
  }
  v = std::move(adopted);
}

VARIANT ValuesSafeArrayOf(const ScriptArray& array, int depth) {
  // Raises rather than returning, since an array that holds itself would otherwise recurse without
  // end.
  if (depth >= kValuesMostNesting) RaiseError(kErrOutOfStack, ErrorText(kErrOutOfStack));
  VARIANT out;
  if (array.dims.empty()) return out;
  std::vector<SAFEARRAYBOUND> bounds;
  for (const auto& [lower, upper] : array.dims)
    bounds.push_back({static_cast<ULONG>(static_cast<long long>(upper) - lower + 1), lower});
  SAFEARRAY* made = SafeArrayCreate(VT_VARIANT, static_cast<UINT>(bounds.size()), bounds.data());
  if (made == nullptr) RaiseError(7, ErrorText(7));
  // Attached before the slots are filled, so that out already holds the safe array if a nested
  // conversion raises.
  out.AttachArray(made);
  // The safe array's elements lie as the language's do, the first index fastest.
  VARIANT* slots = static_cast<VARIANT*>(made->pvData);
  for (size_t k = 0; k < array.items.size(); ++k) {
    const VARIANT& item = array.items[k];
    if (const ScriptArray* inner = AsArray(item))
      slots[k] = ValuesSafeArrayOf(*inner, depth + 1);
    else
      slots[k] = item;
  }
  return out;
}

// The width of a plain number kind's value.
size_t ValuesPlainWidth(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
    default: return 8;
  }
}

// Kinds must agree exactly: 1 as an Integer differs from 1 as a Long. Objects are the same only by
// pointer, and nested arrays are compared through SafeArrayMatches.
bool ValuesSameItem(const VARIANT& given, const VARIANT& item) {
  if (const ScriptArray* inner = AsArray(item)) return SafeArrayMatches(given, *inner);
  if (given.vt != item.vt || (given.vt & (VT_ARRAY | VT_BYREF))) return false;
  switch (given.vt) {
    case VT_EMPTY: case VT_NULL: return true;
    case VT_BSTR: return given.Text() == item.Text();
    case VT_DISPATCH: case VT_UNKNOWN: return given.punkVal == item.punkVal;
    // Only the bytes the kind uses are compared, as the rest of the union may hold leftovers.
    // Being a comparison of bits, it tells 0.0 from -0.0 and finds a NaN equal to its own copy.
    default: return std::memcmp(&given.llVal, &item.llVal, ValuesPlainWidth(given.vt)) == 0;
  }
}

}  // namespace

void AdoptSafeArray(VARIANT& v) { ValuesAdopt(v, 0); }

VARIANT SafeArrayOf(const ScriptArray& array) { return ValuesSafeArrayOf(array, 0); }

bool SafeArrayMatches(const VARIANT& given, const ScriptArray& array) {
  // The counterpart of SafeArrayOf, which gives Empty for an array without dimensions; a variant
  // array with a null pointer counts as the same.
  if (array.dims.empty()) return given.vt == VT_EMPTY || (given.vt == (VT_ARRAY | VT_VARIANT) && !given.parray);
  if (given.vt != (VT_ARRAY | VT_VARIANT) || !given.parray) return false;
  SAFEARRAY* held = given.parray;
  if (SafeArrayGetDim(held) != array.dims.size()) return false;
  // The bounds are compared before any element, because equal bounds are what make it right to
  // index slots up to items.size().
  for (UINT d = 1; d <= array.dims.size(); ++d) {
    LONG lower = 0, upper = 0;
    SafeArrayGetLBound(held, d, &lower);
    SafeArrayGetUBound(held, d, &upper);
    if (std::make_pair(lower, upper) != array.dims[d - 1]) return false;
  }
  const VARIANT* slots = static_cast<const VARIANT*>(held->pvData);
  for (size_t k = 0; k < array.items.size(); ++k)
    if (!ValuesSameItem(slots[k], array.items[k])) return false;
  return true;
}

// Everything is checked and converted on copies, and the array is written only by the last two
// lines, so an error leaves it as it was.
void TakeSafeArray(ScriptArray& array, const VARIANT& given) {
  VARIANT back;
  if (given.vt != VT_EMPTY) {
    back = given;
    AdoptSafeArray(back);
  }
  const ScriptArray* taken = back.vt == VT_EMPTY ? nullptr : AsArray(back);
  if (back.vt != VT_EMPTY && !taken) RaiseError(kErrTypeMismatch);
  const std::vector<std::pair<LONG, LONG>> noBounds;
  // The bounds themselves must agree, not just the counts: 1 to 3 does not fit a fixed array of 0
  // to 2, and Empty does not fit a fixed array that has dimensions.
  if (array.fixed && (taken ? taken->dims : noBounds) != array.dims) RaiseError(10, ErrorText(10));
  std::vector<VARIANT> items = taken ? taken->items : std::vector<VARIANT>();
  if (array.objects) {
    // Nothing passes, being a null VT_DISPATCH; an array is refused although it has the same kind.
    for (const VARIANT& item : items)
      if (item.vt != VT_DISPATCH || AsArray(item)) RaiseError(kErrTypeMismatch);
  } else if (array.elementType != VT_VARIANT) {
    for (VARIANT& item : items) {
      if (AsArray(item)) RaiseError(kErrTypeMismatch);
      CoerceTo(item, array.elementType);
    }
  }
  array.dims = taken ? taken->dims : noBounds;
  array.items = std::move(items);
}

// The reference points into items, so a Resize, or an Erase of a dynamic array, makes it invalid.
VARIANT& ScriptArray::At(const std::vector<LONG>& indices) {
  if (indices.size() != dims.size()) RaiseError(kErrSubscript);
  size_t offset = 0, scale = 1;
  for (size_t d = 0; d < dims.size(); ++d) {
    const LONG i = indices[d];
    if (i < dims[d].first || i > dims[d].second) RaiseError(kErrSubscript);
    // Each index counts in steps of the sizes before it: with bounds 0 to 2 and 0 to 3, indices
    // (1, 2) give 1 + 2 * 3 = 7.
    offset += static_cast<size_t>(i - dims[d].first) * scale;
    scale *= static_cast<size_t>(dims[d].second - dims[d].first + 1);
  }
  return items[offset];
}

// The checks come before items and dims are touched, so a refused size leaves the array whole.
void ScriptArray::Resize(const std::vector<std::pair<LONG, LONG>>& bounds, bool preserve) {
  if (bounds.size() > 60) RaiseError(kErrSubscript);
  size_t total = 1;
  for (const auto& [lo, hi] : bounds) {
    // An upper bound one below the lower is allowed and means a dimension with no elements.
    if (hi < lo - 1) RaiseError(kErrSubscript);
    const size_t n = static_cast<size_t>(static_cast<long long>(hi) - lo + 1);
    if (n != 0 && total > kValuesMostElements / n) RaiseError(7, ErrorText(7));
    total *= n;
  }
  TypeSpec type;
  type.vt = elementType;
  type.object = objects;
  const VARIANT blank = InitialValue(type);
  // With no dimensions yet there is nothing to keep, and preserve acts like a plain new
  // dimensioning.
  if (preserve && !dims.empty()) {
    if (bounds.size() != dims.size()) RaiseError(kErrSubscript);
    for (size_t d = 0; d + 1 < dims.size(); ++d)
      if (bounds[d] != dims[d]) RaiseError(kErrSubscript);
    // The last dimension runs slowest: its elements are whole blocks.
    size_t block = 1;
    for (size_t d = 0; d + 1 < dims.size(); ++d) block *= static_cast<size_t>(dims[d].second - dims[d].first + 1);
    std::vector<VARIANT> next(total, blank);
    const LONG oldLo = dims.back().first, oldHi = dims.back().second;
    const LONG newLo = bounds.back().first, newHi = bounds.back().second;
    // Elements keep their index, not their position: going from 0 to 3 to 2 to 5 in one dimension,
    // element 2 moves from slot 2 to slot 0, and slots 2 and 3 stay blank.
    for (LONG i = std::max(oldLo, newLo); i <= std::min(oldHi, newHi); ++i)
      for (size_t k = 0; k < block; ++k)
        next[static_cast<size_t>(i - newLo) * block + k] = std::move(items[static_cast<size_t>(i - oldLo) * block + k]);
    items = std::move(next);
  } else {
    items.assign(total, blank);
  }
  dims = bounds;
}

// A fixed array keeps its bounds and has each element reset; a dynamic one goes back to having no
// dimensions.
void ScriptArray::Erase() {
  if (fixed) {
    TypeSpec type;
    type.vt = elementType;
    type.object = objects;
    for (VARIANT& v : items) v = InitialValue(type);
    return;
  }
  dims.clear();
  items.clear();
}

// fixed is not carried over, so the copy is a dynamic array. The elements are copied as variants,
// and an inner array is not cloned in turn.
ScriptArray* ScriptArray::Clone() const {
  auto* copy = new ScriptArray;
  copy->elementType = elementType;
  copy->objects = objects;
  copy->dims = dims;
  copy->items = items;
  return copy;
}

// Outside callers reach the array here: the enumerator for For Each, and reading an element
// through the default property. Writing an element is not offered.
HRESULT ScriptArray::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                            UINT*) {
  if (id == DISPID_NEWENUM) {
    IEnumVARIANT* e = nullptr;
    const HRESULT hr = plat::com::CreateEnumVARIANT(items, &e);
    if (SUCCEEDED(hr) && result)
      result->AttachUnknown(e);
    else if (e)
      e->Release();
    return hr;
  }
  if (id != DISPID_VALUE || !(flags & DISPATCH_PROPERTYGET) || params == nullptr) return DISP_E_MEMBERNOTFOUND;
  std::vector<LONG> indices;
  // Automation passes arguments last first, so they are read from the end to put the first index
  // in front.
  for (UINT i = params->cArgs; i-- > 0;) {
    VARIANT v;
    if (FAILED(VariantChangeType(&v, &params->rgvarg[i], 0, VT_I4))) return DISP_E_TYPEMISMATCH;
    indices.push_back(v.lVal);
  }
  // At reports a bad index by throwing, and an exception must not cross a COM call, so it becomes
  // a result code.
  try {
    if (result) *result = At(indices);
  } catch (const RunError&) {
    return DISP_E_BADINDEX;
  }
  return S_OK;
}

}  // namespace plat::script
