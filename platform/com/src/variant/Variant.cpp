// The automation string and the variant's conversions among its kinds.
#include "com/Variant.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "com/Dispatch.h"
#include "win32/Nls.h"
#include "win32/OleAuto.h"
#include "win32/SystemTime.h"

// ---- BSTR: the length in bytes before the text, a terminator after it.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  // Keeps both the byte count and the whole block size within 32 bits. With 2-byte characters the
  // longest text is 2147483643 characters.
  if (length > (std::numeric_limits<UINT>::max() - 8) / sizeof(OLECHAR)) return nullptr;
  // A text of two characters takes 4 + 3 * 2 = 10 bytes: the count, the characters and the
  // terminator. The stored count is 4, as it leaves the terminator out.
  auto* block = static_cast<BYTE*>(std::malloc(sizeof(UINT) + (size_t(length) + 1) * sizeof(OLECHAR)));
  if (block == nullptr) return nullptr;
  const UINT bytes = length * UINT(sizeof(OLECHAR));
  // The caller gets a pointer past this count, so SysFreeString and SysStringLen step back by
  // sizeof(UINT) to find the start of the block. Neither works on a pointer that did not come from
  // here.
  std::memcpy(block, &bytes, sizeof bytes);
  auto* chars = reinterpret_cast<OLECHAR*>(block + sizeof(UINT));
  if (text != nullptr) std::memcpy(chars, text, size_t(length) * sizeof(OLECHAR));
  else std::memset(chars, 0, size_t(length) * sizeof(OLECHAR));
  chars[length] = 0;
  return chars;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (text == nullptr) return nullptr;
  // Measures up to the first zero character; text with zeros inside it has to go through
  // SysAllocStringLen.
  return SysAllocStringLen(text, static_cast<UINT>(std::char_traits<OLECHAR>::length(text)));
}

void SysFreeString(BSTR text) {
  if (text != nullptr) std::free(reinterpret_cast<BYTE*>(text) - sizeof(UINT));
}

UINT SysStringLen(BSTR text) {
  if (text == nullptr) return 0;
  UINT bytes = 0;
  std::memcpy(&bytes, reinterpret_cast<const BYTE*>(text) - sizeof(UINT), sizeof bytes);
  // Reads the stored count instead of searching for a terminator, so zero characters inside the
  // text are counted too.
  return bytes / UINT(sizeof(OLECHAR));
}

// ---- the variant's object reference
_variant_t::_variant_t(IDispatch* object) : vt(VT_DISPATCH) {
  pdispVal = object;
  if (object) object->AddRef();
}

void _variant_t::AddRefObject() {
  // The call goes through the pointer of the kind that was stored, since an IDispatch and its
  // IUnknown may be different subobjects. The pointer must not be null; neither this method nor
  // ReleaseObject checks it.
  if (vt == VT_DISPATCH) pdispVal->AddRef();
  else punkVal->AddRef();
}

void _variant_t::ReleaseObject() {
  if (vt == VT_DISPATCH) pdispVal->Release();
  else punkVal->Release();
}

CString _variant_t::ConvertedText() const {
  _variant_t text;
  // Uses the user's default locale and no flags, so a boolean reads "-1" or "0" rather than a
  // word. A kind without a text form, such as VT_NULL, ends in the exception below.
  const HRESULT hr = VariantChangeType(&text, this, 0, VT_BSTR);
  if (FAILED(hr)) throw _com_error(hr);
  return text.Text();
}

void VariantInit(VARIANTARG* pvarg) {
  if (pvarg) *pvarg = _variant_t();
}

HRESULT VariantClear(VARIANTARG* pvarg) {
  if (pvarg == nullptr) return E_INVALIDARG;
  pvarg->Clear();
  return S_OK;
}

HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
  if (pvargDest == nullptr || pvargSrc == nullptr) return E_INVALIDARG;
  *pvargDest = *pvargSrc;
  return S_OK;
}

