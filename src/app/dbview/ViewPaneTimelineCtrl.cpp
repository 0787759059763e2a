// CViewPaneTimelineCtrl: the window, its tool bar, the sub-panes, the
// orientation, the window's notifications, the history's storage, loading
// and the stored layouts (see ViewPaneTimelineCtrl.h; the commands are in
// ViewPaneTimelineCtrlCommands.cpp).
#include "src/app/dbview/ViewPaneTimelineCtrl.h"

#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKTimeline.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/dbview/FVTimelineFilter.h"
#include "src/app/dbview/TimelineWnd.h"
#include "src/app/dbview/TimelineWndProps.h"
#include "src/app/dbview/ViewClientParts.h"
#include "src/app/dbview/ViewLayoutStream.h"
#include "src/app/dbview/ViewWndClientBase.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/workspaces/RKViewHistory.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPDockingPane.h"

namespace {

constexpr const char16_t* kTimelinePaneSource = u"ViewPaneTimelineCtrl";
constexpr DWORD kTimelinePaneSubPaneOptions = 5;  // not closeable, not floatable

struct STimelinePaneSubPane {
  int id;
  const char16_t* title;
};

// CreateSubPanes, OnSettingsChanged and OnSubPaneShow all work from this table. A new row needs
// more than an entry here: OnSubPaneShow makes the filter for any id other than the properties
// one, and OnSettingsChanged keeps its own list of icon ids.
constexpr STimelinePaneSubPane kTimelinePaneSubPanes[] = {
    {CViewPaneTimelineCtrl::kPropsPaneId, u"VXR_PANEL_DBCLIENT_TIMELINE_CTRL_PROPS"},
    {CViewPaneTimelineCtrl::kFilterPaneId, u"VXR_PANEL_DBCLIENT_TIMELINE_CTRL_FILTER"},
};

// Null for an id that is not in the table, which OnSubPaneShow uses to ignore panes that are not
// its own. The pointer leads into a constant table and stays valid for the life of the program.
const STimelinePaneSubPane* TimelinePaneSubPane(int nPaneId) {
  for (const STimelinePaneSubPane& row : kTimelinePaneSubPanes)
    if (row.id == nPaneId) return &row;
  return nullptr;
}

// Reports the exception being handled at the moment, so call it only from inside a catch block, as
// Load and OnRefresh do.
void TimelinePaneLogCurrent(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kTimelinePaneSource, u"...");
}

}  // namespace

// The docking, timeline and popup messages are missing here because WindowProc takes them before
// the map is consulted. Commands arrive only after OnCmdMsg has offered them to the timeline
// window and the active sub-pane.
BEGIN_MESSAGE_MAP(CViewPaneTimelineCtrl, CViewPaneBase)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_ERASEBKGND()
ON_COMMAND(CViewPaneTimelineCtrl::eCmdHistoryBack, OnViewHistPrev)
ON_COMMAND(CViewPaneTimelineCtrl::eCmdHistoryForward, OnViewHistNext)
ON_COMMAND(CViewPaneTimelineCtrl::eCmdHistoryClear, OnViewHistClear)
ON_COMMAND_RANGE(CViewPaneTimelineCtrl::eCmdHistoryItemFirst, CViewPaneTimelineCtrl::eCmdHistoryItemLast, OnViewHistItem)
ON_UPDATE_COMMAND_UI(CViewPaneTimelineCtrl::eCmdHistoryBack, OnUpdateViewHistPrev)
ON_UPDATE_COMMAND_UI(CViewPaneTimelineCtrl::eCmdHistoryForward, OnUpdateViewHistNext)
ON_UPDATE_COMMAND_UI(CViewPaneTimelineCtrl::eCmdHistoryClear, OnUpdateViewHistClear)
ON_UPDATE_COMMAND_UI_RANGE(CViewPaneTimelineCtrl::eCmdHistoryItemFirst, CViewPaneTimelineCtrl::eCmdHistoryItemLast,
                           OnUpdateViewHistItem)
