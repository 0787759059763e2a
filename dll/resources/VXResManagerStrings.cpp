// The resource manager's string lookups; the table is VXRMStringTable, the
// rest of the manager in VXResManager.cpp.
#include "resources/VXResManager.h"

CString VXResManager::GetString(const char16_t* pszID) const {
  AddHist(SHistItem::eString, 0, pszID);
  return m_strings.Get(pszID);
}

bool VXResManager::HasString(const char16_t* pszID) const { return m_strings.Exists(pszID); }

CString VXResManager::TranslateString(const char16_t* pszText) const {
  return m_strings.Exists(pszText) ? m_strings.Get(pszText) : CString(pszText);
}
