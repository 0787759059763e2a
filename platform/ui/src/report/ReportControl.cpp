// The report control (ui/XTPReportControl.h): records and columns, the
// rows Populate builds and sorts, focus and selection, the rows' heights and
// places, and the notifications. Painting is in ReportPaint.cpp, input in
// ReportInput.cpp, in-place editing in ReportEdit.cpp, the stored layout in
// ReportState.cpp.
#include <algorithm>
#include <cstring>
#include <utility>

#include "ui/Clipboard.h"
#include "ui/XTPReportControl.h"
#include "win32/GlobalMemory.h"

namespace {

// The room above and below a row's text, and beside a cell's.
constexpr int kReportControlRowPadding = 3;
// Also the gap between a check box and its text, so a cell with a check box starts its text 4 + 13
// + 4 = 21 from the cell's left edge.
constexpr int kReportControlCellPadding = 4;
constexpr int kReportControlCheckboxSize = 13;

}  // namespace

// The window carries a vertical scroll bar from the start. AdjustLayout then gives it a range, and
// Windows hides it while the page covers all rows.
BOOL CXTPReportControl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  if (!CWnd::Create(nullptr, nullptr, dwStyle | WS_VSCROLL, rect, pParentWnd, nID)) return FALSE;
  AdjustLayout();
  return TRUE;
}

// ---- columns and records
bool CXTPReportControl::IsOwnRecord(const CXTPReportRecord* pRecord) const {
  // Removed records stay alive until ResetContent, so the flag can be read.
  return pRecord && pRecord->m_pControl == this && !pRecord->m_bRemoved;
}

// A null column counts as foreign, so callers can pass one without testing it first.
bool CXTPReportControl::IsOwnColumn(const CXTPReportColumn* pColumn) const {
  return pColumn && pColumn->m_pControl == this;
}

// The control takes ownership on success. A null result means that the column was null or already
// belongs to a control, and ownership stays with the caller.
CXTPReportColumn* CXTPReportControl::AddColumn(CXTPReportColumn* pColumn) {
  if (!pColumn || pColumn->m_pControl) return nullptr;
  pColumn->m_pControl = this;
  m_columns.m_columns.emplace_back(pColumn);
  // The column's settings at the moment it is added are kept as its defaults. Later changes to the
  // column do not touch this copy.
  m_defaultColumns.push_back({pColumn->GetItemIndex(), pColumn->GetWidth(), pColumn->IsVisible()});
  OnColumnsChanged();
  return pColumn;
}

// This takes ownership but makes no row: the record shows up once Populate runs. A record that has
// a control or was removed before is refused with null.
CXTPReportRecord* CXTPReportControl::AddRecord(CXTPReportRecord* pRecord) {
  if (!pRecord || pRecord->m_pControl || pRecord->m_bRemoved) return nullptr;
  pRecord->m_pControl = this;
  m_records.m_records.emplace_back(pRecord);
  return pRecord;
}

// The record leaves the list but is not freed, since rows may still point at it. Without
// bAdjustLayout its row stays until the rows are next built.
BOOL CXTPReportControl::RemoveRecordEx(CXTPReportRecord* pRecord, BOOL bAdjustLayout, BOOL) {
  if (!IsOwnRecord(pRecord)) return FALSE;
  // The edit is given up while its row and record are still in place, so the item's closing calls
  // find both.
  if (m_editing.pRow && m_editing.pRow->GetRecord() == pRecord) EndEditItem(FALSE);
  auto& records = m_records.m_records;
  const auto it = std::find_if(records.begin(), records.end(), [&](const auto& r) { return r.get() == pRecord; });
  if (it == records.end()) return FALSE;
  // Ownership moves to m_removed before the erase, which would otherwise destroy the record while
  // rows still refer to it.
  m_removed.push_back(std::move(*it));
  records.erase(it);
  pRecord->m_bRemoved = TRUE;
  if (m_pFocusedRecord == pRecord) m_pFocusedRecord = nullptr;
  // The stored row index counts only if the row there really holds this record. A record not yet
  // populated fails this test and needs no rebuild.
  const bool shown =
      m_rows.Contains(m_rows.GetAt(pRecord->m_nRowIndex)) && m_rows.GetAt(pRecord->m_nRowIndex)->GetRecord() == pRecord;
  if (bAdjustLayout && shown) {
    // The rows close up in the order they had.
    std::vector<CXTPReportRecord*> order;
    order.reserve(m_rows.m_rows.size());
    for (const CXTPReportRow& row : m_rows.m_rows)
      if (row.m_pRecord != pRecord) order.push_back(row.m_pRecord);
    BuildRows(order);
  }
  return TRUE;
}