ON_COMMAND(CViewPaneTimelineCtrl::eCmdRefresh, OnRefresh)
ON_UPDATE_COMMAND_UI(CViewPaneTimelineCtrl::eCmdRefresh, OnUpdateRefresh)
ON_COMMAND(CViewPaneTimelineCtrl::eCmdAutoStack, OnAutoStack)
ON_UPDATE_COMMAND_UI(CViewPaneTimelineCtrl::eCmdAutoStack, OnUpdateAutoStack)
ON_COMMAND(CViewPaneTimelineCtrl::eCmdRelationRun, OnRelationRun)
ON_UPDATE_COMMAND_UI(CViewPaneTimelineCtrl::eCmdRelationRun, OnUpdateRelationRun)
END_MESSAGE_MAP()

CViewPaneTimelineCtrl::CViewPaneTimelineCtrl(CViewWndClientBase* pClient)
    : CViewPaneBase(pClient),
      m_pPaneManager(std::make_unique<CRKDPManager>()),
      m_pHistory(std::make_unique<CRKViewHistory>()) {
  m_pHistory->SetMaximum(kHistoryMaximum);
}

CViewPaneTimelineCtrl::~CViewPaneTimelineCtrl() {
  // The window goes first, while the members are still alive: its OnDestroy stores the history and
  // so needs m_pHistory. It also has to happen in this destructor, because in the base class's
  // destructor the handlers of this class would no longer be called.
  if (m_hWnd) DestroyWindow();
  m_pHistory.reset();
  // The properties pane was given a plain pointer to the timeline window, so it is released before
  // m_pWindow.
  m_pPropsPane.reset();
  m_pFilterPane.reset();
  m_pWindow.reset();
}

// The number is assigned by Windows at run time and is the same for everyone who registers the
// same name. The static keeps it after the first call. As it is not a compile-time constant it
// cannot be a case label.
UINT CViewPaneTimelineCtrl::NotifyMessage() {
  static const UINT message = ::RegisterWindowMessageW(kNotifyMessageName);
  return message;
}

CString CViewPaneTimelineCtrl::GetIdText(int nNodeId) {
  CString text;
  text.Format(u"%ld", static_cast<LONG>(nNodeId));
  return text;
}

// Null until the filter tab has been shown for the first time, and again after that sub-pane was
// closed, so callers must test the result.
CFVTimelineFilter* CViewPaneTimelineCtrl::GetFilterForm() const {
  return m_pFilterPane ? dynamic_cast<CFVTimelineFilter*>(m_pFilterPane->GetForm()) : nullptr;
}

// ---- the window

int CViewPaneTimelineCtrl::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CViewPaneBase::OnCreate(lpCreateStruct) == -1) return -1;
  CreateCommandBars();
  m_bNeedsLoad = true;
  CreateToolBar();
  // The window first: the properties sub-pane, made as its tab shows,
  // takes the window's nodes.
  m_pWindow = std::make_unique<CTimelineWnd>(CString(kWindowName));
  // The empty rectangle is enough, because RecalcLayout gives the window its place at the end.
  if (!m_pWindow->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kWindowId)) return -1;
  if (!viewparts::InstallClientPaneManager(*m_pPaneManager, this, VXFileWndContainer::kPaneTheme)) return -1;
  CreateSubPanes();
  OnSettingsChanged();
  LoadPaneLayout();
  LoadNodeStates();
  RecalcLayout();
  return 0;
}

void CViewPaneTimelineCtrl::CreateToolBar() {
  viewparts::CreateHistoryToolBar(*this, kToolBarMenu, kToolBarId, eCmdHistoryBack);
}

// Makes only the docking frames with their titles. The windows inside are made by OnSubPaneShow
// when a tab is first shown, so the pane opens without paying for a tab nobody looks at.
void CViewPaneTimelineCtrl::CreateSubPanes() {
  CRKResManager* resources = CRKResManager::Instance();
  for (const STimelinePaneSubPane& row : kTimelinePaneSubPanes) {
    CXTPDockingPane* pane =
        m_pPaneManager->CreatePane(static_cast<UINT>(row.id), CRect(0, 0, 300, 300), xtpPaneDockBottom);
    if (pane && resources) pane->SetTitle(resources->GetString(row.title));
  }
  CXTPDockingPane* props = m_pPaneManager->FindPane(kPropsPaneId);
  CXTPDockingPane* filter = m_pPaneManager->FindPane(kFilterPaneId);
  // Attaching puts both on one tab group. The properties tab is then brought to the front, since
  // it should not depend on which pane was attached last.
  if (props && filter) m_pPaneManager->AttachPane(filter, props);
  if (props) m_pPaneManager->ShowPane(props, FALSE);
}

