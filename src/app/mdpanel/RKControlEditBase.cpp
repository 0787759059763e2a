// CRKControlEditBase (see RKControlEditBase.h): the completion drop-down,
// the token under the caret, and spell checking with its context menu.
#include "src/app/mdpanel/RKControlEditBase.h"

#include <algorithm>

#include "gui/MultiMonitor.h"
#include "spell/VXHunspell.h"
#include "spell/VXSpeller.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/controls/RKSpellEdit.h"
#include "src/app/mdpanel/RKControlEditBaseTree.h"
#include "src/app/mdpanel/RKControlEditBaseTreeWnd.h"
#include "ui/Dialogs.h"
#include "ui/Keyboard.h"
#include "ui/Menus.h"
#include "ui/Mouse.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"
#include "win32/Sync.h"

// Runs two timer-driven services on top of a masked edit: a completion popup and spell checking.
// Typing, Ctrl with an arrow key or a double click arms kTimerComplete; OnTimer then takes the
// token at the caret, passes it to FillDropDown and shows or hides the popup by the result. Text
// updates arm kTimerSpell, which checks once typing has paused; OnPaint draws the marks and the
// menu commands act on the word the speller holds. m_bDropDownShown steers keys, focus and
// resizing, and m_nLastChange is the time stamp the spell timer measures its pause from.
BEGIN_MESSAGE_MAP(CRKControlEditBase, CXTPMaskEdit)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_ACTIVATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_CONTEXTMENU()
ON_CONTROL_REFLECT(EN_UPDATE, OnUpdate)
ON_CONTROL_REFLECT(EN_CHANGE, OnChange)
ON_WM_TIMER()
ON_WM_GETDLGCODE()
ON_WM_KEYDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_KILLFOCUS()
ON_MESSAGE(CRKControlEditBaseTreeWnd::kMsgDropDown, OnDropDownMsg)
ON_COMMAND(CRKSpellEdit::kCmdAddWord, OnAddWord)
ON_UPDATE_COMMAND_UI(CRKSpellEdit::kCmdAddWord, OnUpdateWordCommand)
ON_COMMAND_RANGE(CRKSpellEdit::kCmdSuggestionFirst, CRKSpellEdit::kCmdSuggestionLast, OnSuggestion)
ON_UPDATE_COMMAND_UI_RANGE(CRKSpellEdit::kCmdSuggestionFirst, CRKSpellEdit::kCmdSuggestionLast, OnUpdateWordCommand)
ON_COMMAND_RANGE(CRKSpellEdit::kCmdDictionaryFirst, CRKSpellEdit::kCmdDictionaryLast, OnLanguage)
ON_UPDATE_COMMAND_UI_RANGE(CRKSpellEdit::kCmdDictionaryFirst, CRKSpellEdit::kCmdDictionaryLast, OnUpdateLanguage)
END_MESSAGE_MAP()

CRKControlEditBase::CRKControlEditBase() {
  // With an application object of another type the speller gets a null checker, which is why the
  // command handlers below test GetHunspell.
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  m_pSpeller = std::make_unique<VXSpeller>(this, app ? app->GetHunspell() : nullptr);
}

CRKControlEditBase::~CRKControlEditBase() {
  // The drop-down's window goes before the edit it posts to.
  if (m_pDropDown && m_pDropDown->GetSafeHwnd()) m_pDropDown->DestroyWindow();
}

// ---- completion
void CRKControlEditBase::OpenDropDown(bool bDeferred) {
  // The zero-delay timer lets the current message finish first, and completes with the token at
  // the caret. The direct path below fills with empty text and shows the popup whatever
  // FillDropDown returns.
  if (bDeferred) {
    ::SetTimer(m_hWnd, kTimerComplete, 0, nullptr);
    return;
  }
  FillDropDown(CString());
  ShowDropDown(true);
}

void CRKControlEditBase::CreateDropDown() {
  // One attempt per edit: if CreateEx fails, the object stays without a window and is not created
  // again, so users of m_pDropDown also test GetSafeHwnd.
  if (m_pDropDown) return;
  m_pDropDown = std::make_unique<CRKControlEditBaseTreeWnd>(this);
  if (!m_pDropDown->CreateEx(WS_EX_CLIENTEDGE, nullptr, u"", WS_POPUP, CRect(0, 0, 0, 0), this, 0)) return;
  // The list in the edit's font.
  const WPARAM font = static_cast<WPARAM>(SendMessage(WM_GETFONT));
  m_pDropDown->SendMessage(WM_SETFONT, font, FALSE);
  if (CRKControlEditBaseTree* tree = m_pDropDown->GetTree()) tree->SendMessage(WM_SETFONT, font, FALSE);
}

// Makes sure the window exists but adds no entries. The false result makes the completion timer
// hide the popup.
bool CRKControlEditBase::FillDropDown(const CString&) {
  CreateDropDown();
  return false;
}

