// The report control's painting (ui/XTPReportControl.h): the header row of
// the visible columns with their sort arrows, then only the rows that are
// in the window, each cell with its check box, its text in its alignment
// and colours, and the focused cell's combo button; the paint manager's
// no-items text when there are no rows.
#include <algorithm>

#include "ui/XTPDrawHelpers.h"
#include "ui/XTPReportControl.h"

namespace {

// Paint draws back to front: PaintHeader first, then PaintRow for the rows from m_nTopRow down,
// which fills the row's background and calls PaintCell for its visible columns. Cells take their
// left and right edges from the columns' m_rcColumn, the rectangles the header is drawn from, so
// the two line up. CheckboxRect and ComboButtonRect hold the geometry of a cell's parts, and
// ShowsComboButton decides whether the button appears. A method that selects a font puts the
// former one back before it returns.
constexpr int kReportPaintCheckboxSize = 13;
constexpr int kReportPaintButtonWidth = 17;
constexpr int kReportPaintCellPadding = 4;
// Marks a colour as not set, so that ReportPaintPick takes the fallback. RGB leaves the top byte
// zero, so no colour made with it, black included, equals this value.
constexpr COLORREF kReportPaintDefault = static_cast<COLORREF>(0xFF000000u);
constexpr COLORREF kReportPaintDivider = RGB(160, 160, 160);

COLORREF ReportPaintPick(COLORREF own, COLORREF fallback) { return own == kReportPaintDefault ? fallback : own; }

}  // namespace

CRect CXTPReportControl::CheckboxRect(CXTPReportRecordItem* pItem, CXTPReportColumn* pColumn,
                                      const CRect& rcCell) const {
  if (!pItem || !pItem->GetHasCheckbox()) return CRect();
  // The clamp keeps the box from starting above a low cell: in a 21-pixel cell it starts (21 - 13)
  // / 2 = 4 pixels down, in a 10-pixel cell at the top edge.
  const int top = rcCell.top + std::max((rcCell.Height() - kReportPaintCheckboxSize) / 2, 0);
  int left = rcCell.left + kReportPaintCellPadding;
  // A centred cell with no text shows its box in the middle.
  if ((CellAlignment(pItem, pColumn) & DT_CENTER) && pItem->GetCaption(pColumn).IsEmpty())
    left = rcCell.left + (rcCell.Width() - kReportPaintCheckboxSize) / 2;
  return CRect(left, top, left + kReportPaintCheckboxSize, top + kReportPaintCheckboxSize);
}

CRect CXTPReportControl::ComboButtonRect(const CRect& rcCell) const {
  // A column narrower than the button gives it the whole cell: 10 pixels of cell make a 10-pixel
  // button.
  return CRect(std::max(rcCell.right - kReportPaintButtonWidth, rcCell.left), rcCell.top, rcCell.right, rcCell.bottom);
}

bool CXTPReportControl::ShowsComboButton(CXTPReportRow* pRow, CXTPReportColumn* pColumn) {
  if (!pRow || pRow != GetFocusedRow() || !pColumn) return false;
  // The button shows on the focused cell: with subitems focused, only in
  // the focused column.
  if (m_bFocusSubItems && pColumn != m_pFocusedColumn) return false;
  CXTPReportRecordItem* item = pRow->GetRecord()->GetItem(pColumn);
  if (!item || !CanEdit(pRow, pColumn, item)) return false;
  CXTPReportRecordItemEditOptions* options = EditOptionsOf(item, pColumn);
  return options->HasComboButton();
}