void CViewPaneTimelineCtrl::RecalcLayout() { viewparts::PlaceBelowBars(*this, m_pWindow.get(), false); }

void CViewPaneTimelineCtrl::OnSize(UINT nType, int cx, int cy) {
  CViewPaneBase::OnSize(nType, cx, cy);
  // A minimized window has no useful size, and judging its shape could move the sub-panes to
  // another side for nothing.
  if (nType != SIZE_MINIMIZED) ApplyShape();
}

// Picks the orientation from the client area. 300 wide by 800 high is vertical and puts the
// sub-panes at the bottom; 800 by 300 is horizontal and puts them on the right. A square counts as
// vertical.
void CViewPaneTimelineCtrl::ApplyShape() {
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  const bool vertical = client.Height() >= client.Width();
  if (m_pWindow && m_pWindow->m_hWnd) m_pWindow->SetVertical(vertical);
  // Docks only when the orientation flips. Doing it at every size change would keep pulling the
  // sub-panes back from where the user has put them.
  if (vertical != m_bVertical) {
    m_bVertical = vertical;
    DockSubPanes(vertical);
  }
  RecalcLayout();
}

// Docking a pane brings it out of the auto-hide strip: the ones that were
// there go back.
void CViewPaneTimelineCtrl::DockSubPanes(bool bVertical) {
  CXTPDockingPane* props = m_pPaneManager->FindPane(kPropsPaneId);
  CXTPDockingPane* filter = m_pPaneManager->FindPane(kFilterPaneId);
  if (!props || !filter) return;
  // Has to be read before the first DockPane call, which changes the very state that is restored
  // at the end.
  const bool propsHidden = props->IsHidden() != FALSE, filterHidden = filter->IsHidden() != FALSE;
  const XTPDockingPaneDirection side = bVertical ? xtpPaneDockBottom : xtpPaneDockRight;
  m_pPaneManager->DockPane(props, side);
  m_pPaneManager->DockPane(filter, side);
  // Each pane was docked by itself, so they are joined into one tab group again.
  m_pPaneManager->AttachPane(filter, props);
  if (propsHidden && !props->IsHidden()) m_pPaneManager->HidePane(props);
  if (filterHidden && !filter->IsHidden()) m_pPaneManager->HidePane(filter);
}

// TRUE tells Windows that the background is dealt with, so nothing is painted beneath the child
// windows, which avoids flicker while sizing.
BOOL CViewPaneTimelineCtrl::OnEraseBkgnd(CDC* pDC) {
  (void)pDC;
  return TRUE;
}

void CViewPaneTimelineCtrl::OnSetFocus(CWnd* pOldWnd) {
  CViewPaneBase::OnSetFocus(pOldWnd);
  if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) app->AppContext().SetContext(kContextId);
  // The pane has no use for the keyboard itself and passes the focus on to the timeline.
  if (m_pWindow && m_pWindow->m_hWnd) m_pWindow->SetFocus();
}

void CViewPaneTimelineCtrl::OnDestroy() {
  // Stored before the base class handles the message. Tree state and layout are not stored here
  // but in OnStoreWorkspaceData.
  StoreHistory();
  CViewPaneBase::OnDestroy();
}

// A chain of ifs rather than a switch, because the timeline's message number is known only at run
// time. Whatever is not taken here goes on to the base class and from there to the message map.
LRESULT CViewPaneTimelineCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == XTPWM_DOCKINGPANE_NOTIFY) return OnDockingPaneNotify(wParam, lParam);
  if (message == CTimelineWnd::NotifyMessage()) return OnTimelineMsg(wParam, lParam);
  if (message == XTPWM_INITCOMMANDSPOPUP) {
    FillHistoryPopup(reinterpret_cast<CXTPPopupBar*>(wParam));
    return 0;
  }
  return CViewPaneBase::WindowProc(message, wParam, lParam);
}

