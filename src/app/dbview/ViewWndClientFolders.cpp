// CViewWndClientFolders: creation, layout, the docking notification, the
// tree's message, activation and the loading of the file window (see
// ViewWndClientFolders.h). The commands live in
// ViewWndClientFoldersCommands.cpp.
//
// Client layout record (per user, the live workspace's key): the shared
// layout stream (ViewLayoutStream.h).
#include "src/app/dbview/ViewWndClientFolders.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFileGroup.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/dbview/DBTreeWnd.h"
#include "src/app/dbview/DBTreeWndTreeCtrl.h"
#include "src/app/dbview/ViewClientParts.h"
#include "src/app/dbview/ViewLayoutStream.h"
#include "src/app/dbview/ViewPaneFoldersTree.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/XTPCommandBars.h"
#include "ui/Mouse.h"
#include "ui/XTPDockingPane.h"

namespace {

constexpr const char16_t* kClientFoldersSource = u"ViewWndClientFolders";
constexpr DWORD kClientFoldersPaneOptions = 5;  // neither closable nor floatable
constexpr const char16_t* kClientFoldersTreeTitle = u"VXR_PANEL_DBCLIENT_FOLDERS_TREE";
constexpr const char16_t* kClientFoldersMultiName = u"VXR_PANEL_FILEWNDCONTAINER_MULTISEL_NAME";
constexpr const char16_t* kClientFoldersMultiDesc = u"VXR_PANEL_FILEWNDCONTAINER_MULTISEL_DESC";
// The tree sends this code to have the files loaded again without a new selection. OnTreeWndMsg
// answers it by arming the timer only, whether or not the client is active.
constexpr UINT kClientFoldersTreeMessageCodeReload = 6;

using FoldersNode = CDBFolderTree::SNode;

// A registered message gets its number at run time, so it can't be a constexpr or a case label;
// WindowProc compares it with an if.
const UINT kClientFoldersTreeMessage = OrvidaRegisteredMessage(EOrvidaMessage::eCDBTreeWndMsg);

// Null when there is no application object or it is of another class, since dynamic_cast gives
// null for both. Callers must check the result before use.
CRKEngine5* ClientFoldersEngine() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

// An empty string stands in when there is no resource manager, so titles and names may be blank
// but the callers need no check.
CString ClientFoldersString(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

// To be called from within a catch handler, as ReloadFileWnd does, because it logs the exception
// being handled. Without a log the exception is dropped silently.
void ClientFoldersLogCurrent(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kClientFoldersSource);
}

// A file set whose name and description the client sets.
class ClientFoldersGroup : public CRKFileGroup {
 public:
  // The name comes by value and is moved in, so a temporary such as the result of ShownName is not
  // copied again; the description is copied from the reference.
  void SetTexts(CString name, const CString& desc) {
    m_strName = std::move(name);
    m_strDesc = desc;
  }
};

// A folder's group filled from its record in place: name, comment and
// files, without a copy of the record.
class ClientFoldersRecordReader : public CRKCatalog::CFolderVisitor {
 public:
  ClientFoldersRecordReader(ClientFoldersGroup& group, bool friendly) : m_group(group), m_friendly(friendly) {}
  void Visit(const CRKFolder5& folder) override {
    // The last element's string taken over, not copied once more.
    if (m_friendly)
      m_group.SetTexts(ShownName(folder.FriendlyName()), folder.Comment());
    else
      m_group.SetTexts(ShownName(CString(folder.URI().LastName())), folder.Comment());
    // The files are set during the visit too, so once Visit returns the group no longer depends on
    // the catalogue's record.
    m_group.SetFiles(folder.Files(), CViewWndClientFolders::kFileValue);
  }

 private:
  // Held by reference: the group must outlive the reader. MakeGroup and
  // ClientFoldersListReader::Visit both keep the reader no longer than the group.
  ClientFoldersGroup& m_group;
  bool m_friendly;
};

// The gathered words as a set (empty when none were gathered).
CBitVector ClientFoldersGathered(const std::vector<uint32_t>& words, UINT size) {
  // The size counts bits, not words, and BufferSizeFor turns it into the bytes to read. With size
  // 0 the word buffer may be empty, so it is not touched at all.
  if (size == 0) return CBitVector();
  return CBitVector(reinterpret_cast<const BYTE*>(words.data()), CBitVector::BufferSizeFor(size), size);
}

}  // namespace

