// CViewWndDatabase: creation, the split into one to four database clients,
// the focus and binding of the side panes, layout, painting and teardown.
// The panes are in ViewWndDatabasePanes.cpp, the layout record in
// ViewWndDatabaseLayout.cpp.
#include "src/app/dbview/ViewWndDatabase.h"

#include <optional>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXEventQueue.h"
#include "gui/VXGUIOffScreenDC.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/ViewWndClientBase.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/ViewPaneFileWndContainerBase.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/panes/RKPaneOutput.h"
#include "src/app/panes/RKPaneOutputWnd.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/viewer/RKSlideShowWnd.h"
#include "src/app/viewer/RKViewerWnd.h"
#include "ui/XTPDockingPane.h"
#include "ui/XTPSplitter.h"

namespace {

constexpr const char16_t* kViewWndDatabaseSource = u"ViewWndDatabase";

// Rows and columns of the split modes 1 to 5 (mode 0 has no splitter).
struct SViewWndDatabaseGrid {
  int rows;
  int cols;
};
// The split mode is the index: mode 3 gives three rows in one column, mode 5 gives two by two.
// Entry 0 only keeps the numbering aligned, since Split sends mode 0 to CreateSingleClient.
constexpr SViewWndDatabaseGrid kViewWndDatabaseGrids[] = {{1, 1}, {2, 1}, {1, 2}, {3, 1}, {1, 3}, {2, 2}};

// Call it only from inside a catch block, because it records the exception being handled. Without
// a log it does nothing.
void ViewWndDatabaseLogCurrent(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kViewWndDatabaseSource);
}

}  // namespace

BEGIN_MESSAGE_MAP(CViewWndDatabase, CViewWndBase)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_TIMER()
END_MESSAGE_MAP()

CViewWndDatabase::CViewWndDatabase() : m_pPaneManager(std::make_unique<CRKDPManager>()) {
  m_pPaneManager->m_nLastActivePane = -1;
}

// The flag goes false before any teardown, so code holding it already reads false while
// DestroyWindow runs OnDestroy. The window has to go here, while this class's handlers and members
// still exist; the base destructor would be too late for them.
CViewWndDatabase::~CViewWndDatabase() {
  *m_pAlive = false;
  if (m_hWnd) DestroyWindow();
  m_panes.clear();
}

LRESULT CViewWndDatabase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == XTPWM_DOCKINGPANE_NOTIFY) return OnPaneNotify(wParam, lParam);
  // OnViewMessage reports through its return value whether it took the message and through answer
  // what to return, so an answer of 0 still counts as handled.
  if (LRESULT answer = 0; OnViewMessage(message, wParam, lParam, answer)) return answer;
  return CViewWndBase::WindowProc(message, wParam, lParam);
}

int CViewWndDatabase::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 1, u"CViewWndDatabase::OnCreate", __LINE__,
                                  RK_SOURCE_FILE);
  if (CViewWndBase::OnCreate(lpCreateStruct) == -1) return -1;
  m_nSplitMode = 0;
  // No client is made during creation. The split stays pending until RecalcLayout first sees a
  // client area that is not empty, and then runs with whatever mode m_nSplitMode holds.
  m_bSplitPending = true;
  PeekStoredSplitMode();
  if (!m_pPaneManager->InstallDockingPanes(this, TRUE)) return -1;
  m_pPaneManager->SetTheme(xtpPaneThemeOffice2007);
  m_pPaneManager->SetCustomTheme(new CDPPaintManager());
  m_pPaneManager->SetAlphaDockingContext(TRUE);
  m_pPaneManager->SetShowDockingContextStickers(TRUE);
  m_pPaneManager->SetThemedFloatingFrames(TRUE);
  RKPumpPaintMessages();
  CreateEventListener();
  return 0;
}

