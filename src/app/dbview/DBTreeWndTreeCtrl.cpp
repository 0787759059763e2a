// CDBTreeWndTreeCtrl: construction, the window set-up, loading with the
// folder filter, sorting, colours, the item indexes, the selection rules
// and their announcement, the view state, the model's events and the
// timers (see DBTreeWndTreeCtrl.h).
#include "src/app/dbview/DBTreeWndTreeCtrl.h"

#include <algorithm>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "base/VXPropertySchema.h"
#include "base/VXRegExp.h"
#include "base/VXStringHelper.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "gdi/AfxImageList.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/dbview/DBTreeDropTarget.h"
#include "src/app/dbview/DBTreeWnd.h"
#include "src/app/dialogs/DlgFolderAddMulti.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/preferences/VXPropertyEditorDlg.h"
#include "src/app/dataexchange/VXDataSource.h"
#include "src/app/feedback/RKThumbTip.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "win32/Volume.h"

namespace {

using DBTreeNode = CDBFolderTree::SNode;
using DBTreeOptions = CRKFolderTreeCtrl::CProperties;

// The options every folder tree of the database view shares.
constexpr const char16_t* kDBTreeOptionsName = u"shared";
constexpr LONG kDBTreeHotKeyMenu = 40069;  // VXR_MENU_DBCLIENT_FOLDERS_TREE
constexpr LONG kDBTreeRefreshCommand = 45000;  // ID_APP_REFRESH
constexpr UINT kDBTreeRepaintGroup = 300;      // the file system's engine events
// The sort mode when option 1050 holds no choice.
constexpr int kDBTreeDefaultSortMode = 4;
constexpr int kDBTreeImageRoot = 0, kDBTreeImageRootReadOnly = 1;

COrvidaApp* DBTreeApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

const UINT kDBTreePropertyEditorMsg = OrvidaRegisteredMessage(EOrvidaMessage::eVXPropertyEditorDlgMsg);

COLORREF DBTreeAppColor(int id) {
  COrvidaApp* app = DBTreeApp();
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const VXProperty* property = settings ? settings->VXPGetProperty(id) : nullptr;
  return property && !property->IsNull() ? static_cast<COLORREF>(property->GetColor()) : RGB(0, 0, 0);
}

CString DBTreeResourceText(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

// The main frame's busy state for as long as the object lives (no frame:
// nothing to show).
class DBTreeBusy {
 public:
  DBTreeBusy() {
    COrvidaApp* app = DBTreeApp();
    m_frame = app ? app->GetMainFrame() : nullptr;
    if (m_frame) m_frame->SetBusy(true);
  }
  ~DBTreeBusy() {
    if (m_frame) m_frame->SetBusy(false);
  }
  DBTreeBusy(const DBTreeBusy&) = delete;
  DBTreeBusy& operator=(const DBTreeBusy&) = delete;

 private:
  CMainFrame* m_frame = nullptr;
};

}  // namespace

BEGIN_MESSAGE_MAP(CDBTreeWndTreeCtrl, CRKTreeBase)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SETFOCUS()
ON_WM_LBUTTONDOWN()
ON_WM_TIMER()
ON_NOTIFY_REFLECT(TVN_ITEMEXPANDEDW, OnItemExpanded)
ON_NOTIFY_REFLECT(TVN_SELCHANGEDW, OnSelChanged)
ON_NOTIFY_REFLECT(TVN_GETDISPINFOW, OnGetDispInfo)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
ON_NOTIFY_REFLECT(TVN_BEGINLABELEDITW, OnBeginLabelEdit)
ON_NOTIFY_REFLECT(TVN_ENDLABELEDITW, OnEndLabelEdit)
ON_NOTIFY_REFLECT(TVN_BEGINDRAGW, OnBeginDrag)
ON_WM_RBUTTONDOWN()
ON_WM_CONTEXTMENU()
ON_MESSAGE(CDBTreeWndTreeCtrl::kMsgStartDropScan, OnStartDropScan)
ON_REGISTERED_MESSAGE(kDBTreePropertyEditorMsg, OnPropertyEditorMsg)
ON_COMMAND(CDBTreeWndTreeCtrl::eCmdFolderCreate, OnFolderCreate)
ON_UPDATE_COMMAND_UI(CDBTreeWndTreeCtrl::eCmdFolderCreate, OnUpdateWritableFolder)
ON_COMMAND(CDBTreeWndTreeCtrl::eCmdFolderCreateMulti, OnFolderCreateMulti)
ON_UPDATE_COMMAND_UI(CDBTreeWndTreeCtrl::eCmdFolderCreateMulti, OnUpdateWritableFolder)
ON_COMMAND(CDBTreeWndTreeCtrl::eCmdFolderRename, OnFolderRename)
ON_UPDATE_COMMAND_UI(CDBTreeWndTreeCtrl::eCmdFolderRename, OnUpdateRename)
ON_COMMAND(CDBTreeWndTreeCtrl::eCmdFolderDelete, OnDelete)
ON_UPDATE_COMMAND_UI(CDBTreeWndTreeCtrl::eCmdFolderDelete, OnUpdateReachableFolder)
ON_COMMAND(CDBTreeWndTreeCtrl::eCmdFolderRemove, OnRemoveFolder)
ON_UPDATE_COMMAND_UI(CDBTreeWndTreeCtrl::eCmdFolderRemove, OnUpdateWritableFolder)
ON_COMMAND(CDBTreeWndTreeCtrl::eCmdShellOpen, OnShellOpen)
ON_UPDATE_COMMAND_UI(CDBTreeWndTreeCtrl::eCmdShellOpen, OnUpdateFolder)
ON_COMMAND(CDBTreeWndTreeCtrl::eCmdScanFolder, OnScanFolder)
ON_UPDATE_COMMAND_UI(CDBTreeWndTreeCtrl::eCmdScanFolder, OnUpdateScanFolder)
ON_COMMAND(CDBTreeWndTreeCtrl::eCmdRelationRun, OnRelationRun)
ON_UPDATE_COMMAND_UI(CDBTreeWndTreeCtrl::eCmdRelationRun, OnUpdateWritable)
ON_COMMAND(CDBTreeWndTreeCtrl::eCmdAutoStack, OnAutoStack)
ON_UPDATE_COMMAND_UI(CDBTreeWndTreeCtrl::eCmdAutoStack, OnUpdateWritableFolder)
ON_COMMAND(CDBTreeWndTreeCtrl::eCmdCachePurgeRebuild, OnCachePurgeRebuild)
ON_UPDATE_COMMAND_UI(CDBTreeWndTreeCtrl::eCmdCachePurgeRebuild, OnUpdateWritable)
ON_COMMAND(CDBTreeWndTreeCtrl::eCmdConfigure, OnConfigure)
ON_UPDATE_COMMAND_UI(CDBTreeWndTreeCtrl::eCmdConfigure, OnUpdateAlways)
ON_COMMAND(CDBTreeWndTreeCtrl::eCmdCopy, OnCopy)
ON_UPDATE_COMMAND_UI(CDBTreeWndTreeCtrl::eCmdCopy, OnUpdateFolder)
ON_COMMAND(CDBTreeWndTreeCtrl::eCmdCut, OnCut)
ON_UPDATE_COMMAND_UI(CDBTreeWndTreeCtrl::eCmdCut, OnUpdateWritableFolder)
ON_COMMAND(CDBTreeWndTreeCtrl::eCmdPaste, OnFolderPaste)
ON_UPDATE_COMMAND_UI(CDBTreeWndTreeCtrl::eCmdPaste, OnUpdatePaste)
END_MESSAGE_MAP()

// ---- construction and the window

CDBTreeWndTreeCtrl::CDBTreeWndTreeCtrl(const CString& strSettingsName)
    : m_strSettingsName(strSettingsName),
      m_pHotKeys(std::make_unique<VXRMHotKeyManager>(CRKResManager::Instance())),
      m_pImages(std::make_unique<CImageList>()),
      m_pThumbTip(std::make_unique<CRKThumbTip>()) {
  CRKFolderTreeCtrl::AddPropertyTemplates(m_options);
  CRKFolderTreeCtrl::LoadSettings(m_options, kDBTreeOptionsName);
}

// The probe goes first: its worker posts to this window.
CDBTreeWndTreeCtrl::~CDBTreeWndTreeCtrl() { m_pOnline.reset(); }

CDBFolderTree* CDBTreeWndTreeCtrl::Model() const {
  COrvidaApp* app = DBTreeApp();
  return app ? app->GetFolderTree() : nullptr;
}

CRKEngine5* CDBTreeWndTreeCtrl::Engine() const {
  COrvidaApp* app = DBTreeApp();
  return app ? app->GetEngine() : nullptr;
}

CDBTreeWnd* CDBTreeWndTreeCtrl::Window() const {
  return m_hWnd ? dynamic_cast<CDBTreeWnd*>(GetParent()) : nullptr;
}

bool CDBTreeWndTreeCtrl::WindowActive() const {
  const CDBTreeWnd* window = Window();
  return window && window->IsActive();
}

void CDBTreeWndTreeCtrl::LogCurrentException(int line) const {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, RK_SOURCE_FILE);
}

