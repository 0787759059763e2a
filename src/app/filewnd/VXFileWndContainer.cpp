// VXFileWndContainer: creation, layout, focus, the docking notification,
// the filter panel's message and the command routing. The operations the
// clients call are in VXFileWndContainerOps.cpp, the workspace record in
// VXFileWndContainerLayout.cpp.
#include "src/app/filewnd/VXFileWndContainer.h"

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "gui/VXGUIWndHelper.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/dbview/ViewWndClientBase.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/panes/RKPaneBase.h"
#include "ui/XTPDockingPane.h"

namespace {

const UINT kFileWndContainerFilterMessage = OrvidaRegisteredMessage(EOrvidaMessage::eCFilterContainerWndMsg);

CRKPaneBase* FileWndContainerPaneWnd(CXTPDockingPane* pane) { return CRKPaneBase::PaneOf(pane); }

}  // namespace

IMPLEMENT_DYNAMIC(VXFileWndContainer, CWnd)

BEGIN_MESSAGE_MAP(VXFileWndContainer, CViewWndBase)
ON_WM_CREATE()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_TIMER()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

VXFileWndContainer::VXFileWndContainer(int nInstanceNumber)
    : m_nInstanceNumber(nInstanceNumber), m_pPaneManager(std::make_unique<CRKDPManager>()) {
  m_pPaneManager->m_nLastActivePane = -1;
}

// The file window goes first: it still asks its container while it goes.
VXFileWndContainer::~VXFileWndContainer() {
  if (m_pFileWnd && m_pFileWnd->m_hWnd) m_pFileWnd->DestroyWindow();
  m_pFileWnd.reset();
  if (m_hWnd) DestroyWindow();
  m_pPaneManager.reset();
}

LRESULT VXFileWndContainer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == XTPWM_DOCKINGPANE_NOTIFY) return OnPaneNotify(wParam, lParam);
  if (message == kFileWndContainerFilterMessage) {
    if (m_pFileWnd) m_pFileWnd->OnFilterNotify(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
  }
  return CViewWndBase::WindowProc(message, wParam, lParam);
}

// ---- creation

int VXFileWndContainer::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 1, u"VXFileWndContainer::OnCreate", __LINE__,
                                  RK_SOURCE_FILE);
  if (CViewWndBase::OnCreate(lpCreateStruct) == -1) return -1;
  CreateCommandBars();
  ShowWindow(SW_HIDE);
  if (!InstallPaneManager()) return -1;
  if (!m_pFileWnd && !CreateFileWnd()) return -1;
  LoadLayout();
  ShowWindow(SW_SHOW);
  Invalidate();
  return 0;
}

// The same switches as the clients' own managers: no alpha docking
// context, the stickers and themed floating frames on.
bool VXFileWndContainer::InstallPaneManager() {
  if (!m_pPaneManager->InstallDockingPanes(this, TRUE)) return false;
  m_pPaneManager->SetTheme(kPaneTheme);
  m_pPaneManager->SetAlphaDockingContext(FALSE);
  m_pPaneManager->SetShowDockingContextStickers(TRUE);
  m_pPaneManager->SetThemedFloatingFrames(TRUE);
  m_pPaneManager->SetCustomTheme(new CDPPaintManager());
  return true;
}

bool VXFileWndContainer::CreateFileWnd() {
  m_nReserved = 0;
  auto fileWnd = std::make_unique<VXFileWnd>(m_nInstanceNumber, this);
  if (!fileWnd->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kIDFileWnd)) {
    COrvidaApp::LogToProgram(true, u"VXFileWndContainer::OnCreate: the file window cannot be created.", __LINE__,
                             RK_SOURCE_FILE);
    return false;
  }
  m_pFileWnd = std::move(fileWnd);
  RecalcLayout();
  Invalidate();
  return true;
}

bool VXFileWndContainer::HasFileWndWindow() const { return m_pFileWnd && m_pFileWnd->m_hWnd; }

CViewWndClientBase* VXFileWndContainer::GetParentClient() const {
  return m_hWnd ? dynamic_cast<CViewWndClientBase*>(GetParent()) : nullptr;
}

// ---- layout, background and focus

