// The camera dashboard section (see RKControlPanelCamDashboard.h).
#include "src/app/mdpanel/RKControlPanelCamDashboard.h"

#include <algorithm>

#include "gdi/AfxGdi.h"
#include "src/app/dashboard/DashboardRendererImage.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKPanelLayout.h"

BEGIN_MESSAGE_MAP(CRKControlPanelCamDashboard, CRKControlPanel)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CRKControlPanelCamDashboard::CRKControlPanelCamDashboard(CRKControlContainerWnd* pContainer, const CString& strName,
                                                         const CString& strCaption)
    : CRKControlPanel(pContainer, strName, strCaption), m_pRenderer(std::make_unique<CDashboardRendererImage>()) {}

// Defined here, where the renderer's full type is known, because unique_ptr needs it to delete the
// object.
CRKControlPanelCamDashboard::~CRKControlPanelCamDashboard() = default;

void CRKControlPanelCamDashboard::OnLButtonDown(UINT nFlags, CPoint point) {
  CRKControlPanel::OnLButtonDown(nFlags, point);
  SetFocus();
}

// Without a layout record the renderer keeps its last ISO threshold, but its size is still
// updated. A client 300 wide with margins of 16 gives a page 284 wide; a client narrower than the
// margins gives 0, never a negative size.
void CRKControlPanelCamDashboard::RecalcLayout() {
  CRKControlPanel::RecalcLayout();
  CRKControlContainerWnd* container = GetContainer();
  CRKPanelLayout* layout = container ? container->GetWorkingLayout() : nullptr;
  SPanelRecord* record = nullptr;
  if (layout && layout->FindPanel(GetName(), record)) m_pRenderer->SetISOThreshold(record->nISOWarning);
  CRect client;
  if (GetSafeHwnd()) GetClientRect(&client);
  // The page goes inside the renderer's margins: laid out at the client's
  // width it would run under the panel's right edge, its ISO cut there.
  const CSize margins = m_pRenderer->GetMarginsSize();
  m_pRenderer->SetSize(
      CSize(std::max<LONG>(0, client.Width() - margins.cx), std::max<LONG>(0, client.Height() - margins.cy)));
}

// Built from the renderer's size, not from control rows: a page of 280 by 150 under a caption of
// 24 asks for 284 by 178.
CSize CRKControlPanelCamDashboard::GetIdealSize() {
  if (IsCollapsed()) return CRKControlPanel::GetIdealSize();
  const CSize preferred = m_pRenderer->GetSize();
  return CSize(preferred.cx + 4, preferred.cy + 4 + GetCaptionHeight());
}

// Does not call the base version, as the values shown come from the renderer, which gets the
// container's file ids and the focused file. Without a container it keeps the files it had.
void CRKControlPanelCamDashboard::LoadValues(bool bKeepEditStates) {
  if (!bKeepEditStates) ResetEditStates();
  CRKControlContainerWnd* container = GetContainer();
  if (container) {
    const std::vector<UINT>& files = container->GetFileIds();
    m_pRenderer->SetFiles(std::vector<unsigned int>(files.begin(), files.end()), container->GetFocusedFile());
  }
  if (GetSafeHwnd()) Invalidate(FALSE);
}

// Needs an existing window, since the client rectangle is read unchecked. The body starts below
// the caption height so that the page is not drawn under the caption bar.
void CRKControlPanelCamDashboard::Draw(CDC* pDC) {
  if (IsCollapsed()) return;
  CRect body;
  GetClientRect(&body);
  body.top = GetCaptionHeight();
  m_pRenderer->Render(pDC, body, 9);
}
