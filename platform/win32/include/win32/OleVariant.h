#pragma once
// MFC's COleVariant for the kinds the system hands to scripting: empty,
// boolean, date, double, signed 64-bit integer and string. Setting a value
// replaces the kind; Clear makes it empty again.
#include "win32/OleDateTime.h"
#include "win32/VarType.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class COleVariant {
 public:
  COleVariant() = default;
  COleVariant(LPCTSTR text) : vt(VT_BSTR), bstrVal(text ? text : u"") {}
  COleVariant(const CString& text) : vt(VT_BSTR), bstrVal(text) {}
  // VT_BOOL (any non-zero value is true) or VT_I4.
  COleVariant(LONG value, VARTYPE kind) {
    if (kind == VT_BOOL) {
      vt = VT_BOOL;
      boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    } else {
      vt = VT_I4;
      lVal = value;
    }
  }
  COleVariant(LONGLONG value) : vt(VT_I8), llVal(value) {}
  COleVariant(double value) : vt(VT_R8), dblVal(value) {}
  COleVariant(const COleDateTime& value) : vt(VT_DATE), date(static_cast<DATE>(value)) {}

  void Clear() { *this = COleVariant(); }

  COleVariant& operator=(LPCTSTR text) { return *this = COleVariant(text); }
  COleVariant& operator=(const CString& text) { return *this = COleVariant(text); }
  COleVariant& operator=(LONGLONG value) { return *this = COleVariant(value); }
  COleVariant& operator=(double value) { return *this = COleVariant(value); }
  COleVariant& operator=(const COleDateTime& value) { return *this = COleVariant(value); }

  // The same kind and value (for two empty variants: equal).
  bool operator==(const COleVariant& other) const {
    if (vt != other.vt) return false;
    switch (vt) {
      case VT_BOOL:
        return boolVal == other.boolVal;
      case VT_I4:
        return lVal == other.lVal;
      case VT_I8:
        return llVal == other.llVal;
      case VT_R8:
        return dblVal == other.dblVal;
      case VT_DATE:
        return date == other.date;
      case VT_BSTR:
        return bstrVal == other.bstrVal;
      default:
        return true;
    }
  }
  bool operator!=(const COleVariant& other) const { return !(*this == other); }

  VARTYPE vt = VT_EMPTY;
  VARIANT_BOOL boolVal = VARIANT_FALSE;
  LONG lVal = 0;
  LONGLONG llVal = 0;
  double dblVal = 0.0;
  DATE date = 0.0;
  CString bstrVal;
};