void VXFileWndContainer::RecalcLayout() {
  if (!m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  if ((GetStyle() & WS_MINIMIZE) != 0 || client.IsRectEmpty()) return;
  ++m_nLayoutPasses;
  RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposDefault);
  CRect rest;
  RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposQuery, &rest);
  if (HasFileWndWindow()) m_pFileWnd->MoveWindow(&rest, TRUE);
}

// The file window covers the whole client area.
BOOL VXFileWndContainer::OnEraseBkgnd(CDC* pDC) {
  (void)pDC;
  return TRUE;
}

// A drag of the border lays out once, when the sizes have come to rest.
void VXFileWndContainer::OnSize(UINT nType, int cx, int cy) {
  CViewWndBase::OnSize(nType, cx, cy);
  if (m_hWnd) ::SetTimer(m_hWnd, kTimerLayout, kLayoutDelay, nullptr);
}

void VXFileWndContainer::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kTimerLayout) return CViewWndBase::OnTimer(nIDEvent);
  ::KillTimer(m_hWnd, kTimerLayout);
  RecalcLayout();
}

void VXFileWndContainer::OnSetFocus(CWnd* pOldWnd) {
  CViewWndBase::OnSetFocus(pOldWnd);
  if (HasFileWndWindow()) m_pFileWnd->SetFocus();
}

// ---- the docking notification

LRESULT VXFileWndContainer::OnPaneNotify(WPARAM wParam, LPARAM lParam) {
  switch (wParam) {
    case XTP_DPN_SHOWWINDOW:
      if (CRKPaneBase* window = FileWndContainerPaneWnd(reinterpret_cast<CXTPDockingPane*>(lParam)))
        window->OnPaneShow();
      return 1;
    case XTP_DPN_CLOSEPANE:
      if (CRKPaneBase* window = FileWndContainerPaneWnd(reinterpret_cast<CXTPDockingPane*>(lParam)))
        window->OnPaneClose();
      return 0;
    case XTP_DPN_ACTION: return OnPaneAction(lParam);
    default: return 0;
  }
}

// The pane window hears the action first; a closed pane's window goes
// (its object stays with whoever made it), and the slides reach its hooks.
LRESULT VXFileWndContainer::OnPaneAction(LPARAM lParam) {
  auto* action = reinterpret_cast<XTP_DOCKINGPANE_ACTION*>(lParam);
  if (!action || !action->pPane) return 0;
  CRKPaneBase* window = FileWndContainerPaneWnd(action->pPane);
  if (window) window->OnPaneAction(action);
  switch (action->action) {
    case xtpPaneActionClosed:
      if (CWnd* child = action->pPane->GetChild()) {
        if (child->m_hWnd) child->DestroyWindow();
        action->pPane->Detach();
      }
      break;
    case xtpPaneActionCollapsing:
      if (window) window->OnPaneExpanding(false);
      break;
    case xtpPaneActionCollapsed:
      if (window) window->SetState(false);
      break;
    case xtpPaneActionExpanding:
      if (window) window->OnPaneExpanding(true);
      break;
    case xtpPaneActionExpanded:
      if (window) window->SetState(true);
      break;
    default: break;
  }
  return 0;
}

// ---- command routing

bool VXFileWndContainer::HoldsActiveFileWnd() const {
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  return frame && m_pFileWnd && frame->GetActiveFileWnd() == m_pFileWnd.get() &&
         frame->GetActiveFileWndContainer() == this;
}

// The file window with the focus, then the active pane of the container's
// own manager, then the frame's active file window even when the focus is
// in a tree, so that the menu reaches the selected tab; then the map.
BOOL VXFileWndContainer::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (HasFileWndWindow() && VXGUIWndHelper::HasFocusRecurse(m_pFileWnd.get()) &&
      m_pFileWnd->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
    return TRUE;
  if (CXTPDockingPane* active = m_pPaneManager ? m_pPaneManager->GetActivePane() : nullptr)
    if (CWnd* child = active->GetChild(); child && child->m_hWnd && child->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
      return TRUE;
  if (HasFileWndWindow() && HoldsActiveFileWnd() && m_pFileWnd->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
    return TRUE;
  return CViewWndBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