// The timeline window is asked first, then the window in the active sub-pane, and this pane's own
// map last. OnRefresh, for example, runs only if neither of the other two has handled that
// command. A handler added to the timeline for one of these ids would therefore take the command
// away from this pane.
BOOL CViewPaneTimelineCtrl::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (m_pWindow && m_pWindow->m_hWnd && m_pWindow->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CXTPDockingPane* active = m_pPaneManager->GetActivePane();
  if (CWnd* window = active ? active->GetChild() : nullptr;
      window && window->m_hWnd && window->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
    return TRUE;
  return CViewPaneBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- what the pane hears

int CViewPaneTimelineCtrl::OnAppEvent(const SAppEvent& event) {
  CViewPaneBase::OnAppEvent(event);
  // When a node is removed, its history entry goes too, so that going back cannot lead to a node
  // that is gone. Data1 is compared with the number that AddFocusedToHistory stored, the node's
  // id.
  if (event.m_nType == eAppEventEngine && event.m_pEvent && event.m_pEvent->Major() == CRKEngine5::kEventGroup &&
      event.m_pEvent->Minor() == kEventNodeRemoved) {
    for (const CRKViewHistory::SEntry& entry : m_pHistory->GetEntries()) {
      if (entry.m_nNumber != event.m_pEvent->Data1()) continue;
      // Remove gets a copy, because entry refers into the list that is being changed. For the same
      // reason the loop ends right after it: its iterator may no longer be valid.
      m_pHistory->Remove(CRKViewHistory::SEntry(entry));
      StoreHistory();
      break;
    }
  }
  // The parts hear the event after the history has been brought up to date. The two sub-panes may
  // not exist yet.
  if (m_pWindow) m_pWindow->OnAppEvent(event);
  if (m_pPropsPane) m_pPropsPane->OnAppEvent(event);
  if (m_pFilterPane) m_pFilterPane->OnAppEvent(event);
  return 0;
}

// The docking manager of the platform keeps no pictures of its own: the
// strip goes to the pane's command bars under the sub-panes' ids, which
// the tabs name as their icons.
void CViewPaneTimelineCtrl::OnSettingsChanged() {
  static const UINT ids[] = {static_cast<UINT>(kPropsPaneId), static_cast<UINT>(kFilterPaneId)};
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  // Without an application or settings object the pointer is null, and the coloured icons are
  // used.
  const VXProperty* grey = settings ? settings->VXPGetProperty(CAppSettings::ePrefUseGrayscaleIcons) : nullptr;
  CXTPCommandBars* bars = GetCommandBars();
  if (CRKResManager* resources = CRKResManager::Instance(); resources && bars)
    resources->AddImageStrip(bars->GetImageManager(), kIconStrip, grey && grey->GetBool(), ids,
                             static_cast<int>(std::size(ids)));
  for (const STimelinePaneSubPane& row : kTimelinePaneSubPanes)
    if (CXTPDockingPane* pane = m_pPaneManager->FindPane(row.id)) pane->SetIconId(static_cast<UINT>(row.id));
  // Paints at once, children included, and not at the next idle moment. The test is needed because
  // a null handle would make RedrawWindow act on the desktop.
  if (m_hWnd) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CViewPaneTimelineCtrl::SetClientActive(bool bActive) {
  CViewPaneBase::SetClientActive(bActive);
  // The timeline is loaded at the first activation, so a pane that is never looked at costs no
  // loading. Load clears the flag, and later activations find the content in place.
  if (bActive && m_bNeedsLoad) Load();
  if (m_pWindow && m_pWindow->m_hWnd) m_pWindow->SetActive(bActive);
}

// Does nothing until the properties tab has been opened once; OnSubPaneShow calls it again when it
// makes that pane, so the pane does not start empty.
void CViewPaneTimelineCtrl::ShowFocusedInProperties() {
  if (m_pPropsPane && m_pWindow) m_pPropsPane->ShowNode(m_pWindow->GetFocusedNode());
}

void CViewPaneTimelineCtrl::AddFocusedToHistory() {
  const CTimelineWndNode* node = m_pWindow ? m_pWindow->GetFocusedNode() : nullptr;
  // The root is not a place worth returning to and is kept out of the history.
  if (!node || node->m_key.type == CTimelineWndNode::eTypeRoot) return;
  // The id goes in twice, for node 42 as the text "42" and as the number 42. The number is what
  // OnAppEvent looks for when a node is removed.
  m_pHistory->Add(CRKViewHistory::SEntry(GetIdText(node->ID()).GetString(), static_cast<DWORD>(node->ID()), u""));
}

// First brings the properties and the history up to date, then passes the notification on under
// this pane's own message number. SendMessage waits, so the client's answer becomes the answer to
// the timeline.
LRESULT CViewPaneTimelineCtrl::OnTimelineMsg(WPARAM wParam, LPARAM lParam) {
  if (wParam == CTimelineWnd::eNotifySelection || wParam == CTimelineWnd::eNotifyFocus) {
    ShowFocusedInProperties();
    AddFocusedToHistory();
  }
  CViewWndClientBase* client = GetClient();
  if (!client || !client->m_hWnd) return 0;
  return ::SendMessageW(client->m_hWnd, NotifyMessage(), wParam, lParam);
}

// ---- the sub-panes

LRESULT CViewPaneTimelineCtrl::OnDockingPaneNotify(WPARAM wParam, LPARAM lParam) {
  switch (wParam) {
    case XTP_DPN_SHOWWINDOW: return OnSubPaneShow(reinterpret_cast<CXTPDockingPane*>(lParam));
    // Refuses the request to close. A pane that is closed all the same is cleaned up in
    // OnSubPaneAction.
    case XTP_DPN_CLOSEPANE: return XTP_ACTION_NOCLOSE;
    case XTP_DPN_ACTION: return OnSubPaneAction(lParam);
    default: return 0;
  }
}

// Makes the window for a tab when it is shown and has none. It returns 1 on every path, so a
// failure shows only as an empty tab.
LRESULT CViewPaneTimelineCtrl::OnSubPaneShow(CXTPDockingPane* pPane) {
  if (!pPane || (pPane->GetChild() && pPane->GetChild()->m_hWnd)) return 1;
  const STimelinePaneSubPane* row = TimelinePaneSubPane(pPane->GetID());
  if (!row) return 1;
  CRKBusyScope busy(true, true, false);
  CRKPaneBase* made = nullptr;
  if (row->id == kPropsPaneId) {
    if (!m_pPropsPane) m_pPropsPane = std::make_unique<CTimelineWndProps>(GetClient(), m_pWindow.get());
    made = m_pPropsPane.get();
  } else {
    if (!m_pFilterPane) m_pFilterPane = std::make_unique<CViewPaneTimelineFilter>(GetClient());
    made = m_pFilterPane.get();
  }
  // The owner comes first: the filter form finds the window through it
  // while it is made.
  made->SetOwner(this);
  if (!made->m_hWnd && !made->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this,
                                       static_cast<UINT>(row->id))) {
    // Dropping the half-made object leaves the member empty, so the next showing of the tab starts
    // afresh.
    if (row->id == kPropsPaneId)
      m_pPropsPane.reset();
    else
      m_pFilterPane.reset();
    return 1;
  }
  made->SetPane(pPane);
  made->SetOwner(this);
  if (CRKResManager* resources = CRKResManager::Instance()) pPane->SetTitle(resources->GetString(row->title));
  pPane->Attach(made);
  pPane->SetOptions(kTimelinePaneSubPaneOptions);
  if (row->id == kPropsPaneId) {
    // Selections made before this pane existed went past it, so it is given the focused node now.
    ShowFocusedInProperties();
  } else {
    pPane->SetIconId(static_cast<UINT>(kFilterPaneId));
    if (m_hWnd) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
  }
  return 1;
}

LRESULT CViewPaneTimelineCtrl::OnSubPaneAction(LPARAM lParam) {
  auto* action = reinterpret_cast<XTP_DOCKINGPANE_ACTION*>(lParam);
  if (!action || !action->pPane) return 0;
  CXTPDockingPane* pane = action->pPane;
  // The window inside hears of the action while it still exists; for a closed pane it is destroyed
  // just below.
  if (CRKPaneBase* window = CRKPaneBase::PaneOf(pane)) window->OnPaneAction(action);
  if (action->action != xtpPaneActionClosed) return 0;
  if (CWnd* child = pane->GetChild()) {
    // Window, docking pane and object are let go in this order. The child is the object that
    // m_pPropsPane or m_pFilterPane owns, so detaching it after the reset would leave the docking
    // pane with a dangling pointer in between. With the member empty, OnSubPaneShow can make the
    // sub-pane again.
    if (child->m_hWnd) child->DestroyWindow();
    pane->Detach();
  }
  if (pane->GetID() == kPropsPaneId) m_pPropsPane.reset();
  if (pane->GetID() == kFilterPaneId) m_pFilterPane.reset();
  return 1;
}

// ---- loading, the history's storage and the stored layouts

void CViewPaneTimelineCtrl::Load() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CViewPaneTimelineCtrl::Load", __LINE__,
                                  kTimelinePaneSource);
  CWaitCursor wait;
  // Cleared before the work starts, so a load that throws is not tried again at each activation.
  // OnRefresh still loads whenever it is called.
  m_bNeedsLoad = false;
  try {
    if (!m_pWindow || !m_pWindow->m_hWnd) return;
    m_pWindow->Load(false);
    // Comes after the window's Load, since the stored state can be applied only to nodes that
    // exist. The properties follow last, when the focus is settled.
    LoadNodeStates();
    ShowFocusedInProperties();
  } catch (...) {
    TimelinePaneLogCurrent(__LINE__);
  }
}

