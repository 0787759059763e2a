#pragma once
// The COM error exception: an HRESULT with an optional description, thrown by
// value (`throw _com_error(E_POINTER)`) and caught by const reference.
#include "com/Export.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class COMP_API _com_error {
 public:
  explicit _com_error(HRESULT hr) : m_hr(hr) {}
  _com_error(HRESULT hr, const CString& description) : m_hr(hr), m_description(description) {}

  HRESULT Error() const { return m_hr; }
  // The description given when the error was raised; empty when none.
  const CString& Description() const { return m_description; }
  // The text to show or log: the description, else the system's text for
  // the common results, else "Unknown error 0x%08X".
  CString ErrorMessage() const {
    if (!m_description.IsEmpty()) return m_description;
    switch (m_hr) {
      case S_OK: return CString(u"No error");
      case E_POINTER: return CString(u"Invalid pointer");
      case E_NOINTERFACE: return CString(u"No such interface supported");
      case E_INVALIDARG: return CString(u"The parameter is incorrect.");
      case E_OUTOFMEMORY: return CString(u"Not enough storage is available to complete this operation.");
      case E_NOTIMPL: return CString(u"Not implemented");
      case E_FAIL: return CString(u"Unspecified error");
      default: break;
    }
    CString text;
    text.Format(u"Unknown error 0x%08X", static_cast<DWORD>(m_hr));
    return text;
  }

 private:
  HRESULT m_hr;
  CString m_description;
};

// Raises the COM error for a failed result.
[[noreturn]] inline void _com_issue_error(HRESULT hr) { throw _com_error(hr); }
