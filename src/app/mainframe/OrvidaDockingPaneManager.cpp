// The program's docking-pane managers, their tabbed container and floating
// frame with the panel caption buttons, and the theme that draws those.
#include "src/app/mainframe/OrvidaDockingPaneManager.h"

#include <algorithm>

#include "base/VXProperty.h"
#include "gui/RKPaintManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/mainframe/RKCommandBarsSiteBase.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/WinUser.h"

namespace {

constexpr UINT kDockingPanelButtons[] = {CRKPanelCaptionButtons::kButtonContextMenu,
                                         CRKPanelCaptionButtons::kButtonMaximize,
                                         CRKPanelCaptionButtons::kButtonRestore};
constexpr UINT kDockingCaptionMenuFlags = 2;  // TPM_RIGHTBUTTON

bool DockingIsOpenAndEnabled(const CXTPDockingPane* pane) { return !pane->IsClosed() && (pane->GetEnabled() & 1); }

BOOL DockingPanelVisible(const CXTPDockingPane* pane, UINT button) {
  CRKPanelCaptionButtons* panel = CRKDPManager::PanelOf(pane);
  return panel ? panel->IsPanelCaptionButtonVisible(button) : FALSE;
}

void DockingPanelClick(const CXTPDockingPaneManager* manager, UINT button) {
  if (CRKPanelCaptionButtons* panel = CRKDPManager::PanelOf(manager ? manager->GetActivePane() : nullptr))
    panel->OnPanelCaptionButtonClick(button);
}

}  // namespace

COrvidaDockingPaneManager::COrvidaDockingPaneManager() {
  auto* app = static_cast<COrvidaApp*>(AfxGetApp());
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const VXProperty* fast = settings ? settings->VXPGetProperty(CAppSettings::ePrefAutoHideFast) : nullptr;
  if (fast && fast->GetBool())
    SetAnimationDelay(-1, 10, 4);
  else
    SetAnimationDelay(-1, 128, 16);
}

BEGIN_MESSAGE_MAP(CRKDPManager, COrvidaDockingPaneManager)
ON_WM_SETTINGCHANGE()
END_MESSAGE_MAP()

void CRKDPManager::OnSettingChange(UINT uFlags, LPCTSTR lpszSection) {
  if (GetSite()) COrvidaDockingPaneManager::OnSettingChange(uFlags, lpszSection);
}

CXTPDockingPaneBase* CRKDPManager::OnCreatePane(XTPDockingPaneType type, CXTPDockingPaneLayout* pLayout) {
  if (type == xtpPaneTypeTabbedContainer) return new CDPTabbedContainer(this);
  if (type == xtpPaneTypeMiniWnd) return new CDPaneMiniWnd(this);
  return COrvidaDockingPaneManager::OnCreatePane(type, pLayout);
}

void CRKDPManager::OnActivatePane(BOOL bActive, CXTPDockingPane* pPane) {
  COrvidaDockingPaneManager::OnActivatePane(bActive, pPane);
  if (bActive && pPane && m_nLastActivePane != 0) m_nLastActivePane = pPane->GetID();
}

CXTPDockingPane* CRKDPManager::GetFirstSelectedPane() const {
  for (CXTPDockingPane* pane : GetPaneList()) {
    if (pane->IsClosed() || !pane->GetParentContainer()) continue;
    if (CXTPDockingPane* selected = pane->GetParentContainer()->GetSelected()) return selected;
  }
  return nullptr;
}

void CRKDPManager::ShowNextPane(CXTPDockingPane* pPane, bool bForward) {
  std::vector<CXTPDockingPane*> panes = GetPaneList();
  if (panes.empty()) return;
  if (!bForward) std::reverse(panes.begin(), panes.end());
  size_t start = 0;
  if (pPane) {
    const auto at = std::find(panes.begin(), panes.end(), pPane);
    if (at == panes.end()) return;
    start = static_cast<size_t>(at - panes.begin()) + 1;
  }
  // Once round from the pane after the given one, wrapping at the end.
  for (size_t step = 0; step < panes.size(); ++step) {
    CXTPDockingPane* candidate = panes[(start + step) % panes.size()];
    if (candidate == pPane || !DockingIsOpenAndEnabled(candidate)) continue;
    ShowPane(candidate, TRUE);
    return;
  }
}

