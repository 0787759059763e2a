// CViewPaneFoldersTree: the window, its sub-panes, the tree's messages,
// the filter and find, and the stored layouts (see ViewPaneFoldersTree.h).
//
// Pane layout record (per user, the live workspace's key):
//   version      WORD, 0x0500 (not compared)
//   commandBars  VXBlob: the pane's command bars (empty when not produced)
//   docking      VXBlob: the sub-panes' arrangement (likewise)
#include "src/app/dbview/ViewPaneFoldersTree.h"

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "base/VXProperty.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/dbview/DBTreeWnd.h"
#include "src/app/dbview/DBTreeWndTreeCtrl.h"
#include "src/app/dbview/TreeFilter.h"
#include "src/app/dbview/ViewClientParts.h"
#include "src/app/dbview/ViewPaneFoldersTreeFavs.h"
#include "src/app/dbview/ViewPaneFoldersTreeFilter.h"
#include "src/app/dbview/ViewPaneFoldersTreeProps.h"
#include "src/app/dbview/ViewWndClientBase.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/filewnd/VXFileWndCommandIds.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPDockingPane.h"

namespace {

constexpr const char16_t* kFoldersTreeSource = u"ViewPaneFoldersTree";
constexpr UINT kFoldersTreeGrowth = 4096;
constexpr DWORD kFoldersTreeSubPaneOptions = 5;  // not closeable, not floatable

// Meant to be called from inside a catch block, because the log records the exception being
// handled at that moment. With no current log the exception is dropped without a trace.
void FoldersTreeLogCurrent(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kFoldersTreeSource);
}

// The tree's view state is read through this store, which belongs to the database; the pane layout
// goes through VXSettingsStore::Instance() instead. The two records must not be swapped between
// the stores, or folder ids of one database would be applied to another.
VXSettingsStore* FoldersTreeDatabaseStore() { return VXSettingsStore::DBIDInstance(); }

}  // namespace

// Ties a sub-pane id to the resource key of its tab title. The same ids also appear in
// SubPaneSlot, GetSubPane, MakeSubPane and the loops over the panes, so a new sub-pane has to be
// added to each of them.
struct CViewPaneFoldersTree::SSubPaneRow {
  int id;
  const char16_t* title;
};

namespace {

constexpr const char16_t* kFoldersTreePropsTitle = u"VXR_PANEL_DBCLIENT_FOLDERS_TREE_PROPS";
constexpr const char16_t* kFoldersTreeFavsTitle = u"VXR_PANEL_DBCLIENT_FOLDERS_TREE_FAVS";
constexpr const char16_t* kFoldersTreeFilterTitle = u"VXR_PANEL_DBCLIENT_FOLDERS_TREE_FILTER";

}  // namespace

// Two messages are missing here on purpose of the dispatch: the docking manager's notification and
// the tree's registered message are taken in WindowProc, before this map is looked at.
BEGIN_MESSAGE_MAP(CViewPaneFoldersTree, CViewPaneBase)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_ERASEBKGND()
ON_COMMAND(fwcmd::ID_APP_REFRESH, OnRefresh)
ON_UPDATE_COMMAND_UI(fwcmd::ID_APP_REFRESH, OnUpdateRefresh)
END_MESSAGE_MAP()

CViewPaneFoldersTree::CViewPaneFoldersTree(CViewWndClientBase* pClient)
    : CViewPaneBase(pClient), m_pPaneManager(std::make_unique<CRKDPManager>()) {}

// The window goes first, while this object is still a complete CViewPaneFoldersTree and its
// children still exist to receive their destroy messages. The properties pane was given the raw
// tree pointer in MakeSubPane, so it must be deleted before m_pTreeWnd. The manager is left to the
// member destructors and goes last.
CViewPaneFoldersTree::~CViewPaneFoldersTree() {
  if (m_hWnd) DestroyWindow();
  m_pSavedLayout.reset();
  m_pFilterPane.reset();
  m_pFavsPane.reset();
  m_pPropsPane.reset();
  m_pTreeWnd.reset();
}

