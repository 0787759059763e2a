#pragma once
// The rows' and the selection's tests: 1,000 items in three groups with
// headers (400, 350 and 250 items) under a root without one, and the
// window's client geometry the tests reason with.
#include <algorithm>
#include <vector>

#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndGroup.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/tests/filewnd/FileWndTestSupport.h"
#include "ui/WinUser.h"

namespace filewndtest {

constexpr int kGroupSizes[] = {400, 350, 250};
constexpr UINT kGroupKeyBase = 500;

// The root's items dealt out to three child groups in display order.
inline void FillThreeGroups(VXFileWnd& window) {
  FileWndTest::Fill(window, 1000);
  VXFileWndGroup* root = window.GetGroups().front();
  const std::vector<VXFileWndItem*> items = root->m_items;
  root->m_items.clear();
  size_t at = 0;
  for (int g = 0; g < 3; ++g) {
    auto* child = new VXFileWndGroup(window.GetSafeHwnd());
    child->SetName(CString(g == 0 ? u"First" : g == 1 ? u"Second" : u"Third"));
    child->ID() = g + 1;
    child->m_nKeyOid = kGroupKeyBase + g;
    child->m_items.assign(items.begin() + at, items.begin() + at + kGroupSizes[g]);
    at += kGroupSizes[g];
    child->SetExpanded(true, false, false);
    root->AddChild(child, true);
  }
  window.RecalcLayout(false);
}

inline VXFileWndGroup* GroupAt(const VXFileWnd& window, int index) {
  return window.GetGroups().front()->ChildAt(static_cast<size_t>(index));
}

// The index of the layout of that kind in the stored list (stored first,
// so that the window's list is this one).
inline int StoredLayoutOf(bool grid, VXFileWndLayout* layout = nullptr) {
  std::vector<VXFileWndLayout> list;
  VXFileWnd::LoadLayouts(list);
  VXFileWnd::StoreLayouts(list);
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].IsGrid() == grid) {
      if (layout) *layout = list[i];
      return static_cast<int>(i);
    }
  return -1;
}

// A cell's rectangle on the window.
inline CRect CellOnWindow(const VXFileWnd& window, const VXFileWndItem& item) {
  const auto& rows = window.GetRows();
  const int topY = rows.empty() ? 0 : rows[window.GetTopRow()].y;
  CRect cell = item.m_rcCell;
  cell.OffsetRect(window.GetContentRect().left, window.GetContentRect().top - topY);
  return cell;
}

// The height of the drawable rows from..to, both included.
inline int RowsHeight(const VXFileWnd& window, int from, int to) {
  int height = 0;
  for (int r = from; r <= to; ++r)
    if (window.IsRowDrawable(r)) height += window.GetRows()[r].nHeight;
  return height;
}

inline LPARAM PointParam(const CPoint& point) { return MAKELPARAM(point.x, point.y); }

}  // namespace filewndtest