// Frees all records, the removed ones included, so record, item and row pointers held by callers
// are dead afterwards. The columns and their sort order stay.
void CXTPReportControl::ResetContent(BOOL bUpdateControl) {
  if (m_editing.pItem) EndEditItem(FALSE);
  const bool hadSelection = !m_selection.empty();
  // The rows, the selection and the focus refer to records without owning them, so they go before
  // the records are freed.
  m_rows.m_rows.clear();
  m_selection.clear();
  m_pFocusedRecord = nullptr;
  m_nAnchorRow = -1;
  m_nTopRow = 0;
  m_records.m_records.clear();
  m_removed.clear();
  // Sent when the control is already empty, so a handler that looks at it finds no rows, selection
  // or focus. Nothing is sent if no row was selected.
  if (hadSelection) SendMessageToParent(nullptr, nullptr, nullptr, XTP_NM_REPORT_SELCHANGED);
  if (bUpdateControl) AdjustLayout();
}

// The first column in the sort order that tells two records apart decides. Records that tie on
// every sort column keep the order they came in, because the sort is stable.
void CXTPReportControl::SortRows(std::vector<CXTPReportRecord*>& records) {
  const CXTPReportColumnOrder& order = m_columns.m_sortOrder;
  if (order.GetCount() == 0) return;
  std::stable_sort(records.begin(), records.end(), [&](CXTPReportRecord* a, CXTPReportRecord* b) {
    for (CXTPReportColumn* column : order.m_columns) {
      CXTPReportRecordItem* left = a->GetItem(column->GetItemIndex());
      CXTPReportRecordItem* right = b->GetItem(column->GetItemIndex());
      int result = 0;
      // A missing item ranks below a present one: with only the left item missing the result is 0
      // - 1 = -1, so that record comes first when increasing and last when decreasing. Two missing
      // items tie.
      if (left && right)
        result = left->Compare(column, right);
      else
        result = (left ? 1 : 0) - (right ? 1 : 0);
      if (result != 0) return column->IsSortedIncreasing() ? result < 0 : result > 0;
    }
    // Equal records must compare as false both ways, or the ordering that std::stable_sort relies
    // on breaks.
    return false;
  });
}

// Starts again from the order in which the records were added, so with an empty sort order the
// rows return to that order.
void CXTPReportControl::Populate() {
  // The edit holds a pointer to a row that BuildRows is about to replace, so it has to end first,
  // without applying.
  if (m_editing.pItem) EndEditItem(FALSE);
  std::vector<CXTPReportRecord*> order;
  order.reserve(m_records.m_records.size());
  for (const auto& record : m_records.m_records) order.push_back(record.get());
  SortRows(order);
  BuildRows(order);
}

// Replaces the whole row array, so row pointers taken earlier must not be used after it. Selection
// and focus survive because they are kept on the records; only their indexes are worked out anew.
void CXTPReportControl::BuildRows(const std::vector<CXTPReportRecord*>& order) {
  // Clearing the old indexes first leaves -1 on every record that gets no new row, which the
  // checks below rely on. Removed records may be among them and must still be alive here.
  for (const CXTPReportRow& row : m_rows.m_rows) row.m_pRecord->m_nRowIndex = -1;
  m_rows.m_rows.assign(order.size(), CXTPReportRow());
  std::vector<int> selection;
  for (size_t i = 0; i < order.size(); ++i) {
    CXTPReportRow& row = m_rows.m_rows[i];
    row.m_pControl = this;
    row.m_pRecord = order[i];
    row.m_nIndex = static_cast<int>(i);
    order[i]->m_nRowIndex = static_cast<int>(i);
    // Rows are visited from the top, so the indexes come out ascending, as the selection code
    // expects.
    if (order[i]->m_bSelected) selection.push_back(static_cast<int>(i));
  }
  // Records no longer shown lose their selection.
  for (const auto& record : m_records.m_records)
    if (record->m_nRowIndex < 0) record->m_bSelected = FALSE;
  if (m_pFocusedRecord && m_pFocusedRecord->m_nRowIndex < 0) m_pFocusedRecord = nullptr;
  // The anchor is a plain index and does not follow its record. It is only kept in range: anchor 7
  // with 5 rows left becomes 4, and with no rows it becomes -1.
  m_nAnchorRow = std::min(m_nAnchorRow, static_cast<int>(order.size()) - 1);
  // Set directly and not through ChangeSelection, so no selection notification goes out from here.
  m_selection = std::move(selection);
  AdjustLayout();
}

