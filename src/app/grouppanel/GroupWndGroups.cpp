// CGroupWndGroups: the tree page's window, its checks, view state, filter
// and commands; the tree's own overrides are at the end (see
// GroupWndGroups.h).
#include "src/app/grouppanel/GroupWndGroups.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/BitVector.h"
#include "base/RKFile.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "gui/VXGUIKeyboard.h"
#include "resources/VXRMHotKeyManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dataexchange/VXDataSource.h"
#include "src/app/dbview/ViewPaneGroupTreeCtrl.h"
#include "src/app/dialogs/DlgGroupAddMulti.h"
#include "src/app/dialogs/DlgRKTextinput.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/grouppanel/DlgGroupPanelConfigure.h"
#include "src/app/grouppanel/GroupWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksGroup.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPToolBar.h"
#include "ui/XTPToolTip.h"

namespace {

using GroupsNode = CDBGroupTree::SNode;
constexpr DWORD kGroupsSuccess = CRKTaskGroup::kResultSuccess;
// A variable rather than a constexpr: the value is known only at run time, and
// ON_REGISTERED_MESSAGE stores the variable's address in the message map.
const UINT kGroupsTreeMessage = CRKGroupTreeCtrl::NotifyMessage();
// The search or filter text's edit changed (CBN_EDITCHANGE).
constexpr UINT kGroupsEditChange = 5;
// The drag's picture: the categories' slice of the program's icon strip,
// over the application's panel background (property 1000).
constexpr int kGroupsDragIcon = 4;
constexpr int kGroupsDragBackground = 1000;
// Leaves out the indent, the expand button and the space right of the label, for which a hit test
// also names an item.
constexpr UINT kGroupsOnItem = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;

CRKEngine5* GroupsEngine() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

void GroupsLog(int line, const CString& what) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(what, line, CGroupWndGroups::kLogSource);
}

// Rethrows the current exception to learn its type, so it may be called only from inside a catch
// block; with no exception being handled, the bare throw would end the program.
void GroupsLogCurrent(int line) {
  try {
    throw;
  } catch (const std::exception& e) {
    GroupsLog(line, CString(e.what()));
  } catch (...) {
    GroupsLog(line, u"unknown exception");
  }
}

bool GroupsHas(const GroupsNode& node, DWORD flags) { return (node.CategoryFlags & flags) != 0; }
bool GroupsKeywordChild(const GroupsNode& node) { return GroupsHas(node, GroupsNode::eCategoryKeywordChild); }
bool GroupsDDRoot(const GroupsNode& node) { return (node.DataDrivenFlags & GroupsNode::eDataDrivenRoot) != 0; }
bool GroupsDDChild(const GroupsNode& node) { return (node.DataDrivenFlags & GroupsNode::eDataDrivenChild) != 0; }
bool GroupsSystem(const GroupsNode& node) { return GroupsHas(node, GroupsNode::eCategorySystem); }

// The link to the parent is weak and must be locked before use. A node whose parent is gone, or
// that has none, gives 0.
UINT GroupsParentId(const GroupsNode& node) {
  const CDBGroupTree::NodePtr parent = node.Parent.lock();
  return parent ? parent->CategoryId : 0;
}

// The tree shows the root as a category with an id of its own, while the tasks are given 0 as the
// parent of a top-level category. Every parent id handed to AddGroup or AddGroups goes through
// here.
UINT GroupsTaskParent(UINT id) { return id == CGroupWndGroups::kRootCategoryId ? 0 : id; }

CAppSettings* GroupsSettings() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetAppSettings() : nullptr;
}

COLORREF GroupsDragBackground() {
  const CAppSettings* settings = GroupsSettings();
  const VXProperty* colour = settings ? settings->VXPGetProperty(kGroupsDragBackground) : nullptr;
  // A missing application, setting or colour gives 0, which is black.
  return colour && !colour->IsNull() ? static_cast<COLORREF>(colour->GetColor()) : COLORREF(0);
}

}  // namespace

