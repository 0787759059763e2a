// CViewPaneGroupTreeCtrl: the options, the window, loading with branches on
// demand and the filter, sorting, display texts and icons, the item
// look-ups, selection by id, removal and colours (see
// ViewPaneGroupTreeCtrl.h; events, view state and tips are in
// ViewPaneGroupTreeCtrlEvents.cpp).
#include "src/app/dbview/ViewPaneGroupTreeCtrl.h"

#include <algorithm>
#include <optional>
#include <set>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "base/VXRegExp.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "gdi/AfxImageList.h"
#include "gui/RKPaintManager.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/dbview/ViewPaneBase.h"
#include "src/app/dbview/ViewPaneGroupTreeCtrlDropTarget.h"
#include "src/app/dbview/ViewWndClientBase.h"
#include "src/app/feedback/RKThumbTip.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/panes/RKObjectTreeBase.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "win32/ScopeExit.h"

namespace {

using GroupViewNode = CDBGroupTree::SNode;

// VXR_MENU_DBCLIENT_GROUP_TREE: the hot keys of the tree.
constexpr LONG kGroupViewHotKeyMenu = CViewPaneGroupTreeCtrl::kMenuCategory;
// ON_REGISTERED_MESSAGE in the message map stores the address of the variable it is given, so this
// has to be a named object that lives as long as the map, not a constant or a call.
const UINT kGroupViewPropertyEditorMsg = OrvidaRegisteredMessage(EOrvidaMessage::eVXPropertyEditorDlgMsg);
// Image strip ids for ApplyColors: an icon size of 16 takes 57, a size of 17 takes 58.
constexpr LONG kGroupViewIconsUpTo16 = 57, kGroupViewIconsAbove16 = 58;
// A loading branch lets the queue be looked at once a second of work.
constexpr ULONGLONG kGroupViewPeekPeriod = 1000;

// Null when there is no application object or it is of another type. The accessors below pass that
// null on, so their callers must test for it.
COrvidaApp* GroupViewApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// Falls back at every step that can be missing: the application, its settings, the property
// itself, or a property that is null. Callers therefore get a usable colour even before the
// settings exist.
COLORREF GroupViewAppColor(int id, COLORREF fallback) {
  COrvidaApp* app = GroupViewApp();
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const VXProperty* property = settings ? settings->VXPGetProperty(id) : nullptr;
  return property && !property->IsNull() ? static_cast<COLORREF>(property->GetColor()) : fallback;
}

// The main frame's busy state for as long as the object lives.
class GroupViewBusy {
 public:
  // The frame is kept in the object so that the destructor ends the busy state on the same frame
  // that entered it, also when an exception unwinds the scope.
  GroupViewBusy() {
    COrvidaApp* app = GroupViewApp();
    m_frame = app ? app->GetMainFrame() : nullptr;
    if (m_frame) m_frame->SetBusy(true);
  }
  ~GroupViewBusy() {
    if (m_frame) m_frame->SetBusy(false);
  }
  // A copy would end the busy state twice for one start.
  GroupViewBusy(const GroupViewBusy&) = delete;
  GroupViewBusy& operator=(const GroupViewBusy&) = delete;

 private:
  CMainFrame* m_frame = nullptr;
};

// Looks at the message queue (without taking anything) once a second of
// loading, so the system does not take the window for hung.
class GroupViewPeeker {
 public:
  void Tick() {
    const ULONGLONG now = ::GetTickCount64();
    // The clock starts when the object is made, so a load shorter than 1000 ms does not look at
    // the queue at all. With ticks at 400, 900 and 1300 ms only the last one peeks, and the next
    // peek comes at 2300 ms or later.
    if (now - m_last < kGroupViewPeekPeriod) return;
    m_last = now;
    // PM_NOREMOVE leaves posted messages in the queue, but PeekMessage still delivers messages
    // sent from other threads. Handlers can therefore run in the middle of a load, which must not
    // assume that nothing else happens between two children.
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  }

 private:
  ULONGLONG m_last = ::GetTickCount64();
};

// The child loader runs for one branch at a time in the whole program: the
// requests that come meanwhile wait here, with the key that tells whether
// their item still stands.
struct GroupViewKeptLoad {
  // Not owned. The pointer stays valid because a tree takes its own entries out in OnDestroy and
  // again in its destructor.
  CViewPaneGroupTreeCtrl* tree;
  HTREEITEM item;
  // The node key stored as the item's data when the request came. RunKeptLoads looks it up and
  // compares the item, since a handle alone cannot show whether its item has been deleted.
  UINT key;
  bool withChildren;
};
// Raised by LoadChildItems for the length of one branch and shared by all trees, so a load in one
// tree also holds back the requests of another.
bool g_groupViewLoading = false;

// One queue for all trees, made on first use. Whichever tree finishes a load runs what waits here,
// including requests of other trees.
std::vector<GroupViewKeptLoad>& GroupViewKeptLoads() {
  static std::vector<GroupViewKeptLoad> kept;
  return kept;
}

}  // namespace

// Some commands share an update handler: cut is enabled by the rule for delete, the two special
// pastes by one rule, and refresh and configure by OnUpdateAlways. Changing one of these handlers
// changes each command that uses it.
BEGIN_MESSAGE_MAP(CViewPaneGroupTreeCtrl, CRKTreeBase)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SETFOCUS()
ON_WM_TIMER()
ON_NOTIFY_REFLECT(TVN_GETDISPINFOW, OnGetDispInfo)
ON_NOTIFY_REFLECT(TVN_ITEMEXPANDINGW, OnItemExpanding)
ON_NOTIFY_REFLECT(TVN_SELCHANGEDW, OnSelChanged)
ON_COMMAND(CViewPaneGroupTreeCtrl::eCmdHistoryBack, OnViewHistPrev)
ON_UPDATE_COMMAND_UI(CViewPaneGroupTreeCtrl::eCmdHistoryBack, OnUpdateViewHistPrev)
ON_COMMAND(CViewPaneGroupTreeCtrl::eCmdHistoryForward, OnViewHistNext)
ON_UPDATE_COMMAND_UI(CViewPaneGroupTreeCtrl::eCmdHistoryForward, OnUpdateViewHistNext)
ON_COMMAND(CViewPaneGroupTreeCtrl::eCmdHistoryClear, OnViewHistClear)
ON_UPDATE_COMMAND_UI(CViewPaneGroupTreeCtrl::eCmdHistoryClear, OnUpdateViewHistClear)
ON_COMMAND_RANGE(CViewPaneGroupTreeCtrl::eCmdHistoryItemFirst, CViewPaneGroupTreeCtrl::eCmdHistoryItemLast,
                 OnViewHistItem)
