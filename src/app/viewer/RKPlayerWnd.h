#pragma once
// CRKPlayerWnd: the base of the players a player container shows
// (RKPlayerWndContainer.h): a child window that loads one file at a time.
// Load forgets what was loaded before and keeps the path and the file id;
// Unload only marks the player empty. The players themselves (media,
// browser, text) add what they show.
//
// GUI thread only. Error rule: Load and Unload answer false for what could
// not be shown; nothing here throws.
#include "ui/AfxWin.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKPlayerWndContainer;

class CRKPlayerWnd : public CWnd {
 public:
  // The container is borrowed: it owns the player and outlives it.
  explicit CRKPlayerWnd(CRKPlayerWndContainer* pContainer) : m_pContainer(pContainer) {}
  ~CRKPlayerWnd() override = default;

  // ---- the virtual operations, in their slot order
  virtual bool Load(const CString& strPath, UINT nFileId);
  virtual bool Unload();
  // ----

  bool IsLoaded() const { return m_bLoaded; }
  const CString& GetPath() const { return m_strPath; }
  UINT GetFileId() const { return m_nFileId; }
  CRKPlayerWndContainer* GetContainer() const { return m_pContainer; }

 protected:
  CRKPlayerWndContainer* m_pContainer;
  CString m_strPath;
  UINT m_nFileId = 0;
  bool m_bLoaded = false;
};
