// The property grid's view (ui/XTPPropertyGrid.h): the shown rows' places
// and scrolling, the mouse and keys, and painting only the rows in the
// window through the paint manager, whose default drawing is here too.
#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "ui/XTPDrawHelpers.h"
#include "ui/XTPPropertyGrid.h"

namespace {

// Equal to the button width in PropertyGridNumbers.cpp, which places the spin button and slider
// left of these buttons. If only one of them changes, controls and buttons overlap or leave a gap.
constexpr int kPropertyGridViewButtonWidth = 15;
// Width of the left margin and of one indent step. Expand signs are centred in it, 7 pixels from
// its edge.
constexpr int kPropertyGridViewIndent = 14;
constexpr int kPropertyGridViewTextPadding = 3;
// How near the divider a press takes it.
constexpr int kPropertyGridViewDividerReach = 2;
// Shared by measuring and drawing in DrawItemText, so the stored width fits the text as it is
// drawn.
constexpr UINT kPropertyGridViewLine = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;

// Every paint manager's fonts measure apart.
std::atomic<int> g_propertyGridViewFontGenerations{0};

}  // namespace

CXTPPropertyGridView::CXTPPropertyGridView() = default;
CXTPPropertyGridView::~CXTPPropertyGridView() = default;

CXTPPropertyGridItem* CXTPPropertyGridView::GetItem(int nIndex) const {
  return nIndex >= 0 && nIndex < GetCount() ? m_rows[static_cast<size_t>(nIndex)] : nullptr;
}

// Compares addresses without reading the row, so a null pointer is fine and gives -1, as does a
// row that is not shown.
int CXTPPropertyGridView::IndexOf(const CXTPPropertyGridItem* pItem) const {
  const auto it = std::find(m_rows.begin(), m_rows.end(), pItem);
  return it == m_rows.end() ? -1 : static_cast<int>(it - m_rows.begin());
}

int CXTPPropertyGridView::RowHeight(const CXTPPropertyGridItem* pItem) const {
  const int line = m_pGrid->GetItemHeight();
  // A row's own height wins over its line count. Otherwise each line after the first adds the item
  // height less 4: with a height of 20, three lines take 20 + 16 * 2 = 52.
  if (pItem->GetHeight() > 0) return pItem->GetHeight();
  if (m_pGrid->IsVariableItemsHeight() && pItem->GetMultiLinesCount() > 1)
    return line + (line - 4) * (pItem->GetMultiLinesCount() - 1);
  return line;
}

// Measured from the top row, which is at 0. The index must not lie above the top row or past the
// end: for a row scrolled off above, the loop does not run and the result is 0 as well.
int CXTPPropertyGridView::RowTop(int nIndex) const {
  int top = 0;
  for (int i = m_nTopRow; i < nIndex; ++i) top += RowHeight(m_rows[static_cast<size_t>(i)]);
  return top;
}

// Counts only rows that fit whole: rows of 30 in a window 100 high give 3, as the fourth would end
// at 120. The result is at least 1, even when the first row is taller than the window.
int CXTPPropertyGridView::VisibleRows() const {
  CRect client;
  if (m_hWnd) GetClientRect(&client);
  int rows = 0;
  for (int i = m_nTopRow, y = 0; i < GetCount(); ++i, ++rows) {
    y += RowHeight(m_rows[static_cast<size_t>(i)]);
    if (y > client.Height()) break;
  }
  return std::max(rows, 1);
}

// Walks up from the row for as long as the rows above still fit, so that it ends up last in the
// window. With rows of 30 and a height of 100, row 15 gives 13, as row 12 would bring the sum to
// 120. A row taller than the window becomes the top itself. The index must be valid.
int CXTPPropertyGridView::TopRowShowing(int nIndex) const {
  CRect client;
  if (m_hWnd) GetClientRect(&client);
  int top = nIndex;
  for (int i = nIndex - 1, y = RowHeight(m_rows[static_cast<size_t>(nIndex)]); i >= 0; --i) {
    y += RowHeight(m_rows[static_cast<size_t>(i)]);
    if (y > client.Height()) break;
    top = i;
  }
  return top;
}