ON_UPDATE_COMMAND_UI_RANGE(CViewPaneGroupTreeCtrl::eCmdHistoryItemFirst, CViewPaneGroupTreeCtrl::eCmdHistoryItemLast,
                           OnUpdateViewHistItem)
ON_COMMAND(CViewPaneGroupTreeCtrl::eCmdAutoStack, OnAutoStack)
ON_UPDATE_COMMAND_UI(CViewPaneGroupTreeCtrl::eCmdAutoStack, OnUpdateAutoStack)
ON_COMMAND(CViewPaneGroupTreeCtrl::eCmdRelationRun, OnRelationRun)
ON_UPDATE_COMMAND_UI(CViewPaneGroupTreeCtrl::eCmdRelationRun, OnUpdateRelationRun)
ON_COMMAND(CViewPaneGroupTreeCtrl::eCmdDataDrivenProperties, OnCategoryDDProperties)
ON_UPDATE_COMMAND_UI(CViewPaneGroupTreeCtrl::eCmdDataDrivenProperties, OnUpdateCategoryDDProperties)
ON_COMMAND(CViewPaneGroupTreeCtrl::eCmdDataDrivenRefresh, OnCategoryDDRefresh)
ON_UPDATE_COMMAND_UI(CViewPaneGroupTreeCtrl::eCmdDataDrivenRefresh, OnUpdateCategoryDDRefresh)
ON_COMMAND(CViewPaneGroupTreeCtrl::eCmdDataDrivenRefreshAll, OnCategoryDDRefreshAll)
ON_UPDATE_COMMAND_UI(CViewPaneGroupTreeCtrl::eCmdDataDrivenRefreshAll, OnUpdateCategoryDDRefreshAll)
ON_COMMAND(CViewPaneGroupTreeCtrl::eCmdDataDrivenReset, OnCategoryDDReset)
ON_UPDATE_COMMAND_UI(CViewPaneGroupTreeCtrl::eCmdDataDrivenReset, OnUpdateCategoryDDReset)
ON_COMMAND(CViewPaneGroupTreeCtrl::eCmdRestoreSortOrder, OnCategoryRestoreSortOrder)
ON_UPDATE_COMMAND_UI(CViewPaneGroupTreeCtrl::eCmdRestoreSortOrder, OnUpdateCategoryRestoreSortOrder)
ON_COMMAND(CViewPaneGroupTreeCtrl::eCmdCategoryAdd, OnCategoryAddChild)
ON_UPDATE_COMMAND_UI(CViewPaneGroupTreeCtrl::eCmdCategoryAdd, OnUpdateCategoryAdd)
ON_COMMAND(CViewPaneGroupTreeCtrl::eCmdCategoryAddSibling, OnCategoryAddSibling)
ON_UPDATE_COMMAND_UI(CViewPaneGroupTreeCtrl::eCmdCategoryAddSibling, OnUpdateCategoryAddSibling)
ON_COMMAND(CViewPaneGroupTreeCtrl::eCmdCategoryRename, OnCategoryRename)
ON_UPDATE_COMMAND_UI(CViewPaneGroupTreeCtrl::eCmdCategoryRename, OnUpdateCategoryRename)
ON_COMMAND(CViewPaneGroupTreeCtrl::eCmdCategoryDelete, OnCategoryDelete)
ON_UPDATE_COMMAND_UI(CViewPaneGroupTreeCtrl::eCmdCategoryDelete, OnUpdateCategoryDelete)
ON_COMMAND(CViewPaneGroupTreeCtrl::eCmdCategoryCopy, OnCategoryCopy)
ON_UPDATE_COMMAND_UI(CViewPaneGroupTreeCtrl::eCmdCategoryCopy, OnUpdateCategoryCopy)
ON_COMMAND(CViewPaneGroupTreeCtrl::eCmdCategoryCut, OnCategoryCut)
ON_UPDATE_COMMAND_UI(CViewPaneGroupTreeCtrl::eCmdCategoryCut, OnUpdateCategoryDelete)
ON_COMMAND(CViewPaneGroupTreeCtrl::eCmdCategoryPaste, OnCategoryPaste)
ON_UPDATE_COMMAND_UI(CViewPaneGroupTreeCtrl::eCmdCategoryPaste, OnUpdateCategoryPaste)
ON_COMMAND(CViewPaneGroupTreeCtrl::eCmdCategoryPasteRef, OnCategoryPasteRef)
ON_UPDATE_COMMAND_UI(CViewPaneGroupTreeCtrl::eCmdCategoryPasteRef, OnUpdateCategoryPasteSpecial)
ON_COMMAND(CViewPaneGroupTreeCtrl::eCmdCategoryPasteAlias, OnCategoryPasteAlias)
ON_UPDATE_COMMAND_UI(CViewPaneGroupTreeCtrl::eCmdCategoryPasteAlias, OnUpdateCategoryPasteSpecial)
ON_COMMAND(CViewPaneGroupTreeCtrl::eCmdCategoryAddMulti, OnCategoryAddMulti)
ON_UPDATE_COMMAND_UI(CViewPaneGroupTreeCtrl::eCmdCategoryAddMulti, OnUpdateCategoryAddMulti)
ON_COMMAND(CViewPaneGroupTreeCtrl::eCmdRefresh, OnRefresh)
ON_UPDATE_COMMAND_UI(CViewPaneGroupTreeCtrl::eCmdRefresh, OnUpdateAlways)
ON_COMMAND(CViewPaneGroupTreeCtrl::eCmdConfigure, OnConfigure)
ON_UPDATE_COMMAND_UI(CViewPaneGroupTreeCtrl::eCmdConfigure, OnUpdateAlways)
ON_WM_RBUTTONDOWN()
ON_WM_CONTEXTMENU()
ON_REGISTERED_MESSAGE(kGroupViewPropertyEditorMsg, OnPropertyEditorMsg)
ON_NOTIFY_REFLECT(TVN_BEGINLABELEDITW, OnBeginLabelEdit)
ON_NOTIFY_REFLECT(TVN_ENDLABELEDITW, OnEndLabelEdit)
ON_NOTIFY_REFLECT(TVN_BEGINDRAGW, OnBeginDrag)
END_MESSAGE_MAP()

