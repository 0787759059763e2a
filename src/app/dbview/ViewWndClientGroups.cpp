// CViewWndClientGroups: creation, layout, the docking notification, the
// tree's message, activation, the loading of the file window and the
// unassign command (see ViewWndClientGroups.h).
#include "src/app/dbview/ViewWndClientGroups.h"

#include <memory>
#include <utility>

#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFileGroup.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/ViewClientParts.h"
#include "src/app/dbview/ViewLayoutStream.h"
#include "src/app/dbview/ViewPaneGroupTree.h"
#include "src/app/dbview/ViewPaneGroupTreeCtrl.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksGroup.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/Mouse.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPDockingPane.h"

namespace {

constexpr const char16_t* kClientGroupsSource = u"ViewWndClientGroups";
constexpr DWORD kClientGroupsPaneOptions = 5;  // neither closable nor floatable
constexpr const char16_t* kClientGroupsTreeTitle = u"VXR_PANEL_DBCLIENT_GROUP_TREE";
constexpr const char16_t* kClientGroupsMultiName = u"VXR_PANEL_FILEWNDCONTAINER_MULTISEL_NAME";
constexpr const char16_t* kClientGroupsMultiDesc = u"VXR_PANEL_FILEWNDCONTAINER_MULTISEL_DESC";

CRKEngine5* ClientGroupsEngine() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

CString ClientGroupsString(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

// To be called from inside a catch block, since it logs the exception being handled at that
// moment. Without a log it does nothing.
void ClientGroupsLogCurrent(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kClientGroupsSource);
}

// A file set whose name and description the client sets.
class ClientGroupsGroup : public CRKFileGroup {
 public:
  // The name and description are members of the base class that code outside it cannot set
  // directly; this subclass opens them to LoadSelection and the record reader.
  void SetTexts(const CString& name, const CString& desc) {
    m_strName = name;
    m_strDesc = desc;
  }
};

}  // namespace

IMPLEMENT_DYNAMIC(CViewWndClientGroups, CViewWndClientBase)

BEGIN_MESSAGE_MAP(CViewWndClientGroups, CViewWndClientBase)
ON_COMMAND(CViewWndClientGroups::kCmdFileUnassign, OnFileUnassign)
ON_UPDATE_COMMAND_UI(CViewWndClientGroups::kCmdFileUnassign, OnUpdateFileUnassign)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CViewWndClientGroups::CViewWndClientGroups(CViewWndDatabaseClient* pOwner)
    : CViewWndClientBase(pOwner), m_pPaneManager(std::make_unique<CRKDPManager>()) {}

// The container, then the tree pane, then the manager: each still reaches
// what goes after it while it goes.
CViewWndClientGroups::~CViewWndClientGroups() {
  if (m_pContainer && m_pContainer->m_hWnd) m_pContainer->DestroyWindow();
  m_pContainer.reset();
  if (m_pTreePane && m_pTreePane->m_hWnd) m_pTreePane->DestroyWindow();
  m_pTreePane.reset();
  // The client's window goes here and not in a base destructor, because virtual calls made from
  // there would no longer reach this class's WindowProc. The pane manager is still alive for the
  // messages this sends.
  if (m_hWnd) DestroyWindow();
  m_pPaneManager.reset();
}

std::unique_ptr<VXFileWndContainer> CViewWndClientGroups::MakeContainer(int nInstanceNumber) {
  return std::make_unique<VXFileWndContainer>(nInstanceNumber);
}

// Answers null until the pane exists and its tree has a window. Callers take null as no selection
// and no focus, so they can run before the tree pane is first shown.
CViewPaneGroupTreeCtrl* CViewWndClientGroups::Tree() const {
  CViewPaneGroupTreeCtrl* tree = m_pTreePane ? m_pTreePane->GetTree() : nullptr;
  return tree && tree->m_hWnd ? tree : nullptr;
}

LRESULT CViewWndClientGroups::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // These two messages are answered ahead of the message map; the rest go to the base.
  if (message == XTPWM_DOCKINGPANE_NOTIFY) return OnPaneNotify(wParam, lParam);
  if (message == CViewPaneGroupTreeCtrl::NotifyMessage()) return OnTreeCtrlMsg(wParam, lParam);
  return CViewWndClientBase::WindowProc(message, wParam, lParam);
}

// ---- creation and the layout

