// CGroupWndScope: the scope page's window, its commands, timers and search.
// Filling the list and the check list's drawing and clicks are in
// GroupWndScopeList.cpp.
#include "src/app/grouppanel/GroupWndScope.h"

#include "resources/VXRMHotKeyManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/dbview/ViewClientParts.h"
#include "src/app/grouppanel/GroupWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/MessageBox.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPToolBar.h"

namespace {

// Application events of the category model: reloaded, node changed, added, removed, moved.
bool GroupWndScopeModelEvent(int type) { return type == 27 || type == 28 || (type >= 30 && type <= 32); }

// The search text's edit changed (CBN_EDITCHANGE).
constexpr UINT kGroupWndScopeEditChange = 5;

}  // namespace

// A click on a row's check arrives as CLBN_CHKCHANGE, sent by CCheckLB::OnLButtonDown under
// kListId. Goto and select share one update handler, so both are grey while no row is selected.
BEGIN_MESSAGE_MAP(CGroupWndScope, CGroupWndBase)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
ON_WM_TIMER()
ON_CONTROL(CLBN_CHKCHANGE, CGroupWndScope::kListId, OnCheckChange)
ON_CONTROL(kGroupWndScopeEditChange, CGroupWndBase::kCmdSearchBarCombo, OnSearchTextChange)
ON_COMMAND(CGroupWndScope::kCmdGoto, OnGoto)
ON_COMMAND(CGroupWndScope::kCmdSelect, OnSelect)
ON_COMMAND(CGroupWndScope::kCmdToggleDD, OnToggleDD)
ON_COMMAND(CGroupWndScope::kCmdToggleKeywords, OnToggleKeywords)
ON_COMMAND(CGroupWndScope::kCmdSearchBarToggle, OnSearchBarToggle)
ON_COMMAND(CGroupWndBase::kCmdSearchBarClose, OnSearchBarClose)
ON_COMMAND(CGroupWndBase::kCmdSearchBarPrevious, OnSearchPrevious)
ON_COMMAND(CGroupWndBase::kCmdSearchBarNext, OnSearchNext)
ON_UPDATE_COMMAND_UI(CGroupWndScope::kCmdGoto, OnUpdateRowSelected)
ON_UPDATE_COMMAND_UI(CGroupWndScope::kCmdSelect, OnUpdateRowSelected)
ON_UPDATE_COMMAND_UI(CGroupWndScope::kCmdToggleDD, OnUpdateToggleDD)
ON_UPDATE_COMMAND_UI(CGroupWndScope::kCmdToggleKeywords, OnUpdateToggleKeywords)
ON_UPDATE_COMMAND_UI(CGroupWndScope::kCmdSearchBarToggle, OnUpdateSearchBarToggle)
ON_UPDATE_COMMAND_UI(CGroupWndBase::kCmdSearchBarClose, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(CGroupWndBase::kCmdSearchBarCombo, OnUpdateAlways)
ON_UPDATE_COMMAND_UI(CGroupWndBase::kCmdSearchBarPrevious, OnUpdateHasRows)
ON_UPDATE_COMMAND_UI(CGroupWndBase::kCmdSearchBarNext, OnUpdateHasRows)
END_MESSAGE_MAP()

CGroupWndScope::CGroupWndScope(const CString& strPageKey, bool bSecondary)
    : CGroupWndBase(strPageKey), m_bSecondary(bSecondary) {}

// The window goes while the list and the bars it stores from still exist.
CGroupWndScope::~CGroupWndScope() {
  // The object is still a CGroupWndScope here, so the messages of the teardown reach this class's
  // OnDestroy, which stops the timers. In the base's destructor m_list would already be gone.
  if (m_hWnd) DestroyWindow();
}

CString CGroupWndScope::ShowDDKey() { return CRKWorkspaceManager::MakeSettingsKey(-1, kKeyShowDD); }
CString CGroupWndScope::ShowKeywordsKey() { return CRKWorkspaceManager::MakeSettingsKey(-1, kKeyShowKeywords); }

// ---- the window

int CGroupWndScope::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  // The list is not filled here: m_bStale starts true, so the first SetActive(true) does it. The
  // flags are read before that, because SortedCategories and IsListed depend on them.
  if (CGroupWndBase::OnCreate(lpCreateStruct) == -1) return -1;
  VXSettingsStore* store = VXSettingsStore::Instance();
  m_bShowDD = store->GetBoolUM(ShowDDKey(), false);
  m_bShowKeywords = store->GetBoolUM(ShowKeywordsKey(), false);
  // LBS_HASSTRINGS keeps the texts in the owner-drawn list, where DrawItem and FindFrom read them
  // back. LBS_SORT is left out, so rows stay in the order SortedCategories gives.
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LBS_HASSTRINGS | LBS_OWNERDRAWFIXED | LBS_NOTIFY;
  if (!m_list.Create(style, CRect(0, 0, 0, 0), this, kListId)) return -1;
  m_list.Init();
  // Three states are needed to show eSome as grey. CCheckLB::OnLButtonDown does its own toggling,
  // so a click on the box does not step through grey.
  m_list.SetCheckStyle(BS_AUTO3STATE);
  // The bar comes before the layout, since the list, created with an empty rectangle, is placed
  // below the bars.
  CreateToolBar();
  RecalcLayout();
  return 0;
}

