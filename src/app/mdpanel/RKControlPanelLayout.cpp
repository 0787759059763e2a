// The window, caption bar, layout, painting and collapsing of
// CRKControlPanel (see RKControlPanel.h).
#include <algorithm>

#include "gui/RKPaintManager.h"
#include "gui/VXGUIOffScreenDC.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlPanel.h"
#include "src/app/mdpanel/RKControlPanelCaptionWnd.h"
#include "src/app/mdpanel/RKMBControl.h"
#include "src/app/mdpanel/RKPanelLayout.h"

namespace {

bool PanelLayoutVisible(const CRKMBControl* control) { return (control->GetFlags() & CRKMBControl::kFlagHidden) == 0; }

}  // namespace

BOOL CRKControlPanel::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateEx(WS_EX_CONTROLPARENT, nullptr, m_strCaption,
                  dwStyle | WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP, rect, pParentWnd, nID);
}

int CRKControlPanel::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  if (!m_pCaptionWnd->CreateEx(0, nullptr, m_strCaption, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this,
                               CRKControlPanelCaptionWnd::kControlID))
    return -1;
  RecalcLayout();
  return 0;
}

COLORREF CRKControlPanel::GetPanelColor() const {
  return m_pContainer ? m_pContainer->GetPalette().crPanelBack[2] : RGB(0x50, 0x50, 0x50);
}

COLORREF CRKControlPanel::GetPanelTextColor() const {
  return m_pContainer ? m_pContainer->GetPalette().crPanelText[2] : RGB(0xF0, 0xF0, 0xF0);
}

void CRKControlPanel::RecalcLayout() {
  const TEXTMETRICW* tm = CRKPaintManager::Instance().GetFontMetrics(CRKPaintManager::FontBold);
  m_nCaptionHeight = (tm ? tm->tmHeight : 0) + 8;
  CRect client;
  if (GetSafeHwnd()) GetClientRect(&client);
  if (m_pCaptionWnd->GetSafeHwnd()) m_pCaptionWnd->MoveWindow(0, 0, client.Width(), m_nCaptionHeight, TRUE);
  int y = m_nCaptionHeight;
  for (const auto& control : m_controls) {
    if (!PanelLayoutVisible(control.get())) continue;
    control->SetPos(CPoint(0, y));
    control->SetSize(CSize(client.Width(), control->GetRect().Height()));
    control->Layout();
    y += control->GetRect().Height();
  }
}

CSize CRKControlPanel::GetIdealSize() {
  if (m_bCollapsed) return CSize(0, m_nCaptionHeight);
  CSize size(0, m_nCaptionHeight);
  for (const auto& control : m_controls) {
    if (!PanelLayoutVisible(control.get())) continue;
    const CRect rect = control->GetRect();
    size.cx = std::max<int>(size.cx, rect.Width());
    size.cy += rect.Height();
  }
  return size;
}

CSize CRKControlPanel::GetMinSize() {
  CSize size(0, 0);
  if (m_bCollapsed) return size;
  for (const auto& control : m_controls) {
    if (!PanelLayoutVisible(control.get())) continue;
    const CSize extent = control->GetLabelExtent();
    size.cx = std::max<int>(size.cx, extent.cx);
    size.cy = std::max<int>(size.cy, extent.cy);
  }
  return size;
}

CRKMBControl* CRKControlPanel::HitTest(CPoint point) const {
  CRect client;
  if (GetSafeHwnd()) GetClientRect(&client);
  if (point.x < client.left || point.x >= client.right) return nullptr;
  int top = client.top + m_nCaptionHeight;
  for (const auto& control : m_controls) {
    if (!PanelLayoutVisible(control.get())) continue;
    const int bottom = top + control->GetRect().Height();
    if (point.y >= top && point.y < bottom) return control.get();
    top = bottom;
  }
  return nullptr;
}

void CRKControlPanel::Draw(CDC* pDC) {
  using PM = CRKPaintManager;
  CRect body;
  GetClientRect(&body);
  body.top = m_nCaptionHeight;
  const COLORREF colour = GetPanelColor();
  if (!body.IsRectEmpty())
    PM::Instance().GradientFill(pDC, &body, PM::DarkenColor(colour, 32), PM::LightenColor(colour, 32), FALSE);
  if (m_bCollapsed) return;
  for (const auto& control : m_controls)
    if (PanelLayoutVisible(control.get())) control->DrawBackground(pDC);
}

void CRKControlPanel::PaintBuffered(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  VXGUIOffScreenDC offscreen(pDC, client);
  Draw(offscreen.DC());
  offscreen.BitBlt(pDC, 0, 0, 0, 0, 0, 0);
}

BOOL CRKControlPanel::OnEraseBkgnd(CDC*) { return TRUE; }

void CRKControlPanel::OnPaint() {
  CPaintDC dc(this);
  PaintBuffered(&dc);
}

void CRKControlPanel::OnPrintClient(CDC* pDC, UINT) {
  if (pDC) PaintBuffered(pDC);
}

void CRKControlPanel::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  RecalcLayout();
}

HBRUSH CRKControlPanel::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  if (!m_pContainer) return CWnd::OnCtlColor(pDC, pWnd, nCtlColor);
  pDC->SetBkColor(m_pContainer->GetPalette().crControlBackground);
  pDC->SetTextColor(m_pContainer->GetPalette().crControlText);
  return static_cast<HBRUSH>(m_pContainer->GetControlBrush()->GetSafeHandle());
}

void CRKControlPanel::Expand(bool bExpand) {
  const bool collapsed = !bExpand;
  const bool changed = collapsed != m_bCollapsed;
  m_bCollapsed = collapsed;
  CRKPanelLayout* layout = m_pContainer ? m_pContainer->GetWorkingLayout() : nullptr;
  SPanelRecord* record = nullptr;
  if (changed && layout && layout->FindPanel(m_strName, record)) {
    record->nFlags = collapsed ? (record->nFlags | SPanelRecord::eFlagCollapsed)
                               : (record->nFlags & ~DWORD(SPanelRecord::eFlagCollapsed));
    m_pContainer->StoreCurrentLayout(CString());
  }
  RecalcLayout();
  NotifyContainer(m_bCollapsed ? 1 : 0, 0);
  if (GetSafeHwnd()) {
    Invalidate(FALSE);
    if (m_pCaptionWnd->GetSafeHwnd()) m_pCaptionWnd->Invalidate(FALSE);
  }
}

void CRKControlPanel::NotifyContainer(int nCode, int nValue) {
  if (!m_pContainer || !m_pContainer->GetSafeHwnd()) return;
  CRKControlContainerWnd::SPanelNotify notify{static_cast<DWORD>(GetSafeHwnd() ? GetDlgCtrlID() : 0), this, nCode,
                                              nValue};
  m_pContainer->SendMessage(CRKControlContainerWnd::PanelMessage(), 0, reinterpret_cast<LPARAM>(&notify));
}
