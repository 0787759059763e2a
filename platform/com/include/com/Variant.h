#pragma once
// The automation string and variant. `_variant_t` (also spelled VARIANT) is
// a value: the kind `vt` says which member of the union is meant, a string
// is kept as a CString, and an object (VT_DISPATCH, VT_UNKNOWN) is owned
// with one reference that copies add and destruction releases. A VT_BYREF
// kind points at a value the caller keeps (an out argument of a call). A
// VT_ARRAY kind owns its SAFEARRAY: a copy copies the array, destruction
// destroys it.
// `BSTR` is the allocated string that interfaces hand out: the caller frees
// it with SysFreeString.
#include <charconv>
#include <utility>

#include "com/ComError.h"
#include "com/Export.h"
#include "com/Results.h"
#include "win32/OleCurrency.h"
#include "win32/VarType.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class IDispatch;
class IUnknown;
class _variant_t;
struct SAFEARRAY;

// (Repeated typedefs of the same types are allowed: OleAuto.h declares them too.)
typedef WCHAR OLECHAR;
typedef OLECHAR* BSTR;
typedef LONG SCODE;
typedef double DATE;
typedef DWORD LCID;

// A string of length units (no terminator needed in the source; one is
// added); null text gives an empty string of that length. SysFreeString of
// null does nothing; SysStringLen of null is 0.
COMP_API BSTR SysAllocString(const OLECHAR* text);
COMP_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
COMP_API void SysFreeString(BSTR text);
COMP_API UINT SysStringLen(BSTR text);

// A CString in all but name: it converts to CString, to a text pointer and
// from both without ambiguity.
class COMP_API _bstr_t : public CString {
 public:
  using CString::CString;
  _bstr_t() = default;
  _bstr_t(const CString& text) : CString(text) {}
  _bstr_t(CString&& text) : CString(std::move(text)) {}

  const CString& str() const { return *this; }
  unsigned int length() const { return static_cast<unsigned int>(GetLength()); }
  // A new BSTR with the text, for an out argument.
  BSTR copy() const { return SysAllocStringLen(GetString(), static_cast<UINT>(GetLength())); }
};

class COMP_API _variant_t {
 public:
  _variant_t() = default;
  _variant_t(const char16_t* text) : vt(VT_BSTR), m_text(text) {}
  _variant_t(const CString& text) : vt(VT_BSTR), m_text(text) {}
  _variant_t(const _bstr_t& text) : vt(VT_BSTR), m_text(text.str()) {}
  _variant_t(LONG value) : vt(VT_I4) { lVal = value; }
  _variant_t(bool value) : vt(VT_BOOL) { boolVal = value ? VARIANT_TRUE : VARIANT_FALSE; }
  _variant_t(double value) : vt(VT_R8) { dblVal = value; }
  // An object, with a reference of the variant's own (null: VT_DISPATCH null).
  explicit _variant_t(IDispatch* object);
  _variant_t(const _variant_t& other) : vt(other.vt), llVal(other.llVal), m_text(other.m_text) {
    if (HoldsObject()) AddRefObject();
    if (HoldsArray()) CopyArray();
  }
  _variant_t(_variant_t&& other) noexcept
      : vt(std::exchange(other.vt, VT_EMPTY)), llVal(other.llVal), m_text(std::move(other.m_text)) {}
  _variant_t& operator=(const _variant_t& other) {
    if (this != &other) _variant_t(other).Swap(*this);
    return *this;
  }
  // The old value goes after the new one is in place.
  _variant_t& operator=(_variant_t&& other) noexcept {
    if (this == &other) return *this;
    _variant_t old(std::move(*this));
    vt = std::exchange(other.vt, VT_EMPTY);
    llVal = other.llVal;
    m_text = std::move(other.m_text);
    return *this;
  }
  ~_variant_t() {
    if (HoldsObject()) ReleaseObject();
    if (HoldsArray()) DestroyArray();
  }

  // The null value, as an absent attribute answers.
  static _variant_t Null() {
    _variant_t v;
    v.vt = VT_NULL;
    return v;
  }
  // An error code; Error(DISP_E_PARAMNOTFOUND) is how an omitted optional
  // argument arrives.
  static _variant_t Error(SCODE code) {
    _variant_t v;
    v.vt = VT_ERROR;
    v.scode = code;
    return v;
  }
  // A reference to a value the caller keeps: kind | VT_BYREF over the address.
  static _variant_t ByRef(VARTYPE kind, void* address) {
    _variant_t v;
    v.vt = static_cast<VARTYPE>(kind | VT_BYREF);
    v.byref = address;
    return v;
  }
  // A value of a plain numeric kind.
  template <typename T>
  static _variant_t Of(VARTYPE kind, T value);