void CXTPPropertyGridView::UpdateScrollBar() {
  // During an update the rows may not match the grid yet, so neither the bar nor the top row is
  // adjusted.
  if (!m_hWnd || m_pGrid->IsUpdating()) return;
  CRect client;
  GetClientRect(&client);
  // The last page: as many rows from the end as fit.
  int fit = 0;
  for (int i = GetCount() - 1, y = 0; i >= 0; --i, ++fit) {
    y += RowHeight(m_rows[static_cast<size_t>(i)]);
    if (y > client.Height()) break;
  }
  const int maxTop = std::max(GetCount() - fit, 0);
  // Keeps the last page full and pulls the top row back after rows have gone. With 20 rows of 30
  // in a window 100 high, 3 fit and the top row can be at most 17.
  m_nTopRow = std::clamp(m_nTopRow, 0, maxTop);
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMax = std::max(GetCount() - 1, 0);
  // Windows lets the thumb go to nMax - nPage + 1. In the example above that is 19 - 3 + 1 = 17,
  // the same limit as maxTop. An empty grid gets a page of 1, which covers its whole range.
  si.nPage = static_cast<UINT>(GetCount() == 0 ? 1 : GetCount() - maxTop);
  si.nPos = m_nTopRow;
  ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
}

void CXTPPropertyGridView::SetTopIndex(int nIndex) {
  if (nIndex == m_nTopRow) return;
  // The editor stands over the row's old place, so it is ended before the rows move.
  if (m_pGrid->m_pEditing) m_pGrid->EndEditItem(TRUE);
  // Only the lower bound is applied here; UpdateScrollBar limits the other end. The selected row's
  // controls are placed after that, because their rectangles are worked out from the final top
  // row.
  m_nTopRow = std::max(nIndex, 0);
  UpdateScrollBar();
  m_pGrid->PlaceSelectedControls();
  if (m_hWnd) Invalidate(FALSE);
}

// Adds up heights from the top row until the point's y falls inside a row; x plays no part. The
// space below the last row gives nullptr.
CXTPPropertyGridItem* CXTPPropertyGridView::ItemFromPoint(CPoint point) const {
  CRect client;
  GetClientRect(&client);
  for (int i = m_nTopRow, y = 0; i < GetCount() && y < client.bottom; ++i) {
    const int h = RowHeight(m_rows[static_cast<size_t>(i)]);
    if (point.y >= y && point.y < y + h) return m_rows[static_cast<size_t>(i)];
    y += h;
  }
  return nullptr;
}

// The place of the rightmost button. Callers step left from it for the others. In a cell narrower
// than a button, the left edge stops at the cell's own.
CRect CXTPPropertyGridView::ButtonRect(const CRect& rcValue) const {
  return CRect(std::max(rcValue.right - kPropertyGridViewButtonWidth, rcValue.left), rcValue.top, rcValue.right,
               rcValue.bottom);
}

// ---- input
bool CXTPPropertyGridView::IsOverDivider(CPoint point) const {
  // With the divider at 100, x from 98 to 102 counts. Category rows are left out because they are
  // painted across the divider, without a line to take hold of.
  if (!m_pGrid->GetVariableSplitterPos() || std::abs(point.x - m_nDivider) > kPropertyGridViewDividerReach) return false;
  const CXTPPropertyGridItem* item = ItemFromPoint(point);
  return item && !item->IsCategory();
}

void CXTPPropertyGridView::MoveDivider(int x) {
  CRect grid;
  m_pGrid->GetClientRect(&grid);
  if (grid.Width() <= 0) return;
  // The divider is handed over as a share of the grid's width, not in pixels: 60 in a grid 240
  // wide is 0.25. The early return above keeps the division from a zero width.
  m_pGrid->SetViewDivider(static_cast<double>(x) / grid.Width());
}

