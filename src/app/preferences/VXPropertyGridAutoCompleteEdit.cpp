// VXPropertyGridAutoCompleteEdit (see VXPropertyGridAutoCompleteEdit.h):
// the word under the caret, the list's two passes, its placing and keys,
// and spell checking with its context menu.
#include "src/app/preferences/VXPropertyGridAutoCompleteEdit.h"

#include <algorithm>

#include "gdi/WinGdi.h"
#include "gui/MultiMonitor.h"
#include "spell/VXHunspell.h"
#include "spell/VXSpeller.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/controls/RKSpellEdit.h"
#include "ui/Dialogs.h"
#include "ui/Keyboard.h"
#include "ui/Menus.h"
#include "ui/Mouse.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"
#include "win32/Sync.h"

// ---- the list
BEGIN_MESSAGE_MAP(VXPropertyGridAutoCompleteEdit::CList, CListBox)
ON_WM_CHAR()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

BOOL VXPropertyGridAutoCompleteEdit::CList::PreCreateWindow(CREATESTRUCTW& cs) {
  // LBS_HASSTRINGS makes the owner-drawn list keep its strings, which GetText needs later.
  // LBS_SORT is not among the styles added here: the entries are meant to stay in the order
  // FillList appends them.
  cs.style |= WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS;
  return CListBox::PreCreateWindow(cs);
}

// SetFocus delivers WM_SETFOCUS before it returns, so the flag is up exactly while WindowProc
// tests it. Without it the focus would bounce straight back to the edit.
void VXPropertyGridAutoCompleteEdit::CList::TakeFocus() {
  m_bFocusWanted = true;
  SetFocus();
  m_bFocusWanted = false;
}

LRESULT VXPropertyGridAutoCompleteEdit::CList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CListBox::WindowProc(message, wParam, lParam);
  // Showing the pop-up may hand it the focus: typing goes on in the edit.
  if (message == WM_SETFOCUS && !m_bFocusWanted && m_pEdit && m_pEdit->GetSafeHwnd()) m_pEdit->SetFocus();
  return result;
}

// Posted, not sent, so the list finishes its own key or mouse handling before the edit hides it.
// The fill number is noted because the edit may refill the list before the message arrives.
void VXPropertyGridAutoCompleteEdit::CList::Post(WPARAM wParam, LPARAM lParam) {
  if (!m_pEdit || !m_pEdit->GetSafeHwnd()) return;
  m_nPostedFill = m_pEdit->GetFillCount();
  m_pEdit->PostMessage(kMsgList, wParam, lParam);
}

void VXPropertyGridAutoCompleteEdit::CList::PostCurrent() {
  const int current = GetCurSel();
  if (current == LB_ERR) Post(kCancel, 0);
  else Post(kAccept, current);
}

void VXPropertyGridAutoCompleteEdit::CList::OnChar(UINT nChar, UINT, UINT) {
  // The list box sees the character first, so a selection it moves is already in place when
  // PostCurrent reads it.
  Default();
  switch (nChar) {
    case VK_TAB:
    case VK_ESCAPE: Post(kCancel, 0); break;
    case VK_RETURN:
    case VK_SPACE:
    case u's': PostCurrent(); break;
    default: break;
  }
}

void VXPropertyGridAutoCompleteEdit::CList::OnLButtonDown(UINT, CPoint point) {
  // The default handling selects the row under the pointer, and PostCurrent then reports that
  // selection.
  Default();
  BOOL outside = TRUE;
  ItemFromPoint(point, outside);
  // The empty list is tested separately, since there is no entry a click could mean.
  if (outside || GetCount() == 0) Post(kCancel, 0);
  else PostCurrent();
}