namespace {

// The value a VT_BYREF variant points at, as a plain variant.
HRESULT VariantDereference(const VARIANT& in, VARIANT* out) {
  if (!(in.vt & VT_BYREF)) {
    *out = in;
    return S_OK;
  }
  if (in.byref == nullptr) return E_INVALIDARG;
  // The kind without the flag tells what byref points at. The result owns its own copy or
  // reference, so it stays valid when the referenced variable changes.
  const VARTYPE kind = static_cast<VARTYPE>(in.vt & ~VT_BYREF);
  _variant_t v;
  if (kind & VT_ARRAY) {
    SAFEARRAY* copy = nullptr;
    // A reference to a null array succeeds and gives an empty variant, since SafeArrayCopy then
    // returns null and AttachArray attaches nothing.
    const HRESULT hr = SafeArrayCopy(*in.pparray, &copy);
    if (FAILED(hr)) return hr;
    v.AttachArray(copy);
    *out = std::move(v);
    return S_OK;
  }
  switch (kind) {
    // The variant pointed at may be a reference itself, so the call repeats until a plain value is
    // reached.
    case VT_VARIANT: return VariantDereference(*in.pvarVal, out);
    case VT_BSTR: {
      BSTR text = *in.pbstrVal;
      // The stored length is passed along, so the text is not cut at a zero character inside it.
      v.SetText(CString(std::u16string_view(text ? text : u"", SysStringLen(text))));
      *out = std::move(v);
      return S_OK;
    }
    case VT_DISPATCH: *out = _variant_t(*in.ppdispVal); return S_OK;
    case VT_UNKNOWN:
      v.vt = VT_UNKNOWN;
      v.punkVal = *in.ppunkVal;
      // The pointer was stored directly, so the reference that v will later release has to be
      // added by hand.
      if (v.punkVal) v.punkVal->AddRef();
      *out = std::move(v);
      return S_OK;
    // From here on only the width matters: signed and unsigned kinds share one member, and the
    // kind set after the switch decides how the bits are read.
    case VT_I1: case VT_UI1: v.bVal = *in.pbVal; break;
    case VT_I2: case VT_UI2: case VT_BOOL: v.iVal = *in.piVal; break;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_ERROR: v.lVal = *in.plVal; break;
    case VT_I8: case VT_UI8: case VT_CY: v.llVal = *in.pllVal; break;
    case VT_R4: v.fltVal = *in.pfltVal; break;
    case VT_R8: case VT_DATE: v.dblVal = *in.pdblVal; break;
    default: return DISP_E_BADVARTYPE;
  }
  v.vt = kind;
  *out = std::move(v);
  return S_OK;
}

}  // namespace

HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc) {
  if (pvarDest == nullptr || pvargSrc == nullptr) return E_INVALIDARG;
  // Resolved into a local first, so the destination keeps its value on failure and may even be the
  // variable that the source refers to.
  _variant_t copy;
  const HRESULT hr = VariantDereference(*pvargSrc, &copy);
  if (SUCCEEDED(hr)) *pvarDest = std::move(copy);
  return hr;
}

namespace {

// VT_ERROR is left out on purpose, though it holds 32 bits: VariantConvert lets it become only
// VT_I4 or VT_UI4, not a number in general.
bool VariantIsNumberKind(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_INT: case VT_UINT:
    case VT_I8: case VT_UI8: case VT_R4: case VT_R8: case VT_CY: case VT_DATE: case VT_BOOL:
      return true;
    default:
      return false;
  }
}

// Kinds carrying VT_ARRAY or VT_BYREF fail this test, as does VT_VARIANT, so VariantChangeTypeEx
// accepts none of them as a target.
bool VariantIsKnownKind(VARTYPE vt) {
  return VariantIsNumberKind(vt) || vt == VT_EMPTY || vt == VT_NULL || vt == VT_BSTR || vt == VT_ERROR ||
         vt == VT_DISPATCH || vt == VT_UNKNOWN;
}