// ---- construction and the window

CViewPaneGroupTreeCtrl::CViewPaneGroupTreeCtrl(const CString& strSettingsName)
    : m_strSettingsName(strSettingsName),
      m_pImages(std::make_unique<CImageList>()),
      m_pHotKeys(std::make_unique<VXRMHotKeyManager>(CRKResManager::Instance())),
      m_pThumbTip(std::make_unique<CRKThumbTip>()) {
  NotifyMessage();
  // The order matters: the templates define the options, LoadSettings fills them under the
  // settings name, and ReadSortMode then copies the sort mode out of them.
  CRKGroupTreeCtrl::AddPropertyTemplates(m_options);
  CRKGroupTreeCtrl::LoadSettings(m_options, m_strSettingsName);
  ReadSortMode();
}

// The queue of kept loads holds plain pointers to trees, so none may outlast this object, even if
// OnDestroy did not run.
CViewPaneGroupTreeCtrl::~CViewPaneGroupTreeCtrl() { DropKeptLoads(); }

UINT CViewPaneGroupTreeCtrl::NotifyMessage() {
  return OrvidaRegisteredMessage(EOrvidaMessage::eCViewPaneGroupTreeCtrlMsg);
}

// CompareItems sorts by this copy and not by the option itself, so a changed option has no effect
// on sorting until this is called again.
void CViewPaneGroupTreeCtrl::ReadSortMode() { m_nSortMode = m_options.GetChoiceData(CProperties::ePropSortMode); }

// Reads the option directly, not the copy in m_nSortMode. It is a comparison and not a bit test:
// every value from kManualSortBit upwards counts as manual.
bool CViewPaneGroupTreeCtrl::IsManualSortOrder() const {
  return m_options.GetChoiceData(CProperties::ePropSortMode) >= kManualSortBit;
}

// Asked from the application on each use and not kept, so the tree holds no pointer that could go
// stale. Null without an application.
CDBGroupTree* CViewPaneGroupTreeCtrl::Model() const {
  COrvidaApp* app = GroupViewApp();
  return app ? app->GetGroupTree() : nullptr;
}

CRKEngine5* CViewPaneGroupTreeCtrl::Engine() const {
  COrvidaApp* app = GroupViewApp();
  return app ? app->GetEngine() : nullptr;
}

// The client that owns the pane holding the tree: its tab is the selected one.
bool CViewPaneGroupTreeCtrl::ClientActive() const {
  // A negative value means no override; 0 forces inactive and a positive value forces active.
  if (m_nActiveForTesting >= 0) return m_nActiveForTesting != 0;
  const auto* pane = m_hWnd ? dynamic_cast<const CViewPaneBase*>(GetParent()) : nullptr;
  const CViewWndClientBase* client = pane ? pane->GetClient() : nullptr;
  // A tree outside a pane, or without a window, counts as active. A tree in a pane that has no
  // client counts as inactive.
  return !pane || (client && client->IsActiveClient());
}

// Meant for catch blocks, which pass their own line. Without a current log the exception goes
// unrecorded and the caller simply carries on.
void CViewPaneGroupTreeCtrl::LogCurrentException(int line) const {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, RK_SOURCE_FILE);
}

BOOL CViewPaneGroupTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  if (!CRKTreeBase::Create(dwStyle, rect, pParentWnd, nID)) return FALSE;
  // Normally WM_CREATE has already run OnCreate inside the base call and the flag is set. The work
  // is done here when that message did not reach the handler, so set-up and first load happen once
  // either way.
  if (!m_bWindowSetUp) {
    SetUpWindow();
    Reload(false);
  }
  return TRUE;
}

// Returning -1 makes Windows abandon the window, so nothing is set up on a base class that failed.
int CViewPaneGroupTreeCtrl::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CRKTreeBase::OnCreate(lpCreateStruct) == -1) return -1;
  SetUpWindow();
  Reload(false);
  return 0;
}

void CViewPaneGroupTreeCtrl::SetUpWindow() {
  // Raised first, so that Create, which gets control back after WM_CREATE, does not set up and
  // load a second time.
  m_bWindowSetUp = true;
  InitCommandBars();
  UpdateCommandBars();
  COrvidaApp* app = GroupViewApp();
  if (CAppSettings* settings = app ? app->GetAppSettings() : nullptr) settings->InitToolTipContext(m_pThumbTip.get(), true);
  m_pHotKeys->LoadAccelFromMenu(kGroupViewHotKeyMenu, false);
  if (CRKResManager* resources = CRKResManager::Instance())
    if (CXTPCommandBars* bars = GetCommandBars()) resources->RegisterAccelerators(bars, kGroupViewHotKeyMenu);
  EnableMultiSelect(TRUE);
  ApplyColors();
  // The target object is kept if there is one already; registering is done each time because it
  // belongs to the window, and OnDestroy revokes it.
  if (!m_pDropTarget) m_pDropTarget = std::make_unique<CViewPaneGroupTreeCtrlDropTarget>(this);
  m_pDropTarget->Register(this);
}

void CViewPaneGroupTreeCtrl::OnDestroy() {
  for (UINT_PTR timer : {eTimerContextMenu, eTimerReload, eTimerAnnounce, eTimerEditNew, eTimerExpand})
    ::KillTimer(m_hWnd, timer);
  // Must come before the base handler, while the control can still delete its items. The kept
  // loads are dropped too, as the items they name are gone.
  ForgetAllItems();
  m_hExpandItem = nullptr;
  DropKeptLoads();
  if (m_pDropTarget) m_pDropTarget->Revoke();
  CRKTreeBase::OnDestroy();
}

void CViewPaneGroupTreeCtrl::OnSetFocus(CWnd* pOldWnd) {
  CRKTreeBase::OnSetFocus(pOldWnd);
  if (COrvidaApp* app = GroupViewApp()) app->AppContext().SetContext(kAppContext);
}

// ---- colours and images

COLORREF CViewPaneGroupTreeCtrl::TreeBackColor() const {
  return GroupViewAppColor(CAppSettings::ePrefPanelBackgroundDark, RGB(0x40, 0x40, 0x40));
}

