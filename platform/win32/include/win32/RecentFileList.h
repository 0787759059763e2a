#pragma once
// MFC's recent-file list: at most nSize file paths, the newest first, kept
// in a section of the application's profile as entries made from a format
// ("File%d": File1, File2, ...), numbered from 1. Paths are compared
// without regard to case, as a Windows volume would: adding a path that is
// already listed moves it to the top.
//
// Not thread-safe: the application's user-interface thread owns the list.
#include <vector>

#include "win32/Export.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class WIN32P_API CRecentFileList {
 public:
  // nStart is the first command id of the list's menu items (kept; menus
  // are the program's); nMaxDispLen is kept for the menus too.
  CRecentFileList(UINT nStart, LPCTSTR lpszSection, LPCTSTR lpszEntryFormat, int nSize, int nMaxDispLen = 30);
  virtual ~CRecentFileList();
  CRecentFileList(const CRecentFileList&) = delete;
  CRecentFileList& operator=(const CRecentFileList&) = delete;

  // The number of places (nSize), used or not.
  int GetSize() const { return static_cast<int>(m_arrNames.size()); }
  // A place's path; an unused place is empty. Valid for 0 to GetSize() - 1.
  CString& operator[](int nIndex) { return m_arrNames[static_cast<size_t>(nIndex)]; }
  // Puts the path at the top; an entry of the same path (any case) goes,
  // and the oldest falls off a full list. An empty path is not added.
  virtual void Add(LPCTSTR lpszPathName);
  // Removes the entry; the ones after it move up. Outside the list: nothing.
  virtual void Remove(int nIndex);
  // From the application's profile: every entry of the section in order,
  // empty and missing ones leaving their place empty.
  virtual void ReadList();
  // To the application's profile: the section is written anew, the unused
  // places left out.
  virtual void WriteList();

  UINT m_nStart;
  int m_nMaxDisplayLength;
  CString m_strSectionName;
  CString m_strEntryFormat;

 private:
  CString EntryName(int nIndex) const;
  std::vector<CString> m_arrNames;
};