// Null for an id without a tab: kFilterActiveIconId, for example, is only a picture.
// CreateSubPanes uses the result untested, which holds because the three ids it passes all have a
// row.
const CViewPaneFoldersTree::SSubPaneRow* CViewPaneFoldersTree::SubPaneRow(int nPaneId) {
  static const SSubPaneRow rows[] = {
      {kPropsPaneId, kFoldersTreePropsTitle},
      {kFavsPaneId, kFoldersTreeFavsTitle},
      {kFilterPaneId, kFoldersTreeFilterTitle},
  };
  for (const SSubPaneRow& row : rows)
    if (row.id == nPaneId) return &row;
  return nullptr;
}

// Returns the address of the owning pointer, not the window, so that OnSubPaneShow can fill it and
// OnSubPaneAction can empty it. OnSubPaneShow dereferences the answer once SubPaneRow has found a
// row, so every id in that table needs a case here.
std::unique_ptr<CRKPaneBase>* CViewPaneFoldersTree::SubPaneSlot(int nPaneId) {
  switch (nPaneId) {
    case kPropsPaneId: return &m_pPropsPane;
    case kFavsPaneId: return &m_pFavsPane;
    case kFilterPaneId: return &m_pFilterPane;
    default: return nullptr;
  }
}

// The pointer is borrowed: it dangles once OnSubPaneAction has handled the closing of that pane,
// so callers should ask again rather than keep it.
CRKPaneBase* CViewPaneFoldersTree::GetSubPane(int nPaneId) const {
  switch (nPaneId) {
    case kPropsPaneId: return m_pPropsPane.get();
    case kFavsPaneId: return m_pFavsPane.get();
    case kFilterPaneId: return m_pFilterPane.get();
    default: return nullptr;
  }
}

// The properties and favourites windows come with their own classes;
// until then their tabs stay empty.
CRKPaneBase* CViewPaneFoldersTree::MakeSubPane(int nPaneId) {
  switch (nPaneId) {
    case kFilterPaneId: return new CViewPaneFoldersTreeFilter(GetClient());
    case kFavsPaneId: return new CViewPaneFoldersTreeFavs(GetClient());
    // Takes the tree window as a raw pointer. OnCreate makes the tree before any sub-pane can be
    // shown, so it is set by the time this runs.
    case kPropsPaneId: return new CViewPaneFoldersTreeProps(m_pTreeWnd.get(), GetClient());
    default: return nullptr;
  }
}

// ---- the window

int CViewPaneFoldersTree::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  // An answer of -1 from WM_CREATE makes Windows destroy the new window, so each failed step below
  // ends the creation of the whole pane.
  if (CViewPaneBase::OnCreate(lpCreateStruct) == -1) return -1;
  m_pTreeWnd = std::make_unique<CDBTreeWnd>(CString(kTreeSettingsName));
  // Created with an empty rectangle; RecalcLayout at the end of OnCreate gives it its place.
  if (!m_pTreeWnd->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kTreeWndId)) return -1;
  if (!m_pPaneManager->InstallDockingPanes(this, TRUE)) return -1;
  m_pPaneManager->SetTheme(xtpPaneThemeOffice2007);
  m_pPaneManager->SetCustomTheme(new CDPPaintManager());
  m_pPaneManager->SetAlphaDockingContext(TRUE);
  m_pPaneManager->SetShowDockingContextStickers(TRUE);
  m_pPaneManager->SetThemedFloatingFrames(TRUE);
  // The order from here on matters: UpdatePaneIcons looks the panes up by id, and the stored
  // arrangement is applied to panes that already exist. The tree state comes after the layout and
  // needs only the tree window.
  CreateSubPanes();
  UpdatePaneIcons();
  LoadPaneLayout();
  LoadTreeState();
  RecalcLayout();
  return 0;
}