int CViewWndClientGroups::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CViewWndClientBase::OnCreate(lpCreateStruct) == -1) return -1;
  CViewWndDatabaseClient* owner = GetOwnerClient();
  // The instance number sets this container apart by the owner's cell; without an owner the cell
  // counts as 0.
  m_pContainer = MakeContainer((owner ? owner->GetCellIndex() : 0) + kInstanceOffset);
  // Made with an empty rectangle, since OnSize gives it its place. Without a container the client
  // is of no use, so the pointer is cleared and -1 makes the window's creation fail.
  if (!m_pContainer->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kIDContainer)) {
    m_pContainer.reset();
    return -1;
  }
  // A pane manager that cannot be installed does not fail the creation: the client then lives
  // without a tree pane. Only the docking pane is made here; its window follows in OnTreePaneShow.
  if (viewparts::InstallClientPaneManager(*m_pPaneManager, this, VXFileWndContainer::kPaneTheme))
    viewparts::CreateClientTreePane(*m_pPaneManager, CViewPaneGroupTree::kPaneId);
  // Comes last because a stored layout can only arrange bars and panes that already exist.
  CViewLayoutStream::Load(CRKWorkspaceManager::MakeSettingsKey(-1, kLayoutKey), GetCommandBars(), m_pPaneManager.get(),
                          kClientGroupsSource);
  return 0;
}

void CViewWndClientGroups::OnStoreWorkspaceData() {
  // Uses the same key as the load in OnCreate, so the next client created finds this layout.
  CViewLayoutStream::Store(CRKWorkspaceManager::MakeSettingsKey(-1, kLayoutKey), GetCommandBars(),
                           m_pPaneManager.get(), kClientGroupsSource);
}

void CViewWndClientGroups::OnDestroy() {
  // Stops a pending deferred reload while the window handle is still valid.
  if (m_hWnd) ::KillTimer(m_hWnd, kTimerReload);
  CViewWndClientBase::OnDestroy();
}

// ---- painting, layout and focus

BOOL CViewWndClientGroups::OnEraseBkgnd(CDC* pDC) {
  (void)pDC;
  // Tells Windows that the background is dealt with. OnPaint draws it, which avoids a flash of the
  // default colour first.
  return TRUE;
}

void CViewWndClientGroups::OnPaint() { viewparts::PaintDarkBackground(*this); }

void CViewWndClientGroups::OnSize(UINT nType, int cx, int cy) {
  CViewWndClientBase::OnSize(nType, cx, cy);
  viewparts::PlaceBelowBars(*this, m_pContainer.get(), true);
}

void CViewWndClientGroups::OnSetFocus(CWnd* pOldWnd) {
  CViewWndClientBase::OnSetFocus(pOldWnd);
  // Passes the focus on, so that keys go to the files and not to the empty client behind them.
  if (m_pContainer && m_pContainer->m_hWnd) m_pContainer->SetFocus();
}

void CViewWndClientGroups::OnSettingsChanged() { Invalidate(); }

BOOL CViewWndClientGroups::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The container, the tree pane and the pane manager are offered a command first. The client's
  // own handlers, among them OnFileUnassign, see it only when none of these takes it.
  if (viewparts::RouteClientCommand(m_pContainer.get(), m_pTreePane.get(), m_pPaneManager.get(), nID, nCode, pExtra,
                                    pHandlerInfo))
    return TRUE;
  return CViewWndClientBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- the docking notification

LRESULT CViewWndClientGroups::OnPaneNotify(WPARAM wParam, LPARAM lParam) {
  switch (wParam) {
    case XTP_DPN_SHOWWINDOW: return OnTreePaneShow(reinterpret_cast<CXTPDockingPane*>(lParam));
    // Refuses the close, so the tree pane stays whatever asks for it to be closed.
    case XTP_DPN_CLOSEPANE: return XTP_ACTION_NOCLOSE;
    case XTP_DPN_ACTION: return viewparts::HandPaneAction(lParam);
    default: return 0;
  }
}

LRESULT CViewWndClientGroups::OnTreePaneShow(CXTPDockingPane* pPane) {
  // Does nothing for a pane that already has its window, which makes repeated show notifications
  // harmless, nor for a pane other than the tree's.
  if (!pPane || pPane->GetChild() || pPane->GetID() != CViewPaneGroupTree::kPaneId) return 1;
  CRKBusyScope busy(true, true, false);
  // The tree pane is built once. If the docking pane shows up again without a child, the existing
  // window is attached to it with its state kept. A failed creation leaves the member null, so the
  // next show tries again.
  if (!m_pTreePane) {
    auto pane = std::make_unique<CViewPaneGroupTree>(this);
    if (!pane->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this,
                        static_cast<UINT>(CViewPaneGroupTree::kPaneId)))
      return 1;
    // Stored in the member before Load, so that whatever loading sets off in this client already
    // finds the pane through Tree().
    m_pTreePane = std::move(pane);
    m_pTreePane->Load();
  }
  m_pTreePane->SetPane(pPane);
  pPane->SetTitle(ClientGroupsString(kClientGroupsTreeTitle));
  pPane->Attach(m_pTreePane.get());
  pPane->SetOptions(kClientGroupsPaneOptions);
  return 1;
}

