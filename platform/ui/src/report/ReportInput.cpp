// The report control's input (ui/XTPReportControl.h): clicks on the header
// sort (Shift adds a column to the sort order), a drag of a divider sizes a
// column, a drag of a column moves it; clicks on rows focus and select them
// (Ctrl and Shift with multiple selection), on a check box turn it over and
// on the focused cell edit it; the keys move the focus, Space turns a check
// box over, Enter and F2 edit; the wheel and the scroll bar scroll by rows.
// The window's procedure and its tips are here too.
#include <algorithm>
#include <cstdlib>

#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "ui/XTPReportControl.h"

namespace {

// How far the pointer moves before a press becomes a drag, and how near a
// divider a press takes it.
constexpr int kReportInputDragDistance = 4;
constexpr int kReportInputDividerReach = 3;

bool ReportInputKeyDown(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

// Where a scroll code moves a row index: the scroll bar's codes, and the
// keys that move the focus as they do.
int ReportInputStep(UINT code, int from, int page, int count) {
  switch (code) {
    case SB_LINEUP:
      return from - 1;
    case SB_LINEDOWN:
      return from + 1;
    case SB_PAGEUP:
      return from - page;
    case SB_PAGEDOWN:
      return from + page;
    case SB_TOP:
      return 0;
    case SB_BOTTOM:
      return count;
    default:
      return from;
  }
}

struct ReportInputKeyStep {
  UINT key;
  UINT code;
};
constexpr ReportInputKeyStep kReportInputKeySteps[] = {{VK_UP, SB_LINEUP},    {VK_DOWN, SB_LINEDOWN},
                                                       {VK_PRIOR, SB_PAGEUP}, {VK_NEXT, SB_PAGEDOWN},
                                                       {VK_HOME, SB_TOP},     {VK_END, SB_BOTTOM}};

}  // namespace

int CXTPReportControl::HeaderDividerAt(CPoint point) const {
  if (point.y < 0 || point.y >= GetHeaderHeight()) return -1;
  for (int i = m_columns.GetCount() - 1; i >= 0; --i) {
    const CXTPReportColumn* column = m_columns.GetAt(i);
    if (column->IsVisible() && column->IsResizable() &&
        std::abs(point.x - column->m_rcColumn.right) <= kReportInputDividerReach)
      return i;
  }
  return -1;
}

CXTPReportColumn* CXTPReportControl::HeaderColumnAt(CPoint point) const {
  for (const auto& column : m_columns.m_columns)
    if (column->IsVisible() && point.x >= column->m_rcColumn.left && point.x < column->m_rcColumn.right)
      return column.get();
  return nullptr;
}

void CXTPReportControl::OnHeaderClick(CXTPReportColumn* pColumn, bool bAdd) {
  if (!pColumn || !pColumn->IsSortable()) return;
  CXTPReportColumnOrder* order = m_columns.GetSortOrder();
  const int at = order->IndexOf(pColumn);
  // A click on a sorted column turns its direction; on another column it
  // sorts by that one alone, or with Shift adds it after the others.
  if (at >= 0 && (bAdd || order->GetCount() == 1)) {
    pColumn->m_bSortIncreasing = !pColumn->m_bSortIncreasing;
  } else {
    if (!bAdd) order->Clear();
    order->Add(pColumn, TRUE);
  }
  Populate();
  SendMessageToParent(nullptr, nullptr, pColumn, XTP_NM_REPORT_SORTORDERCHANGED);
}

void CXTPReportControl::ToggleCheck(CXTPReportRow* pRow, CXTPReportColumn* pColumn) {
  CXTPReportRecordItem* item = pRow->GetRecord()->GetItem(pColumn);
  if (!item || !item->GetHasCheckbox() || !CanEdit(pRow, pColumn, item)) return;
  item->SetChecked(!item->IsChecked());
  SendMessageToParent(pRow, item, pColumn, XTP_NM_REPORT_CHECKED);
}

void CXTPReportControl::MoveFocus(int nIndex) {
  if (m_rows.GetCount() == 0) return;
  CXTPReportRow* row = m_rows.GetAt(std::clamp(nIndex, 0, m_rows.GetCount() - 1));
  SetFocusedRow(row, ReportInputKeyDown(VK_SHIFT) ? TRUE : FALSE, FALSE);
}

void CXTPReportControl::MoveFocusedColumn(int nDelta) {
  std::vector<CXTPReportColumn*> visible;
  for (const auto& column : m_columns.m_columns)
    if (column->IsVisible()) visible.push_back(column.get());
  if (visible.empty()) return;
  const auto it = std::find(visible.begin(), visible.end(), m_pFocusedColumn);
  const int at = it == visible.end() ? 0 : static_cast<int>(it - visible.begin()) + nDelta;
  SetFocusedColumn(visible[static_cast<size_t>(std::clamp(at, 0, static_cast<int>(visible.size()) - 1))]);
}

void CXTPReportControl::OnLButtonDown(UINT nFlags, CPoint point) {
  SetFocus();
  m_drag.reset();
  if (point.y < GetHeaderHeight()) {
    auto drag = std::make_unique<HeaderDrag>();
    drag->start = point;
    const int divider = HeaderDividerAt(point);
    if (divider >= 0) {
      drag->kind = HeaderDrag::kResize;
      drag->column = m_columns.GetAt(divider);
      drag->startWidth = drag->column->m_nShownWidth;
    } else {
      drag->kind = HeaderDrag::kColumn;
      drag->column = HeaderColumnAt(point);
      if (!drag->column) return;
    }
    m_drag = std::move(drag);
    ::SetCapture(m_hWnd);
    return;
  }
  CXTPReportColumn* column = nullptr;
  CXTPReportRow* row = HitTest(point, &column);
  if (!row) return;
  const CRect cell = CellRect(row, column);
  CXTPReportRecordItem* item = column ? row->GetRecord()->GetItem(column) : nullptr;
  if (item && CheckboxRect(item, column, cell).PtInRect(point)) {
    if (SetFocusedRow(row, FALSE, FALSE)) {
      if (m_bFocusSubItems) SetFocusedColumn(column);
      ToggleCheck(row, column);
    }
    return;
  }
  if (column && ShowsComboButton(row, column) && ComboButtonRect(cell).PtInRect(point)) {
    PressInplaceButton(column);
    return;
  }
  // A click on the cell that has the focus already edits it.
  const bool onFocusedCell = row == GetFocusedRow() && (!m_bFocusSubItems || column == m_pFocusedColumn) &&
                             !(nFlags & (MK_SHIFT | MK_CONTROL)) && m_selection.size() == 1;
  if (!SetFocusedRow(row, (nFlags & MK_SHIFT) ? TRUE : FALSE, (nFlags & MK_CONTROL) ? TRUE : FALSE)) return;
  if (m_bFocusSubItems && column && !SetFocusedColumn(column)) return;
  if (onFocusedCell && column && item) {
    XTP_REPORTRECORDITEM_ARGS args(this, row, column);
    EditItem(&args);
    return;
  }
  auto drag = std::make_unique<HeaderDrag>();
  drag->kind = HeaderDrag::kRow;
  drag->start = point;
  m_drag = std::move(drag);
  ::SetCapture(m_hWnd);
}

void CXTPReportControl::OnMouseMove(CPoint point) {
  if (!m_drag) return;
  HeaderDrag& drag = *m_drag;
  const bool far = std::abs(point.x - drag.start.x) > kReportInputDragDistance ||
                   std::abs(point.y - drag.start.y) > kReportInputDragDistance;
  switch (drag.kind) {
    case HeaderDrag::kResize:
      // The pointer is captured: no WM_SETCURSOR comes while it drags.
      ::SetCursor(::LoadCursorW(nullptr, IDC_SIZEWE));
      drag.column->SetWidth(drag.startWidth + point.x - drag.start.x);
      return;
    case HeaderDrag::kColumn: {
      if (!drag.column->IsAllowDragging() || (!drag.moving && !far)) return;
      drag.moving = true;
      // The place is before the first column whose middle lies right of the pointer.
      int target = m_columns.GetCount(), x = 0;
      for (int i = 0; i < m_columns.GetCount(); ++i) {
        const CXTPReportColumn* column = m_columns.GetAt(i);
        if (!column->IsVisible()) continue;
        x = column->m_rcColumn.right;
        if (point.x < column->m_rcColumn.CenterPoint().x) {
          target = i;
          x = column->m_rcColumn.left;
          break;
        }
      }
      drag.target = target;
      drag.targetX = x;
      Invalidate(FALSE);
      return;
    }
    case HeaderDrag::kRow:
      if (!far || drag.began) return;
      drag.began = true;
      SendMessageToParent(GetFocusedRow(), nullptr, nullptr, XTP_NM_REPORT_BEGINDRAG, &drag.start);
      return;
  }
}

void CXTPReportControl::OnLButtonUp(UINT nFlags, CPoint point) {
  std::unique_ptr<HeaderDrag> drag = std::move(m_drag);
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  if (!drag || drag->kind != HeaderDrag::kColumn) return;
  if (drag->moving) {
    const int from = m_columns.IndexOf(drag->column);
    // Taking the column out first moves the places after it up by one.
    const int to = drag->target > from ? drag->target - 1 : drag->target;
    if (to != from) m_columns.ChangeColumnOrder(to, drag->column);
    Invalidate(FALSE);
    return;
  }
  if (HeaderColumnAt(point) == drag->column) OnHeaderClick(drag->column, (nFlags & MK_SHIFT) != 0);
}

void CXTPReportControl::OnLButtonDblClk(CPoint point) {
  CXTPReportColumn* column = nullptr;
  CXTPReportRow* row = HitTest(point, &column);
  if (!row) return;
  CXTPReportRecordItem* item = column ? row->GetRecord()->GetItem(column) : nullptr;
  if (item && CheckboxRect(item, column, CellRect(row, column)).PtInRect(point)) {
    ToggleCheck(row, column);
    return;
  }
  if (item) {
    XTP_REPORTRECORDITEM_CLICKARGS args;
    args.pControl = this;
    args.pRow = row;
    args.pColumn = column;
    args.pItem = item;
    args.rcItem = CellRect(row, column);
    args.ptClient = point;
    item->OnDblClick(&args);
  }
  SendMessageToParent(row, item, column, XTP_NM_REPORT_LBUTTONDBLCLICK, &point);
}

void CXTPReportControl::OnRButtonDown(CPoint point) {
  SetFocus();
  if (point.y < GetHeaderHeight()) {
    SendMessageToParent(nullptr, nullptr, HeaderColumnAt(point), XTP_NM_REPORT_HEADER_RCLICK, &point);
    return;
  }
  CXTPReportColumn* column = nullptr;
  CXTPReportRow* row = HitTest(point, &column);
  SendMessageToParent(row, row && column ? row->GetRecord()->GetItem(column) : nullptr, column, NM_RCLICK, &point);
}

void CXTPReportControl::OnKeyDown(UINT nChar) {
  CXTPReportRow* focused = GetFocusedRow();
  const int index = focused ? focused->GetIndex() : -1;
  for (const ReportInputKeyStep& step : kReportInputKeySteps) {
    if (step.key != nChar) continue;
    // A page of the keys is the rows of one line's height the window holds.
    const int page = std::max(RowsAreaHeight() / std::max(TextLineHeight(), 1) - 1, 1);
    MoveFocus(ReportInputStep(step.code, index, page, m_rows.GetCount()));
    return;
  }
  switch (nChar) {
    case VK_LEFT:
    case VK_RIGHT:
      if (m_bFocusSubItems) MoveFocusedColumn(nChar == VK_LEFT ? -1 : 1);
      return;
    case VK_SPACE:
      if (focused && m_pFocusedColumn) ToggleCheck(focused, m_pFocusedColumn);
      return;
    case VK_RETURN:
    case VK_F2:
      if (focused) {
        XTP_REPORTRECORDITEM_ARGS args(this, focused, m_pFocusedColumn);
        EditItem(&args);
      }
      return;
    default:
      return;
  }
}

void CXTPReportControl::OnVScroll(UINT nSBCode) {
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_ALL;
  ::GetScrollInfo(m_hWnd, SB_VERT, &si);
  if (nSBCode == SB_THUMBTRACK || nSBCode == SB_THUMBPOSITION) {
    SetTopRow(si.nTrackPos);
    return;
  }
  if (nSBCode != SB_ENDSCROLL)
    SetTopRow(ReportInputStep(nSBCode, m_nTopRow, std::max(static_cast<int>(si.nPage), 1), m_rows.GetCount()));
}

LRESULT CXTPReportControl::OnInput(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  const CPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  handled = true;
  switch (message) {
    case WM_LBUTTONDOWN:
      OnLButtonDown(static_cast<UINT>(wParam), point);
      return 0;
    case WM_LBUTTONUP:
      OnLButtonUp(static_cast<UINT>(wParam), point);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(point);
      return 0;
    case WM_LBUTTONDBLCLK:
      OnLButtonDblClk(point);
      return 0;
    case WM_RBUTTONDOWN:
      OnRButtonDown(point);
      return 0;
    case WM_CAPTURECHANGED:
      if (m_drag && m_drag->kind == HeaderDrag::kColumn) Invalidate(FALSE);
      m_drag.reset();
      return 0;
    case WM_KEYDOWN:
      OnKeyDown(static_cast<UINT>(wParam));
      return 0;
    case WM_MOUSEWHEEL:
      SetTopRow(m_nTopRow - GET_WHEEL_DELTA_WPARAM(wParam) / 120 * 3);
      return 0;
    case WM_VSCROLL:
      OnVScroll(LOWORD(wParam));
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETCURSOR: {
      // Over a divider of the header the pointer shows that it sizes the column.
      POINT at{};
      ::GetCursorPos(&at);
      ::ScreenToClient(m_hWnd, &at);
      if (LOWORD(lParam) != HTCLIENT || HeaderDividerAt(CPoint(at.x, at.y)) < 0) {
        handled = false;
        return 0;
      }
      ::SetCursor(::LoadCursorW(nullptr, IDC_SIZEWE));
      return TRUE;
    }
    default:
      handled = false;
      return 0;
  }
}

LRESULT CXTPReportControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      CPaintDC dc(this);
      Paint(&dc);
      return 0;
    }
    case WM_ERASEBKGND:
      return TRUE;
    case WM_SIZE: {
      const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      AdjustLayout();
      return result;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Invalidate(FALSE);
      break;
    case WM_COMMAND:
      // The drop-down list of constraints tells its choice here.
      if (GetInplaceList() && reinterpret_cast<HWND>(lParam) == GetInplaceList()->m_hWnd) {
        if (HIWORD(wParam) == CBN_SELENDOK) EndInplaceList(true);
        if (HIWORD(wParam) == CBN_SELENDCANCEL) EndInplaceList(false);
        return 0;
      }
      break;
    case WM_DESTROY:
      EndEditItem(FALSE);
      break;
    default: {
      bool handled = false;
      const LRESULT result = OnInput(message, wParam, lParam, handled);
      if (handled) return result;
      break;
    }
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// ---- tips
CString CXTPReportControl::HeaderTip(const CXTPReportColumn* pColumn) const {
  if (!pColumn->GetTooltip().IsEmpty()) return pColumn->GetTooltip();
  const CXTPReportPaintManager& paint = m_paintManager;
  if (!pColumn->IsSortable() || paint.m_strSortBy.IsEmpty()) return CString();
  // What a click on the column does: a sorted column turns, another sorts increasing.
  const bool decreasing = pColumn->IsSorted() && pColumn->IsSortedIncreasing();
  CString tip = paint.m_strSortBy + u" " + pColumn->GetCaption();
  const CString& direction = decreasing ? paint.m_strDecreasing : paint.m_strIncreasing;
  if (!direction.IsEmpty()) tip += u" (" + direction + u")";
  return tip;
}

BOOL CXTPReportControl::PreTranslateMessage(MSG* pMsg) {
  if (m_bToolTips && pMsg && pMsg->hwnd == m_hWnd) m_toolTips.FilterToolTipMessage(this, pMsg);
  return CWnd::PreTranslateMessage(pMsg);
}

INT_PTR CXTPReportControl::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
  if (!m_bToolTips) return -1;
  if (point.y < GetHeaderHeight()) {
    const CXTPReportColumn* column = HeaderColumnAt(point);
    const CString tip = column ? HeaderTip(column) : CString();
    if (tip.IsEmpty()) return -1;
    const INT_PTR hit = m_columns.IndexOf(column) + 1;
    CXTPToolTipContext::FillInToolInfo(pTI, m_hWnd, column->m_rcColumn, hit, tip);
    return hit;
  }
  CXTPReportColumn* column = nullptr;
  CXTPReportRow* row = HitTest(point, &column);
  CXTPReportRecordItem* item = row && column ? row->GetRecord()->GetItem(column) : nullptr;
  if (!item || item->GetTooltip().IsEmpty()) return -1;
  // One hit code per cell, past the header's.
  const INT_PTR hit =
      (static_cast<INT_PTR>(row->GetIndex()) + 1) * (m_columns.GetCount() + 1) + m_columns.IndexOf(column) + 1;
  CXTPToolTipContext::FillInToolInfo(pTI, m_hWnd, CellRect(row, column), hit, item->GetTooltip());
  return hit;
}