BOOL CDBTreeWndTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  if (!CRKTreeBase::Create(dwStyle, rect, pParentWnd, nID)) return FALSE;
  if (!m_bWindowSetUp) SetUpWindow();
  return TRUE;
}

BOOL CDBTreeWndTreeCtrl::PreCreateWindow(CREATESTRUCTW& cs) {
  cs.style |= TVS_HASBUTTONS | TVS_LINESATROOT;
  return CRKTreeBase::PreCreateWindow(cs);
}

int CDBTreeWndTreeCtrl::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CRKTreeBase::OnCreate(lpCreateStruct) == -1) return -1;
  SetUpWindow();
  return 0;
}

void CDBTreeWndTreeCtrl::SetUpWindow() {
  m_bWindowSetUp = true;
  InitCommandBars();
  UpdateCommandBars();
  m_pHotKeys->LoadAccelFromMenu(kDBTreeHotKeyMenu, false);
  m_pHotKeys->AddAccel(kDBTreeRefreshCommand);
  EnableMultiSelect(TRUE);
  // A probe made before the window has nowhere to post its answers.
  m_pOnline.reset();
  COrvidaApp* app = DBTreeApp();
  if (CAppSettings* settings = app ? app->GetAppSettings() : nullptr) settings->InitToolTipContext(m_pThumbTip.get(), true);
  ApplyColors();
  if (m_options.GetBool(DBTreeOptions::ePropShowThumbnails)) SwitchFolderThumbs(true);
  SetUpDropTarget();
}

