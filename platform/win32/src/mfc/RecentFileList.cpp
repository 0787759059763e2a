// CRecentFileList over the application object's profile.
#include "win32/RecentFileList.h"

#include <algorithm>

#include "win32/WinApp.h"

CRecentFileList::CRecentFileList(UINT nStart, LPCTSTR lpszSection, LPCTSTR lpszEntryFormat, int nSize,
                                 int nMaxDispLen)
    : m_nStart(nStart),
      m_nMaxDisplayLength(nMaxDispLen),
      m_strSectionName(lpszSection),
      m_strEntryFormat(lpszEntryFormat),
      m_arrNames(static_cast<size_t>(std::max(nSize, 0))) {}

CRecentFileList::~CRecentFileList() = default;

CString CRecentFileList::EntryName(int nIndex) const {
  CString entry;
  entry.Format(m_strEntryFormat.GetString(), nIndex + 1);
  return entry;
}

void CRecentFileList::Add(LPCTSTR lpszPathName) {
  if (!lpszPathName || !*lpszPathName || m_arrNames.empty()) return;
  const CString path(lpszPathName);
  auto found = std::find_if(m_arrNames.begin(), m_arrNames.end(),
                            [&](const CString& name) { return name.CompareNoCase(path) == 0; });
  // The entry itself, else the last place, makes room at the top.
  if (found == m_arrNames.end()) found = m_arrNames.end() - 1;
  std::rotate(m_arrNames.begin(), found, found + 1);
  m_arrNames.front() = path;
}

void CRecentFileList::Remove(int nIndex) {
  if (nIndex < 0 || nIndex >= GetSize()) return;
  m_arrNames.erase(m_arrNames.begin() + nIndex);
  m_arrNames.emplace_back();
}

void CRecentFileList::ReadList() {
  CWinApp* app = AfxGetApp();
  if (!app) return;
  for (int i = 0; i < GetSize(); ++i) m_arrNames[static_cast<size_t>(i)] = app->GetProfileString(m_strSectionName, EntryName(i));
}

void CRecentFileList::WriteList() {
  CWinApp* app = AfxGetApp();
  if (!app) return;
  app->WriteProfileString(m_strSectionName, nullptr, nullptr);
  for (int i = 0; i < GetSize(); ++i) {
    const CString& name = m_arrNames[static_cast<size_t>(i)];
    if (!name.IsEmpty()) app->WriteProfileString(m_strSectionName, EntryName(i), name);
  }
}
