// The editor's edit box (validation, keys, focus, completion) and its
// completion tree (see RKControlEditor.h).
#include <cwctype>

#include "base/TZLLogfile.h"
#include "spell/VXSpeller.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlEditor.h"
#include "src/app/mdpanel/RKControlPanel.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/Keyboard.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

namespace {

constexpr UINT kEditorEditDlgCode = 0x83;  // arrows, tab, characters

bool EditorEditDigits(const CString& t, int from, int count, int& value) {
  value = 0;
  if (from + count > t.GetLength()) return false;
  for (int k = from; k < from + count; ++k) {
    if (t[k] < u'0' || t[k] > u'9') return false;
    value = value * 10 + (t[k] - u'0');
  }
  return true;
}

bool EditorEditLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int EditorEditMonthDays(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && EditorEditLeapYear(year) ? 29 : days[month - 1];
}

// "hh:mm:ss", then optionally "." and one or two digits, then optionally a
// zone "+hh:mm" or "-hh:mm", and nothing else.
bool EditorEditTimeForm(const CString& t) {
  int h = 0, m = 0, s = 0;
  if (!EditorEditDigits(t, 0, 2, h) || t[2] != u':' || !EditorEditDigits(t, 3, 2, m) || t.GetLength() < 8 ||
      t[5] != u':' || !EditorEditDigits(t, 6, 2, s))
    return false;
  if (h > 23 || m > 59 || s > 59) return false;
  int at = 8, value = 0;
  if (at < t.GetLength() && t[at] == u'.') {
    ++at;
    int digits = 0;
    while (at < t.GetLength() && digits < 2 && t[at] >= u'0' && t[at] <= u'9') ++at, ++digits;
    if (digits == 0) return false;
  }
  if (at < t.GetLength() && (t[at] == u'+' || t[at] == u'-')) {
    int zh = 0, zm = 0;
    if (!EditorEditDigits(t, at + 1, 2, zh) || at + 3 >= t.GetLength() || t[at + 3] != u':' ||
        !EditorEditDigits(t, at + 4, 2, zm) || zh > 14 || zm > 59)
      return false;
    at += 6;
  }
  (void)value;
  return at == t.GetLength();
}

// "yyyy:mm:dd" naming a day of the calendar, and nothing else.
bool EditorEditDateForm(const CString& t) {
  int y = 0, m = 0, d = 0;
  if (t.GetLength() != 10 || !EditorEditDigits(t, 0, 4, y) || t[4] != u':' || !EditorEditDigits(t, 5, 2, m) ||
      t[7] != u':' || !EditorEditDigits(t, 8, 2, d))
    return false;
  return m >= 1 && m <= 12 && d >= 1 && d <= EditorEditMonthDays(y, m);
}

}  // namespace

using CEditorEdit = CRKControlEditor::CRKControlEditorEdit;

bool CEditorEdit::IsValidTime(CString& strText) {
  CString text = strText;
  text.Trim(u' ');
  while (!text.IsEmpty() && CString(u".+-:").Find(text[text.GetLength() - 1]) >= 0) text.Truncate(text.GetLength() - 1);
  if (text.GetLength() == 6) text += u"00";
  if (text.GetLength() < 8 || !EditorEditTimeForm(text)) return false;
  strText = text;
  return true;
}

bool CEditorEdit::IsValidDateTime(CString& strText) {
  CString text = strText;
  text.Trim(u' ');
  if (text.GetLength() == 16) text += u":00";
  if (text.GetLength() < 16) return false;
  // One space between the date and the time.
  CString date = text.Left(10), time = text.Mid(11);
  if (text[10] != u' ' || !IsValidDate(date) || !IsValidTime(time)) return false;
  strText = date + u" " + time;
  return true;
}

bool CEditorEdit::IsValidDate(CString& strText) {
  CString text = strText;
  text.Trim(u' ');
  if (text.GetLength() >= 11) {
    if (!IsValidDateTime(text)) return false;
    strText = text;
    return true;
  }
  if (!EditorEditDateForm(text)) return false;
  strText = text;
  return true;
}

BEGIN_MESSAGE_MAP(CRKControlEditor::CRKControlEditorEdit, CRKControlEdit)
ON_WM_GETDLGCODE()
ON_CONTROL_REFLECT(EN_CHANGE, OnChange)
ON_MESSAGE(CRKControlEditBaseTreeWnd::kMsgDropDown, OnDropDownMsg)
ON_WM_KILLFOCUS()
ON_WM_DESTROY()
ON_WM_SETFOCUS()
ON_WM_KEYDOWN()
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CEditorEdit::CRKControlEditorEdit(CRKControlEditor* pEditor)
    : CRKControlEdit(pEditor), m_pEditor(pEditor), m_pHotKeys(std::make_unique<VXRMHotKeyManager>(CRKResManager::Instance())) {
  m_pHotKeys->LoadAccelFromMenu(CRKControlEditor::kDropDownMenu, false);
  for (LONG command : {CRKControlEditor::eCmdEditCopy, CRKControlEditor::eCmdEditPaste, CRKControlEditor::eCmdEditCut,
                       CRKControlEditor::eCmdEditUndo, CRKControlEditor::eCmdEditSelectAll})
    m_pHotKeys->AddAccel(command);
}