// ---- application events, activation and the tree's message

void CViewWndClientGroups::OnAppEvent(SAppEvent& event) {
  CViewWndClientBase::OnAppEvent(event);
  // A changed file filter is only noted here; this handler starts no reload itself.
  if (event.m_nType == kAppEventFileFilterChanged) m_bNeedsReload = true;
  if (m_pTreePane) m_pTreePane->OnAppEvent(event);
  if (m_pContainer) m_pContainer->OnAppEvent(event);
}

void CViewWndClientGroups::ActivateClient(bool bActive) {
  CViewWndClientBase::ActivateClient(bActive);
  if (m_pTreePane) m_pTreePane->SetClientActive(bActive);
  if (m_pContainer) m_pContainer->OnActivated(bActive, false);
  // Each activation arms a reload without asking the flag. That is why the flag can be cleared
  // below on deactivation too: a selection made in the meantime is read from the tree when the
  // client comes back.
  if (bActive) ReloadFileWnd(true);
  m_bNeedsReload = false;
}

LRESULT CViewWndClientGroups::OnTreeCtrlMsg(WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  if (wParam == kTreeMsgSelection) {
    // An active client reloads through the timer; an inactive one loads nothing and only notes the
    // need, since ActivateClient arms a reload later. A redraw message merely refreshes the items
    // shown and loads no files.
    if (IsActiveClient())
      ReloadFileWnd(true);
    else
      m_bNeedsReload = true;
  } else if (wParam == kTreeMsgRedraw && m_pContainer) {
    m_pContainer->RefreshItems(false);
  }
  return 0;
}

void CViewWndClientGroups::GotoCategory(UINT nCategoryId, bool bReload) {
  // The tree has to move first, because the reload takes its categories from the tree's selection.
  if (m_pTreePane) m_pTreePane->GotoCategory(nCategoryId);
  if (bReload) ReloadFileWnd(false);
}

void CViewWndClientGroups::GetSelectedCategories(std::vector<UINT>& categoryIds) {
  categoryIds.clear();
  if (CViewPaneGroupTreeCtrl* tree = Tree()) tree->GetSelectedIds(categoryIds, false, CViewPaneGroupTreeCtrl::eSelectNoRoot);
}

UINT CViewWndClientGroups::GetFocusedCategoryId() const {
  CViewPaneGroupTreeCtrl* tree = Tree();
  const CDBGroupTree::NodePtr node = tree ? tree->GetFocusedNode() : CDBGroupTree::NodePtr();
  return node ? node->CategoryId : 0;
}

VXFileWnd* CViewWndClientGroups::GetFileWnd() { return m_pContainer ? m_pContainer->GetFileWnd() : nullptr; }

UINT CViewWndClientGroups::GetFocusedFileId() { return m_pContainer ? m_pContainer->GetFocusedFileId() : 0; }

bool CViewWndClientGroups::GetSelectedFileIds(std::vector<UINT>& fileIds) {
  // False means there is no container, and the caller's list is left as it was. With one the list
  // is replaced and the answer is true, even when no file is selected.
  if (!m_pContainer) return false;
  fileIds.clear();
  m_pContainer->GetSelectedFileIds(fileIds, false);
  return true;
}

void CViewWndClientGroups::SelectFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) {
  if (m_pContainer) m_pContainer->SelectFiles(fileIds, nFocusFileId);
}

// ---- loading the file window

void CViewWndClientGroups::ReloadFileWnd(bool bDeferred) {
  // A deferred call arms the timer and leaves. The load itself runs for calls with false, such as
  // the one from GotoCategory.
  if (bDeferred) return ArmReloadTimer();
  if (!m_pTreePane || !m_pContainer) return;
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 50, u"CViewWndClientGroups::ReloadFileWnd", __LINE__,
                                  kClientGroupsSource);
  viewparts::CClientReloadScopes scopes(ClientGroupsEngine());
  try {
    LoadSelection();
  } catch (...) {
    // Exceptions end here, so none leaves through the window procedure. One thrown while the
    // groups are being built comes before LoadGroup, so the file window keeps what it shows and
    // the half-built tree is freed with its root.
    ClientGroupsLogCurrent(__LINE__);
  }
}