BEGIN_MESSAGE_MAP(CGroupWndGroups, CGroupWndBase)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_TIMER()
ON_WM_CONTEXTMENU()
ON_REGISTERED_MESSAGE(kGroupsTreeMessage, OnTreeMessage)
ON_CONTROL(kGroupsEditChange, CGroupWndBase::kCmdFilterBarCombo, OnFilterEditChange)
ON_CONTROL(kGroupsEditChange, CGroupWndBase::kCmdSearchBarCombo, OnSearchEditChange)
ON_COMMAND(CGroupWndGroups::eCmdAdd, OnAdd)
ON_COMMAND(CGroupWndGroups::eCmdAddSibling, OnAddSibling)
ON_COMMAND(CGroupWndGroups::eCmdAddMulti, OnAddMulti)
ON_COMMAND(CGroupWndGroups::eCmdDelete, OnDelete)
ON_COMMAND(CGroupWndGroups::eCmdRename, OnRename)
ON_COMMAND(CGroupWndGroups::eCmdGoto, OnGoto)
ON_COMMAND(CGroupWndGroups::eCmdFollow, OnFollow)
ON_COMMAND(CGroupWndGroups::eCmdConfigure, OnConfigure)
ON_COMMAND(CGroupWndGroups::eCmdSearchBarToggle, OnSearchBarToggle)
ON_COMMAND(CGroupWndBase::kCmdSearchBarClose, OnSearchBarClose)
ON_COMMAND(CGroupWndBase::kCmdSearchBarPrevious, OnSearchPrevious)
ON_COMMAND(CGroupWndBase::kCmdSearchBarNext, OnSearchNext)
ON_COMMAND(CGroupWndGroups::eCmdFilterBarToggle, OnFilterBarToggle)
ON_COMMAND(CGroupWndBase::kCmdFilterBarClose, OnFilterBarToggle)
ON_COMMAND(CGroupWndGroups::eCmdFilterClear, OnFilterClear)
ON_COMMAND(CGroupWndGroups::eCmdFilterDeleteHistory, OnFilterDeleteHistory)
ON_COMMAND_RANGE(CGroupWndGroups::eCmdFilterStartsWith, CGroupWndGroups::eCmdFilterRegExp, OnFilterMode)
ON_UPDATE_COMMAND_UI(CGroupWndGroups::eCmdAdd, OnUpdateAdd)
ON_UPDATE_COMMAND_UI(CGroupWndGroups::eCmdAddSibling, OnUpdateAddSibling)
ON_UPDATE_COMMAND_UI(CGroupWndGroups::eCmdAddMulti, OnUpdateAddMulti)
ON_UPDATE_COMMAND_UI(CGroupWndGroups::eCmdDelete, OnUpdateDelete)
ON_UPDATE_COMMAND_UI(CGroupWndGroups::eCmdRename, OnUpdateRename)
ON_UPDATE_COMMAND_UI(CGroupWndGroups::eCmdGoto, OnUpdateGoto)
ON_UPDATE_COMMAND_UI(CGroupWndGroups::eCmdFollow, OnUpdateFollow)
ON_UPDATE_COMMAND_UI(CGroupWndGroups::eCmdConfigure, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(CGroupWndGroups::eCmdSearchBarToggle, OnUpdateSearchBarToggle)
ON_UPDATE_COMMAND_UI(CGroupWndBase::kCmdSearchBarClose, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(CGroupWndBase::kCmdSearchBarPrevious, OnUpdateSearchStep)
ON_UPDATE_COMMAND_UI(CGroupWndBase::kCmdSearchBarNext, OnUpdateSearchStep)
ON_UPDATE_COMMAND_UI(CGroupWndGroups::eCmdFilterBarToggle, OnUpdateFilterBarToggle)
ON_UPDATE_COMMAND_UI(CGroupWndGroups::eCmdFilterClear, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(CGroupWndGroups::eCmdFilterDeleteHistory, OnUpdateAlways)
ON_UPDATE_COMMAND_UI_RANGE(CGroupWndGroups::eCmdFilterStartsWith, CGroupWndGroups::eCmdFilterRegExp,
                           OnUpdateFilterMode)
END_MESSAGE_MAP()

CGroupWndGroups::CGroupWndGroups(const CString& strPageKey) : CGroupWndBase(strPageKey) {}

// The tree's window goes before the tree object does.
CGroupWndGroups::~CGroupWndGroups() {
  // If this were left to the base destructor, the message map and overrides of this class would no
  // longer apply, OnDestroy here would not run, and the tree member would already be gone. The
  // base destructor then finds no window.
  if (m_hWnd) DestroyWindow();
}

CRKEngine5* CGroupWndGroups::Engine() const { return GroupsEngine(); }

// No engine counts as read-only, so the commands that change categories are disabled until a
// database is open.
bool CGroupWndGroups::IsWritable() const {
  const CRKEngine5* engine = Engine();
  return engine && !engine->IsReadOnly();
}

CString CGroupWndGroups::ViewStateKey() const { return CString(kKeyViewState) + GetPageKey(); }

CString CGroupWndGroups::FollowKey() const {
  const CGroupWnd* panel = GetPanel();
  return CRKWorkspaceManager::MakeSettingsKey(panel ? panel->GetPanelId() : 0, kKeyFollow);
}

// ---- the window

int CGroupWndGroups::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  // The base's OnCreate already calls this class's UpdateColors, at a time when the tree has no
  // window; that is why the function tests the handle.
  if (CGroupWndBase::OnCreate(lpCreateStruct) == -1) return -1;
  CreateToolBar();
  // The style is chosen once, when the page is made, from whether the database is writable at that
  // moment.
  m_tree.Style = IsWritable() ? kStyleWritable : kStyleReadOnly;
  if (!m_tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kTreeId)) return -1;
  // Called a second time because the tree's window exists only now.
  UpdateColors();
  RecalcLayout();
  // The setting has to be read before the first load, as ReloadTree turns it into the style bit
  // for loading all nodes.
  m_bFollow = VXSettingsStore::Instance()->GetBoolUM(FollowKey(), false);
  ReloadTree(true);
  return 0;
}

void CGroupWndGroups::CreateToolBar() {
  CXTPCommandBars* bars = GetCommandBars();
  CXTPToolBar* bar = bars ? bars->Add(u"Toolbar", xtpBarTop) : nullptr;
  if (!bar) return;
  InitToolBar(bar);
  bar->SetBarID(kToolBarId);
  CRKResManager* resources = CRKResManager::Instance();
  if (resources) resources->LoadToolBar(kMenuToolBar, bar);
  // The hot keys come from the context menu. The two search steps are added by hand, so that they
  // work from the keyboard as the search bar's buttons do.
  VXRMHotKeyManager& keys = GetHotKeyManager();
  keys.LoadAccelFromMenu(kMenuGroups, false);
  keys.AddAccel(static_cast<LONG>(kCmdSearchBarNext));
  keys.AddAccel(static_cast<LONG>(kCmdSearchBarPrevious));
  if (resources) resources->RegisterAccelerators(bars, kMenuGroups);
  bar->EnableDocking(xtpFlagAlignTop | xtpFlagStretched);
}

void CGroupWndGroups::OnDestroy() {
  // No timer may fire into a page being taken down: their handlers use the tree and the bars. The
  // base handler afterwards stores the two lists.
  for (UINT_PTR timer : {kTimerFilter, kTimerSearch, kTimerMenu, kTimerGoto}) ::KillTimer(m_hWnd, timer);
  CGroupWndBase::OnDestroy();
}

void CGroupWndGroups::RecalcLayout() {
  CRect rest;
  GetClientRect(&rest);
  // A minimised or empty window has no room to share out; the next WM_SIZE brings the layout back
  // here.
  if (IsIconic() || rest.IsRectEmpty()) return;
  RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposDefault);
  // The first pass places the bars, the second only asks what area they leave free. The tree gets
  // that area, so this must run again whenever a bar is shown or hidden.
  RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposQuery, &rest);
  if (m_tree.m_hWnd) m_tree.MoveWindow(&rest);
}

void CGroupWndGroups::OnSize(UINT nType, int cx, int cy) {
  CGroupWndBase::OnSize(nType, cx, cy);
  RecalcLayout();
}

void CGroupWndGroups::OnSetFocus(CWnd*) {
  // The page itself takes no keys. Giving it the focus, as OnContextMenu does, puts the focus in
  // the tree.
  if (m_tree.m_hWnd) m_tree.SetFocus();
}

