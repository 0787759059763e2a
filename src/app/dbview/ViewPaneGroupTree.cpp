// CViewPaneGroupTree: the window, its tool bar, the sub-panes, the tree's
// messages, the history, the find and the stored layouts (see
// ViewPaneGroupTree.h).
//
// Pane layout record (per user, the live workspace's key): the shared
// layout stream (ViewLayoutStream.h); an older record carries 0x0140.
//
// Moving through the history goes through CRKViewHistory::Add with the
// entry itself: an entry that is there already becomes current where it
// stands, which is exactly a step back, forward or to a chosen entry.
#include "src/app/dbview/ViewPaneGroupTree.h"

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "base/VXEvent.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/dbview/ViewClientParts.h"
#include "src/app/dbview/ViewLayoutStream.h"
#include "src/app/dbview/ViewPaneGroupTreeBuilder.h"
#include "src/app/dbview/ViewPaneGroupTreeFavs.h"
#include "src/app/dbview/ViewPaneGroupTreeProps.h"
#include "src/app/dbview/ViewPaneGroupTreeFilter.h"
#include "src/app/dbview/ViewWndClientBase.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/filewnd/VXFileWndCommandIds.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/workspaces/RKViewHistory.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPDockingPane.h"
#include "ui/XTPToolBar.h"

namespace {

// Ties a category tree, a tool bar and four docked sub-panes together and passes messages between
// them and the client window. The tree's notification goes through WindowProc to OnTreeCtrlMsg,
// which updates the properties and the history before forwarding it. The docking manager's
// notification goes to OnDockingPaneNotify, which creates sub-panes on demand and tears them down.
// OnCreate sets all this up in a fixed order, and most methods check for the tree's window because
// they can be called before it exists or after it is gone. The tree's focused node is the common
// source for the properties and the history.
constexpr const char16_t* kGroupTreeSource = u"ViewPaneGroupTree";
constexpr DWORD kGroupTreeSubPaneOptions = 5;  // not closeable, not floatable

// One sub-pane: its docking id, which also serves as window id and icon id, and the resource name
// its title is looked up by.
struct SGroupTreeSubPaneRow {
  int id;
  const char16_t* title;
};

// Drives pane creation, titles and icons. A new row also needs its case in SubPaneSlot, GetSubPane
// and MakeSubPane: OnSubPaneShow dereferences the slot of a listed id without a check.
constexpr SGroupTreeSubPaneRow kGroupTreeSubPanes[] = {
    {CViewPaneGroupTree::kPropsPaneId, u"VXR_PANEL_DBCLIENT_GROUP_TREE_PROPS"},
    {CViewPaneGroupTree::kBuilderPaneId, u"VXR_PANEL_DBCLIENT_GROUP_TREE_BUILDER"},
    {CViewPaneGroupTree::kFavsPaneId, u"VXR_PANEL_DBCLIENT_GROUP_TREE_FAVS"},
    {CViewPaneGroupTree::kFilterPaneId, u"VXR_PANEL_DBCLIENT_GROUP_TREE_FILTER"},
};

// Null tells OnSubPaneShow that the docking pane is not one of this window's own.
const SGroupTreeSubPaneRow* GroupTreeSubPaneRow(int nPaneId) {
  for (const SGroupTreeSubPaneRow& row : kGroupTreeSubPanes)
    if (row.id == nPaneId) return &row;
  return nullptr;
}

// Meant for catch blocks, since it records the exception being handled. Without a current log the
// exception is dropped silently.
void GroupTreeLogCurrent(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kGroupTreeSource);
}

// Stays empty when there is no resource manager, so a button made from it then has no caption.
CString GroupTreeCommandText(UINT nCommand) {
  CString text;
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->GetCommandDisplayText(static_cast<LONG>(nCommand), text, true);
  return text;
}

