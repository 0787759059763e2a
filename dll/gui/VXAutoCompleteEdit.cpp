#include "gui/VXAutoCompleteEdit.h"

#include <algorithm>

#include "gui/MultiMonitor.h"
#include "gui/VXAutoCompleteListBox.h"
#include "gui/VXGUIKeyboard.h"
#include "ui/Mouse.h"

namespace {
// The list tells the list box control apart from the edit's other children.
constexpr UINT kAutoEditListId = 1;
}  // namespace

BEGIN_MESSAGE_MAP(VXAutoCompleteEdit, CEdit)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_ACTIVATE()
ON_WM_SIZE()
ON_CONTROL_REFLECT(EN_CHANGE, OnEnChange)
ON_WM_TIMER()
ON_WM_GETDLGCODE()
ON_WM_KEYDOWN()
ON_MESSAGE(VXAutoCompleteListBox::REGMSG, OnLBMessage)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

VXAutoCompleteEdit::SColors::SColors()
    : crBackground(GetSysColor(COLOR_WINDOW)),
      crText(GetSysColor(COLOR_WINDOWTEXT)),
      crSecondaryText(GetSysColor(COLOR_GRAYTEXT)),
      crSelectedBackground(GetSysColor(COLOR_HIGHLIGHT)),
      crSelectedText(GetSysColor(COLOR_HIGHLIGHTTEXT)),
      crBackground2(GetSysColor(COLOR_HIGHLIGHT)),
      crText2(GetSysColor(COLOR_HIGHLIGHTTEXT)),
      crBackground3(GetSysColor(COLOR_HIGHLIGHT)),
      crText3(GetSysColor(COLOR_HIGHLIGHTTEXT)) {
  brBackground.CreateSolidBrush(crBackground);
}

VXAutoCompleteEdit::VXAutoCompleteEdit() = default;

VXAutoCompleteEdit::~VXAutoCompleteEdit() {
  if (m_pList && m_pList->m_hWnd) m_pList->DestroyWindow();
}

bool VXAutoCompleteEdit::Initialize(CWnd*) { return true; }

void VXAutoCompleteEdit::SetEntries(const std::vector<CString>& entries) {
  m_Entries = entries;
  std::sort(m_Entries.begin(), m_Entries.end(), [](const CString& a, const CString& b) { return a.str() < b.str(); });
}

void VXAutoCompleteEdit::SetSeparator(WCHAR separator) { m_chSeparator = separator; }

void VXAutoCompleteEdit::SetTextQuietly(const CString& text) {
  m_bSuppress = true;
  SetWindowText(text);
  m_bSuppress = false;
}

void VXAutoCompleteEdit::SetText(const CString& text, bool bSelect) {
  SetTextQuietly(text);
  if (bSelect) SetSel(0, -1);
}

void VXAutoCompleteEdit::CreateControl() {
  if (!m_pList) m_pList = std::make_unique<VXAutoCompleteListBox>(this);
  if (m_pList->m_hWnd) return;
  m_pList->CreateEx(WS_EX_CLIENTEDGE, u"LISTBOX", u"", WS_POPUP, CRect(0, 0, 0, 0), this, kAutoEditListId);
  if (m_pList->m_hWnd) m_pList->SendMessage(WM_SETFONT, SendMessage(WM_GETFONT), FALSE);
}

CRect VXAutoCompleteEdit::ListRect() const {
  CRect edit;
  GetClientRect(&edit);
  ClientToScreen(&edit);
  const CRect work = CMultiMonitor().GetMonitorWorkRect(m_hWnd);
  if (edit.bottom + m_nListHeight > work.bottom)
    return CRect(edit.left, edit.top - m_nListHeight, edit.right, edit.top);
  return CRect(edit.left, edit.bottom, edit.right, edit.bottom + m_nListHeight);
}

CRect VXAutoCompleteEdit::ListPosition() const {
  // A pop-up is placed in screen coordinates, whoever owns it.
  return ListRect();
}