void CViewPaneTimelineCtrl::OnRefresh() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CViewPaneTimelineCtrl::OnRefresh", __LINE__,
                                  kTimelinePaneSource);
  try {
    // Saves the current state of the tree first, because Load ends by applying the stored one;
    // without this a refresh would bring back an older state. If storing fails, that is logged and
    // the reload goes ahead.
    StoreNodeStates();
  } catch (...) {
    TimelinePaneLogCurrent(__LINE__);
  }
  Load();
}

// Called when the window is destroyed and when an entry is removed. A failure is only logged, so
// neither of them is held up.
void CViewPaneTimelineCtrl::StoreHistory() {
  if (!m_pHistory->Store(kHistoryKey))
    COrvidaApp::LogToProgram(true, u"CViewPaneTimelineCtrl: the timeline history was not stored.", __LINE__,
                             kTimelinePaneSource);
}

void CViewPaneTimelineCtrl::OnStoreWorkspaceData() {
  // The key must be built exactly as in LoadPaneLayout, or the stored layout would not be found
  // again.
  CViewLayoutStream::Store(CRKWorkspaceManager::MakeSettingsKey(-1, kLayoutKey), GetCommandBars(),
                           m_pPaneManager.get(), kTimelinePaneSource);
  StoreNodeStates();
}

void CViewPaneTimelineCtrl::LoadPaneLayout() {
  // The layout may have moved bars and panes, so the timeline is placed anew, but only if
  // something was loaded.
  if (CViewLayoutStream::Load(CRKWorkspaceManager::MakeSettingsKey(-1, kLayoutKey), GetCommandBars(),
                              m_pPaneManager.get(), kTimelinePaneSource))
    RecalcLayout();
}

// Skipped without a live window, so an earlier stored state is not overwritten with nothing.
void CViewPaneTimelineCtrl::StoreNodeStates() {
  if (m_pWindow && m_pWindow->m_hWnd)
    viewparts::StoreTreeState(kStateKey, [this](CRKFile& file) { m_pWindow->StoreState(file); }, kTimelinePaneSource);
}

// Runs in OnCreate and again after each Load. The window's result is ignored on purpose: a state
// that does not load is no reason to stop either of them.
void CViewPaneTimelineCtrl::LoadNodeStates() {
  if (m_pWindow && m_pWindow->m_hWnd)
    viewparts::LoadTreeState(kStateKey, [this](CRKFile& file) { (void)m_pWindow->LoadState(file); });
}
