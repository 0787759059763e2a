// CRKViewerWnd: the side panels around the grid, the sizes their splitter
// drags propose, the window-switch commands that move the focus from pane
// to pane, the annotation panel's switch, and the current file selected in
// the file window as the viewer closes (the rest of the viewer is in
// RKViewerWnd.cpp and the files it names).
#include <algorithm>
#include <cstdlib>

#include "annotations/VXAnnoContainer.h"
#include "base/BitVector.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tasks/RKTasksFavorites.h"
#include "base/TZLLogfile.h"
#include "src/app/settings/RKAnnoContainer.h"
#include "src/app/viewer/RKViewerAnnoContainer.h"
#include "src/app/viewer/RKViewerImageWnd.h"
#include "src/app/viewer/RKViewerWnd.h"
#include "src/app/viewer/RKViewerWndContainer.h"
#include "src/app/viewer/VXAnnoContainerWnd.h"
#include "ui/WinUser.h"

namespace {

// How much of the viewer's client a panel leaves, across and along.
constexpr int kViewerPanelsReserve = 80;

bool ViewerPanelsFocusWithin(HWND hWnd) {
  const HWND focus = ::GetFocus();
  return hWnd && focus && (focus == hWnd || ::IsChild(hWnd, focus));
}

COrvidaApp* ViewerPanelsApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

bool ViewerPanelsSelectOnClose() {
  COrvidaApp* app = ViewerPanelsApp();
  const VXProperty* property =
      app && app->GetAppSettings() ? app->GetAppSettings()->VXPGetProperty(CAppSettings::ePrefViewerSelOnClose) : nullptr;
  return !property || property->IsNull() || property->GetBool();
}

// The file the file window shows for the file: itself, the top of its
// stack, or the first master of a version; 0 when it shows none of them.
UINT ViewerPanelsShownStandIn(CRKEngine5& engine, UINT file, const CBitVector& shown) {
  if (shown.Test(file)) return file;
  CRKRelationManager& relations = engine.RelationManager();
  UINT status = 0;
  if (!relations.GetFileStatus(file, status)) {
    ULONG flags = 0, color = 0;
    UINT stack = 0, top = 0;
    if (relations.StackGetFileStatus(file, flags, stack, color) && (flags & CRKRelationManager::eStackStatusElement) &&
        relations.StackGetTop(stack, top) && top && shown.Test(top))
      return top;
    return 0;
  }
  if (!(status & CRKRelationManager::eStatusVersion)) return 0;
  std::vector<SRelationLink> masters;
  if (relations.GetLinkMasters(file, masters, 0, eRelationVersion) && !masters.empty() && masters.front().Oid &&
      shown.Test(masters.front().Oid))
    return masters.front().Oid;
  return 0;
}

}  // namespace

void CRKViewerWnd::SelectCurrentInFileWnd() {
  const UINT file = GetCurrentFileId();
  if (!file || !ViewerPanelsSelectOnClose()) return;
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  CViewWndDatabase* view = frame ? frame->GetDatabaseView() : nullptr;
  CViewWndDatabaseClient* client = view ? view->GetDatabaseClient() : nullptr;
  COrvidaApp* app = ViewerPanelsApp();
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  if (!client || !engine) return;
  if (VXFileWnd* fileWnd = frame->GetActiveFileWnd()) {
    CBitVector shown;
    fileWnd->GetShownFileIds(shown, true);
    if (const UINT target = ViewerPanelsShownStandIn(*engine, file, shown)) {
      fileWnd->SelectFileIds({target}, target);
      return;
    }
  }
  client->GotoFolder(engine->GetFileFolder(file), file);
}

CRKViewerWndContainer* CRKViewerWnd::GetPanel(int nId) const {
  return nId >= kFirstPanel && nId <= kLastPanel ? m_panels[size_t(nId - kFirstPanel)].get() : nullptr;
}