BOOL CGroupWndGroups::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The tree is offered each command and each state update first; what it does not handle goes on
  // to the page.
  if (m_tree.m_hWnd && m_tree.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CGroupWndBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CGroupWndGroups::UpdateColors() {
  CGroupWndBase::UpdateColors();
  // Without a panel the tree keeps the colours it has; they are still applied below.
  if (const CGroupWnd* panel = GetPanel()) {
    for (auto color : {CRKObjectTreeBase::eColorBack, CRKObjectTreeBase::eColorHostBack})
      m_tree.SetTreeColor(color, panel->BackColor);
    for (auto color : {CRKObjectTreeBase::eColorText, CRKObjectTreeBase::eColorDotted, CRKObjectTreeBase::eColorHostText})
      m_tree.SetTreeColor(color, panel->TextColor);
  }
  m_tree.ApplyColors();
  if (m_tree.m_hWnd) m_tree.EnableMultiSelect(FALSE);
  if (m_hWnd) Invalidate();
}

// ---- the tree and its view state

void CGroupWndGroups::SetRoot(UINT nCategoryId) {
  m_nRoot = nCategoryId;
  // Before the window exists only the id is kept, and the load in OnCreate uses it.
  if (m_tree.m_hWnd) ReloadTree(true);
}

void CGroupWndGroups::StoreViewState() {
  VXSettingsStore* store = VXSettingsStore::Instance();
  // With no tree there is no state to save, so the stored one is removed instead.
  if (!m_tree.m_hWnd) {
    store->DeleteUM(ViewStateKey());
    return;
  }
  CTreeItemStateMap states;
  m_tree.SaveViewState(states);
  CRKMemFile stream(false, 4096, 4096);
  RKStoreTreeState(stream, states);
  stream.Rewind();
  store->SetFileUM(ViewStateKey(), &stream);
}

// With bPersist set, the open and selected items survive the reload by way of the settings: the
// state is stored, the tree loaded, the state read back. ApplyFilter passes false while a state is
// set aside, so a filtered tree does not replace the stored state.
void CGroupWndGroups::ReloadTree(bool bPersist) {
  // Drawing is off during the rebuild. The matching TRUE stands after the catch block, so that a
  // failed load cannot leave the tree frozen.
  if (m_tree.m_hWnd) m_tree.SendMessage(WM_SETREDRAW, FALSE, 0);
  try {
    // An empty tree is not stored: at the first load in OnCreate it would overwrite the state from
    // the last session before it could be restored.
    if (bPersist && m_tree.m_hWnd && m_tree.GetRootItem()) StoreViewState();
    DWORD style = m_tree.Style;
    // Following has to find an item for any category, so all nodes are loaded while it is on.
    // Without it the bit is cleared and the other style bits stay as they are.
    style = m_bFollow ? (style | CRKGroupTreeCtrl::eStyleLoadAll) : (style & ~DWORD(CRKGroupTreeCtrl::eStyleLoadAll));
    m_tree.SetStyle(style);
    m_tree.Load(false, nullptr, m_nRoot);
    CRKMemFile stream(false, 4096, 4096);
    if (bPersist && VXSettingsStore::Instance()->GetFileUM(ViewStateKey(), &stream)) {
      stream.Rewind();
      CTreeItemStateMap states;
      if (RKLoadTreeState(stream, states))
        m_tree.RestoreViewState(states);
      else
        GroupsLog(__LINE__, u"the stored view state of " + GetPageKey() + u" could not be read");
    }
  } catch (...) {
    GroupsLogCurrent(__LINE__);
  }
  if (m_tree.m_hWnd) {
    m_tree.SendMessage(WM_SETREDRAW, TRUE, 0);
    m_tree.Invalidate();
  }
}

void CGroupWndGroups::StoreLayout() {
  try {
    VXSettingsStore::Instance()->SetBoolUM(FollowKey(), m_bFollow);
    // While filtering, the stored state is the one from before.
    if (!IsFiltering()) StoreViewState();
  } catch (...) {
    GroupsLogCurrent(__LINE__);
  }
}

void CGroupWndGroups::SelectCategory(UINT nCategoryId) {
  m_tree.SelectGroups({nCategoryId}, true);
  if (m_hWnd) Invalidate();
}

// ---- the checks

void CGroupWndGroups::SetActive(bool bActive) {
  CGroupWndBase::SetActive(bActive);
  // Makes up for the refreshes that RefreshChecks put off while the page was inactive.
  if (bActive && m_bStale) RefreshChecks(false);
}

// Shows in the tree which categories the panel's files carry. An inactive page only notes that it
// is out of date, which spares hidden pages the engine queries; SetActive does the work later.
void CGroupWndGroups::RefreshChecks(bool bKeepSelection) {
  if (!IsActive()) {
    m_bStale = true;
    return;
  }
  m_bStale = false;
  UINT keep = 0;
  if (bKeepSelection)
    if (const CDBGroupTree::NodePtr node = SelectedNode()) keep = node->CategoryId;
  // The marks are cleared before the early return, so a page without an engine or a panel shows
  // none rather than those of the former files.
  m_tree.ResetCheckStates();
  CRKEngine5* engine = Engine();
  CGroupWnd* panel = GetPanel();
  if (!engine || !panel) return;
  const CBitVector files = panel->ExistingFiles(*engine);
  const UINT fileCount = files.Count();
  std::vector<UINT> fileIds;
  files.Convert(fileIds);
  std::vector<UINT> categories;
  if (!fileIds.empty()) engine->GetFileGroups(fileIds, categories, false, true);
  // The selection is kept only if at least one of the files is in that category; otherwise
  // following may choose another below.
  if (keep && std::find(categories.begin(), categories.end(), keep) == categories.end()) keep = 0;
  std::vector<std::pair<UINT, int>> states;
  states.reserve(categories.size());
  // The categories' cached sets, shared rather than copied out of the cache,
  // where the engine's own call computes each afresh.
  std::vector<std::shared_ptr<const CBitVector>> sets;
  if (!categories.empty()) engine->GetGroupFilesShared(categories, sets);
  for (size_t i = 0; i < sets.size(); ++i) {
    // Counts the files that are in the category. With 3 files, a count of 3 gives the full mark, 1
    // or 2 the mark for a part of them, and 0 none. sets[i] belongs to categories[i], so the two
    // lists must stay in step.
    const UINT carrying = sets[i] ? sets[i]->CountAnd(files) : 0;
    if (carrying == 0) continue;
    states.emplace_back(categories[i], carrying == fileCount ? CRKObjectTreeBase::eStateSecondMark
                                                             : CRKObjectTreeBase::eStateSecondMarkOther);
  }
  // One pass over the ancestors for all of them: thousands of categories
  // would each walk up to their loaded ancestor.
  m_tree.SetCheckStates(states);
  if (keep) {
    SelectCategory(keep);
  } else if (m_bFollow && !categories.empty()) {
    // Following moves to an item of one of the files' categories. It applies only when no
    // selection was kept, so it does not pull the user away from a category that still fits.
    if (HTREEITEM item = m_tree.FindFirstItemOf(categories)) {
      m_tree.EnsureVisible(item);
      m_tree.SelectItem(item);
    }
  }
}

LRESULT CGroupWndGroups::OnTreeMessage(WPARAM wParam, LPARAM lParam) {
  // lParam is a pointer that is good only during this call; a message of another kind, or without
  // it, is ignored.
  if (wParam != CRKGroupTreeCtrl::eNotifyCheck || !lParam) return 0;
  const auto* change = reinterpret_cast<const CRKGroupTreeCtrl::SCheckChange*>(lParam);
  const CDBGroupTree::NodePtr node = m_tree.NodeOf(change->Item);
  CGroupWnd* panel = GetPanel();
  // Only plain category nodes can be assigned to files; a check on another kind of node changes
  // nothing.
  if (!node || !panel || node->Type != GroupsNode::eOther) return 0;
  // Unchecked and marked-below both take the category off the files, the full mark puts it on
  // them, and the remaining states leave the files alone.
  switch (change->NewState) {
    case CRKObjectTreeBase::eStateUnchecked:
    case CRKObjectTreeBase::eStateMarkedBelow: panel->MarkCategory(node->CategoryId, false, false); break;
    case CRKObjectTreeBase::eStateSecondMark: panel->MarkCategory(node->CategoryId, true, false); break;
    default: break;
  }
  return 0;
}

void CGroupWndGroups::OnAppEvent(const SAppEvent& event) {
  if (event.m_nType == eAppEventSettingsChanged) UpdateColors();
  m_tree.OnAppEvent(event);
  if (event.m_nType == eAppEventSettingsChanged) UpdateColors();
  // AddCategory leaves the id here when the tree does not yet hold the new node. It is cleared
  // before the selection, so an event raised by selecting finds nothing pending.
  if (event.m_nType == kEventNodeAdded && m_nNewCategory != 0) {
    const UINT id = m_nNewCategory;
    m_nNewCategory = 0;
    SelectCategory(id);
    if (HTREEITEM item = m_tree.FindItemById(id)) {
      m_tree.EnsureVisible(item);
      m_tree.SelectItem(item);
    }
  }
}

// ---- the filter

void CGroupWndGroups::ArmTimer(UINT_PTR nTimer, UINT nDelay) {
  // Setting a timer that is already running restarts its interval, which gives one pending timer
  // per purpose however often this is called.
  if (m_hWnd) ::SetTimer(m_hWnd, nTimer, nDelay, nullptr);
}

void CGroupWndGroups::ScheduleFilter(UINT nDelay) { ArmTimer(kTimerFilter, nDelay); }

void CGroupWndGroups::OnFilterTextChanged() {
  // Each keystroke moves this time on. The timer only looks at regular intervals whether the
  // typing has paused for long enough, so a long text causes one reload rather than one per
  // letter.
  m_nLastFilterEdit = ::GetTickCount64();
  ScheduleFilter(kFilterPoll);
}

void CGroupWndGroups::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kTimerFilter) {
    // The filter timer goes on repeating until ApplyFilter kills it. The ones below run once and
    // are killed before their work, since that work can open a menu or a message box during which
    // the timer would fire again.
    if (::GetTickCount64() - m_nLastFilterEdit >= kFilterQuiet) ApplyFilter();
    return;
  }
  switch (nIDEvent) {
    case kTimerGoto:
      ::KillTimer(m_hWnd, kTimerGoto);
      OnGoto();
      return;
    case kTimerSearch: {
      ::KillTimer(m_hWnd, kTimerSearch);
      CString text;
      GetSearchText(text);
      // An emptied box is no search: it is not put into the list, and FindInTree would only beep.
      if (text.IsEmpty()) return;
      AddSearchMRU(text);
      FindInTree(true);
      return;
    }
    case kTimerMenu:
      ::KillTimer(m_hWnd, kTimerMenu);
      ShowContextMenu(m_ptMenu);
      return;
    default: CGroupWndBase::OnTimer(nIDEvent); return;
  }
}

