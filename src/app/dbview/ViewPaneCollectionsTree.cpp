// CViewPaneCollectionsTree: the window, its tool bar, the properties
// sub-pane, the tree's messages, activation and the stored layouts (see
// ViewPaneCollectionsTree.h).
//
// Pane layout record (per user, the live workspace's key): the shared
// layout stream (ViewLayoutStream.h); an older record carries 0x0140.
#include "src/app/dbview/ViewPaneCollectionsTree.h"

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/dbview/ViewClientParts.h"
#include "src/app/dbview/ViewLayoutStream.h"
#include "src/app/dbview/ViewPaneCollectionsTreeProps.h"
#include "src/app/dbview/ViewWndClientBase.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/filewnd/VXFileWndCommandIds.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPDockingPane.h"
#include "ui/XTPToolBar.h"

namespace {

// Names this pane as the source in the log, for its own catch blocks as well as for the layout and
// tree state helpers.
constexpr const char16_t* kCollTreeSource = u"ViewPaneCollectionsTree";
constexpr const char16_t* kCollTreePropsTitle = u"VXR_PANEL_DBCLIENT_COLLECTIONS_TREE_PROPS";
constexpr DWORD kCollTreeSubPaneOptions = 5;  // neither closable nor floatable

// Call it only inside a catch block, as it logs the exception being handled; without a current log
// it does nothing.
void CollTreeLogCurrent(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kCollTreeSource);
}

// Without a resource manager the text is empty, so a title stays blank and nothing fails.
CString CollTreeString(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

}  // namespace

// The docking manager's notifications and the tree's own message are not listed here, because
// WindowProc answers them before the map is searched.
BEGIN_MESSAGE_MAP(CViewPaneCollectionsTree, CViewPaneBase)
ON_COMMAND(fwcmd::ID_APP_REFRESH, OnRefresh)
ON_UPDATE_COMMAND_UI(fwcmd::ID_APP_REFRESH, OnUpdateRefresh)
ON_WM_CREATE()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CViewPaneCollectionsTree::CViewPaneCollectionsTree(CViewWndClientBase* pClient)
    : CViewPaneBase(pClient), m_pPaneManager(std::make_unique<CRKDPManager>()) {}

CViewPaneCollectionsTree::~CViewPaneCollectionsTree() {
  // The window goes first, while the members still exist: messages sent during its destruction
  // arrive in this class, and OnCmdMsg and OnSize reach for the tree. Left to the base destructor,
  // they would no longer find these overrides.
  if (m_hWnd) DestroyWindow();
  m_pPropsPane.reset();
  m_pTree.reset();
  m_pPaneManager.reset();
}

// ---- the window

int CViewPaneCollectionsTree::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CViewPaneBase::OnCreate(lpCreateStruct) == -1) return -1;
  // Must come before CreateToolBar, which gives up quietly when GetCommandBars has nothing to
  // return.
  CreateCommandBars();
  m_pTree = std::make_unique<CViewPaneCollectionsTreeCtrl>(CString(kTreeSettingsName));
  // Made with an empty rectangle; the RecalcLayout at the end gives the tree its real place. A
  // failure here or at the docking panes returns -1, which makes the window's creation fail.
  if (!m_pTree->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kTreeId)) return -1;
  CreateToolBar();
  if (!m_pPaneManager->InstallDockingPanes(this, TRUE)) return -1;
  // The same theme and switches as the other tree panes.
  m_pPaneManager->SetTheme(xtpPaneThemeOffice2007);
  m_pPaneManager->SetCustomTheme(new CDPPaintManager());
  m_pPaneManager->SetAlphaDockingContext(TRUE);
  m_pPaneManager->SetShowDockingContextStickers(TRUE);
  m_pPaneManager->SetThemedFloatingFrames(TRUE);
  // The sub-pane has to exist before the next two steps: UpdatePaneIcons looks it up by id, and
  // the stored layout arranges it.
  CreatePropsDockingPane();
  UpdatePaneIcons();
  LoadPaneLayout();
  // Load applies the state again after it has filled the tree.
  LoadTreeState();
  // LoadPaneLayout lays out only when a record was applied, so this call serves a first start with
  // no stored layout.
  RecalcLayout();
  return 0;
}