// The tip has its own command id because the entry buttons each have a different id but share the
// help of eCmdHistoryItemFirst. The button is returned so that the caller can start a group at it.
CXTPControl* GroupTreeHistoryButton(CXTPControls* controls, UINT nId, const CString& caption, UINT nTipCommand) {
  CXTPControl* button = controls->Add(xtpControlButton, static_cast<int>(nId));
  button->SetCaption(caption);
  CString tip;
  if (CRKResManager* resources = CRKResManager::Instance()) resources->GetMenuHelp(static_cast<LONG>(nTipCommand), tip);
  button->SetTooltip(tip);
  return button;
}

// The key depends on the id alone, so a category gives the same key on each visit: id 42 gives
// "cat42".
CString GroupTreeHistoryKey(UINT nCategoryId) {
  CString key;
  key.Format(u"cat%u", nCategoryId);
  return key;
}

}  // namespace

BEGIN_MESSAGE_MAP(CViewPaneGroupTree, CViewPaneBase)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_ERASEBKGND()
ON_COMMAND(fwcmd::ID_APP_REFRESH, OnRefresh)
ON_UPDATE_COMMAND_UI(fwcmd::ID_APP_REFRESH, OnUpdateRefresh)
END_MESSAGE_MAP()

CViewPaneGroupTree::CViewPaneGroupTree(CViewWndClientBase* pClient)
    : CViewPaneBase(pClient),
      m_pPaneManager(std::make_unique<CRKDPManager>()),
      m_pHistory(std::make_unique<CRKViewHistory>()) {
  m_pHistory->SetMaximum(kHistoryMaximum);
}

// The window goes first, while this class still handles its messages: OnDestroy then runs and
// stores the history, which must still exist. The tree is deleted after the properties pane
// because that pane was given a raw pointer to it.
CViewPaneGroupTree::~CViewPaneGroupTree() {
  if (m_hWnd) DestroyWindow();
  m_pHistory.reset();
  m_pBuilderPane.reset();
  m_pFavsPane.reset();
  m_pFilterPane.reset();
  m_pPropsPane.reset();
  m_pTree.reset();
}

// Returns the address of the owning pointer, not the pane, so that callers can fill, release or
// reset it. Null for an id that is not a sub-pane's.
std::unique_ptr<CRKPaneBase>* CViewPaneGroupTree::SubPaneSlot(int nPaneId) {
  switch (nPaneId) {
    case kPropsPaneId: return &m_pPropsPane;
    case kBuilderPaneId: return &m_pBuilderPane;
    case kFavsPaneId: return &m_pFavsPane;
    case kFilterPaneId: return &m_pFilterPane;
    default: return nullptr;
  }
}

// The pointer is only lent. It dangles once OnSubPaneAction resets the slot, so look it up again
// instead of keeping it.
CRKPaneBase* CViewPaneGroupTree::GetSubPane(int nPaneId) const {
  switch (nPaneId) {
    case kPropsPaneId: return m_pPropsPane.get();
    case kBuilderPaneId: return m_pBuilderPane.get();
    case kFavsPaneId: return m_pFavsPane.get();
    case kFilterPaneId: return m_pFilterPane.get();
    default: return nullptr;
  }
}

// The caller takes ownership of the new object. The properties pane gets the tree's raw pointer,
// so the tree has to be made before that pane is.
CRKPaneBase* CViewPaneGroupTree::MakeSubPane(int nPaneId) {
  switch (nPaneId) {
    case kPropsPaneId: return new CViewPaneGroupTreeProps(m_pTree.get(), GetClient());
    case kFavsPaneId: return new CViewPaneGroupTreeFavs(GetClient());
    case kFilterPaneId: return new CViewPaneGroupTreeFilter(GetClient());
    case kBuilderPaneId: return new CViewPaneGroupTreeBuilder(GetClient());
    default: return nullptr;
  }
}

// ---- the window

