// CListBox and CCheckListBox: each member is the list box's message; the
// owner-draw overrides are reached through reflection (OnChildNotify).
#include <algorithm>

#include "controls/ListControls.h"
#include "controls/OwnerDrawReflection.h"
#include "gdi/AfxGdi.h"
#include "ui/AfxCtrls.h"

using plat::ui::controls::ListBoxOf;

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  plat::ui::controls::RegisterListBoxClass();
  if (!CWnd::Create(u"LISTBOX", nullptr, dwStyle, rect, pParentWnd, nID)) return FALSE;
  plat::ui::controls::ListBoxMeasureAgain(m_hWnd);
  return TRUE;
}

namespace {
LRESULT ListBoxMembersSend(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
  return ::SendMessageW(hwnd, msg, wParam, lParam);
}
int ListBoxMembersInt(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
  return static_cast<int>(ListBoxMembersSend(hwnd, msg, wParam, lParam));
}
LPARAM ListBoxMembersText(LPCWSTR text) { return reinterpret_cast<LPARAM>(text); }
WPARAM ListBoxMembersIndex(int index) { return static_cast<WPARAM>(index); }
}  // namespace

int CListBox::GetCount() const { return ListBoxMembersInt(m_hWnd, LB_GETCOUNT); }
int CListBox::AddString(LPCWSTR lpszItem) { return ListBoxMembersInt(m_hWnd, LB_ADDSTRING, 0, ListBoxMembersText(lpszItem)); }
int CListBox::InsertString(int nIndex, LPCWSTR lpszItem) {
  return ListBoxMembersInt(m_hWnd, LB_INSERTSTRING, ListBoxMembersIndex(nIndex), ListBoxMembersText(lpszItem));
}
int CListBox::DeleteString(UINT nIndex) { return ListBoxMembersInt(m_hWnd, LB_DELETESTRING, nIndex); }
void CListBox::ResetContent() { ListBoxMembersSend(m_hWnd, LB_RESETCONTENT); }
int CListBox::GetCurSel() const { return ListBoxMembersInt(m_hWnd, LB_GETCURSEL); }
int CListBox::SetCurSel(int nSelect) { return ListBoxMembersInt(m_hWnd, LB_SETCURSEL, ListBoxMembersIndex(nSelect)); }
int CListBox::GetSel(int nIndex) const { return ListBoxMembersInt(m_hWnd, LB_GETSEL, ListBoxMembersIndex(nIndex)); }
int CListBox::SetSel(int nIndex, BOOL bSelect) { return ListBoxMembersInt(m_hWnd, LB_SETSEL, bSelect, nIndex); }
int CListBox::GetSelCount() const { return ListBoxMembersInt(m_hWnd, LB_GETSELCOUNT); }
int CListBox::GetSelItems(int nMaxItems, int* rgIndex) const {
  return ListBoxMembersInt(m_hWnd, LB_GETSELITEMS, ListBoxMembersIndex(nMaxItems), reinterpret_cast<LPARAM>(rgIndex));
}
int CListBox::SelectString(int nStartAfter, LPCWSTR lpszItem) {
  return ListBoxMembersInt(m_hWnd, LB_SELECTSTRING, ListBoxMembersIndex(nStartAfter), ListBoxMembersText(lpszItem));
}
int CListBox::GetCaretIndex() const { return ListBoxMembersInt(m_hWnd, LB_GETCARETINDEX); }
int CListBox::SetCaretIndex(int nIndex, BOOL bScroll) {
  return ListBoxMembersInt(m_hWnd, LB_SETCARETINDEX, ListBoxMembersIndex(nIndex), bScroll);
}
int CListBox::GetText(int nIndex, LPWSTR lpszBuffer) const {
  return ListBoxMembersInt(m_hWnd, LB_GETTEXT, ListBoxMembersIndex(nIndex), reinterpret_cast<LPARAM>(lpszBuffer));
}
void CListBox::GetText(int nIndex, CString& rString) const {
  const int length = GetTextLen(nIndex);
  if (length == LB_ERR) {
    rString.Empty();
    return;
  }
  std::u16string buffer(static_cast<size_t>(length) + 1, u'\0');
  GetText(nIndex, buffer.data());
  rString = buffer.c_str();
}
int CListBox::GetTextLen(int nIndex) const { return ListBoxMembersInt(m_hWnd, LB_GETTEXTLEN, ListBoxMembersIndex(nIndex)); }
int CListBox::FindString(int nStartAfter, LPCWSTR lpszItem) const {
  return ListBoxMembersInt(m_hWnd, LB_FINDSTRING, ListBoxMembersIndex(nStartAfter), ListBoxMembersText(lpszItem));
}
int CListBox::FindStringExact(int nIndexStart, LPCWSTR lpszFind) const {
  return ListBoxMembersInt(m_hWnd, LB_FINDSTRINGEXACT, ListBoxMembersIndex(nIndexStart), ListBoxMembersText(lpszFind));
}
DWORD_PTR CListBox::GetItemData(int nIndex) const {
  return static_cast<DWORD_PTR>(ListBoxMembersSend(m_hWnd, LB_GETITEMDATA, ListBoxMembersIndex(nIndex)));
}
int CListBox::SetItemData(int nIndex, DWORD_PTR dwItemData) {
  return ListBoxMembersInt(m_hWnd, LB_SETITEMDATA, ListBoxMembersIndex(nIndex), static_cast<LPARAM>(dwItemData));
}
void* CListBox::GetItemDataPtr(int nIndex) const { return reinterpret_cast<void*>(GetItemData(nIndex)); }
int CListBox::SetItemDataPtr(int nIndex, void* pData) { return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pData)); }
int CListBox::GetTopIndex() const { return ListBoxMembersInt(m_hWnd, LB_GETTOPINDEX); }
int CListBox::SetTopIndex(int nIndex) { return ListBoxMembersInt(m_hWnd, LB_SETTOPINDEX, ListBoxMembersIndex(nIndex)); }
int CListBox::GetItemHeight(int nIndex) const {
  return ListBoxMembersInt(m_hWnd, LB_GETITEMHEIGHT, ListBoxMembersIndex(nIndex));
}
int CListBox::SetItemHeight(int nIndex, UINT cyItemHeight) {
  return ListBoxMembersInt(m_hWnd, LB_SETITEMHEIGHT, ListBoxMembersIndex(nIndex), MAKELPARAM(cyItemHeight, 0));
}
int CListBox::GetItemRect(int nIndex, LPRECT lpRect) const {
  return ListBoxMembersInt(m_hWnd, LB_GETITEMRECT, ListBoxMembersIndex(nIndex), reinterpret_cast<LPARAM>(lpRect));
}
UINT CListBox::ItemFromPoint(CPoint pt, BOOL& bOutside) const {
  const LRESULT hit = ListBoxMembersSend(m_hWnd, LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y));
  bOutside = HIWORD(hit) ? TRUE : FALSE;
  return LOWORD(hit);
}

