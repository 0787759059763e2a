// The thesaurus picker's filter bar and its result window (see
// RKThesHierWndFilterBar.h; the picker's answers are in RKThesHierWnd.cpp).
#include "src/app/mdpanel/RKThesHierWndFilterBar.h"

#include <algorithm>

#include "gdi/AfxGdi.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIWndHelper.h"
#include "imaging/VXPIP.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKThesHierWnd.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "resources/VXRMHotKeyManager.h"
#include "ui/WinUser.h"

namespace {

// These are the virtual-key codes of Enter and Escape, compared with wParam of WM_KEYDOWN.
constexpr WPARAM kFilterBarEnter = 0x0D, kFilterBarEscape = 0x1B;
constexpr DWORD kFilterBarEditStyle =
    WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER | WS_TABSTOP | ES_WANTRETURN | ES_AUTOHSCROLL;
// LBS_HASSTRINGS keeps the text of each entry although the list is owner-drawn. There is no
// LBS_SORT, so entries stay in the order added, which UpdateChecks relies on.
constexpr DWORD kFilterResultListStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN |
                                         WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS | LBS_OWNERDRAWFIXED |
                                         LBS_NOTIFY;

// Both windows paint with this colour; without a picker or container it falls back to white.
COLORREF FilterBarPaneColour(const CRKThesHierWnd* picker) {
  const CRKControlContainerWnd* host = picker ? picker->GetContainer() : nullptr;
  return host ? host->GetPalette().crBackground : RGB(255, 255, 255);
}

}  // namespace

// ---- the edit

BEGIN_MESSAGE_MAP(CRKThesHierWndFilterBar::CInnerEdit, CEdit)
ON_CONTROL_REFLECT(EN_CHANGE, OnChange)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

BOOL CRKThesHierWndFilterBar::CInnerEdit::PreTranslateMessage(MSG* pMsg) {
  // TRUE ends the handling of the key here, so Enter is neither translated into a character nor
  // dispatched to the edit.
  if (pMsg && pMsg->message == WM_KEYDOWN && pMsg->wParam == kFilterBarEnter) return TRUE;
  // Escape only starts a timer; OnTimer does the clearing once this message has been handled.
  // Pressing it again restarts the same timer.
  if (pMsg && pMsg->message == WM_KEYDOWN && pMsg->wParam == kFilterBarEscape) {
    ::SetTimer(m_hWnd, eTimerClear, kClearDelay, nullptr);
    return TRUE;
  }
  return CEdit::PreTranslateMessage(pMsg);
}

// While the edit has the focus the text is only stored, and OnKillFocus shows it later.
void CRKThesHierWndFilterBar::CInnerEdit::SetCueText(const CString& strCue) {
  m_strCue = strCue;
  if (GetSafeHwnd() && ::GetFocus() != m_hWnd) SetCueBanner(m_strCue, FALSE);
}

// The edit's own cue would stay while it has the focus: it is taken away
// with the focus and given back without it.
void CRKThesHierWndFilterBar::CInnerEdit::OnSetFocus(CWnd* pOldWnd) {
  CEdit::OnSetFocus(pOldWnd);
  SetCueBanner(u"", FALSE);
}

void CRKThesHierWndFilterBar::CInnerEdit::OnKillFocus(CWnd* pNewWnd) {
  CEdit::OnKillFocus(pNewWnd);
  SetCueBanner(m_strCue, FALSE);
}

// Reached for every change of the text, including the one ClearFilter makes itself.
void CRKThesHierWndFilterBar::CInnerEdit::OnChange() {
  // Typing in bursts starts one search.
  ::KillTimer(m_hWnd, eTimerSearch);
  ::SetTimer(m_hWnd, eTimerSearch, kSearchDelay, nullptr);
}

// A window timer repeats until killed, so it is stopped first and each start gives one call. The
// search and clear timers share this handler and differ by their ID.
void CRKThesHierWndFilterBar::CInnerEdit::OnTimer(UINT_PTR nIDEvent) {
  ::KillTimer(m_hWnd, nIDEvent);
  if (!m_pBar) return;
  if (nIDEvent == eTimerSearch) m_pBar->OnTextSettled();
  if (nIDEvent == eTimerClear) m_pBar->ClearFilter();
}