int CViewPaneGroupTree::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  // A result of -1 makes the window's creation fail. The command bars come before CreateToolBar,
  // which adds to them, and the tree before any sub-pane that is built over it.
  if (CViewPaneBase::OnCreate(lpCreateStruct) == -1) return -1;
  CreateCommandBars();
  m_pTree = std::make_unique<CViewPaneGroupTreeCtrl>(CString(kTreeSettingsName));
  if (!m_pTree->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kTreeId)) return -1;
  CreateToolBar();
  if (!m_pPaneManager->InstallDockingPanes(this, TRUE)) return -1;
  // The same theme and switches as the folders tree pane.
  m_pPaneManager->SetTheme(xtpPaneThemeOffice2007);
  m_pPaneManager->SetCustomTheme(new CDPPaintManager());
  m_pPaneManager->SetAlphaDockingContext(TRUE);
  m_pPaneManager->SetShowDockingContextStickers(TRUE);
  m_pPaneManager->SetThemedFloatingFrames(TRUE);
  // The panes must exist before UpdatePaneIcons looks them up by id, and the stored layout is
  // loaded over this default arrangement.
  CreateSubPanes();
  UpdatePaneIcons();
  LoadPaneLayout();
  LoadTreeState();
  m_pHistory->Load(kHistoryKey);
  RecalcLayout();
  return 0;
}

void CViewPaneGroupTree::CreateToolBar() {
  CXTPCommandBars* bars = GetCommandBars();
  CXTPToolBar* bar = bars ? bars->Add(u"Toolbar", xtpBarTop) : nullptr;
  if (!bar) return;
  InitToolBar(bar);
  bar->SetBarID(kToolBarId);
  if (CRKResManager* resources = CRKResManager::Instance()) resources->LoadToolBar(kToolBarMenu, bar);
  bar->EnableDocking(xtpFlagAlignTop | xtpFlagStretched);
  CXTPControls* controls = bar->GetControls();
  CXTPControl* back = controls->FindControl(eCmdHistoryBack);
  // Nothing to do when the menu has no back command or the button is a split button already.
  if (!back || back->GetType() == xtpControlSplitButtonPopup) return;
  // The bar made a plain button from the menu: the same place, caption and
  // help, now with the history's drop-down.
  const int at = controls->IndexOf(back);
  // Read before Remove, since the old control is not to be used afterwards. The index taken above
  // puts the new button in the same place.
  const CString caption = back->GetCaption(), tip = back->GetTooltip(), help = back->GetDescription();
  const BOOL group = back->GetBeginGroup();
  controls->Remove(back);
  CXTPControl* split = controls->Add(xtpControlSplitButtonPopup, eCmdHistoryBack, nullptr, at);
  split->SetCaption(caption);
  split->SetTooltip(tip);
  split->SetDescriptionText(help);
  split->SetBeginGroup(group);
}

// Makes only the docking tabs. Their windows follow in OnSubPaneShow, when the manager first asks
// for one.
void CViewPaneGroupTree::CreateSubPanes() {
  CRKResManager* resources = CRKResManager::Instance();
  for (const SGroupTreeSubPaneRow& row : kGroupTreeSubPanes) {
    CXTPDockingPane* pane =
        m_pPaneManager->CreatePane(static_cast<UINT>(row.id), CRect(0, 0, 300, 300), xtpPaneDockBottom);
    if (pane && resources) pane->SetTitle(resources->GetString(row.title));
  }
  // Properties is the anchor: the other three are attached to it, which makes one tabbed group. It
  // is then shown as the front tab, with FALSE so that it does not take the focus.
  CXTPDockingPane* props = m_pPaneManager->FindPane(kPropsPaneId);
  for (int id : {kBuilderPaneId, kFavsPaneId, kFilterPaneId})
    if (CXTPDockingPane* pane = m_pPaneManager->FindPane(id); pane && props) m_pPaneManager->AttachPane(pane, props);
  if (props) m_pPaneManager->ShowPane(props, FALSE);
}