void CDBTreeWndTreeCtrl::OnDestroy() {
  for (UINT_PTR timer : {eTimerContextMenu, eTimerAnnounce, eTimerReload, eTimerDropScan, eTimerEditNew})
    ::KillTimer(m_hWnd, timer);
  if (m_pDropTarget) m_pDropTarget->Revoke();
  m_pOnline.reset();
  CRKTreeBase::OnDestroy();
}

void CDBTreeWndTreeCtrl::OnSetFocus(CWnd* pOldWnd) {
  CRKTreeBase::OnSetFocus(pOldWnd);
  if (COrvidaApp* app = DBTreeApp()) app->AppContext().SetContext(kAppContext);
}

void CDBTreeWndTreeCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
  CRKTreeBase::OnLButtonDown(nFlags, point);
  SetFocus();
}

BOOL CDBTreeWndTreeCtrl::PreTranslateMessage(MSG* pMsg) {
  m_pThumbTip->FilterToolTipMessage(this, pMsg);
  CWnd* main = AfxGetMainWnd();
  if (main && m_pHotKeys->TranslateAcceleratorW(main->GetSafeHwnd(), pMsg, true, false, m_hWnd)) return TRUE;
  return CRKTreeBase::PreTranslateMessage(pMsg);
}

CString CDBTreeWndTreeCtrl::GetItemText(HTREEITEM hItem) const {
  if (m_filter.m_dwFlags & eFilterComment)
    if (const NodePtr node = GetNode(hItem)) return node->Comment;
  return CTreeCtrl::GetItemText(hItem);
}

// ---- nodes and items

void CDBTreeWndTreeCtrl::AddNodeItem(const NodePtr& node, HTREEITEM hItem) {
  m_nodeItems[node] = hItem;
  m_itemsByNumber[node->Id] = SNumbered{hItem, node};
  if (node->Type == DBTreeNode::eFolder) m_itemsByFolderId[node->FolderId] = hItem;
}

void CDBTreeWndTreeCtrl::ForgetNodeItem(const NodePtr& node) {
  auto found = m_nodeItems.find(node);
  if (found == m_nodeItems.end()) return;
  const HTREEITEM item = found->second;
  m_nodeItems.erase(found);
  auto numbered = m_itemsByNumber.find(node->Id);
  if (numbered != m_itemsByNumber.end() && numbered->second.item == item) m_itemsByNumber.erase(numbered);
  auto byId = m_itemsByFolderId.find(node->FolderId);
  if (node->Type == DBTreeNode::eFolder && byId != m_itemsByFolderId.end() && byId->second == item)
    m_itemsByFolderId.erase(byId);
}

void CDBTreeWndTreeCtrl::ForgetAllItems() {
  DeleteAllItems();
  m_nodeItems.clear();
  m_itemsByNumber.clear();
  m_itemsByFolderId.clear();
  m_thumbReachable.clear();
  if (CDBFolderTree* model = Model()) {
    m_itemsByNumber.reserve(model->NodeCount() + 1);
    m_itemsByFolderId.reserve(model->NodeCount() + 1);
  }
}

// By the item's own record: the model may already have let the node go.
void CDBTreeWndTreeCtrl::ForgetBranch(HTREEITEM hItem) {
  const auto numbered = m_itemsByNumber.find(static_cast<UINT>(GetItemData(hItem)));
  if (numbered != m_itemsByNumber.end() && numbered->second.item == hItem) {
    const NodePtr node = numbered->second.node;
    ForgetNodeItem(node);
  }
  for (HTREEITEM child = GetChildItem(hItem); child; child = GetNextSiblingItem(child)) ForgetBranch(child);
}

CDBTreeWndTreeCtrl::NodePtr CDBTreeWndTreeCtrl::GetNode(HTREEITEM hItem) const {
  CDBFolderTree* model = Model();
  NodePtr node;
  if (!hItem || !model || !model->FindNode(static_cast<UINT>(GetItemData(hItem)), node)) return nullptr;
  return node;
}

