// VarCmp (com/Variant.h): the order of two automation values.
#include <cmath>

#include "com/Variant.h"
#include "win32/Nls.h"

namespace {

// A number as the comparison sees it: exact for the integers, a long double
// (64 bits of mantissa) for the others.
struct VarCmpNumber {
  bool integral = true;
  // Wide enough for both signed and unsigned 64-bit values, so -1 in a VT_I8 still sorts below
  // 18446744073709551615 in a VT_UI8.
  __int128 whole = 0;
  long double real = 0;
};

bool VarCmpNumberOf(const VARIANT& v, VarCmpNumber& n) {
  switch (v.vt) {
    case VT_EMPTY: n.whole = 0; return true;
    case VT_I1: n.whole = v.cVal; return true;
    case VT_UI1: n.whole = v.bVal; return true;
    case VT_I2: n.whole = v.iVal; return true;
    case VT_UI2: n.whole = v.uiVal; return true;
    // Any nonzero boolVal counts as -1, so True sorts below False and equals the number -1.
    case VT_BOOL: n.whole = v.boolVal ? -1 : 0; return true;
    case VT_I4: n.whole = v.lVal; return true;
    case VT_UI4: n.whole = v.ulVal; return true;
    case VT_INT: n.whole = v.intVal; return true;
    case VT_UINT: n.whole = v.uintVal; return true;
    case VT_I8: n.whole = v.llVal; return true;
    case VT_UI8: n.whole = v.ullVal; return true;
    default: break;
  }
  n.integral = false;
  switch (v.vt) {
    case VT_R4: n.real = v.fltVal; return true;
    case VT_R8: n.real = v.dblVal; return true;
    case VT_DATE: n.real = v.date; return true;
    // Currency is an integer scaled by 10000: int64 12345 compares as 1.2345.
    case VT_CY: n.real = static_cast<long double>(v.cyVal.int64) / 10000; return true;
    default: return false;
  }
}

long double VarCmpReal(const VarCmpNumber& n) { return n.integral ? static_cast<long double>(n.whole) : n.real; }

template <typename T>
HRESULT VarCmpOrder(const T& a, const T& b) {
  // Uses only <, so two values of which neither is less come out equal. A NaN would too, which is
  // why VarCmpNumbers sorts NaNs out first.
  return a < b ? VARCMP_LT : (b < a ? VARCMP_GT : VARCMP_EQ);
}

HRESULT VarCmpNumbers(const VarCmpNumber& a, const VarCmpNumber& b) {
  if (a.integral && b.integral) return VarCmpOrder(a.whole, b.whole);
  const long double x = VarCmpReal(a), y = VarCmpReal(b);
  // NaN last, equal to itself, so that the order stays total.
  if (std::isnan(x) || std::isnan(y))
    return std::isnan(x) == std::isnan(y) ? VARCMP_EQ : (std::isnan(x) ? VARCMP_GT : VARCMP_LT);
  return VarCmpOrder(x, y);
}

HRESULT VarCmpTexts(const CString& a, const CString& b, LCID lcid, ULONG flags) {
  // Flags other than NORM_IGNORECASE are dropped. The explicit lengths keep characters after an
  // embedded null in the comparison.
  const int r = CompareStringW(lcid, flags & NORM_IGNORECASE, a.GetString(), a.GetLength(), b.GetString(),
                               b.GetLength());
  // Zero is the failure value of CompareStringW; the subtraction below would turn it into -1,
  // which is no VARCMP_* result.
  if (r == 0) return E_INVALIDARG;
  return static_cast<HRESULT>(r - CSTR_LESS_THAN);  // CSTR_* are VARCMP_* + 1
}

}  // namespace

HRESULT VarCmp(const VARIANT* pvarLeft, const VARIANT* pvarRight, LCID lcid, ULONG dwFlags) {
  if (pvarLeft == nullptr || pvarRight == nullptr) return E_INVALIDARG;
  _variant_t left, right;
  // Resolves by-reference variants, so the vt tests below see plain types; the _variant_t copies
  // free themselves on each return.
  HRESULT hr = VariantCopyInd(&left, pvarLeft);
  if (SUCCEEDED(hr)) hr = VariantCopyInd(&right, pvarRight);
  if (FAILED(hr)) return hr;
  // Comes before the type checks: Null against anything, even another Null or a type with no
  // order, gives VARCMP_NULL.
  if (left.vt == VT_NULL || right.vt == VT_NULL) return VARCMP_NULL;
  const bool leftText = left.vt == VT_BSTR, rightText = right.vt == VT_BSTR;
  if (leftText || rightText) {
    VarCmpNumber ignored;
    if (leftText && rightText) return VarCmpTexts(left.Text(), right.Text(), lcid, dwFlags);
    const VARIANT& other = leftText ? right : left;
    // Must precede the number check, which accepts VT_EMPTY as 0 and would rank every text above
    // it.
    if (other.vt == VT_EMPTY) return VarCmpTexts(left.Text(), right.Text(), lcid, dwFlags);
    // Only the type matters here, the value is unused: text ranks above any number, so "5" against
    // 10 gives VARCMP_GT.
    if (!VarCmpNumberOf(other, ignored)) return DISP_E_TYPEMISMATCH;
    return leftText ? VARCMP_GT : VARCMP_LT;
  }
  VarCmpNumber a, b;
  if (!VarCmpNumberOf(left, a) || !VarCmpNumberOf(right, b)) return DISP_E_TYPEMISMATCH;
  return VarCmpNumbers(a, b);
}