void CXTPReportControl::PaintHeader(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  const int height = GetHeaderHeight();
  pDC->FillSolidRect(client.left, 0, client.Width(), height, m_paintManager.m_clrHeaderControl);
  pDC->FillSolidRect(client.left, height - 1, client.Width(), 1, kReportPaintDivider);
  HGDIOBJ old = ::SelectObject(*pDC, m_paintManager.GetCaptionFont());
  pDC->SetTextColor(m_paintManager.m_clrCaptionText);
  for (const auto& column : m_columns.m_columns) {
    if (!column->IsVisible()) continue;
    CRect rc = column->m_rcColumn;
    pDC->FillSolidRect(rc.right - 1, rc.top + 3, 1, rc.Height() - 6, kReportPaintDivider);
    // One pixel less at the bottom keeps the text clear of the divider line. A sort arrow takes
    // its room from the right: with rc.right at 100 the text ends at 96, the arrow spans 88 to 96
    // and the caption then stops at 86.
    CRect text(rc.left + kReportPaintCellPadding, rc.top, rc.right - kReportPaintCellPadding, rc.bottom - 1);
    if (column->IsSorted()) {
      // The arrow points up for an increasing order.
      const int x = text.right - 8, middle = text.CenterPoint().y;
      if (column->IsSortedIncreasing())
        CXTPDrawHelpers::Triangle(pDC, CPoint(x, middle + 2), CPoint(x + 8, middle + 2), CPoint(x + 4, middle - 2),
                                  m_paintManager.m_clrCaptionText);
      else
        CXTPDrawHelpers::Triangle(pDC, CPoint(x, middle - 2), CPoint(x + 8, middle - 2), CPoint(x + 4, middle + 2),
                                  m_paintManager.m_clrCaptionText);
      text.right = x - 2;
    }
    // DT_LEFT is zero, so left alignment is what remains when neither bit is set; the mask drops
    // other bits the alignment may carry.
    const UINT align = static_cast<UINT>(column->GetHeaderAlignment()) & (DT_CENTER | DT_RIGHT);
    const CString caption = column->GetCaption();
    ::DrawTextW(*pDC, caption, caption.GetLength(), &text,
                align | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
  ::SelectObject(*pDC, old);
}

void CXTPReportControl::PaintCell(CDC* pDC, CXTPReportRow* pRow, CXTPReportColumn* pColumn, const CRect& rcCell,
                                  bool selected) {
  CXTPReportRecordItem* item = pRow->GetRecord()->GetItem(pColumn);
  if (!item) return;
  // A selected row keeps its highlight: the item's own background and text colour apply only while
  // the row is unselected.
  if (!selected && item->GetBackgroundColor() != kReportPaintDefault)
    pDC->FillSolidRect(&rcCell, item->GetBackgroundColor());
  const COLORREF textColor = selected ? m_paintManager.m_clrHighlightText
                                      : ReportPaintPick(item->GetTextColor(), m_paintManager.m_clrWindowText);
  const CRect box = CheckboxRect(item, pColumn, rcCell);
  if (!box.IsRectEmpty()) {
    // The box is built from fills: a 13-pixel square in the text colour, an 11-pixel one inside it
    // that leaves a one-pixel frame, and for a checked item a 7-pixel mark in the middle.
    pDC->FillSolidRect(&box, textColor);
    CRect inner = box;
    inner.DeflateRect(1, 1);
    pDC->FillSolidRect(&inner, m_paintManager.m_clrControlBack);
    if (item->IsChecked()) {
      inner.DeflateRect(2, 2);
      pDC->FillSolidRect(&inner, m_paintManager.m_clrWindowText);
    }
  }
  CRect text = CellTextRect(item, rcCell);
  if (ShowsComboButton(pRow, pColumn)) {
    const CRect button = ComboButtonRect(rcCell);
    pDC->FillSolidRect(&button, m_paintManager.m_clrHeaderControl);
    const CPoint middle = button.CenterPoint();
    CXTPDrawHelpers::Triangle(pDC, CPoint(middle.x - 4, middle.y - 2), CPoint(middle.x + 4, middle.y - 2),
                              CPoint(middle.x, middle.y + 2), m_paintManager.m_clrCaptionText);
    // The text ends where the button begins. In a narrow cell this can leave no width, and the
    // test below then returns before a font is selected.
    text.right = std::min(text.right, button.left);
  }
  const CString caption = item->GetCaption(pColumn);
  if (caption.IsEmpty() || text.Width() <= 0) return;
  const int alignment = CellAlignment(item, pColumn);
  UINT format = static_cast<UINT>(alignment) & (DT_CENTER | DT_RIGHT);
  // DrawText centres vertically only with DT_SINGLELINE, so wrapped text starts at the top of its
  // rectangle.
  format |= (alignment & DT_WORDBREAK) ? DT_WORDBREAK : (DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  HGDIOBJ old =
      ::SelectObject(*pDC, item->GetFont() ? static_cast<HFONT>(*item->GetFont()) : m_paintManager.GetTextFont());
  pDC->SetTextColor(textColor);
  ::DrawTextW(*pDC, caption, caption.GetLength(), &text, format | DT_NOPREFIX);
  ::SelectObject(*pDC, old);
}

void CXTPReportControl::PaintRow(CDC* pDC, CXTPReportRow* pRow, const CRect& rcRow) {
  const bool selected = pRow->IsSelected() != FALSE;
  pDC->FillSolidRect(&rcRow, selected ? m_paintManager.m_clrHighlight : m_paintManager.m_clrControlBack);
  for (const auto& column : m_columns.m_columns) {
    if (!column->IsVisible()) continue;
    const CRect cell(column->m_rcColumn.left, rcRow.top, column->m_rcColumn.right, rcRow.bottom);
    if (cell.right <= rcRow.left || cell.left >= rcRow.right) continue;
    PaintCell(pDC, pRow, column.get(), cell, selected);
    // The line goes on after the cell, whose own background would otherwise cover it. TRUE asks
    // for the style of the vertical lines, FALSE below for the horizontal ones.
    if (m_paintManager.GetGridStyle(TRUE) != xtpReportGridNoLines)
      pDC->FillSolidRect(cell.right - 1, cell.top, 1, cell.Height(), m_paintManager.m_clrGridLine);
  }
  if (m_paintManager.GetGridStyle(FALSE) != xtpReportGridNoLines)
    pDC->FillSolidRect(rcRow.left, rcRow.bottom - 1, rcRow.Width(), 1, m_paintManager.m_clrGridLine);
}

void CXTPReportControl::Paint(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  ::SetBkMode(*pDC, TRANSPARENT);
  PaintHeader(pDC);
  int y = GetHeaderHeight();
  // The top row starts right under the header, so scrolling goes by whole rows. The last row may
  // run past the bottom edge; the loop stops at the first that would begin there.
  for (int i = m_nTopRow; i < m_rows.GetCount() && y < client.bottom; ++i) {
    CXTPReportRow* row = m_rows.GetAt(i);
    const int height = GetRowHeight(row);
    PaintRow(pDC, row, CRect(client.left, y, client.right, y + height));
    y += height;
  }
  // The rows fill only their own rectangles, so the rest of the window is cleared here, before the
  // no-items text is drawn on it.
  if (y < client.bottom)
    pDC->FillSolidRect(client.left, y, client.Width(), client.bottom - y, m_paintManager.m_clrControlBack);
  if (m_rows.GetCount() == 0 && !m_paintManager.m_strNoItems.IsEmpty()) {
    CRect text(client.left + kReportPaintCellPadding, y + kReportPaintCellPadding,
               client.right - kReportPaintCellPadding, client.bottom);
    HGDIOBJ old = ::SelectObject(*pDC, m_paintManager.GetTextFont());
    pDC->SetTextColor(m_paintManager.m_clrWindowText);
    const CString& none = m_paintManager.m_strNoItems;
    ::DrawTextW(*pDC, none, none.GetLength(), &text, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    ::SelectObject(*pDC, old);
  }
  // A column being moved shows where it would go.
  if (m_drag && m_drag->moving && m_drag->target >= 0)
    pDC->FillSolidRect(m_drag->targetX - 1, 0, 2, GetHeaderHeight(), m_paintManager.m_clrWindowText);
}