// ---- the search

void CGroupWndGroups::OnSearchEditChange() { ArmTimer(kTimerSearch, kSearchDelay); }

// Selects the next match from FindNext and scrolls to it. No text, no match and a cancelled search
// all beep and give false, and leave the selection where it was.
bool CGroupWndGroups::FindInTree(bool bForward) {
  if (!GetSearchCombo() || !m_tree.m_hWnd) return false;
  CString text;
  GetSearchText(text);
  text.MakeUpper();
  const HTREEITEM found = text.IsEmpty() ? nullptr : m_tree.FindNext(text, bForward, false, false);
  if (!found || m_tree.IsFindCancelled()) {
    ::MessageBeep(MB_OK);
    return false;
  }
  m_tree.SelectItem(found);
  m_tree.EnsureVisible(found);
  return true;
}

void CGroupWndGroups::OnSearchBarToggle() {
  const CXTPToolBar* bar = GetSearchBar();
  ShowSearchBar(!(bar && bar->IsVisible()));
  RecalcLayout();
}

void CGroupWndGroups::OnSearchBarClose() {
  ShowSearchBar(false);
  RecalcLayout();
  // ShowSearchBar has also posted a focus message, but by the time it arrives the bar is hidden
  // and FocusBox ignores it, so the focus stays in the tree.
  if (m_tree.m_hWnd) m_tree.SetFocus();
}

void CGroupWndGroups::OnUpdateSearchBarToggle(CCmdUI* pCmdUI) {
  const CXTPToolBar* bar = GetSearchBar();
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(bar && bar->IsVisible());
}

void CGroupWndGroups::OnUpdateSearchStep(CCmdUI* pCmdUI) {
  const CXTPToolBar* bar = GetSearchBar();
  pCmdUI->Enable(bar && bar->IsVisible());
}

// ---- the context menu

// The menu opens once the pending messages are handled, so the page has
// the focus by then.
void CGroupWndGroups::OnContextMenu(CWnd*, CPoint point) {
  SetFocus();
  // The point is kept in a member because the timer message that opens the menu cannot carry it.
  m_ptMenu = point;
  ArmTimer(kTimerMenu, 0);
}

bool CGroupWndGroups::ShowContextMenu(CPoint ptScreen) {
  CRKResManager* resources = CRKResManager::Instance();
  if (!m_tree.m_hWnd || !resources) return false;
  HTREEITEM item = nullptr;
  // A menu asked for by key opens on the selected item.
  if (ptScreen.x == -1 && ptScreen.y == -1) {
    item = m_tree.GetSelectedItem();
    CRect rect;
    // The rectangle is that of the label alone, so the menu opens at the middle of the text. With
    // nothing selected there is no menu.
    if (!item || !m_tree.GetItemRect(item, &rect, TRUE)) return false;
    ptScreen = rect.CenterPoint();
    m_tree.ClientToScreen(&ptScreen);
  } else {
    CPoint client = ptScreen;
    m_tree.ScreenToClient(&client);
    item = m_tree.ItemOnPoint(client);
  }
  const CDBGroupTree::NodePtr node = item ? m_tree.NodeOf(item) : nullptr;
  if (!node || node->Type == GroupsNode::eBuilder) return false;
  std::vector<LONG> remove;
  if (node->Type == GroupsNode::eKeywords) {
    // A keywords node can be neither renamed nor deleted here, so both commands are taken out of
    // the menu rather than shown disabled.
    remove = {LONG(eCmdRename), LONG(eCmdDelete)};
  } else if (node->Type == GroupsNode::eOther) {
    CRKEngine5* engine = Engine();
    CRKGroup5 group;
    // A node may stand for a category that the engine no longer has; no menu opens for it.
    if (!engine || engine->GetGroup(node->CategoryId, &group) != 10001u) return false;
  }
  // The commands act on the selected node: the item the menu is for.
  if (m_tree.GetSelectedItem() != item) m_tree.SelectItem(item);
  return resources->TrackPopupMenu(kMenuGroups, GetCommandBars(), &remove, TPM_RIGHTBUTTON, AfxGetMainWnd(), 0,
                                   ptScreen.x, ptScreen.y);
}