// Rebuilds all clients for a mode from 0 to 5; anything larger, such as 7, becomes 0. The old
// clients store their state and are destroyed, the new ones are created, then the default panes
// and the stored layout follow. If building fails, one single client takes the place of the split.
void CViewWndDatabase::Split(UINT nMode) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 1, u"CViewWndDatabase::Split", __LINE__, RK_SOURCE_FILE);
  const int mode = nMode <= 5 ? static_cast<int>(nMode) : 0;
  m_bClientsCreated = false;
  // Cleared before any window work, so that a RecalcLayout arriving during the rebuild, or the one
  // at the end, does not start another split.
  m_bSplitPending = false;
  // Both are set before StoreBeforeSplit, which writes the new mode to the record. A failure later
  // resets only m_nSplitMode.
  m_nSplitMode = m_nChosenSplitMode = mode;
  m_pFocusedClient = nullptr;
  m_pActiveClientWnd = nullptr;
  {
    // The default panes and then the stored layout arrange the panes several
    // times over; only the panes shown at the end get their windows made.
    std::optional<CXTPDockingPaneShowBatch> batch;
    if (m_pPaneManager) batch.emplace(*m_pPaneManager);
    try {
      StoreBeforeSplit();
      DestroyClients();
      const CRect area = FreeArea();
      // A one-shot fault, raised once the old clients are gone, so it exercises the fallback
      // below. It is cleared before the throw, and the next split runs normally.
      if (m_bSplitFaultForTesting) {
        m_bSplitFaultForTesting = false;
        RKTHROW(10002, 0);
      }
      const SViewWndDatabaseGrid grid = kViewWndDatabaseGrids[mode];
      if (mode == 0)
        CreateSingleClient(area);
      else
        CreateSplitClients(area, grid.rows, grid.cols);
      m_bClientsCreated = true;
      CreateDefaultPanes();
    } catch (...) {
      ViewWndDatabaseLogCurrent(__LINE__);
      // The record keeps the mode the user chose (stored above); the view
      // shows what it can.
      m_nSplitMode = 0;
      try {
        // CreateSplitClients sets m_pSplitter before its cells exist, so a failed cell leaves a
        // partly built splitter behind. It has to go before the single client is made.
        DestroyClients();
        CreateSingleClient(FreeArea());
        m_bClientsCreated = true;
        CreateDefaultPanes();
      } catch (...) {
        // Not even one client: the view stays empty rather than take the
        // frame down.
        ViewWndDatabaseLogCurrent(__LINE__);
      }
    }
    // Runs after success and after the fallback alike, and inside the batch's scope, so panes that
    // the layout hides again need no window.
    LoadLayout();
  }
  RecalcLayout();
  Invalidate();
}

// Before the clients go, the record takes the new mode and the docking
// layout, and every client stores its own layout.
void CViewWndDatabase::StoreBeforeSplit() {
  // On the first split there are no clients yet, so nothing is stored and LoadLayout finds the
  // record as it was.
  if (!m_pSingleClient && !m_pSplitter) return;
  OnStoreWorkspaceData();
  SAppEvent store(eAppEventStoreWorkspace, 0, 0);
  for (CViewWndDatabaseClient* client : GetDatabaseClients()) client->OnAppEvent(store);
}

// May be called with no clients, or again after a failed build: each branch tests its pointer and
// clears it afterwards.
void CViewWndDatabase::DestroyClients() {
  // The side panes borrow the containers of these clients.
  for (CViewPaneFileWndContainerBase* pane : SidePanes()) pane->SetFileWndContainer(nullptr);
  if (m_pSingleClient) {
    if (m_pSingleClient->m_hWnd) m_pSingleClient->DestroyWindow();
    m_pSingleClient.reset();
  }
  if (m_pSplitter) {
    if (m_pSplitter->m_hWnd) m_pSplitter->DestroyWindow();
    delete m_pSplitter;
    m_pSplitter = nullptr;
  }
}

CRect CViewWndDatabase::FreeArea() {
  CRect area;
  // With reposQuery the bars are only measured, not moved; the result is the rectangle they leave
  // free for the clients.
  RepositionBars(0, 0xFFFF, kIDClients, reposQuery, &area);
  return area;
}

void CViewWndDatabase::CreateSingleClient(const CRect& area) {
  auto client = std::make_unique<CViewWndDatabaseClient>(this);
  if (!client->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, area, this, kIDClients, nullptr))
    RKTHROW(10002, 0);
  // The member is set only once the window exists. If Create fails, the local pointer frees the
  // client and m_pSingleClient stays empty.
  m_pSingleClient = std::move(client);
  m_pFocusedClient = m_pSingleClient.get();
}