// Calls nest. Until the outermost EndUpdate, AdjustLayout returns at once, so many changes cost a
// single layout.
void CXTPReportControl::BeginUpdate() { ++m_nUpdateCount; }

void CXTPReportControl::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored, so the count cannot go below zero.
  if (m_nUpdateCount > 0 && --m_nUpdateCount == 0) AdjustLayout();
}

// ---- focus and selection
CXTPReportRow* CXTPReportControl::GetFocusedRow() const {
  // The focus is held as a record and its row is looked up on each call, so it stays on the same
  // record after a sort.
  return m_pFocusedRecord ? m_rows.GetAt(m_pFocusedRecord->m_nRowIndex) : nullptr;
}

// The parent may refuse by setting bCancel in the structure. Nothing is sent when neither row nor
// column would change, and the zeroed structure means consent if nobody answers.
BOOL CXTPReportControl::AskFocusChange(CXTPReportRow* pRow, CXTPReportColumn* pColumn) {
  if (pRow == GetFocusedRow() && pColumn == m_pFocusedColumn) return TRUE;
  XTP_NM_REPORTFOCUSCHANGING nm{};
  nm.pNewRow = pRow;
  nm.pNewColumn = pColumn;
  SendNotifyMessage(XTP_NM_REPORT_FOCUS_CHANGING, &nm.hdr);
  return !nm.bCancel;
}

BOOL CXTPReportControl::SetFocusedRow(CXTPReportRow* pRow, BOOL bControlKey) {
  if (!m_rows.Contains(pRow) || !AskFocusChange(pRow, m_pFocusedColumn)) return FALSE;
  // The focus moves before the selection, so the selection notification already reports the new
  // focused row.
  m_pFocusedRecord = pRow->GetRecord();
  // With the Ctrl key the selection stays as it is.
  if (!bControlKey) {
    m_nAnchorRow = pRow->GetIndex();
    ChangeSelection({pRow->GetIndex()});
  }
  EnsureVisible(pRow);
  Invalidate(FALSE);
  return TRUE;
}

// Works out the new selection from the keys. Plain clicks and Ctrl move the anchor, while Shift
// leaves it, so repeated Shift clicks stretch from the same row: anchor 2 and row 5 give 2 to 5,
// then row 3 gives 2 to 3.
BOOL CXTPReportControl::SetFocusedRow(CXTPReportRow* pRow, BOOL bShiftKey, BOOL bControlKey) {
  if (!m_rows.Contains(pRow) || !AskFocusChange(pRow, m_pFocusedColumn)) return FALSE;
  const int index = pRow->GetIndex();
  std::vector<int> selection;
  if (!m_bMultipleSelection || (!bShiftKey && !bControlKey)) {
    selection = {index};
    m_nAnchorRow = index;
  } else if (bShiftKey) {
    const int anchor = m_nAnchorRow >= 0 ? m_nAnchorRow : index;
    // Ctrl with Shift adds the range to what is selected. Rows 1 and 3 plus the range 2 to 4
    // become 1, 2, 3, 4 after the sort and the removal of duplicates.
    if (bControlKey) selection = m_selection;
    for (int i = std::min(anchor, index); i <= std::max(anchor, index); ++i) selection.push_back(i);
    std::sort(selection.begin(), selection.end());
    selection.erase(std::unique(selection.begin(), selection.end()), selection.end());
  } else {
    // Ctrl alone turns the row's selection over.
    selection = m_selection;
    // The binary search needs the sorted selection, and inserting at the place it finds keeps it
    // sorted.
    const auto at = std::lower_bound(selection.begin(), selection.end(), index);
    if (at != selection.end() && *at == index)
      selection.erase(at);
    else
      selection.insert(at, index);
    m_nAnchorRow = index;
  }
  m_pFocusedRecord = pRow->GetRecord();
  ChangeSelection(std::move(selection));
  EnsureVisible(pRow);
  Invalidate(FALSE);
  return TRUE;
}

