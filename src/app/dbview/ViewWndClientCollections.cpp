// CViewWndClientCollections: creation, layout, the docking notification,
// the tree's message, activation, command routing and the loading of the
// file window (see ViewWndClientCollections.h).
#include "src/app/dbview/ViewWndClientCollections.h"

#include <utility>

#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "base/VXCriticalSection.h"
#include "engine/catalog/RKCollection.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFileGroup.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/ViewClientParts.h"
#include "src/app/dbview/ViewLayoutStream.h"
#include "src/app/dbview/ViewPaneCollectionsTree.h"
#include "src/app/dbview/ViewPaneCollectionsTreeCtrl.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPDockingPane.h"

namespace {

constexpr const char16_t* kClientCollsSource = u"ViewWndClientCollections";
constexpr DWORD kClientCollsPaneOptions = 5;  // neither closable nor floatable
constexpr const char16_t* kClientCollsTreeTitle = u"VXR_PANEL_DBCLIENT_COLLECTIONS_TREE";
constexpr const char16_t* kClientCollsMultiName = u"VXR_PANEL_FILEWNDCONTAINER_MULTISEL_NAME";
constexpr const char16_t* kClientCollsMultiDesc = u"VXR_PANEL_FILEWNDCONTAINER_MULTISEL_DESC";

// A closed engine counts as none, so callers need a single null check.
CRKEngine5* ClientCollsEngine() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  return engine && engine->IsOpen() ? engine : nullptr;
}

CString ClientCollsString(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

void ClientCollsLogCurrent(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kClientCollsSource);
}

// A file set whose name and description the client sets.
class ClientCollsGroup : public CRKFileGroup {
 public:
  void SetTexts(const CString& name, const CString& desc) {
    m_strName = name;
    m_strDesc = desc;
  }
};

}  // namespace

IMPLEMENT_DYNAMIC(CViewWndClientCollections, CViewWndClientBase)

BEGIN_MESSAGE_MAP(CViewWndClientCollections, CViewWndClientBase)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CViewWndClientCollections::CViewWndClientCollections(CViewWndDatabaseClient* pOwner)
    : CViewWndClientBase(pOwner), m_pPaneManager(std::make_unique<CRKDPManager>()) {}

// The container, then the tree pane, then the manager: each still reaches
// what goes after it while it goes.
CViewWndClientCollections::~CViewWndClientCollections() {
  // The window is destroyed while its C++ object is still whole; the handle check covers an object
  // whose window is already gone.
  if (m_pContainer && m_pContainer->m_hWnd) m_pContainer->DestroyWindow();
  m_pContainer.reset();
  if (m_pTreePane && m_pTreePane->m_hWnd) m_pTreePane->DestroyWindow();
  m_pTreePane.reset();
  // The client's own window must go here at the latest: once the base destructors run, messages no
  // longer reach this class's handlers.
  if (m_hWnd) DestroyWindow();
  m_pPaneManager.reset();
}

std::unique_ptr<VXFileWndContainer> CViewWndClientCollections::MakeContainer(int nInstanceNumber) {
  return std::make_unique<VXFileWndContainer>(nInstanceNumber);
}

// Null as well while the tree has no window, so that callers can send it messages without checking
// the handle again.
CViewPaneCollectionsTreeCtrl* CViewWndClientCollections::Tree() const {
  CViewPaneCollectionsTreeCtrl* tree = m_pTreePane ? m_pTreePane->GetTree() : nullptr;
  return tree && tree->m_hWnd ? tree : nullptr;
}

// These two messages are answered here and never reach the message map.
LRESULT CViewWndClientCollections::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == XTPWM_DOCKINGPANE_NOTIFY) return OnPaneNotify(wParam, lParam);
  if (message == CViewPaneCollectionsTreeCtrl::NotifyMessage()) return OnTreeCtrlMsg(wParam, lParam);
  return CViewWndClientBase::WindowProc(message, wParam, lParam);
}

// ---- creation and the layout

int CViewWndClientCollections::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CViewWndClientBase::OnCreate(lpCreateStruct) == -1) return -1;
  CreateCommandBars();
  CViewWndDatabaseClient* owner = GetOwnerClient();
  m_pContainer = MakeContainer((owner ? owner->GetCellIndex() : 0) + kInstanceOffset);
  if (!m_pContainer->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kIDContainer)) {
    // Returning -1 makes the creation of the client fail; the pointer is cleared so that the other
    // methods' null checks hold.
    m_pContainer.reset();
    return -1;
  }
  // This only sets up the docking pane. The tree window inside it is made in OnTreePaneShow, when
  // the manager first shows the pane.
  if (viewparts::InstallClientPaneManager(*m_pPaneManager, this, VXFileWndContainer::kPaneTheme))
    viewparts::CreateClientTreePane(*m_pPaneManager, CViewPaneCollectionsTree::kPaneId);
  CViewLayoutStream::Load(CRKWorkspaceManager::MakeSettingsKey(-1, kLayoutKey), GetCommandBars(), m_pPaneManager.get(),
                          kClientCollsSource, kLayoutVersion);
  return 0;
}