void CRKDPManager::CloseAllPanes(std::vector<int>& ids) {
  ids.clear();
  const std::vector<CXTPDockingPane*> panes = GetPaneList();
  for (CXTPDockingPane* pane : panes) {
    if (pane->IsClosed()) continue;
    pane->SetEnabled(0);
    ids.push_back(pane->GetID());
  }
  for (CXTPDockingPane* pane : panes)
    if (!pane->IsClosed()) ClosePane(pane);
}

void CRKDPManager::ReopenPanes(const std::vector<int>& ids) {
  for (int id : ids) {
    CXTPDockingPane* pane = FindPane(id);
    if (!pane) continue;
    pane->SetEnabled(3);
    ShowPane(pane, TRUE);
  }
}

CRKPanelCaptionButtons* CRKDPManager::PanelOf(const CXTPDockingPane* pPane) {
  return pPane ? dynamic_cast<CRKPanelCaptionButtons*>(pPane->GetChild()) : nullptr;
}

CDPTabbedContainer::CDPTabbedContainer(CXTPDockingPaneManager* pManager) : CXTPDockingPaneTabbedContainer(pManager) {
  for (UINT button : kDockingPanelButtons) AddCaptionButton(button, this);
}

BOOL CDPTabbedContainer::IsCaptionButtonVisible(CXTPDockingPaneCaptionButton* pButton) {
  if (!pButton || !CRKPanelCaptionButtons::IsPanelButton(pButton->GetID()))
    return CXTPDockingPaneTabbedContainer::IsCaptionButtonVisible(pButton);
  return DockingPanelVisible(GetSelected(), pButton->GetID());
}

void CDPTabbedContainer::OnCaptionButtonClick(CXTPDockingPaneCaptionButton* pButton) {
  if (!pButton || !CRKPanelCaptionButtons::IsPanelButton(pButton->GetID())) {
    CXTPDockingPaneTabbedContainer::OnCaptionButtonClick(pButton);
    return;
  }
  DockingPanelClick(GetDockingPaneManager(), pButton->GetID());
}

BEGIN_MESSAGE_MAP(CDPaneMiniWnd, CXTPDockingPaneMiniWnd)
ON_WM_CONTEXTMENU()
ON_COMMAND(CRKPanelCaptionButtons::kButtonMaximize, OnPanelMaximize)
ON_UPDATE_COMMAND_UI(CRKPanelCaptionButtons::kButtonMaximize, OnUpdatePanelMaximize)
ON_COMMAND(CRKPanelCaptionButtons::kButtonRestore, OnPanelRestore)
ON_UPDATE_COMMAND_UI(CRKPanelCaptionButtons::kButtonRestore, OnUpdatePanelRestore)
ON_COMMAND(CDPaneMiniWnd::kCmdDock, OnPanelDock)
ON_UPDATE_COMMAND_UI(CDPaneMiniWnd::kCmdDock, OnUpdateAlways)
ON_COMMAND(CDPaneMiniWnd::kCmdClose, OnPanelClose)
ON_UPDATE_COMMAND_UI(CDPaneMiniWnd::kCmdClose, OnUpdateAlways)
END_MESSAGE_MAP()

CDPaneMiniWnd::CDPaneMiniWnd(CXTPDockingPaneManager* pManager) : CXTPDockingPaneMiniWnd(pManager) {
  for (UINT button : kDockingPanelButtons) AddCaptionButton(button, this);
}

BOOL CDPaneMiniWnd::IsCaptionButtonVisible(CXTPDockingPaneCaptionButton* pButton) {
  if (!pButton || !CRKPanelCaptionButtons::IsPanelButton(pButton->GetID()))
    return CXTPDockingPaneMiniWnd::IsCaptionButtonVisible(pButton);
  return DockingPanelVisible(GetDockingPaneManager()->GetActivePane(), pButton->GetID());
}