// A number as the conversions carry it: an exact integer where the source
// is one, else a double (CY as its exact ten-thousandths).
struct VariantNumber {
  // The kind tells which field counts: s for kSigned and kCurrency, u for kUnsigned, r for kReal.
  // The fields not named by it stay 0.
  enum Kind { kSigned, kUnsigned, kReal, kCurrency } kind = kSigned;
  LONGLONG s = 0;
  ULONGLONG u = 0;
  double r = 0;
};

VariantNumber VariantNumberOf(const VARIANT& v) {
  VariantNumber n;
  switch (v.vt) {
    case VT_I1: n.s = v.cVal; break;
    case VT_UI1: n.s = v.bVal; break;
    case VT_I2: n.s = v.iVal; break;
    // True is -1 as a number, so it converts to -1 in the signed kinds and overflows in the
    // unsigned ones.
    case VT_BOOL: n.s = v.boolVal ? -1 : 0; break;
    case VT_UI2: n.s = v.uiVal; break;
    case VT_I4: n.s = v.lVal; break;
    case VT_INT: n.s = v.intVal; break;
    case VT_UI4: n.s = v.ulVal; break;
    case VT_UINT: n.s = v.uintVal; break;
    case VT_I8: n.s = v.llVal; break;
    // The one integer kind whose upper half does not fit in LONGLONG; the other unsigned kinds are
    // carried as signed without loss.
    case VT_UI8: n.kind = VariantNumber::kUnsigned; n.u = v.ullVal; break;
    case VT_R4: n.kind = VariantNumber::kReal; n.r = v.fltVal; break;
    case VT_R8: n.kind = VariantNumber::kReal; n.r = v.dblVal; break;
    case VT_DATE: n.kind = VariantNumber::kReal; n.r = v.date; break;
    case VT_CY: n.kind = VariantNumber::kCurrency; n.s = v.cyVal.int64; break;
    default: break;
  }
  return n;
}

// Rounds half to even, as the automation conversions do.
double VariantRoundEven(double x) { return std::nearbyint(x); }

// The number as a signed (or unsigned) 64-bit integer in [lo, hi].
HRESULT VariantToInteger(const VariantNumber& n, long double lo, long double hi, LONGLONG* s, ULONGLONG* u) {
  long double value = 0;
  switch (n.kind) {
    case VariantNumber::kSigned: value = n.s; break;
    case VariantNumber::kUnsigned: value = n.u; break;
    case VariantNumber::kReal:
      // NaN must be caught here, because both range comparisons below are false for it and would
      // let it through.
      if (!std::isfinite(n.r)) return DISP_E_OVERFLOW;
      // Under the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
      value = VariantRoundEven(n.r);
      break;
    case VariantNumber::kCurrency: {
      LONGLONG whole = n.s / 10000, rest = n.s % 10000;
      // Division truncates toward zero; this turns the pair into a floor and a remainder from 0 to
      // 9999, so one rounding rule serves both signs. For -1.5, held as -15000, -1 and -5000
      // become -2 and 5000; -2 is even, so the result is -2.
      if (rest < 0) rest += 10000, --whole;
      if (rest > 5000 || (rest == 5000 && (whole & 1))) ++whole;
      value = whole;
      break;
    }
  }
  if (value < lo || value > hi) return DISP_E_OVERFLOW;
  // Integers are handed on from their own field, not from value: where long double is no wider
  // than double, large ones would lose their low digits.
  if (n.kind == VariantNumber::kUnsigned) {
    *u = n.u;
    *s = static_cast<LONGLONG>(n.u);
  } else if (n.kind == VariantNumber::kSigned) {
    *s = n.s;
    *u = static_cast<ULONGLONG>(n.s);
  } else {
    *s = value < 0 ? static_cast<LONGLONG>(value) : 0;
    *u = value >= 0 ? static_cast<ULONGLONG>(value) : 0;
    if (value >= 0 && value <= (long double)std::numeric_limits<LONGLONG>::max()) *s = static_cast<LONGLONG>(value);
  }
  return S_OK;
}