IMPLEMENT_DYNAMIC(CViewWndClientFolders, CViewWndClientBase)

BEGIN_MESSAGE_MAP(CViewWndClientFolders, CViewWndClientBase)
ON_COMMAND(CViewWndClientFolders::kCmdRescanDrive, OnRescanDrive)
ON_UPDATE_COMMAND_UI(CViewWndClientFolders::kCmdRescanDrive, OnUpdateDriveCommand)
ON_COMMAND(CViewWndClientFolders::kCmdRescanMedia, OnRescanMedia)
ON_UPDATE_COMMAND_UI(CViewWndClientFolders::kCmdRescanMedia, OnUpdateMediaCommand)
ON_COMMAND(CViewWndClientFolders::kCmdRelocateDrive, OnRelocateDrive)
ON_UPDATE_COMMAND_UI(CViewWndClientFolders::kCmdRelocateDrive, OnUpdateDriveCommand)
ON_COMMAND(CViewWndClientFolders::kCmdRelocateMedia, OnRelocateMedia)
ON_UPDATE_COMMAND_UI(CViewWndClientFolders::kCmdRelocateMedia, OnUpdateMediaCommand)
ON_COMMAND(CViewWndClientFolders::kCmdRelocateFolder, OnRelocateFolder)
ON_UPDATE_COMMAND_UI(CViewWndClientFolders::kCmdRelocateFolder, OnUpdateFolderCommand)
ON_COMMAND(CViewWndClientFolders::kCmdToggleFriendly, OnToggleFriendly)
ON_UPDATE_COMMAND_UI(CViewWndClientFolders::kCmdToggleFriendly, OnUpdateToggleFriendly)
ON_COMMAND(CViewWndClientFolders::kCmdFolderFind, OnFolderFind)
ON_UPDATE_COMMAND_UI(CViewWndClientFolders::kCmdFolderFind, OnUpdateFolderFind)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CViewWndClientFolders::CViewWndClientFolders(CViewWndDatabaseClient* pOwner)
    : CViewWndClientBase(pOwner), m_pPaneManager(std::make_unique<CRKDPManager>()) {}

// The container, then the tree pane, then the manager: each still reaches
// what goes after it while it goes.
CViewWndClientFolders::~CViewWndClientFolders() {
  // The handle is checked first because a window already torn down with its parent leaves an
  // object without a handle.
  if (m_pContainer && m_pContainer->m_hWnd) m_pContainer->DestroyWindow();
  m_pContainer.reset();
  if (m_pTreePane && m_pTreePane->m_hWnd) m_pTreePane->DestroyWindow();
  m_pTreePane.reset();
  // Destroying the window here, while the object is still of this class and the pane manager still
  // exists, lets WM_DESTROY reach this class's OnDestroy. Left to the base destructor it would
  // come too late for that.
  if (m_hWnd) DestroyWindow();
  m_pPaneManager.reset();
}

// Makes the object only; OnCreate creates its window and drops the object again if that fails.
std::unique_ptr<VXFileWndContainer> CViewWndClientFolders::MakeContainer(int nInstanceNumber) {
  return std::make_unique<VXFileWndContainer>(nInstanceNumber);
}

std::unique_ptr<CViewPaneFoldersTree> CViewWndClientFolders::MakeTreePane() {
  return std::make_unique<CViewPaneFoldersTree>(this);
}

// Null until the tree pane is first shown, as OnTreePaneShow makes the pane then. Code that runs
// earlier, such as a reload or an activation, has to cope with having no tree.
CDBTreeWnd* CViewWndClientFolders::TreeWnd() const { return m_pTreePane ? m_pTreePane->GetTreeWnd() : nullptr; }

CDBTreeWndTreeCtrl* CViewWndClientFolders::Tree() const {
  CDBTreeWnd* window = TreeWnd();
  return window ? window->GetTree() : nullptr;
}

// The hot keys of the file window send its commands to the main frame,
// whose routing reaches the file window only through here; the client's
// own commands keep their handlers.
BOOL CViewWndClientFolders::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CViewWndClientBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return viewparts::RouteClientCommand(m_pContainer.get(), m_pTreePane.get(), m_pPaneManager.get(), nID, nCode, pExtra,
                                       pHandlerInfo);
}