CEditorEdit::~CRKControlEditorEdit() = default;

void CEditorEdit::SetDataType(int nDataType) {
  m_nDataType = nDataType;
  if (!GetSafeHwnd()) return;
  CString text;
  GetWindowText(text);
  SetWindowText(text);
}

bool CEditorEdit::GetValidatedText(CString& strText) {
  GetWindowText(strText);
  if (strText.IsEmpty()) return true;
  switch (m_nDataType) {
    case VXMetabase::STag::eDate: return IsValidDate(strText);
    case VXMetabase::STag::eTime: return IsValidTime(strText);
    case VXMetabase::STag::eDateTime: return IsValidDateTime(strText);
    default: return true;
  }
}

UINT CEditorEdit::OnGetDlgCode() { return kEditorEditDlgCode; }

void CEditorEdit::OnChange() {
  if (m_bSuppressChanges || !m_pEditor) return;
  if (m_pEditor->IsLoaded()) CRKControlEditBase::OnChange();
  if (m_pEditor->GetEditState() == CRKControlBase::eEditUnchanged)
    m_pEditor->SetEditState(CRKControlBase::eEditChanged);
}

BOOL CEditorEdit::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) {
    if (IsDropDownShown()) ShowDropDown(false);
    else if (m_pEditor) m_pEditor->Notify(CRKMBControl::eMsgCancel);
    return TRUE;
  }
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && GetKeyState(VK_CONTROL) >= 0 &&
      GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_MENU) >= 0) {
    if (m_pEditor && m_pEditor->GetContainer()) m_pEditor->GetContainer()->MoveFocus(2);
    return TRUE;
  }
  CRKControlEditor::CInnerWnd* inner = m_pEditor ? m_pEditor->GetInner() : nullptr;
  if (inner && inner->GetSafeHwnd() && m_pHotKeys->TranslateAcceleratorW(inner, pMsg, false, false, nullptr)) return TRUE;
  return CRKControlEdit::PreTranslateMessage(pMsg);
}

void CEditorEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  CRKControlEdit::OnKeyDown(nChar, nRepCnt, nFlags);
  if (nChar == VK_TAB && m_pEditor && m_pEditor->GetContainer())
    m_pEditor->GetContainer()->MoveFocus(GetKeyState(VK_SHIFT) < 0 ? 3 : 2);
}

void CEditorEdit::OnSetFocus(CWnd* pOldWnd) {
  CRKControlEdit::OnSetFocus(pOldWnd);
  // Several values: all selected, so that typing replaces them; else the caret after the text.
  if (m_bSeveralValues) PostMessage(EM_SETSEL, 0, static_cast<LPARAM>(-1));
  else PostMessage(EM_SETSEL, 100000, 1000001);
}

void CEditorEdit::OnKillFocus(CWnd* pNewWnd) {
  CRKControlEdit::OnKillFocus(pNewWnd);
  if (!m_pEditor) return;
  const HWND to = pNewWnd ? pNewWnd->GetSafeHwnd() : nullptr;
  const CRKControlEditBaseTree* tree = GetDropDown() ? GetDropDown()->GetTree() : nullptr;
  const bool intoList = to && GetDropDown() && (to == GetDropDown()->GetSafeHwnd() || (tree && to == tree->GetSafeHwnd()));
  if (IsDropDownShown() && !intoList && to != m_hWnd) ShowDropDown(false);
  const int state = m_pEditor->GetEditState();
  if (m_bCommitOnFocusLoss && (state == CRKControlBase::eEditChanged || state == CRKControlBase::eEditKept))
    m_pEditor->Notify(CRKMBControl::eMsgChanged);
  CXTPButton* button = m_pEditor->GetButton();
  if (to == m_hWnd || intoList || (button && to == button->GetSafeHwnd())) return;
  if (m_bCommitOnFocusLoss) m_pEditor->Notify(CRKMBControl::eMsgCommit, true);
}

void CEditorEdit::OnDestroy() {
  if (GetDropDown() && GetDropDown()->GetSafeHwnd()) GetDropDown()->DestroyWindow();
  ::KillTimer(m_hWnd, kTimerSpell);
  ::KillTimer(m_hWnd, kTimerShow);
  CRKControlEdit::OnDestroy();
}

