// VXFileWnd: the keyboard navigation of WM_KEYDOWN and the space bar's
// preview notice of WM_KEYUP (see VXFileWnd.h). Indexes are into the
// window's items (display order); rows are the laid-out rows, of which
// header rows and the rows of collapsed groups hold no items.
#include <algorithm>
#include <vector>

#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndGroup.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "ui/Keyboard.h"
#include "ui/WinUser.h"

namespace {

bool FileWndKeysDown(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

}  // namespace

void VXFileWnd::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  const int count = static_cast<int>(m_items.size());
  if (count == 0) return;
  if (nChar == VK_F5) {
    // The view hands the set again: the window never fetches one itself.
    ReloadThroughView();
    return;
  }
  const VXFileWndItem* focused = GetFocusedItem();
  if (!focused) {
    ClearHover();
    ClearSelection();
    m_items.front()->m_nFlags |= VXFileWndItem::eFlagSelected;
    NotifyPanes(&m_items.front()->m_file, ePanesSelection, 0, 0, true);
    SetFocusItem(0, true, false);
    EnsureRowVisible(m_items.front()->m_nRow);
    return;
  }
  (void)nRepCnt;
  (void)nFlags;
  const int from = GetItemIndex(focused);
  const int focusRow = focused->m_nRow;
  const bool ctrl = FileWndKeysDown(VK_CONTROL), shift = FileWndKeysDown(VK_SHIFT);
  const VXFileWndGroup* group = GetItemGroup(focused);
  // The items of a row as indexes, empty for a row without items.
  const auto rowItems = [this](int row) {
    std::vector<int> indexes;
    int first = 0, end = 0;
    if (!IsRowDrawable(row) || !RowItemRange(row, first, end)) return indexes;
    for (int i = first; i < end; ++i) indexes.push_back(GetItemIndex(m_rows[row].pGroup->m_items[i]));
    return indexes;
  };
  // The widest row of the focus item's group: its items per row.
  int perRow = 1;
  for (int r = 0; r < static_cast<int>(m_rows.size()); ++r) {
    int first = 0, end = 0;
    if (m_rows[r].pGroup == group && IsRowDrawable(r) && RowItemRange(r, first, end)) perRow = std::max(perRow, end - first);
  }
  const std::vector<int> here = rowItems(focusRow);
  const auto column = std::find(here.begin(), here.end(), from);
  const int k = column == here.end() ? 0 : static_cast<int>(column - here.begin());
  int to = from;
  switch (nChar) {
    case VK_PRIOR: to = std::max(0, from - perRow * std::max(1, CountVisibleRows())); break;
    case VK_NEXT: to = std::min(count - 1, from + perRow * std::max(1, CountVisibleRows())); break;
    case VK_HOME:
      to = ctrl && group && !group->m_items.empty() ? GetItemIndex(group->m_items.front()) : 0;
      break;
    case VK_END:
      to = ctrl && group && !group->m_items.empty() ? GetItemIndex(group->m_items.back()) : count - 1;
      break;
    case VK_LEFT:
      if (from > 0) to = from - 1;
      break;
    case VK_RIGHT:
      if (from < count - 1) to = from + 1;
      break;
    case VK_UP:
    case VK_DOWN: {
      const bool up = nChar == VK_UP;
      if (m_layout.IsGrid()) {
        to = up ? std::max(0, from - 1) : std::min(count - 1, from + 1);
        break;
      }
      std::vector<int> next;
      for (int r = focusRow + (up ? -1 : 1); r >= 0 && r < static_cast<int>(m_rows.size()) && next.empty();
           r += up ? -1 : 1)
        next = rowItems(r);
      if (next.empty())
        to = up ? 0 : count - 1;
      else
        to = next[std::min(k, static_cast<int>(next.size()) - 1)];
      break;
    }
    default: return;
  }
  if (to < 0 || to >= count || to == from) return;
  ClearHover();
  if (shift) {
    const int first = std::max(0, GetFirstSelectedIndex()), last = std::max(0, GetLastSelectedIndex());
    int low = 0, high = 0;
    if (to < from) {
      low = to >= first ? first : to;
      high = to >= first ? to : last;
    } else {
      low = to <= last ? to : first;
      high = to <= last ? last : to;
    }
    ClearSelection();
    ClearFocus(false);
    SelectRange(low, high, true);
  } else {
    ClearSelection();
  }
  VXFileWndItem* target = m_items[to];
  target->m_nFlags |= VXFileWndItem::eFlagSelected;
  NotifyPanes(&target->m_file, ePanesSelection, 0, 0, true);
  SetFocusItem(to, true, false);
  InvalidateShownStates([target](const VXFileWndItem& shown) { return &shown == target; });
  EnsureRowVisible(target->m_nRow);
}

void VXFileWnd::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  CWnd::OnKeyUp(nChar, nRepCnt, nFlags);
  if (nChar != VK_SPACE) return;
  if (const VXFileWndItem* focused = GetFocusedItem()) NotifyPanes(&focused->m_file, ePanePreview, 0, 0, true);
}