void CViewPaneCollectionsTree::CreateToolBar() {
  CXTPCommandBars* bars = GetCommandBars();
  CXTPToolBar* bar = bars ? bars->Add(u"Toolbar", xtpBarTop) : nullptr;
  if (!bar) return;
  InitToolBar(bar);
  bar->SetBarID(kToolBarId);
  if (CRKResManager* resources = CRKResManager::Instance()) resources->LoadToolBar(kToolBarMenu, bar);
  // The bar docks at the top edge only and stretches over its full width.
  bar->EnableDocking(xtpFlagAlignTop | xtpFlagStretched);
}

// Makes only the docking frame at the bottom. Its content window is built in OnPropsPaneShow, when
// the manager reports the pane as shown.
void CViewPaneCollectionsTree::CreatePropsDockingPane() {
  CXTPDockingPane* pane =
      m_pPaneManager->CreatePane(static_cast<UINT>(kPropsPaneId), CRect(0, 0, 300, 300), xtpPaneDockBottom);
  if (!pane) return;
  pane->SetTitle(CollTreeString(kCollTreePropsTitle));
  m_pPaneManager->ShowNextPane(nullptr, true);
}

// The false keeps the tree at its last rectangle while the window is minimised or empty.
void CViewPaneCollectionsTree::RecalcLayout() { viewparts::PlaceBelowBars(*this, m_pTree.get(), false); }

void CViewPaneCollectionsTree::OnSize(UINT nType, int cx, int cy) {
  CViewPaneBase::OnSize(nType, cx, cy);
  if (nType != SIZE_MINIMIZED) RecalcLayout();
}

// The tree and the sub-pane cover the whole client area.
BOOL CViewPaneCollectionsTree::OnEraseBkgnd(CDC* pDC) {
  (void)pDC;
  // TRUE tells Windows the background is done, so no fill flashes up before the children paint.
  return TRUE;
}

void CViewPaneCollectionsTree::OnSetFocus(CWnd* pOldWnd) {
  CViewPaneBase::OnSetFocus(pOldWnd);
  if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) app->AppContext().SetContext(kPaneId);
  // The pane itself has no use for the keyboard, so focus is handed on to the tree once the
  // application context names this pane.
  if (m_pTree && m_pTree->m_hWnd) m_pTree->SetFocus();
}

LRESULT CViewPaneCollectionsTree::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == XTPWM_DOCKINGPANE_NOTIFY) return OnDockingPaneNotify(wParam, lParam);
  // NotifyMessage() is compared at run time here, ahead of the base, so its value needs no entry
  // in the message map.
  if (message == CViewPaneCollectionsTreeCtrl::NotifyMessage()) return OnTreeCtrlMsg(wParam, lParam);
  return CViewPaneBase::WindowProc(message, wParam, lParam);
}

// Every command of the tree works while the focus is anywhere in the pane.
BOOL CViewPaneCollectionsTree::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The tree is asked first, so it wins for an id both handle; OnRefresh gets the refresh command
  // only if the tree leaves it. Update requests take the same way, so a menu item's state comes
  // from the same side as its action.
  if (m_pTree && m_pTree->m_hWnd && m_pTree->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CViewPaneBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CViewPaneCollectionsTree::OnRefresh() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CViewPaneCollectionsTree::OnRefresh", __LINE__,
                                  RK_SOURCE_FILE);
  CRKBusyScope busy(true, true, false);
  try {
    const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
    // Invalidated before the tree reloads, so the reload does not run against the old state. With
    // no open engine only this step is skipped; the tree still reloads.
    if (CRKEngine5* engine = app ? app->GetEngine() : nullptr; engine && engine->IsOpen())
      engine->CollectionManager().InvalidateCollections(false);
    if (m_pTree && m_pTree->m_hWnd) m_pTree->LoadCollections(true);
  } catch (...) {
    CollTreeLogCurrent(__LINE__);
  }
}