void VXPropertyGridAutoCompleteEdit::CList::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  // An empty list can ask for drawing with an itemID of -1, which the range test below turns away.
  const int entry = static_cast<int>(lpDrawItemStruct->itemID);
  if (entry < 0 || entry >= GetCount()) return;
  CDC dc;
  dc.Attach(lpDrawItemStruct->hDC);
  const CRect rect(lpDrawItemStruct->rcItem);
  if (lpDrawItemStruct->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    const bool selected = (lpDrawItemStruct->itemState & ODS_SELECTED) != 0;
    // The item data set by FillList chooses the colour: normal text for entries that begin with
    // the word, grey for those that merely contain it. A selected entry takes the highlight
    // colours in either case.
    COLORREF text = ::GetSysColor(GetItemData(entry) == kBeginsWithWord ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    COLORREF back = ::GetSysColor(COLOR_WINDOW);
    if (selected) {
      text = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
      back = ::GetSysColor(COLOR_HIGHLIGHT);
    }
    dc.FillSolidRect(&rect, back);
    CString label;
    GetText(entry, label);
    CRect textRect = rect;
    textRect.left += kEntryIndent;
    const COLORREF oldText = dc.SetTextColor(text);
    const int oldMode = ::SetBkMode(dc.m_hDC, TRANSPARENT);
    ::DrawTextW(dc.m_hDC, label, label.GetLength(), &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    ::SetBkMode(dc.m_hDC, oldMode);
    dc.SetTextColor(oldText);
  }
  // DrawFocusRect inverts pixels, so a second call over the same rectangle removes the frame. One
  // line therefore serves both gaining and losing the focus.
  if (lpDrawItemStruct->itemAction & ODA_FOCUS) dc.DrawFocusRect(&rect);
  // The device context belongs to the sender of the message. Without Detach, the destructor of dc
  // would delete it.
  dc.Detach();
}
// ----

BEGIN_MESSAGE_MAP(VXPropertyGridAutoCompleteEdit, CXTPPropertyGridInplaceEdit)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_ACTIVATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_CONTEXTMENU()
ON_CONTROL_REFLECT(EN_CHANGE, OnChange)
ON_WM_TIMER()
ON_WM_GETDLGCODE()
ON_WM_KEYDOWN()
ON_MESSAGE(VXPropertyGridAutoCompleteEdit::kMsgList, OnListMsg)
ON_COMMAND(CRKSpellEdit::kCmdAddWord, OnAddWord)
ON_UPDATE_COMMAND_UI(CRKSpellEdit::kCmdAddWord, OnUpdateWordCommand)
ON_COMMAND_RANGE(CRKSpellEdit::kCmdSuggestionFirst, CRKSpellEdit::kCmdSuggestionLast, OnSuggestion)
ON_UPDATE_COMMAND_UI_RANGE(CRKSpellEdit::kCmdSuggestionFirst, CRKSpellEdit::kCmdSuggestionLast, OnUpdateWordCommand)
ON_COMMAND_RANGE(CRKSpellEdit::kCmdDictionaryFirst, CRKSpellEdit::kCmdDictionaryLast, OnLanguage)
ON_UPDATE_COMMAND_UI_RANGE(CRKSpellEdit::kCmdDictionaryFirst, CRKSpellEdit::kCmdDictionaryLast, OnUpdateLanguage)
END_MESSAGE_MAP()

VXPropertyGridAutoCompleteEdit::VXPropertyGridAutoCompleteEdit() {
  // Without the application object the speller is still made, with a null dictionary engine, so
  // m_pSpeller can be used without a test.
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  m_pSpeller = std::make_unique<VXSpeller>(this, app ? app->GetHunspell() : nullptr);
}

VXPropertyGridAutoCompleteEdit::~VXPropertyGridAutoCompleteEdit() {
  // The list's window goes before the edit it posts to.
  if (m_pList && m_pList->GetSafeHwnd()) m_pList->DestroyWindow();
}

void VXPropertyGridAutoCompleteEdit::SetWords(std::vector<CString> words) {
  // FillList depends on this order to end its first pass early. Equal words keep the order they
  // came in.
  std::stable_sort(words.begin(), words.end(), [](const CString& a, const CString& b) { return a.Compare(b) < 0; });
  m_words = std::move(words);
}

// ---- completion
bool VXPropertyGridAutoCompleteEdit::GetWordUnderCaret(int& nStart, int& nEnd, CString& strWord) {
  strWord.Empty();
  nStart = nEnd = 0;
  CString text;
  GetWindowText(text);
  const int length = text.GetLength();
  if (length == 0) return false;
  int selStart = 0, caret = 0;
  GetSel(selStart, caret);
  // The caret may stand behind the last character, so it is pulled back onto it. In "red;gre" with
  // ';' as separator, caret 7 becomes 6; the search then gives start 4, end 6 and the word "gre".
  int end = std::clamp(caret, 0, length - 1);
  // A caret just before a separator belongs to the word on its left: in "red;gre", caret 3 gives
  // "red", while caret 4 gives "gre".
  if (text[end] == m_chSeparator) {
    --end;
  } else {
    while (end < length && text[end] != m_chSeparator) ++end;
    --end;
  }
  // The caret after a run of separators stands on no word: the one before
  // them would take a separator with it when replaced.
  if (end < 0 || text[end] == m_chSeparator) return false;
  int start = end;
  while (start > 0 && text[start - 1] != m_chSeparator) --start;
  nStart = start;
  // The end is inclusive. Trimming below affects only the returned word, so the range still covers
  // blanks around it. In "red; gre" the word is "gre" but the range starts at 4, on the blank, and
  // Accept replaces that blank too.
  nEnd = end;
  strWord = text.Mid(start, end - start + 1);
  strWord.Trim();
  return !strWord.IsEmpty();
}

void VXPropertyGridAutoCompleteEdit::CreateList() {
  if (!m_pList) m_pList = std::make_unique<CList>(this);
  // The object is made once, but its window goes with each session of the edit, so this can create
  // a new window for an existing list.
  if (m_pList->GetSafeHwnd() || !m_hWnd) return;
  // A pop-up is not clipped to the grid and can reach beyond the edit's parent.
  m_pList->CreateEx(WS_EX_CLIENTEDGE, u"LISTBOX", u"", WS_POPUP, CRect(0, 0, 0, 0), this, 0);
  if (m_pList->GetSafeHwnd()) m_pList->SendMessage(WM_SETFONT, SendMessage(WM_GETFONT), FALSE);
}

void VXPropertyGridAutoCompleteEdit::FillList(const CString& strWord) {
  CWaitCursor wait;
  CreateList();
  // Counted before the window test and for an empty word too, so any choice posted from an earlier
  // fill becomes outdated.
  ++m_nFills;
  if (!m_pList->GetSafeHwnd()) return;
  // Drawing is off while the entries change. Turning it on again does not repaint by itself, hence
  // the Invalidate at the end.
  m_pList->SendMessage(WM_SETREDRAW, FALSE);
  m_pList->ResetContent();
  if (!strWord.IsEmpty()) {
    CString wanted = strWord;
    wanted.MakeUpper();
    std::vector<CString> added;
    int selection = -1;
    const auto add = [&](const CString& word, DWORD_PTR data, const CString& upper) {
      const int index = m_pList->AddString(word);
      if (index < 0) return;
      m_pList->SetItemData(index, data);
      added.push_back(word);
      // Remembers the entry that equals the typed word apart from case, to be selected once both
      // passes are done.
      if (upper == wanted) selection = index;
    };
    // The words are sorted, so the first pass can stop at the first word with another initial
    // after the wanted one was met. For "GR" in Apple, Great, Green, Red it adds Great and Green
    // and stops at Red.
    bool metLetter = false;
    for (const CString& word : m_words) {
      if (word.IsEmpty()) continue;
      CString upper = word;
      upper.MakeUpper();
      if (upper[0] == wanted[0]) metLetter = true;
      else if (metLetter) break;
      if (upper.Left(wanted.GetLength()) == wanted) add(word, kBeginsWithWord, upper);
    }
    // The second pass looks for the word anywhere and skips what the first pass added. For "GRE",
    // Green comes first and Degree after it, although Degree sorts earlier.
    for (const CString& word : m_words) {
      if (word.IsEmpty() || std::find(added.begin(), added.end(), word) != added.end()) continue;
      CString upper = word;
      upper.MakeUpper();
      if (upper.Find(wanted) >= 0) add(word, kContainsWord, upper);
    }
    if (m_pList->GetCount() > 0) m_pList->SetCurSel(selection >= 0 ? selection : 0);
  }
  m_pList->SendMessage(WM_SETREDRAW, TRUE);
  m_pList->Invalidate();
}

void VXPropertyGridAutoCompleteEdit::OnChange() {
  // Accept sets this flag while it writes the text, so its own change does not offer the list
  // again.
  if (m_bQuiet) return;
  m_nLastChange = GetTickCount64();
  if (GetWindowTextLength() == 0) {
    ShowList(false);
    return;
  }
  int start = 0, end = 0;
  CString word;
  bool offered = false;
  if (GetWordUnderCaret(start, end, word)) {
    FillList(word);
    const int count = m_pList->GetSafeHwnd() ? m_pList->GetCount() : 0;
    CString only;
    if (count == 1) m_pList->GetText(0, only);
    // A single entry identical to the typed word has nothing to complete. The comparison heeds
    // case, so typing "red" still offers "Red".
    offered = count > 0 && !(count == 1 && only == word);
    // Setting a running timer again restarts it, so the list appears only after a pause in typing.
    // A list already shown has just been refilled in place and needs no timer.
    if (offered && !m_bListShown) ::SetTimer(m_hWnd, kTimerList, kListDelay, nullptr);
  }
  if (!offered) {
    ::KillTimer(m_hWnd, kTimerList);
    if (m_bListShown) ShowList(false);
    // No entries of an earlier word stay behind to be chosen.
    if (word.IsEmpty()) FillList(CString());
  }
  // Each change restarts the wait for the spelling check as well. An emptied edit returns above
  // and does not get here.
  ArmSpellCheck(kSpellAfterChange);
}

void VXPropertyGridAutoCompleteEdit::ShowList(bool bShow) {
  if (!bShow) {
    // Cleared before the window is hidden, so a focus change caused by hiding is not taken for a
    // move into an open list.
    m_bListShown = false;
    if (m_pList && m_pList->GetSafeHwnd()) {
      m_pList->ShowWindow(SW_HIDE);
      m_pList->EnableWindow(FALSE);
    }
    return;
  }
  CreateList();
  if (!m_pList->GetSafeHwnd()) return;
  // Set before the window is shown. Showing may move the focus to the list, and WindowProc keeps
  // the edit open on WM_KILLFOCUS only while this flag is set.
  m_bListShown = true;
  PlaceList();
  m_pList->ShowWindow(SW_SHOWNOACTIVATE);
  m_pList->EnableWindow(TRUE);
  if (::GetFocus() != m_hWnd) SetFocus();
}

// Under the edit, as wide as it; above it where the work area would end first.
void VXPropertyGridAutoCompleteEdit::PlaceList() {
  CRect edit;
  GetWindowRect(&edit);
  CRect place(edit.left, edit.bottom, edit.right, edit.bottom + m_nListHeight);
  const CRect work = CMultiMonitor().GetMonitorWorkRect(m_hWnd);
  // With the edit from 980 to 1000, a list height of 120 and a work area ending at 1080, the
  // bottom would be 1120, so the list goes above, from 860 to 980.
  if (place.bottom > work.bottom) place = CRect(edit.left, edit.top - m_nListHeight, edit.right, edit.top);
  ::SetWindowPos(m_pList->GetSafeHwnd(), nullptr, place.left, place.top, place.Width(), place.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void VXPropertyGridAutoCompleteEdit::OnTimer(UINT_PTR nIDEvent) {
  switch (nIDEvent) {
    case kTimerList:
      ::KillTimer(m_hWnd, kTimerList);
      // This timer is killed as it fires and so works once per arming.
      if (!m_bListShown) ShowList(true);
      return;
    case kTimerSpell:
      // Returning without KillTimer leaves the timer running, so the check is tried again at the
      // next tick until typing has paused long enough.
      if (GetTickCount64() - m_nLastChange <= kSpellQuietTime) return;
      ::KillTimer(m_hWnd, kTimerSpell);
      CheckSpelling();
      return;
    default: CXTPPropertyGridInplaceEdit::OnTimer(nIDEvent);
  }
}

LRESULT VXPropertyGridAutoCompleteEdit::OnListMsg(WPARAM wParam, LPARAM lParam) {
  // A choice made in an earlier fill names an entry that is gone or another.
  if (wParam == kAccept && m_pList && m_pList->PostedFill() == m_nFills) Accept(static_cast<int>(lParam));
  else {
    ShowList(false);
    SetFocus();
  }
  return 0;
}

void VXPropertyGridAutoCompleteEdit::Accept(int nEntry) {
  CString entry;
  // The index travelled through a posted message, so it is checked against the list as it is now.
  const bool valid = m_pList && m_pList->GetSafeHwnd() && nEntry >= 0 && nEntry < m_pList->GetCount();
  if (valid) m_pList->GetText(nEntry, entry);
  ShowList(false);
  SetFocus();
  int start = 0, end = 0;
  CString word;
  // The word is looked up afresh, because the text or the caret may have moved since the list was
  // filled.
  if (!valid || !GetWordUnderCaret(start, end, word)) return;
  CString text;
  GetWindowText(text);
  // In "red;gre;blue" with the caret at 7, the range is 4 to 6. Choosing "green" joins "red;",
  // "green" and ";blue", and the caret goes to 4 + 5 = 9, right behind the new word.
  const CString replaced = text.Left(start) + entry + text.Mid(end + 1);
  m_bQuiet = true;
  SetWindowText(replaced);
  m_bQuiet = false;
  const int caret = start + entry.GetLength();
  SetSel(caret, caret);
  SendMessage(EM_SCROLLCARET);
}

void VXPropertyGridAutoCompleteEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // Down enters the list only while it is shown; otherwise the key keeps its usual meaning in the
  // base class.
  if (nChar == VK_DOWN && m_bListShown && m_pList && m_pList->GetSafeHwnd()) {
    m_pList->TakeFocus();
    return;
  }
  CXTPPropertyGridInplaceEdit::OnKeyDown(nChar, nRepCnt, nFlags);
}

// Asks the dialog's keyboard handling to leave the arrow keys to the edit; OnKeyDown needs Down to
// open the way into the list.
UINT VXPropertyGridAutoCompleteEdit::OnGetDlgCode() { return static_cast<UINT>(Default()) | DLGC_WANTARROWS; }

void VXPropertyGridAutoCompleteEdit::OnSize(UINT nType, int cx, int cy) {
  CXTPPropertyGridInplaceEdit::OnSize(nType, cx, cy);
  // The list takes its width and place from the edit, so it has to follow a resize.
  if (m_bListShown && m_pList && m_pList->GetSafeHwnd()) PlaceList();
}

void VXPropertyGridAutoCompleteEdit::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
  CXTPPropertyGridInplaceEdit::OnActivate(nState, pWndOther, bMinimized);
  if (nState == WA_INACTIVE && m_bListShown) ShowList(false);
}

LRESULT VXPropertyGridAutoCompleteEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The two destroy messages are left out because OnDestroy has just ended the session.
  // WM_NCDESTROY would otherwise start a new one and set a timer on a window that is going away.
  if (message != WM_DESTROY && message != WM_NCDESTROY) StartSession();
  // The grid ends the edit when it loses the focus; the focus going into
  // the list keeps it open. Anywhere else the list goes and the edit ends.
  if (message == WM_KILLFOCUS && m_bListShown) {
    // For WM_KILLFOCUS, wParam is the window that receives the focus. It can be null, and that
    // counts as leaving.
    const HWND to = reinterpret_cast<HWND>(wParam);
    if (m_pList && to && to == m_pList->GetSafeHwnd()) {
      // Calls CEdit directly and so passes by the grid edit's WindowProc for this one message.
      const LRESULT result = CEdit::WindowProc(message, wParam, lParam);
      Invalidate();
      return result;
    }
    ShowList(false);
  }
  return CXTPPropertyGridInplaceEdit::WindowProc(message, wParam, lParam);
}
// ----