// Applies the text of the filter box. The first text sets the tree's state aside in m_savedState,
// further texts only reload, and an empty text brings the state back. If category 7 was selected
// before and the user picks 12 in the filtered tree, 12 is selected afterwards; without a pick it
// is 7 again.
void CGroupWndGroups::ApplyFilter() {
  ::KillTimer(m_hWnd, kTimerFilter);
  ++m_nFilterRuns;
  // The reloads select items of their own: not the user's choice.
  m_bApplyingFilter = true;
  // Read before the reload, which replaces the nodes and the selection.
  const CDBGroupTree::NodePtr selected = SelectedNode();
  const UINT remembered = selected ? selected->CategoryId : 0;
  CString text;
  GetFilterText(text);
  bool began = false;
  if (!text.IsEmpty()) {
    AddFilterMRU(text);
    // Saved only when the filter begins. A later text would otherwise save the already filtered
    // tree and lose the state from before.
    if (m_savedState.empty()) {
      m_tree.SaveViewState(m_savedState);
      began = true;
    }
    m_tree.FilterText = text;
  } else {
    m_tree.FilterText.Empty();
  }
  // A state set aside means that the tree is or was filtered, so its view must not go to the
  // settings.
  ReloadTree(m_savedState.empty());
  RefreshChecks(false);
  // Set after the reload, and only at the start, so that changing the text keeps the choice the
  // user has made meanwhile.
  if (began) m_tree.m_nFilterSelected = m_tree.m_nFilterStart = remembered;
  STreeFilter filter;
  filter.m_strText = m_tree.FilterText;
  filter.m_dwFlags = m_tree.FilterFlags;
  // The filter has ended: the tree was reloaded in full above, which the restored state needs in
  // order to find its items.
  if (!m_savedState.empty() && !filter.IsActive()) {
    m_tree.RestoreViewState(m_savedState);
    m_savedState.clear();
    m_bApplyingFilter = false;
    if (const UINT id = m_tree.m_nFilterSelected) {
      SelectCategory(id);
      if (HTREEITEM item = m_tree.FindItemById(id)) {
        m_tree.SelectItem(item);
        m_tree.EnsureVisible(item);
      }
    }
  }
  m_bApplyingFilter = false;
}

void CGroupWndGroups::OnFilterBarToggle() {
  CXTPToolBar* bar = GetFilterBar();
  // Noted before ShowFilterBar changes it; it tells below whether this call closes the bar.
  const bool visible = bar && bar->IsVisible();
  ShowFilterBar(!visible);
  RecalcLayout();
  if (visible && !m_tree.FilterText.IsEmpty()) {
    // Closing the bar also ends the filter. The tree itself is reloaded by the scheduled
    // ApplyFilter, which then finds the box empty.
    m_tree.FilterText.Empty();
    ClearFilterBox();
    ScheduleFilter(kFilterModePoll);
  }
  // When the bar has just been opened, the focus message that ShowBar posted arrives after this
  // and moves the focus to the filter box. When it was closed, that message does nothing and the
  // tree keeps the focus.
  if (m_tree.m_hWnd) m_tree.SetFocus();
}

void CGroupWndGroups::OnFilterClear() {
  CString text;
  GetFilterText(text);
  if (text.IsEmpty()) return;
  ClearFilterBox();
  ScheduleFilter(kFilterModePoll);
}

void CGroupWndGroups::OnFilterMode(UINT nID) {
  static constexpr DWORD kModes[] = {CRKGroupTreeCtrl::eFilterStartsWith, CRKGroupTreeCtrl::eFilterEndsWith,
                                     CRKGroupTreeCtrl::eFilterContains, CRKGroupTreeCtrl::eFilterRegExp};
  // The command id gives the index: the third id, eCmdFilterStartsWith + 2, selects
  // eFilterContains. The four ids must stay consecutive and in the table's order; the message
  // map's range keeps others out.
  m_tree.FilterMode = kModes[nID - eCmdFilterStartsWith];
  CString text;
  GetFilterText(text);
  // With an empty box the mode is only remembered for the next text, and nothing is reloaded.
  if (!text.IsEmpty()) ScheduleFilter(kFilterModePoll);
}

void CGroupWndGroups::OnUpdateFilterMode(CCmdUI* pCmdUI) {
  static constexpr DWORD kModes[] = {CRKGroupTreeCtrl::eFilterStartsWith, CRKGroupTreeCtrl::eFilterEndsWith,
                                     CRKGroupTreeCtrl::eFilterContains, CRKGroupTreeCtrl::eFilterRegExp};
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(m_tree.FilterMode == kModes[pCmdUI->m_nID - eCmdFilterStartsWith]);
}

void CGroupWndGroups::OnUpdateFilterBarToggle(CCmdUI* pCmdUI) {
  CXTPToolBar* bar = GetFilterBar();
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(bar && bar->IsVisible());
}