void CViewWndClientCollections::OnStoreWorkspaceData() {
  // Must be the same key as in OnCreate, or the stored layout is not found at the next start.
  CViewLayoutStream::Store(CRKWorkspaceManager::MakeSettingsKey(-1, kLayoutKey), GetCommandBars(),
                           m_pPaneManager.get(), kClientCollsSource);
}

void CViewWndClientCollections::OnDestroy() {
  // Drops a reload still waiting, so that it does not start on a window being destroyed. Killing a
  // timer that was not armed does no harm.
  if (m_hWnd) ::KillTimer(m_hWnd, kTimerReload);
  CViewWndClientBase::OnDestroy();
}

// ---- painting, layout, focus and commands

BOOL CViewWndClientCollections::OnEraseBkgnd(CDC* pDC) {
  (void)pDC;
  // Claims the erasing without drawing, which also bypasses the base's fill; OnPaint draws the
  // background, so the area does not flicker.
  return TRUE;
}

void CViewWndClientCollections::OnPaint() { viewparts::PaintDarkBackground(*this); }

void CViewWndClientCollections::RecalcLayout() { viewparts::PlaceBelowBars(*this, m_pContainer.get(), true); }

void CViewWndClientCollections::OnSize(UINT nType, int cx, int cy) {
  CViewWndClientBase::OnSize(nType, cx, cy);
  RecalcLayout();
}

void CViewWndClientCollections::OnSetFocus(CWnd* pOldWnd) {
  CViewWndClientBase::OnSetFocus(pOldWnd);
  // The client takes no keyboard input itself and passes the focus on to the container.
  if (m_pContainer && m_pContainer->m_hWnd) m_pContainer->SetFocus();
}

void CViewWndClientCollections::OnSettingsChanged() { Invalidate(); }

// The focused side first, then the manager's active pane
// (viewparts::RouteClientCommand).
BOOL CViewWndClientCollections::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (viewparts::RouteClientCommand(m_pContainer.get(), m_pTreePane.get(), m_pPaneManager.get(), nID, nCode, pExtra,
                                    pHandlerInfo))
    return TRUE;
  return CViewWndClientBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- the docking notification

LRESULT CViewWndClientCollections::OnPaneNotify(WPARAM wParam, LPARAM lParam) {
  switch (wParam) {
    case XTP_DPN_SHOWWINDOW: return OnTreePaneShow(reinterpret_cast<CXTPDockingPane*>(lParam));
    case XTP_DPN_CLOSEPANE: return XTP_ACTION_NOCLOSE;
    case XTP_DPN_ACTION: return viewparts::HandPaneAction(lParam);
    default: return 0;
  }
}

LRESULT CViewWndClientCollections::OnTreePaneShow(CXTPDockingPane* pPane) {
  // A repeated show finds the child window already attached and changes nothing, as does a pane
  // with a foreign id.
  if (!pPane || (pPane->GetChild() && pPane->GetChild()->m_hWnd) ||
      pPane->GetID() != CViewPaneCollectionsTree::kPaneId)
    return 1;
  CRKBusyScope busy(true, true, false);
  // The tree pane is made once and kept. If the docking pane comes back without a child window,
  // the existing tree pane is attached again and not reloaded.
  if (!m_pTreePane) {
    auto pane = std::make_unique<CViewPaneCollectionsTree>(this);
    if (!pane->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this,
                        static_cast<UINT>(CViewPaneCollectionsTree::kPaneId)))
      return 1;
    // Stored before Load, so that Tree() can already reach the pane during loading. When the
    // creation above fails, the member stays null and the next show tries again.
    m_pTreePane = std::move(pane);
    m_pTreePane->Load();
  }
  m_pTreePane->SetPane(pPane);
  pPane->SetTitle(ClientCollsString(kClientCollsTreeTitle));
  pPane->Attach(m_pTreePane.get());
  pPane->SetOptions(kClientCollsPaneOptions);
  return 1;
}

// ---- application events, activation and the tree's message