  // Empty, the old value released after the variant has become empty.
  void Clear() {
    _variant_t old(std::move(*this));
    llVal = 0;
  }
  void Swap(_variant_t& other) noexcept {
    std::swap(vt, other.vt);
    std::swap(llVal, other.llVal);
    std::swap(m_text, other.m_text);
  }

  void AttachUnknown(IUnknown* object) {
    Clear();
    vt = VT_UNKNOWN;
    punkVal = object;
  }
  // The text of a VT_BSTR value (empty for other kinds).
  const CString& Text() const { return m_text; }
  void SetText(const CString& text) {
    Clear();
    vt = VT_BSTR;
    m_text = text;
  }
  void SetText(CString&& text) {
    Clear();
    vt = VT_BSTR;
    m_text = std::move(text);
  }
  // Takes an object's reference over (no AddRef), as an out argument hands it.
  void AttachDispatch(IDispatch* object) {
    Clear();
    vt = VT_DISPATCH;
    pdispVal = object;
  }
  // Takes the array over (it is destroyed with the variant); the kind
  // becomes VT_ARRAY | the elements' kind.
  void AttachArray(SAFEARRAY* array);

  // The value as text, as a conversion to VT_BSTR gives it: empty for
  // nothing, the decimal number (a double's shortest form that reads back
  // the same), "-1" or "0" for a boolean; null cannot be converted
  // (DISP_E_TYPEMISMATCH).
  CString ToString() const {
    switch (vt) {
      case VT_EMPTY: return CString();
      case VT_BSTR: return m_text;
      case VT_I4: {
        CString text;
        text.Format(u"%d", lVal);
        return text;
      }
      case VT_BOOL: return CString(boolVal ? u"-1" : u"0");
      case VT_R8: {
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits, dblVal).ptr;
        return CString(std::u16string(digits, end).c_str());
      }
      default: return ConvertedText();
    }
  }
  operator _bstr_t() const { return _bstr_t(ToString()); }
  operator CString() const { return ToString(); }

  VARTYPE vt = VT_EMPTY;
  union {
    LONGLONG llVal = 0;
    ULONGLONG ullVal;
    LONG lVal;
    ULONG ulVal;
    INT intVal;
    UINT uintVal;
    SHORT iVal;
    USHORT uiVal;
    CHAR cVal;
    BYTE bVal;
    FLOAT fltVal;
    DOUBLE dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    CY cyVal;
    DATE date;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    // VT_BYREF kinds.
    void* byref;
    LONGLONG* pllVal;
    LONG* plVal;
    INT* pintVal;
    SHORT* piVal;
    BYTE* pbVal;
    FLOAT* pfltVal;
    DOUBLE* pdblVal;
    VARIANT_BOOL* pboolVal;
    SCODE* pscode;
    CY* pcyVal;
    DATE* pdate;
    BSTR* pbstrVal;
    IUnknown** ppunkVal;
    IDispatch** ppdispVal;
    _variant_t* pvarVal;
    SAFEARRAY* parray;
    SAFEARRAY** pparray;
  };

 private:
  bool HoldsObject() const { return (vt == VT_DISPATCH || vt == VT_UNKNOWN) && punkVal != nullptr; }
  bool HoldsArray() const { return (vt & (VT_ARRAY | VT_BYREF)) == VT_ARRAY && parray != nullptr; }
  void AddRefObject();
  void ReleaseObject();
  // Replaces the shared pointer with a copy of the array (std::bad_alloc when it cannot).
  void CopyArray();
  void DestroyArray();
  // The text of the kinds ToString does not spell itself (VariantChangeType's).
  CString ConvertedText() const;

  CString m_text;
};

typedef _variant_t VARIANT;
typedef VARIANT VARIANTARG;

template <typename T>
_variant_t _variant_t::Of(VARTYPE kind, T value) {
  _variant_t v;
  v.vt = kind;
  switch (kind) {
    case VT_I1: v.cVal = static_cast<CHAR>(value); break;
    case VT_UI1: v.bVal = static_cast<BYTE>(value); break;
    case VT_I2: v.iVal = static_cast<SHORT>(value); break;
    case VT_UI2: v.uiVal = static_cast<USHORT>(value); break;
    case VT_I4: v.lVal = static_cast<LONG>(value); break;
    case VT_INT: v.intVal = static_cast<INT>(value); break;
    case VT_UI4: v.ulVal = static_cast<ULONG>(value); break;
    case VT_UINT: v.uintVal = static_cast<UINT>(value); break;
    case VT_I8: v.llVal = static_cast<LONGLONG>(value); break;
    case VT_UI8: v.ullVal = static_cast<ULONGLONG>(value); break;
    case VT_R4: v.fltVal = static_cast<FLOAT>(value); break;
    case VT_R8: v.dblVal = static_cast<DOUBLE>(value); break;
    case VT_DATE: v.date = static_cast<DATE>(value); break;
    case VT_ERROR: v.scode = static_cast<SCODE>(value); break;
    case VT_BOOL: v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE; break;
    case VT_CY: v.cyVal.int64 = static_cast<LONGLONG>(value * 10000); break;
    default: v.vt = VT_EMPTY; break;
  }
  return v;
}

