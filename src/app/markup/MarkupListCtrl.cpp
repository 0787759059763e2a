// The markup list and combo boxes of MarkupListCtrl.h; what both do is in
// the helpers below, each control adds its own messages.
#include "src/app/markup/MarkupListCtrl.h"

#include <algorithm>

#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

namespace {

// The cast is unchecked: the data word must hold an SMarkupItem made with new, or 0. A word of 0
// gives null, which the helpers below test for.
SMarkupItem* MarkupListRecord(ULONG_PTR data) { return reinterpret_cast<SMarkupItem*>(data); }

void MarkupListDraw(const DRAWITEMSTRUCT& draw) {
  // An item number of -1 (an empty box that has the focus) turns negative through the cast and
  // draws nothing.
  if (static_cast<int>(draw.itemID) < 0 || !(draw.itemAction & (ODA_DRAWENTIRE | ODA_SELECT | ODA_FOCUS))) return;
  const SMarkupItem* item = MarkupListRecord(draw.itemData);
  if (!item || !item->pElement) return;
  if (draw.itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    HBRUSH brush = CreateSolidBrush(GetSysColor((draw.itemState & ODS_SELECTED) ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    FillRect(draw.hDC, &draw.rcItem, brush);
    DeleteObject(brush);
    XTPMarkupRenderElement(item->pElement, draw.hDC, &draw.rcItem);
  }
  // DrawFocusRect inverts pixels, so a second call at the same place takes the rectangle away
  // again. That is why a pure focus change needs no new background or markup.
  if (draw.itemAction & ODA_FOCUS) {
    // Black on white gives the inverted pattern the same colours whatever the DC had; the DC's own
    // colours go back afterwards.
    const COLORREF text = SetTextColor(draw.hDC, RGB(0, 0, 0));
    const COLORREF back = SetBkColor(draw.hDC, RGB(0xFF, 0xFF, 0xFF));
    DrawFocusRect(draw.hDC, &draw.rcItem);
    SetTextColor(draw.hDC, text);
    SetBkColor(draw.hDC, back);
  }
}

// The height the element wants in the control's client area; 0 without one.
UINT MarkupListHeight(const SMarkupItem* item, HWND control) {
  if (!item || !item->pElement) return 0;
  RECT client{};
  GetClientRect(control, &client);
  const CSize wanted = XTPMarkupMeasureElement(item->pElement, client.right - client.left, client.bottom - client.top);
  // At least 1, because callers read 0 as "no element": a measured height of 0 becomes 1, and 23
  // stays 23.
  return UINT(std::max<LONG>(wanted.cy, 1));
}

void MarkupListMeasure(MEASUREITEMSTRUCT& measure, HWND control) {
  // Without an element, itemHeight keeps the value it came in with.
  if (const UINT height = MarkupListHeight(MarkupListRecord(measure.itemData), control)) measure.itemHeight = height;
}

int MarkupListCompare(const COMPAREITEMSTRUCT& compare) {
  const SMarkupItem* a = MarkupListRecord(compare.itemData1);
  const SMarkupItem* b = MarkupListRecord(compare.itemData2);
  // A missing record sorts before a present one, and two missing ones are equal.
  if (!a || !b) return a ? 1 : (b ? -1 : 0);
  // One empty sort text is enough to compare the markup of both: "10" against "" ignores the "10".
  const int order = !a->strSortText.IsEmpty() && !b->strSortText.IsEmpty() ? a->strSortText.Collate(b->strSortText)
                                                                          : a->strMarkup.Collate(b->strMarkup);
  // Collate promises only a sign; the owner-draw comparison answers with -1, 0 or 1.
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

void MarkupListFree(ULONG_PTR data) {
  SMarkupItem* item = MarkupListRecord(data);
  if (!item) return;
  // The record holds a plain pointer, so delete alone would leave the element behind.
  XTPMarkupReleaseElement(item->pElement);
  delete item;
}

// Every item with an element measured again for the client area now.
void MarkupListRemeasure(HWND control, UINT getCount, UINT getData, UINT setHeight) {
  const LRESULT count = SendMessageW(control, getCount, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const SMarkupItem* item = MarkupListRecord(ULONG_PTR(SendMessageW(control, getData, WPARAM(i), 0)));
    if (const UINT height = MarkupListHeight(item, control)) SendMessageW(control, setHeight, WPARAM(i), height);
  }
}

}  // namespace

SMarkupItem* MarkupItemCreate(CXTPMarkupContext* pContext, const CString& strMarkup, const CString& strSortText) {
  auto* item = new SMarkupItem;
  item->pContext = pContext;
  item->strMarkup = strMarkup;
  item->strSortText = strSortText;
  // Without a context the element stays null; the record can still be added and sorted by its
  // texts.
  if (pContext) item->pElement = pContext->Parse(strMarkup);
  return item;
}

BEGIN_MESSAGE_MAP(CMarkupListCtrl, CXTPListBox)
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

void CMarkupListCtrl::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) { MarkupListDraw(*lpDrawItemStruct); }

void CMarkupListCtrl::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
  MarkupListMeasure(*lpMeasureItemStruct, m_hWnd);
}

int CMarkupListCtrl::CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct) {
  return MarkupListCompare(*lpCompareItemStruct);
}