void CViewWndDatabase::CreateSplitClients(const CRect& area, int nRows, int nCols) {
  m_pSplitter = new CXTPSplitterWnd();
  if (!m_pSplitter->CreateStatic(this, nRows, nCols, WS_CHILD | WS_VISIBLE, kIDClients)) RKTHROW(10002, 0);
  m_pSplitter->MoveWindow(&area);
  // Starting size of each cell, by whole division: an area of 1000 by 600 in mode 4 (one row,
  // three columns) gives 333 by 600.
  const CSize cell(area.Width() / nCols, area.Height() / nRows);
  for (int row = 0; row < nRows; ++row)
    for (int col = 0; col < nCols; ++col)
      if (!m_pSplitter->CreateView(row, col, RUNTIME_CLASS(CViewWndDatabaseClient), cell, nullptr))
        RKTHROW(10002, 0);
  int index = 0;
  // CreateView builds the cells from their runtime class without an owner, so each gets its view
  // and index here. The index runs along the rows: in a two by two split, row 1, column 0 is
  // number 2.
  for (CViewWndDatabaseClient* client : GetDatabaseClients()) client->SetView(this, index++);
  m_pFocusedClient = static_cast<CViewWndDatabaseClient*>(m_pSplitter->GetPane(0, 0));
  m_pSplitter->RecalcLayout();
}

// Can be null, for instance while Split is replacing the clients, so callers must test it.
CViewWndDatabaseClient* CViewWndDatabase::GetDatabaseClient() const {
  return m_pSplitter ? m_pFocusedClient : m_pSingleClient.get();
}

std::vector<CViewWndDatabaseClient*> CViewWndDatabase::GetDatabaseClients() const {
  std::vector<CViewWndDatabaseClient*> clients;
  if (m_pSingleClient) clients.push_back(m_pSingleClient.get());
  if (!m_pSplitter) return clients;
  for (int row = 0; row < m_pSplitter->GetRowCount(); ++row)
    for (int col = 0; col < m_pSplitter->GetColumnCount(); ++col)
      if (auto* client = dynamic_cast<CViewWndDatabaseClient*>(m_pSplitter->GetPane(row, col)))
        clients.push_back(client);
  return clients;
}

VXFileWndContainerBase* CViewWndDatabase::GetActiveFileWndContainer() const {
  CViewWndDatabaseClient* client = GetDatabaseClient();
  CViewWndClientBase* tab = client ? client->GetActiveClient() : nullptr;
  VXFileWnd* fileWnd = tab ? tab->GetFileWnd() : nullptr;
  return fileWnd ? fileWnd->GetContainer() : nullptr;
}

void CViewWndDatabase::OnClientActivated(CViewWndClientBase* pClient, bool bActive) {
  if (!bActive) {
    m_pActiveClientWnd = nullptr;
    for (CViewPaneFileWndContainerBase* pane : SidePanes()) pane->SetFileWndContainer(nullptr);
    return;
  }
  // A repeated activation of the same tab leaves the side panes alone. OnClientMouseActivate
  // clears the pointer, so after a change of cell the next activation always gets through.
  if (pClient == m_pActiveClientWnd) return;
  m_pActiveClientWnd = pClient;
  UpdateSidePanes();
}

void CViewWndDatabase::OnClientMouseActivate(CViewWndDatabaseClient* pClient) {
  if (pClient == m_pFocusedClient) return;
  m_pFocusedClient = pClient;
  m_pActiveClientWnd = nullptr;
  UpdateSidePanes();
}

void CViewWndDatabase::ShowClients(bool bShow) {
  CWnd* clients = m_pSplitter ? static_cast<CWnd*>(m_pSplitter) : m_pSingleClient.get();
  if (!clients || !clients->m_hWnd) return;
  clients->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
  clients->EnableWindow(bShow ? TRUE : FALSE);
}

