#pragma once
// The automation string and variant of the COM calls that the platform
// layers answer: `_bstr_t` is a CString, `_variant_t` (also spelled VARIANT)
// holds nothing, null, a string, a 32-bit integer, a double or a boolean.
#include <charconv>
#include <utility>

#include "com/ComError.h"
#include "com/Export.h"
#include "win32/VarType.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

#ifndef DISP_E_TYPEMISMATCH
#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005L)
#endif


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
};

class COMP_API _variant_t {
 public:
  _variant_t() = default;
  _variant_t(const char16_t* text) : vt(VT_BSTR), m_text(text) {}
  _variant_t(const CString& text) : vt(VT_BSTR), m_text(text) {}
  _variant_t(const _bstr_t& text) : vt(VT_BSTR), m_text(text.str()) {}
  _variant_t(LONG value) : vt(VT_I4), lVal(value) {}
  _variant_t(bool value) : vt(VT_BOOL), boolVal(value ? VARIANT_TRUE : VARIANT_FALSE) {}
  _variant_t(double value) : vt(VT_R8), dblVal(value) {}
  // The null value, as an absent attribute answers.
  static _variant_t Null() {
    _variant_t v;
    v.vt = VT_NULL;
    return v;
  }

  void Clear() { *this = _variant_t(); }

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
      default: throw _com_error(DISP_E_TYPEMISMATCH);
    }
  }
  operator _bstr_t() const { return _bstr_t(ToString()); }
  operator CString() const { return ToString(); }

  VARTYPE vt = VT_EMPTY;
  LONG lVal = 0;
  VARIANT_BOOL boolVal = VARIANT_FALSE;
  double dblVal = 0.0;

 private:
  CString m_text;
};

typedef _variant_t VARIANT;
