// VXFileWndGroup: the file window's display groups (see VXFileWndGroup.h).
#include "src/app/filewnd/VXFileWndGroup.h"

#include <algorithm>

#include "src/app/filewnd/VXFileWndItem.h"
#include "ui/WinUser.h"

UINT VXFileWndGroup::NotifyMessage() {
  static const UINT message = ::RegisterWindowMessageW(kNotifyMessageName);
  return message;
}

// The key item stays with the source: two groups must never delete one item.
VXFileWndGroup::VXFileWndGroup(const VXFileWndGroup& other)
    : VXGroupBase(other),
      m_hWindow(other.m_hWindow),
      m_nKeyOid(other.m_nKeyOid),
      m_nFlags(other.m_nFlags & ~eFlagKeyItem),
      m_nShow(other.m_nShow),
      m_items(other.m_items) {}

VXFileWndGroup::~VXFileWndGroup() { delete m_pKeyItem; }

VXGroupBase* VXFileWndGroup::Clone() const { return new VXFileWndGroup(*this); }

void VXFileWndGroup::SetKeyItem(VXFileWndItem* item) {
  if (item == m_pKeyItem) return;
  delete m_pKeyItem;
  m_pKeyItem = item;
  m_nFlags = item ? (m_nFlags | eFlagKeyItem) : (m_nFlags & ~eFlagKeyItem);
}

VXFileWndGroup* VXFileWndGroup::ChildAt(size_t index) const {
  return index < m_Children.size() ? static_cast<VXFileWndGroup*>(m_Children[index]) : nullptr;
}

void VXFileWndGroup::SetExpanded(bool expanded, bool recursive, bool notify) {
  m_nShow = expanded ? eExpanded : eCollapsed;
  if (recursive)
    for (size_t i = 0; i < m_Children.size(); ++i) ChildAt(i)->SetExpanded(expanded, true, false);
  if (notify && m_hWindow)
    ::PostMessageW(m_hWindow, NotifyMessage(), expanded ? 0 : 1, reinterpret_cast<LPARAM>(this));
}

int VXFileWndGroup::CellsPerRow(const SMetrics& metrics, int width) {
  const int cell = metrics.nCellWidth + 2 * metrics.nGapX;
  const int room = width - metrics.nMarginLeft - metrics.nMarginRight;
  return std::max(1, cell > 0 ? room / cell : 1);
}

void VXFileWndGroup::LayoutRows(std::vector<SRow>& rows, int& y, int& rowCount, const SMetrics& metrics, int depth) {
  const int height = HasHeader() ? metrics.nHeaderHeight : 0;
  rows.push_back(SRow{this, 0, 0, height, metrics.nLeft, y});
  ++rowCount;
  y += height;
  if (!IsExpanded()) return;
  const int indent = !metrics.bGrid && HasHeader() ? depth * metrics.nIndent : 0;
  const int width = std::max(0, metrics.nWidth - indent);
  if (metrics.bGrid)
    LayoutGridRows(rows, y, rowCount, metrics, width);
  else
    LayoutCellRows(rows, y, rowCount, metrics, metrics.nLeft + indent, width);
  for (size_t i = 0; i < m_Children.size(); ++i) {
    VXFileWndGroup* child = ChildAt(i);
    // A group without a header (the root of a set) indents nothing below it.
    if (child->m_nShow != eHidden) child->LayoutRows(rows, y, rowCount, metrics, HasHeader() ? depth + 1 : depth);
  }
}

void VXFileWndGroup::LayoutGridRows(std::vector<SRow>& rows, int& y, int& rowCount, const SMetrics& metrics,
                                    int width) {
  for (size_t i = 0; i < m_items.size(); ++i) {
    VXFileWndItem* item = m_items[i];
    item->m_nLayoutMode = VXFileWndItem::eModeGrid;
    item->m_rcCell = CRect(metrics.nLeft, y, metrics.nLeft + width, y + metrics.nGridRowHeight);
    item->m_nRow = rowCount;
    rows.push_back(SRow{this, 1, static_cast<int>(i), metrics.nGridRowHeight, metrics.nLeft, y});
    ++rowCount;
    y += metrics.nGridRowHeight;
  }
}

// The first row is one gap taller at its top, the last one at its bottom.
void VXFileWndGroup::LayoutCellRows(std::vector<SRow>& rows, int& y, int& rowCount, const SMetrics& metrics,
                                    int left, int width) {
  const int perRow = CellsPerRow(metrics, width);
  const int count = static_cast<int>(m_items.size());
  const int rowTotal = (count + perRow - 1) / perRow;
  for (int r = 0; r < rowTotal; ++r) {
    const int top = metrics.nGapY + (r == 0 ? metrics.nGapY : 0);
    const int height = top + metrics.nCellHeight + metrics.nGapY + (r == rowTotal - 1 ? metrics.nGapY : 0);
    int x = left + metrics.nMarginLeft;
    for (int i = r * perRow; i < std::min(count, (r + 1) * perRow); ++i) {
      VXFileWndItem* item = m_items[i];
      item->m_nLayoutMode = VXFileWndItem::eModeThumbnail;
      x += metrics.nGapX;
      item->m_rcCell = CRect(x, y + top, x + metrics.nCellWidth, y + top + metrics.nCellHeight);
      item->m_nRow = rowCount;
      x += metrics.nCellWidth + metrics.nGapX;
    }
    rows.push_back(SRow{this, 1, r * perRow, height, left, y});
    ++rowCount;
    y += height;
  }
}

void VXFileWndGroup::CountItems(int& total, int& selected, bool recursive) const {
  total += static_cast<int>(m_items.size());
  selected += static_cast<int>(std::count_if(m_items.begin(), m_items.end(),
                                             [](const VXFileWndItem* item) { return item->IsSelected(); }));
  if (recursive)
    for (size_t i = 0; i < m_Children.size(); ++i) ChildAt(i)->CountItems(total, selected, true);
}

bool VXFileWndGroup::RemoveItem(const VXFileWndItem* item, bool recursive) {
  bool removed = false;
  const auto found = std::find(m_items.begin(), m_items.end(), item);
  if (found != m_items.end()) {
    m_items.erase(found);
    removed = true;
  }
  if (item == m_pKeyItem) {
    m_pKeyItem = nullptr;  // the caller took it
    m_nFlags &= ~eFlagKeyItem;
    removed = true;
  }
  if (recursive)
    for (size_t i = 0; i < m_Children.size(); ++i) removed = ChildAt(i)->RemoveItem(item, true) || removed;
  return removed;
}