void CEditorEdit::OnContextMenu(CWnd* pWnd, CPoint point) {
  SetFocus();
  CPoint client = point;
  ScreenToClient(&client);
  if (GetSpeller() && GetSpeller()->GetWordSuggestions(client, kMaxSuggestions)) {
    CRKControlEdit::OnContextMenu(pWnd, point);
    return;
  }
  UINT flags = TPM_RIGHTBUTTON;
  if (::GetSystemMetrics(SM_MENUDROPALIGNMENT)) flags |= TPM_RIGHTALIGN;
  CRKControlEditor::CInnerWnd* inner = m_pEditor ? m_pEditor->GetInner() : nullptr;
  CRKResManager::Instance()->TrackPopupMenu(CRKControlEditor::kContextMenu, inner ? inner->GetCommandBars() : nullptr,
                                            nullptr, flags, this, 0, point.x, point.y);
}

// ---- completion
void CEditorEdit::CreateDropDown() {
  if (m_pDropDown) return;
  auto list = std::make_unique<CRKControlEditor::CCETreeWnd>(this);
  if (!list->CreateEx(0, nullptr, u"", WS_POPUP | WS_BORDER, CRect(0, 0, 0, 0), this, 0)) return;
  const WPARAM font = static_cast<WPARAM>(SendMessage(WM_GETFONT));
  list->SendMessage(WM_SETFONT, font, FALSE);
  if (CRKControlEditBaseTree* tree = list->GetTree()) {
    tree->SendMessage(WM_SETFONT, font, FALSE);
    if (m_pEditor) {
      tree->SetBkColor(m_pEditor->GetBackColor());
      tree->SetTextColor(m_pEditor->GetTextColor());
    }
  }
  m_pDropDown = std::move(list);
}

bool CEditorEdit::FillDropDown(const CString& strWord) {
  CWaitCursor wait;
  CreateDropDown();
  m_strCompletionWord = strWord;
  auto* list = static_cast<CRKControlEditor::CCETreeWnd*>(m_pDropDown.get());
  CRKControlEditor::CCETree* tree = list ? list->GetCETree() : nullptr;
  if (!tree || !tree->GetSafeHwnd() || !m_pEditor) return false;
  tree->SendMessage(WM_SETREDRAW, FALSE);
  tree->DeleteAllItems();
  tree->DeleteAllRecords();
  try {
    VXThesaurus* thesaurus = m_pEditor->GetThesaurus();
    VXThesaurus::STEntry* found = nullptr;
    if (thesaurus && thesaurus->GetEntry(m_pEditor->GetTagID(), found) && found) {
      const VXThesaurus::STEntry entry = *found;
      bool nested = false;
      for (const VXThesaurus::SElement& element : entry.Elements) nested = nested || !element.Elements.empty();
      tree->ModifyStyle(nested ? 0 : TVS_LINESATROOT, nested ? TVS_LINESATROOT : 0);
      for (const VXThesaurus::SElement& element : entry.Elements) {
        int count = 0;
        if (!tree->AddElement(TVI_ROOT, entry, element, count, this, strWord)) break;
        if (!strWord.IsEmpty() && tree->GetRootItem()) tree->Expand(tree->GetRootItem(), TVE_EXPAND);
      }
    }
  } catch (const std::exception& e) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) {
      CString text;
      text.Format(u"CRKControlEditorEdit::FillDropDown: %s", CString(e.what()).GetString());
      log->AddError(text.GetString(), __LINE__, u"RKControlEditorEdit.cpp");
    }
  }
  tree->SendMessage(WM_SETREDRAW, TRUE);
  return tree->GetCount() > 0;
}

LRESULT CEditorEdit::OnDropDownMsg(WPARAM wParam, LPARAM lParam) {
  if (CRKControlEditBaseTreeWnd::CodeOf(wParam) != CRKControlEditBaseTreeWnd::eCodeChosen) {
    return CRKControlEditBase::OnDropDownMsg(wParam, lParam);
  }
  if (!CRKControlEditBase::OnDropDownMsg(wParam, lParam)) return 0;
  auto* list = static_cast<CRKControlEditor::CCETreeWnd*>(m_pDropDown.get());
  CRKControlEditor::CCETree* tree = list ? list->GetCETree() : nullptr;
  const CRKControlEditor::CCETree::SItem* record = tree ? tree->Record(reinterpret_cast<HTREEITEM>(lParam)) : nullptr;
  if (!record) return 0;
  int start = 0, end = 0;
  GetSel(start, end);
  if (start == end) {
    CString token;
    int from = 0, to = 0;
    if (GetCurrentToken(from, to, token) && !token.IsEmpty()) SetSel(from, to + 1);
  }
  m_bSuppressAutoComplete = 1;
  ReplaceSel(record->strName, TRUE);
  m_bSuppressAutoComplete = 0;
  if (m_pEditor) m_pEditor->Notify(CRKMBControl::eMsgChanged);
  SetFocus();
  return 0;
}
// ----