void CGroupWndGroups::OnUpdateAlways(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

// ---- the commands that change categories

bool CGroupWndGroups::CanAddBelow(const GroupsNode& node) const {
  if (GroupsHas(node, GroupsNode::eCategoryKeywordRoot | GroupsNode::eCategoryKeywordChild)) return true;
  const bool alias = (node.Flags & GroupsNode::eFlagAlias) != 0;
  return !GroupsDDRoot(node) && node.Type != GroupsNode::eBuilder && !alias &&
         (!GroupsSystem(node) || node.CategoryId == kRootCategoryId);
}

// The root has no level beside it, and the children of a data-driven category are not added by
// hand. A keyword child is allowed first, whatever its other flags.
bool CGroupWndGroups::CanAddBeside(const GroupsNode& node) const {
  return GroupsKeywordChild(node) || (!GroupsDDChild(node) && node.CategoryId != kRootCategoryId);
}

void CGroupWndGroups::OnUpdateAdd(CCmdUI* pCmdUI) {
  const CDBGroupTree::NodePtr node = SelectedNode();
  pCmdUI->Enable(IsWritable() && node && CanAddBelow(*node));
}

void CGroupWndGroups::OnUpdateAddSibling(CCmdUI* pCmdUI) {
  const CDBGroupTree::NodePtr node = SelectedNode();
  pCmdUI->Enable(IsWritable() && node && CanAddBeside(*node));
}

void CGroupWndGroups::OnUpdateAddMulti(CCmdUI* pCmdUI) {
  const CDBGroupTree::NodePtr node = SelectedNode();
  pCmdUI->Enable(IsWritable() && node && (CanAddBelow(*node) || CanAddBeside(*node)));
}

void CGroupWndGroups::OnUpdateDelete(CCmdUI* pCmdUI) {
  const CDBGroupTree::NodePtr node = SelectedNode();
  // A data-driven root can be deleted even when it carries the system flag; its children cannot,
  // unless they are keyword children.
  pCmdUI->Enable(IsWritable() && node &&
                 (GroupsKeywordChild(*node) || (!GroupsDDChild(*node) && (!GroupsSystem(*node) || GroupsDDRoot(*node)))));
}

void CGroupWndGroups::OnUpdateRename(CCmdUI* pCmdUI) {
  const CDBGroupTree::NodePtr node = SelectedNode();
  pCmdUI->Enable(IsWritable() && node && (GroupsKeywordChild(*node) || (!GroupsSystem(*node) && !GroupsDDChild(*node))));
}

void CGroupWndGroups::OnUpdateGoto(CCmdUI* pCmdUI) { pCmdUI->Enable(SelectedNode() != nullptr); }

void CGroupWndGroups::OnUpdateFollow(CCmdUI* pCmdUI) {
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(m_bFollow);
}

// An invalid and a duplicate name have messages of their own; any other failure is shown by its
// result code. Success shows nothing.
void CGroupWndGroups::ShowNameResult(DWORD result, CWnd* pParent) {
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources || result == kGroupsSuccess) return;
  if (result == CRKTaskGroup::kResultInvalidName)
    resources->ShowTaskDialog(u"VXR_MSG_CATEGORY_INVALIDNAME", pParent, CRKResManager::kButtonOK);
  else if (result == CRKTaskGroup::kResultDuplicateName)
    resources->ShowTaskDialog(u"VXR_MSG_CATEGORY_DUPLICATENAME", pParent, CRKResManager::kButtonOK);
  else
    resources->ShowErrorMessage(result, nullptr, pParent);
}

// Hands a finished task to the task manager, which takes the pointer over. Without a manager the
// task is simply destroyed here; the change it made stays. Call it only after the task has
// succeeded.
void CGroupWndGroups::KeepTask(std::unique_ptr<CRKTaskBase> task) {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  if (CRKTaskManager* tasks = app ? app->GetTaskManager() : nullptr) tasks->Add(task.release());
}

void CGroupWndGroups::AddCategory(bool bSibling) {
  const CDBGroupTree::NodePtr node = SelectedNode();
  CRKEngine5* engine = Engine();
  CRKResManager* resources = CRKResManager::Instance();
  if (!node || !engine || !resources || !IsWritable()) return;
  // The selected name is offered as a starting point, but the root's own name is of no use for a
  // new category.
  const CString initial = node->CategoryId == kRootCategoryId ? CString() : node->Name;
  CDlgRKTextinput dialog(resources->GetString(u"VXR_GROUPPANEL_NEW_CAPTION"),
                         resources->GetString(u"VXR_GROUPPANEL_NEW_PROMPT"), initial, 1, 0, this, this);
  // The dialog gives the focus back itself.
  const INT_PTR answer = m_textInputRunner ? m_textInputRunner(dialog) : dialog.DoModal();
  if (answer != IDOK) return;
  CString typed = dialog.GetText();
  // A sibling goes under the selected node's parent, a child under the node itself.
  const UINT parent = GroupsTaskParent(bSibling ? GroupsParentId(*node) : node->CategoryId);
  typed.Trim();
  CString name = typed;
  // The function works on its second argument, so name may now differ from what was typed; typed
  // is kept for the comparison and the messages below.
  if (!RKMakeUniqueCategoryName(*engine, name, parent)) {
    // Numbers only help against siblings: any other refusal is the name's own.
    CString cleaned = typed;
    cleaned.Remove(u'@');
    cleaned.Trim();
    const DWORD why = engine->IsValidGroupName(std::u16string(cleaned.GetString()), parent);
    ShowNameResult(why == CRKTaskGroup::kResultDuplicateName ? why : DWORD(CRKTaskGroup::kResultInvalidName), this);
    return;
  }
  // Only a name that was altered needs consent. Cancelling ends here, before any task exists, so
  // nothing has been changed.
  if (name != typed) {
    // The name made differs from the one typed: the user confirms it first.
    CRKTaskDialogParams params;
    params.SetParam(u"{0}", typed);
    params.SetParam(u"{1}", name);
    if (resources->ShowTaskDialog(u"VXR_MSG_CATEGORY_NAME_CHANGED", this,
                                  CRKResManager::kButtonOK | CRKResManager::kButtonCancel, &params) != IDOK)
      return;
  }
  auto task = std::make_unique<CRKTaskGroup>(true);
  UINT newId = 0;
  const DWORD result = task->AddGroup(parent, name, newId, nullptr, false);
  if (result == kGroupsSuccess) {
    // Remembered in case the tree learns of the node later; OnAppEvent then selects it. If the
    // item is already there, it is selected at once and the id cleared, so a later event does not
    // move the selection again.
    m_nNewCategory = newId;
    KeepTask(std::move(task));
    // The model may have told of the new node while the task ran.
    if (HTREEITEM item = m_tree.FindItemById(newId)) {
      m_nNewCategory = 0;
      m_tree.EnsureVisible(item);
      m_tree.SelectItem(item);
    }
    return;
  }
  m_nNewCategory = 0;
  ShowNameResult(result, this);
}