void CGroupWndScope::CreateToolBar() {
  CXTPCommandBars* bars = GetCommandBars();
  // Without command bars the page simply has no tool bar; OnCreate still succeeds.
  CXTPToolBar* bar = bars ? bars->Add(u"Toolbar", xtpBarTop) : nullptr;
  if (!bar) return;
  InitToolBar(bar);
  bar->SetBarID(kToolBarId);
  const LONG menu = m_bSecondary ? kMenuToolBarStandalone : kMenuToolBar;
  CRKResManager* resources = CRKResManager::Instance();
  if (resources) resources->LoadToolBar(menu, bar);
  VXRMHotKeyManager& keys = GetHotKeyManager();
  keys.LoadAccelFromMenu(menu, false);
  keys.AddAccel(static_cast<LONG>(kCmdSearchBarNext));
  keys.AddAccel(static_cast<LONG>(kCmdSearchBarPrevious));
  if (resources) resources->RegisterAccelerators(bars, menu);
  bar->EnableDocking(xtpFlagAlignTop | xtpFlagStretched);
}

void CGroupWndScope::OnDestroy() {
  // Stopped before the base tears down, so no fill, search or goto fires into a dying page.
  // KillTimer on a timer that was not running only fails.
  for (UINT_PTR timer : {kTimerSearch, kTimerFill, kTimerGoto}) ::KillTimer(m_hWnd, timer);
  CGroupWndBase::OnDestroy();
}

// Has to run again whenever the search bar is shown or hidden, as that changes the room left for
// the list.
void CGroupWndScope::RecalcLayout() { viewparts::PlaceBelowBars(*this, &m_list, false); }

void CGroupWndScope::OnSize(UINT nType, int cx, int cy) {
  CGroupWndBase::OnSize(nType, cx, cy);
  RecalcLayout();
  Invalidate(FALSE);
}

void CGroupWndScope::OnSetFocus(CWnd* pOldWnd) {
  CGroupWndBase::OnSetFocus(pOldWnd);
  // The page itself has no keyboard use for the focus; the list needs it to move between rows.
  if (m_list.GetSafeHwnd()) m_list.SetFocus();
}

BOOL CGroupWndScope::OnEraseBkgnd(CDC* pDC) {
  const CGroupWnd* panel = GetPanel();
  if (!pDC || !panel) return CGroupWndBase::OnEraseBkgnd(pDC);
  CRect client;
  GetClientRect(&client);
  pDC->FillSolidRect(&client, panel->BackColor);
  // TRUE tells Windows that the background is done, so it is not erased a second time.
  return TRUE;
}

HBRUSH CGroupWndScope::OnCtlColor(CDC* pDC, CWnd*, UINT) {
  if (const CGroupWnd* panel = GetPanel(); panel && pDC) {
    pDC->SetTextColor(panel->TextColor);
    pDC->SetBkColor(panel->BackColor);
  }
  return GetBackgroundBrush();
}