LRESULT CViewWndClientFolders::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == XTPWM_DOCKINGPANE_NOTIFY) return OnPaneNotify(wParam, lParam);
  if (message == kClientFoldersTreeMessage) return OnTreeWndMsg(wParam, lParam);
  return CViewWndClientBase::WindowProc(message, wParam, lParam);
}

// ---- creation

int CViewWndClientFolders::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CViewWndClientBase::OnCreate(lpCreateStruct) == -1) return -1;
  CViewWndDatabaseClient* owner = GetOwnerClient();
  // Without an owner the cell index counts as 0, so the instance number is then kInstanceOffset
  // itself; otherwise it is the owner's index plus that offset.
  m_pContainer = MakeContainer((owner ? owner->GetCellIndex() : 0) + kInstanceOffset);
  if (!m_pContainer->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kIDContainer)) {
    // Returning -1 from WM_CREATE makes the creation of the client's window fail, so no container
    // object without a window is left behind.
    m_pContainer.reset();
    return -1;
  }
  if (viewparts::InstallClientPaneManager(*m_pPaneManager, this, VXFileWndContainer::kPaneTheme))
    viewparts::CreateClientTreePane(*m_pPaneManager, CViewPaneFoldersTree::kPaneId);
  // The stored layout is applied last, when the container exists and the manager has been
  // installed and given its tree pane.
  LoadClientLayout();
  return 0;
}

void CViewWndClientFolders::LoadClientLayout() {
  // The key must be built exactly as in OnStoreWorkspaceData, or the stored layout would not be
  // found again.
  CViewLayoutStream::Load(CRKWorkspaceManager::MakeSettingsKey(-1, kLayoutKey), GetCommandBars(), m_pPaneManager.get(),
                          kClientFoldersSource);
}

void CViewWndClientFolders::OnStoreWorkspaceData() {
  CViewLayoutStream::Store(CRKWorkspaceManager::MakeSettingsKey(-1, kLayoutKey), GetCommandBars(),
                           m_pPaneManager.get(), kClientFoldersSource);
}

void CViewWndClientFolders::OnDestroy() {
  // The timer goes while the window handle is still valid, before the base handles the
  // destruction.
  if (m_hWnd) ::KillTimer(m_hWnd, kTimerReload);
  CViewWndClientBase::OnDestroy();
}

// ---- painting, layout and focus

BOOL CViewWndClientFolders::OnEraseBkgnd(CDC* pDC) {
  (void)pDC;
  // TRUE tells Windows the background is done, so it is not erased before OnPaint fills it, which
  // would show as flicker.
  return TRUE;
}

void CViewWndClientFolders::OnPaint() { viewparts::PaintDarkBackground(*this); }

void CViewWndClientFolders::OnSize(UINT nType, int cx, int cy) {
  CViewWndClientBase::OnSize(nType, cx, cy);
  viewparts::PlaceBelowBars(*this, m_pContainer.get(), true);
}

void CViewWndClientFolders::OnSetFocus(CWnd* pOldWnd) {
  CViewWndClientBase::OnSetFocus(pOldWnd);
  // The client has nothing of its own to focus, so the focus goes on to the container as soon as
  // that has a window.
  if (m_pContainer && m_pContainer->m_hWnd) m_pContainer->SetFocus();
}

void CViewWndClientFolders::OnSettingsChanged() { Invalidate(); }

// ---- the docking notification

LRESULT CViewWndClientFolders::OnPaneNotify(WPARAM wParam, LPARAM lParam) {
  switch (wParam) {
    case XTP_DPN_SHOWWINDOW: return OnTreePaneShow(reinterpret_cast<CXTPDockingPane*>(lParam));
    case XTP_DPN_CLOSEPANE: return XTP_ACTION_NOCLOSE;
    case XTP_DPN_ACTION: return viewparts::HandPaneAction(lParam);
    default: return 0;
  }
}