void CRKControlEditBase::ShowDropDown(bool bShow) {
  CreateDropDown();
  ::KillTimer(m_hWnd, kTimerComplete);
  // Set before the window calls, so that messages handled during them already see the new state.
  m_bDropDownShown = bShow ? 1 : 0;
  if (!m_pDropDown->GetSafeHwnd()) return;
  if (!bShow) {
    m_pDropDown->ShowWindow(SW_HIDE);
    m_pDropDown->EnableWindow(FALSE);
    return;
  }
  PlaceDropDown();
  m_pDropDown->ShowWindow(SW_SHOWNOACTIVATE);
  m_pDropDown->EnableWindow(TRUE);
  // The popup is shown without activation and the focus stays in the edit, so typing goes on while
  // the list is open.
  if (::GetFocus() != m_hWnd) SetFocus();
}

// Under the edit, as wide as it; above it where the work area would end first.
void CRKControlEditBase::PlaceDropDown() {
  CRect client;
  GetClientRect(&client);
  ClientToScreen(&client);
  CRect place(client.left, client.bottom, client.right, client.bottom + m_nDropDownHeight);
  const CRect work = CMultiMonitor().GetMonitorWorkRect(m_hWnd);
  // For example, with the client area from 980 to 1000, a height of 150 and a work area ending at
  // 1040, the bottom would be 1150, so the popup goes from 830 to 980.
  if (place.bottom > work.bottom) place = CRect(client.left, client.top - m_nDropDownHeight, client.right, client.top);
  ::SetWindowPos(m_pDropDown->GetSafeHwnd(), nullptr, place.left, place.top, place.Width(), place.Height(),
                            SWP_NOZORDER | SWP_NOACTIVATE);
}

void CRKControlEditBase::FocusDropDown() {
  if (!m_pDropDown) return;
  if (CRKControlEditBaseTree* tree = m_pDropDown->GetTree()) tree->SetFocus();
}

bool CRKControlEditBase::IsSeparator(TCHAR ch) const {
  // A separator text of several characters never equals one character.
  return m_strSeparator.GetLength() == 1 && m_strSeparator[0] == ch;
}

// The text between the separators round the caret, trimmed. Empty text:
// (0, 0, "") and true. With the caret at the start or on a separator, an
// empty token at the caret and true. Else the token runs from after the
// separator before the caret to before the one after it (the last
// character at most); true when it is not empty.
bool CRKControlEditBase::GetCurrentToken(int& nStart, int& nEnd, CString& strToken) {
  // With separator ";" and "ab; cd", a caret at 5 or 6 gives nEnd 5 and nStart 3, and the token
  // "cd". The bounds still include the blank that Trim takes off the token. A text of one
  // character always gives nEnd 0 and so an empty token.
  CString text;
  GetWindowText(text);
  strToken.Empty();
  const int length = text.GetLength();
  if (length == 0) {
    nStart = nEnd = 0;
    return true;
  }
  int selStart = 0, caret = 0;
  GetSel(selStart, caret);
  nEnd = std::min(caret, length - 1);
  if (nEnd <= 0 || IsSeparator(text[nEnd])) {
    nStart = nEnd;
    return true;
  }
  while (nEnd + 1 < length && !IsSeparator(text[nEnd + 1])) ++nEnd;
  nStart = nEnd;
  while (nStart > 0 && !IsSeparator(text[nStart - 1])) --nStart;
  strToken = text.Mid(nStart, nEnd - nStart + 1);
  strToken.Trim();
  return !strToken.IsEmpty();
}

void CRKControlEditBase::OnChange() {
  if (m_bSuppressAutoComplete) return;
  int start = 0, end = 0;
  GetSel(start, end);
  // Completion follows typing at the end of the text; a change in the middle, or with a selection,
  // leaves the popup and its timer alone.
  if (start != end || end != GetWindowTextLength()) return;
  m_nLastChange = GetTickCount64();
  if (GetWindowTextLength() == 0) {
    ShowDropDown(false);
    return;
  }
  CString token;
  // Setting a running timer again restarts it, so completion waits until kCompleteDelay has passed
  // since the last such keystroke.
  if (GetCurrentToken(start, end, token) && !token.IsEmpty()) ::SetTimer(m_hWnd, kTimerComplete, kCompleteDelay, nullptr);
  else if (m_bDropDownShown) ShowDropDown(false);
}

bool CRKControlEditBase::IsCurrentChoice(WPARAM wParam) const {
  const CRKControlEditBaseTree* tree = m_pDropDown ? m_pDropDown->GetTree() : nullptr;
  return tree && CRKControlEditBaseTreeWnd::FillOf(wParam) == tree->GetFill();
}