void CViewPaneGroupTree::RecalcLayout() { viewparts::PlaceBelowBars(*this, m_pTree.get(), false); }

void CViewPaneGroupTree::OnSize(UINT nType, int cx, int cy) {
  CViewPaneBase::OnSize(nType, cx, cy);
  // A minimised window has no useful client area, so the tree keeps its last place.
  if (nType != SIZE_MINIMIZED) RecalcLayout();
}

// The tree and the sub-panes cover the whole client area.
BOOL CViewPaneGroupTree::OnEraseBkgnd(CDC* pDC) {
  (void)pDC;
  return TRUE;
}

void CViewPaneGroupTree::OnSetFocus(CWnd* pOldWnd) {
  CViewPaneBase::OnSetFocus(pOldWnd);
  // The context is set before the focus moves on to the tree.
  if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) app->AppContext().SetContext(kPaneId);
  if (m_pTree && m_pTree->m_hWnd) m_pTree->SetFocus();
}

void CViewPaneGroupTree::OnDestroy() {
  StoreHistory();
  CViewPaneBase::OnDestroy();
}

LRESULT CViewPaneGroupTree::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // These three messages are answered here and never reach the message map; anything else goes to
  // the base class. For the popup message, wParam carries the popup bar to fill.
  if (message == XTPWM_DOCKINGPANE_NOTIFY) return OnDockingPaneNotify(wParam, lParam);
  if (message == CViewPaneGroupTreeCtrl::NotifyMessage()) return OnTreeCtrlMsg(wParam, lParam);
  if (message == XTPWM_INITCOMMANDSPOPUP) {
    FillHistoryPopup(reinterpret_cast<CXTPPopupBar*>(wParam));
    return 0;
  }
  return CViewPaneBase::WindowProc(message, wParam, lParam);
}

BOOL CViewPaneGroupTree::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The first taker wins: the tree, then the active sub-pane, then this pane's own message map.
  // OnRefresh therefore runs only when neither of the first two has handled the command. The
  // window checks matter because a sub-pane may have no window yet.
  if (m_pTree && m_pTree->m_hWnd && m_pTree->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CXTPDockingPane* active = m_pPaneManager->GetActivePane();
  if (CWnd* window = active ? active->GetChild() : nullptr;
      window && window->m_hWnd && window->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
    return TRUE;
  return CViewPaneBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CViewPaneGroupTree::OnRefresh() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 1, u"CViewPaneGroupTree::OnRefresh", __LINE__,
                                  RK_SOURCE_FILE);
  CWaitCursor wait;
  try {
    // Passes true where Load passes false, and unlike Load does not read the stored tree state
    // again afterwards.
    if (m_pTree) m_pTree->Reload(true);
  } catch (...) {
    GroupTreeLogCurrent(__LINE__);
  }
}