// The flags of VariantChangeType(Ex): VARIANT_NOVALUEPROP is accepted (an
// object's default value is not asked for here), VARIANT_ALPHABOOL gives
// booleans as "True"/"False" instead of "-1"/"0".
#define VARIANT_NOVALUEPROP 0x01
#define VARIANT_ALPHABOOL 0x02

COMP_API void VariantInit(VARIANTARG* pvarg);
COMP_API HRESULT VariantClear(VARIANTARG* pvarg);
COMP_API HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc);
// A copy with a VT_BYREF source resolved to the value it points at.
COMP_API HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc);
// Converts among the automation kinds (empty, null, the integers, R4, R8,
// CY, DATE, BSTR, BOOL, ERROR, DISPATCH, UNKNOWN), in the locale for text;
// a VT_BYREF source is read through. Source and destination may be the
// same variant; on failure the destination is left as it was. Results:
// DISP_E_TYPEMISMATCH (no conversion, text that is no number, null to
// anything but null or empty), DISP_E_OVERFLOW (out of range),
// DISP_E_BADVARTYPE (a kind that is no automation kind), E_INVALIDARG.
COMP_API HRESULT VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID lcid, USHORT wFlags,
                                     VARTYPE vt);
// The same in the user's default locale.
COMP_API HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt);

// A variant's conversion to text or a number of an array fails with
// DISP_E_TYPEMISMATCH.

// ---- comparison
#define VARCMP_LT 0
#define VARCMP_EQ 1
#define VARCMP_GT 2
#define VARCMP_NULL 3
// Compares two values (references resolved): VARCMP_NULL when either is
// null; numbers, booleans, currency and dates by their values (a NaN equals
// a NaN and is greater than every other number); texts by the locale's
// collation (NORM_IGNORECASE in dwFlags: case ignored); an empty value as
// 0 against a number and as "" against a text; a text is greater than any
// number. Other kinds (objects, errors, arrays) give DISP_E_TYPEMISMATCH.
COMP_API HRESULT VarCmp(const VARIANT* pvarLeft, const VARIANT* pvarRight, LCID lcid, ULONG dwFlags);

// ---- SAFEARRAY: the arrays of values that variants carry, of one or more
// dimensions. The elements are values of one kind: VT_VARIANT (each a
// _variant_t), VT_BSTR (each an allocated string or null), VT_DISPATCH and
// VT_UNKNOWN (each with a reference of the array's own), or a plain number
// kind. They lie in one block, the first dimension running fastest.
// rgsabound[0] holds the first dimension's bounds; those of the others are
// the array's own, read with SafeArrayGetLBound/UBound.
struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};
struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  void* pvData;
  SAFEARRAYBOUND rgsabound[1];
  VARTYPE vt;  // the elements' kind, kept beside the array
};
typedef SAFEARRAY* LPSAFEARRAY;

// Elements start empty (zero, null, VT_EMPTY); null for a kind the array
// cannot hold or when memory runs out.
COMP_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);
// An array of cDims dimensions, rgsabound[d] bounding dimension d + 1.
COMP_API SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* rgsabound);
// The elements are freed with the array; DISP_E_ARRAYISLOCKED while its data is accessed.
COMP_API HRESULT SafeArrayDestroy(SAFEARRAY* psa);
COMP_API HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut);
COMP_API UINT SafeArrayGetDim(SAFEARRAY* psa);
COMP_API HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt);
// nDim counts from 1; DISP_E_BADINDEX for another dimension.
COMP_API HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound);
COMP_API HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound);
// rgIndices[d] is the index in dimension d + 1.
// pv points at a value of the elements' kind (a VARIANT for VT_VARIANT);
// for VT_BSTR, VT_DISPATCH and VT_UNKNOWN it is the string or the object
// itself. The array keeps a copy. DISP_E_BADINDEX outside the bounds.
COMP_API HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv);
// A copy of the element into pv (a new string, a new reference), which the
// caller frees.
COMP_API HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv);
// The elements in place, until the matching SafeArrayUnaccessData.
COMP_API HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData);
COMP_API HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