COLORREF CViewPaneGroupTreeCtrl::TreeTextColor() const {
  return GroupViewAppColor(CAppSettings::ePrefPanelTextDark, RGB(0xFF, 0xFF, 0xFF));
}

void CViewPaneGroupTreeCtrl::ApplyColors() {
  if (!m_hWnd) return;
  const int iconSize = CRKObjectTreeBase::TreeIconSize();
  // The list is detached from the control before CreateImageList refills the same m_pImages
  // object, so the control does not hold a list that is being rebuilt. It is attached again
  // further down if it has a handle.
  SetImageList(nullptr, TVSIL_NORMAL);
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->CreateImageList(iconSize <= 16 ? kGroupViewIconsUpTo16 : kGroupViewIconsAbove16, *m_pImages);
  // Half the icon size, with the fraction cut off: 16 gives 8.25 and so 8, 17 gives 8.75 and also
  // 8, 24 gives 12.
  SetIndent(static_cast<UINT>((iconSize + 0.5) * 0.5));
  const COLORREF back = TreeBackColor();
  SetBkColor(back);
  SetTextColor(TreeTextColor());
  SetInsertMarkColor(GroupViewAppColor(CAppSettings::ePrefPanelHighlightDark, RGB(0xFF, 0xFF, 0xFF)));
  // The strips carry their own alpha: no background to set on the list.
  if (m_pImages->GetSafeHandle()) SetImageList(m_pImages.get(), TVSIL_NORMAL);
  m_pThumbTip->LoadSettings();
  m_nTipCategory = 0;
  Invalidate();
}

// Automatic data-driven categories read as a half tone: what the engine
// made, not the user.
void CViewPaneGroupTreeCtrl::ApplyItemColors(HTREEITEM hItem, const SNode& node) {
  if (node.CategoryFlags & GroupViewNode::eCategoryDataDrivenAuto) {
    // The node's own colours, where its flags say it has them, only feed the mix; the item keeps
    // the tree's background. With the fallback colours, 0xFF text on 0x40, an even mix is about
    // 0x9F in each channel.
    const COLORREF base = (node.Flags & GroupViewNode::eFlagBackColor) ? node.BackColor : TreeBackColor();
    const COLORREF text = (node.Flags & GroupViewNode::eFlagTextColor) ? node.TextColor : TreeTextColor();
    SetItemColor(hItem, CRKPaintManager::BlendColors(text, base, 0.5));
    SetItemBackColor(hItem, CLR_DEFAULT);
    return;
  }
  // Without colours of its own an item shows the tree's: nothing to keep for it.
  SetItemColor(hItem, (node.Flags & GroupViewNode::eFlagTextColor) ? node.TextColor : CLR_DEFAULT);
  SetItemBackColor(hItem, (node.Flags & GroupViewNode::eFlagBackColor) ? node.BackColor : CLR_DEFAULT);
}

// Recolours the item and then its loaded descendants. A child without an item is skipped together
// with all below it; those branches get their colours in InsertNode when they are loaded.
void CViewPaneGroupTreeCtrl::UpdateItemColors(HTREEITEM hItem, const NodePtr& node) {
  if (!hItem || !node) return;
  ApplyItemColors(hItem, *node);
  for (const NodePtr& child : node->Children)
    if (HTREEITEM item = FindItemByNode(child)) UpdateItemColors(item, child);
}

// ---- nodes and items

void CViewPaneGroupTreeCtrl::AddNodeItem(const NodePtr& node, HTREEITEM hItem) {
  // Both maps must be kept in step: one finds items by category id, the other by the node's key.
  // The second also holds the node itself, which lets ForgetBranch work after the model has
  // dropped it.
  m_itemsById[node->CategoryId] = hItem;
  m_itemsByKey[node->Id] = SKeyed{hItem, node};
}

// Clears both maps along with the items, so no look-up can return a handle from before. Without a
// window there is nothing to delete and only the records go.
void CViewPaneGroupTreeCtrl::ForgetAllItems() {
  if (m_hWnd) DeleteAllItems();
  m_itemsById.clear();
  m_itemsByKey.clear();
  m_hExpandItem = nullptr;
}

// By the item's own record: the model may already have let the node go.
void CViewPaneGroupTreeCtrl::ForgetBranch(HTREEITEM hItem) {
  // Walks the control's items, children first, and removes their records without deleting any
  // item. It must therefore run before DeleteItem, while the handles can still be followed.
  for (HTREEITEM child = GetChildItem(hItem); child; child = GetNextSiblingItem(child)) ForgetBranch(child);
  if (hItem == m_hExpandItem) m_hExpandItem = nullptr;
  const auto keyed = m_itemsByKey.find(static_cast<UINT>(GetItemData(hItem)));
  // If the key now belongs to another item, that newer record is left alone. The id map gets the
  // same check below.
  if (keyed == m_itemsByKey.end() || keyed->second.item != hItem) return;
  // A copy of the pointer, because erasing the record may release the last reference and
  // CategoryId is still needed.
  const NodePtr node = keyed->second.node;
  m_itemsByKey.erase(keyed);
  const auto byId = m_itemsById.find(node->CategoryId);
  if (byId != m_itemsById.end() && byId->second == hItem) m_itemsById.erase(byId);
}

// Items carry the node's key and not a pointer, so an item whose node has left the model gives
// null instead of a dangling address. Callers must expect that.
CViewPaneGroupTreeCtrl::NodePtr CViewPaneGroupTreeCtrl::GetNode(HTREEITEM hItem) const {
  CDBGroupTree* model = Model();
  NodePtr node;
  if (!hItem || !model || !model->FindNode(static_cast<UINT>(GetItemData(hItem)), node)) return nullptr;
  return node;
}

// Pairs come in the order the tree shows them. Children whose key the model no longer knows are
// left out, so the list can be shorter than the number of child items.
void CViewPaneGroupTreeCtrl::GetChildNodes(HTREEITEM hItem, std::vector<std::pair<NodePtr, HTREEITEM>>& children) const {
  children.clear();
  CDBGroupTree* model = Model();
  if (!hItem || !model) return;
  std::vector<std::pair<HTREEITEM, DWORD_PTR>> items;
  GetChildItemsData(hItem, items);
  children.reserve(items.size());
  for (const auto& [child, data] : items) {
    NodePtr node;
    if (model->FindNode(static_cast<UINT>(data), node) && node) children.emplace_back(std::move(node), child);
  }
}