void CViewPaneGroupTree::OnUpdateRefresh(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

// ---- what the pane hears

int CViewPaneGroupTree::OnAppEvent(const SAppEvent& event) {
  CViewPaneBase::OnAppEvent(event);
  // The removed category leaves the history before the tree and the sub-panes hear of the event.
  if (event.m_nType == eAppEventEngine && event.m_pEvent &&
      event.m_pEvent->Major() == CRKEngine5::kEventGroup &&
      event.m_pEvent->Minor() == CRKEngine5::eEventGroupRemoved) {
    for (const CRKViewHistory::SEntry& entry : m_pHistory->GetEntries()) {
      if (entry.m_nNumber != event.m_pEvent->Data1()) continue;
      // Remove changes the list being walked, so it gets a copy of the entry and the loop is left
      // right after. At most one entry goes per event.
      m_pHistory->Remove(CRKViewHistory::SEntry(entry));
      StoreHistory();
      break;
    }
  }
  if (m_pTree) m_pTree->OnAppEvent(event);
  // Sub-panes not shown yet, or closed and deleted, are null here and miss the event.
  for (CRKPaneBase* pane : {m_pPropsPane.get(), m_pFilterPane.get(), m_pFavsPane.get(), m_pBuilderPane.get()})
    if (pane) pane->OnAppEvent(event);
  return 0;
}

void CViewPaneGroupTree::OnSettingsChanged() {
  UpdatePaneIcons();
  if (m_hWnd) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CViewPaneGroupTree::SetClientActive(bool bActive) {
  CViewPaneBase::SetClientActive(bActive);
  if (!bActive || !m_pTree || !m_pTree->m_hWnd) return;
  // Setting a timer again under the same id restarts it, so quick switching between views gives
  // one reload or announcement, not several. The pending flag is cleared once the timer is set, so
  // the next activation only announces.
  if (m_pTree->IsReloadPending()) {
    ::SetTimer(m_pTree->m_hWnd, CViewPaneGroupTreeCtrl::eTimerReload, CViewPaneGroupTreeCtrl::kActivateReloadDelay,
               nullptr);
    m_pTree->SetReloadPending(false);
  } else {
    ::SetTimer(m_pTree->m_hWnd, CViewPaneGroupTreeCtrl::eTimerAnnounce, kActivateAnnounceDelay, nullptr);
  }
  // Runs before the node check so that the properties are updated even when nothing is focused.
  ShowFocusedInProperties();
  const CDBGroupTree::NodePtr node = m_pTree->GetFocusedNode();
  if (!node || !node->CategoryId) return;
  AddFocusedToHistory();
  CViewWndClientBase* client = GetClient();
  // Goes straight to the client and not through OnTreeCtrlMsg, which would add to the history a
  // second time.
  if (client && client->m_hWnd) ::SendMessageW(client->m_hWnd, CViewPaneGroupTreeCtrl::NotifyMessage(), 0, 0);
}

// The docking manager of the platform keeps no pictures of its own: the
// strip goes to the pane's command bars under the sub-panes' ids, which
// the tabs name as their icons.
void CViewPaneGroupTree::UpdatePaneIcons() {
  // Seven ids go with the strip, of which the sub-panes use four: 0xF100301, 0xF100304, 0xF100305
  // and 0xF100306.
  static const UINT ids[] = {0xF100301, 0xF100302, 0xF100303, 0xF100304, 0xF100305, 0xF100306, 0xF100307};
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  // Without an application, settings or the property, the coloured icons are used.
  const VXProperty* grey = settings ? settings->VXPGetProperty(CAppSettings::ePrefUseGrayscaleIcons) : nullptr;
  CXTPCommandBars* bars = GetCommandBars();
  if (CRKResManager* resources = CRKResManager::Instance(); resources && bars)
    resources->AddImageStrip(bars->GetImageManager(), kIconStrip, grey && grey->GetBool(), ids,
                             static_cast<int>(std::size(ids)));
  for (const SGroupTreeSubPaneRow& row : kGroupTreeSubPanes)
    if (CXTPDockingPane* pane = m_pPaneManager->FindPane(row.id)) pane->SetIconId(static_cast<UINT>(row.id));
  if (m_hWnd) Invalidate();
}

void CViewPaneGroupTree::ShowFocusedInProperties() {
  // The cast goes sideways from the pane base to the small interface. It gives null, and nothing
  // happens, while the properties pane does not exist. An empty node is passed on when there is no
  // tree or no focus.
  if (auto* props = dynamic_cast<CViewPaneGroupTreeNodeView*>(m_pPropsPane.get()))
    props->ShowNode(m_pTree ? m_pTree->GetFocusedNode() : CDBGroupTree::NodePtr());
}

LRESULT CViewPaneGroupTree::OnTreeCtrlMsg(WPARAM wParam, LPARAM lParam) {
  // Only a wParam of 0 touches the properties and the history; other values are just passed on.
  // The client is called synchronously and its result goes back to the tree.
  if (wParam == 0 && m_pTree) {
    ShowFocusedInProperties();
    AddFocusedToHistory();
  }
  CViewWndClientBase* client = GetClient();
  if (!client || !client->m_hWnd) return 0;
  return ::SendMessageW(client->m_hWnd, CViewPaneGroupTreeCtrl::NotifyMessage(), wParam, lParam);
}

// ---- the sub-panes

LRESULT CViewPaneGroupTree::OnDockingPaneNotify(WPARAM wParam, LPARAM lParam) {
  switch (wParam) {
    case XTP_DPN_SHOWWINDOW: return OnSubPaneShow(reinterpret_cast<CXTPDockingPane*>(lParam));
    // A request to close is refused here; the tear-down hangs on the closed action that arrives as
    // XTP_DPN_ACTION.
    case XTP_DPN_CLOSEPANE: return XTP_ACTION_NOCLOSE;
    case XTP_DPN_ACTION: return OnSubPaneAction(lParam);
    default: return 0;
  }
}

LRESULT CViewPaneGroupTree::OnSubPaneShow(CXTPDockingPane* pPane) {
  // A tab whose window is alive needs nothing. The result is 1 on every path, also for a foreign
  // id or a window that could not be made.
  if (!pPane || (pPane->GetChild() && pPane->GetChild()->m_hWnd)) return 1;
  const SGroupTreeSubPaneRow* row = GroupTreeSubPaneRow(pPane->GetID());
  if (!row) return 1;
  CRKBusyScope busy(true, true, false);
  std::unique_ptr<CRKPaneBase>& slot = *SubPaneSlot(row->id);
  if (!slot || !slot->m_hWnd) {
    // An object left without a window, as the builder is after a close, is taken out of the slot
    // and used again. If CreateEx fails, the object is deleted and the slot stays empty, so the
    // next show starts with a new one.
    std::unique_ptr<CRKPaneBase> made(slot ? slot.release() : MakeSubPane(row->id));
    if (!made || !made->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this,
                                 static_cast<UINT>(row->id)))
      return 1;
    slot = std::move(made);
  }
  slot->SetPane(pPane);
  slot->SetOwner(this);
  if (CRKResManager* resources = CRKResManager::Instance()) pPane->SetTitle(resources->GetString(row->title));
  pPane->Attach(slot.get());
  pPane->SetOptions(kGroupTreeSubPaneOptions);
  // Has to come after the slot is filled, because it finds the pane through m_pPropsPane. A pane
  // made just now has missed the earlier selection messages.
  if (row->id == kPropsPaneId) ShowFocusedInProperties();
  if (auto* filter = dynamic_cast<CViewPaneGroupTreeFilter*>(slot.get())) filter->SetFilterActive(false);
  return 1;
}

// A closed properties, favourites or filter pane goes with its window (the
// next show builds it from scratch); the builder keeps its object.
LRESULT CViewPaneGroupTree::OnSubPaneAction(LPARAM lParam) {
  auto* action = reinterpret_cast<XTP_DOCKINGPANE_ACTION*>(lParam);
  if (!action || !action->pPane) return 0;
  CXTPDockingPane* pane = action->pPane;
  // The sub-pane hears of each action first, while its window still exists.
  if (CRKPaneBase* window = CRKPaneBase::PaneOf(pane)) window->OnPaneAction(action);
  if (action->action != xtpPaneActionClosed) return 0;
  std::unique_ptr<CRKPaneBase>* slot = SubPaneSlot(pane->GetID());
  if (!slot) return 0;
  if (CWnd* child = pane->GetChild()) {
    // The window is destroyed before the docking pane lets go of it, and the object is deleted
    // last, by the reset below.
    if (child->m_hWnd) child->DestroyWindow();
    pane->Detach();
  }
  if (pane->GetID() == kBuilderPaneId) return 0;
  slot->reset();
  return 1;
}

// ---- history and find

void CViewPaneGroupTree::AddFocusedToHistory() {
  const CDBGroupTree::NodePtr node = m_pTree ? m_pTree->GetFocusedNode() : CDBGroupTree::NodePtr();
  // No focus, or a node without a category id, leaves the history as it is.
  if (!node || !node->CategoryId) return;
  m_pHistory->Add(CRKViewHistory::SEntry(GroupTreeHistoryKey(node->CategoryId).GetString(), node->CategoryId, u""));
}

void CViewPaneGroupTree::GotoCategory(UINT nCategoryId) {
  if (!m_pTree || !m_pTree->m_hWnd) return;
  // The category being left is noted first, so that a step back can return to it.
  AddFocusedToHistory();
  m_pTree->SelectGroups({nCategoryId});
}

void CViewPaneGroupTree::GoToHistoryEntry(int nIndex) {
  const auto& entries = m_pHistory->GetEntries();
  if (nIndex < 0 || nIndex >= static_cast<int>(entries.size())) return;
  // A copy, because Add works on the list this entry lives in.
  const CRKViewHistory::SEntry entry = entries[static_cast<size_t>(nIndex)];
  m_pHistory->Add(entry);
  // The entry becomes current even when there is no tree window to select in.
  if (m_pTree && m_pTree->m_hWnd && entry.m_nNumber) m_pTree->SelectGroups({static_cast<UINT>(entry.m_nNumber)});
}

bool CViewPaneGroupTree::HistoryBack() {
  CRKViewHistory::SEntry entry;
  if (!m_pHistory->Back(entry)) {
    ::MessageBeep(MB_OK);
    return false;
  }
  // The target is read from the current index after Back has run; the entry filled in by Back is
  // not used.
  GoToHistoryEntry(m_pHistory->GetCurrentIndex());
  return true;
}

bool CViewPaneGroupTree::HistoryForward() {
  const int current = m_pHistory->GetCurrentIndex();
  // Newer entries have lower indexes, so forward means one less: from 3 it goes to 2. At 0, or
  // with no current entry, there is no step and, unlike back, no beep.
  if (m_pHistory->GetEntries().empty() || current < 1) return false;
  GoToHistoryEntry(current - 1);
  return true;
}

void CViewPaneGroupTree::ClearHistory() {
  while (!m_pHistory->GetEntries().empty()) m_pHistory->Remove(CRKViewHistory::SEntry(m_pHistory->GetEntries().front()));
  // Storing the empty list keeps the old entries from returning at the next load.
  StoreHistory();
}

void CViewPaneGroupTree::StoreHistory() {
  // A failure is only logged; the callers carry on and the history in memory is unchanged.
  if (!m_pHistory->Store(kHistoryKey))
    COrvidaApp::LogToProgram(true, u"CViewPaneGroupTree: the category history was not stored.", __LINE__,
                             kGroupTreeSource);
}

// An entry whose category is gone is left out; the ones after it keep the
// id of their own position, so each button goes to its own entry.
void CViewPaneGroupTree::FillHistoryPopup(CXTPPopupBar* pPopup) {
  if (!pPopup) return;
  try {
    auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
    if (const CAppSettings* settings = app ? app->GetAppSettings() : nullptr)
      pPopup->SetIconSize(settings->GetMenuIconSize());
    CXTPControls* controls = pPopup->GetControls();
    // Emptied first, so that filling the same popup again does not pile up buttons.
    controls->RemoveAll();
    for (UINT command : {UINT(eCmdHistoryBack), UINT(eCmdHistoryForward)})
      GroupTreeHistoryButton(controls, command, GroupTreeCommandText(command), command);
    CRKEngine5* engine = app ? app->GetEngine() : nullptr;
    const auto& entries = m_pHistory->GetEntries();
    bool first = true;
    // Stops where the range of item ids ends, so a longer history cannot run into other commands.
    for (size_t i = 0; i < entries.size() && i <= eCmdHistoryItemLast - eCmdHistoryItemFirst; ++i) {
      CString name;
      // With three entries of which the middle one has no name, the buttons get
      // eCmdHistoryItemFirst and eCmdHistoryItemFirst + 2. Without an engine no entry is listed,
      // only back, forward and clear.
      if (!engine || engine->GetFullGroupName(entries[i].m_nNumber, name) != CRKResManager::kErrorSuccess) continue;
      CXTPControl* button =
          GroupTreeHistoryButton(controls, eCmdHistoryItemFirst + static_cast<UINT>(i), name, eCmdHistoryItemFirst);
      // The flag falls only once a button is really added, so the separator stands before the
      // first visible entry even if earlier ones were left out.
      if (first) button->SetBeginGroup(TRUE);
      first = false;
    }
    GroupTreeHistoryButton(controls, eCmdHistoryClear, GroupTreeCommandText(eCmdHistoryClear), eCmdHistoryClear)
        ->SetBeginGroup(TRUE);
  } catch (...) {
    GroupTreeLogCurrent(__LINE__);
  }
}

void CViewPaneGroupTree::FindAndSelect(const CString& strText, bool bDown) {
  if (!m_pTree || !m_pTree->m_hWnd) return;
  const HTREEITEM item = m_pTree->FindNext(strText.GetString(), bDown, false, false);
  if (!item) {
    ::MessageBeep(MB_OK);
    return;
  }
  // The old selection is dropped only after a hit, so a search without a result leaves it alone.
  m_pTree->SelectAll(FALSE);
  m_pTree->SelectItem(item);
  m_pTree->EnsureVisible(item);
}

// ---- loading and the stored layouts

void CViewPaneGroupTree::Load() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 1, u"CViewPaneGroupTree::Load", __LINE__, RK_SOURCE_FILE);
  CRKBusyScope busy(true, true, false);
  try {
    if (m_pTree) m_pTree->Reload(false);
    // Comes after the reload, as the stored state applies to the loaded tree. Both calls share one
    // try block, so a reload that throws also skips the state.
    LoadTreeState();
  } catch (...) {
    GroupTreeLogCurrent(__LINE__);
  }
}