void CViewPaneFoldersTree::CreateSubPanes() {
  CRKResManager* resources = CRKResManager::Instance();
  // Only the docking panes are made here, without content. Their windows follow in OnSubPaneShow,
  // when the manager reports that a tab is being shown.
  for (int id : {kPropsPaneId, kFavsPaneId, kFilterPaneId}) {
    CXTPDockingPane* pane = m_pPaneManager->CreatePane(static_cast<UINT>(id), CRect(0, 0, 300, 300), xtpPaneDockBottom);
    if (pane && resources) pane->SetTitle(resources->GetString(SubPaneRow(id)->title));
  }
  // The filter and favourites panes are attached to the properties pane, which turns three panes
  // docked at the bottom into one group of tabs. If the properties pane is not found, the others
  // stay docked separately.
  CXTPDockingPane* props = m_pPaneManager->FindPane(kPropsPaneId);
  for (int id : {kFilterPaneId, kFavsPaneId})
    if (CXTPDockingPane* pane = m_pPaneManager->FindPane(id); pane && props) m_pPaneManager->AttachPane(pane, props);
  m_pPaneManager->ShowNextPane(nullptr, true);
}

void CViewPaneFoldersTree::RecalcLayout() { viewparts::PlaceBelowBars(*this, m_pTreeWnd.get(), false); }

void CViewPaneFoldersTree::OnSize(UINT nType, int cx, int cy) {
  CViewPaneBase::OnSize(nType, cx, cy);
  // A minimised window has no useful client area, so the tree keeps its last position until the
  // window is restored.
  if (nType != SIZE_MINIMIZED) RecalcLayout();
}

// The tree and the sub-panes cover the whole client area.
BOOL CViewPaneFoldersTree::OnEraseBkgnd(CDC* pDC) {
  (void)pDC;
  // A nonzero answer tells Windows the background is done, so no brush is painted that the
  // children would cover a moment later with a flicker.
  return TRUE;
}

// The application context is set to this pane before the focus moves on to the tree, so anything
// the tree does on gaining focus comes after it.
void CViewPaneFoldersTree::OnSetFocus(CWnd* pOldWnd) {
  CViewPaneBase::OnSetFocus(pOldWnd);
  if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) app->AppContext().SetContext(kPaneId);
  if (m_pTreeWnd && m_pTreeWnd->m_hWnd) m_pTreeWnd->SetFocus();
}

// The tree's message number is obtained by a call, so it is compared here and not listed as a
// switch case. Everything else goes on to the base and the message map.
LRESULT CViewPaneFoldersTree::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == XTPWM_DOCKINGPANE_NOTIFY) return OnDockingPaneNotify(wParam, lParam);
  if (message == OrvidaRegisteredMessage(EOrvidaMessage::eCDBTreeWndMsg)) return OnTreeWndMsg(wParam, lParam);
  return CViewPaneBase::WindowProc(message, wParam, lParam);
}