// ---- spelling
void VXPropertyGridAutoCompleteEdit::ArmSpellCheck(UINT nElapse) {
  // Does nothing while checking as you type is switched off. Arming again replaces the wait still
  // running under the same id.
  if (m_hWnd && CRKSpellEdit::IsCheckingAsYouType()) ::SetTimer(m_hWnd, kTimerSpell, nElapse, nullptr);
}

void VXPropertyGridAutoCompleteEdit::CheckSpelling() {
  m_pSpeller->Spellcheck(0);
  // The marks are drawn in OnPaint, so a finished check needs a repaint to show.
  Invalidate(FALSE);
}

// A control's window is routed here only once it is made, so its
// WM_CREATE may never come: the first message of a session starts it.
void VXPropertyGridAutoCompleteEdit::StartSession() {
  if (m_bSessionStarted || !m_hWnd) return;
  // Set before the timer is armed; later messages and OnCreate then find the session started and
  // do nothing.
  m_bSessionStarted = true;
  ArmSpellCheck(kSpellAfterCreate);
}

int VXPropertyGridAutoCompleteEdit::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CXTPPropertyGridInplaceEdit::OnCreate(lpCreateStruct) == -1) return -1;
  StartSession();
  return 0;
}

void VXPropertyGridAutoCompleteEdit::OnDestroy() {
  // Lets the first message of the next window start a session again, since the object can outlive
  // its window.
  m_bSessionStarted = false;
  ::KillTimer(m_hWnd, kTimerList);
  ::KillTimer(m_hWnd, kTimerSpell);
  // The list's window is the edit's own: the next session makes it anew.
  if (m_pList && m_pList->GetSafeHwnd()) m_pList->DestroyWindow();
  m_bListShown = false;
  CXTPPropertyGridInplaceEdit::OnDestroy();
}