void CViewWndClientCollections::OnAppEvent(SAppEvent& event) {
  CViewWndClientBase::OnAppEvent(event);
  if (m_pTreePane) m_pTreePane->OnAppEvent(event);
  if (m_pContainer) m_pContainer->OnAppEvent(event);
}

void CViewWndClientCollections::ActivateClient(bool bActive) {
  CViewWndClientBase::ActivateClient(bActive);
  // The container fills the area before the tree pane is first shown.
  if (bActive && !m_pTreePane && m_hWnd) RecalcLayout();
  // At the first activation the tree pane may not exist yet, since it waits for its docking pane
  // to be shown.
  if (m_pTreePane) m_pTreePane->SetClientActive(bActive);
  if (m_pContainer) m_pContainer->OnActivated(bActive, false);
  // Deferred, so that quick changes between tabs do not each rebuild the file set at once.
  if (bActive) ReloadFileWnd(true);
}

LRESULT CViewWndClientCollections::OnTreeCtrlMsg(WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  if (wParam == kTreeMsgSelection) {
    // A selection change in a hidden tab needs no reload, because ActivateClient requests one when
    // the tab is selected.
    if (IsActiveClient()) ReloadFileWnd(true);
  } else if (wParam == kTreeMsgRedraw && m_pContainer) {
    m_pContainer->RefreshItems(false);
  }
  return 0;
}

void CViewWndClientCollections::SelectCollection(UINT nCollectionId, bool bReload) {
  // Before the tree pane is first shown there is nothing to select in, and the reload is skipped
  // too.
  if (!m_pTreePane) return;
  m_pTreePane->SelectCollection(nCollectionId);
  if (bReload) ReloadFileWnd(false);
}

UINT CViewWndClientCollections::GetSelectedCollection() {
  CViewPaneCollectionsTreeCtrl* tree = Tree();
  // Takes the caret item alone, even when several collections are selected; 0 stands for no tree,
  // no caret or an item without a node.
  const HTREEITEM caret = tree ? tree->GetSelectedItem() : nullptr;
  const CViewPaneCollectionsTreeCtrl::SCollectionNode* node = caret ? tree->GetNode(caret) : nullptr;
  return node ? node->collectionId : 0;
}

void CViewWndClientCollections::GetSelectedCollections(std::vector<UINT>& collectionIds) {
  // Cleared first, so without a tree the caller gets an empty list and not its old contents.
  collectionIds.clear();
  if (CViewPaneCollectionsTreeCtrl* tree = Tree()) tree->GetSelectedCollectionIds(collectionIds);
}

VXFileWnd* CViewWndClientCollections::GetFileWnd() { return m_pContainer ? m_pContainer->GetFileWnd() : nullptr; }

UINT CViewWndClientCollections::GetFocusedFileId() { return m_pContainer ? m_pContainer->GetFocusedFileId() : 0; }

bool CViewWndClientCollections::GetSelectedFileIds(std::vector<UINT>& fileIds) {
  if (!m_pContainer) return false;
  fileIds.clear();
  m_pContainer->GetSelectedFileIds(fileIds, false);
  return true;
}

void CViewWndClientCollections::SelectFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) {
  if (m_pContainer) m_pContainer->SelectFiles(fileIds, nFocusFileId);
}

// ---- loading the file window

void CViewWndClientCollections::ReloadFileWnd(bool bDeferred) {
  if (bDeferred) return ArmReloadTimer();
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 50, u"CViewWndClientCollections::ReloadFileWnd", __LINE__,
                                  kClientCollsSource);
  // Lives until the method returns and so spans the whole load, including the handover to the
  // container.
  viewparts::CClientReloadScopes scopes(ClientCollsEngine());
  // The count and the stop mark belong to a single reload and must start afresh, because
  // AddCollectionGroup adds to them across its recursion. A limit of 0 turns its check off.
  m_nFileCount = 0;
  m_bStopBuilding = false;
  m_nFileLimit = 0;
  if (!m_pTreePane || !m_pContainer) return;
  try {
    // The container is handed the new group as the last step, so an exception while the group is
    // being built leaves the previous contents on show.
    LoadSelection();
  } catch (...) {
    ClientCollsLogCurrent(__LINE__);
  }
}