void CRKThesHierWndFilterBar::CInnerEdit::OnDestroy() {
  ::KillTimer(m_hWnd, eTimerSearch);
  ::KillTimer(m_hWnd, eTimerClear);
  CEdit::OnDestroy();
}

// ---- the bar

BEGIN_MESSAGE_MAP(CRKThesHierWndFilterBar, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SETFOCUS()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

UINT CRKThesHierWndFilterBar::NotifyMessage() {
  // Windows returns the same number for the same string, so sender and receiver agree on it
  // without a fixed constant. The static keeps it after the first call.
  static const UINT message = ::RegisterWindowMessageW(u"CRKThesHierWndFilterBarMsg");
  return message;
}

CRKThesHierWndFilterBar::CRKThesHierWndFilterBar(CRKThesHierWnd* pPicker) : m_pPicker(pPicker), m_edit(this) {}

// The window goes while the members still exist, because its destruction also destroys the edit,
// whose OnDestroy stops the timers.
CRKThesHierWndFilterBar::~CRKThesHierWndFilterBar() {
  if (GetSafeHwnd()) DestroyWindow();
}

BOOL CRKThesHierWndFilterBar::Create(const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, pParentWnd, nID);
}

int CRKThesHierWndFilterBar::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  VXGUIWndHelper::SDialogMetrics metrics;
  // The edit height comes from the dialog metrics; 20 is used when they cannot be read or hold no
  // positive height.
  m_nHeight = VXGUIWndHelper::GetDialogMetrics(metrics) && metrics.nEditHeight > 0 ? metrics.nEditHeight : 20;
  if (!m_edit.Create(kFilterBarEditStyle, CRect(0, 0, 200, m_nHeight), this, kIDEdit)) return -1;
  CRKResManager* resources = CRKResManager::Instance();
  m_edit.SetCueText(resources ? resources->GetString(kCueText) : CString());
  CRect client;
  GetClientRect(&client);
  // Lays out the edit from the real client size; the width of 200 given at creation is only a
  // start.
  OnSize(0, client.Width(), client.Height());
  return 0;
}

void CRKThesHierWndFilterBar::OnSize(UINT /*nType*/, int cx, int cy) {
  // The strip left of kEditLeft stays free for the icon. In a bar narrower than that the width
  // becomes 0 instead of negative.
  if (m_edit.GetSafeHwnd()) m_edit.MoveWindow(kEditLeft, 0, std::max(0, cx - kEditLeft), cy, TRUE);
}

void CRKThesHierWndFilterBar::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, FilterBarPaneColour(m_pPicker));
  VXPIP* strip = nullptr;
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources || !resources->GetBitmap(kIconBitmap, strip) || !strip || !strip->HasImage()) return;
  // A strip that reports no item width is taken to hold square items, as wide as the strip is
  // high.
  const int itemWidth = strip->ItemWidth() > 0 ? strip->ItemWidth() : strip->Height();
  // Centres the icon: a client height of 24 and a strip height of 16 give y = 4. An icon taller
  // than the bar starts at 0.
  const int y = std::max(0, (client.Height() - strip->Height()) / 2);
  // Slice 1 is drawn while a filter text is set, slice 0 otherwise. m_bHasText follows the text
  // only once typing has settled or the filter is cleared.
  strip->AlphaBlendSlice(&dc, m_bHasText ? 1 : 0, itemWidth, kIconLeft, y, 255, true);
}

// OnPaint fills the whole client area, so erasing first would only cause flicker.
BOOL CRKThesHierWndFilterBar::OnEraseBkgnd(CDC*) { return TRUE; }

void CRKThesHierWndFilterBar::OnSetFocus(CWnd* /*pOldWnd*/) {
  if (m_edit.GetSafeHwnd()) m_edit.SetFocus();
}

