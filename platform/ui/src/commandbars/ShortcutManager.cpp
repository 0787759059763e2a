// The command bars' shortcut manager: its copy of an accelerator table and
// the translation of the site's keys through it.
#include <vector>

#include "ui/XTPShortcutManager.h"

CXTPShortcutManager::~CXTPShortcutManager() {
  if (m_hAccel) ::DestroyAcceleratorTable(m_hAccel);
}

BOOL CXTPShortcutManager::SetAccelerators(HACCEL hAccelTable) {
  HACCEL copy = nullptr;
  if (hAccelTable) {
    const int count = ::CopyAcceleratorTableW(hAccelTable, nullptr, 0);
    if (count <= 0) return FALSE;
    std::vector<ACCEL> entries(static_cast<size_t>(count));
    ::CopyAcceleratorTableW(hAccelTable, entries.data(), count);
    copy = ::CreateAcceleratorTableW(entries.data(), count);
    if (!copy) return FALSE;
  }
  if (m_hAccel) ::DestroyAcceleratorTable(m_hAccel);
  m_hAccel = copy;
  return TRUE;
}

BOOL CXTPShortcutManager::TranslateAccelerator(HWND hWnd, MSG* pMsg) const {
  return m_hAccel && hWnd && ::TranslateAcceleratorW(hWnd, m_hAccel, pMsg) ? TRUE : FALSE;
}