double VariantToReal(const VariantNumber& n) {
  switch (n.kind) {
    case VariantNumber::kSigned: return double(n.s);
    case VariantNumber::kUnsigned: return double(n.u);
    case VariantNumber::kReal: return n.r;
    // The stored integer counts ten-thousandths, so 12500 is 1.25.
    case VariantNumber::kCurrency: return double(n.s) / 10000.0;
  }
  return 0;
}

bool VariantIsZero(const VariantNumber& n) {
  switch (n.kind) {
    case VariantNumber::kSigned: case VariantNumber::kCurrency: return n.s == 0;
    case VariantNumber::kUnsigned: return n.u == 0;
    case VariantNumber::kReal: return n.r == 0;
  }
  return true;
}

CString VariantDecimalPoint(LCID lcid) {
  WCHAR point[8] = {};
  // A locale that gives no separator falls back to a full stop, so the digits on either side never
  // run together.
  if (GetLocaleInfoW(lcid, LOCALE_SDECIMAL, point, 8) <= 0 || point[0] == 0) return CString(u".");
  return CString(point);
}

template <typename T>
CString VariantShortestText(T value, LCID lcid) {
  char digits[64];
  // Without a format argument to_chars writes the fewest digits that read back as the same value,
  // and its decimal point does not depend on the locale. T matters: the float 0.1f gives "0.1",
  // but widened to double first it would give a long tail of digits.
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  std::u16string text(digits, end);
  const CString point = VariantDecimalPoint(lcid);
  const size_t dot = text.find(u'.');
  // Values written without a point, such as whole numbers, pass unchanged. The locale's separator
  // may be longer than one character.
  if (dot != std::u16string::npos) text.replace(dot, 1, point.GetString());
  return CString(text.c_str());
}