// Builds a tree of file groups from the selected categories and hands it to the container. The
// setting for showing groups decides the shape: on, each category holds its own files and has
// sub-groups; off, each holds its full set in one group.
void CViewWndClientGroups::LoadSelection() {
  auto root = std::make_unique<ClientGroupsGroup>();
  // These texts are for a multiple selection. A single category overwrites them with its own name
  // and description when it is loaded into the root.
  root->SetTexts(ClientGroupsString(kClientGroupsMultiName), ClientGroupsString(kClientGroupsMultiDesc));
  std::vector<UINT> ids;
  if (CViewPaneGroupTreeCtrl* tree = Tree()) tree->GetSelectedIds(ids, true, 0);
  const bool showGroups = m_pContainer->GetShowGroups();
  CRKEngine5* engine = ClientGroupsEngine();
  // A single known category becomes the root itself instead of a lone child under it. With {7} the
  // root takes the name and files of 7; with {7, 9} the root keeps the texts above and gets the
  // groups 7 and 9 below it.
  if (ids.size() == 1 && engine && engine->GroupExists(ids.front())) {
    AddCategoryFiles(root.get(), true, ids.front(), showGroups, 0, nullptr);
  } else {
    for (UINT id : ids) AddCategoryFiles(root.get(), false, id, showGroups, 0, nullptr);
  }
  // The container takes over the whole tree. With nothing selected an empty root is still loaded,
  // with id 0, so files from an earlier selection do not stay on show.
  m_pContainer->LoadGroup(std::move(root), kContentKind, !showGroups, ids.empty() ? 0 : ids.front());
}

void CViewWndClientGroups::AddCategoryFiles(CRKFileGroup* pParent, bool bIntoParent, UINT nCategoryId, bool bRecurse,
                                            int nDepth, HTREEITEM hItem) {
  // Passes no answer for the leaf question, as only the recursion knows it beforehand;
  // AddCategoryGroup then looks it up in the tree.
  AddCategoryGroup(pParent, bIntoParent, nCategoryId, bRecurse, nDepth, hItem, std::nullopt);
}

namespace {

// Reads a category's texts in place and, for its own files, either fills
// them from the record at once or keeps a copy of the record to compute
// them from (a formula, an alias, an error: Calculate has more to do).
class ClientGroupsRecordReader : public CRKCatalog::CGroupVisitor {
 public:
  // Keeps references to the target and the copy, so both must outlive the reader. Filled() tells
  // the caller afterwards whether files are still to be computed.
  ClientGroupsRecordReader(ClientGroupsGroup& target, bool ownFiles, CRKGroup5& copy)
      : m_target(target), m_ownFiles(ownFiles), m_copy(copy) {}
  void Visit(const CRKGroup5& group) override {
    m_target.SetTexts(group.Name(), group.Description());
    if (m_ownFiles) {
      if (const CBitVector* own = group.OwnFilesWithoutChildren()) {
        // Taking the files straight from the record saves both copying it and a calculation. This
        // is the path for a category whose own files the record can give as they are.
        m_target.SetFiles(*own, CViewWndClientGroups::kFileValue);
        m_filled = true;
        return;
      }
    }
    // The caller calculates after the visit is over, so it needs a record of its own.
    m_copy = group;
  }
  bool Filled() const { return m_filled; }

 private:
  ClientGroupsGroup& m_target;
  bool m_ownFiles;
  CRKGroup5& m_copy;
  bool m_filled = false;
};

}  // namespace