int CRKViewerWnd::PanelSizeOption(const CRKViewerWndContainer& panel) const {
  switch (panel.GetId()) {
    case 2: return CProperties::eFavouritesPaneSize;
    case 3: return CProperties::eAnnotationPaneSize;
    case 4: return CProperties::eCategoryPaneSize;
    case 5:
      return panel.GetSide() == CRKViewerWndContainer::eSideBottom || panel.GetSide() == CRKViewerWndContainer::eSideTop
                 ? CProperties::eStripSizeHorizontal
                 : CProperties::eStripSizeVertical;
    default: return 0;
  }
}

bool CRKViewerWnd::AnnotationsWanted() const {
  return m_properties.Bool(CProperties::eAnnotations) && !m_properties.Bool(CProperties::eVisualProxy);
}

// ---- layout

void CRKViewerWnd::LayOutPanels() {
  CRKViewerWndContainer* panel = GetPanel(kAnnoPanel);
  const __int64 flags = m_properties.Int(CProperties::eAnnotationPane);
  const bool shown = !(flags & CProperties::kHidden) && !m_properties.Bool(CProperties::eGridOnly);
  if (!shown) {
    if (panel->GetSafeHwnd()) panel->ShowWindow(SW_HIDE);
    return;
  }
  // The panel's splitter faces the pictures: a panel on the left has it on its right.
  const int side = (flags & CProperties::ePaneLeft) ? CRKViewerWndContainer::eSideRight : CRKViewerWndContainer::eSideLeft;
  if (!panel->GetSafeHwnd()) {
    if (!panel->CreateEx(0, nullptr, u"", WS_CHILD | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), this,
                         CRKViewerWndContainer::kFirstCtrlId + UINT(kAnnoPanel)))
      return;
    panel->SetChild(m_pAnnoWnd.get());
    m_pAnnoWnd->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), panel,
                         VXAnnoContainerWnd::kPanelWndId);
    m_pAnnoWnd->SetOwner(this);
    BindAnnoPanel();
  }
  if (panel->GetSide() != side) panel->SetSide(side);
  const CSize size = m_properties.VXPGetProperty(CProperties::eAnnotationPaneSize)->GetSize();
  const int width = std::clamp(int(size.cx), 0, std::max(0, m_gridRect.Width()));
  CRect place = m_gridRect;
  if (side == CRKViewerWndContainer::eSideRight) {
    place.right = place.left + width;
    m_gridRect.left = place.right;
  } else {
    place.left = place.right - width;
    m_gridRect.right = place.left;
  }
  panel->MoveWindow(&place);
  panel->ShowWindow(SW_SHOW);
}

void CRKViewerWnd::BindAnnoPanel() {
  if (!m_pAnnoWnd) return;
  const size_t shown = FindImageWnd(GetCurrentFileId());
  VXAnnoContainer* container = shown < m_imageWnds.size() ? &m_imageWnds[shown]->Annotations() : nullptr;
  if (container != m_pAnnoWnd->GetContainer()) m_pAnnoWnd->SetContainer(container, CString());
}

LRESULT CRKViewerWnd::OnContainerMessage(WPARAM wParam, LPARAM lParam) {
  const auto* notice = reinterpret_cast<const CRKViewerWndContainer::SNotify*>(lParam);
  if (wParam != 0 || !notice || !notice->pSender || !m_hWnd) return 0;
  const int option = PanelSizeOption(*notice->pSender);
  if (!option) return 0;
  CRect client;
  GetClientRect(&client);
  const CRect proposed(notice->rect);
  const CSize size(std::min(std::abs(proposed.Width()), client.Width() - kViewerPanelsReserve),
                   std::min(std::abs(proposed.Height()), client.Height() - kViewerPanelsReserve));
  m_properties.VXPGetProperty(option)->SetSize(size);
  RecalcLayout();
  return 0;
}

// ---- the focus from pane to pane