BOOL CXTPReportControl::SetFocusedColumn(CXTPReportColumn* pColumn) {
  // Null is allowed and takes the focus off the columns; a foreign or hidden column is refused.
  if (pColumn && (!IsOwnColumn(pColumn) || !pColumn->IsVisible())) return FALSE;
  if (!AskFocusChange(GetFocusedRow(), pColumn)) return FALSE;
  m_pFocusedColumn = pColumn;
  Invalidate(FALSE);
  return TRUE;
}

// Expects sorted indexes without duplicates, each within the current rows. An equal selection
// returns early, with neither a repaint nor a notification.
void CXTPReportControl::ChangeSelection(std::vector<int> selection) {
  if (selection == m_selection) return;
  // The old flags are cleared before the new ones are set, so a row in both stays selected: from
  // {1, 2} to {2, 3}, row 2 is cleared and then set again.
  for (int index : m_selection) m_rows.m_rows[static_cast<size_t>(index)].m_pRecord->m_bSelected = FALSE;
  for (int index : selection) m_rows.m_rows[static_cast<size_t>(index)].m_pRecord->m_bSelected = TRUE;
  m_selection = std::move(selection);
  Invalidate(FALSE);
  SendMessageToParent(GetFocusedRow(), nullptr, nullptr, XTP_NM_REPORT_SELCHANGED);
}

// ---- rows' heights and places
HDC CXTPReportControl::MeasureDC() {
  // Made on first use and kept for later measuring; the destructor deletes it.
  if (!m_hMeasureDC) m_hMeasureDC = ::CreateCompatibleDC(nullptr);
  return m_hMeasureDC;
}

int CXTPReportControl::LineHeight(HFONT font) {
  HDC dc = MeasureDC();
  HGDIOBJ old = ::SelectObject(dc, font);
  TEXTMETRICW tm{};
  ::GetTextMetricsW(dc, &tm);
  ::SelectObject(dc, old);
  // At least 1, because the cached heights use 0 for "not measured yet". If the metrics cannot be
  // read, the zeroed structure ends up here as 1.
  return std::max(static_cast<int>(tm.tmHeight), 1);
}

int CXTPReportControl::TextLineHeight() {
  if (m_paintManager.m_nTextHeight == 0) m_paintManager.m_nTextHeight = LineHeight(m_paintManager.GetTextFont());
  return m_paintManager.m_nTextHeight;
}

int CXTPReportControl::GetHeaderHeight() const {
  // Measuring fills a cache, which is why the const is cast away here. A caption 16 high gives a
  // header of 16 + 6 + 2 = 24.
  auto* self = const_cast<CXTPReportControl*>(this);
  if (m_paintManager.m_nCaptionHeight == 0)
    self->m_paintManager.m_nCaptionHeight = self->LineHeight(m_paintManager.GetCaptionFont());
  return m_paintManager.m_nCaptionHeight + 2 * kReportControlRowPadding + 2;
}

int CXTPReportControl::CellAlignment(CXTPReportRecordItem* pItem, CXTPReportColumn* pColumn) const {
  // A negative item alignment means that the column decides. Zero is DT_LEFT, a real choice, so it
  // must not fall through to the column.
  return pItem && pItem->GetAlignment() >= 0 ? pItem->GetAlignment() : pColumn->GetAlignment();
}

CRect CXTPReportControl::CellTextRect(CXTPReportRecordItem* pItem, const CRect& rcCell) const {
  CRect text(rcCell.left + kReportControlCellPadding, rcCell.top + kReportControlRowPadding,
             rcCell.right - kReportControlCellPadding, rcCell.bottom - kReportControlRowPadding);
  if (pItem && pItem->GetHasCheckbox()) text.left += kReportControlCheckboxSize + kReportControlCellPadding;
  return text;
}