void CGroupWndScope::ArmTimer(UINT_PTR nTimer, UINT nDelay) {
  // SetTimer with an id already running restarts it, so a burst of changes ends in one action.
  // Model events at 0, 200 and 400 ms give a single fill at about 900 ms. A flag toggled meanwhile
  // replaces the 500 ms wait with its own 100 ms.
  if (m_hWnd) ::SetTimer(m_hWnd, nTimer, nDelay, nullptr);
}

// Windows timers repeat until killed, so the page's three cases stop theirs first, which makes
// them one-shot.
void CGroupWndScope::OnTimer(UINT_PTR nIDEvent) {
  switch (nIDEvent) {
    case kTimerSearch: {
      ::KillTimer(m_hWnd, kTimerSearch);
      CString text;
      GetSearchText(text);
      // FindInList beeps on an empty text; clearing the search box should stay silent.
      if (!text.IsEmpty()) FindInList(true);
      break;
    }
    case kTimerFill:
      ::KillTimer(m_hWnd, kTimerFill);
      FillList();
      break;
    case kTimerGoto:
      ::KillTimer(m_hWnd, kTimerGoto);
      // The selection is read when the timer fires, not at the double click, so a row selected in
      // between wins.
      if (const UINT category = SelectedCategory()) CGroupWnd::GotoCategory(category);
      break;
    default: CGroupWndBase::OnTimer(nIDEvent); break;
  }
}

// ---- the page base's operations

void CGroupWndScope::OnAppEvent(const SAppEvent& event) {
  CGroupWndBase::OnAppEvent(event);
  if (event.m_nType == eAppEventSettingsChanged && m_hWnd) Invalidate(FALSE);
  if (GroupWndScopeModelEvent(event.m_nType)) ArmTimer(kTimerFill, kModelFillDelay);
}

void CGroupWndScope::SetActive(bool bActive) {
  CGroupWndBase::SetActive(bActive);
  // Switching back to a page that is not stale keeps its rows and selection; a fill would drop the
  // selection.
  if (bActive && m_bStale) FillList();
}

void CGroupWndScope::Refresh() {
  if (IsActive())
    FillList();
  else
    m_bStale = true;
}

void CGroupWndScope::StoreLayout() {
  VXSettingsStore* store = VXSettingsStore::Instance();
  store->SetBoolUM(ShowDDKey(), m_bShowDD);
  store->SetBoolUM(ShowKeywordsKey(), m_bShowKeywords);
}

// ---- commands

UINT CGroupWndScope::SelectedCategory() const {
  // 0 stands for "no category" in the callers, which is why they test the result before acting on
  // it.
  const int row = m_list.GetSafeHwnd() ? m_list.GetCurSel() : LB_ERR;
  return row < 0 ? 0 : static_cast<UINT>(m_list.GetItemData(row));
}

void CGroupWndScope::OnCheckChange() {
  const int row = m_list.GetCurSel();
  CGroupWnd* panel = GetPanel();
  // The clicked row is found through the selection. This works because CCheckLB::OnLButtonDown
  // selects the row before it sends the notification.
  if (row < 0 || !panel) return;
  // The check has already been toggled, so its new state is read here: checked marks for
  // assignment, unchecked for removal.
  panel->MarkCategory(static_cast<UINT>(m_list.GetItemData(row)), m_list.GetCheck(row) != eUnchecked, false);
}

void CGroupWndScope::OnSearchTextChange() { ArmTimer(kTimerSearch, kSearchDelay); }

void CGroupWndScope::OnGoto() {
  if (const UINT category = SelectedCategory()) CGroupWnd::GotoCategory(category);
}

void CGroupWndScope::OnSelect() {
  CGroupWnd* panel = GetPanel();
  if (const UINT category = SelectedCategory(); category && panel) panel->SelectCategory(category);
}

// The flag is stored at once: the other scope pages of the workspace read it as they are made.
void CGroupWndScope::OnToggleDD() {
  m_bShowDD = !m_bShowDD;
  VXSettingsStore::Instance()->SetBoolUM(ShowDDKey(), m_bShowDD);
  // Refilling through the timer lets two quick toggles within 100 ms end in one fill.
  ArmTimer(kTimerFill, kFlagFillDelay);
}