// The edit covers the rest of the bar, so a click that arrives here is on the icon strip. SetFocus
// passes the focus on to the edit through OnSetFocus.
void CRKThesHierWndFilterBar::OnLButtonDown(UINT nFlags, CPoint point) {
  CWnd::OnLButtonDown(nFlags, point);
  SetFocus();
  ClearFilter();
}

// The second press of a quick pair arrives as a double click, not as a button-down, and has to act
// the same way.
void CRKThesHierWndFilterBar::OnLButtonDblClk(UINT nFlags, CPoint point) {
  CWnd::OnLButtonDblClk(nFlags, point);
  SetFocus();
  ClearFilter();
}

// The notice is posted, so the picker answers after the calling method has finished. It carries
// only the code and no pointer that could go stale.
void CRKThesHierWndFilterBar::Notify(WPARAM nCode) {
  if (m_pPicker && m_pPicker->GetSafeHwnd()) ::PostMessageW(m_pPicker->GetSafeHwnd(), NotifyMessage(), nCode, 0);
}

void CRKThesHierWndFilterBar::ClearFilter() {
  m_bHasText = false;
  if (m_edit.GetSafeHwnd()) {
    // Setting the text sends EN_CHANGE, so OnChange starts the search timer during this call. The
    // timer must therefore be stopped after this line, not before, or OnTextSettled would follow
    // with a change notice for an empty text.
    m_edit.SetWindowText(u"");
    // Emptying is no text to search for.
    ::KillTimer(m_edit.GetSafeHwnd(), CInnerEdit::eTimerSearch);
  }
  Notify(eNotifyCleared);
  if (GetSafeHwnd()) Invalidate(FALSE);
}

// Runs when the search timer fires. Text deleted by hand also ends here, so the change notice can
// stand for an empty edit.
void CRKThesHierWndFilterBar::OnTextSettled() {
  m_bHasText = m_edit.GetWindowTextLength() > 0;
  Notify(eNotifyChanged);
  if (GetSafeHwnd()) Invalidate(FALSE);
}

// ---- the result list

BEGIN_MESSAGE_MAP(CRKThesHierWndFilterResultWnd::CLB, CRKControlCheckListBox)
ON_WM_CONTEXTMENU()
ON_COMMAND(CRKThesHierWndFilterResultWnd::kCmdGoto, OnGoto)
ON_UPDATE_COMMAND_UI(CRKThesHierWndFilterResultWnd::kCmdGoto, OnUpdateGoto)
ON_COMMAND(CRKThesHierWndFilterResultWnd::kCmdClose, OnClose)
ON_UPDATE_COMMAND_UI(CRKThesHierWndFilterResultWnd::kCmdClose, OnUpdateClose)
END_MESSAGE_MAP()

void CRKThesHierWndFilterResultWnd::CLB::Init() {
  // The hot keys are read from the same menu that the right click opens, so both offer the same
  // commands.
  CRKControlCheckListBox::Init();
  if (VXRMHotKeyManager* keys = GetHotKeyManager()) keys->LoadAccelFromMenu(kMenu, false);
}

void CRKThesHierWndFilterResultWnd::CLB::OnContextMenu(CWnd* /*pWnd*/, CPoint point) {
  CPoint client = point;
  ScreenToClient(&client);
  BOOL outside = TRUE;
  const UINT entry = ItemFromPoint(client, outside);
  // The entry under the pointer is selected before the menu opens, because OnUpdateGoto and OnGoto
  // work on the current selection. A point outside the list leaves the selection alone, and in an
  // empty list no index passes the count check.
  if (!outside && static_cast<int>(entry) < GetCount()) SetCurSel(static_cast<int>(entry));
  SetFocus();
  CRKResManager* resources = CRKResManager::Instance();
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  if (resources && frame)
    resources->TrackPopupMenu(kMenu, frame->GetCommandBars(), nullptr, TPM_RIGHTBUTTON, this, 0, point.x, point.y);
}

void CRKThesHierWndFilterResultWnd::CLB::OnGoto() {
  if (m_pResult && GetCurSel() >= 0) m_pResult->NotifyPicker(eResultGoto, GetCurSel());
}

void CRKThesHierWndFilterResultWnd::CLB::OnUpdateGoto(CCmdUI* pCmdUI) { pCmdUI->Enable(GetCurSel() >= 0); }

