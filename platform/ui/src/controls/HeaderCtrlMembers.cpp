// CHeaderCtrl (ui/HeaderCtrl.h), each member its message, and the toolkit's
// CXTPHeaderCtrl (ui/XTPHeaderCtrl.h) over it.
#include <algorithm>
#include <vector>

#include "controls/HeaderControl.h"
#include "ui/XTPHeaderCtrl.h"

namespace {
// Carries each CHeaderCtrl call to the header window as one HDM_ message, and builds the toolkit's
// column freezing, fitting and sort arrows on top of those messages and the window's HeaderState.
// With no window the send answers 0, so a call where 0 would read as a real index tests m_hWnd
// itself and answers -1. Fitting reads widths, frozen flags and the least width straight from the
// state, but writes widths back through SetItem, so the window procedure handles each change. Once
// auto size is on, each WM_SIZE runs the fit again after the base class has handled it.
LRESULT HeaderCtrlMembersSend(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
  return hwnd ? ::SendMessageW(hwnd, msg, wParam, lParam) : 0;
}
// SendMessageW returns only after the message is handled, so a pointer to a caller's local, such
// as hd in the loops below, stays valid for the whole call.
template <typename T>
LPARAM HeaderCtrlMembersPointer(T* p) {
  return reinterpret_cast<LPARAM>(p);
}
}  // namespace

BOOL CHeaderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  // The class has to exist before CWnd::Create names WC_HEADERW, or the window could not be
  // created.
  plat::ui::controls::RegisterHeaderClass();
  return CWnd::Create(WC_HEADERW, nullptr, dwStyle, rect, pParentWnd, nID);
}

int CHeaderCtrl::GetItemCount() const { return static_cast<int>(HeaderCtrlMembersSend(m_hWnd, HDM_GETITEMCOUNT)); }
int CHeaderCtrl::InsertItem(int nPos, HDITEMW* phdi) {
  // The answer is the new item's index, so no window has to give -1; a 0 would read as the first
  // item.
  return m_hWnd ? static_cast<int>(HeaderCtrlMembersSend(m_hWnd, HDM_INSERTITEMW, static_cast<WPARAM>(nPos),
                                                         HeaderCtrlMembersPointer(phdi)))
                : -1;
}
BOOL CHeaderCtrl::DeleteItem(int nPos) {
  return static_cast<BOOL>(HeaderCtrlMembersSend(m_hWnd, HDM_DELETEITEM, static_cast<WPARAM>(nPos)));
}
BOOL CHeaderCtrl::GetItem(int nPos, HDITEMW* pHeaderItem) const {
  return static_cast<BOOL>(
      HeaderCtrlMembersSend(m_hWnd, HDM_GETITEMW, static_cast<WPARAM>(nPos), HeaderCtrlMembersPointer(pHeaderItem)));
}
BOOL CHeaderCtrl::SetItem(int nPos, HDITEMW* pHeaderItem) {
  return static_cast<BOOL>(
      HeaderCtrlMembersSend(m_hWnd, HDM_SETITEMW, static_cast<WPARAM>(nPos), HeaderCtrlMembersPointer(pHeaderItem)));
}
BOOL CHeaderCtrl::GetItemRect(int nIndex, LPRECT lpRect) const {
  return static_cast<BOOL>(
      HeaderCtrlMembersSend(m_hWnd, HDM_GETITEMRECT, static_cast<WPARAM>(nIndex), HeaderCtrlMembersPointer(lpRect)));
}
BOOL CHeaderCtrl::Layout(HDLAYOUT* pHeaderLayout) {
  return static_cast<BOOL>(HeaderCtrlMembersSend(m_hWnd, HDM_LAYOUT, 0, HeaderCtrlMembersPointer(pHeaderLayout)));
}
int CHeaderCtrl::HitTest(LPHDHITTESTINFO pHeaderHitTestInfo) {
  return m_hWnd ? static_cast<int>(HeaderCtrlMembersSend(m_hWnd, HDM_HITTEST, 0, HeaderCtrlMembersPointer(pHeaderHitTestInfo)))
                : -1;
}
int CHeaderCtrl::OrderToIndex(int nOrder) const {
  return static_cast<int>(HeaderCtrlMembersSend(m_hWnd, HDM_ORDERTOINDEX, static_cast<WPARAM>(nOrder)));
}
BOOL CHeaderCtrl::GetOrderArray(int* piArray, int iCount) const {
  return static_cast<BOOL>(
      HeaderCtrlMembersSend(m_hWnd, HDM_GETORDERARRAY, static_cast<WPARAM>(iCount), HeaderCtrlMembersPointer(piArray)));
}
BOOL CHeaderCtrl::SetOrderArray(int iCount, int* piArray) {
  return static_cast<BOOL>(
      HeaderCtrlMembersSend(m_hWnd, HDM_SETORDERARRAY, static_cast<WPARAM>(iCount), HeaderCtrlMembersPointer(piArray)));
}
CImageList* CHeaderCtrl::SetImageList(CImageList* pImageList) {
  // Without a window the stored pointer stays as it was too, so GetImageList never names a list
  // the control was not sent.
  if (!m_hWnd) return nullptr;
  HeaderCtrlMembersSend(m_hWnd, HDM_SETIMAGELIST, 0,
                        reinterpret_cast<LPARAM>(pImageList ? pImageList->GetSafeHandle() : nullptr));
  // The message carries just the handle, so the CImageList object is remembered here and the
  // previous one handed back. Neither is deleted here.
  CImageList* before = m_imageList;
  m_imageList = pImageList;
  return before;
}
CImageList* CHeaderCtrl::GetImageList() const { return m_imageList; }