void CGroupWndScope::OnToggleKeywords() {
  m_bShowKeywords = !m_bShowKeywords;
  VXSettingsStore::Instance()->SetBoolUM(ShowKeywordsKey(), m_bShowKeywords);
  ArmTimer(kTimerFill, kFlagFillDelay);
}

void CGroupWndScope::OnSearchBarToggle() {
  const CXTPToolBar* bar = GetSearchBar();
  // A search bar that does not exist yet counts as hidden, so the first toggle shows it.
  ShowSearchBar(!(bar && bar->IsVisible()));
  RecalcLayout();
}

void CGroupWndScope::OnSearchBarClose() {
  ShowSearchBar(false);
  RecalcLayout();
  // The focus may have been in the search box that was just hidden; the list takes it so that the
  // keyboard goes on working.
  if (m_list.GetSafeHwnd()) m_list.SetFocus();
}

void CGroupWndScope::OnSearchPrevious() { FindInList(false); }
void CGroupWndScope::OnSearchNext() { FindInList(true); }

void CGroupWndScope::OnUpdateRowSelected(CCmdUI* pCmdUI) { pCmdUI->Enable(SelectedCategory() != 0); }

void CGroupWndScope::OnUpdateToggleDD(CCmdUI* pCmdUI) {
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(m_bShowDD ? 1 : 0);
}

void CGroupWndScope::OnUpdateToggleKeywords(CCmdUI* pCmdUI) {
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(m_bShowKeywords ? 1 : 0);
}

void CGroupWndScope::OnUpdateSearchBarToggle(CCmdUI* pCmdUI) {
  const CXTPToolBar* bar = GetSearchBar();
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(bar && bar->IsVisible() ? 1 : 0);
}

void CGroupWndScope::OnUpdateAlways(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

void CGroupWndScope::OnUpdateHasRows(CCmdUI* pCmdUI) {
  // Only rows are required, not a search text: with an empty text the buttons stay enabled and
  // FindInList answers with a beep.
  pCmdUI->Enable(m_list.GetSafeHwnd() && m_list.GetCount() > 0);
}

// ---- searching

int CGroupWndScope::FindFrom(int nFrom, bool bForward, const CString& strUpper) const {
  // strUpper must already be in upper case, as only the row's text is converted here. A forward
  // start at or past the count, or a backward one below 0, gives -1 without reading a row.
  const int count = m_list.GetCount();
  for (int row = nFrom; bForward ? row < count : row >= 0; row += bForward ? 1 : -1) {
    CString text;
    m_list.GetText(row, text);
    text.MakeUpper();
    if (text.Find(strUpper) >= 0) return row;
  }
  return -1;
}

void CGroupWndScope::FindInList(bool bForward) {
  if (!GetSearchCombo() || !m_list.GetSafeHwnd()) return;
  CString search;
  GetSearchText(search);
  search.MakeUpper();
  const int count = m_list.GetCount();
  if (search.IsEmpty() || count == 0) {
    ::MessageBeep(MB_OK);
    return;
  }
  // The search goes on from the last hit, not from the selected row. With 5 rows, forward from
  // position 4 gives 5 and wraps to 0; backward from 0 gives -1 and wraps to 4. The initial -1
  // makes the first forward search start at row 0 and the first backward one at the last row.
  int from = bForward ? m_nSearchPos + 1 : m_nSearchPos - 1;
  if (bForward && from > count - 1) from = 0;
  if (!bForward && from < 0) from = count - 1;
  // Example with 5 rows, position 2 and the only match in row 1: the first pass reads rows 3 and
  // 4, the second starts at 0 and hits 1. Were the match in row 2 itself, the second pass would
  // find it again. A first pass that began at the far end has read every row, so no second one
  // follows.
  int hit = FindFrom(from, bForward, search);
  // The second pass starts over from the far end.
  if (hit < 0 && bForward && from > 0) hit = FindFrom(0, true, search);
  if (hit < 0 && !bForward && from < count - 1) hit = FindFrom(count - 1, false, search);
  if (hit < 0) {
    ::MessageBeep(MB_OK);
    return;
  }
  // Kept apart from the list's selection: a click on another row does not move the place where the
  // next search starts.
  m_nSearchPos = hit;
  m_list.SetCurSel(hit);
}