void VXAutoCompleteEdit::ShowControl(bool bShow) {
  m_bListVisible = bShow;
  KillTimer(m_hWnd, kTimerShowList);
  KillTimer(m_hWnd, kTimerSearch);
  if (bShow) {
    CreateControl();
    if (!m_pList->m_hWnd) return;
    m_pList->MoveWindow(ListPosition());
    m_pList->ShowWindow(SW_SHOWNA);
    m_pList->EnableWindow(TRUE);
    SetFocus();
  } else if (m_pList && m_pList->m_hWnd) {
    m_pList->ShowWindow(SW_HIDE);
    m_pList->EnableWindow(FALSE);
  }
}

int VXAutoCompleteEdit::CaretIndex() const {
  int start = 0, end = 0;
  GetSel(start, end);
  return end;
}

bool VXAutoCompleteEdit::ParseCurrentWord(int& nStart, int& nEnd, CString& word) {
  CString text;
  GetWindowText(text);
  const int length = text.GetLength();
  if (length == 0) {
    nStart = nEnd = 0;
    return true;
  }
  int end = std::min(CaretIndex(), length - 1);
  for (; end < length; ++end)
    if (text[end] == m_chSeparator) {
      --end;
      break;
    }
  end = std::min(end, length - 1);
  int begin = end;
  for (; begin >= 0; --begin)
    if (text[begin] == m_chSeparator) {
      ++begin;
      break;
    }
  begin = std::min(std::max(begin, 0), length - 1);
  nStart = begin;
  nEnd = end;
  word = text.Mid(begin, std::max(end - begin + 1, 0));
  word.Trim();
  return !word.IsEmpty();
}

void VXAutoCompleteEdit::UpdateList(const CString& word) {
  CWaitCursor wait;
  CreateControl();
  if (!m_pList->m_hWnd) return;
  m_pList->SendMessage(WM_SETREDRAW, FALSE);
  m_pList->ResetContent();
  CClientDC dc(this);
  CString upperWord = word;
  upperWord.MakeUpper();
  int selected = -1;
  const auto add = [&](const CString& entry, DWORD_PTR data) {
    const int index = m_pList->AddItem(&dc, entry);
    m_pList->SetItemData(index, data);
    return index;
  };
  if (word.IsEmpty()) {
    for (const CString& entry : m_Entries)
      if (!entry.IsEmpty()) add(entry, VXAutoCompleteListBox::kPrimaryHit);
  } else {
    // The first letter block of the sorted entries.
    bool begun = false;
    for (const CString& entry : m_Entries) {
      if (entry.IsEmpty()) continue;
      CString upper = entry;
      upper.MakeUpper();
      const bool inBlock = upper[0] == upperWord[0];
      if (!begun && !inBlock) continue;
      if (begun && !inBlock) break;
      begun = true;
      if (upper.Find(upperWord) != 0) continue;
      const int index = add(entry, VXAutoCompleteListBox::kPrimaryHit);
      if (upper == upperWord) selected = index;
    }
    for (const CString& entry : m_Entries) {
      CString upper = entry;
      upper.MakeUpper();
      int index = -1;
      if (upper.Find(upperWord) >= 0 && m_pList->FindStringExact(-1, entry) == LB_ERR)
        index = add(entry, VXAutoCompleteListBox::kSecondaryHit);
      if (upper == upperWord) selected = index;
    }
  }
  m_pList->SetCurSel(std::max(selected, 0));
  m_pList->SendMessage(WM_SETREDRAW, TRUE);
}

void VXAutoCompleteEdit::UpdateControl() {
  if (GetWindowTextLength() == 0) {
    ShowControl(false);
    return;
  }
  int start = 0, end = 0;
  CString word;
  if (!ParseCurrentWord(start, end, word)) {
    if (m_bListVisible) ShowControl(false);
    return;
  }
  UpdateList(word);
  CString only;
  if (m_pList->GetCount() == 1) m_pList->GetText(0, only);
  const bool pointless = m_pList->GetCount() == 0 || (m_pList->GetCount() == 1 && only.str() == word.str());
  if (pointless) {
    if (m_bListVisible) ShowControl(false);
  } else if (!m_bListVisible) {
    SetTimer(m_hWnd, kTimerShowList, kShowListDelay, nullptr);
  }
}