LRESULT CXTPPropertyGridView::OnMouse(UINT message, WPARAM wParam, CPoint point) {
  if (message == WM_LBUTTONDBLCLK) {
    CXTPPropertyGridItem* item = ItemFromPoint(point);
    // The first press of a double click has already gone through the selection below, so a row
    // that is still not selected did not take it and gets no double click.
    if (item && item->IsSelected()) item->OnLButtonDblClk(static_cast<UINT>(wParam), point);
    return 0;
  }
  // The focus first: an open editor commits, and its owner may reload the
  // rows under the pointer.
  SetFocus();
  // Tested before the rows, so that taking the divider does not change the selection. The capture
  // keeps mouse moves coming when the pointer leaves the view.
  if (IsOverDivider(point)) {
    m_bDraggingDivider = true;
    ::SetCapture(m_hWnd);
    return 0;
  }
  CXTPPropertyGridItem* item = ItemFromPoint(point);
  if (!item) return 0;
  // Read before Select changes it; the last step needs to know whether this press was the one that
  // selected the row.
  const bool wasSelected = item->IsSelected();
  item->Select();
  // Selecting can run the owner's code, which may remove the row or move the selection. Ownership
  // is checked first, before anything is read from the row.
  if (!m_pGrid->Owns(item) || !item->IsSelected()) return 0;
  const CRect value = item->GetValueRect();
  // A press outside the value cell does not start editing. For a row with children, one far enough
  // left works the expand sign; a category with indent 0 reacts to x below 14.
  if (item->IsCategory() || !value.PtInRect(point)) {
    // The expand sign left of the caption opens and closes the row.
    if (item->HasChilds() && point.x < (item->GetIndent() + 1) * kPropertyGridViewIndent) {
      if (item->IsExpanded())
        item->Collapse();
      else
        item->Expand();
    }
    return 0;
  }
  CXTPPropertyGridInplaceButtons* buttons = item->GetInplaceButtons();
  CRect button = ButtonRect(value);
  // Goes from the last button leftwards, as DrawItem paints them. If the cell ends at 200, the
  // last button covers 185 to 200 and the one before it 170 to 185.
  for (int i = buttons->GetCount() - 1; i >= 0; --i) {
    if (button.PtInRect(point)) {
      if (!item->GetReadOnly()) item->OnInplaceButtonDown(buttons->GetAt(i));
      return 0;
    }
    button.OffsetRect(-kPropertyGridViewButtonWidth, 0);
  }
  // A row whose constraint edit is on is only selected by the first press, and the next one opens
  // the editor. Other rows open it at once.
  if (wasSelected || !item->GetConstraintEdit()) m_pGrid->EditSelectedItem();
  return 0;
}

LRESULT CXTPPropertyGridView::OnKey(UINT nChar) {
  CXTPPropertyGridItem* selected = m_pGrid->GetSelectedItem();
  // The row sees the key first, and a nonzero answer keeps the view from acting on it.
  if (selected && selected->OnKeyDown(nChar)) return 0;
  const int index = IndexOf(selected);
  switch (nChar) {
    case VK_DOWN:
    case VK_UP: {
      // With no shown row selected, either arrow goes to the first row. A step past either end
      // gives nullptr from GetItem, and the selection stays.
      CXTPPropertyGridItem* next = GetItem(index < 0 ? 0 : index + (nChar == VK_DOWN ? 1 : -1));
      if (next) next->Select();
      return 0;
    }
    case VK_HOME:
    case VK_END:
      if (CXTPPropertyGridItem* next = GetItem(nChar == VK_HOME ? 0 : GetCount() - 1)) next->Select();
      return 0;
    case VK_RIGHT:
    case VK_LEFT:
      if (selected && selected->HasChilds()) {
        if (nChar == VK_RIGHT)
          selected->Expand();
        else
          selected->Collapse();
      }
      return 0;
    case VK_RETURN:
    case VK_F2:
      // A category has no value to edit, so Enter and F2 open or close it instead.
      if (selected && selected->IsCategory()) {
        if (selected->IsExpanded())
          selected->Collapse();
        else
          selected->Expand();
        return 0;
      }
      m_pGrid->EditSelectedItem();
      return 0;
    case VK_F4:
      // The drop-down opens as if its button were pressed.
      if (selected && !selected->GetReadOnly())
        if (CXTPPropertyGridInplaceButton* b = selected->GetInplaceButtons()->Find(XTP_ID_PROPERTYGRID_COMBOBUTTON))
          selected->OnInplaceButtonDown(b);
      return 0;
    default:
      return 0;
  }
}