// Fills one group for a category, then calls itself for the sub-categories the tree lists under
// it. A new group is attached to its parent only at the end, so leaving early for an unknown
// category drops it and adds nothing.
void CViewWndClientGroups::AddCategoryGroup(CRKFileGroup* pParent, bool bIntoParent, UINT nCategoryId, bool bRecurse,
                                            int nDepth, HTREEITEM hItem, std::optional<bool> modelLeaf) {
  CRKEngine5* engine = ClientGroupsEngine();
  if (!pParent || !engine) return;
  std::unique_ptr<ClientGroupsGroup> made;
  // The cast relies on the parent being a ClientGroupsGroup. This holds for the root made in
  // LoadSelection and for the targets passed down by the recursion.
  ClientGroupsGroup* target = static_cast<ClientGroupsGroup*>(pParent);
  if (!bIntoParent) {
    made = std::make_unique<ClientGroupsGroup>();
    target = made.get();
  }
  // The reader sees the record only when it is found: an unknown category
  // leaves the parent as it was.
  CRKGroup5 category;
  ClientGroupsRecordReader reader(*target, bRecurse, category);
  // Id 0 names the root of all files, as the engine's lookup reads it.
  const UINT oid = nCategoryId == 0 ? CRKGroup5::kRootId : nCategoryId;
  if (engine->Catalog().VisitGroup(oid, reader) != rk::kEngineSuccess) return;
  target->Type() = 0;
  target->ID() = static_cast<int>(nCategoryId);
  // Keeps the id as it was passed in, not the one used for the lookup: the root of all files stays
  // 0 here.
  target->Oid() = nCategoryId;
  // With recurse the sub-categories get groups of their own: the reader
  // took the category's own files from the record when they are all it
  // holds without them.
  if (bRecurse && !reader.Filled()) {
    // Only the category's own files (and its formula's) here, past the
    // cache of full sets.
    const DWORD flags = category.Flags();
    // Changes the local copy, not the catalogue's record. Without the flag the files of
    // sub-categories would be in this group as well as in their own.
    category.Flags() = flags | CRKGroup5::eFlagNoChildFiles;
    CBitVector files;
    category.Calculate(engine->Catalog(), files, true);
    target->SetFiles(files, kFileValue);
    category.Flags() = flags;
  } else if (!bRecurse) {
    // The full set read where the cache keeps it, not copied out first.
    std::shared_ptr<const CBitVector> files;
    // The shared pointer keeps the set alive while it is read, even if the cache lets go of it
    // meanwhile. A null result is turned into an empty set below.
    category.Calculate(engine->Catalog(), files);
    target->SetFiles(files ? *files : CBitVector(), kFileValue);
  }
  // Without recursion the tree is left null, which skips everything about sub-groups.
  CViewPaneGroupTreeCtrl* tree = bRecurse ? Tree() : nullptr;
  const int levels = tree && m_pContainer ? m_pContainer->GetGroupLevels() : 0;
  // Level 0 means no limit. With 2 levels the groups at depth 0 and 1 get children, while those at
  // depth 2 are made but get none.
  if (tree && (levels == 0 || nDepth < levels)) {
    // The recursion passes the item it already has, so the tree is searched by id only for the
    // selected categories.
    HTREEITEM item = hItem ? hItem : tree->FindItemById(nCategoryId);
    // After this step modelLeaf holds a value whenever there is an item, which the dereference in
    // the next condition depends on. A missing node counts as no leaf, so its children are still
    // asked for.
    if (item && !modelLeaf) {
      const CDBGroupTree::NodePtr node = tree->GetNode(item);
      modelLeaf = node && node->Children.empty();
    }
    // A leaf of the model without a button in the tree has nothing to load.
    if (item && !(*modelLeaf && !tree->ItemHasChildren(item))) {
      // Must come before the children are listed: a branch that was not opened yet may have no
      // child items in the tree.
      tree->LoadChildItems(item, true);
      std::vector<std::pair<CDBGroupTree::NodePtr, HTREEITEM>> children;
      tree->GetChildNodes(item, children);
      target->ReserveChildren(target->Children().size() + children.size());
      for (const auto& [childNode, childItem] : children)
        AddCategoryGroup(target, false, childNode->CategoryId, true, nDepth + 1, childItem, childNode->Children.empty());
    }
  }
  // Ownership passes to the parent here, once the group has its files and all its sub-groups.
  if (made) pParent->AddChild(made.release(), true);
}

// ---- the unassign command

void CViewWndClientGroups::OnFileUnassign() {
  std::vector<UINT> files, categories;
  if (m_pContainer) m_pContainer->GetSelectedFileIds(files, false);
  if (CViewPaneGroupTreeCtrl* tree = Tree()) tree->GetSelectedIds(categories, false, CViewPaneGroupTreeCtrl::eSelectNoRoot);
  // The command is enabled without looking at the selection, so an empty choice of files or
  // categories has to be caught here.
  if (files.empty() || categories.empty()) return;
  auto task = std::make_unique<CRKTaskGroup>(true);
  // When the task declines, it is destroyed on return and nothing is queued.
  if (!task->UnAssign(categories, files, 0)) return;
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  // The task is released only when there is a manager to take it; otherwise the unique_ptr still
  // frees it.
  if (CRKTaskManager* tasks = app ? app->GetTaskManager() : nullptr) tasks->Add(task.release());
}

void CViewWndClientGroups::OnUpdateFileUnassign(CCmdUI* pCmdUI) {
  CRKEngine5* engine = ClientGroupsEngine();
  pCmdUI->Enable(engine && !engine->IsReadOnly() ? TRUE : FALSE);
}