void CGroupWndGroups::OnAddMulti() {
  const CDBGroupTree::NodePtr node = SelectedNode();
  if (!node || !IsWritable()) {
    ::MessageBeep(MB_OK);
    return;
  }
  // Bit 1 allows siblings, bit 2 allows children, and bit 4 is set in every case. A node that
  // takes only children gives 0 | 2 | 4 = 6.
  const DWORD options = (CanAddBeside(*node) ? 1u : 0u) | (CanAddBelow(*node) ? 2u : 0u) | 4u;
  CDlgGroupAddMulti dialog(node->CategoryId, options, this);
  const INT_PTR answer = m_addMultiRunner ? m_addMultiRunner(dialog) : dialog.DoModal();
  if (answer != IDOK) return;
  // Begun after the dialog is closed, so the busy state covers the creation of the categories and
  // not the time the user spends typing.
  CRKBusyScope busy(true, true, false);
  const UINT parent = GroupsTaskParent(dialog.IsChildChoice() ? node->CategoryId : GroupsParentId(*node));
  auto task = std::make_unique<CRKTaskGroup>(true);
  const DWORD result = task->AddGroups(parent, dialog.GetNames(), nullptr, dialog.IsInheritChoice());
  if (result == kGroupsSuccess)
    KeepTask(std::move(task));
  else
    ShowNameResult(result, this);
}

void CGroupWndGroups::OnDelete() {
  const CDBGroupTree::NodePtr node = SelectedNode();
  CRKResManager* resources = CRKResManager::Instance();
  if (!node || !resources || !IsWritable()) return;
  // Holding Ctrl deletes without the question. Anything but Yes leaves the category alone.
  if (!VXGUIKeyboard::CTRLPressed()) {
    CRKTaskDialogParams params;
    params.SetParam(u"{0}", node->Name);
    if (resources->ShowTaskDialog(u"VXR_MSG_CATEGORY_DELETE", this,
                                  CRKResManager::kButtonYes | CRKResManager::kButtonNo, &params) != IDYES)
      return;
  }
  auto task = std::make_unique<CRKTaskGroup>(true);
  const DWORD result = task->RemoveGroup(node->CategoryId);
  if (result == kGroupsSuccess)
    KeepTask(std::move(task));
  else
    resources->ShowErrorMessage(result, nullptr, this);
}

void CGroupWndGroups::OnRename() {
  if (!IsWritable() || !m_tree.m_hWnd) return;
  // Only opens the label for editing. OnBeginLabelEdit decides whether the node may be renamed,
  // and OnEndLabelEdit does the renaming.
  if (HTREEITEM item = m_tree.GetSelectedItem()) m_tree.EditLabel(item);
}

void CGroupWndGroups::OnGoto() {
  const CDBGroupTree::NodePtr node = SelectedNode();
  if (!node) return;
  if (m_gotoForTesting)
    m_gotoForTesting(node->CategoryId);
  else
    CGroupWnd::GotoCategory(node->CategoryId);
}

void CGroupWndGroups::OnFollow() {
  m_bFollow = !m_bFollow;
  // Turning it on needs a reload because all nodes must be loaded. Turning it off needs none: the
  // style bit goes with the next reload, and StoreLayout saves the setting.
  if (m_bFollow) ReloadTree(true);
}

// Saving raises the event on which every panel rebuilds its pages.
void CGroupWndGroups::OnConfigure() {
  CDlgGroupPanelConfigure dialog(this);
  if (m_configureRunner)
    m_configureRunner(dialog);
  else
    dialog.DoModal();
}

// ---- the tree

BEGIN_MESSAGE_MAP(CGroupWndGroups::CGWGTree, CRKGroupTreeCtrl)
ON_WM_CREATE()
ON_WM_RBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_NOTIFY_REFLECT(TVN_SELCHANGEDW, OnSelChangedPage)
ON_NOTIFY_REFLECT(TVN_BEGINDRAGW, OnBeginDrag)
END_MESSAGE_MAP()

CGroupWndGroups::CGWGTree::CGWGTree(CGroupWndGroups* pPage)
    : CRKGroupTreeCtrl(u"shared"), m_pPage(pPage), m_pToolTip(std::make_unique<CXTPToolTipContext>()) {}

// Defined here, where CXTPToolTipContext is a complete type, as deleting the unique_ptr's object
// requires.
CGroupWndGroups::CGWGTree::~CGWGTree() = default;

int CGroupWndGroups::CGWGTree::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CRKGroupTreeCtrl::OnCreate(lpCreateStruct) == -1) return -1;
  if (CAppSettings* settings = GroupsSettings()) settings->InitToolTipContext(m_pToolTip.get(), true);
  return 0;
}

BOOL CGroupWndGroups::CGWGTree::PreTranslateMessage(MSG* pMsg) {
  // The tooltip has to see the mouse messages before the base class can consume them.
  m_pToolTip->FilterToolTipMessage(this, pMsg);
  return CRKGroupTreeCtrl::PreTranslateMessage(pMsg);
}

HTREEITEM CGroupWndGroups::CGWGTree::ItemOnPoint(CPoint point) const {
  UINT flags = 0;
  const HTREEITEM item = HitTest(point, &flags);
  // A hit test also names an item for points on its line but beside it; those count as no item
  // here.
  return item && (flags & kGroupsOnItem) ? item : nullptr;
}

INT_PTR CGroupWndGroups::CGWGTree::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
  const HTREEITEM item = ItemOnPoint(point);
  const CDBGroupTree::NodePtr node = item ? NodeOf(item) : nullptr;
  CRKEngine5* engine = GroupsEngine();
  CString path;
  // No tooltip is shown unless the engine gives the full path; -1 means that no tool is at the
  // point.
  if (!node || !engine || engine->GetFullGroupName(node->CategoryId, path) != 10001u || path.IsEmpty()) return -1;
  CRect rect;
  GetItemRect(item, &rect, FALSE);
  CXTPToolTipContext::FillInToolInfo(pTI, m_hWnd, rect, reinterpret_cast<INT_PTR>(item), path);
  // The item's handle serves as the tool's id, so moving to another item counts as another tool
  // and brings up its own path.
  return reinterpret_cast<INT_PTR>(item);
}

void CGroupWndGroups::CGWGTree::OnRButtonDown(UINT nFlags, CPoint point) {
  SetFocus();
  CRKGroupTreeCtrl::OnRButtonDown(nFlags, point);
}

void CGroupWndGroups::CGWGTree::OnLButtonDblClk(UINT nFlags, CPoint point) {
  SetFocus();
  // Only a double click with Ctrl on an item goes to the category; any other keeps the tree's
  // usual behaviour.
  const HTREEITEM item = (nFlags & MK_CONTROL) || VXGUIKeyboard::CTRLPressed() ? ItemOnPoint(point) : nullptr;
  if (!item) {
    CRKGroupTreeCtrl::OnLButtonDblClk(nFlags, point);
    return;
  }
  // Selected first, because OnGoto goes to whatever node is selected when the timer fires, after
  // this mouse message has been handled.
  SelectItem(item);
  m_pPage->ArmTimer(kTimerGoto, kGotoDelay);
}