BOOL CXTPHeaderCtrl::FreezeColumn(int nCol) { return plat::ui::controls::HeaderSetFrozen(m_hWnd, nCol, true); }
BOOL CXTPHeaderCtrl::ThawColumn(int nCol) { return plat::ui::controls::HeaderSetFrozen(m_hWnd, nCol, false); }
void CXTPHeaderCtrl::ThawAllColumns() {
  for (int i = 0; i < GetItemCount(); ++i) ThawColumn(i);
}
BOOL CXTPHeaderCtrl::IsColFrozen(int nCol) const {
  // The bounds test comes before the indexing; a missing state or an index out of range reads as
  // not frozen.
  auto s = plat::ui::controls::HeaderOf(m_hWnd);
  return s && nCol >= 0 && nCol < static_cast<int>(s->items.size()) && s->items[static_cast<size_t>(nCol)].frozen;
}
void CXTPHeaderCtrl::SetMinSize(int nMinSize) { plat::ui::controls::HeaderSetMinWidth(m_hWnd, nMinSize); }
void CXTPHeaderCtrl::EnableAutoSize(BOOL bEnable) {
  m_bAutoSize = bEnable;
  // Turning it on fits at once instead of waiting for the next WM_SIZE; turning it off leaves the
  // widths as they are.
  if (bEnable) ResizeColumnsToFit();
}

// Shares the client width left by the frozen items among the others in proportion to their present
// widths. With 400 wide, 100 frozen and loose widths 50, 100 and 50, room is 300 and loose 200,
// giving 75, 150 and 75.
void CXTPHeaderCtrl::ResizeColumnsToFit() {
  auto s = plat::ui::controls::HeaderOf(m_hWnd);
  if (!s) return;
  CRect client;
  GetClientRect(&client);
  int fixed = 0, loose = 0;
  std::vector<int> free;
  for (int i = 0; i < static_cast<int>(s->items.size()); ++i) {
    const auto& item = s->items[static_cast<size_t>(i)];
    if (item.frozen) fixed += item.width;
    else loose += item.width, free.push_back(i);
  }
  const int room = std::max(client.Width() - fixed, 0);
  // Also keeps the division below from dividing by zero when the loose items all have width 0.
  if (free.empty() || loose <= 0) return;
  int given = 0;
  for (size_t k = 0; k < free.size(); ++k) {
    // loose stays the total of the old widths, so each item's old width must be read before its
    // own SetItem replaces it.
    const int before = s->items[static_cast<size_t>(free[k])].width;
    // The last takes what rounding left, so the items fill the header.
    int width = k + 1 == free.size() ? room - given : static_cast<int>(static_cast<long long>(room) * before / loose);
    // This applies to the last item too and lifts a negative remainder. Room 100, a least width of
    // 40 and three items of 30 give 40, 40 and 40, which is 120 in all.
    width = std::max(width, s->minWidth);
    given += width;
    HDITEMW hd{};
    hd.mask = HDI_WIDTH;
    hd.cxy = width;
    SetItem(free[k], &hd);
  }
}

// Clears both arrows on each item and sets one on iSortCol, so at most one column shows an arrow;
// an index that matches no item, such as -1, removes them all.
void CXTPHeaderCtrl::SetSortImage(int iSortCol, BOOL bSortAsc) {
  for (int i = 0; i < GetItemCount(); ++i) {
    HDITEMW hd{};
    hd.mask = HDI_FORMAT;
    // The present format is read first so that alignment and the other format bits survive the
    // write.
    if (!GetItem(i, &hd)) continue;
    hd.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (i == iSortCol) hd.fmt |= bSortAsc ? HDF_SORTUP : HDF_SORTDOWN;
    SetItem(i, &hd);
  }
}

// Answers the index of the first item with an arrow, not its place on the screen. With no arrow it
// answers -1 and leaves *pbSortAsc untouched.
int CXTPHeaderCtrl::GetSortedCol(BOOL* pbSortAsc) const {
  for (int i = 0; i < GetItemCount(); ++i) {
    HDITEMW hd{};
    hd.mask = HDI_FORMAT;
    if (!GetItem(i, &hd) || !(hd.fmt & (HDF_SORTUP | HDF_SORTDOWN))) continue;
    if (pbSortAsc) *pbSortAsc = (hd.fmt & HDF_SORTUP) != 0;
    return i;
  }
  return -1;
}

LRESULT CXTPHeaderCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The base class handles WM_SIZE before the fit sends its own messages, and its answer is
  // returned unchanged.
  const LRESULT answer = CHeaderCtrl::WindowProc(message, wParam, lParam);
  if (message == WM_SIZE && m_bAutoSize) ResizeColumnsToFit();
  return answer;
}