// Closing needs no selection: with -1 the notice carries an empty element ID and a check of -1.
void CRKThesHierWndFilterResultWnd::CLB::OnClose() {
  if (m_pResult) m_pResult->NotifyPicker(eResultClose, GetCurSel());
}

void CRKThesHierWndFilterResultWnd::CLB::OnUpdateClose(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

// ---- the result window

BEGIN_MESSAGE_MAP(CRKThesHierWndFilterResultWnd, CRKCommandBarsSiteBase)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

UINT CRKThesHierWndFilterResultWnd::NotifyMessage() {
  static const UINT message = ::RegisterWindowMessageW(u"CRKThesHierWndFilterResultWndMsg");
  return message;
}

CRKThesHierWndFilterResultWnd::CRKThesHierWndFilterResultWnd(CRKThesHierWnd* pPicker)
    : m_pPicker(pPicker),
      m_list(this, pPicker ? const_cast<CRKControlContainerWnd*>(pPicker->GetContainer()) : nullptr) {}

CRKThesHierWndFilterResultWnd::~CRKThesHierWndFilterResultWnd() {
  if (GetSafeHwnd()) DestroyWindow();
}

BOOL CRKThesHierWndFilterResultWnd::Create(const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, pParentWnd, nID);
}

int CRKThesHierWndFilterResultWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CRKCommandBarsSiteBase::OnCreate(lpCreateStruct) == -1) return -1;
  if (!m_list.Create(kFilterResultListStyle, CRect(), this, kIDList)) return -1;
  m_list.ModifyStyleEx(0, WS_EX_CLIENTEDGE);
  // Must follow the creation of the list, since ApplyCheckStyle returns at once without a list
  // window.
  ApplyCheckStyle();
  return 0;
}

void CRKThesHierWndFilterResultWnd::OnSize(UINT nType, int cx, int cy) {
  CRKCommandBarsSiteBase::OnSize(nType, cx, cy);
  if (m_list.GetSafeHwnd()) m_list.MoveWindow(0, 0, cx, cy, TRUE);
}

void CRKThesHierWndFilterResultWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, FilterBarPaneColour(m_pPicker));
}

BOOL CRKThesHierWndFilterResultWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CRKThesHierWndFilterResultWnd::OnSetFocus(CWnd* /*pOldWnd*/) {
  if (m_list.GetSafeHwnd()) m_list.SetFocus();
}

// The BS_AUTO styles let a click change the box; in a read-only container the plain ones are used.
// The three-state styles are needed as soon as one keyword is carried by only some of the chosen
// files, to show the indeterminate check.
void CRKThesHierWndFilterResultWnd::ApplyCheckStyle() {
  if (!m_pPicker || !m_list.GetSafeHwnd()) return;
  const bool readOnly = m_pPicker->IsReadOnly();
  if (m_pPicker->AnyPartial())
    m_list.SetCheckStyle(readOnly ? BS_3STATE : BS_AUTO3STATE);
  else
    m_list.SetCheckStyle(readOnly ? BS_CHECKBOX : BS_AUTOCHECKBOX);
}

// The style is renewed first, because the keywords may have gained or lost a partial one. Entry
// and element share the same index here, as SetResult adds them in order to an unsorted list.
void CRKThesHierWndFilterResultWnd::UpdateChecks() {
  ApplyCheckStyle();
  if (!m_pPicker) return;
  for (int entry = 0; entry < m_list.GetCount() && static_cast<size_t>(entry) < m_elements.size(); ++entry)
    m_list.SetCheck(entry, m_pPicker->CheckOf(m_elements[static_cast<size_t>(entry)].ID));
}