void CViewPaneCollectionsTree::OnUpdateRefresh(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

// ---- what the pane hears

int CViewPaneCollectionsTree::OnAppEvent(const SAppEvent& event) {
  // The base hears the event first, then the tree, then the properties pane if it has been built.
  // Their answers are dropped and the result is always 0.
  CViewPaneBase::OnAppEvent(event);
  if (m_pTree) m_pTree->OnAppEvent(event);
  if (m_pPropsPane) m_pPropsPane->OnAppEvent(event);
  return 0;
}

void CViewPaneCollectionsTree::OnSettingsChanged() {
  UpdatePaneIcons();
  // RDW_UPDATENOW repaints before the call returns, not at the next idle paint.
  if (m_hWnd) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CViewPaneCollectionsTree::SetClientActive(bool bActive) {
  CViewPaneBase::SetClientActive(bActive);
  // The base has stored the flag by now, so IsClientActive already gives the new state. Losing
  // activation needs nothing more here.
  if (!bActive || !m_pTree || !m_pTree->m_hWnd) return;
  if (m_pTree->IsRefreshPending()) {
    // Cleared as the timer starts: activating again before it fires takes the other branch and
    // does not restart the wait.
    m_pTree->SetRefreshPending(false);
    ::SetTimer(m_pTree->m_hWnd, CViewPaneCollectionsTreeCtrl::eTimerReload, kActivateReloadDelay, nullptr);
  } else {
    m_pTree->ResetCounts(-1, -1);
    m_pTree->Invalidate();
  }
}

// The docking manager of the platform keeps no pictures of its own: the
// strip goes to the pane's command bars under the sub-pane's id, which the
// tab names as its icon.
void CViewPaneCollectionsTree::UpdatePaneIcons() {
  // The count 1 in the AddImageStrip call is this array's length; change both together.
  static const UINT ids[] = {static_cast<UINT>(kPropsPaneId)};
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  // A missing application, settings object or property leads to the coloured icons.
  const VXProperty* grey = settings ? settings->VXPGetProperty(CAppSettings::ePrefUseGrayscaleIcons) : nullptr;
  CXTPCommandBars* bars = GetCommandBars();
  if (CRKResManager* resources = CRKResManager::Instance(); resources && bars)
    resources->AddImageStrip(bars->GetImageManager(), kIconStrip, grey && grey->GetBool(), ids, 1);
  if (CXTPDockingPane* pane = m_pPaneManager->FindPane(kPropsPaneId)) pane->SetIconId(static_cast<UINT>(kPropsPaneId));
  if (m_hWnd) Invalidate();
}

void CViewPaneCollectionsTree::ShowFocusedInProperties() {
  // Does nothing until the properties pane is built; OnPropsPaneShow calls it again then, so a
  // pane opened late catches up with the focus. A tree without a window gives a null node.
  if (m_pPropsPane) m_pPropsPane->ShowNode(m_pTree && m_pTree->m_hWnd ? m_pTree->GetFocusedNode() : nullptr);
}

// The properties first, then the client, which reloads the file window.
LRESULT CViewPaneCollectionsTree::OnTreeCtrlMsg(WPARAM wParam, LPARAM lParam) {
  // Only wParam 0 updates the properties, but other values are forwarded to the client as well.
  if (wParam == 0) ShowFocusedInProperties();
  CViewWndClientBase* client = GetClient();
  if (!client || !client->m_hWnd) return 0;
  // Sent and not posted, so the client has finished when this returns and its result becomes the
  // answer to the tree. Without a client window the answer is 0.
  return ::SendMessageW(client->m_hWnd, CViewPaneCollectionsTreeCtrl::NotifyMessage(), wParam, lParam);
}

void CViewPaneCollectionsTree::SelectCollection(UINT nCollectionId) {
  if (!m_pTree || !m_pTree->m_hWnd) return;
  // The old selection is dropped before the lookup, so an unknown id leaves nothing selected.
  m_pTree->SelectAll(FALSE);
  const HTREEITEM item = m_pTree->FindItemByCollectionId(nCollectionId);
  if (!item) return;
  m_pTree->SelectItem(item);
  // Opens collapsed parents and scrolls as far as needed to bring the item into view.
  m_pTree->EnsureVisible(item);
}

// ---- the sub-pane

LRESULT CViewPaneCollectionsTree::OnDockingPaneNotify(WPARAM wParam, LPARAM lParam) {
  switch (wParam) {
    case XTP_DPN_SHOWWINDOW: return OnPropsPaneShow(reinterpret_cast<CXTPDockingPane*>(lParam));
    // Refuses a request to close; a pane reported as already closed is handled in OnSubPaneAction.
    case XTP_DPN_CLOSEPANE: return XTP_ACTION_NOCLOSE;
    case XTP_DPN_ACTION: return OnSubPaneAction(lParam);
    default: return 0;
  }
}

LRESULT CViewPaneCollectionsTree::OnPropsPaneShow(CXTPDockingPane* pPane) {
  // A pane that already holds a live window is left alone, so a repeated show builds nothing
  // twice. Every way out of this method answers 1.
  if (!pPane || (pPane->GetChild() && pPane->GetChild()->m_hWnd) || pPane->GetID() != kPropsPaneId) return 1;
  CRKBusyScope busy(true, true, false);
  if (!m_pPropsPane) {
    // Kept in a local until CreateEx succeeds: on failure the object is deleted, m_pPropsPane
    // stays null and the next show tries again.
    auto made = std::make_unique<CViewPaneCollectionsTreeProps>(GetClient());
    if (!made->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this,
                        static_cast<UINT>(kPropsPaneId)))
      return 1;
    m_pPropsPane = std::move(made);
  }
  m_pPropsPane->SetPane(pPane);
  m_pPropsPane->SetOwner(this);
  pPane->SetTitle(CollTreeString(kCollTreePropsTitle));
  pPane->Attach(m_pPropsPane.get());
  pPane->SetOptions(kCollTreeSubPaneOptions);
  // The tree's focus may have been set before this pane existed, so it is filled now and not at
  // the next focus change.
  ShowFocusedInProperties();
  return 1;
}

// A closed properties pane goes with its window; the next show builds it afresh.
LRESULT CViewPaneCollectionsTree::OnSubPaneAction(LPARAM lParam) {
  auto* action = reinterpret_cast<XTP_DOCKINGPANE_ACTION*>(lParam);
  if (!action || !action->pPane) return 0;
  CXTPDockingPane* pane = action->pPane;
  // The pane's window hears the action first, because a close destroys it just below.
  if (CRKPaneBase* window = CRKPaneBase::PaneOf(pane)) window->OnPaneAction(action);
  if (action->action != xtpPaneActionClosed) return 0;
  // The order is window, link, object: the docking pane must let go of its child before reset()
  // deletes it.
  if (CWnd* child = pane->GetChild()) {
    if (child->m_hWnd) child->DestroyWindow();
    pane->Detach();
  }
  if (pane->GetID() != kPropsPaneId) return 0;
  m_pPropsPane.reset();
  return 1;
}

// ---- loading and the stored layouts

void CViewPaneCollectionsTree::Load() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CViewPaneCollectionsTree::Load", __LINE__,
                                  RK_SOURCE_FILE);
  CRKBusyScope busy(true, true, false);
  try {
    // The items come first, then the stored state is applied to them, then the properties show the
    // node left focused. In another order the state would meet a tree not yet filled.
    if (m_pTree && m_pTree->m_hWnd) m_pTree->LoadCollections(false);
    LoadTreeState();
    ShowFocusedInProperties();
  } catch (...) {
    CollTreeLogCurrent(__LINE__);
  }
}