LRESULT CViewWndClientFolders::OnTreePaneShow(CXTPDockingPane* pPane) {
  // A pane that already has a child was filled by an earlier show, and other pane ids are not this
  // client's. Both are answered with 1 and left as they are.
  if (!pPane || pPane->GetChild() || pPane->GetID() != CViewPaneFoldersTree::kPaneId) return 1;
  CRKBusyScope busy(true, true, false);
  // The window is made once and kept; a later show of a pane without a child attaches the same
  // window again.
  if (!m_pTreePane) {
    std::unique_ptr<CViewPaneFoldersTree> pane = MakeTreePane();
    if (!pane->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this,
                        static_cast<UINT>(CViewPaneFoldersTree::kPaneId)))
      return 1;
    // The member is set only after the window was created. A failed attempt leaves it null, so the
    // next show tries again and no other method meets a half-made pane.
    m_pTreePane = std::move(pane);
    m_pTreePane->Load();
  }
  m_pTreePane->SetPane(pPane);
  pPane->SetTitle(ClientFoldersString(kClientFoldersTreeTitle));
  pPane->Attach(m_pTreePane.get());
  pPane->SetOptions(kClientFoldersPaneOptions);
  return 1;
}

// ---- application events and activation

void CViewWndClientFolders::OnAppEvent(SAppEvent& event) {
  CViewWndClientBase::OnAppEvent(event);
  if (m_pTreePane) m_pTreePane->OnAppEvent(event);
  if (m_pContainer) m_pContainer->OnAppEvent(event);
}

void CViewWndClientFolders::ActivateClient(bool bActive) {
  CViewWndClientBase::ActivateClient(bActive);
  if (m_pTreePane) m_pTreePane->SetClientActive(bActive);
  if (m_pContainer) m_pContainer->OnActivated(bActive, false);
  // The reload is deferred, not run within the activation. It also makes up for selection changes
  // that OnTreeWndMsg ignored while the client was inactive.
  if (bActive) ReloadFileWnd(true);
}

VXFileWnd* CViewWndClientFolders::GetFileWnd() { return m_pContainer ? m_pContainer->GetFileWnd() : nullptr; }

UINT CViewWndClientFolders::GetFocusedFileId() { return m_pContainer ? m_pContainer->GetFocusedFileId() : 0; }

bool CViewWndClientFolders::GetSelectedFileIds(std::vector<UINT>& fileIds) {
  // False means there is no container, and the caller's list is left as it was. True with an empty
  // list means the container has nothing selected.
  if (!m_pContainer) return false;
  fileIds.clear();
  m_pContainer->GetSelectedFileIds(fileIds, false);
  return true;
}

void CViewWndClientFolders::SelectFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) {
  if (m_pContainer) m_pContainer->SelectFiles(fileIds, nFocusFileId);
}

// ---- the tree's selection

LRESULT CViewWndClientFolders::OnTreeWndMsg(WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  if (wParam == CDBTreeWnd::kMsgSelectionChanged) {
    // Changes in an inactive client load nothing; ActivateClient arms a reload when its turn
    // comes, and that reads the focus of that moment.
    if (!IsActiveClient()) return 0;
    const NodePtr node = TreeWnd() ? TreeWnd()->GetFocusedNode() : NodePtr();
    // The mark is good for one announcement: it is cleared here even when the announced folder
    // turns out to be another one, so it can't suppress a later, real change.
    const UINT loaded = std::exchange(m_nLoadedAtOnceFolderId, 0);
    // The folder SelectFolder loaded at once needs no second load when the
    // tree's announcement of it comes.
    if (node && loaded != 0 && node->FolderId == loaded && node->Type == CDBFolderTree::SNode::eFolder) return 0;
    const auto now = std::chrono::steady_clock::now();
    // The time is measured from the previous announcement, not from the start of the burst. With
    // three changes each half of kReloadDelay apart, the first loads at once, while the second and
    // the third both count as in a burst and go to the timer.
    const bool inBurst =
        m_lastSelectionAnnounced && now - *m_lastSelectionAnnounced < std::chrono::milliseconds(kReloadDelay);
    m_lastSelectionAnnounced = now;
    // True while SelectFolder is waiting for this very folder. Such a change loads at once even in
    // the middle of a burst, because its caller expects the files on return.
    const bool pending = node && m_nPendingFolderId != 0 && node->FolderId == m_nPendingFolderId;
    if (!inBurst || pending) {
      // A reload still armed by an earlier burst would only repeat this one.
      if (m_hWnd) ::KillTimer(m_hWnd, kTimerReload);
      ReloadFileWnd(false);
      // Tells SelectFolder, which may be further up the call stack, that its folder has been
      // loaded and needs no second load. Any other immediate load sets it to false.
      m_bPendingFolderLoaded = pending;
    } else {
      ReloadFileWnd(true);
    }
  } else if (wParam == kClientFoldersTreeMessageCodeReload) {
    ReloadFileWnd(true);
  }
  return 0;
}

