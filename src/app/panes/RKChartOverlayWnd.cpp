// CRKChartOverlayWnd: the chart panel's states over the busy overlay.
#include "src/app/panes/RKChartOverlayWnd.h"

#include "src/app/resmanager/RKResManager.h"

// Turns the chart panel's state into calls on the base overlay; Show keeps the state and message
// even before a window exists, and only the base's Show waits for a window handle.
CRKChartOverlayWnd::CRKChartOverlayWnd(CWnd* pOwner) : CRKBusyOverlayWnd(pOwner, u"") {
  SetDarkening(kChartDarkening);
  SetTextColor(RGB(230, 230, 230));
  SetLargeText(true);
}

void CRKChartOverlayWnd::Show(int nState) {
  m_nState = nState;
  if (nState == eUpdating) {
    CRKResManager* resources = CRKResManager::Instance();
    SetMessage(resources ? resources->GetString(kUpdatingID).GetString() : u"");
  } else {
    SetMessage(u"");
  }
  if (m_hWnd) CRKBusyOverlayWnd::Show(nState != eHidden, nState != eHidden);
}