// With multiple selection the focused item may differ from the selected ones, so the focus
// decides; in single selection the selected item does.
CViewPaneGroupTreeCtrl::NodePtr CViewPaneGroupTreeCtrl::GetFocusedNode() const {
  return GetNode(IsMultiSelect() ? GetFocusedItem() : GetSelectedItem());
}

HTREEITEM CViewPaneGroupTreeCtrl::FindItemById(UINT categoryId) const {
  const auto found = m_itemsById.find(categoryId);
  return found == m_itemsById.end() ? nullptr : found->second;
}

// The record must hold this very node object. A different node under the same key is not taken for
// it, so the caller gets null and not a foreign item.
HTREEITEM CViewPaneGroupTreeCtrl::FindItemByNode(const NodePtr& node) const {
  if (!node) return nullptr;
  const auto found = m_itemsByKey.find(node->Id);
  return found == m_itemsByKey.end() || found->second.node != node ? nullptr : found->second.item;
}

// Sets the expand button without inserting anything. It lets a branch that is not loaded yet be
// opened, and takes the button away when the last child is removed.
void CViewPaneGroupTreeCtrl::MarkHasChildren(HTREEITEM hItem, bool bHas) {
  TVITEMW item{};
  item.mask = TVIF_CHILDREN;
  item.hItem = hItem;
  item.cChildren = bHas ? 1 : 0;
  SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

// ---- loading

void CViewPaneGroupTreeCtrl::Reload(bool bKeepViewState) {
  if (!m_hWnd) return;
  GroupViewBusy busy;
  CWaitCursor wait;
  SendMessage(WM_SETREDRAW, FALSE);
  // Saved and put back at the end, not just cleared, so that a reload started while the flag is
  // already set leaves it set.
  const bool ownSelection = m_bOwnSelection;
  m_bOwnSelection = true;
  try {
    CTreeItemStateMap states;
    // The state is read from the existing items, so it has to be saved before they are deleted.
    if (bKeepViewState) SaveViewState(states);
    ForgetAllItems();
    m_pPattern.reset();
    // Compiled once for the whole reload. A pattern that does not compile leaves m_pPattern null,
    // and HiddenByFilter then matches by the text itself.
    if (!m_filter.m_strText.IsEmpty() && m_filter.m_nMode == STreeFilter::eRegExp) {
      auto pattern = std::make_unique<VXRegExp>();
      if (pattern->SetPattern(m_filter.m_strText, false, nullptr) == VXRegExp::RePatternSet && pattern->PatternValid())
        m_pPattern = std::move(pattern);
    }
    CDBGroupTree* model = Model();
    const NodePtr root = model ? model->GetRoot() : nullptr;
    if (root) {
      TVINSERTSTRUCTW insert{};
      insert.hParent = TVI_ROOT;
      insert.hInsertAfter = TVI_LAST;
      insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
      insert.item.pszText = LPSTR_TEXTCALLBACKW;
      insert.item.iImage = insert.item.iSelectedImage = I_IMAGECALLBACK;
      insert.item.lParam = static_cast<LPARAM>(root->Id);
      const auto item = reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
      if (item) {
        AddNodeItem(root, item);
        // The root is shown whatever the filter says. With a filter the whole tree is loaded now,
        // as a deep match decides whether the categories above it stay; without one the root just
        // gets its button and its children come when it is opened.
        if (m_filter.IsActive()) {
          for (const NodePtr& child : root->Children) InsertNode(item, child, true, true, false);
          SortChildren(item);
        } else if (!root->Children.empty()) {
          MarkHasChildren(item, true);
        }
        // Comes after the button is set: an item the control believes to be childless would not
        // open, and its branch would not be asked for.
        Expand(item, TVE_EXPAND);
        if (bKeepViewState)
          RestoreViewState(states);
        else
          SelectItem(item);
      }
    }
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  // Placed after the catch so that it runs on failure too. Otherwise an exception would leave
  // redrawing off and the tree frozen on screen.
  m_pPattern.reset();
  m_bOwnSelection = ownSelection;
  SendMessage(WM_SETREDRAW, TRUE);
  Invalidate();
  ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

// Counting is put off until a label or the filter needs it, and a node whose counts are known is
// not counted again. m_nCountCalls records the real counts made.
void CViewPaneGroupTreeCtrl::CountNode(SNode& node) const {
  if (node.Flags & GroupViewNode::eFlagCountsKnown) return;
  ++m_nCountCalls;
  node.CalcCounts(false);
}

bool CViewPaneGroupTreeCtrl::HiddenByFilter(SNode& node, bool bAncestorMatched) const {
  if (!m_filter.IsActive()) return false;
  // A matching ancestor excuses the node from the text test alone; the test for files below still
  // applies to it.
  if (!bAncestorMatched) {
    const CString& subject = (m_filter.m_dwFlags & eFilterDescription) ? node.Description : node.Name;
    if (m_filter.m_nMode == STreeFilter::eRegExp && !m_filter.m_strText.IsEmpty() && !m_pPattern) {
      // Outside a reload (a category added while filtering), or with a
      // pattern that does not compile, the pattern is compiled for the call.
      if (VXRegExp::MatchPattern(m_filter.m_strText, subject, false, nullptr) != VXRegExp::ReMatch) return true;
    } else if (m_filter.TextRejects(subject, m_pPattern.get())) {
      return true;
    }
  }
  // Done last, so that nodes the text has already rejected are not counted. System categories are
  // exempt.
  if (!(m_filter.m_dwFlags & eFilterWithFiles) || (node.CategoryFlags & GroupViewNode::eCategorySystem)) return false;
  CountNode(node);
  // Both numbers must be zero. A category with no files of its own but a FileCount of 3 is shown.
  return node.OwnFileCount == 0 && node.FileCount == 0;
}

// Returns the item, or null if the filter hides the node. With children, a hidden node is inserted
// first and taken out again if no child stayed below it: for Nature with child Lakes and a filter
// that only Lakes passes, Nature stays as the way to it; if Lakes fails as well, both go.
HTREEITEM CViewPaneGroupTreeCtrl::InsertNode(HTREEITEM hParent, const NodePtr& node, bool bExpand, bool bWithChildren,
                                             bool bAncestorMatched) {
  if (!hParent || !node) return nullptr;
  const bool hidden = HiddenByFilter(*node, bAncestorMatched);
  // A node that already has an item is not inserted twice or moved: its item is returned as it is,
  // even when the filter would now hide the node.
  if (HTREEITEM existing = FindItemByNode(node)) {
    if (bExpand) Expand(existing, TVE_EXPAND);
    return existing;
  }
  TVINSERTSTRUCTW insert{};
  insert.hParent = hParent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  insert.item.pszText = LPSTR_TEXTCALLBACKW;
  insert.item.iImage = insert.item.iSelectedImage = I_IMAGECALLBACK;
  insert.item.lParam = static_cast<LPARAM>(node->Id);
  // Straight to the control: nothing in the message maps answers an insert,
  // and a filtered load makes one for every category.
  const auto item = reinterpret_cast<HTREEITEM>(DefWindowProc(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  if (!item) return nullptr;
  if ((node->Flags & (GroupViewNode::eFlagTextColor | GroupViewNode::eFlagBackColor)) ||
      (node->CategoryFlags & GroupViewNode::eCategoryDataDrivenAuto))
    ApplyItemColors(item, *node);
  if (bWithChildren || bAncestorMatched) {
    // Passes the match down when the filter asks for descendants: below a node that is shown, the
    // children skip the text test. Once true, it stays true for the whole branch and forces its
    // loading.
    const bool childMatched =
        bAncestorMatched || (m_filter.IsActive() && !hidden && (m_filter.m_dwFlags & eFilterWithDescendants));
    // The item is known while its children go in: a child that is found
    // by its parent's id must see it.
    AddNodeItem(node, item);
    for (const NodePtr& child : node->Children) InsertNode(item, child, bExpand, bWithChildren, childMatched);
    if (hidden && !GetChildItem(item)) {
      // The records go first, since ForgetBranch reads the item's data and children.
      ForgetBranch(item);
      DeleteItem(item);
      return nullptr;
    }
  } else {
    // No records to remove here: AddNodeItem has not been called for this item yet.
    if (hidden) {
      DeleteItem(item);
      return nullptr;
    }
    if (!node->Children.empty()) MarkHasChildren(item, true);
    AddNodeItem(node, item);
  }
  // Children that the filter took out do not count here, so this asks the control for items and
  // not the node.
  if (bExpand && GetChildItem(item)) Expand(item, TVE_EXPAND);
  if (!node->Children.empty()) SortChildren(item);
  return item;
}

// A branch with items is loaded: the control's expanded-once bit cannot
// tell, the opening that asks for the branch sets it before the branch is
// there.
void CViewPaneGroupTreeCtrl::LoadChildItems(HTREEITEM hItem, bool bWithChildren) {
  if (!hItem) return;
  if (g_groupViewLoading) {
    // Refused now, the request would leave the item opened without children.
    const auto key = static_cast<UINT>(GetItemData(hItem));
    // A second request for the same item is not queued again; the first one stands, with the depth
    // it asked for.
    auto& kept = GroupViewKeptLoads();
    const bool known = std::any_of(kept.begin(), kept.end(), [&](const GroupViewKeptLoad& load) {
      return load.tree == this && load.item == hItem;
    });
    if (!known) kept.push_back(GroupViewKeptLoad{this, hItem, key, bWithChildren});
    return;
  }
  {
    g_groupViewLoading = true;
    // Whatever ends the load, the next one may run.
    const auto release = plat::MakeScopeExit([] { g_groupViewLoading = false; });
    LoadBranch(hItem, bWithChildren);
  }
  // Outside the block on purpose: the flag must be down again, or RunKeptLoads would not start
  // anything.
  RunKeptLoads();
}

bool CViewPaneGroupTreeCtrl::IsLoadingChildrenForTesting() { return g_groupViewLoading; }

void CViewPaneGroupTreeCtrl::LoadBranch(HTREEITEM hItem, bool bWithChildren) {
  // Makes repeated requests harmless: a branch that has items is left as it is.
  if (GetChildItem(hItem)) return;
  const NodePtr node = GetNode(hItem);
  if (!node || node->Children.empty()) return;
  // A view state being applied shows its own wait cursor, once.
  std::optional<CWaitCursor> wait;
  if (!m_bRestoring) wait.emplace();
  try {
    GroupViewPeeker peeker;
    // With a filter, one level is not enough, because a child that fails the test may still have
    // to stay for something deeper.
    const bool whole = bWithChildren || m_filter.IsActive();
    for (const NodePtr& child : node->Children) {
      const HTREEITEM inserted = InsertNode(hItem, child, false, whole, false);
      // The hook gets null for a child that the filter hid.
      if (m_insertChildHook) m_insertChildHook(inserted);
      peeker.Tick();
    }
    SortChildren(hItem);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

// Each kept request runs as its own load, in the order they came; one whose
// tree has gone, or whose item has been deleted meanwhile, is dropped.
void CViewPaneGroupTreeCtrl::RunKeptLoads() {
  auto& kept = GroupViewKeptLoads();
  // LoadChildItems calls this method again when it is done, so the queue may be emptied by the
  // inner call. With A and B waiting, the outer loop takes A, the call within runs B, and the
  // outer loop then finds nothing left.
  while (!kept.empty() && !g_groupViewLoading) {
    // Taken as a copy, because the erase on the next line would invalidate a reference.
    const GroupViewKeptLoad load = kept.front();
    kept.erase(kept.begin());
    const auto known = load.tree->m_itemsByKey.find(load.key);
    if (known == load.tree->m_itemsByKey.end() || known->second.item != load.item) continue;
    load.tree->LoadChildItems(load.item, load.withChildren);
  }
}

void CViewPaneGroupTreeCtrl::DropKeptLoads() {
  std::erase_if(GroupViewKeptLoads(), [this](const GroupViewKeptLoad& load) { return load.tree == this; });
}

// ---- sorting

int CALLBACK CViewPaneGroupTreeCtrl::CompareItems(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort) {
  const auto* tree = reinterpret_cast<const CViewPaneGroupTreeCtrl*>(lParamSort);
  CDBGroupTree* model = tree ? tree->Model() : nullptr;
  // The two values are the node keys stored as item data on insertion, not item handles.
  const UINT keyA = static_cast<UINT>(lParam1), keyB = static_cast<UINT>(lParam2);
  NodePtr a, b;
  // If a node is no longer in the model, the keys alone give the order, so the control still gets
  // a definite answer.
  if (!model || !model->FindNode(keyA, a) || !model->FindNode(keyB, b) || !a || !b)
    return keyA < keyB ? -1 : (keyA > keyB ? 1 : 0);
  return CRKGroupTreeCtrl::CompareNodes(*a, *b, tree->m_nSortMode);
}

// The model keeps siblings in the order the user last saw, so most
// branches arrive sorted: n - 1 comparisons spare the control's sort.
void CViewPaneGroupTreeCtrl::SortChildren(HTREEITEM hItem) {
  const HTREEITEM first = hItem ? GetChildItem(hItem) : nullptr;
  if (!first || !GetNextSiblingItem(first)) return;
  const auto record = reinterpret_cast<LPARAM>(this);
  bool sorted = true;
  LPARAM previous = static_cast<LPARAM>(GetItemData(first));
  // Stops at the first pair out of order: for children that should read 1, 2, 3 but stand as 3, 1,
  // 2, one comparison is enough to go on to the sort. Equal neighbours count as sorted.
  for (HTREEITEM child = GetNextSiblingItem(first); child && sorted; child = GetNextSiblingItem(child)) {
    const auto current = static_cast<LPARAM>(GetItemData(child));
    sorted = CompareItems(previous, current, record) <= 0;
    previous = current;
  }
  if (sorted) return;
  // The control hands the tree pointer back to CompareItems, which is static and takes the model
  // and sort mode from it. Only the direct children of the item are sorted.
  TVSORTCB sort{hItem, &CViewPaneGroupTreeCtrl::CompareItems, record};
  SortChildrenCB(&sort);
}

// ---- display

int CViewPaneGroupTreeCtrl::GetDisplayIcon(HTREEITEM hItem) const {
  const NodePtr node = GetNode(hItem);
  return node ? CRKGroupTreeCtrl::NodeIcon(*node) : -1;
}

// The counts must be made before CountsLabel reads them. As the control asks for text when it
// needs it, categories that are not shown need no counting for their label.
CString CViewPaneGroupTreeCtrl::GetDisplayText(HTREEITEM hItem) {
  const NodePtr node = GetNode(hItem);
  if (!node) return CString();
  if (!m_options.GetBool(CProperties::ePropShowCounts)) return node->Name;
  CountNode(*node);
  return CRKGroupTreeCtrl::CountsLabel(*node);
}

void CViewPaneGroupTreeCtrl::OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  TVITEMW& item = reinterpret_cast<NMTVDISPINFOW*>(pNMHDR)->item;
  try {
    const NodePtr node = GetNode(item.hItem);
    if (!node) return;
    // Both icons are filled in even if one was asked for; they are the same.
    if (item.mask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE)) item.iImage = item.iSelectedImage = CRKGroupTreeCtrl::NodeIcon(*node);
    if ((item.mask & TVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
      const CString text = GetDisplayText(item.hItem);
      // One place is kept for the closing zero: with room for 5 characters, a name of 6 is cut to
      // 4.
      const int length = std::min(text.GetLength(), item.cchTextMax - 1);
      std::copy_n(text.GetString(), length, item.pszText);
      item.pszText[length] = 0;
    }
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

// ---- selection

void CViewPaneGroupTreeCtrl::GetSelectedNodes(std::vector<NodePtr>& nodes, bool bTopLevelOnly, UINT kindFilter) const {
  nodes.clear();
  std::vector<HTREEITEM> items;
  GetSelectedItems(items, false);
  for (HTREEITEM item : items)
    if (NodePtr node = GetNode(item)) nodes.push_back(std::move(node));
  // A mask of 0 keeps everything. Otherwise the predicate below returns true for a node that is to
  // be removed.
  if (kindFilter != 0) {
    std::erase_if(nodes, [kindFilter](const NodePtr& node) {
      const DWORD category = node->CategoryFlags;
      const bool keyword = (category & GroupViewNode::eCategoryKeywordChild) != 0;
      const bool ddRoot = (node->DataDrivenFlags & GroupViewNode::eDataDrivenRoot) != 0;
      const bool ddChild = (node->DataDrivenFlags & GroupViewNode::eDataDrivenChild) != 0;
      if ((kindFilter & eSelectNoRoot) && node->Type == GroupViewNode::eAllFiles) return true;
      // This bit alone does not drop the special kinds: the builder, the root, the keyword root,
      // keyword children and data-driven children go only if the mask also has their own bit.
      // Other categories go if they carry the system flag.
      if (kindFilter & eSelectNoSystem) {
        bool dropped = false;
        switch (node->Type) {
          case GroupViewNode::eBuilder: dropped = (kindFilter & eSelectNoBuilder) != 0; break;
          case GroupViewNode::eAllFiles: dropped = (kindFilter & eSelectNoRoot) != 0; break;
          case GroupViewNode::eKeywords: dropped = (kindFilter & eSelectNoKeywordRoot) != 0; break;
          default:
            if (keyword)
              dropped = (kindFilter & eSelectNoKeyword) != 0;
            else if (ddChild)
              dropped = (kindFilter & eSelectNoDataDrivenChild) != 0;
            else
              dropped = (category & GroupViewNode::eCategorySystem) != 0;
            break;
        }
        if (dropped) return true;
      }
      if ((kindFilter & eSelectNoDataDrivenRoot) && ddRoot) return true;
      // A node that is both a data-driven child and a keyword needs both bits to be dropped by
      // this line.
      if ((kindFilter & eSelectNoDataDrivenChild) && ddChild && (!keyword || (kindFilter & eSelectNoKeyword))) return true;
      if ((kindFilter & eSelectNoKeywordRoot) && node->Type == GroupViewNode::eKeywords) return true;
      return (kindFilter & eSelectNoKeyword) && keyword;
    });
  }
  if (!bTopLevelOnly) return;
  // Built after the kind filter, so a node whose selected parent was filtered out counts as top
  // level. It is also complete before anything is erased, so removing a node does not change the
  // answer for those below it.
  const std::set<const SNode*> chosen = [&] {
    std::set<const SNode*> set;
    for (const NodePtr& node : nodes) set.insert(node.get());
    return set;
  }();
  std::erase_if(nodes, [&](const NodePtr& node) {
    // Looks at every ancestor, not just the parent: with A and its grandchild C selected but not B
    // between them, C is still dropped.
    for (NodePtr up = node->Parent.lock(); up; up = up->Parent.lock())
      if (chosen.count(up.get())) return true;
    return false;
  });
}

void CViewPaneGroupTreeCtrl::GetSelectedIds(std::vector<UINT>& ids, bool bTopLevelOnly, UINT kindFilter) const {
  std::vector<NodePtr> nodes;
  GetSelectedNodes(nodes, bTopLevelOnly, kindFilter);
  ids.clear();
  for (const NodePtr& node : nodes) ids.push_back(node->CategoryId);
}

// Ids without an item are passed over. With multiple selection each item is added to the
// selection; in single selection each replaces the one before, so the last one stays selected
// while the first is returned.
HTREEITEM CViewPaneGroupTreeCtrl::SelectLoaded(const std::vector<UINT>& categoryIds) {
  HTREEITEM first = nullptr;
  for (UINT id : categoryIds) {
    const HTREEITEM item = FindItemById(id);
    if (!item) continue;
    if (IsMultiSelect())
      SelectItems(item, item, TRUE);
    else
      SelectItem(item);
    if (!first) first = item;
  }
  return first;
}

// Walks up through the engine's records to the nearest loaded ancestor,
// then loads one level of children per category on the way down: only the
// branches on the path get items.
bool CViewPaneGroupTreeCtrl::LoadPathTo(UINT categoryId) {
  CRKEngine5* engine = Engine();
  CDBGroupTree* model = Model();
  const NodePtr root = model ? model->GetRoot() : nullptr;
  // False means that no branch was loaded, which includes a category that already has its item.
  if (!engine || !root || FindItemById(categoryId)) return false;
  std::vector<UINT> path;
  HTREEITEM ancestor = nullptr;
  UINT at = categoryId;
  std::set<UINT> seen;
  while (!ancestor) {
    CRKGroup5 record;
    // The set of ids seen ends the walk if the parent records form a circle. A result other than
    // 10001 gives up as well.
    if (!seen.insert(at).second || engine->GetGroup(at, &record) != 10001u) return false;
    at = record.Parent();
    // A parent of 0 stands for the root, whose item is filed under the root node's own id.
    ancestor = FindItemById(at ? at : root->CategoryId);
    if (!ancestor) {
      if (!at) return false;
      // Parents are collected from the bottom up. For root, 5, 9, 12 with 5 loaded and 12 wanted,
      // the path holds just 9; the loop below then loads the children of 5, finds 9 and loads its
      // children, among them 12.
      path.push_back(at);
    }
  }
  CWaitCursor wait;
  bool loaded = false;
  HTREEITEM item = ancestor;
  const bool restoring = m_bRestoring;
  m_bRestoring = true;  // opening the path loads it at once
  // Runs once more than the path has entries, as the nearest loaded ancestor is opened first. It
  // ends early if a category on the path got no item, for example because the filter hides it.
  for (auto step = path.rbegin(); item; ++step) {
    if (!GetChildItem(item)) {
      LoadChildItems(item, false);
      loaded = true;
    }
    Expand(item, TVE_EXPAND);
    if (step == path.rend()) break;
    item = FindItemById(*step);
  }
  m_bRestoring = restoring;
  return loaded;
}

void CViewPaneGroupTreeCtrl::SelectGroups(const std::vector<UINT>& categoryIds) {
  if (!m_hWnd) return;
  if (IsMultiSelect()) SelectAll(FALSE);
  HTREEITEM first = SelectLoaded(categoryIds);
  bool loaded = false;
  // LoadPathTo stands first in the expression so that it runs for every missing id; the other way
  // round, one success would skip the rest.
  for (UINT id : categoryIds)
    if (!FindItemById(id)) loaded = LoadPathTo(id) || loaded;
  // A second pass, because the items just loaded were not there for the first. The first item may
  // change as well, since it follows the order of the ids.
  if (loaded) first = SelectLoaded(categoryIds);
  if (!first) return;
  FocusItem(first);
  EnsureVisible(first);
}

void CViewPaneGroupTreeCtrl::SelectAlone(HTREEITEM hItem) {
  if (!hItem) return;
  if (IsMultiSelect()) SelectAll(FALSE);
  SelectItem(hItem);
  FocusItem(hItem);
  EnsureVisible(hItem);
}

// ---- removal

void CViewPaneGroupTreeCtrl::RemoveNodeItem(HTREEITEM hItem) {
  if (!hItem) return;
  // Needs the items still in place, so it comes before the deletion at the end.
  ForgetBranch(hItem);
  HTREEITEM focus = nullptr;
  bool wasSelected = false;
  const HTREEITEM focused = IsMultiSelect() ? GetFocusedItem() : GetSelectedItem();
  // Focus and selection move only if the removed item itself had the focus. The new place is found
  // while the item is still there to navigate from.
  if (focused == hItem) {
    focus = GetNextSiblingItem(hItem);
    if (!focus) {
      // The next item in the tree's order outside the removed branch.
      for (HTREEITEM up = GetParentItem(hItem); up && !focus; up = GetParentItem(up)) focus = GetNextSiblingItem(up);
    }
    // Tried after the search upwards, so going forward wins: with B and C under A, and D after A,
    // removing C moves the focus to D and not to B.
    if (!focus) focus = GetPrevSiblingItem(hItem);
    // The root is the last resort; if the root itself is removed, nothing takes the focus.
    if (!focus) focus = GetRootItem() == hItem ? nullptr : GetRootItem();
    wasSelected = IsSelected(hItem) != FALSE;
  }
  // Read before the deletion, after which the handle can no longer be asked for its parent.
  const HTREEITEM parent = GetParentItem(hItem);
  DeleteItem(hItem);
  if (parent && !GetChildItem(parent)) MarkHasChildren(parent, false);
  if (!focus) return;
  FocusItem(focus);
  // The selection follows the focus only if the removed item was selected, so a mere focus does
  // not turn into a selection here.
  if (wasSelected) SelectItem(focus);
  EnsureVisible(focus);
}