void CViewWndClientFolders::SelectFolder(UINT nFolderId, bool bNoReload) {
  CDBTreeWnd* window = TreeWnd();
  if (!bNoReload) {
    // Set before the tree is moved, because OnTreeWndMsg may run inside GoToFolder and compares
    // the announced folder with it. Without a tree window the id stays pending, so a later
    // announcement of that folder loads at once.
    m_nPendingFolderId = nFolderId;
    if (window) {
      m_bPendingFolderLoaded = false;
      window->GoToFolder(nFolderId);
      // The tree may announce the change within the call, which loaded it.
      if (!std::exchange(m_bPendingFolderLoaded, false)) {
        ReloadFileWnd(false);
        // Reached when the tree did not announce the change within the call. The id is remembered
        // so that OnTreeWndMsg can skip the announcement if it comes later.
        m_nLoadedAtOnceFolderId = nFolderId;
      }
      m_nPendingFolderId = 0;
    }
  }
  if (!window) return;
  window->GoToFolder(nFolderId);
  m_nPendingFolderId = 0;
}

// Goes by the focused node, not the selection; 0 means there is no tree or no focused node.
UINT CViewWndClientFolders::GetSelectedFolderId() const {
  const NodePtr node = TreeWnd() ? TreeWnd()->GetFocusedNode() : NodePtr();
  return node ? node->FolderId : 0;
}

void CViewWndClientFolders::GetSelectedFolderIds(std::vector<UINT>& folderIds) const {
  // Cleared before the tree is looked up, so without a tree the caller gets an empty list and not
  // its old one. Nodes of every kind are taken, with whatever FolderId they carry.
  folderIds.clear();
  CDBTreeWndTreeCtrl* tree = Tree();
  if (!tree) return;
  std::vector<NodePtr> nodes;
  tree->GetSelectedNodes(nodes);
  for (const NodePtr& node : nodes) folderIds.push_back(node->FolderId);
}

// ---- loading the file window

void CViewWndClientFolders::ReloadFileWnd(bool bDeferred) {
  if (bDeferred) return ArmReloadTimer();
  // Both are needed: the tree pane tells what to load and the container takes it. Before the
  // pane's first show nothing happens and the container keeps its content.
  if (!m_pTreePane || !m_pContainer) return;
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 50, u"CViewWndClientFolders::ReloadFileWnd", __LINE__,
                                  kClientFoldersSource);
  // Lives to the end of the method, so its scopes cover the build, the handing over and the
  // logging of an exception alike.
  viewparts::CClientReloadScopes scopes(ClientFoldersEngine());
  // Stop flag and count belong to one build and must start afresh, or a stopped build would cut
  // the next one short. A limit of 0 switches off the tests in MakeGroup and MakeFolderGroups.
  m_bStopBuild = false;
  m_nFileCount = 0;
  m_nFileLimit = 0;
  try {
    LoadFocusedNode();
  } catch (...) {
    ClientFoldersLogCurrent(__LINE__);
  }
}

void CViewWndClientFolders::LoadFocusedNode() {
  const NodePtr node = TreeWnd() ? TreeWnd()->GetFocusedNode() : NodePtr();
  // No focused node empties the file window, while a node kind not handled below leaves its
  // content alone.
  if (!node) return m_pContainer->Clear();
  switch (node->Type) {
    // A greatest depth of 0 means no limit, so the database is always built down to its last
    // folder, whatever group levels the container has.
    case FoldersNode::eDatabase: return LoadSingle(node, node->Type, true, 0);
    case FoldersNode::eDrive:
    case FoldersNode::eMedium: return LoadSingle(node, node->Type, true, m_pContainer->GetGroupLevels());
    case FoldersNode::eFolder: return LoadSelectedFolders();
    default: return;
  }
}