LRESULT CXTPPropertyGridView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      CPaintDC dc(this);
      Paint(&dc);
      return 0;
    }
    case WM_ERASEBKGND:
      // Paint fills the whole client area itself; erasing first would only make it flicker.
      return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      return OnMouse(message, wParam, CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
    case WM_MOUSEMOVE:
      if (m_bDraggingDivider) {
        // The pointer is captured: no WM_SETCURSOR comes while it drags.
        ::SetCursor(::LoadCursorW(nullptr, IDC_SIZEWE));
        MoveDivider(GET_X_LPARAM(lParam));
      }
      break;
    case WM_LBUTTONUP:
      if (m_bDraggingDivider) {
        MoveDivider(GET_X_LPARAM(lParam));
        // Cleared before the capture is released, since the release sends WM_CAPTURECHANGED. That
        // message also ends a drag when another window takes the capture and no button release
        // arrives here.
        m_bDraggingDivider = false;
        ::ReleaseCapture();
        return 0;
      }
      break;
    case WM_CAPTURECHANGED:
      m_bDraggingDivider = false;
      break;
    case WM_SETCURSOR: {
      // WM_SETCURSOR carries no position, so the pointer is asked for and turned into client
      // coordinates. Returning TRUE keeps the default handling from setting the arrow again.
      POINT at{};
      ::GetCursorPos(&at);
      ::ScreenToClient(m_hWnd, &at);
      if (LOWORD(lParam) != HTCLIENT || !IsOverDivider(CPoint(at.x, at.y))) break;
      ::SetCursor(::LoadCursorW(nullptr, IDC_SIZEWE));
      return TRUE;
    }
    case WM_KEYDOWN:
      return OnKey(static_cast<UINT>(wParam));
    case WM_GETDLGCODE:
      // Keeps a dialog from using the arrow keys to move between its controls, so that OnKey gets
      // them.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_MOUSEWHEEL:
      // One wheel notch is 120 and moves three rows: 120 lowers the top index by 3, and -240
      // raises it by 6.
      SetTopIndex(m_nTopRow - GET_WHEEL_DELTA_WPARAM(wParam) / 120 * 3);
      return 0;
    case WM_HSCROLL:
      // The handle tells OnInplaceScroll which control moved; it ignores a null handle or one that
      // is not the selected row's spin button or slider.
      m_pGrid->OnInplaceScroll(reinterpret_cast<HWND>(lParam), LOWORD(wParam));
      return 0;
    case WM_VSCROLL: {
      if (lParam) {
        // A row's spin button stepped.
        m_pGrid->OnInplaceScroll(reinterpret_cast<HWND>(lParam), LOWORD(wParam));
        return 0;
      }
      SCROLLINFO si{};
      si.cbSize = sizeof(si);
      // Asks for the track position as well, because the one in the message has only 16 bits. The
      // page is at least 1, so that paging moves.
      si.fMask = SIF_ALL;
      ::GetScrollInfo(m_hWnd, SB_VERT, &si);
      const int page = std::max(static_cast<int>(si.nPage), 1);
      switch (LOWORD(wParam)) {
        case SB_LINEDOWN: SetTopIndex(m_nTopRow + 1); break;
        case SB_LINEUP: SetTopIndex(m_nTopRow - 1); break;
        case SB_PAGEDOWN: SetTopIndex(m_nTopRow + page); break;
        case SB_PAGEUP: SetTopIndex(m_nTopRow - page); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: SetTopIndex(si.nTrackPos); break;
        default: break;
      }
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // Repaints on either change of focus, then lets the base class handle the message too.
      Invalidate(FALSE);
      break;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// ---- painting
void CXTPPropertyGridView::Paint(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  CXTPPropertyGridPaintManager* paint = m_pGrid->GetPaintManager();
  // The background comes first, even during an update. The row drawing relies on it and skips its
  // own fill where its colour is the same.
  paint->FillPropertyGridView(pDC, client);
  // An open update may have rows that are not in the view yet.
  if (m_pGrid->IsUpdating()) return;
  // The rows draw in the text font; a category puts it back after its own.
  HGDIOBJ old = ::SelectObject(*pDC, paint->GetTextFont());
  int y = 0;
  // Starts at the top row and stops at the bottom edge, so the cost depends on the rows in the
  // window and not on the size of the grid. A row cut off by the edge is still painted.
  for (int i = m_nTopRow; i < GetCount() && y < client.bottom; ++i) {
    CXTPPropertyGridItem* item = m_rows[static_cast<size_t>(i)];
    const CRect row(client.left, y, client.right, y + RowHeight(item));
    if (item->IsCategory())
      paint->DrawCategory(pDC, static_cast<CXTPPropertyGridItemCategory*>(item), row);
    else
      paint->DrawItem(pDC, item, row, m_nDivider);
    y = row.bottom;
  }
  ::SelectObject(*pDC, old);
}

// Each manager takes a new number, so a text width stored in a row by one manager is measured
// afresh by another, even if both use the same font handle.
CXTPPropertyGridPaintManager::CXTPPropertyGridPaintManager(CXTPPropertyGrid* pGrid)
    : m_pGrid(pGrid), m_nFontGeneration(++g_propertyGridViewFontGenerations) {}
CXTPPropertyGridPaintManager::~CXTPPropertyGridPaintManager() = default;

void CXTPPropertyGridPaintManager::RefreshMetrics() {}

HFONT CXTPPropertyGridPaintManager::GetTextFont() const {
  return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

HFONT CXTPPropertyGridPaintManager::GetBoldFont() const {
  // Made on first use from the text font, then kept in the member, which is why a const method has
  // to cast. If it cannot be created, the text font stands in.
  if (!m_fontBold.m_hObject) {
    LOGFONTW lf{};
    ::GetObjectW(GetTextFont(), sizeof(lf), &lf);
    lf.lfWeight = FW_BOLD;
    const_cast<CFont&>(m_fontBold).CreateFontIndirect(&lf);
  }
  return m_fontBold.m_hObject ? static_cast<HFONT>(m_fontBold.m_hObject) : GetTextFont();
}

void CXTPPropertyGridPaintManager::DrawItemText(CDC* pDC, CXTPPropertyGridItem* pItem, BOOL bValue,
                                                const CString& text, CRect rc, HFONT hFont) {
  CXTPPropertyGridItem::TextExtent& extent = bValue ? pItem->m_valueExtent : pItem->m_captionExtent;
  HGDIOBJ old = ::SelectObject(*pDC, hFont);
  // The width is stored in the row, one for the caption and one for the value, and measured again
  // only when the manager, the font or the text differs. Repeated painting thus skips the
  // measuring.
  if (extent.nFontGeneration != m_nFontGeneration || extent.hFont != hFont || extent.strText != text) {
    CRect measured(0, 0, 0, 0);
    ::DrawTextW(*pDC, text, text.GetLength(), &measured, DT_CALCRECT | kPropertyGridViewLine);
    extent.strText = text;
    extent.cx = measured.Width();
    extent.nFontGeneration = m_nFontGeneration;
    extent.hFont = hFont;
  }
  // The ellipsis is asked for only when the text is too wide: a stored width of 80 in a cell of 60
  // is cut, in a cell of 90 it is drawn plainly.
  const UINT cut = extent.cx > rc.Width() ? DT_END_ELLIPSIS : 0;
  ::DrawTextW(*pDC, text, text.GetLength(), &rc, kPropertyGridViewLine | cut);
  ::SelectObject(*pDC, old);
}

void CXTPPropertyGridPaintManager::FillPropertyGridView(CDC* pDC, CRect rcClient) {
  pDC->FillSolidRect(rcClient, m_clrBack);
}

void CXTPPropertyGridPaintManager::DrawCategory(CDC* pDC, CXTPPropertyGridItemCategory* pCategory, CRect rcItem) {
  pDC->FillSolidRect(rcItem, m_clrLine);
  CRect text = rcItem;
  // The caption and the selection mark start 17 pixels in, which leaves the margin free for the
  // expand sign.
  text.left += kPropertyGridViewIndent + kPropertyGridViewTextPadding;
  if (pCategory->IsSelected()) {
    CRect mark = text;
    mark.DeflateRect(0, 1);
    pDC->FillSolidRect(mark, m_clrHighlight);
  }
  if (pCategory->HasChilds()) {
    const CPoint c(rcItem.left + kPropertyGridViewIndent / 2, rcItem.CenterPoint().y);
    // The sign is a bar 9 pixels wide and, while the category is closed, a crossing bar 9 high:
    // plus for closed, minus for open.
    pDC->FillSolidRect(c.x - 4, c.y, 9, 1, m_clrCategoryFore);
    if (!pCategory->IsExpanded()) pDC->FillSolidRect(c.x, c.y - 4, 1, 9, m_clrCategoryFore);
  }
  pDC->SetTextColor(pCategory->IsSelected() ? m_clrHighlightText : m_clrCategoryFore);
  DrawItemText(pDC, pCategory, FALSE, pCategory->m_strCaption, text, GetBoldFont());
}

void CXTPPropertyGridPaintManager::DrawItem(CDC* pDC, CXTPPropertyGridItem* pItem, CRect rcItem, int nDivider) {
  // The margin left of every row and the lines between rows and columns.
  pDC->FillSolidRect(rcItem.left, rcItem.top, kPropertyGridViewIndent, rcItem.Height(), m_clrLine);
  pDC->FillSolidRect(rcItem.left, rcItem.bottom - 1, rcItem.Width(), 1, m_clrLine);
  pDC->FillSolidRect(nDivider, rcItem.top, 1, rcItem.Height(), m_clrLine);
  // The caption starts after at least one step, so a row with indent 0 still clears the margin.
  // Indent 2 starts it at 28.
  const int indent = pItem->GetIndent();
  DrawItemCaption(pDC, pItem,
                  CRect(rcItem.left + kPropertyGridViewIndent * std::max(indent, 1), rcItem.top, nDivider,
                        rcItem.bottom - 1));
  const CRect value(nDivider + 1, rcItem.top, rcItem.right, rcItem.bottom - 1);
  DrawItemValue(pDC, pItem, value);
  // Buttons show only on a selected row that can be changed. Their places must match the ones
  // OnMouse tests, or a press lands on a different button from the one seen.
  if (!pItem->IsSelected() || pItem->GetReadOnly()) return;
  CRect button(std::max(value.right - kPropertyGridViewButtonWidth, value.left), value.top, value.right, value.bottom);
  CXTPPropertyGridInplaceButtons* buttons = pItem->GetInplaceButtons();
  for (int i = buttons->GetCount() - 1; i >= 0; --i) {
    DrawInplaceButton(pDC, buttons->GetAt(i), button);
    button.OffsetRect(-kPropertyGridViewButtonWidth, 0);
  }
}

void CXTPPropertyGridPaintManager::DrawItemCaption(CDC* pDC, CXTPPropertyGridItem* pItem, CRect rcCaption) {
  const bool selected = pItem->IsSelected();
  const COLORREF back = selected ? m_clrHighlight : GetItemBackColor(pItem, FALSE);
  // The view is in its back colour already.
  if (back != m_clrBack) pDC->FillSolidRect(rcCaption, back);
  if (pItem->HasChilds()) {
    // The sign lies left of the caption's rectangle, so the selection colour does not run under
    // it.
    const CPoint c(rcCaption.left - kPropertyGridViewIndent / 2, rcCaption.CenterPoint().y);
    pDC->FillSolidRect(c.x - 4, c.y, 9, 1, m_clrFore);
    if (!pItem->IsExpanded()) pDC->FillSolidRect(c.x, c.y - 4, 1, 9, m_clrFore);
  }
  pDC->SetTextColor(selected ? m_clrHighlightText : GetItemTextColor(pItem, FALSE));
  rcCaption.left += kPropertyGridViewTextPadding;
  DrawItemText(pDC, pItem, FALSE, pItem->m_strCaption, rcCaption, GetItemFont(pItem, FALSE));
}

void CXTPPropertyGridPaintManager::DrawItemValue(CDC* pDC, CXTPPropertyGridItem* pItem, CRect rcValue) {
  const COLORREF back = GetItemBackColor(pItem, TRUE);
  if (back != m_clrBack) pDC->FillSolidRect(rcValue, back);
  // The row may paint its own value on the background just filled; a nonzero answer ends the
  // drawing here.
  if (pItem->OnDrawItemValue(*pDC, rcValue)) return;
  CRect text = rcValue;
  text.left += kPropertyGridViewTextPadding;
  // Only the selected row carries buttons, a spin button or a slider, so only its text gives up
  // room for them.
  if (pItem->IsSelected()) text.right = pItem->TextRect(rcValue).right;
  pDC->SetTextColor(GetItemTextColor(pItem, TRUE));
  const HFONT font = GetItemFont(pItem, TRUE);
  CString shown = pItem->GetViewValue();
  // The mask replaces the characters in a local copy, leaving the row's value as it was. The
  // number of characters still shows, and a zero mask turns this off.
  if (const WCHAR mask = pItem->GetPasswordMask())
    for (int i = 0; i < shown.GetLength(); ++i) shown.SetAt(i, mask);
  // Rows with several lines or a height of their own wrap their text, which the stored one-line
  // width cannot serve, so they are drawn directly.
  if (pItem->GetMultiLinesCount() <= 1 && pItem->GetHeight() == 0) {
    DrawItemText(pDC, pItem, TRUE, shown, text, font);
    return;
  }
  HGDIOBJ old = ::SelectObject(*pDC, font);
  ::DrawTextW(*pDC, shown, shown.GetLength(), &text, DT_WORDBREAK | DT_NOPREFIX);
  ::SelectObject(*pDC, old);
}

COLORREF CXTPPropertyGridPaintManager::GetItemTextColor(CXTPPropertyGridItem* pItem, BOOL) {
  return pItem->GetReadOnly() ? m_clrReadOnlyFore : m_clrFore;
}

// Returning the view's own back colour makes the callers skip their fill. An override gets the row
// and a flag that is TRUE for the value, FALSE for the caption.
COLORREF CXTPPropertyGridPaintManager::GetItemBackColor(CXTPPropertyGridItem*, BOOL) { return m_clrBack; }

HFONT CXTPPropertyGridPaintManager::GetItemFont(CXTPPropertyGridItem*, BOOL) { return GetTextFont(); }

void CXTPPropertyGridPaintManager::DrawInplaceButton(CDC* pDC, CXTPPropertyGridInplaceButton* pButton,
                                                     CRect rcButton) {
  pDC->FillSolidRect(rcButton, m_clrFace);
  const CPoint c = rcButton.CenterPoint();
  if (pButton->GetID() == XTP_ID_PROPERTYGRID_COMBOBUTTON) {
    CXTPDrawHelpers::Triangle(pDC, CPoint(c.x - 3, c.y - 1), CPoint(c.x + 3, c.y - 1), CPoint(c.x, c.y + 2), m_clrFore);
    return;
  }
  // Any button other than the combo button gets three dots, each 2 pixels square and 4 apart.
  for (int dx : {-4, 0, 4}) pDC->FillSolidRect(c.x + dx - 1, c.y + 2, 2, 2, m_clrFore);
}

void CXTPPropertyGridPaintManager::DrawHelpPane(CDC* pDC, CRect rcHelp, CXTPPropertyGridItem* pItem) {
  pDC->FillSolidRect(rcHelp, m_clrHelpBack);
  // With no row to describe, the pane is left as plain background.
  if (!pItem) return;
  CRect text = rcHelp;
  text.DeflateRect(4, 4);
  pDC->SetTextColor(m_clrHelpFore);
  HGDIOBJ old = ::SelectObject(*pDC, GetBoldFont());
  const CString caption = pItem->GetCaption();
  CRect line = text;
  ::DrawTextW(*pDC, caption, caption.GetLength(), &line, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  // Read while the bold font is still selected, so the height is the caption's. The description
  // starts 2 pixels below it.
  TEXTMETRICW tm{};
  ::GetTextMetricsW(*pDC, &tm);
  text.top += tm.tmHeight + 2;
  ::SelectObject(*pDC, GetTextFont());
  const CString description = pItem->GetDescription();
  CXTPMarkupContext* markup = m_pGrid->GetMarkupContext();
  // Markup is tried only with a context and some text; if it does not render, the description is
  // drawn as plain wrapped text.
  if (!markup || description.IsEmpty() || !XTPMarkupRenderText(markup, *pDC, &text, description))
    ::DrawTextW(*pDC, description, description.GetLength(), &text, DT_WORDBREAK | DT_NOPREFIX);
  ::SelectObject(*pDC, old);
}

CXTPPropertyGridOfficeXPTheme::CXTPPropertyGridOfficeXPTheme(CXTPPropertyGrid* pGrid)
    : CXTPPropertyGridPaintManager(pGrid) {
  // Named with its class because a virtual call in a constructor does not reach a further derived
  // override. Such a class must set its own colours in its own constructor.
  CXTPPropertyGridOfficeXPTheme::RefreshMetrics();
}

void CXTPPropertyGridOfficeXPTheme::RefreshMetrics() {
  // Buttons, lines, margins and category bands share one colour here. Colours not set below, such
  // as m_clrBack and m_clrFore, keep the values they had.
  m_clrFace = RGB(239, 237, 226);
  m_clrLine = RGB(239, 237, 226);
  m_clrHelpBack = RGB(255, 255, 255);
  m_clrCategoryFore = RGB(0, 0, 0);
  m_clrHighlight = RGB(182, 189, 210);
  m_clrHighlightText = RGB(0, 0, 0);
}