void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
int CListBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CListBox::DeleteItem(LPDELETEITEMSTRUCT) {}

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (plat::ui::controls::ReflectOwnerDraw(*this, message, lParam, pResult)) return TRUE;
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// ---- CCheckListBox

CCheckListBox::CCheckListBox() = default;

BOOL CCheckListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  if (!CListBox::Create(dwStyle | LBS_HASSTRINGS, rect, pParentWnd, nID)) return FALSE;
  plat::ui::controls::SetListCheckStyle(m_hWnd, m_nStyle);
  return TRUE;
}

void CCheckListBox::SetCheckStyle(UINT nStyle) {
  if (nStyle != BS_CHECKBOX && nStyle != BS_AUTOCHECKBOX && nStyle != BS_3STATE && nStyle != BS_AUTO3STATE) return;
  m_nStyle = nStyle;
  if (m_hWnd) plat::ui::controls::SetListCheckStyle(m_hWnd, nStyle);
}

UINT CCheckListBox::GetCheckStyle() const { return m_nStyle; }

namespace {
plat::ui::controls::ListItem* CheckListItem(HWND hwnd, int index, UINT style) {
  auto state = ListBoxOf(hwnd);
  if (!state || !plat::ui::controls::ListValid(*state, index)) return nullptr;
  // A list taken over from elsewhere gets its check style with its first check.
  if (!state->checkStyle) plat::ui::controls::SetListCheckStyle(hwnd, style);
  return &state->items[static_cast<size_t>(index)];
}
}  // namespace

void CCheckListBox::SetCheck(int nIndex, int nCheck) {
  plat::ui::controls::ListItem* item = CheckListItem(m_hWnd, nIndex, m_nStyle);
  if (!item) return;
  const bool three = m_nStyle == BS_3STATE || m_nStyle == BS_AUTO3STATE;
  item->check = nCheck == BST_INDETERMINATE && !three ? BST_CHECKED : std::clamp(nCheck, 0, 2);
  plat::ui::controls::ControlViewChanged(m_hWnd, plat::ui::controls::ControlChange::ItemChanged, nIndex);
}

int CCheckListBox::GetCheck(int nIndex) const {
  const plat::ui::controls::ListItem* item = CheckListItem(m_hWnd, nIndex, m_nStyle);
  return item ? item->check : LB_ERR;
}

void CCheckListBox::Enable(int nIndex, BOOL bEnabled) {
  plat::ui::controls::ListItem* item = CheckListItem(m_hWnd, nIndex, m_nStyle);
  if (!item) return;
  item->enabled = bEnabled != FALSE;
  if (!item->enabled) item->selected = false;
  plat::ui::controls::ControlViewChanged(m_hWnd, plat::ui::controls::ControlChange::Selection);
}

BOOL CCheckListBox::IsEnabled(int nIndex) const {
  const plat::ui::controls::ListItem* item = CheckListItem(m_hWnd, nIndex, m_nStyle);
  return item && item->enabled ? TRUE : FALSE;
}

void CCheckListBox::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  CDC dc;
  dc.Attach(lpDrawItemStruct->hDC);
  const CRect item(lpDrawItemStruct->rcItem);
  const bool selected = (lpDrawItemStruct->itemState & ODS_SELECTED) != 0;
  dc.FillSolidRect(item, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  // The box: a frame as high as the item less a margin, a filled mark when checked.
  const int side = std::max(item.Height() - 4, 4);
  const CRect box(item.left + 2, item.top + 2, item.left + 2 + side, item.top + 2 + side);
  dc.FillSolidRect(box, GetSysColor(COLOR_WINDOWTEXT));
  dc.FillSolidRect(CRect(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1), GetSysColor(COLOR_WINDOW));
  const int check = GetCheck(static_cast<int>(lpDrawItemStruct->itemID));
  if (check == BST_CHECKED || check == BST_INDETERMINATE)
    dc.FillSolidRect(CRect(box.left + 3, box.top + 3, box.right - 3, box.bottom - 3),
                     GetSysColor(check == BST_CHECKED ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  CString text;
  GetText(static_cast<int>(lpDrawItemStruct->itemID), text);
  CRect textRect(box.right + 4, item.top, item.right, item.bottom);
  ::SetBkMode(dc.m_hDC, TRANSPARENT);
  dc.SetTextColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  ::DrawTextW(dc.m_hDC, text.GetString(), text.GetLength(), &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (lpDrawItemStruct->itemState & ODS_FOCUS) dc.DrawFocusRect(&item);
  dc.Detach();
}