void CGroupWndGroups::CGWGTree::LoadAccelerators() {
  CRKResManager* resources = CRKResManager::Instance();
  if (resources && HotKeys()) resources->CreateHotKeyManagerFromMenu(kMenuGroups, *HotKeys(), false, false);
}

void CGroupWndGroups::CGWGTree::ToggleCheck(HTREEITEM hItem) {
  // In a read-only database a click on a box must not change its state, as no file could follow
  // it.
  if (!m_pPage->IsWritable()) return;
  CRKGroupTreeCtrl::ToggleCheck(hItem);
}

void CGroupWndGroups::CGWGTree::OnSelChangedPage(NMHDR* pNMHDR, LRESULT* pResult) {
  // The base's handling comes first, as this entry in the message map takes the place of its own.
  OnSelChanged(pNMHDR, pResult);
  // Only the user's choices in a filtered tree count. Selections made by the reload in ApplyFilter
  // would otherwise replace the category to return to.
  if (!m_pPage->IsFiltering() || m_pPage->m_bApplyingFilter) return;
  const auto* info = reinterpret_cast<const NMTREEVIEWW*>(pNMHDR);
  const CDBGroupTree::NodePtr node = NodeOf(info->itemNew.hItem);
  if (node && node->CategoryId != m_nFilterStart) m_nFilterSelected = node->CategoryId;
}

void CGroupWndGroups::CGWGTree::OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  auto* info = reinterpret_cast<NMTVDISPINFOW*>(pNMHDR);
  *pResult = TRUE;
  // Kept for OnEndLabelEdit, which takes the item from here. The result starts as TRUE, which
  // forbids editing, and becomes FALSE only once every test below has passed.
  m_hEditItem = info->item.hItem;
  const CDBGroupTree::NodePtr node = NodeOf(m_hEditItem);
  CRKEngine5* engine = GroupsEngine();
  CRKGroup5 record;
  if (!node || !m_pPage->IsWritable() || !engine || node->Type != GroupsNode::eOther) return;
  // System categories keep their names, but a keyword child may be renamed even if it carries the
  // system flag. The same exception holds for the data-driven test below.
  if (GroupsSystem(*node) && !GroupsKeywordChild(*node)) return;
  if (engine->GetGroup(node->CategoryId, &record) != 10001u) return;
  if (!GroupsKeywordChild(*node) && (GroupsDDRoot(*node) || GroupsDDChild(*node))) return;
  *pResult = FALSE;
  // Typed keys go to the edit box, not to the commands.
  if (HotKeys()) HotKeys()->Enable(false);
  if (HWND edit = reinterpret_cast<HWND>(SendMessage(TVM_GETEDITCONTROL, 0, 0))) {
    // The edit box gets the name from the engine's record and not the label shown. After a refused
    // rename it gets the refused text instead, so the user can correct it.
    const CString text = m_strReopenText.IsEmpty() ? CString(record.Name()) : m_strReopenText;
    ::SetWindowTextW(edit, text.GetString());
  }
  // Used once: the next ordinary edit starts from the stored name again.
  m_strReopenText.Empty();
  Invalidate();
}

void CGroupWndGroups::CGWGTree::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  auto* info = reinterpret_cast<NMTVDISPINFOW*>(pNMHDR);
  *pResult = 0;
  const HTREEITEM item = m_hEditItem;
  m_hEditItem = nullptr;
  // Comes before every return, since a cancelled edit ends here too; otherwise the tree's hot keys
  // would stay off.
  if (HotKeys()) HotKeys()->Enable(true);
  // Windows sends no text when the edit was cancelled.
  if (!info->item.pszText) return;
  const CDBGroupTree::NodePtr node = NodeOf(item);
  if (!node) return;
  CString text(info->item.pszText);
  text.Trim();
  // An empty or blank text keeps the name, as a cancelled edit does.
  if (text.IsEmpty()) return;
  auto task = std::make_unique<CRKTaskGroup>(true);
  const DWORD result = task->RenameGroup(node->CategoryId, text);
  if (result == kGroupsSuccess) {
    m_pPage->KeepTask(std::move(task));
    *pResult = 1;
    Invalidate();
    return;
  }
  m_pPage->ShowNameResult(result, this);
  // The refused text is set before EditLabel, which runs OnBeginLabelEdit and takes it from there.
  // The user stays in the edit until the name is accepted or the edit is cancelled.
  m_strReopenText = text;
  EditLabel(item);
}

DWORD CGroupWndGroups::CGWGTree::DragEffects(CRKEngine5& engine, const std::vector<UINT>& ids) {
  const UINT builder = engine.GetBuilderGroupOid();
  bool keywordChild = false, ddChild = false;
  for (UINT id : ids) {
    // The builder category may only be copied, so the rest of the list no longer matters.
    if (id == builder) return DROPEFFECT_COPY;
    CRKGroup5 group;
    if (engine.GetGroup(id, &group) != 10001u) continue;
    keywordChild = (group.Flags() & GroupsNode::eCategoryKeywordChild) != 0;
    ddChild = (group.Flags() & GroupsNode::eCategoryDataDrivenChild) != 0;
    if (ddChild) break;
  }
  // Asked before the data-driven flag, so a category with both gets the keyword answer: copy or
  // move, 1 | 2 = 3. A data-driven child gives copy or link, 1 | 4 = 5, and ordinary categories
  // allow all three, 7.
  if (keywordChild) return DROPEFFECT_COPY | DROPEFFECT_MOVE;
  if (ddChild) return DROPEFFECT_COPY | DROPEFFECT_LINK;
  return DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
}

void CGroupWndGroups::CGWGTree::OnBeginDrag(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  CRKEngine5* engine = GroupsEngine();
  if (!engine || !GetSelectedItem()) return;
  std::vector<UINT> ids;
  GetSelectedIds(ids, false, false);
  // Without a category there is nothing to carry, and no drag begins.
  if (ids.empty()) return;
  try {
    VXDataSource source;
    source.m_data.m_nKind = VXDragDropData::eKindCategories;
    source.m_data.m_arrIds = ids;
    const DWORD effects = DragEffects(*engine, ids);
    source.SetDragImageFromStrip(kGroupsDragIcon, this, GroupsDragBackground());
    // The ids mean something only within their own database, so its unique id travels with them.
    // If it cannot be attached, the drag is not started.
    const GUID database = engine->GetUniqueID();
    if (!source.SetGlobalData(VXDataSource::eFormatPrivate, &database)) return;
    if (m_dragRunner)
      m_dragRunner(source, effects);
    else
      source.DoDragDrop(effects);
  } catch (...) {
    // Ends here and in the log, so that a failed drag does not throw through the window procedure
    // that called this handler.
    GroupsLogCurrent(__LINE__);
  }
}
