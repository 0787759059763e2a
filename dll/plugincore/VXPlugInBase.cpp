/*
 * Holds the folder and last error shared by plug-in classes; Initialize stores the former,
 * SetLastError the latter.
 */
#include "plugincore/VXPlugInBase.h"

VXPlugInBase::VXPlugInBase() = default;

VXPlugInBase::~VXPlugInBase() = default;

void VXPlugInBase::GetLastError(EErrorClass& errorClass, CString& errorText) {
  errorClass = m_eErrorClass;
  errorText = m_strErrorText;
}

bool VXPlugInBase::Initialize(const CString& folder) {
  m_strFolder = folder;
  if (!m_strFolder.IsEmpty()) {
    const char16_t last = m_strFolder[m_strFolder.GetLength() - 1];
    // "C:\Plug" becomes "C:\Plug\" and "/opt/plug" becomes "/opt/plug/"; an ending separator of
    // either kind is kept.
    if (last != u'\\' && last != u'/') m_strFolder += m_strFolder.Find(u'/') >= 0 ? u'/' : u'\\';
  }
  return true;
}

void VXPlugInBase::SetLastError(EErrorClass errorClass, const CString& errorText) {
  m_eErrorClass = errorClass;
  m_strErrorText = errorText;
}