void CViewWndClientCollections::LoadSelection() {
  auto top = std::make_unique<ClientCollsGroup>();
  // In group mode these texts stay when several collections are selected; a single one replaces
  // them with its own in AddCollectionGroup.
  top->SetTexts(ClientCollsString(kClientCollsMultiName), ClientCollsString(kClientCollsMultiDesc));
  std::vector<UINT> ids;
  CViewPaneCollectionsTreeCtrl* tree = Tree();
  if (tree) tree->GetSelectedCollectionIds(ids);
  const bool showGroups = m_pContainer->GetShowGroups();
  UINT objectId = 0;
  if (CRKEngine5* engine = ClientCollsEngine()) {
    CRKCollectionManager& manager = engine->CollectionManager();
    // Brought up to date first: a recalculation begins a transaction, which
    // must come before the manager's lock that the walk below holds.
    for (UINT id : ids) {
      std::vector<int> family{static_cast<int>(id)};
      manager.GetCollectionChildren(static_cast<int>(id), family, true);
      // Called for its effect alone, hence the discarded result.
      for (int member : family) (void)manager.GetCollection(member, false);
    }
    // Held to the end of this block, because the walk uses the manager's collections and their
    // children directly. LoadGroup below runs after the release.
    VXCriticalSectionLock lock(&manager.CriticalSection());
    // Collects the union for the flat view: collections with files {3, 5} and {5, 9} give 3, 5 and
    // 9, with file 5 shown once.
    CBitVector flat;
    for (UINT id : ids) {
      CRKCollection* collection = manager.GetCollection(static_cast<int>(id), true);
      if (!collection) continue;
      // The first collection that still exists names the content: with ids 4, 7 and 9 selected and
      // 4 gone, objectId becomes 7.
      if (objectId == 0) objectId = id;
      if (showGroups) {
        // A single selected collection becomes the top group itself; several each become a child
        // of it.
        AddCollectionGroup(top.get(), ids.size() == 1, collection, 0);
        if (m_bStopBuilding) break;
        continue;
      }
      // A collection without a name borrows the text of the tree's caret item.
      if (!collection->Name().IsEmpty()) {
        top->SetTexts(collection->GetQualifiedName(u"\\"), collection->Desc());
      } else if (HTREEITEM caret = tree ? tree->GetSelectedItem() : nullptr) {
        top->SetTexts(tree->GetItemText(caret), CString());
      }
      CBitVector files;
      collection->GetOids(files);
      flat |= files;
    }
    if (!showGroups) top->SetFiles(flat, kFileValue);
  }
  top->Oid() = objectId;
  // Ownership passes to the container. This also runs without an engine or a selection, and the
  // empty group then replaces what was shown.
  m_pContainer->LoadGroup(std::move(top), kContentKind, !showGroups, objectId);
}

// Builds the group of one collection and, by recursion, those of its children. The caller must
// hold the manager's lock throughout, as LoadSelection does.
void CViewWndClientCollections::AddCollectionGroup(CRKFileGroup* pParent, bool bIntoParent, CRKCollection* pCollection,
                                                   int nDepth) {
  if (!pParent || !pCollection) return;
  std::unique_ptr<ClientCollsGroup> made;
  // The cast holds because each parent passed in is a ClientCollsGroup: the top group or one made
  // here. A plain CRKFileGroup must not be passed.
  auto* target = static_cast<ClientCollsGroup*>(pParent);
  if (!bIntoParent) {
    made = std::make_unique<ClientCollsGroup>();
    target = made.get();
  }
  target->SetTexts(pCollection->Name(), pCollection->Desc());
  target->ID() = pCollection->ID();
  target->Oid() = static_cast<UINT>(pCollection->ID());
  CBitVector files;
  pCollection->GetOids(files);
  target->SetFiles(files, kFileValue);
  // Sums per group, so a file in two groups counts twice here, unlike in the flat view.
  m_nFileCount += files.Count();
  // The group that crosses the limit is kept and only further ones are left out: with a limit of
  // 100, groups of 60 and 50 files both stay, and the walk ends at 110.
  if (m_nFileLimit != 0 && m_nFileCount > m_nFileLimit) m_bStopBuilding = true;
  const int levels = m_pContainer ? m_pContainer->GetGroupLevels() : 0;
  // Zero levels means no depth limit. With 2 levels, depths 0 and 1 descend and depth 2 does not,
  // which gives three layers counted from the selected collection.
  if (!m_bStopBuilding && (levels == 0 || nDepth < levels)) {
    for (VXGroupBase* child : pCollection->Children()) {
      AddCollectionGroup(target, false, static_cast<CRKCollection*>(child), nDepth + 1);
      if (m_bStopBuilding) break;
    }
  }
  // Attached only when its subtree is complete. Until then the unique_ptr owns it, so an exception
  // further down frees the partial branch; when filling the parent directly there is nothing to
  // attach.
  if (made) pParent->AddChild(made.release(), true);
}