// The groups built with the set of their files gathered as they are read:
// the window then need not gather it again from the groups' lists.
std::unique_ptr<CRKFileGroup> CViewWndClientFolders::BuildGathering(const std::function<CRKFileGroup*()>& build,
                                                                    CBitVector& files) {
  SBuildFiles gathered;
  // MakeGroup and MakeFolderGroups add their file words through this member, which saves passing
  // the set down the recursion. When it is null they skip the gathering.
  m_pBuildFiles = &gathered;
  // The member points to a local variable, so it must be reset on every way out, including an
  // exception thrown by the build.
  struct SForget {
    SBuildFiles*& files;
    ~SForget() { files = nullptr; }
  } forget{m_pBuildFiles};
  // The build hands over a raw pointer that the caller owns; it is taken into a unique_ptr at
  // once, so a failure while making the set does not leak the groups.
  std::unique_ptr<CRKFileGroup> group(build());
  files = ClientFoldersGathered(gathered.words, gathered.size);
  return group;
}

void CViewWndClientFolders::LoadSingle(const NodePtr& node, int nKind, bool bRecursive, int nMaxDepth) {
  CBitVector files;
  std::unique_ptr<CRKFileGroup> group = BuildGathering(
      [&] { return BuildFileGroup(nullptr, node, node->FolderId, bRecursive, 0, nMaxDepth, nullptr); }, files);
  // No group comes back when, for example, the catalogue no longer has the folder; the file window
  // then keeps what it shows.
  if (group)
    m_pContainer->LoadGroup(std::move(group), nKind, !m_pContainer->GetShowGroups(), node->FolderId,
                            files.IsEmpty() ? nullptr : &files);
}

void CViewWndClientFolders::LoadSelectedFolders() {
  std::vector<NodePtr> nodes;
  if (CDBTreeWndTreeCtrl* tree = Tree()) tree->GetSelectedNodes(nodes);
  const bool showGroups = m_pContainer->GetShowGroups();
  const int levels = m_pContainer->GetGroupLevels();
  if (nodes.empty()) return m_pContainer->Clear();
  // A single folder becomes the top group itself, without the multi-selection group around it. Its
  // sub-folders are built only when groups are shown.
  if (nodes.size() == 1) return LoadSingle(TreeWnd()->GetFocusedNode(), FoldersNode::eFolder, showGroups, levels);
  CBitVector files;
  std::unique_ptr<CRKFileGroup> root = BuildGathering(
      [&] {
        auto made = std::make_unique<ClientFoldersGroup>();
        made->SetTexts(ClientFoldersString(kClientFoldersMultiName), ClientFoldersString(kClientFoldersMultiDesc));
        for (const NodePtr& node : nodes) {
          // A stopped build leaves out the remaining folders, but what was built so far is still
          // loaded.
          if (m_bStopBuild) break;
          // The result can be ignored: a group made here already belongs to the parent, and a
          // folder missing from the catalogue is simply left out. Each folder starts at depth 0
          // and so gets the full number of levels.
          BuildFileGroup(made.get(), node, node->FolderId, showGroups, 0, levels, nullptr);
        }
        // Given up only at the very end, so an exception in the loop still frees the root together
        // with the children it has adopted.
        return made.release();
      },
      files);
  m_pContainer->LoadGroup(std::move(root), FoldersNode::eFolder, false, 0, files.IsEmpty() ? nullptr : &files);
}

// ---- building the groups

CRKFileGroup* CViewWndClientFolders::BuildFileGroup(CRKFileGroup* pParent, const NodePtr& node, UINT nId,
                                                    bool bRecursive, int nDepth, int nMaxDepth, HTREEITEM hItem) {
  // The result belongs to the parent when there is one and to the caller otherwise; null means no
  // group was made and the parent is unchanged.
  if (!node) return nullptr;
  // One busy state for the whole tree: the sub-groups' own would only nest in it.
  std::optional<CRKBusyScope> busy;
  if (nDepth == 0) {
    busy.emplace(true, true, false);
    CDBTreeWndTreeCtrl* tree = Tree();
    // Read once at depth 0 and kept in the member, so a whole build names its folders in one way.
    // The deeper steps rely on this having run first.
    m_bBuildFriendly = tree && tree->Options().GetBool(CRKFolderTreeCtrl::CProperties::ePropFriendlyNames);
  }
  CRKFileGroup* group = MakeGroup(pParent, node, nId);
  if (!group) return nullptr;
  // The depth counts from 0 at the top. With nMaxDepth 2 the groups at depths 0 and 1 get children
  // and those at depth 2 do not, which makes the top and two levels below it.
  if (bRecursive && (nMaxDepth == 0 || nDepth < nMaxDepth))
    AddChildGroups(group, node, bRecursive, nDepth, nMaxDepth, hItem);
  return group;
}