void VXPropertyGridAutoCompleteEdit::OnPaint() {
  // The control paints its text first, and the marks are then drawn over it with a separate client
  // context. They appear only while the edit has the focus.
  Default();
  if (::GetFocus() != m_hWnd || !m_pSpeller->HasMisspelledWords()) return;
  CClientDC dc(this);
  m_pSpeller->DrawDrawSquiglies(dc.GetSafeHdc());
}

void VXPropertyGridAutoCompleteEdit::OnContextMenu(CWnd* pWnd, CPoint point) {
  SetFocus();
  CPoint client = point;
  ScreenToClient(&client);
  // The client point and the screen point are the same place in two coordinate systems. If no
  // spelling menu is shown, the base class handles the request.
  if (!CRKSpellEdit::TrackSpellingMenu(m_pSpeller.get(), this, client, point, kMaxSuggestions))
    CXTPPropertyGridInplaceEdit::OnContextMenu(pWnd, point);
}

// Serves both the add-word command and the suggestions: without a word position in the speller
// they are greyed.
void VXPropertyGridAutoCompleteEdit::OnUpdateWordCommand(CCmdUI* pCmdUI) { pCmdUI->Enable(m_pSpeller->GetWordPos() >= 0); }

void VXPropertyGridAutoCompleteEdit::OnAddWord() {
  // Checks again after a successful add, so the marks follow the changed dictionary.
  if (CRKSpellEdit::AddWordToUserDictionary(m_pSpeller.get())) CheckSpelling();
}

// The edit is shared by every row: a word asked for in another row's text,
// or in text changed since, is left alone.
void VXPropertyGridAutoCompleteEdit::OnSuggestion(UINT nID) {
  // The command id minus the first id of its range is the suggestion's index, so the first command
  // gives 0.
  if (CRKSpellEdit::ReplaceWithSuggestion(*this, m_pSpeller.get(), nID - CRKSpellEdit::kCmdSuggestionFirst))
    CheckSpelling();
}

void VXPropertyGridAutoCompleteEdit::OnUpdateLanguage(CCmdUI* pCmdUI) {
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(
      CRKSpellEdit::IsCurrentDictionary(m_pSpeller.get(), pCmdUI->m_nID - CRKSpellEdit::kCmdDictionaryFirst) ? 1 : 0);
}

void VXPropertyGridAutoCompleteEdit::OnLanguage(UINT nID) {
  // The check after a switch runs from the timer, not at once, and so only while checking as you
  // type is on.
  if (CRKSpellEdit::SwitchToDictionary(m_pSpeller.get(), nID - CRKSpellEdit::kCmdDictionaryFirst))
    ArmSpellCheck(kSpellAfterSwitch);
}
// ----