void CViewPaneCollectionsTree::OnStoreWorkspaceData() {
  // Key and the -1 must match those in LoadPaneLayout, or the record is not found again. The
  // result is not used: the tree state is stored even if the layout was not.
  CViewLayoutStream::Store(CRKWorkspaceManager::MakeSettingsKey(-1, kLayoutKey), GetCommandBars(),
                           m_pPaneManager.get(), kCollTreeSource);
  StoreTreeState();
}

// A record written before the shared stream carries the pane's old
// version word over two unmarked blobs.
void CViewPaneCollectionsTree::LoadPaneLayout() {
  // kLayoutVersion replaces the default of 320 as the version word that Read takes for the older
  // form. The child is placed anew only when Load answers true, since the bars may then take up
  // different space.
  if (CViewLayoutStream::Load(CRKWorkspaceManager::MakeSettingsKey(-1, kLayoutKey), GetCommandBars(),
                              m_pPaneManager.get(), kCollTreeSource, kLayoutVersion))
    RecalcLayout();
}

void CViewPaneCollectionsTree::StoreTreeState() {
  // With no tree window nothing is written, so the state stored earlier is kept.
  if (m_pTree && m_pTree->m_hWnd)
    viewparts::StoreTreeState(kTreeStateKey, [this](CRKFile& file) { m_pTree->StoreLayout(file); }, kCollTreeSource);
}

void CViewPaneCollectionsTree::LoadTreeState() {
  // Uses the same key as StoreTreeState, and the tree's LoadLayout must read just what its
  // StoreLayout wrote.
  if (m_pTree && m_pTree->m_hWnd) viewparts::LoadTreeState(kTreeStateKey, [this](CRKFile& file) { m_pTree->LoadLayout(file); });
}