void CViewPaneGroupTree::OnStoreWorkspaceData() {
  // LoadPaneLayout must build its key from the same arguments, or the stored layout is not found.
  CViewLayoutStream::Store(CRKWorkspaceManager::MakeSettingsKey(-1, kLayoutKey), GetCommandBars(),
                           m_pPaneManager.get(), kGroupTreeSource);
  StoreTreeState();
}

// A record written before the shared stream carries the pane's old
// version word over two unmarked blobs.
void CViewPaneGroupTree::LoadPaneLayout() {
  // The tree is placed again only when a layout was loaded, since that can move the bars it sits
  // under.
  if (CViewLayoutStream::Load(CRKWorkspaceManager::MakeSettingsKey(-1, kLayoutKey), GetCommandBars(),
                              m_pPaneManager.get(), kGroupTreeSource, kLayoutVersion))
    RecalcLayout();
}

void CViewPaneGroupTree::StoreTreeState() {
  // Without a tree window nothing is written, so the record stored earlier stays.
  if (m_pTree && m_pTree->m_hWnd)
    viewparts::StoreTreeState(kTreeStateKey, [this](CRKFile& file) { m_pTree->StoreLayout(file); }, kGroupTreeSource);
}

void CViewPaneGroupTree::LoadTreeState() {
  // Called from OnCreate and again from Load, after the tree has been filled.
  if (m_pTree && m_pTree->m_hWnd) viewparts::LoadTreeState(kTreeStateKey, [this](CRKFile& file) { m_pTree->LoadLayout(file); });
}