// The group of the node's kind, adopted by the parent when there is one.
CRKFileGroup* CViewWndClientFolders::MakeGroup(CRKFileGroup* pParent, const NodePtr& node, UINT nId) {
  auto group = std::make_unique<ClientFoldersGroup>();
  // Only drives and media are numbered after their siblings (a walk of them).
  const auto siblingsTop = [pParent] { return pParent ? pParent->GetMaxChildID() : 0; };
  switch (node->Type) {
    case FoldersNode::eDatabase: {
      CRKEngine5* engine = ClientFoldersEngine();
      // Without an engine the ordinary root title is used.
      const bool readOnly = engine && engine->IsReadOnly();
      group->SetTexts(ClientFoldersString(readOnly ? u"VXR_VIEW_DBVIEW_FM_ROOT_RO" : u"VXR_VIEW_DBVIEW_FM_ROOT"),
                      node->Comment);
      break;
    }
    case FoldersNode::eDrive: {
      CRKEngine5* engine = ClientFoldersEngine();
      group->ID() = siblingsTop() + kDriveIdBase;
      group->SetTexts(ShownDrive(node->Name, engine ? engine->FileSystem() : nullptr), node->Comment);
      break;
    }
    case FoldersNode::eMedium: {
      CString name;
      // Gives the label followed by the formatted serial number in square brackets. GetString is
      // needed because a CString object should not be passed through the variable arguments as it
      // is.
      name.Format(u"%s [%s]", node->MediumLabel.GetString(),
                  VXFileSystem::FormatVolumeSerialNumber(node->MediumSerial).GetString());
      group->ID() = siblingsTop() + kMediumIdBase;
      group->SetTexts(name, node->Comment);
      break;
    }
    case FoldersNode::eFolder: {
      CRKEngine5* engine = ClientFoldersEngine();
      ClientFoldersRecordReader reader(*group, m_bBuildFriendly);
      // Returning here frees the unfinished group. The parent has not been touched yet, so a
      // folder missing from the catalogue leaves no empty entry.
      if (!engine || engine->Catalog().VisitFolder(nId, reader) != rk::kEngineSuccess) return nullptr;
      group->ID() = static_cast<int>(nId);
      group->Oid() = nId;
      if (m_pBuildFiles) group->AddFileWords(m_pBuildFiles->words, m_pBuildFiles->size, false);
      m_nFileCount += std::as_const(*group).Data().size();
      // The group that crosses the limit is still kept; the flag only stops the ones after it.
      // With a limit of 1000 and folders of 600, 500 and 300 files, the count reaches 1100 at the
      // second, which is added, and the third is left out.
      if (m_nFileLimit != 0 && m_nFileCount > m_nFileLimit) m_bStopBuild = true;
      break;
    }
    default: return nullptr;
  }
  group->Type() = node->Type;
  // Adopted first and released after: until AddChild has returned, the unique_ptr still frees the
  // group if something throws.
  if (pParent) pParent->AddChild(group.get(), true);
  return group.release();
}

