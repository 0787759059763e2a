// CViewWndClientResults: the Result tab's client: its query, its file
// window, its layout and its activation (see ViewWndClientResults.h).
#include "src/app/dbview/ViewWndClientResults.h"

#include "base/TZLLogfile.h"
#include "engine/query/RKQuery.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/ViewLayoutStream.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/panes/RKPaneBase.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/Mouse.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPDockingPane.h"

namespace {

// Ties one stored query to one file window container. Creation loads the query directly; entering
// the tab later arms the reload timer, and an undeferred ReloadFileWnd hands the same query and
// kind to the container again. Leaving the tab and destroying the window both go through
// OnStoreWorkspaceData. The selection and focus calls pass to the container and give an empty
// answer without one.
constexpr const char16_t* kClientResultsSource = u"ViewWndClientResults";
// Given to RepositionBars as the id of the child that takes the space the bars leave. The
// container has id 1000 instead, so OnSize has to place it itself.
constexpr UINT kClientResultsBarsLeftOver = 0xE900;

// Called from inside a catch block, where the exception is still the current one; without a log
// nothing is recorded.
void ClientResultsLogCurrent(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kClientResultsSource);
}

}  // namespace

// The docking notification has no entry here because WindowProc takes it before the map is
// searched.
BEGIN_MESSAGE_MAP(CViewWndClientResults, CViewWndClientBase)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

// The control id is read now: a source window may go before this client.
CViewWndClientResults::CViewWndClientResults(CViewWndDatabaseClient* pOwner, const CWnd* pSource,
                                             const CRKQuery& query, int nKind, int nNumber)
    : CViewWndClientBase(pOwner),
      m_nSourceId(pSource && pSource->m_hWnd ? pSource->GetDlgCtrlID() : 0),
      m_pQuery(std::make_unique<CRKQuery>(query)),
      m_nKind(nKind),
      m_nNumber(nNumber),
      m_pPaneManager(std::make_unique<CRKDPManager>()) {}

// The client's window goes while the object is still of this class, so its DestroyWindow still
// reaches OnDestroy and the layout store there. The pane manager is released last because that
// store reads it; the container is already null by then and is skipped.
CViewWndClientResults::~CViewWndClientResults() {
  if (m_pContainer && m_pContainer->m_hWnd) m_pContainer->DestroyWindow();
  m_pContainer.reset();
  if (m_hWnd) DestroyWindow();
  m_pPaneManager.reset();
}

LRESULT CViewWndClientResults::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == XTPWM_DOCKINGPANE_NOTIFY) return OnPaneNotify(wParam, lParam);
  return CViewWndClientBase::WindowProc(message, wParam, lParam);
}

// ---- creation, the layout and the end

int CViewWndClientResults::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CViewWndClientBase::OnCreate(lpCreateStruct) == -1) return -1;
  CViewWndDatabaseClient* owner = GetOwnerClient();
  // The owner's cell index 2 gives instance number 10; without an owner it is 8.
  m_pContainer = std::make_unique<VXFileWndContainer>((owner ? owner->GetCellIndex() : 0) + kInstanceOffset);
  // Created with an empty rectangle, as OnSize gives it its place.
  if (!m_pContainer->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kIDContainer)) {
    m_pContainer.reset();
    return -1;
  }
  if (m_pPaneManager->InstallDockingPanes(this, TRUE)) {
    m_pPaneManager->SetTheme(VXFileWndContainer::kPaneTheme);
    m_pPaneManager->SetCustomTheme(new CDPPaintManager());
    m_pPaneManager->SetAlphaDockingContext(TRUE);
    m_pPaneManager->SetShowDockingContextStickers(TRUE);
    m_pPaneManager->SetThemedFloatingFrames(TRUE);
  }
  // Comes after the manager's setup because the stored layout is applied to it. The key must match
  // the one in OnStoreWorkspaceData.
  CViewLayoutStream::Load(CRKWorkspaceManager::MakeSettingsKey(-1, kLayoutKey), GetCommandBars(), m_pPaneManager.get(),
                          kClientResultsSource);
  // The first load does not wait for the reload timer.
  m_pContainer->LoadQuery(*m_pQuery, static_cast<UINT>(m_nKind));
  m_pContainer->OnActivated(true, true);
  return 0;
}

// Must work without a container, as happens when the destructor destroys the window: then only the
// client's own layout is stored.
void CViewWndClientResults::OnStoreWorkspaceData() {
  if (m_pContainer) {
    SAppEvent store(eAppEventStoreWorkspace, 0, 0);
    m_pContainer->OnAppEvent(store);
  }
  CViewLayoutStream::Store(CRKWorkspaceManager::MakeSettingsKey(-1, kLayoutKey), GetCommandBars(),
                           m_pPaneManager.get(), kClientResultsSource);
}

void CViewWndClientResults::OnDestroy() {
  if (m_hWnd) ::KillTimer(m_hWnd, kTimerReload);
  // Stored before the base handles the message, while the client's window still exists.
  OnStoreWorkspaceData();
  CViewWndClientBase::OnDestroy();
}