// A record is as high as its tallest word-breaking cell, and at least one line. Depends on the
// columns' shown widths, so LayoutColumns must have run before.
int CXTPReportControl::MeasureRecord(CXTPReportRecord* pRecord) {
  const int line = TextLineHeight();
  if (m_paintManager.IsFixedRowHeight()) return line + 2 * kReportControlRowPadding;
  int height = line;
  HDC dc = MeasureDC();
  for (const auto& column : m_columns.m_columns) {
    if (!column->IsVisible()) continue;
    CXTPReportRecordItem* item = pRecord->GetItem(column->GetItemIndex());
    if (!item || !(CellAlignment(item, column.get()) & DT_WORDBREAK)) continue;
    const CString caption = item->GetCaption(column.get());
    if (caption.IsEmpty()) continue;
    CRect text = CellTextRect(item, CRect(0, 0, column->m_nShownWidth, 0));
    // The zero-height cell minus its padding gives a bottom above its top. Only the width matters
    // to DT_CALCRECT, so the rectangle is flattened before the call.
    text.bottom = text.top;
    // A column no wider than its paddings leaves no room to wrap in: a cell 8 wide has 8 - 4 - 4 =
    // 0 left for text.
    if (text.Width() <= 0) continue;
    HGDIOBJ old =
        ::SelectObject(dc, item->GetFont() ? static_cast<HFONT>(*item->GetFont()) : m_paintManager.GetTextFont());
    ::DrawTextW(dc, caption, caption.GetLength(), &text, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_LEFT);
    ::SelectObject(dc, old);
    height = std::max(height, static_cast<int>(text.Height()));
  }
  return height + 2 * kReportControlRowPadding;
}

int CXTPReportControl::GetRowHeight(CXTPReportRow* pRow) {
  if (!m_rows.Contains(pRow)) return 0;
  if (m_paintManager.IsFixedRowHeight()) return TextLineHeight() + 2 * kReportControlRowPadding;
  CXTPReportRecord* record = pRow->GetRecord();
  // A negative height marks a record as unmeasured. Measuring waits until a row's height is asked
  // for, so long lists are not measured whole up front.
  if (record->m_nHeight < 0) record->m_nHeight = MeasureRecord(record);
  return record->m_nHeight;
}

int CXTPReportControl::GetMeasuredRecordsForTesting() const {
  return static_cast<int>(std::count_if(m_records.m_records.begin(), m_records.m_records.end(),
                                        [](const auto& r) { return r->m_nHeight >= 0; }));
}

int CXTPReportControl::RowsAreaHeight() const {
  CRect client;
  GetClientRect(&client);
  return std::max(static_cast<int>(client.Height()) - GetHeaderHeight(), 0);
}

int CXTPReportControl::MaxTopRow() {
  // The first row of the last page: measured from the end up, a page's worth.
  const int area = RowsAreaHeight();
  int used = 0, top = m_rows.GetCount();
  // With an area of 50 and ten rows of 20, rows 9 and 8 use 40 and a third would need 60, so the
  // answer is 8. The last row counts even if it is taller than the area.
  while (top > 0) {
    const int height = GetRowHeight(m_rows.GetAt(top - 1));
    if (used + height > area && top < m_rows.GetCount()) break;
    used += height;
    --top;
  }
  return top;
}

void CXTPReportControl::UpdateScrollBar() {
  if (!m_hWnd || m_nUpdateCount > 0) return;
  const int count = m_rows.GetCount();
  const int maxTop = MaxTopRow();
  // If rows went away or the window grew, the view is pulled back so that the last page stays
  // filled.
  m_nTopRow = std::clamp(m_nTopRow, 0, maxTop);
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = std::max(count - 1, 0);
  // An empty control's page covers its one empty place, so the bar hides.
  si.nPage = static_cast<UINT>(count == 0 ? 1 : count - maxTop);
  // The largest position Windows allows is nMax - nPage + 1, which equals maxTop here: ten rows
  // with maxTop 8 give range 0 to 9, page 2 and last position 8.
  si.nPos = m_nTopRow;
  ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
}

void CXTPReportControl::SetTopRow(int nIndex) {
  // Any index may be passed, even a negative one or one past the end, as scrolling code does.
  const int top = std::clamp(nIndex, 0, MaxTopRow());
  if (top == m_nTopRow) return;
  m_nTopRow = top;
  UpdateScrollBar();
  Invalidate(FALSE);
}

BOOL CXTPReportControl::EnsureVisible(CXTPReportRow* pRow) {
  if (!m_rows.Contains(pRow)) return FALSE;
  const int index = pRow->GetIndex();
  if (index < m_nTopRow) {
    SetTopRow(index);
    return TRUE;
  }
  // Walking up from the row: the lowest top row that still shows it whole.
  const int area = RowsAreaHeight();
  // With top row 0, an area of 50 and rows of 20, row 6 takes row 5 along (40) but not row 4 (60),
  // so 5 becomes the top. A row already in full view walks back to m_nTopRow and nothing scrolls.
  int used = GetRowHeight(pRow), top = index;
  while (top > m_nTopRow && used + GetRowHeight(m_rows.GetAt(top - 1)) <= area)
    used += GetRowHeight(m_rows.GetAt(--top));
  if (top > m_nTopRow) SetTopRow(top);
  return TRUE;
}