// ---- the completion tree
std::unique_ptr<CRKControlEditBaseTree> CRKControlEditor::CCETreeWnd::MakeTree() {
  return std::make_unique<CCETree>(this);
}

CRKControlEditor::CCETree* CRKControlEditor::CCETreeWnd::GetCETree() const {
  return dynamic_cast<CCETree*>(GetTree());
}

const CRKControlEditor::CCETree::SItem* CRKControlEditor::CCETree::Record(HTREEITEM hItem) const {
  const auto found = m_items.find(hItem);
  return found == m_items.end() ? nullptr : &found->second;
}

void CRKControlEditor::CCETree::DeleteAllRecords() { m_items.clear(); }

void CRKControlEditor::CCETree::RemoveItem(HTREEITEM hItem) {
  for (HTREEITEM child = GetChildItem(hItem); child;) {
    const HTREEITEM next = GetNextSiblingItem(child);
    RemoveItem(child);
    child = next;
  }
  m_items.erase(hItem);
  DeleteItem(hItem);
}

namespace {

// The shown text of an element's name: with its key when the entry shows
// keys, with its language when that is not the display language.
CString EditorEditItemText(const CRKControlEditor::CCETree::SItem& item, const VXThesaurus::STEntry& entry,
                           const CString& strDisplayLanguage) {
  const bool keys = (entry.Flags & VXThesaurus::STEntry::eFlagShowKey) != 0;
  CString text;
  if (item.strLanguage.CompareNoCase(strDisplayLanguage) != 0) {
    if (keys) text.Format(u"(%s) %s [%s]", item.strKey.GetString(), item.strName.GetString(), item.strLanguage.GetString());
    else text.Format(u"%s [%s]", item.strName.GetString(), item.strLanguage.GetString());
  } else if (keys) {
    text.Format(u"(%s) %s", item.strKey.GetString(), item.strName.GetString());
  } else {
    text = item.strName;
  }
  text.Remove(u'\r');
  text.Remove(u'\n');
  text.Remove(u'\t');
  return text;
}

}  // namespace

bool CRKControlEditor::CCETree::AddElement(HTREEITEM hParent, const VXThesaurus::STEntry& entry,
                                           const VXThesaurus::SElement& element, int& nCount,
                                           CRKControlEditorEdit* pEdit, const CString& strWord) {
  nCount = 0;
  CRKControlEditor* editor = pEdit ? pEdit->GetEditor() : nullptr;
  VXMetabase* metabase = editor ? editor->GetMetabase() : nullptr;
  const CString storeLanguage = metabase ? metabase->LangID() : CString();
  const CRKControlContainerWnd* container = editor ? editor->GetContainer() : nullptr;
  const CString displayLanguage = container ? container->GetDisplayLanguage() : storeLanguage;
  CString word = strWord;
  word.MakeUpper();
  HTREEITEM item = nullptr;
  for (const VXThesaurus::SValue& name : element.Names) {
    // Typing goes first: a key waiting for the box ends the fill.
    MSG waiting;
    if (pEdit && ::PeekMessageW(&waiting, pEdit->GetSafeHwnd(), WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE)) return false;
    if (name.LangID().CompareNoCase(storeLanguage) != 0) continue;
    SItem record;
    record.nKind = 1;
    record.strEntry = entry.ID;
    record.strElementText = element.ID;
    record.strKey = element.Key;
    record.strLanguage = name.LangID();
    record.strName = name.Value();
    record.strNameText = name.Desc;
    item = InsertItem(EditorEditItemText(record, entry, displayLanguage), 1, 1, hParent, TVI_LAST);
    if (!item) return true;
    m_items[item] = record;
    CString upper = name.Value();
    upper.MakeUpper();
    if (!word.IsEmpty() && upper.Find(word) == 0) {
      SetItemBold(item, TRUE);
      nCount = 1;
    }
    for (const VXThesaurus::SElement& child : element.Elements) {
      int childCount = 0;
      if (!AddElement(item, entry, child, childCount, pEdit, strWord)) return false;
      nCount += childCount;
    }
    if (!word.IsEmpty() && ItemHasChildren(item)) Expand(item, TVE_EXPAND);
    break;
  }
  // Without a match in its subtree an item stays out of a filtered list.
  if (!word.IsEmpty() && item && nCount == 0) RemoveItem(item);
  return true;
}
// ----
