// CRKPlayerWnd: the players' common loading (see RKPlayerWnd.h).
#include "src/app/viewer/RKPlayerWnd.h"

bool CRKPlayerWnd::Load(const CString& strPath, UINT nFileId) {
  Unload();
  m_strPath = strPath;
  m_nFileId = nFileId;
  m_bLoaded = true;
  return true;
}

bool CRKPlayerWnd::Unload() {
  m_bLoaded = false;
  return true;
}
