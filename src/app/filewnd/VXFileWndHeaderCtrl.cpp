// VXFileWndHeaderCtrl: creation of the grid's column header (see VXFileWndHeaderCtrl.h).
#include "src/app/filewnd/VXFileWndHeaderCtrl.h"

bool VXFileWndHeaderCtrl::CreateFor(CWnd* pParent) {
  if (!pParent || !pParent->m_hWnd) return false;
  CRect client;
  pParent->GetClientRect(&client);
  // The grid's layout gives it its height and place once columns exist.
  return Create(kStyle, CRect(0, 0, client.Width(), 0), pParent, kControlId) != FALSE;
}