// Straight to the control, as the inserts go: nothing in the message maps
// answers these queries, and a drive's tree of groups asks them for every
// folder.
void CDBTreeWndTreeCtrl::GetChildNodes(HTREEITEM hItem, std::vector<std::pair<NodePtr, HTREEITEM>>& children) {
  children.clear();
  CDBFolderTree* model = Model();
  if (!hItem || !model) return;
  // Read from the control's items in one pass, as its own window procedure answers.
  std::vector<std::pair<HTREEITEM, DWORD_PTR>> items;
  GetChildItemsData(hItem, items);
  children.reserve(items.size());
  for (const auto& [child, number] : items) {
    NodePtr node;
    if (model->FindNode(static_cast<UINT>(number), node) && node) children.emplace_back(std::move(node), child);
  }
}

CDBTreeWndTreeCtrl::NodePtr CDBTreeWndTreeCtrl::GetFocusedNode() const {
  return GetNode(IsMultiSelect() ? GetFocusedItem() : GetSelectedItem());
}

HTREEITEM CDBTreeWndTreeCtrl::FindItemByNode(const NodePtr& node) const {
  if (!node) return nullptr;
  auto found = m_nodeItems.find(node);
  return found == m_nodeItems.end() ? nullptr : found->second;
}

HTREEITEM CDBTreeWndTreeCtrl::FindItemById(UINT nFolderId) const {
  auto found = m_itemsByFolderId.find(nFolderId);
  return found == m_itemsByFolderId.end() ? nullptr : found->second;
}

HTREEITEM CDBTreeWndTreeCtrl::FindItemByNodeNumber(UINT nNumber) const {
  auto found = m_itemsByNumber.find(nNumber);
  return found == m_itemsByNumber.end() ? nullptr : found->second.item;
}

void CDBTreeWndTreeCtrl::GetSelectedNodes(std::vector<NodePtr>& nodes) const {
  nodes.clear();
  for (HTREEITEM item = GetFirstSelectedItem(); item; item = GetNextSelectedItem(item))
    if (NodePtr node = GetNode(item)) nodes.push_back(std::move(node));
}

void CDBTreeWndTreeCtrl::GetSelectedFolderIds(std::vector<UINT>& ids) const {
  ids.clear();
  for (HTREEITEM item = GetFirstSelectedItem(); item; item = GetNextSelectedItem(item))
    if (const NodePtr node = GetNode(item)) ids.push_back(node->Type == DBTreeNode::eFolder ? node->FolderId : 0);
}

bool CDBTreeWndTreeCtrl::SelectFolder(UINT nFolderId) {
  const HTREEITEM item = FindItemById(nFolderId);
  if (!item) return false;
  SelectItem(item);
  SelectAllIgnore(FALSE, item);
  EnsureVisible(item);
  return true;
}

bool CDBTreeWndTreeCtrl::SelectByKey(const CString& strKey) {
  for (const auto& [node, item] : m_nodeItems) {
    if (node->GetKey() != strKey) continue;
    SelectItem(item);
    EnsureVisible(item);
    return true;
  }
  return false;
}

// ---- loading

void CDBTreeWndTreeCtrl::Load(bool bKeepViewState) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 50, u"CDBTreeWndTreeCtrl::Load", __LINE__,
                                  RK_SOURCE_FILE);
  DBTreeBusy busy;
  CWaitCursor wait;
  SendMessage(WM_SETREDRAW, FALSE);
  ++m_nLoads;
  try {
    CTreeItemStateMap states;
    if (bKeepViewState) SaveViewState(states);
    m_notifiedItems.clear();
    ForgetAllItems();
    ReadAppColors();
    FollowThumbnailOptions();
    m_pPattern.reset();
    if (!m_filter.m_strText.IsEmpty() && m_filter.m_nMode == STreeFilter::eRegExp) {
      auto pattern = std::make_unique<VXRegExp>();
      CString error;
      if (pattern->SetPattern(m_filter.m_strText, false, &error) == VXRegExp::RePatternSet && pattern->PatternValid()) {
        m_pPattern = std::move(pattern);
      } else {
        CString text;
        text.Format(u"The folder filter's pattern \"%s\" is not a valid regular expression (%s); no folder is hidden by it.",
                    m_filter.m_strText.GetString(), error.GetString());
        COrvidaApp::LogToProgram(true, text, __LINE__, RK_SOURCE_FILE);
      }
    }
    InsertRoot();
    if (bKeepViewState) {
      RestoreViewState(states);
      if (!GetSelectedItem())
        if (HTREEITEM root = GetRootItem()) SelectItem(root);
    }
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  m_pPattern.reset();
  SendMessage(WM_SETREDRAW, TRUE);
  Invalidate();
  ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

void CDBTreeWndTreeCtrl::InsertRoot() {
  CDBFolderTree* model = Model();
  const NodePtr root = model ? model->GetRoot() : nullptr;
  if (!root) return;
  CRKEngine5* engine = Engine();
  const bool readOnly = engine && engine->IsOpen() && engine->IsReadOnly();
  const CString text = DBTreeResourceText(readOnly ? u"VXR_VIEW_DBVIEW_FM_ROOT_RO" : u"VXR_VIEW_DBVIEW_FM_ROOT");
  const int image = readOnly ? kDBTreeImageRootReadOnly : kDBTreeImageRoot;
  const HTREEITEM item = InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, text, image, image, 0, 0,
                                    static_cast<LPARAM>(root->Id), TVI_ROOT, TVI_LAST);
  if (!item) return;
  AddNodeItem(root, item);
  const bool expand = m_filter.IsActive();
  for (const NodePtr& child : root->Children) InsertNode(item, child, expand, false);
  SortChildren(item);
  Expand(item, TVE_EXPAND);
}