// Returns 1 for an accepted choice and 0 otherwise. Accepting closes the popup here; the edit's
// text is not changed.
LRESULT CRKControlEditBase::OnDropDownMsg(WPARAM wParam, LPARAM) {
  switch (CRKControlEditBaseTreeWnd::CodeOf(wParam)) {
    case CRKControlEditBaseTreeWnd::eCodeCancelled: ShowDropDown(false); return 0;
    case CRKControlEditBaseTreeWnd::eCodeChosen:
      // A choice from an earlier fill names an item that is gone or another one.
      if (!IsCurrentChoice(wParam)) return 0;
      ShowDropDown(false);
      return 1;
    default: return 0;
  }
}

void CRKControlEditBase::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_UP || nChar == VK_DOWN) {
    // Both branches return before the base class sees the key, so the caret stays put and the
    // token under it is the one completed.
    if (GetKeyState(VK_CONTROL) < 0) {
      ::SetTimer(m_hWnd, kTimerComplete, 0, nullptr);
      return;
    }
    if (m_bDropDownShown) {
      FocusDropDown();
      return;
    }
  }
  CXTPMaskEdit::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CRKControlEditBase::OnLButtonDblClk(UINT nFlags, CPoint point) {
  // The base class goes first, so the token is later read from the selection the double click
  // made.
  CXTPMaskEdit::OnLButtonDblClk(nFlags, point);
  if (m_bDropDownShown) FocusDropDown();
  else ::SetTimer(m_hWnd, kTimerComplete, 0, nullptr);
}

void CRKControlEditBase::OnSize(UINT nType, int cx, int cy) {
  CXTPMaskEdit::OnSize(nType, cx, cy);
  // The popup takes its position and width from the edit, so it has to be placed again after a
  // resize.
  if (m_bDropDownShown && m_pDropDown && m_pDropDown->GetSafeHwnd()) PlaceDropDown();
}

void CRKControlEditBase::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
  CXTPMaskEdit::OnActivate(nState, pWndOther, bMinimized);
  if (nState == WA_INACTIVE && m_bDropDownShown) ShowDropDown(false);
}

void CRKControlEditBase::OnKillFocus(CWnd* pNewWnd) {
  CXTPMaskEdit::OnKillFocus(pNewWnd);
  if (!m_bDropDownShown || !m_pDropDown) return;
  const HWND to = pNewWnd ? pNewWnd->GetSafeHwnd() : nullptr;
  const CRKControlEditBaseTree* tree = m_pDropDown->GetTree();
  // The drop-down's window hands the focus on to its tree at once.
  const bool intoDropDown = to && ((tree && to == tree->GetSafeHwnd()) || to == m_pDropDown->GetSafeHwnd());
  // Focus moving into the popup must not close it, or the list could not be used from the
  // keyboard. A null new window counts as leaving.
  if (!intoDropDown && to != m_hWnd) ShowDropDown(false);
}

// Without DLGC_WANTARROWS a dialog would use the arrow keys to move between controls, and
// OnKeyDown would not get them.
UINT CRKControlEditBase::OnGetDlgCode() { return static_cast<UINT>(Default()) | DLGC_WANTARROWS; }
// ----

// ---- spell checking
bool CRKControlEditBase::IsSpellCheckActive() { return m_bSpellCheck && CRKSpellEdit::IsCheckingAsYouType(); }

void CRKControlEditBase::EnableSpellCheck(bool bEnable) {
  // Starts no check by itself; the flag is read when a timer is next armed, as on creation or a
  // text update.
  m_bSpellCheck = bEnable;
  if (m_hWnd) Invalidate();
}

void CRKControlEditBase::ArmSpellCheck(UINT nElapse) {
  if (m_hWnd && IsSpellCheckActive()) ::SetTimer(m_hWnd, kTimerSpell, nElapse, nullptr);
}

void CRKControlEditBase::CheckSpelling() {
  m_pSpeller->Spellcheck(0);
  // Repaints the whole edit, so marks of words no longer misspelled disappear too.
  Invalidate(FALSE);
}

int CRKControlEditBase::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CXTPMaskEdit::OnCreate(lpCreateStruct) == -1) return -1;
  ArmSpellCheck(kSpellAfterCreate);
  return 0;
}

void CRKControlEditBase::OnDestroy() {
  ::KillTimer(m_hWnd, kTimerShow);
  ::KillTimer(m_hWnd, kTimerSpell);
  // Goes while the edit's own window still exists; the destructor then finds no handle and skips
  // its own call.
  if (m_pDropDown && m_pDropDown->GetSafeHwnd()) m_pDropDown->DestroyWindow();
  m_bDropDownShown = 0;
  CXTPMaskEdit::OnDestroy();
}

void CRKControlEditBase::OnUpdate() {
  // Runs for changes anywhere in the text, unlike the completion part of OnChange, so each edit
  // postpones the spell check.
  m_nLastChange = GetTickCount64();
  ArmSpellCheck(kSpellAfterUpdate);
}

