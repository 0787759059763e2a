// The container link, command bars and context control of CRKControlPanel
// (see RKControlPanel.h).
#include "src/app/mdpanel/RKControlPanel.h"

#include "src/app/mdpanel/RKControlBase.h"

CRKControlPanel::CRKControlPanel(CRKControlContainerWnd* pContainer) : m_pContainer(pContainer) {}

CRKControlPanel::~CRKControlPanel() = default;

BOOL CRKControlPanel::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (m_pContextControl && m_pContextControl->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CRKControlPanel::RequestDateTimePicker(int nControlID, int nMode, const COleDateTime& start, int nFormat) {
  m_dateTimeRequest = {nControlID, nMode, start, nFormat};
  if (GetSafeHwnd()) PostMessage(kMsgDateTimePicker, 0, 0);
}