HTREEITEM CDBTreeWndTreeCtrl::InsertNode(HTREEITEM hParent, const NodePtr& node, bool bExpand, bool bAncestorMatched) {
  if (!hParent || !node) return nullptr;
  bool hidden = false, textTested = false;
  if (node->Type == DBTreeNode::eFolder) {
    if (!bAncestorMatched && !m_filter.m_strText.IsEmpty()) {
      textTested = true;
      hidden = HiddenByText(*node);
    }
    if (!hidden) hidden = HiddenByFlags(*node);
  }
  TVINSERTSTRUCTW insert{};
  insert.hParent = hParent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  insert.item.pszText = LPSTR_TEXTCALLBACKW;
  insert.item.iImage = insert.item.iSelectedImage = I_IMAGECALLBACK;
  insert.item.lParam = static_cast<LPARAM>(node->Id);
  // Straight to the control: nothing in the message maps answers an insert,
  // and a load makes one for every folder of the database.
  const auto item = reinterpret_cast<HTREEITEM>(DefWindowProc(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  if (!item) return nullptr;
  // Only own colours need the item's look: the others show the tree's.
  if ((node->Flags & (DBTreeNode::eFlagTextColor | DBTreeNode::eFlagBackColor)) &&
      !m_options.GetBool(DBTreeOptions::ePropFriendlyNames))
    ApplyItemColors(item, *node);
  const bool childMatched = bAncestorMatched || (textTested && !hidden && (m_filter.m_dwFlags & eFilterWithSubFolders));
  for (const NodePtr& child : node->Children) InsertNode(item, child, bExpand, childMatched);
  SortChildren(item);
  const bool childless = !GetChildItem(item);
  const bool volume = node->Type == DBTreeNode::eDrive || node->Type == DBTreeNode::eMedium;
  // A hidden folder stays as the path to a visible descendant; drives and
  // media without one go only while a filter is on.
  if (childless && (hidden || (volume && m_filter.IsActive()))) {
    DeleteItem(item);
    return nullptr;
  }
  AddNodeItem(node, item);
  if (bExpand) Expand(item, TVE_EXPAND);
  return item;
}

// A name or path is matched as the person reads it (the label's form).
bool CDBTreeWndTreeCtrl::HiddenByText(const SNode& node) const {
  if (m_filter.m_dwFlags & eFilterComment) return m_filter.TextRejects(node.Comment, m_pPattern.get());
  const bool path = m_options.GetBool(DBTreeOptions::ePropTopLevelFullPath);
  return m_filter.TextRejects(ShownPath(path ? node.Path : node.Name), m_pPattern.get());
}

// A folder the engine cannot read is tested as an empty one without a path.
bool CDBTreeWndTreeCtrl::HiddenByFlags(const SNode& node) const {
  constexpr DWORD kTests = eFilterOffline | eFilterNetwork | eFilterRemovable | eFilterEmpty | eFilterNotEmpty;
  const DWORD flags = m_filter.m_dwFlags;
  if (!(flags & kTests)) return false;
  CRKEngine5* engine = Engine();
  VXFileSystem* files = engine ? engine->FileSystem() : nullptr;
  CRKFolder5 record;
  const bool read = engine && engine->GetFolder(node.FolderId, &record) == 10001u;
  if (flags & eFilterOffline) {
    const CString path = read ? CString(record.URI().WindowsPath().c_str()) : CString();
    if (!files || !files->DirectoryOnline(path, read ? record.MediaSerialDW() : 0)) return true;
  }
  if (flags & (eFilterNetwork | eFilterRemovable)) {
    const NodePtr drive = const_cast<SNode&>(node).GetDrive();
    const UINT type = drive && files ? files->GetDriveTypeW(drive->Name) : DRIVE_UNKNOWN;
    if ((flags & eFilterRemovable) && (type == DRIVE_NO_ROOT_DIR || type == DRIVE_REMOVABLE || type == DRIVE_CDROM))
      return true;
    if ((flags & eFilterNetwork) && type == DRIVE_REMOTE) return true;
  }
  const bool empty = !read || (record.Files().empty() && record.Children().empty());
  return ((flags & eFilterEmpty) && empty) || ((flags & eFilterNotEmpty) && !empty);
}

// ---- colours

// The tree itself carries the panel colours (with friendly names on, the
// text is the option's colour throughout), so that an item without colours
// of its own shows them without a look of its own: a hundred thousand looks
// would double the load.
void CDBTreeWndTreeCtrl::ReadAppColors() {
  const bool friendly = m_options.GetBool(DBTreeOptions::ePropFriendlyNames);
  const COLORREF text = friendly ? m_options.GetColor(DBTreeOptions::ePropFriendlyNamesColor)
                                 : DBTreeAppColor(CAppSettings::ePrefPanelTextDark);
  const COLORREF back = DBTreeAppColor(CAppSettings::ePrefPanelBackgroundDark);
  if (!m_hWnd) return;
  if (GetTextColor() != text) SetTextColor(text);
  if (GetBkColor() != back) SetBkColor(back);
}

void CDBTreeWndTreeCtrl::ApplyItemColors(HTREEITEM hItem, const SNode& node) {
  SetItemColor(hItem, (node.Flags & DBTreeNode::eFlagTextColor) ? node.TextColor : CLR_DEFAULT);
  SetItemBackColor(hItem, (node.Flags & DBTreeNode::eFlagBackColor) ? node.BackColor : CLR_DEFAULT);
}

void CDBTreeWndTreeCtrl::UpdateItemColors(HTREEITEM hItem, const NodePtr& node) {
  if (!hItem || !node) return;
  ApplyItemColors(hItem, *node);
  for (const NodePtr& child : node->Children)
    if (HTREEITEM item = FindItemByNode(child)) UpdateItemColors(item, child);
}

// ---- sorting

CDBTreeWndTreeCtrl::SSortRecord CDBTreeWndTreeCtrl::MakeSortRecord() const {
  SSortRecord sort{this, kDBTreeDefaultSortMode, false, false, false};
  const VXProperty* mode = m_options.VXPGetProperty(DBTreeOptions::ePropSortMode);
  VXPropertySchema::SStringChoiceItem choice;
  if (mode && !mode->IsNull() && mode->GetSelectedStringChoice(choice)) sort.mode = static_cast<int>(choice.Data);
  sort.reverse = m_options.GetBool(DBTreeOptions::ePropReverseSortOrder);
  sort.friendly = m_options.GetBool(DBTreeOptions::ePropFriendlyNames);
  sort.fullPath = m_options.GetBool(DBTreeOptions::ePropTopLevelFullPath);
  return sort;
}

int CDBTreeWndTreeCtrl::CompareNodes(const SNode& a, const SNode& b, const SSortRecord& sort) {
  const auto mode = static_cast<VXStringHelper::ECompareMode>(sort.mode);
  int result = 0;
  if (a.Type != b.Type) {
    result = VXStringHelper::Compare(a.Name, b.Name, mode, false);
  } else if (a.Type == DBTreeNode::eFolder) {
    const CString& left = sort.friendly ? a.FriendlyName : (sort.fullPath ? a.Path : a.Name);
    const CString& right = sort.friendly ? b.FriendlyName : (sort.fullPath ? b.Path : b.Name);
    result = VXStringHelper::Compare(left, right, mode, false);
  } else if (a.Type == DBTreeNode::eMedium) {
    result = VXStringHelper::Compare(a.MediumLabel + a.Name, b.MediumLabel + b.Name, mode, false);
  } else {
    result = VXStringHelper::Compare(a.Name, b.Name, mode, false);
  }
  return sort.reverse ? -result : result;
}

int CALLBACK CDBTreeWndTreeCtrl::CompareItems(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort) {
  const auto* sort = reinterpret_cast<const SSortRecord*>(lParamSort);
  CDBFolderTree* model = sort && sort->tree ? sort->tree->Model() : nullptr;
  const UINT numberA = static_cast<UINT>(lParam1), numberB = static_cast<UINT>(lParam2);
  NodePtr a, b;
  if (!model || !model->FindNode(numberA, a) || !model->FindNode(numberB, b) || !a || !b)
    return numberA < numberB ? -1 : (numberA > numberB ? 1 : 0);
  return CompareNodes(*a, *b, *sort);
}

// A scan lists sub-folders in name order, so most siblings arrive in
// order: n - 1 comparisons spare the control's sort.
void CDBTreeWndTreeCtrl::SortChildren(HTREEITEM hItem) {
  const HTREEITEM first = hItem ? GetChildItem(hItem) : nullptr;
  if (!first || !GetNextSiblingItem(first)) return;
  SSortRecord sort = MakeSortRecord();
  const auto record = reinterpret_cast<LPARAM>(&sort);
  bool sorted = true;
  LPARAM previous = static_cast<LPARAM>(GetItemData(first));
  for (HTREEITEM child = GetNextSiblingItem(first); child && sorted; child = GetNextSiblingItem(child)) {
    const auto current = static_cast<LPARAM>(GetItemData(child));
    sorted = CompareItems(previous, current, record) <= 0;
    previous = current;
  }
  if (sorted) return;
  TVSORTCB sortCB{hItem, &CDBTreeWndTreeCtrl::CompareItems, record};
  SortChildrenCB(&sortCB);
}

// ---- removal

void CDBTreeWndTreeCtrl::RemoveNodeItem(HTREEITEM hItem) {
  if (!hItem) return;
  ForgetBranch(hItem);
  const HTREEITEM parent = GetParentItem(hItem);
  if (parent && GetChildItem(parent) == hItem && !GetNextSiblingItem(hItem)) {
    SetItemImage(parent, I_IMAGECALLBACK, I_IMAGECALLBACK);
    Expand(parent, TVE_COLLAPSE);
  }
  DeleteItem(hItem);
  Announce();
  Invalidate();
}

// ---- view state

void CDBTreeWndTreeCtrl::SaveViewState(CTreeItemStateMap& states) {
  CWaitCursor wait;
  states.clear();
  const HTREEITEM focused = IsMultiSelect() ? GetFocusedItem() : GetSelectedItem();
  for (const auto& [node, item] : m_nodeItems) {
    const UINT bits = GetItemState(item, TVIS_EXPANDED | TVIS_SELECTED);
    STreeItemState state;
    if (bits & TVIS_EXPANDED) state.m_dwFlags |= STreeItemState::eExpanded;
    if (bits & TVIS_SELECTED) state.m_dwFlags |= STreeItemState::eSelected;
    if (item == focused) state.m_dwFlags |= STreeItemState::eFocused;
    states[node->GetKey()] = state;
  }
}

void CDBTreeWndTreeCtrl::RestoreViewState(const CTreeItemStateMap& states) {
  CWaitCursor wait;
  if (const HTREEITEM root = GetRootItem())
    for (HTREEITEM child = GetChildItem(root); child; child = GetNextSiblingItem(child))
      RestoreItemState(child, states);
  if (const HTREEITEM focused = IsMultiSelect() ? GetFocusedItem() : GetSelectedItem()) EnsureVisible(focused);
}

// Children first: expanding a parent after its children keeps them as stored.
void CDBTreeWndTreeCtrl::RestoreItemState(HTREEITEM hItem, const CTreeItemStateMap& states) {
  for (HTREEITEM child = GetChildItem(hItem); child; child = GetNextSiblingItem(child)) RestoreItemState(child, states);
  const auto numbered = m_itemsByNumber.find(static_cast<UINT>(GetItemData(hItem)));
  if (numbered == m_itemsByNumber.end() || numbered->second.item != hItem) return;
  const auto found = states.find(numbered->second.node->GetKey());
  if (found != states.end()) found->second.Apply(*this, hItem);
}

// ---- refresh, activation and options

void CDBTreeWndTreeCtrl::Refresh() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 50, u"CDBTreeWndTreeCtrl::Refresh", __LINE__,
                                  RK_SOURCE_FILE);
  DBTreeBusy busy;
  CWaitCursor wait;
  try {
    CRKEngine5* engine = Engine();
    if (VXFileSystem* files = engine ? engine->FileSystem() : nullptr) files->InvalidateCaches();
    CTreeItemStateMap states;
    SaveViewState(states);
    m_notifiedItems.clear();
    ForgetAllItems();
    if (CDBFolderTree* model = Model()) model->InnerLoadFromDB();
    Load(false);
    RestoreViewState(states);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

// The pending reload is done once it has been asked for: otherwise every
// later activation would rebuild the whole tree again.
void CDBTreeWndTreeCtrl::SetActive(bool bActive) {
  if (!bActive || !m_bReloadPending || !m_hWnd) return;
  m_bReloadPending = false;
  ::SetTimer(m_hWnd, eTimerReload, kActivateReloadDelay, nullptr);
}

void CDBTreeWndTreeCtrl::StoreAndApplyOptions() {
  CRKFolderTreeCtrl::StoreSettings(m_options, kDBTreeOptionsName);
  if (m_hWnd) ::SetTimer(m_hWnd, eTimerReload, kActivateReloadDelay, nullptr);
}

// ---- selection

void CDBTreeWndTreeCtrl::OnItemExpanded(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  CWaitCursor wait;
  EnsureVisible(reinterpret_cast<NMTREEVIEWW*>(pNMHDR)->itemNew.hItem);
}

void CDBTreeWndTreeCtrl::OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  const auto* change = reinterpret_cast<NMTREEVIEWW*>(pNMHDR);
  const HTREEITEM item = change->itemNew.hItem;
  if (!item || !(change->itemNew.state & TVIS_SELECTED)) return;
  // Folders are chosen together only with their siblings; drives and
  // media join whatever is chosen.
  const NodePtr node = GetNode(item);
  if (node && node->Type == DBTreeNode::eFolder) {
    const HTREEITEM parent = GetParentItem(item);
    for (HTREEITEM selected = GetFirstSelectedItem(); selected; selected = GetNextSelectedItem(selected)) {
      if (GetParentItem(selected) == parent) continue;
      SelectAllIgnore(FALSE, item);
      break;
    }
  }
  std::vector<HTREEITEM> items;
  GetSelectedItems(items, true);
  if (items == m_notifiedItems) return;
  m_notifiedItems = std::move(items);
  if (m_announceArmed) {
    m_announceDue = true;
    return;
  }
  Announce();
}

// Announces now and gathers what changes within the delay after.
void CDBTreeWndTreeCtrl::Announce() {
  m_announceDue = false;
  m_announceArmed = ::SetTimer(m_hWnd, eTimerAnnounce, kAnnounceDelay, nullptr) != 0;
  if (CDBTreeWnd* window = Window()) window->NotifySelectionChanged();
}

// ---- timers

void CDBTreeWndTreeCtrl::OnTimer(UINT_PTR nIDEvent) {
  switch (nIDEvent) {
    case eTimerReload:
    case eTimerEditNew:
    case eTimerAnnounce:
    case eTimerDropScan:
    case eTimerContextMenu:
      break;
    default:
      CRKTreeBase::OnTimer(nIDEvent);
      return;
  }
  ::KillTimer(m_hWnd, nIDEvent);
  switch (nIDEvent) {
    case eTimerReload: Load(true); break;
    case eTimerEditNew:
      SetFocus();
      if (HTREEITEM caret = GetSelectedItem()) EditLabel(caret);
      break;
    case eTimerAnnounce:
      m_announceArmed = false;
      if (m_announceDue) Announce();
      break;
    case eTimerDropScan: RunDropScan(); break;
    case eTimerContextMenu: ShowContextMenu(m_rightClick.x, m_rightClick.y); break;
    default: break;
  }
}

// ---- the model's events

void CDBTreeWndTreeCtrl::OnAppEvent(const SAppEvent& event) {
  try {
    // Only the folder model's node events carry a node; others carry their own data.
    const bool nodeEvent = event.m_nType >= eFolderTreeNodeChanged && event.m_nType <= eFolderTreeNodeRenamed;
    const auto* data = nodeEvent ? static_cast<const NodePtr*>(event.m_pData) : nullptr;
    const NodePtr node = data ? *data : nullptr;
    const bool friendly = m_options.GetBool(DBTreeOptions::ePropFriendlyNames);
    switch (event.m_nType) {
      case eAppEventSettingsChanged:
        ApplyColors();
        if (CDBFolderTree* model = Model(); model && !friendly)
          UpdateItemColors(FindItemByNode(model->GetRoot()), model->GetRoot());
        Invalidate();
        break;
      case eAppEventEngine:
        if (event.m_pEvent && event.m_pEvent->Major() == kDBTreeRepaintGroup) OnVolumeEvent(event.m_pEvent->Minor());
        if (event.m_pEvent && event.m_pEvent->Major() == kDBTreeRepaintGroup && m_hWnd && WindowActive()) {
          Invalidate();
          UpdateWindow();
        }
        break;
      case eFolderTreeRebuild:
        if (!WindowActive()) {
          m_bReloadPending = true;
          break;
        }
        [[fallthrough]];
      case eAppEventProtectedFiles:
        if (m_hWnd) ::SetTimer(m_hWnd, eTimerReload, kRebuildReloadDelay, nullptr);
        break;
      case eFolderTreeNodeChanged:
        if (!node) break;
        if (HTREEITEM item = FindItemByNode(node)) SetItemImage(item, I_IMAGECALLBACK, I_IMAGECALLBACK);
        Invalidate();
        break;
      case eFolderTreeNodeColors:
        if (!node) break;
        if (!friendly) UpdateItemColors(FindItemByNode(node), node);
        Invalidate();
        break;
      case eFolderTreeNodeAdded:
        if (node) OnNodeAdded(node);
        break;
      case eFolderTreeNodeRemoving:
        if (!node) break;
        RemoveNodeItem(FindItemByNode(node));
        Invalidate();
        break;
      case eFolderTreeNodeRenamed:
        if (!node) break;
        SortChildren(FindItemByNode(node->Parent.lock()));
        Invalidate();
        break;
      default: break;
    }
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

// Children that already have items (a folder added above folders the
// model moved below it) leave their old places first and come back below
// the new item.
void CDBTreeWndTreeCtrl::OnNodeAdded(const NodePtr& node) {
  if (FindItemByNode(node)) return;
  const HTREEITEM parent = FindItemByNode(node->Parent.lock());
  if (!parent) return;
  for (const NodePtr& child : node->Children)
    if (HTREEITEM old = FindItemByNode(child)) RemoveNodeItem(old);
  if (HTREEITEM item = InsertNode(parent, node, false, false)) SortChildren(item);
  SortChildren(parent);
  if (m_nSelectFolderId != 0 && node->Type == DBTreeNode::eFolder && node->FolderId == m_nSelectFolderId) {
    SelectFolder(m_nSelectFolderId);
    m_nSelectFolderId = 0;
    ::SetTimer(m_hWnd, eTimerEditNew, kEditNewDelay, nullptr);
  }
  SendMessage(WM_SETREDRAW, TRUE);
  Invalidate();
}