// Gives client coordinates, or an empty rectangle for a row outside the view. A row cut off at the
// bottom keeps its full height, and a null column means the whole row's width.
CRect CXTPReportControl::CellRect(CXTPReportRow* pRow, CXTPReportColumn* pColumn) const {
  auto* self = const_cast<CXTPReportControl*>(this);
  if (!m_rows.Contains(pRow) || pRow->GetIndex() < m_nTopRow) return CRect();
  CRect client;
  GetClientRect(&client);
  int y = GetHeaderHeight();
  for (int i = m_nTopRow; i < pRow->GetIndex(); ++i) {
    y += self->GetRowHeight(m_rows.GetAt(i));
    if (y >= client.bottom) return CRect();
  }
  if (y >= client.bottom) return CRect();
  const int height = self->GetRowHeight(pRow);
  if (!pColumn) return CRect(client.left, y, client.right, y + height);
  if (!IsOwnColumn(pColumn) || !pColumn->IsVisible()) return CRect();
  return CRect(pColumn->m_rcColumn.left, y, pColumn->m_rcColumn.right, y + height);
}

CXTPReportRow* CXTPReportControl::HitTest(CPoint pt, CXTPReportColumn** ppColumn) const {
  auto* self = const_cast<CXTPReportControl*>(this);
  if (ppColumn) *ppColumn = nullptr;
  CRect client;
  GetClientRect(&client);
  int y = GetHeaderHeight();
  if (pt.y < y || !client.PtInRect(pt)) return nullptr;
  for (int i = m_nTopRow; i < m_rows.GetCount() && y < client.bottom; ++i) {
    CXTPReportRow* row = m_rows.GetAt(i);
    const int height = self->GetRowHeight(row);
    if (pt.y < y + height) {
      // Only the x matters to HeaderColumnAt. To the right of the last column the row is still
      // hit, with a null column.
      if (ppColumn) *ppColumn = HeaderColumnAt(CPoint(pt.x, 0));
      return row;
    }
    y += height;
  }
  return nullptr;
}

void CXTPReportControl::LayoutColumns() {
  CRect client;
  if (m_hWnd) GetClientRect(&client);
  // The scroll bar lies over the client area's right edge: the columns
  // stretch only up to it.
  if (m_hWnd && (GetStyle() & WS_VSCROLL)) client.right -= ::GetSystemMetrics(SM_CXVSCROLL);
  int total = 0, autoWidth = 0;
  for (const auto& column : m_columns.m_columns) {
    if (!column->IsVisible()) continue;
    total += column->GetWidth();
    if (column->IsAutoSize()) autoWidth += column->GetWidth();
  }
  // With automatic sizing the auto-size columns share the width left over
  // as their widths stand to each other.
  const int extra = m_bAutoColumnSizing && autoWidth > 0 ? std::max(static_cast<int>(client.Width()) - total, 0) : 0;
  int x = 0, given = 0, autoSeen = 0;
  const int header = GetHeaderHeight();
  bool widthsChanged = false;
  for (const auto& column : m_columns.m_columns) {
    if (!column->IsVisible()) {
      // The empty rectangle keeps a hidden column from being found by its old place.
      column->m_rcColumn = CRect();
      continue;
    }
    int width = column->GetWidth();
    if (extra > 0 && column->IsAutoSize()) {
      autoSeen += column->GetWidth();
      // Rounding down would lose pixels, so the last auto-size column takes the rest: 100 shared
      // by three columns of 50 gives 33, 33 and 34.
      const int share = autoSeen == autoWidth ? extra - given : extra * column->GetWidth() / autoWidth;
      width += share;
      given += share;
    }
    // Text wraps by the shown width, so a change here makes the cached record heights stale.
    widthsChanged |= width != column->m_nShownWidth;
    column->m_nShownWidth = width;
    column->m_rcColumn = CRect(x, 0, x + width, header);
    x += width;
  }
  if (widthsChanged)
    for (const auto& record : m_records.m_records) record->m_nHeight = -1;
}