void CMarkupListCtrl::DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct) {
  MarkupListFree(lpDeleteItemStruct->itemData);
  CXTPListBox::DeleteItem(lpDeleteItemStruct);
}

void CMarkupListCtrl::UpdateItem(SMarkupItem* pItem) {
  const int count = GetCount();
  for (int i = 0; i < count; ++i) {
    // Records are matched by address, not by text, and the search ends at the first match.
    if (MarkupListRecord(GetItemData(i)) != pItem) continue;
    if (const UINT height = MarkupListHeight(pItem, m_hWnd)) SetItemHeight(i, height);
    break;
  }
  Invalidate(FALSE);
}

void CMarkupListCtrl::OnSize(UINT nType, int cx, int cy) {
  CXTPListBox::OnSize(nType, cx, cy);
  // A new width wraps the texts differently, so the stored heights are out of date after each size
  // change.
  MarkupListRemeasure(m_hWnd, LB_GETCOUNT, LB_GETITEMDATA, LB_SETITEMHEIGHT);
}

void CMarkupListCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
  // The click goes to the window's default procedure and so passes by CXTPListBox's own handler.
  DefWindowProc(WM_LBUTTONDOWN, nFlags, MAKELPARAM(point.x, point.y));
}

BEGIN_MESSAGE_MAP(CMarkupComboCtrl, CXTPComboBox)
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

void CMarkupComboCtrl::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) { MarkupListDraw(*lpDrawItemStruct); }

void CMarkupComboCtrl::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
  MarkupListMeasure(*lpMeasureItemStruct, m_hWnd);
}

int CMarkupComboCtrl::CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct) {
  return MarkupListCompare(*lpCompareItemStruct);
}

void CMarkupComboCtrl::DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct) {
  // The data word would point at the freed record. The item may already be
  // out of the list, its index then another item's: only the record's own
  // word is cleared.
  const int index = static_cast<int>(lpDeleteItemStruct->itemID);
  if (m_hWnd && index >= 0 && index < GetCount() && GetItemData(index) == lpDeleteItemStruct->itemData)
    SendMessage(CB_SETITEMDATA, WPARAM(index), 0);
  MarkupListFree(lpDeleteItemStruct->itemData);
  CXTPComboBox::DeleteItem(lpDeleteItemStruct);
}

void CMarkupComboCtrl::OnSize(UINT nType, int cx, int cy) {
  CXTPComboBox::OnSize(nType, cx, cy);
  // Indexes start at 0, so the height of the combo's selection field, which has index -1, is left
  // alone.
  MarkupListRemeasure(m_hWnd, CB_GETCOUNT, CB_GETITEMDATA, CB_SETITEMHEIGHT);
}

void CMarkupComboCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
  DefWindowProc(WM_LBUTTONDOWN, nFlags, MAKELPARAM(point.x, point.y));
}