CString VariantCurrencyText(LONGLONG cy, LCID lcid) {
  const bool negative = cy < 0;
  // Negated as unsigned, because the lowest LONGLONG has no positive counterpart and negating it
  // as signed would overflow.
  const ULONGLONG magnitude = negative ? ULONGLONG(0) - ULONGLONG(cy) : ULONGLONG(cy);
  std::u16string text = std::u16string(negative ? u"-" : u"");
  const std::string whole = std::to_string(magnitude / 10000);
  text.append(whole.begin(), whole.end());
  ULONGLONG rest = magnitude % 10000;
  if (rest) {
    // Adding 10000 and dropping the first digit keeps the leading zeros. For 10500 the rest is
    // 500, which becomes "10500", then "0500", then "05" once trailing zeros go, so the text is
    // 1.05 with the locale's separator.
    std::string fraction = std::to_string(10000 + rest).substr(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    text += VariantDecimalPoint(lcid).GetString();
    text.append(fraction.begin(), fraction.end());
  }
  return CString(text.c_str());
}

// A date as the locale writes it: the date alone when there is no time of
// day, the time alone on day 0, else both.
HRESULT VariantDateText(DATE value, LCID lcid, CString* out) {
  SYSTEMTIME st{};
  if (!VariantTimeToSystemTime(value, &st)) return DISP_E_OVERFLOW;
  // A fraction below one second does not count as a time of day, so such a value is written as a
  // date alone.
  const bool hasTime = st.wHour || st.wMinute || st.wSecond;
  // Day 0 is 1899-12-30: 0.5 is written as noon without a date, while exactly 0 has no time either
  // and so is written as a date after all.
  const bool hasDate = !(st.wYear == 1899 && st.wMonth == 12 && st.wDay == 30);
  CString text;
  WCHAR buffer[128];
  if (hasDate || !hasTime) {
    if (GetDateFormatW(lcid, DATE_SHORTDATE, &st, nullptr, buffer, 128) <= 0) return E_INVALIDARG;
    text = buffer;
  }
  if (hasTime) {
    if (GetTimeFormatW(lcid, 0, &st, nullptr, buffer, 128) <= 0) return E_INVALIDARG;
    if (!text.IsEmpty()) text += u" ";
    text += buffer;
  }
  *out = text;
  return S_OK;
}

HRESULT VariantNumberToText(const VARIANT& v, LCID lcid, USHORT flags, CString* out) {
  switch (v.vt) {
    case VT_BOOL:
      *out = (flags & VARIANT_ALPHABOOL) ? CString(v.boolVal ? u"True" : u"False")
                                         : CString(v.boolVal ? u"-1" : u"0");
      return S_OK;
    case VT_R4: *out = VariantShortestText(v.fltVal, lcid); return S_OK;
    case VT_R8: *out = VariantShortestText(v.dblVal, lcid); return S_OK;
    case VT_CY: *out = VariantCurrencyText(v.cyVal.int64, lcid); return S_OK;
    case VT_DATE: return VariantDateText(v.date, lcid, out);
    // Needs its own case, since VariantNumberOf puts this kind in u and the default case reads s,
    // which would be 0.
    case VT_UI8: {
      const std::string digits = std::to_string(v.ullVal);
      *out = CString(std::u16string(digits.begin(), digits.end()).c_str());
      return S_OK;
    }
    default: {
      const std::string digits = std::to_string(VariantNumberOf(v).s);
      *out = CString(std::u16string(digits.begin(), digits.end()).c_str());
      return S_OK;
    }
  }
}

// Text to a number of the source kind the target is read from.
HRESULT VariantTextToNumber(const CString& text, LCID lcid, VARTYPE target, VARIANT* out) {
  const LPCOLESTR s = text.GetString();
  if (target == VT_BOOL) {
    if (text.CompareNoCase(u"True") == 0 || text.CompareNoCase(u"#TRUE#") == 0) {
      *out = _variant_t(true);
      return S_OK;
    }
    if (text.CompareNoCase(u"False") == 0 || text.CompareNoCase(u"#FALSE#") == 0) {
      *out = _variant_t(false);
      return S_OK;
    }
    // Other text is read as a number and compared with zero, without rounding to an integer first,
    // so "0.5" is true.
    double r = 0;
    const HRESULT hr = VarR8FromStr(s, lcid, 0, &r);
    if (FAILED(hr)) return hr;
    *out = _variant_t(r != 0);
    return S_OK;
  }
  if (target == VT_DATE) {
    DATE d = 0;
    const HRESULT hr = VarDateFromStr(s, lcid, 0, &d);
    if (FAILED(hr)) return hr;
    *out = _variant_t::Of(VT_DATE, d);
    return S_OK;
  }
  // Read straight into currency instead of through a double, which cannot hold every
  // ten-thousandth exactly.
  if (target == VT_CY) {
    CY cy{};
    const HRESULT hr = VarCyFromStr(s, lcid, 0, &cy);
    if (FAILED(hr)) return hr;
    _variant_t v;
    v.vt = VT_CY;
    v.cyVal = cy;
    *out = std::move(v);
    return S_OK;
  }
  // VT_R4 also comes back as a double here; VariantConvert sees the different kind and lets
  // VariantNumberToNumber check the range of float.
  if (target == VT_R4 || target == VT_R8) {
    double r = 0;
    const HRESULT hr = VarR8FromStr(s, lcid, 0, &r);
    if (FAILED(hr)) return hr;
    *out = _variant_t(r);
    return S_OK;
  }
  // Read as unsigned from the start, because the upper half of this kind lies beyond what the
  // VT_I8 path below can hold.
  if (target == VT_UI8) {
    ULONGLONG u = 0;
    const HRESULT hr = VarUI8FromStr(s, lcid, 0, &u);
    if (FAILED(hr)) return hr;
    *out = _variant_t::Of(VT_UI8, u);
    return S_OK;
  }
  // The remaining integer targets share the widest signed kind and are narrowed afterwards. "300"
  // for VT_UI1 arrives as 300 in VT_I8, and VariantNumberToNumber then reports an overflow against
  // 255.
  LONGLONG i = 0;
  const HRESULT hr = VarI8FromStr(s, lcid, 0, &i);
  if (FAILED(hr)) return hr;
  *out = _variant_t::Of(VT_I8, i);
  return S_OK;
}

// A number (or boolean, date, currency) to a number kind.
HRESULT VariantNumberToNumber(const VARIANT& v, VARTYPE target, VARIANT* out) {
  const VariantNumber n = VariantNumberOf(v);
  LONGLONG s = 0;
  ULONGLONG u = 0;
  auto integer = [&](long double lo, long double hi) { return VariantToInteger(n, lo, hi, &s, &u); };
  HRESULT hr = S_OK;
  switch (target) {
    case VT_I1: hr = integer(-128, 127); break;
    case VT_UI1: hr = integer(0, 255); break;
    case VT_I2: hr = integer(-32768, 32767); break;
    case VT_UI2: hr = integer(0, 65535); break;
    case VT_I4: case VT_INT: hr = integer(-2147483648.0L, 2147483647.0L); break;
    case VT_UI4: case VT_UINT: hr = integer(0, 4294967295.0L); break;
    case VT_I8:
      hr = integer(-9223372036854775808.0L, 9223372036854775807.0L);
      // Where long double is no wider than double, the upper limit rounds up to 2^63 and the
      // unsigned value 2^63 would pass. This comparison in integers settles it exactly.
      if (SUCCEEDED(hr) && n.kind == VariantNumber::kUnsigned && n.u > ULONGLONG(std::numeric_limits<LONGLONG>::max()))
        hr = DISP_E_OVERFLOW;
      break;
    case VT_UI8:
      hr = integer(0, 18446744073709551615.0L);
      if (SUCCEEDED(hr) && n.kind == VariantNumber::kSigned && n.s < 0) hr = DISP_E_OVERFLOW;
      break;
    // Tested on the unrounded number, so 0.4 is true although it would round to 0 as an integer.
    case VT_BOOL: *out = _variant_t(!VariantIsZero(n)); return S_OK;
    case VT_R4: {
      const double r = VariantToReal(n);
      // Infinity and NaN pass, since float can represent both; only a finite value too large for
      // float is an overflow.
      if (std::isfinite(r) && std::fabs(r) > std::numeric_limits<float>::max()) return DISP_E_OVERFLOW;
      *out = _variant_t::Of(VT_R4, r);
      return S_OK;
    }
    case VT_R8: *out = _variant_t(VariantToReal(n)); return S_OK;
    case VT_DATE: {
      const double r = VariantToReal(n);
      // The calendar's range: 0100-01-01 to 9999-12-31.
      if (!std::isfinite(r) || r < -657434.0 || r >= 2958466.0) return DISP_E_OVERFLOW;
      *out = _variant_t::Of(VT_DATE, r);
      return S_OK;
    }
    case VT_CY: {
      _variant_t c;
      c.vt = VT_CY;
      // Currency to currency keeps the integer as it is, with no scaling.
      if (n.kind == VariantNumber::kCurrency) {
        c.cyVal.int64 = n.s;
      } else {
        // Scales to ten-thousandths, rounding only the real numbers: 1.25 becomes 12500.
        const long double scaled =
            n.kind == VariantNumber::kReal ? VariantRoundEven(n.r * 10000.0)
            : n.kind == VariantNumber::kUnsigned ? (long double)n.u * 10000
                                                   : (long double)n.s * 10000;
        // Written as a negated "inside" test so that NaN, for which both comparisons are false, is
        // refused before the cast. The upper limit is exclusive because 2^63 itself does not fit.
        if (!(scaled >= -9223372036854775808.0L && scaled < 9223372036854775808.0L)) return DISP_E_OVERFLOW;
        c.cyVal.int64 = static_cast<LONGLONG>(scaled);
      }
      *out = std::move(c);
      return S_OK;
    }
    default: return DISP_E_TYPEMISMATCH;
  }
  // After a successful range check s fits the target kind, so narrowing it keeps the value. Only
  // VT_UI8 needs u, as its values may exceed LONGLONG.
  if (FAILED(hr)) return hr;
  *out = target == VT_UI8 ? _variant_t::Of(VT_UI8, u) : _variant_t::Of(target, s);
  return S_OK;
}

HRESULT VariantConvert(const VARIANT& src, LCID lcid, USHORT flags, VARTYPE vt, VARIANT* out) {
  // The tests from here on run from special kinds to plain ones, and later branches rely on the
  // earlier ones having returned. An equal kind is copied as it is, including objects and error
  // codes.
  if (src.vt == vt) {
    *out = src;
    return S_OK;
  }
  if (vt == VT_EMPTY) {
    *out = _variant_t();
    return S_OK;
  }
  if (src.vt == VT_NULL) return vt == VT_NULL ? S_OK : DISP_E_TYPEMISMATCH;
  // Of the other kinds only an empty variant turns into Null.
  if (vt == VT_NULL) {
    if (src.vt != VT_EMPTY) return DISP_E_TYPEMISMATCH;
    *out = _variant_t::Null();
    return S_OK;
  }
  // Empty acts as an empty string or as the number 0: false for a boolean, day 0 for a date.
  if (src.vt == VT_EMPTY) {
    if (vt == VT_BSTR) {
      out->SetText(CString());
      return S_OK;
    }
    if (VariantIsNumberKind(vt)) return VariantNumberToNumber(_variant_t::Of(VT_I4, 0), vt, out);
    return DISP_E_TYPEMISMATCH;
  }
  if (src.vt == VT_DISPATCH || src.vt == VT_UNKNOWN) {
    if (vt == VT_UNKNOWN) {
      _variant_t v;
      v.vt = VT_UNKNOWN;
      // The conversion from IDispatch to IUnknown must go through static_cast, which adjusts the
      // pointer to the right subobject.
      v.punkVal = src.vt == VT_DISPATCH && src.pdispVal ? static_cast<IUnknown*>(src.pdispVal) : src.punkVal;
      if (v.punkVal) v.punkVal->AddRef();
      *out = std::move(v);
      return S_OK;
    }
    if (vt == VT_DISPATCH) {
      // Only a VT_UNKNOWN source gets this far, as VT_DISPATCH to itself was copied at the top. A
      // null object stays null and succeeds; an object without the interface fails.
      IDispatch* dispatch = src.punkVal ? dynamic_cast<IDispatch*>(src.punkVal) : nullptr;
      if (src.punkVal && !dispatch) return E_NOINTERFACE;
      *out = _variant_t(dispatch);
      return S_OK;
    }
    return DISP_E_TYPEMISMATCH;
  }
  // An error code trades places only with the two 32-bit kinds, keeping its bits. It must be
  // settled here, because VariantNumberOf does not know VT_ERROR and would read it as 0.
  if (src.vt == VT_ERROR || vt == VT_ERROR) {
    if (src.vt == VT_ERROR && (vt == VT_I4 || vt == VT_UI4)) {
      *out = _variant_t::Of(vt, src.scode);
      return S_OK;
    }
    if (vt == VT_ERROR && (src.vt == VT_I4 || src.vt == VT_UI4)) {
      *out = _variant_t::Error(src.lVal);
      return S_OK;
    }
    return DISP_E_TYPEMISMATCH;
  }
  // Objects were dealt with above, so what is left is a number or text, and neither can become an
  // object.
  if (vt == VT_DISPATCH || vt == VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
  if (vt == VT_BSTR) {
    CString text;
    const HRESULT hr = VariantNumberToText(src, lcid, flags, &text);
    if (SUCCEEDED(hr)) out->SetText(text);
    return hr;
  }
  if (src.vt == VT_BSTR) {
    _variant_t number;
    HRESULT hr = VariantTextToNumber(src.Text(), lcid, vt, &number);
    if (FAILED(hr)) return hr;
    // Boolean, date, currency, VT_R8, VT_UI8 and VT_I8 are already final after parsing; the
    // narrower kinds still need their range check.
    if (number.vt == vt) {
      *out = std::move(number);
      return S_OK;
    }
    return VariantNumberToNumber(number, vt, out);
  }
  return VariantNumberToNumber(src, vt, out);
}

}  // namespace

HRESULT VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID lcid, USHORT wFlags, VARTYPE vt) {
  if (pvargDest == nullptr || pvarSrc == nullptr) return E_INVALIDARG;
  // The target is checked before the source is touched, so a bad target kind is reported even when
  // the source is bad as well.
  if (!VariantIsKnownKind(vt)) return DISP_E_BADVARTYPE;
  _variant_t src;
  HRESULT hr = VariantDereference(*pvarSrc, &src);
  if (FAILED(hr)) return hr;
  // Has to come before the kind check, which would report an array as a bad kind instead of a
  // mismatch.
  if (src.vt & VT_ARRAY) return DISP_E_TYPEMISMATCH;
  if (!VariantIsKnownKind(src.vt)) return DISP_E_BADVARTYPE;
  // The result is built aside and moved over only on success. The destination therefore keeps its
  // value on failure and may be the same variant as the source.
  _variant_t result;
  hr = VariantConvert(src, lcid, wFlags, vt, &result);
  if (SUCCEEDED(hr)) *pvargDest = std::move(result);
  return hr;
}

HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt) {
  return VariantChangeTypeEx(pvargDest, pvarSrc, LOCALE_USER_DEFAULT, wFlags, vt);
}

// ---- the argument of a call by position
HRESULT DispGetParam(DISPPARAMS* pdispparams, UINT position, VARTYPE vtTarg, VARIANT* pvarResult, UINT* puArgErr) {
  if (pdispparams == nullptr || pvarResult == nullptr) return E_INVALIDARG;
  if (pdispparams->cNamedArgs > pdispparams->cArgs || (pdispparams->cArgs && !pdispparams->rgvarg) ||
      (pdispparams->cNamedArgs && !pdispparams->rgdispidNamedArgs))
    return E_INVALIDARG;
  // cArgs is one past the last valid index and stands for "no named argument matched".
  UINT index = pdispparams->cArgs;
  // Named arguments occupy the first cNamedArgs places of rgvarg, in step with their ids, so the
  // loop index serves for both arrays. If an id occurs twice, the last one wins.
  for (UINT i = 0; i < pdispparams->cNamedArgs; ++i)
    if (pdispparams->rgdispidNamedArgs[i] == static_cast<DISPID>(position)) index = i;
  const UINT positional = pdispparams->cArgs - pdispparams->cNamedArgs;
  if (index == pdispparams->cArgs) {
    if (position >= positional) return DISP_E_PARAMNOTFOUND;
    // Positional arguments are stored last to first. With 3 arguments, one of them named, position
    // 0 is at index 2 and position 1 at index 1; position 2 is found only if the named argument at
    // index 0 carries that id.
    index = pdispparams->cArgs - 1 - position;
  }
  const HRESULT hr = VariantChangeType(pvarResult, &pdispparams->rgvarg[index], 0, vtTarg);
  // Reports the index in rgvarg, not the position asked for, and only when the conversion fails;
  // for a parameter that was not found *puArgErr stays untouched.
  if (FAILED(hr) && puArgErr) *puArgErr = index;
  return hr;
}