// The tree's commands and the focused sub-pane's work while the pane is
// in its client.
BOOL CViewPaneFoldersTree::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The first taker wins: tree, then the active sub-pane, then this pane. A command that both the
  // tree and a sub-pane handle therefore goes to the tree.
  if (m_pTreeWnd && m_pTreeWnd->m_hWnd && m_pTreeWnd->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CXTPDockingPane* active = m_pPaneManager->GetActivePane();
  // A tab that has not been shown yet has no child window, hence the null test before the handle
  // test.
  if (CWnd* window = active ? active->GetChild() : nullptr;
      window && window->m_hWnd && window->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
    return TRUE;
  return CViewPaneBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CViewPaneFoldersTree::OnRefresh() {
  // Stored first because Load refreshes the tree and then reads this record back; without it,
  // whatever was expanded or selected since the last store would be lost. Under an active filter
  // nothing is stored and Load applies the earlier record.
  StoreTreeState();
  Load();
}

void CViewPaneFoldersTree::OnUpdateRefresh(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

// ---- what the pane hears

int CViewPaneFoldersTree::OnAppEvent(const SAppEvent& event) {
  CViewPaneBase::OnAppEvent(event);
  if (m_pTreeWnd) m_pTreeWnd->OnAppEvent(event);
  // A sub-pane not made yet misses the event without harm to its content: it fetches its data when
  // it is created or first shown, as the favourites do in OnCreate.
  for (CRKPaneBase* pane : {m_pPropsPane.get(), m_pFavsPane.get(), m_pFilterPane.get()})
    if (pane) pane->OnAppEvent(event);
  return 0;
}

void CViewPaneFoldersTree::OnSettingsChanged() {
  // The greyscale preference may be among the changed settings, so the pictures are loaded again
  // before the repaint.
  UpdatePaneIcons();
  if (m_hWnd) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CViewPaneFoldersTree::SetClientActive(bool bActive) {
  CViewPaneBase::SetClientActive(bActive);
  if (m_pTreeWnd) m_pTreeWnd->SetActive(bActive);
}

// The docking manager of the platform keeps no pictures of its own: the
// strip goes to the pane's command bars under the sub-panes' ids, which
// the tabs name as their icons.
void CViewPaneFoldersTree::UpdatePaneIcons() {
  // The order pairs each id with a picture of the strip, and the count passed below must match the
  // array. The fourth id is a picture without a pane, which is why the loop at the end names only
  // three.
  static const UINT ids[] = {kPropsPaneId, kFavsPaneId, kFilterPaneId, kFilterActiveIconId};
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  // Without an application, settings or the property itself the icons stay in colour.
  const VXProperty* grey = settings ? settings->VXPGetProperty(CAppSettings::ePrefUseGrayscaleIcons) : nullptr;
  CXTPCommandBars* bars = GetCommandBars();
  if (CRKResManager* resources = CRKResManager::Instance(); resources && bars)
    resources->AddImageStrip(bars->GetImageManager(), kIconStrip, grey && grey->GetBool(), ids, 4);
  for (int id : {kPropsPaneId, kFavsPaneId, kFilterPaneId})
    if (CXTPDockingPane* pane = m_pPaneManager->FindPane(id)) pane->SetIconId(static_cast<UINT>(id));
  if (m_hWnd) Invalidate();
}

LRESULT CViewPaneFoldersTree::OnTreeWndMsg(WPARAM wParam, LPARAM lParam) {
  // A new selection goes to the properties pane first and then to the client. The value 6 is
  // passed on to the client unchanged; any other value ends here.
  if (wParam == CDBTreeWnd::kMsgSelectionChanged) {
    if (!m_pTreeWnd) return 0;
    const CDBFolderTree::NodePtr node = m_pTreeWnd->GetFocusedNode();
    // The cast gives null while the properties tab has not been shown. A null node is passed on
    // too and means that nothing is focused.
    if (auto* props = dynamic_cast<CViewPaneFoldersTreeNodeView*>(m_pPropsPane.get())) props->ShowNode(node);
    // A selection made by hand while a filter is active is the one restored
    // afterwards; one made by the find is not.
    CDBTreeWndTreeCtrl* tree = m_pTreeWnd->GetTree();
    // Example: a filter starts on folder 7 and the find selects folder 12. Its item equals
    // m_hLastFoundItem, so 7 stays saved. A click on folder 30 gives a different item, 30 is
    // saved, and ApplyFilter returns there when the filter ends.
    if (node && tree && tree->FindItemByNode(node) != m_hLastFoundItem) m_nSavedFolderId = node->FolderId;
  } else if (wParam != 6) {
    return 0;
  }
  CViewWndClientBase* client = GetClient();
  // Sent, not posted, so the client has dealt with the message before the tree goes on. The handle
  // test covers a client whose window is not there.
  if (client && client->m_hWnd)
    ::SendMessageW(client->m_hWnd, OrvidaRegisteredMessage(EOrvidaMessage::eCDBTreeWndMsg), wParam, lParam);
  return 0;
}

// ---- the sub-panes

LRESULT CViewPaneFoldersTree::OnDockingPaneNotify(WPARAM wParam, LPARAM lParam) {
  switch (wParam) {
    case XTP_DPN_SHOWWINDOW: return OnSubPaneShow(reinterpret_cast<CXTPDockingPane*>(lParam));
    // Refuses the close request. The closed action in OnSubPaneAction is therefore for panes the
    // manager closes itself.
    case XTP_DPN_CLOSEPANE: return XTP_ACTION_NOCLOSE;
    case XTP_DPN_ACTION: return OnSubPaneAction(lParam);
    default: return 0;
  }
}

LRESULT CViewPaneFoldersTree::OnSubPaneShow(CXTPDockingPane* pPane) {
  // A pane that already has a child was set up by an earlier notification, and doing it again
  // would attach the window twice.
  if (!pPane || pPane->GetChild()) return 1;
  const SSubPaneRow* row = SubPaneRow(pPane->GetID());
  if (!row) return 1;
  CRKBusyScope busy(true, true, false);
  std::unique_ptr<CRKPaneBase>& slot = *SubPaneSlot(row->id);
  // An existing window is attached again rather than replaced, so its state survives if only the
  // docking pane is new.
  if (!slot) {
    std::unique_ptr<CRKPaneBase> made(MakeSubPane(row->id));
    if (!made || !made->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this,
                                 static_cast<UINT>(row->id)))
      return 1;
    // The slot takes the window only once CreateEx has succeeded. A failure deletes the object
    // with its unique_ptr and leaves the slot empty, so the next show tries again.
    slot = std::move(made);
  }
  slot->SetPane(pPane);
  // The favourites pane finds its way back to this pane by climbing the owner chain in TreePane,
  // whatever parent the docking manager gives it.
  slot->SetOwner(this);
  if (CRKResManager* resources = CRKResManager::Instance()) pPane->SetTitle(resources->GetString(row->title));
  pPane->Attach(slot.get());
  pPane->SetOptions(kFoldersTreeSubPaneOptions);
  // A properties window made just now has heard none of the earlier selection messages, so it is
  // handed the focused node here.
  if (auto* props = dynamic_cast<CViewPaneFoldersTreeNodeView*>(m_pPropsPane.get()); props && row->id == kPropsPaneId)
    props->ShowNode(m_pTreeWnd ? m_pTreeWnd->GetFocusedNode() : CDBFolderTree::NodePtr());
  if (auto* filter = dynamic_cast<CViewPaneFoldersTreeFilterView*>(m_pFilterPane.get());
      filter && row->id == kFilterPaneId)
    filter->SetFilterActive(false);
  return 1;
}

// A sub-pane the manager closed goes with its window: the next show builds
// it from scratch.
LRESULT CViewPaneFoldersTree::OnSubPaneAction(LPARAM lParam) {
  auto* action = reinterpret_cast<XTP_DOCKINGPANE_ACTION*>(lParam);
  if (!action || !action->pPane) return 0;
  CXTPDockingPane* pane = action->pPane;
  // The sub-pane hears of the action before anything is destroyed, so it can still use its window.
  if (CRKPaneBase* window = CRKPaneBase::PaneOf(pane)) window->OnPaneAction(action);
  if (action->action != xtpPaneActionClosed) return 0;
  std::unique_ptr<CRKPaneBase>* slot = SubPaneSlot(pane->GetID());
  if (!slot) return 0;
  // The window is destroyed and detached before the slot is reset. The C++ object has to outlive
  // its window, and the docking pane must not keep a child that is about to be deleted.
  if (CWnd* child = pane->GetChild()) {
    if (child->m_hWnd) child->DestroyWindow();
    pane->Detach();
  }
  slot->reset();
  return 1;
}

// ---- filter and find

bool CViewPaneFoldersTree::TreeFiltered() const {
  CDBTreeWndTreeCtrl* tree = m_pTreeWnd ? m_pTreeWnd->GetTree() : nullptr;
  return tree && tree->Filter().IsActive();
}

void CViewPaneFoldersTree::ApplyFilter(const STreeFilter* pFilter) {
  if (!m_pTreeWnd) return;
  CWaitCursor wait;
  CRKBusyScope busy(true, true, false);
  const CDBFolderTree::NodePtr focused = m_pTreeWnd->GetFocusedNode();
  const UINT current = focused ? focused->FolderId : 0;
  // Only text makes the filter count as filtering here. A filter with flags alone still goes to
  // SetFilter, but it saves no layout, and it restores one if a text filter was active before.
  const bool filtering = pFilter && !pFilter->m_strText.IsEmpty();
  // Saved once per run of filtering. Typing \"a\", \"ab\", \"abc\" makes three calls, but only the
  // first stores the layout; a later one would store the already filtered tree.
  if (filtering && !m_pSavedLayout) {
    m_nSavedFolderId = current;
    m_pSavedLayout = std::make_unique<CRKMemFile>(false, kFoldersTreeGrowth, kFoldersTreeGrowth);
    m_pTreeWnd->StoreLayout(*m_pSavedLayout);
    // LoadLayout reads from the current position, so the file is set back to its start now.
    m_pSavedLayout->Rewind();
  }
  // Stands between saving and restoring: the layout has to be taken from the unfiltered tree and
  // put back into the unfiltered tree.
  m_pTreeWnd->SetFilter(pFilter);
  if (filtering) {
    FindAndSelect(pFilter->m_strText, true);
  } else if (m_pSavedLayout) {
    m_pTreeWnd->LoadLayout(*m_pSavedLayout);
    m_pSavedLayout.reset();
    // Comes after the restored layout, so that a folder picked by hand during filtering wins over
    // the one focused before. Zero means that there is no folder to return to.
    if (m_nSavedFolderId) {
      m_pTreeWnd->GoToFolder(m_nSavedFolderId);
      m_nSavedFolderId = 0;
    }
  }
  if (auto* filter = dynamic_cast<CViewPaneFoldersTreeFilterView*>(m_pFilterPane.get()))
    filter->SetFilterActive(pFilter != nullptr);
}

void CViewPaneFoldersTree::FindAndSelect(const CString& strText, bool bForward) {
  CDBTreeWndTreeCtrl* tree = m_pTreeWnd ? m_pTreeWnd->GetTree() : nullptr;
  if (!tree || !tree->m_hWnd) return;
  // A changed text forgets the last hit, so the search starts at the caret item itself. Going from
  // \"ho\" to \"hol\" can thus stay on \"Holiday\" instead of jumping past it.
  if (strText != m_strLastFindText) m_hLastFoundItem = nullptr;
  m_strLastFindText = strText;
  HTREEITEM start = tree->GetSelectedItem();
  if (start && start == m_hLastFoundItem)
    start = bForward ? tree->CXTPTreeBase::GetNextItem(start) : tree->CXTPTreeBase::GetPrevItem(start);
  const HTREEITEM item = tree->FindItem(strText.GetString(), FALSE, bForward ? TRUE : FALSE, FALSE, start);
  // Set before the item is selected, because OnTreeWndMsg compares the new selection with it to
  // tell a find from a choice made by hand.
  m_hLastFoundItem = item;
  if (!item) {
    ::MessageBeep(MB_OK);
    return;
  }
  // Clears a multiple selection first, so that the found item is the only one selected.
  tree->SelectAll(FALSE);
  tree->SelectItem(item);
  tree->EnsureVisible(item);
}

// ---- loading and the stored layouts

void CViewPaneFoldersTree::Load() {
  CRKBusyScope busy(true, true, false);
  try {
    // The refresh comes first, since the stored state can only be applied to items that exist. If
    // it throws, the state is not loaded either.
    if (m_pTreeWnd) m_pTreeWnd->Refresh();
    LoadTreeState();
  } catch (...) {
    FoldersTreeLogCurrent(__LINE__);
  }
}

void CViewPaneFoldersTree::OnStoreWorkspaceData() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 1, u"CViewPaneFoldersTree::OnStoreWorkspaceData", __LINE__,
                                  RK_SOURCE_FILE);
  try {
    VXBlob commandBars, docking;
    // An empty blob keeps the record at three fields, so the docking blob is still read from the
    // right place when the bars gave nothing.
    if (!CRKWorkspaceManager::StoreLayout(GetCommandBars(), commandBars)) commandBars.Create(0);
    if (!CRKWorkspaceManager::StoreLayout(m_pPaneManager.get(), docking)) docking.Create(0);
    CRKMemFile file(false, kFoldersTreeGrowth, kFoldersTreeGrowth);
    // LoadPaneLayout reads these fields in the same order and with the same types; change both
    // together.
    file << kLayoutVersion << commandBars << docking;
    file.Rewind();
    if (!VXSettingsStore::Instance()->SetFileU(CRKWorkspaceManager::MakeSettingsKey(-1, kLayoutKey), &file))
      COrvidaApp::LogToProgram(true, u"CViewPaneFoldersTree: the pane layout was not stored.", __LINE__,
                               kFoldersTreeSource);
  } catch (...) {
    FoldersTreeLogCurrent(__LINE__);
  }
  // Outside the try block, so that a failure with the pane layout does not keep the tree state
  // from being stored.
  StoreTreeState();
}

// The record is read whole before any of it is applied: one cut short
// leaves the arrangement as it is.
void CViewPaneFoldersTree::LoadPaneLayout() {
  CRKMemFile file(false, kFoldersTreeGrowth, kFoldersTreeGrowth);
  // No record, as on a first start: the arrangement made by CreateSubPanes stays.
  if (!VXSettingsStore::Instance()->GetFileU(CRKWorkspaceManager::MakeSettingsKey(-1, kLayoutKey), &file)) return;
  VXBlob commandBars, docking;
  try {
    file.Rewind();
    WORD version = 0;
    // The version is read only to move past it to the blobs.
    file >> version >> commandBars >> docking;
  } catch (const CRKException&) {
    COrvidaApp::LogToProgram(true, u"CViewPaneFoldersTree: the stored pane layout is cut short and not used.",
                             __LINE__, kFoldersTreeSource);
    return;
  }
  CRKWorkspaceManager::LoadLayout(GetCommandBars(), commandBars);
  // An empty docking blob means no arrangement was produced at store time, so the present one is
  // kept.
  if (docking.Size()) CRKWorkspaceManager::LoadLayout(m_pPaneManager.get(), docking);
  RecalcLayout();
}

void CViewPaneFoldersTree::StoreTreeState() {
  if (!m_pTreeWnd || TreeFiltered()) return;
  viewparts::StoreTreeState(kTreeStateKey, [this](CRKFile& file) { m_pTreeWnd->StoreLayout(file); }, kFoldersTreeSource);
}

void CViewPaneFoldersTree::LoadTreeState() {
  if (!m_pTreeWnd) return;
  CRKMemFile file(false, kFoldersTreeGrowth, kFoldersTreeGrowth);
  if (!FoldersTreeDatabaseStore()->GetFileU(CRKWorkspaceManager::MakeSettingsKey(-1, kTreeStateKey), &file)) return;
  file.Rewind();
  m_pTreeWnd->LoadLayout(file);
  CDBTreeWndTreeCtrl* tree = m_pTreeWnd->GetTree();
  const CDBFolderTree::NodePtr node = m_pTreeWnd->GetFocusedNode();
  std::vector<CDBFolderTree::NodePtr> selected;
  if (tree) tree->GetSelectedNodes(selected);
  // A layout can bring back a focused folder with no item selected. Going to that folder selects
  // it, so focus and selection agree again.
  if (node && selected.empty()) m_pTreeWnd->GoToFolder(node->FolderId);
}