void CViewWndClientFolders::AddChildGroups(CRKFileGroup* pGroup, const NodePtr& node, bool bRecursive, int nDepth,
                                           int nMaxDepth, HTREEITEM hItem) {
  CDBTreeWndTreeCtrl* tree = Tree();
  if (!tree) return;
  const bool folder = node->Type == FoldersNode::eFolder;
  // A folder is found by the item passed down or else by its id, kept in the group's Oid; other
  // kinds have no such id and are looked up by node number. For sub-folders the node passed along
  // may be the parent's, so only its type may be used and the item tells which folder is meant.
  HTREEITEM item = folder ? (hItem ? hItem : tree->FindItemById(pGroup->Oid())) : tree->FindItemByNodeNumber(node->Id);
  if (!item) return;
  // Must come before GetChildNodes, which lists the child items: those of a branch not yet opened
  // may still have to be made.
  tree->LoadChildItems(item, true);
  std::vector<std::pair<NodePtr, HTREEITEM>> children;
  tree->GetChildNodes(item, children);
  // A folder's sub-folders, or a drive's folders: their groups made under
  // one look at the catalogue, each then built on down.
  const bool allFolders = std::all_of(children.begin(), children.end(), [&](const auto& child) {
    return (folder ? node : child.first)->Type == FoldersNode::eFolder;
  });
  // The slower way is taken only below a node that is not a folder and has at least one child of
  // another kind, such as the drives below the database. Each child then goes through
  // BuildFileGroup, which checks the depth itself.
  if (!allFolders) {
    for (const auto& [childNode, childItem] : children) {
      if (m_bStopBuild) return;
      BuildFileGroup(pGroup, folder ? node : childNode, childNode->FolderId, bRecursive, nDepth + 1, nMaxDepth,
                     childItem);
    }
    return;
  }
  std::vector<CRKFileGroup*> groups;
  MakeFolderGroups(pGroup, children, groups);
  // The groups just made are at nDepth + 1, so this is the same cut as in BuildFileGroup. With
  // nMaxDepth 1 and nDepth 0 the children exist at depth 1 and nothing is built below them.
  if (!bRecursive || (nMaxDepth != 0 && nDepth + 1 >= nMaxDepth)) return;
  for (size_t i = 0; i < groups.size(); ++i) {
    if (m_bStopBuild) return;
    // The tree's items are the model's nodes (those its filter keeps): a
    // folder without sub-folders in the model has no items to look at.
    if (groups[i] && !children[i].first->Children.empty())
      AddChildGroups(groups[i], folder ? node : children[i].first, bRecursive, nDepth + 1, nMaxDepth,
                     children[i].second);
  }
}

namespace {

// Folders' groups filled from their records in place, each at its index.
class ClientFoldersListReader : public CRKCatalog::CFolderListVisitor {
 public:
  ClientFoldersListReader(std::vector<std::unique_ptr<ClientFoldersGroup>>& groups, bool friendly)
      : m_groups(groups), m_friendly(friendly) {}
  // Called for the folders the catalogue has; the places of the others keep their null pointer,
  // which is how MakeFolderGroups recognises them.
  void Visit(size_t index, const CRKFolder5& folder) override {
    auto group = std::make_unique<ClientFoldersGroup>();
    ClientFoldersRecordReader(*group, m_friendly).Visit(folder);
    m_groups[index] = std::move(group);
  }

 private:
  std::vector<std::unique_ptr<ClientFoldersGroup>>& m_groups;
  bool m_friendly;
};

}  // namespace

// MakeGroup for each child folder, the records read under one taking of the
// catalogue's lock; groups[i] is null where the catalogue lacks the folder.
void CViewWndClientFolders::MakeFolderGroups(CRKFileGroup* pParent,
                                             const std::vector<std::pair<NodePtr, HTREEITEM>>& children,
                                             std::vector<CRKFileGroup*>& groups) {
  // Sized before the early return, so the result matches the children index for index even when
  // nothing could be made.
  groups.assign(children.size(), nullptr);
  CRKEngine5* engine = ClientFoldersEngine();
  if (!engine || children.empty()) return;
  std::vector<UINT> ids;
  ids.reserve(children.size());
  for (const auto& child : children) ids.push_back(child.first->FolderId);
  std::vector<std::unique_ptr<ClientFoldersGroup>> made(children.size());
  ClientFoldersListReader reader(made, m_bBuildFriendly);
  engine->Catalog().VisitFolders(ids, reader);
  // Room for all of them is reserved in one go. It may be a little too much, as folders the
  // catalogue lacks are counted as well.
  pParent->ReserveChildren(pParent->Children().size() + made.size());
  for (size_t i = 0; i < made.size(); ++i) {
    if (!made[i]) continue;
    // The groups not yet adopted are freed with the vector and their places in the result stay
    // null. AddChildGroups sees the same flag and goes no deeper.
    if (m_bStopBuild) return;
    ClientFoldersGroup& group = *made[i];
    group.ID() = static_cast<int>(ids[i]);
    group.Oid() = ids[i];
    group.Type() = FoldersNode::eFolder;
    if (m_pBuildFiles) group.AddFileWords(m_pBuildFiles->words, m_pBuildFiles->size, false);
    m_nFileCount += std::as_const(group).Data().size();
    if (m_nFileLimit != 0 && m_nFileCount > m_nFileLimit) m_bStopBuild = true;
    // As in MakeGroup, ownership passes to the parent before the unique_ptr lets go; the pointer
    // put into the result is only borrowed from the parent.
    pParent->AddChild(made[i].get(), true);
    groups[i] = made[i].release();
  }
}
