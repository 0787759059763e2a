// The property grid's in-place editing (ui/XTPPropertyGrid.h): the edit
// made over the selected row's value and destroyed when the edit ends, the
// drop-down list of the row's constraints, and the commit that calls the
// row's OnAfterEdit, then, for an accepted and changed text only,
// OnValueChanged.
#include <algorithm>
#include <utility>

#include "ui/Keyboard.h"
#include "ui/XTPPropertyGrid.h"

namespace {

// The room above and below an entry's text in the constraints' list, and
// the list's id among the view's children (its owner-draw requests find it
// by that).
constexpr int kPropertyGridEditListEntryPadding = 2;
constexpr UINT kPropertyGridEditListId = 1;

}  // namespace

CXTPPropertyGridInplaceList::CXTPPropertyGridInplaceList() = default;
CXTPPropertyGridInplaceList::~CXTPPropertyGridInplaceList() = default;

LRESULT CXTPPropertyGridInplaceList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!m_pGrid || !m_pItem) return CListBox::WindowProc(message, wParam, lParam);
  if (message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
    m_pGrid->EndInplaceList(wParam == VK_RETURN);
    return 0;
  }
  if (message == WM_GETDLGCODE) return CListBox::WindowProc(message, wParam, lParam) | DLGC_WANTALLKEYS;
  if (message == WM_LBUTTONUP || message == WM_KILLFOCUS) {
    const LRESULT result = CListBox::WindowProc(message, wParam, lParam);
    m_pGrid->EndInplaceList(message == WM_LBUTTONUP);
    return result;
  }
  return CListBox::WindowProc(message, wParam, lParam);
}

void CXTPPropertyGridInplaceList::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  CXTPPropertyGridItemConstraint* constraint =
      m_pItem && m_pGrid ? m_pItem->GetConstraints()->GetConstraintAt(static_cast<int>(lpDrawItemStruct->itemID))
                         : nullptr;
  if (!constraint) return;
  CDC dc;
  dc.Attach(lpDrawItemStruct->hDC);
  HGDIOBJ old = ::SelectObject(dc, m_pGrid->GetPaintManager()->GetTextFont());
  m_pItem->OnDrawItemConstraint(&dc, constraint, CRect(lpDrawItemStruct->rcItem),
                                (lpDrawItemStruct->itemState & ODS_SELECTED) != 0);
  ::SelectObject(dc, old);
  dc.Detach();
}

CXTPPropertyGridInplaceEdit::CXTPPropertyGridInplaceEdit() = default;
CXTPPropertyGridInplaceEdit::~CXTPPropertyGridInplaceEdit() = default;

LRESULT CXTPPropertyGridInplaceEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Enter commits (a new line in a multi-line row), Escape restores,
  // leaving the edit commits.
  if (m_pGrid && message == WM_KEYDOWN && (wParam == VK_ESCAPE || (wParam == VK_RETURN && !m_bMultiLine))) {
    m_pGrid->EndEditItem(wParam == VK_RETURN);
    return 0;
  }
  if (message == WM_CHAR && ((wParam == u'\r' && !m_bMultiLine) || wParam == 0x1B)) return 0;
  if (message == WM_GETDLGCODE) return CEdit::WindowProc(message, wParam, lParam) | DLGC_WANTALLKEYS;
  if (message == WM_KILLFOCUS && m_pGrid) {
    const LRESULT result = CEdit::WindowProc(message, wParam, lParam);
    m_pGrid->EndEditItem(TRUE);
    return result;
  }
  const LRESULT result = CEdit::WindowProc(message, wParam, lParam);
  if (message == WM_CHAR && m_pGrid && m_pItem)
    m_pGrid->SendNotifyMessage(XTP_PGN_EDIT_CHANGED, reinterpret_cast<LPARAM>(m_pItem));
  return result;
}

CXTPPropertyGridInplaceEdit& CXTPPropertyGridItem::GetInplaceEdit() { return *m_pGrid->m_pInplaceEdit; }

CXTPPropertyGridInplaceEdit* CXTPPropertyGrid::GetInplaceEdit() const {
  return m_pOpenEdit && m_pOpenEdit->m_hWnd ? m_pOpenEdit : nullptr;
}

CXTPPropertyGridInplaceList* CXTPPropertyGrid::GetInplaceList() const {
  return m_pInplaceList && m_pInplaceList->m_hWnd ? m_pInplaceList.get() : nullptr;
}

void CXTPPropertyGrid::SetInplaceList(CXTPPropertyGridInplaceList* pInplaceList) {
  if (!pInplaceList || pInplaceList == m_pInplaceList.get()) return;
  if (GetInplaceList()) EndInplaceList(false);
  m_pInplaceList.reset(pInplaceList);
}