// The bars and the clients; a viewer in the Workspace mode covers the
// whole view over the hidden clients.
void CViewWndDatabase::RecalcLayout() {
  CRect client;
  GetClientRect(&client);
  // An empty area also leaves a pending split waiting, so the clients are never created without
  // room.
  if (client.IsRectEmpty()) return;
  RepositionBars(0, 0xFFFF, kIDClients, reposDefault);
  // Split clears the pending mark and calls RecalcLayout itself at its end, so the rest of the
  // layout is done by that inner call.
  if (m_bSplitPending) return Split(static_cast<UINT>(m_nSplitMode));
  CWnd* clients = m_pSplitter ? static_cast<CWnd*>(m_pSplitter) : m_pSingleClient.get();
  if (m_bClientsCreated && clients && clients->m_hWnd) {
    const CRect area = FreeArea();
    clients->MoveWindow(&area);
  }
  if (m_pSplitter && m_pSplitter->m_hWnd) m_pSplitter->RecalcLayout();
  if (m_nViewerMode == eViewerWorkspace && m_pViewer && m_pViewer->m_hWnd) m_pViewer->MoveWindow(&client);
}

void CViewWndDatabase::OnSize(UINT nType, int cx, int cy) {
  CViewWndBase::OnSize(nType, cx, cy);
  RecalcLayout();
}

void CViewWndDatabase::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  VXGUIOffScreenDC offscreen(&dc, client);
  offscreen.DC()->FillSolidRect(&client,
                                CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, RGB(50, 50, 50)));
  offscreen.BitBlt(&dc, 0, 0, 0, 0, 0, 0);
  if (auto* frame = dynamic_cast<CMainFrame*>(GetParent())) frame->OnFramePainted();
}

BOOL CViewWndDatabase::OnEraseBkgnd(CDC* pDC) {
  (void)pDC;
  // OnPaint fills the whole client area through an off-screen buffer, so erasing first would only
  // cause flicker.
  return TRUE;
}

// First taker wins: the active pane's window, the focused database
// client, every other cell, then the view's own map.
BOOL CViewWndDatabase::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  CXTPDockingPane* active = m_pPaneManager ? m_pPaneManager->GetActivePane() : nullptr;
  CWnd* paneWnd = active ? FindPaneWnd(active->GetID()) : nullptr;
  if (paneWnd && paneWnd->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CViewWndDatabaseClient* focused = GetDatabaseClient();
  if (focused && focused->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  for (CViewWndDatabaseClient* cell : GetDatabaseClients())
    if (cell != focused && cell->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (OnViewCommand(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CViewWndBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CViewWndDatabase::OnClose() {
  m_bClosing = true;
  DestroyViewerWnd();
  CViewWndBase::OnClose();
}

void CViewWndDatabase::OnDestroy() {
  m_bClosing = true;
  DestroyEventListener();
  DestroyViewerWnd();
  CloseSlideShow();
  // The panes go before the clients because they borrow the clients' containers. The base handler
  // runs last, after everything this view owns has been taken down.
  DestroyAllPanes();
  DestroyClients();
  m_bClientsCreated = false;
  m_pFocusedClient = nullptr;
  m_pActiveClientWnd = nullptr;
  GetHotKeyManager().Enable(false);
  CViewWndBase::OnDestroy();
}

// Output waits for nobody: the docking pane need not be shown, its window
// is made on the first write. Without the docking pane the text is
// dropped; a test's writer hears every write that is not an empty append.
void CViewWndDatabase::WriteOutput(int nChannel, const CString& strText, bool bAppend) {
  // Only an empty append is dropped here; an empty text with bAppend false still goes through to
  // the channel.
  if (strText.IsEmpty() && bAppend) return;
  if (m_outputWriterForTesting) m_outputWriterForTesting(nChannel, strText, bAppend);
  CXTPDockingPane* pane = m_pPaneManager->m_hWnd ? m_pPaneManager->FindPane(ePaneOutput) : nullptr;
  if (!pane) return;
  // This has to come before GetOutputPane, which finds no window until the pane has been given
  // one.
  if (!pane->GetChild()) OnPaneShowWindow(pane);
  CRKPaneOutput* output = GetOutputPane();
  if (CRKPaneOutputWnd* channel = output ? output->GetChannelWnd(nChannel) : nullptr) channel->WriteText(strText, bAppend);
}

CRKPaneOutput* CViewWndDatabase::GetOutputPane() const { return dynamic_cast<CRKPaneOutput*>(FindPaneWnd(ePaneOutput)); }