// Replaces the whole list. The elements are copied because the item data of each entry is an index
// into m_elements, used later by NotifyPicker and OnCommand.
void CRKThesHierWndFilterResultWnd::SetResult(const std::vector<VXThesaurus::SElement>& elements,
                                              const CString& strFilter) {
  CWaitCursor wait;
  m_elements = elements;
  // Redrawing stays off while the entries are added; it must be turned on again below, or the list
  // would stay unpainted.
  m_list.SendMessage(WM_SETREDRAW, FALSE, 0);
  m_list.ResetContent();
  ApplyCheckStyle();
  VXThesaurus* thesaurus = m_pPicker ? m_pPicker->Thesaurus() : nullptr;
  const CString language = m_pPicker ? m_pPicker->Language() : CString();
  const CString separator = m_pPicker ? m_pPicker->HierarchySeparator() : CString(u"|");
  int chosen = -1, chosenLength = 0;
  for (size_t k = 0; k < m_elements.size(); ++k) {
    const VXThesaurus::SElement& element = m_elements[k];
    CString path;
    // An element without a path is listed under its ID, so it can still be chosen.
    if (!thesaurus || !thesaurus->GetElemPath(element.ID, path, language, separator, true, false)) path = element.ID;
    const int entry = m_list.AddString(path);
    m_list.SetItemData(entry, static_cast<DWORD_PTR>(k));
    m_list.SetCheck(entry, m_pPicker ? m_pPicker->CheckOf(element.ID) : 0);
    size_t name = 0;
    // The element named as typed, on the shortest path, is the one meant.
    if (!strFilter.IsEmpty() && VXThesaurus::FindByLang(element.Names, language, name) &&
        element.Names[name].Value().CompareNoCase(strFilter) == 0 && (chosen < 0 || path.GetLength() < chosenLength)) {
      // For the filter "rose", "Plants|Rose" (11 characters) wins over "Plants|Garden|Rose" (18).
      // On equal lengths the earlier entry stays.
      chosen = entry;
      chosenLength = path.GetLength();
    }
  }
  // Without an exact name match chosen is still -1 and the first entry is selected.
  if (m_list.GetCount() > 0) m_list.SetCurSel(std::max(chosen, 0));
  m_list.SendMessage(WM_SETREDRAW, TRUE, 0);
  m_list.Invalidate(FALSE);
}

void CRKThesHierWndFilterResultWnd::NotifyPicker(WPARAM nCode, int nEntry) {
  if (!m_pPicker || !m_pPicker->GetSafeHwnd()) return;
  CRKThesHierWnd::SHierNotify notify;
  notify.nCtrlID = kIDList;
  notify.nIndex = nEntry;
  notify.pSender = this;
  // An invalid entry gets an index past the end, which leaves strElemID empty in the notice.
  const size_t index = nEntry >= 0 && nEntry < m_list.GetCount() ? static_cast<size_t>(m_list.GetItemData(nEntry))
                                                                   : m_elements.size();
  if (index < m_elements.size()) notify.strElemID = m_elements[index].ID;
  notify.nCheck = nEntry >= 0 && nEntry < m_list.GetCount() ? m_list.GetCheck(nEntry) : -1;
  // The notice lives on this stack, so it must be sent, not posted, and the picker may not keep
  // the pointer. The picker's handler runs inside this call, so destroying the result window there
  // would pull it away under its own running methods; the picker has timers for closing it.
  m_pPicker->SendMessage(NotifyMessage(), nCode, reinterpret_cast<LPARAM>(&notify));
}

BOOL CRKThesHierWndFilterResultWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The entry is found by comparing each box with CheckOf. If the picker gives 1 for an element
  // and its box now shows 0, that entry is reported with check 0. Only the first difference is
  // reported, so the boxes must match the picker's keywords again before the next click.
  if (LOWORD(wParam) == kIDList && HIWORD(wParam) == CLBN_CHKCHANGE) {
    // The box toggled is the one that no longer shows its keyword's check.
    int changed = -1;
    for (int entry = 0; entry < m_list.GetCount() && changed < 0 && m_pPicker; ++entry) {
      const size_t index = static_cast<size_t>(m_list.GetItemData(entry));
      if (index < m_elements.size() && m_list.GetCheck(entry) != m_pPicker->CheckOf(m_elements[index].ID))
        changed = entry;
    }
    if (changed >= 0) NotifyPicker(eResultCheck, changed);
    return TRUE;
  }
  return CRKCommandBarsSiteBase::OnCommand(wParam, lParam);
}