BOOL CXTPPropertyGrid::EditSelectedItem() {
  CXTPPropertyGridItem* item = m_pSelected;
  if (!item || !Owns(item) || item->IsCategory() || !item->OnRequestEdit()) return FALSE;
  if (m_pEditing == item) return TRUE;
  if (m_pEditing) EndEditItem(TRUE);
  // A choice-only row opens its list instead of an edit.
  if (item->GetConstraintEdit() || !(item->GetFlags() & xtpGridItemHasEdit))
    return item->GetConstraints()->GetCount() > 0 && OpenInplaceList(item);
  item->EnsureVisible();
  CRect rect = item->GetValueRect();
  if (rect.IsRectEmpty()) return FALSE;
  rect = item->TextRect(rect);
  rect.left += 2;
  const DWORD editStyle = item->GetEditStyle() | (item->GetPasswordMask() ? ES_PASSWORD : 0);
  CXTPPropertyGridInplaceEdit* edit = &item->GetInplaceEdit();
  edit->m_bMultiLine = (editStyle & ES_MULTILINE) != 0;
  if (!edit->Create(WS_CHILD | WS_VISIBLE | editStyle, rect, m_pView.get(), 0)) return FALSE;
  edit->m_pGrid = this;
  edit->m_pItem = item;
  m_pEditing = item;
  m_pOpenEdit = edit;
  edit->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_pPaintManager->GetTextFont()), FALSE);
  edit->SetWindowText(item->GetViewValue());
  edit->SetSel(0, -1);
  edit->SetFocus();
  return TRUE;
}

void CXTPPropertyGrid::EndEditItem(BOOL bCommit) {
  if (m_bEnding || !m_pEditing) return;
  if (GetInplaceList()) {
    EndInplaceList(bCommit != FALSE);
    return;
  }
  m_bEnding = true;
  CXTPPropertyGridInplaceEdit* edit = std::exchange(m_pOpenEdit, nullptr);
  CXTPPropertyGridItem* item = std::exchange(m_pEditing, nullptr);
  if (!edit) {
    m_bEnding = false;
    return;
  }
  CString text;
  if (edit->m_hWnd) edit->GetWindowText(text);
  const bool hadFocus = edit->m_hWnd && ::GetFocus() == edit->m_hWnd;
  edit->m_pGrid = nullptr;
  edit->m_pItem = nullptr;
  if (edit->m_hWnd) edit->DestroyWindow();
  m_bEnding = false;
  if (hadFocus && m_pView && m_pView->m_hWnd) m_pView->SetFocus();
  Refresh();
  if (bCommit)
    Commit(item, text);
  else if (Owns(item))
    item->OnCancelEdit();
  // The number controls show what was committed (or kept).
  PlaceSelectedControls();
}

void CXTPPropertyGrid::Commit(CXTPPropertyGridItem* pItem, const CString& text) {
  if (!Owns(pItem)) return;
  CString value = text;
  const BOOL accepted = pItem->OnAfterEdit(value);
  // A refused text is not stored; a row the hook removed gets no value and
  // names no notification.
  if (!accepted || !Owns(pItem) || value == pItem->GetViewValue()) return;
  ++m_nNotifyDepth;
  pItem->OnValueChanged(value);
  if (--m_nNotifyDepth == 0) m_removed.clear();
}

bool CXTPPropertyGrid::OpenInplaceList(CXTPPropertyGridItem* pItem) {
  if (m_pEditing) EndEditItem(TRUE);
  if (!m_pInplaceList) m_pInplaceList = std::make_unique<CXTPPropertyGridInplaceList>();
  pItem->EnsureVisible();
  CRect rect = pItem->GetValueRect();
  if (rect.IsRectEmpty()) return false;
  CXTPPropertyGridItemConstraints* constraints = pItem->GetConstraints();
  CRect client;
  m_pView->GetClientRect(&client);
  const int lines = std::min(constraints->GetCount(), pItem->GetDropDownItemCount());
  const int entryHeight = LineHeight() + kPropertyGridEditListEntryPadding;
  rect.top = rect.bottom;
  rect.bottom = rect.top + entryHeight * lines + 2;
  // A list that would leave the view opens above the row.
  if (rect.bottom > client.bottom) rect.OffsetRect(0, -(rect.Height() + pItem->GetValueRect().Height()));
  CXTPPropertyGridInplaceList* list = m_pInplaceList.get();
  list->m_pGrid = this;
  constexpr DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS;
  if (!list->Create(style, rect, m_pView.get(), kPropertyGridEditListId)) return false;
  list->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_pPaintManager->GetTextFont()), FALSE);
  list->SetItemHeight(0, static_cast<UINT>(entryHeight));
  for (int i = 0; i < constraints->GetCount(); ++i) list->AddString(constraints->GetAt(i));
  list->m_pItem = pItem;
  list->SetCurSel(constraints->FindConstraint(pItem->GetViewValue()));
  m_pEditing = pItem;
  list->SetFocus();
  return true;
}

void CXTPPropertyGrid::EndInplaceList(bool bCommit) {
  CXTPPropertyGridInplaceList* list = m_pInplaceList.get();
  if (m_bEnding || !list || !list->m_hWnd || !m_pEditing) return;
  m_bEnding = true;
  CXTPPropertyGridItem* item = std::exchange(m_pEditing, nullptr);
  const int chosen = list->GetCurSel();
  CString text;
  if (chosen >= 0) list->GetText(chosen, text);
  const bool hadFocus = ::GetFocus() == list->m_hWnd;
  list->m_pItem = nullptr;
  list->DestroyWindow();
  m_bEnding = false;
  if (hadFocus && m_pView && m_pView->m_hWnd) m_pView->SetFocus();
  Refresh();
  if (bCommit && chosen >= 0)
    Commit(item, text);
  else if (Owns(item))
    item->OnCancelEdit();
}