void CRKViewerWnd::CyclePaneFocus(int nDirection) {
  // Pane 1 is the grid, 2 to 5 the panels.
  const auto paneWindow = [this](int pane) -> CWnd* {
    CRKViewerWndContainer* panel = GetPanel(pane);
    CWnd* child = panel ? panel->GetChild() : nullptr;
    return child && child->GetSafeHwnd() ? child : nullptr;
  };
  const auto canTakeFocus = [&](int pane) {
    if (pane == 1) return true;
    CRKViewerWndContainer* panel = GetPanel(pane);
    return panel && panel->GetSafeHwnd() && panel->IsWindowVisible() && paneWindow(pane);
  };
  int focused = 0;
  for (CRKViewerImageWnd* image : m_imageWnds)
    if (image->GetSafeHwnd() && ViewerPanelsFocusWithin(image->GetSafeHwnd())) focused = 1;
  for (int pane = kFirstPanel; !focused && pane <= kLastPanel; ++pane)
    if (CWnd* window = paneWindow(pane); window && ViewerPanelsFocusWithin(window->GetSafeHwnd())) focused = pane;
  const bool next = nDirection != ePaneFocusPrevious;
  int pane = focused;
  if (pane == 0) pane = next ? kLastPanel : 1;
  for (int step = 0; step < kLastPanel; ++step) {
    pane = next ? (pane % kLastPanel) + 1 : (pane == 1 ? kLastPanel : pane - 1);
    if (canTakeFocus(pane)) break;
  }
  if (pane != 1 && canTakeFocus(pane)) {
    paneWindow(pane)->SetFocus();
    return;
  }
  SetFocus();
}

// ---- commands

void CRKViewerWnd::OnFavorite() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CRKViewerWnd::OnFavorite", __LINE__, u"RKViewerWnd");
  const UINT file = GetCurrentFileId();
  if (!file) return;
  CRKTaskFavorites task;
  CString name;
  if (!task.ProcessShortcut({file}, this, &name)) return;
  const size_t shown = FindImageWnd(file);
  if (shown < m_imageWnds.size() && m_imageWnds[shown]->GetSafeHwnd()) m_imageWnds[shown]->ShowMessage(name);
}

bool CRKViewerWnd::OnPanelCommand(UINT nID, int nCode, void* pExtra) {
  if (nID == kCmdFavorite && (nCode == CN_COMMAND || nCode == CN_UPDATE_COMMAND_UI_CODE)) {
    if (nCode == CN_COMMAND)
      OnFavorite();
    else if (auto* cmdUI = static_cast<CCmdUI*>(pExtra))
      cmdUI->Enable(GetCurrentFileId() != 0 && VXAnnoContainerWnd::IsDatabaseWritable() ? TRUE : FALSE);
    return true;
  }
  const bool switchCommand =
      nID >= CRKViewerWndContainer::eCmdSwitchNext && nID <= CRKViewerWndContainer::eCmdSwitchPrevTab;
  if ((!switchCommand && nID != kCmdAnnoEnable) || (nCode != CN_COMMAND && nCode != CN_UPDATE_COMMAND_UI_CODE))
    return false;
  const bool annoWindow = m_pAnnoWnd && m_pAnnoWnd->GetSafeHwnd();
  if (nCode == CN_UPDATE_COMMAND_UI_CODE) {
    auto* cmdUI = static_cast<CCmdUI*>(pExtra);
    if (!cmdUI) return true;
    cmdUI->Enable(switchCommand || annoWindow ? TRUE : FALSE);
    if (!switchCommand) cmdUI->SetCheck(m_pAnnoWnd->IsAnnoEnabled() ? 1 : 0);
    return true;
  }
  if (switchCommand) {
    const bool previous =
        nID == CRKViewerWndContainer::eCmdSwitchPrev || nID == CRKViewerWndContainer::eCmdSwitchPrevTab;
    CyclePaneFocus(previous ? ePaneFocusPrevious : ePaneFocusNext);
    return true;
  }
  if (!annoWindow) return true;
  m_pAnnoWnd->Enable(!m_pAnnoWnd->IsAnnoEnabled());
  for (CRKViewerImageWnd* image : m_imageWnds)
    if (image->GetSafeHwnd()) ::RedrawWindow(image->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  return true;
}