void CRKControlEditBase::OnTimer(UINT_PTR nIDEvent) {
  switch (nIDEvent) {
    case kTimerShow:
      ::KillTimer(m_hWnd, kTimerShow);
      if (!m_bDropDownShown) ShowDropDown(true);
      return;
    case kTimerComplete: {
      ::KillTimer(m_hWnd, kTimerComplete);
      int start = 0, end = 0;
      CString token;
      // An empty token at the caret also returns true and fills with empty text. A token of blanks
      // alone returns false and leaves the popup as it is.
      if (GetCurrentToken(start, end, token)) ShowDropDown(FillDropDown(token));
      return;
    }
    case kTimerSpell:
      // Too early: the timer is left running and tries again at its next tick.
      if (GetTickCount64() - m_nLastChange < kSpellQuietTime) return;
      ::KillTimer(m_hWnd, kTimerSpell);
      CheckSpelling();
      return;
    default: CXTPMaskEdit::OnTimer(nIDEvent);
  }
}

void CRKControlEditBase::OnPaint() {
  // The standard painting has to come first, as it would cover the marks. It also validates the
  // window, hence a client device context afterwards instead of a second paint one.
  Default();
  if (!m_pSpeller->HasMisspelledWords()) return;
  m_pSpeller->SetSquiggleColor(kSquiggleColor);
  CClientDC dc(this);
  m_pSpeller->DrawDrawSquiglies(dc.GetSafeHdc());
}

void CRKControlEditBase::OnContextMenu(CWnd* pWnd, CPoint point) {
  SetFocus();
  CPoint client = point;
  ScreenToClient(&client);
  if (!CRKSpellEdit::TrackSpellingMenu(m_pSpeller.get(), this, client, point, kMaxSuggestions))
    CXTPMaskEdit::OnContextMenu(pWnd, point);
}

// A negative position means the speller holds no word, which disables adding and suggestions
// alike.
void CRKControlEditBase::OnUpdateWordCommand(CCmdUI* pCmdUI) { pCmdUI->Enable(m_pSpeller->GetWordPos() >= 0); }

void CRKControlEditBase::OnAddWord() {
  VXHunspell* checker = m_pSpeller->GetHunspell();
  if (m_pSpeller->GetWordPos() < 0 || m_pSpeller->GetWord().IsEmpty() || !checker) return;
  checker->CustomDictionaryAddWord(m_pSpeller->GetWord(), nullptr);
  // Checks again at once, so the marks reflect the added word.
  CheckSpelling();
}

void CRKControlEditBase::OnSuggestion(UINT nID) {
  const size_t index = nID - CRKSpellEdit::kCmdSuggestionFirst;
  const auto& suggestions = m_pSpeller->GetSuggestions();
  const int pos = m_pSpeller->GetWordPos();
  // The index is unsigned, so an identifier below the first would wrap to a huge value and fail
  // this test as well.
  if (pos < 0 || index >= suggestions.size()) return;
  // Copied before the edit changes, since ReplaceSel sends notifications while it runs.
  const CString replacement = suggestions[index];
  // A three-letter word at position 4 selects 4 to 7; ReplaceSel then swaps it as a step that can
  // be undone.
  SetSel(pos, pos + m_pSpeller->GetWord().GetLength());
  ReplaceSel(replacement, TRUE);
  SetSel(-1, 0);
  SendMessage(EM_SCROLLCARET);
  CheckSpelling();
}

void CRKControlEditBase::OnUpdateLanguage(CCmdUI* pCmdUI) {
  const VXHunspell* checker = m_pSpeller->GetHunspell();
  const size_t index = pCmdUI->m_nID - CRKSpellEdit::kCmdDictionaryFirst;
  const bool current = checker && index < checker->GetDictionaries().size() &&
                       checker->GetDictionaries()[index].m_language == checker->GetCurrentDicLanguage();
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(current ? 1 : 0);
}

// The current dictionary chosen again still stores the setting and checks again.
void CRKControlEditBase::OnLanguage(UINT nID) {
  VXHunspell* checker = m_pSpeller->GetHunspell();
  const size_t index = nID - CRKSpellEdit::kCmdDictionaryFirst;
  if (!checker || index >= checker->GetDictionaries().size()) return;
  // A copy, so the language can still be read after SwitchDic, whatever that does to the list.
  const VXHunspellDic dictionary = checker->GetDictionaries()[index];
  {
    CWaitCursor wait;
    checker->SwitchDic(dictionary, nullptr);
  }
  CRKSpellEdit::StoreDictionaryLanguage(dictionary.m_language);
  // Goes through the timer, so nothing is checked while checking as you type is off.
  ArmSpellCheck(kSpellAfterSwitch);
}
// ----