// ---- painting, layout and focus

BOOL CViewWndClientResults::OnEraseBkgnd(CDC* pDC) {
  (void)pDC;
  // Reports the background as erased; OnPaint fills the whole area, which avoids flicker.
  return TRUE;
}

void CViewWndClientResults::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, RGB(50, 50, 50)));
}

void CViewWndClientResults::OnSize(UINT nType, int cx, int cy) {
  CViewWndClientBase::OnSize(nType, cx, cy);
  CRect rest;
  GetClientRect(&rest);
  if (!rest.IsRectEmpty()) {
    // The first call moves the bars; the second, with reposQuery, moves nothing and only writes
    // the remaining area to rest. In an 800 by 600 client with one bar 30 high at the top, rest
    // becomes (0, 30, 800, 600).
    RepositionBars(0, 0xFFFF, kClientResultsBarsLeftOver, reposDefault);
    RepositionBars(0, 0xFFFF, kClientResultsBarsLeftOver, reposQuery, &rest);
  }
  // Runs for an empty area too, so the container shrinks with the client.
  if (m_pContainer && m_pContainer->m_hWnd) m_pContainer->MoveWindow(&rest, TRUE);
}

void CViewWndClientResults::OnSetFocus(CWnd* pOldWnd) {
  CViewWndClientBase::OnSetFocus(pOldWnd);
  if (m_pContainer && m_pContainer->m_hWnd) m_pContainer->SetFocus();
}

void CViewWndClientResults::OnSettingsChanged() { Invalidate(); }

// The side panes belong to the file window: nothing is made here.
LRESULT CViewWndClientResults::OnPaneNotify(WPARAM wParam, LPARAM lParam) {
  switch (wParam) {
    case XTP_DPN_SHOWWINDOW: return 1;
    case XTP_DPN_CLOSEPANE: return XTP_ACTION_NOCLOSE;
    case XTP_DPN_ACTION: {
      auto* action = reinterpret_cast<XTP_DOCKINGPANE_ACTION*>(lParam);
      if (action && action->pPane)
        if (CRKPaneBase* window = CRKPaneBase::PaneOf(action->pPane)) window->OnPaneAction(action);
      return 0;
    }
    default: return 0;
  }
}

// The first taker ends the route, so a container handler hides one for the same id in the client's
// base. Update requests for menu items take the same path, so the state shown comes from the
// window that would run the command.
BOOL CViewWndClientResults::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (m_pContainer && m_pContainer->m_hWnd && m_pContainer->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CXTPDockingPane* active = m_pPaneManager ? m_pPaneManager->GetActivePane() : nullptr;
  CWnd* window = active ? active->GetChild() : nullptr;
  if (window && window->m_hWnd && window->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CViewWndClientBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- events, activation and the reload

// The store event already reaches the container through the client's own
// store, which puts the container's layout first.
void CViewWndClientResults::OnAppEvent(SAppEvent& event) {
  CViewWndClientBase::OnAppEvent(event);
  if (event.m_nType == kAppEventFileFilterChanged) m_bNeedsReload = true;
  if (m_pContainer && event.m_nType != eAppEventStoreWorkspace) m_pContainer->OnAppEvent(event);
}

void CViewWndClientResults::ActivateClient(bool bActive) {
  CViewWndClientBase::ActivateClient(bActive);
  if (m_pContainer) m_pContainer->OnActivated(bActive, false);
  if (bActive)
    ReloadFileWnd(true);
  else
    OnStoreWorkspaceData();
  // Entering reloads whatever the mark says, so clearing it on leaving loses no reload.
  m_bNeedsReload = false;
}

void CViewWndClientResults::ReloadFileWnd(bool bDeferred) {
  // Returns before the container is looked at; arming the timer needs none.
  if (bDeferred) return ArmReloadTimer();
  if (!m_pContainer) return;
  CWaitCursor wait;
  CRKStatusBarProgress progress(true);
  CRKBusyScope busy(true, true, false);
  // The catch lies inside the wait cursor, progress and busy scopes, so a failed load is logged
  // first and the scopes then end as after a good one.
  try {
    m_pContainer->LoadQuery(*m_pQuery, static_cast<UINT>(m_nKind));
  } catch (...) {
    ClientResultsLogCurrent(__LINE__);
  }
}

VXFileWnd* CViewWndClientResults::GetFileWnd() { return m_pContainer ? m_pContainer->GetFileWnd() : nullptr; }

UINT CViewWndClientResults::GetFocusedFileId() { return m_pContainer ? m_pContainer->GetFocusedFileId() : 0; }

bool CViewWndClientResults::GetSelectedFileIds(std::vector<UINT>& fileIds) {
  // Emptied before the container check, so the caller never keeps old ids after a false result.
  fileIds.clear();
  if (!m_pContainer) return false;
  m_pContainer->GetSelectedFileIds(fileIds, false);
  return !fileIds.empty();
}

void CViewWndClientResults::SelectFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) {
  if (m_pContainer) m_pContainer->SelectFiles(fileIds, nFocusFileId);
}