void CXTPReportControl::AdjustLayout() {
  if (m_nUpdateCount > 0) return;
  const DWORD barBefore = m_hWnd ? GetStyle() & WS_VSCROLL : 0;
  // The order matters: column widths decide row heights, and those decide the scroll bar's page.
  LayoutColumns();
  UpdateScrollBar();
  // A bar that came or went changes the width the columns share.
  if (m_hWnd && (GetStyle() & WS_VSCROLL) != barBefore) {
    // Repeated once only, so a bar that would come and go by turns cannot loop here.
    LayoutColumns();
    UpdateScrollBar();
  }
  if (m_hWnd) Invalidate(FALSE);
}

void CXTPReportControl::RedrawControl() {
  // During an update nothing is repainted; the last EndUpdate repaints through AdjustLayout.
  if (m_hWnd && m_nUpdateCount == 0) Invalidate(FALSE);
}

void CXTPReportControl::SetAutoColumnSizing(BOOL bAutoColumnSizing) {
  m_bAutoColumnSizing = bAutoColumnSizing;
  AdjustLayout();
}

void CXTPReportControl::OnItemChanged(CXTPReportRecord* pRecord) {
  // The height is dropped even during an update, so the layout at its end measures the record
  // again.
  if (pRecord) pRecord->m_nHeight = -1;
  if (m_nUpdateCount == 0 && pRecord && pRecord->m_nRowIndex >= 0) UpdateScrollBar();
  RedrawControl();
}

void CXTPReportControl::OnColumnsChanged() {
  // A column that went away or hid itself takes the focus with it.
  if (m_pFocusedColumn && (m_columns.IndexOf(m_pFocusedColumn) < 0 || !m_pFocusedColumn->IsVisible()))
    m_pFocusedColumn = nullptr;
  // Runs from the end because RemoveAt shifts the later entries down. A hidden column that is
  // still in the control keeps its place in the sort order.
  for (int i = m_columns.m_sortOrder.GetCount() - 1; i >= 0; --i)
    if (m_columns.IndexOf(m_columns.m_sortOrder.GetAt(i)) < 0) m_columns.m_sortOrder.RemoveAt(i);
  AdjustLayout();
}

// ---- notifications
LRESULT CXTPReportControl::SendNotifyMessage(UINT nMessage, NMHDR* pNMHDR) {
  // Without a window nobody can be told, and the caller's structure stays as it was, which
  // AskFocusChange reads as consent.
  if (!m_hWnd || !pNMHDR) return 0;
  pNMHDR->hwndFrom = m_hWnd;
  pNMHDR->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
  pNMHDR->code = nMessage;
  CWnd* owner = GetOwner();
  HWND to = owner ? owner->m_hWnd : ::GetParent(m_hWnd);
  // The send is synchronous, so structures on the caller's stack work and changes made by the
  // receiver can be read on return.
  return to ? ::SendMessageW(to, WM_NOTIFY, pNMHDR->idFrom, reinterpret_cast<LPARAM>(pNMHDR)) : 0;
}

LRESULT CXTPReportControl::SendMessageToParent(CXTPReportRow* pRow, CXTPReportRecordItem* pItem,
                                               CXTPReportColumn* pColumn, UINT nMessage, CPoint* pPoint) {
  XTP_NM_REPORTRECORDITEM nm{};
  nm.pRow = pRow;
  nm.pItem = pItem;
  nm.pColumn = pColumn;
  // Zero could be taken for a first index, so -1 stands for no hyperlink.
  nm.nHyperlink = -1;
  if (pPoint) nm.pt = *pPoint;
  return SendNotifyMessage(nMessage, &nm.hdr);
}

// ---- copying
CString CXTPReportControl::GetSelectedRowsText() {
  CString text;
  for (int index : m_selection) {
    CXTPReportRecord* record = m_rows.m_rows[static_cast<size_t>(index)].m_pRecord;
    bool first = true;
    for (const auto& column : m_columns.m_columns) {
      if (!column->IsVisible()) continue;
      // The tab goes in even where a record has no item, so the fields stay under their columns: a
      // missing middle cell gives two tabs in a row.
      if (!first) text += u"\t";
      first = false;
      if (CXTPReportRecordItem* item = record->GetItem(column->GetItemIndex())) text += item->GetCaption(column.get());
    }
    text += u"\r\n";
  }
  return text;
}

void CXTPReportControl::Copy() {
  const CString text = GetSelectedRowsText();
  // With nothing selected the clipboard keeps what it had.
  if (!text.IsEmpty()) plat::ui::SetClipboardText(m_hWnd, text.str());
}