void CDPaneMiniWnd::OnCaptionButtonClick(CXTPDockingPaneCaptionButton* pButton) {
  if (!pButton || !CRKPanelCaptionButtons::IsPanelButton(pButton->GetID())) {
    CXTPDockingPaneMiniWnd::OnCaptionButtonClick(pButton);
    return;
  }
  DockingPanelClick(GetDockingPaneManager(), pButton->GetID());
}

bool CDPaneMiniWnd::IsInCaptionBand(CPoint point) const {
  CRect window;
  GetWindowRect(&window);
  return point.x >= window.left && point.x < window.right && point.y >= window.top &&
         point.y < window.top + ::GetSystemMetrics(SM_CYCAPTION);
}

void CDPaneMiniWnd::OnContextMenu(CWnd*, CPoint point) {
  if (!IsInCaptionBand(point)) return;
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->TrackPopupMenu(kCaptionMenu, nullptr, nullptr, kDockingCaptionMenuFlags, this, 0, point.x, point.y);
}

void CDPaneMiniWnd::OnPanelMaximize() { ShowWindow(SW_SHOWMAXIMIZED); }

void CDPaneMiniWnd::OnUpdatePanelMaximize(CCmdUI* pCmdUI) { pCmdUI->Enable(!::IsZoomed(m_hWnd)); }

void CDPaneMiniWnd::OnPanelRestore() { ShowWindow(SW_RESTORE); }

void CDPaneMiniWnd::OnUpdatePanelRestore(CCmdUI* pCmdUI) { pCmdUI->Enable(::IsZoomed(m_hWnd)); }

// The toolkit keeps no docked place for a floating frame here: its panes
// dock on the site's left side.
void CDPaneMiniWnd::OnPanelDock() {
  if (GetTopContainer()) GetDockingPaneManager()->DockPane(GetTopContainer(), xtpPaneDockLeft);
}

void CDPaneMiniWnd::OnPanelClose() {
  ShowWindow(SW_RESTORE);
  CXTPDockingPaneMiniWnd::OnClose();
}

void CDPaneMiniWnd::OnUpdateAlways(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

void CDPPaintManager::DrawCaptionButton(CDC* pDC, CXTPDockingPaneCaptionButton* pButton, COLORREF clrButton) {
  if (pButton && CRKPanelCaptionButtons::IsPanelButton(pButton->GetID())) {
    DrawCaptionButtonEntry(pDC, pButton, clrButton);
    return;
  }
  CXTPDockingPanePaintManager::DrawCaptionButton(pDC, pButton, clrButton);
}

void CDPPaintManager::DrawCaptionButtonEntry(CDC* pDC, CXTPDockingPaneCaptionButton* pButton, COLORREF clrButton) {
  if (!pButton || !CRKPanelCaptionButtons::IsPanelButton(pButton->GetID())) {
    CXTPDockingPanePaintManager::DrawCaptionButton(pDC, pButton, clrButton);
    return;
  }
  const CRect rc = pButton->GetRect();
  const int top = rc.top + (rc.bottom - rc.top - 8) / 2;
  const COLORREF light = CRKPaintManager::LightenColor(clrButton, 64);
  for (int line = 0, y = top; line < 3; ++line, y += 3) {
    pDC->FillSolidRect(rc.left + 8, y, rc.right - rc.left - 8, 1, light);
    pDC->FillSolidRect(rc.left + 8, y + 1, rc.right - rc.left - 8, 1, clrButton);
  }
  CBrush brush(clrButton);
  CPen pen(PS_SOLID, 1, clrButton);
  CBrush* oldBrush = pDC->SelectObject(&brush);
  CPen* oldPen = pDC->SelectObject(&pen);
  const POINT triangle[] = {{rc.left, top}, {rc.left + 6, top}, {rc.left + 3, top + 4}};
  pDC->Polygon(triangle, 3);
  pDC->SelectObject(oldPen);
  pDC->SelectObject(oldBrush);
}