void VXAutoCompleteEdit::OnEditUpdate(const CString&) {}

void VXAutoCompleteEdit::ShowAllEntries() {
  UpdateList(CString());
  ShowControl(true);
}

BOOL VXAutoCompleteEdit::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE && m_bListVisible) {
    ShowControl(false);
    return TRUE;
  }
  return CEdit::PreTranslateMessage(pMsg);
}

int VXAutoCompleteEdit::OnCreate(LPCREATESTRUCTW lpCreateStruct) { return CEdit::OnCreate(lpCreateStruct); }

void VXAutoCompleteEdit::OnDestroy() {
  KillTimer(m_hWnd, kTimerShowList);
  KillTimer(m_hWnd, kTimerSearch);
  if (m_pList && m_pList->m_hWnd) m_pList->DestroyWindow();
  m_bListVisible = false;
  CEdit::OnDestroy();
}

void VXAutoCompleteEdit::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
  CEdit::OnActivate(nState, pWndOther, bMinimized);
  if (nState == WA_INACTIVE) ShowControl(false);
}

void VXAutoCompleteEdit::OnSize(UINT nType, int cx, int cy) {
  CEdit::OnSize(nType, cx, cy);
  if (m_bListVisible && m_pList && m_pList->m_hWnd) m_pList->MoveWindow(ListPosition());
}

void VXAutoCompleteEdit::OnEnChange() {
  if (!m_bSuppress) SetTimer(m_hWnd, kTimerSearch, kSearchDelay, nullptr);
}

void VXAutoCompleteEdit::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kTimerSearch) {
    KillTimer(m_hWnd, kTimerSearch);
    UpdateControl();
  } else if (nIDEvent == kTimerShowList) {
    KillTimer(m_hWnd, kTimerShowList);
    if (!m_bListVisible) ShowControl(true);
  } else {
    CEdit::OnTimer(nIDEvent);
  }
}

UINT VXAutoCompleteEdit::OnGetDlgCode() { return static_cast<UINT>(Default()) | DLGC_WANTARROWS; }

void VXAutoCompleteEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_UP || nChar == VK_DOWN) {
    if (VXGUIKeyboard::CTRLPressed()) {
      ShowAllEntries();
    } else if (m_bListVisible && m_pList && m_pList->m_hWnd) {
      m_pList->SetFocus();
    }
    return;
  }
  CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
}

LRESULT VXAutoCompleteEdit::OnLBMessage(WPARAM wParam, LPARAM lParam) {
  if (wParam == VXAutoCompleteListBox::kAccept && m_pList && m_pList->m_hWnd) {
    CString item;
    m_pList->GetText(static_cast<int>(lParam), item);
    int start = 0, end = 0;
    CString word;
    if (ParseCurrentWord(start, end, word)) {
      CString text;
      GetWindowText(text);
      SetTextQuietly(text.Left(start) + item + text.Mid(std::min(end + 1, text.GetLength())));
      const int caret = start + item.GetLength();
      SetSel(caret, caret);
      SendMessage(EM_SCROLLCARET);
      OnEditUpdate(item);
    }
  }
  ShowControl(false);
  SetFocus();
  return 0;
}

void VXAutoCompleteEdit::OnLButtonDown(UINT nFlags, CPoint point) {
  CEdit::OnLButtonDown(nFlags, point);
  if (m_bListVisible) {
    ShowControl(false);
    SetFocus();
  }
}

void VXAutoCompleteEdit::OnLButtonDblClk(UINT nFlags, CPoint point) {
  if (!m_bListVisible) {
    ShowAllEntries();
    return;
  }
  CEdit::OnLButtonDblClk(nFlags, point);
}

void VXAutoCompleteEdit::OnKillFocus(CWnd* pNewWnd) {
  CEdit::OnKillFocus(pNewWnd);
  const HWND to = pNewWnd ? pNewWnd->m_hWnd : nullptr;
  if (m_bListVisible && to != m_hWnd && !(m_pList && to == m_pList->m_hWnd)) ShowControl(false);
}
