// VXFileWndGroup: the file window's display groups (see VXFileWndGroup.h).
#include "src/app/filewnd/VXFileWndGroup.h"

#include <algorithm>

#include "base/VXBlockCache.h"
#include "base/VXNLSLocale.h"
#include "gdi/AfxGdi.h"
#include "src/app/filewnd/VXFileGroupPaintManager.h"
#include "src/app/filewnd/VXFileWndElementNotice.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/filewnd/VXFileWndRowTable.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"

UINT VXFileWndGroup::NotifyMessage() {
  // Registered on the first call and kept. Windows returns the same number for the same name, so
  // the group that sends and the window that handles the message agree without a shared constant.
  static const UINT message = ::RegisterWindowMessageW(kNotifyMessageName);
  return message;
}

namespace {
using FileWndGroupCache = VXBlockCache<VXFileWndGroup, 4096>;
}  // namespace

// Not inlined: the compiler would otherwise see the global new behind the
// cache and take this class's delete for a mismatch.
__attribute__((noinline)) void* VXFileWndGroup::operator new(size_t nSize) { return FileWndGroupCache::Take(nSize); }

// Must stay paired with operator new above: a block goes back to the cache it was taken from, with
// the size it was asked for.
void VXFileWndGroup::operator delete(void* p, size_t nSize) noexcept { FileWndGroupCache::Give(p, nSize); }

// The copy has the layout of the source, its rows and its items (the
// window's), its children copied by the base; a key item of its own for the
// same file, since each group deletes its key item. No press carries over.
VXFileWndGroup::VXFileWndGroup(const VXFileWndGroup& other)
    : VXGroupBase(other),
      m_hWindow(other.m_hWindow),
      m_nKeyOid(other.m_nKeyOid),
      m_nFlags(other.m_nFlags & ~eFlagKeyItem),
      m_nShow(other.m_nShow),
      m_nGroupNo(other.m_nGroupNo),
      m_items(other.m_items),
      m_x(other.m_x),
      m_y(other.m_y),
      m_nHeaderHeight(other.m_nHeaderHeight),
      m_nIndentLeft(other.m_nIndentLeft),
      m_nItemsIndent(other.m_nItemsIndent),
      m_nRowsBottom(other.m_nRowsBottom),
      m_nButtonIndent(other.m_nButtonIndent),
      m_metrics(other.m_metrics),
      m_run(other.m_run) {
  // The initialiser list masks out the key item flag because the copy has no key item yet;
  // SetKeyItem sets it again along with the pointer. The cell rectangle is carried over, but the
  // layout is marked pending, so presses on the cell wait for a new drawing.
  if (const VXFileWndItem* key = other.m_pKeyItem) {
    auto* copy = new VXFileWndItem(key->m_file);
    copy->m_nFlags = key->m_nFlags;
    copy->m_rcCell = key->m_rcCell;
    copy->m_nLayoutMode = key->m_nLayoutMode;
    copy->m_bLayoutPending = true;
    SetKeyItem(copy);
  }
}

// The items in m_items belong to the window and are left alone; the key item is the group's own.
VXFileWndGroup::~VXFileWndGroup() { delete m_pKeyItem; }

// The caller owns the new group.
VXGroupBase* VXFileWndGroup::Clone() const { return new VXFileWndGroup(*this); }

// The group takes ownership of the item and deletes the one it held; null just clears it. Setting
// the same item again must return early, or the item being set would be deleted. The flag is kept
// in step with the pointer here and in RemoveItem.
void VXFileWndGroup::SetKeyItem(VXFileWndItem* item) {
  if (item == m_pKeyItem) return;
  delete m_pKeyItem;
  m_pKeyItem = item;
  m_nFlags = item ? (m_nFlags | eFlagKeyItem) : (m_nFlags & ~eFlagKeyItem);
}

// The cast relies on every child being a VXFileWndGroup. An index past the end gives null.
VXFileWndGroup* VXFileWndGroup::ChildAt(size_t index) const {
  return index < m_Children.size() ? static_cast<VXFileWndGroup*>(m_Children[index]) : nullptr;
}

void VXFileWndGroup::SetExpanded(bool expanded, bool recursive, bool notify) {
  m_nShow = expanded ? eExpanded : eCollapsed;
  // The children are changed without a notice, so one call posts at most one message, for the
  // group it was called on.
  if (recursive)
    for (size_t i = 0; i < m_Children.size(); ++i) ChildAt(i)->SetExpanded(expanded, true, false);
  // wParam is 0 for expanded and 1 for collapsed. The message is posted, so the window handles it
  // after this call has returned, and the group must still exist then because lParam is its bare
  // address.
  if (notify && m_hWindow)
    ::PostMessageW(m_hWindow, NotifyMessage(), expanded ? 0 : 1, reinterpret_cast<LPARAM>(this));
}

// Each cell takes a gap on both sides. With a width of 500, margins of 10, cells of 100 and gaps
// of 5, the room is 480 and a cell takes 110, which gives 4. The result is at least 1 even in a
// very narrow window, and the row arithmetic divides by it.
int VXFileWndGroup::CellsPerRow(const SMetrics& metrics, int width) {
  const int cell = metrics.nCellWidth + 2 * metrics.nGapX;
  const int room = width - metrics.nMarginLeft - metrics.nMarginRight;
  return std::max(1, cell > 0 ? room / cell : 1);
}

// Lays out into a row table and appends its rows one by one, for callers that want a plain vector.
// Rows already in the vector stay.
void VXFileWndGroup::LayoutRows(std::vector<SRow>& rows, int& y, int& rowCount, const SMetrics& metrics, int depth) {
  VXFileWndRowTable table;
  LayoutRows(table, y, rowCount, metrics, depth);
  rows.reserve(rows.size() + table.size());
  for (const SRow& row : table) rows.push_back(row);
}

// Walks the group tree from top to bottom: the header row, the group's own items, then the
// children. y and rowCount run on through the recursion, so each group starts where the one before
// it ended. The metrics are kept in the group because placing, hit tests and painting read them
// later.
void VXFileWndGroup::LayoutRows(VXFileWndRowTable& rows, int& y, int& rowCount, const SMetrics& metrics, int depth) {
  int height = HasHeader() ? metrics.nHeaderHeight : 0;
  // A header that shows an item is as high as the item's cell, its top and
  // bottom margins (alike) counted twice.
  if (height > 0 && m_pKeyItem) height = std::max(height, 4 * metrics.nHeaderMarginTop + metrics.nCellHeight);
  m_metrics = metrics;
  m_run = SRowRun{};
  // Cleared until a row layout below has filled in the m_nPlaced values. A collapsed group returns
  // before that, so PlaceItem gives its items no row.
  m_bItemsPlaced = false;
  m_nPlacedGeneration = metrics.nGeneration;
  m_x = metrics.nLeft;
  m_y = y;
  m_nHeaderHeight = height;
  // A group without a header adds this row too, with height 0, so a laid-out group starts with a
  // header row in any case.
  rows.push_back(SRow{this, 0, 0, height, metrics.nLeft, y});
  ++rowCount;
  y += height;
  // Until the items are laid out the group ends at its header; a collapsed or empty group keeps
  // this value.
  m_nRowsBottom = y;
  const bool thumbs = !metrics.bGrid && HasHeader();
  m_nIndentLeft = thumbs ? depth * metrics.nIndent : 0;
  m_nButtonIndent = thumbs ? depth * metrics.nButtonIndent : 0;
  // The items of a group over children stand one step further in.
  const int indent = m_nIndentLeft + (thumbs && !m_Children.empty() ? metrics.nIndent : 0);
  m_nItemsIndent = indent;
  if (m_pKeyItem) {
    // GetButtonRect reads the position, indents and metrics stored above, so it must not be called
    // earlier. The key item's rectangle is measured from the group's corner at m_x, m_y, unlike
    // those of the listed items, and PaintHeader adds the corner back.
    const CRect button = GetButtonRect();
    m_pKeyItem->m_nLayoutMode = VXFileWndItem::eModeThumbnail;
    m_pKeyItem->m_rcCell = CRect(button.right + 2 - m_x, metrics.nHeaderMarginTop, button.right + 2 - m_x + metrics.nCellWidth,
                                 metrics.nHeaderMarginTop + metrics.nCellHeight);
    m_pKeyItem->m_bLayoutPending = metrics.pPaint != nullptr;
  }
  if (!IsExpanded()) return;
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
  // The bottom covers the group's own items and not the children's rows, so a point over a child
  // is not taken for this group's.
  if (m_run.nCount > 0) m_nRowsBottom = m_run.Bottom();
}

void VXFileWndGroup::LayoutGridRows(VXFileWndRowTable& rows, int& y, int& rowCount, const SMetrics& metrics,
                                    int width) {
  m_nPlacedLeft = metrics.nLeft;
  m_nPlacedWidth = width;
  m_nPlacedPerRow = 1;
  // Items start after the header row, which rowCount already includes. The m_nPlaced values and
  // m_run must be set before PlaceMade, since PlaceAt computes from them.
  m_nPlacedFirstRow = rowCount;
  m_bItemsPlaced = true;
  const int count = static_cast<int>(m_items.size());
  const int height = metrics.nGridRowHeight;
  m_run = SRowRun{count, y, height, height, height, 1, count};
  rows.AddRun(this, metrics.nLeft, m_run);
  rowCount += count;
  y = m_run.Bottom();
  // Only the items made so far: the others are placed when they are made.
  PlaceMade();
}

// The first row is one gap taller at its top, the last one at its bottom.
void VXFileWndGroup::LayoutCellRows(VXFileWndRowTable& rows, int& y, int& rowCount, const SMetrics& metrics,
                                    int left, int width) {
  const int perRow = CellsPerRow(metrics, width);
  const int count = static_cast<int>(m_items.size());
  // Rounds up: 10 items at 4 a row give 3 rows, and no items give none.
  const int rowTotal = (count + perRow - 1) / perRow;
  m_nPlacedLeft = left;
  m_nPlacedWidth = width;
  m_nPlacedPerRow = perRow;
  m_nPlacedFirstRow = rowCount;
  m_bItemsPlaced = true;
  const int gap = metrics.nGapY, cell = metrics.nCellHeight;
  // The three heights are those of the first, the middle and the last row. With a gap of 5 and
  // cells of 100 they are 115, 110 and 115, so three rows take 340. A single row is first and last
  // at once and gets both extra gaps, 120.
  m_run = SRowRun{rowTotal, y, (rowTotal == 1 ? 4 : 3) * gap + cell, 2 * gap + cell, 3 * gap + cell, perRow, count};
  rows.AddRun(this, left, m_run);
  rowCount += rowTotal;
  y = m_run.Bottom();
  PlaceMade();
}

// A load makes few items: where the window's list has made fewer than the
// group holds, its made items are looked up here rather than every slot.
void VXFileWndGroup::PlaceMade() const {
  const VXFileWndItemList* list = m_items.List();
  if (list && !m_items.HasBare() && list->MadeSlots().size() < m_items.size()) {
    for (const UINT slot : list->MadeSlots()) {
      const VXFileWndItemList::SSlot& listed = list->Slot(slot);
      // The list is the whole window's, so slots of other groups turn up here and are passed over.
      if (!listed.pItem || listed.pGroup != this) continue;
      if (const int index = m_items.IndexOfSlot(slot, listed.nInGroup); index >= 0) PlaceAt(*listed.pItem, index);
    }
    return;
  }
  for (size_t i = 0; i < m_items.size(); ++i)
    if (VXFileWndItem* item = m_items.PeekAt(i)) PlaceAt(*item, static_cast<int>(i));
}

// Works out the cell from the index alone. At 4 a row, index 9 falls in row 2, column 1. With a
// left edge of 0, a margin of 10, gaps of 5 and cells of 100, that column starts at 10 + 5 + 110 =
// 125.
void VXFileWndGroup::PlaceAt(VXFileWndItem& item, int index) const {
  const SMetrics& metrics = m_metrics;
  const int r = index / m_nPlacedPerRow;
  // An index outside the laid-out rows gets row -1 and keeps its old rectangle.
  if (r < 0 || r >= m_run.nCount) {
    item.m_nRow = -1;
    return;
  }
  const SOwnRow own = m_run.Own(r);
  if (metrics.bGrid) {
    item.m_nLayoutMode = VXFileWndItem::eModeGrid;
    item.m_rcCell = CRect(m_nPlacedLeft, own.y, m_nPlacedLeft + m_nPlacedWidth, own.y + metrics.nGridRowHeight);
  } else {
    const int column = index - r * m_nPlacedPerRow;
    // The first row's extra gap lies above its cells, so they start two gaps down instead of one.
    const int top = metrics.nGapY + (r == 0 ? metrics.nGapY : 0);
    const int x = m_nPlacedLeft + metrics.nMarginLeft + metrics.nGapX + column * (metrics.nCellWidth + 2 * metrics.nGapX);
    item.m_nLayoutMode = VXFileWndItem::eModeThumbnail;
    item.m_rcCell = CRect(x, own.y + top, x + metrics.nCellWidth, own.y + top + metrics.nCellHeight);
  }
  // This number counts rows over the whole layout, headers included, and not within the group.
  item.m_nRow = m_nPlacedFirstRow + r;
  // Without a painter nothing would draw the cell and settle its layout, so it is not marked.
  item.m_bLayoutPending = metrics.pPaint != nullptr;
}

// Places one item after the layout, for instance when it is made late. The row is set to -1 first,
// so an item stays unplaced if the group was not laid out, if the caller's generation is another
// one, or if the item is not in this group.
void VXFileWndGroup::PlaceItem(VXFileWndItem& item, UINT generation, UINT hint) const {
  item.m_nRow = -1;
  if (!m_bItemsPlaced || generation != m_nPlacedGeneration) return;
  if (const int index = m_items.IndexOf(&item, hint); index >= 0) PlaceAt(item, index);
}

// Adds to the caller's counts, which must therefore start at 0. The key item is not counted, as it
// is not in m_items.
void VXFileWndGroup::CountItems(int& total, int& selected, bool recursive) const {
  total += static_cast<int>(m_items.size());
  for (size_t i = 0; i < m_items.size(); ++i) selected += (m_items.FlagsAt(i) & VXFileWndItem::eFlagSelected) != 0;
  if (recursive)
    for (size_t i = 0; i < m_Children.size(); ++i) ChildAt(i)->CountItems(total, selected, true);
}

// Takes the item out of the lists without deleting it. The row run is left as it was, so until the
// next layout it can describe more items than there are.
bool VXFileWndGroup::RemoveItem(const VXFileWndItem* item, bool recursive) {
  bool removed = false;
  if (const int found = m_items.IndexOf(item); found >= 0) {
    m_items.erase(m_items.begin() + found);
    removed = true;
  }
  if (item == m_pKeyItem) {
    m_pKeyItem = nullptr;  // the caller took it
    m_nFlags &= ~eFlagKeyItem;
    removed = true;
  }
  // The child's call stands before the "or", so every child is searched even after a match; the
  // other way round the search would stop at the first one.
  if (recursive)
    for (size_t i = 0; i < m_Children.size(); ++i) removed = ChildAt(i)->RemoveItem(item, true) || removed;
  return removed;
}

// ---- geometry and hit tests

bool VXFileWndGroup::IsShown() const {
  // Being collapsed does not hide the group itself, since its header still shows. A collapsed or
  // hidden group anywhere above it does.
  if (m_nShow == eHidden) return false;
  for (const VXGroupBase* up = Parent(); up; up = up->Parent())
    if (static_cast<const VXFileWndGroup*>(up)->m_nShow != eExpanded) return false;
  return true;
}

// Groups without a header do not count, which matches LayoutRows: children of a headerless root
// have depth 0.
int VXFileWndGroup::GetDepth() const {
  if (!HasHeader()) return 0;
  int depth = 0;
  for (const VXGroupBase* up = Parent(); up; up = up->Parent())
    if (static_cast<const VXFileWndGroup*>(up)->HasHeader()) ++depth;
  return depth;
}

// The height from the first item row to the bottom of the given one. With rows of 115, 110 and
// 115, index 1 gives 225. An index outside the run gives 0.
int VXFileWndGroup::GetRowsHeight(int index) const {
  if (index < 0 || index >= m_run.nCount) return 0;
  return m_run.Top(index) + m_run.HeightOf(index) - m_run.y;
}

// The indent moves the left edge only; the right edge is the same for groups of any depth.
CRect VXFileWndGroup::GetHeaderRect() const {
  return CRect(m_x + m_nIndentLeft, m_y, m_x + m_metrics.nWidth, m_y + m_nHeaderHeight);
}

CRect VXFileWndGroup::GetButtonRect() const {
  const CRect header = GetHeaderRect();
  const int left = header.left + m_metrics.nHeaderMarginLeft + m_nButtonIndent;
  const int top = header.top + m_metrics.nHeaderMarginTop;
  return CRect(left, top, left + m_metrics.nButtonSize, top + m_metrics.nButtonSize);
}

int VXFileWndGroup::HitTestZone(CPoint point, VXFileWndItem*& item) const {
  item = nullptr;
  if (!IsShown()) return eZoneNone;
  const CRect header = GetHeaderRect();
  if (header.PtInRect(point)) {
    CRect button = GetButtonRect();
    // The button answers 4 pixels beyond its edge on each side, so one of 16 pixels has a target
    // of 24. The key item's zone starts where this enlarged target ends.
    button.InflateRect(4, 4);
    if (button.PtInRect(point)) return eZoneButton;
    if (m_pKeyItem) {
      CRect key(button.right, header.top, button.right + m_metrics.nCellWidth + 8, header.bottom);
      if (key.PtInRect(point)) return eZoneKeyItem;
    }
    return eZoneHeader;
  }
  // Covers the group's own rows only. The strip left of the items belongs to no zone, and a point
  // between cells is eZoneItems with a null item.
  if (!IsExpanded() || point.y < header.bottom || point.y >= m_nRowsBottom || point.x < GetItemsLeft()) return eZoneNone;
  return HitTestItem(point, item) >= 0 ? eZoneItem : eZoneItems;
}

// Finds the row from y, then tests just that row's cells. The result is the index in m_items, or
// -1 for a point in a gap or outside the rows.
int VXFileWndGroup::HitTestItem(CPoint point, VXFileWndItem*& item) const {
  item = nullptr;
  const int r = m_run.RowAt(point.y);
  if (r < 0) return -1;
  int first = 0, end = 0;
  OwnRowRange(r, first, end);
  for (int i = first; i < end; ++i)
    if (m_items[i]->m_rcCell.PtInRect(point)) {
      item = m_items[i];
      return i;
    }
  return -1;
}

bool VXFileWndGroup::GetItem(int index, VXFileWndItem*& item) const {
  item = index >= 0 && index < static_cast<int>(m_items.size()) ? m_items[index] : nullptr;
  return item != nullptr;
}

int VXFileWndGroup::GetRowItemCount(int row) const {
  return row >= 0 && row < m_run.nCount ? m_run.Own(row).nItemCount : 0;
}

// The result is the position within its row, not the index in m_items. The hinted row is tried
// first; a wrong or outdated hint just costs a search through every row.
int VXFileWndGroup::FindItemColumn(const VXFileWndItem* item, int rowHint) const {
  const auto inRow = [&](int row) {
    const SOwnRow own = m_run.Own(row);
    for (int i = 0; i < own.nItemCount; ++i)
      if (m_items[own.nFirstItem + i] == item) return i;
    return -1;
  };
  if (rowHint >= 0 && rowHint < m_run.nCount)
    if (const int column = inRow(rowHint); column >= 0) return column;
  for (int row = 0; row < m_run.nCount; ++row)
    if (const int column = inRow(row); column >= 0) return column;
  return -1;
}

void VXFileWndGroup::OffsetItemRect(const VXFileWndItem* item, CRect& rect) const {
  if (item && item == m_pKeyItem)
    rect.OffsetRect(m_x, m_y);
  else
    rect.OffsetRect(0, m_y + m_nHeaderHeight);
}

// ---- mouse

LRESULT VXFileWndGroup::Send(int code, VXFileWndItem* item, int element, double rating, bool over) {
  if (!m_hWindow) return 0;
  VXFileWndElementNotice notice;
  notice.pGroup = this;
  notice.pItem = item;
  notice.nElement = element;
  notice.dRating = rating;
  notice.bOver = over;
  // A released icon that carries a command passes it along in the notice, marked as one for the
  // frame.
  if (code == VXFileWndElementNotice::eReleased && item) {
    VXFileWndItem::SIcon* icon = nullptr;
    if (item->FindIcon(element, icon) && icon->nCommand != 0) {
      notice.nCommand = icon->nCommand;
      notice.nCommandKind = VXFileWndElementNotice::eCommandFrame;
    }
  }
  // Sent and not posted: the notice is on the stack, so the window has to be done with it before
  // this returns.
  return ::SendMessageW(m_hWindow, NotifyMessage(), static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(&notice));
}

// Gives -1 for a rejected file at any point, 0 outside the strip, and otherwise the star counted
// from 1. With the strip's left at 40 and stars 16 wide, x = 75 gives 35 / 16 + 1 = 3. The point
// is in the coordinates of the cell rectangle, not relative to the cell.
int VXFileWndGroup::StarsAt(const VXFileWndItem& item, CPoint point) const {
  if (item.m_dRating < 0) return -1;
  const CPoint inCell = point - item.m_rcCell.TopLeft();
  if (!item.m_rcRatingHit.PtInRect(inCell)) return 0;
  return (inCell.x - item.m_rcRatingHit.left) / std::max(1, m_metrics.nStarWidth) + 1;
}

bool VXFileWndGroup::IsOverHeader(UINT flags, CPoint point) const {
  (void)flags;
  if (m_nFlags & eFlagIgnoreMouse) return false;
  VXFileWndItem* item = nullptr;
  const int zone = HitTestZone(point, item);
  // Compares the zones by number, so it depends on their order in the enum. Points over the item
  // rows count too, not just the header.
  return zone >= eZoneHeader && zone <= eZoneItems;
}

// Returns true when the press was used up here. The last press is forgotten first, so an icon from
// an earlier one cannot be released by this one's button-up.
bool VXFileWndGroup::OnLButtonDown(UINT flags, CPoint point) {
  (void)flags;
  m_nPressedIcon = -1;
  m_pPressedItem = nullptr;
  if (m_nShow == eHidden || (m_nFlags & eFlagIgnoreMouse)) return false;
  VXFileWndItem* item = nullptr;
  m_nHitZone = HitTestZone(point, item);
  if (m_nHitZone == eZoneButton) {
    // An empty group has nothing to show: it stays as it is.
    if (IsExpanded() || !m_items.empty() || !m_Children.empty()) SetExpanded(!IsExpanded(), false, true);
    return true;
  }
  if (m_nHitZone == eZoneKeyItem) {
    ::MessageBeep(MB_OK);
    return true;
  }
  if (m_nHitZone != eZoneItem || !item) return false;
  // A cell not drawn since it was placed shows no icons, stars or badges to press.
  if (item->m_bLayoutPending) return false;
  m_pPressedItem = item;
  const CPoint inCell = point - item->m_rcCell.TopLeft();
  // Must come before PressIcon, which asks the item for its hot icon. Icons are tried first, then
  // the stars, then the badges; with stars on, PressStars tries the badges itself.
  item->HitTest(inCell);
  if (m_metrics.bIcons && PressIcon(*item)) return true;
  if (m_metrics.bStars) return PressStars(*item, inCell);
  return PressBadges(*item, inCell);
}

bool VXFileWndGroup::PressIcon(VXFileWndItem& item) {
  VXFileWndItem::SIcon* icon = nullptr;
  if (!item.FindHotIcon(icon)) return false;
  // Noted for every kind of icon. One that is neither command nor toggle beeps, yet its button-up
  // still goes through ReleaseIcon.
  m_nPressedIcon = icon->nGlyph;
  if (icon->nKind == VXFileWndItem::SIcon::eKindCommand || icon->nKind == VXFileWndItem::SIcon::eKindToggle) {
    icon->dwFlags |= VXFileWndItem::SIcon::eRaised;
    Send(VXFileWndElementNotice::ePressed, &item, m_nPressedIcon);
  } else {
    ::MessageBeep(MB_OK);
  }
  return true;
}

bool VXFileWndGroup::PressStars(VXFileWndItem& item, CPoint inCell) {
  if (item.m_rcRatingHit.PtInRect(inCell)) {
    // The press is used up but no drag begins, so the button-up that follows sends no rating.
    if (m_metrics.bReadOnly) {
      ::MessageBeep(MB_OK);
      return true;
    }
    m_bRatingDrag = true;
    // StarsAt wants the point in the cell rectangle's coordinates, so the cell's corner is added
    // back.
    m_nDraggedRating = StarsAt(item, inCell + item.m_rcCell.TopLeft());
    Send(VXFileWndElementNotice::eClickedCapture, &item, 0, m_nDraggedRating);
    return true;
  }
  // The badges come before the button area, so a badge lying inside that area gets the press.
  if (PressBadges(item, inCell)) return true;
  if (!item.m_rcButtons.PtInRect(inCell)) return false;
  Send(VXFileWndElementNotice::eRatingMenu, &item, 0);
  return true;
}

bool VXFileWndGroup::PressBadges(VXFileWndItem& item, CPoint inCell) {
  using Notice = VXFileWndElementNotice;
  const DWORD rel = item.m_nRelationFlags;
  const struct {
    DWORD bits;
    const CRect& rect;
    int code;
  } badges[] = {
      {VXFileWndItem::eRelFlagStackTop, item.m_rcStackBadgeHit, Notice::eStackCounterHint},
      {VXFileWndItem::eRelFlagMaster, item.m_rcVersionBadgeHit, Notice::eVersionCounterHint},
      {VXFileWndItem::eRelFlagMaster | VXFileWndItem::eRelFlagVersion, item.m_rcSecondBadge, Notice::eVersionCounter},
      {VXFileWndItem::eRelFlagStackTop | VXFileWndItem::eRelFlagStackMember, item.m_rcFourthBadge, Notice::eStackCounter},
  };
  // A badge counts only if the item has one of its relation bits, so a rectangle alone is not
  // enough. The first match wins, which makes the order of the table matter where rectangles
  // overlap.
  for (const auto& badge : badges)
    if ((rel & badge.bits) && badge.rect.PtInRect(inCell)) {
      Send(badge.code, &item, 0);
      return true;
    }
  return false;
}

void VXFileWndGroup::OnMouseMove(UINT flags, CPoint point) {
  (void)flags;
  // Just records the rating; the window hears of it when the button comes up.
  if (m_bRatingDrag && m_pPressedItem) m_nDraggedRating = StarsAt(*m_pPressedItem, point);
}

bool VXFileWndGroup::OnLButtonUp(UINT flags, CPoint point) {
  (void)flags;
  VXFileWndItem* item = m_pPressedItem;
  if (!item) return false;
  if (m_nPressedIcon >= 0)
    ReleaseIcon(*item, point);
  else if (m_bRatingDrag)
    ReleaseStars(*item, point);
  else
    return false;
  m_pPressedItem = nullptr;
  return true;
}

// A toggle passes its place to the next icon of its cycle, under the mouse.
void VXFileWndGroup::ReleaseIcon(VXFileWndItem& item, CPoint point) {
  VXFileWndItem::SIcon* icon = nullptr;
  int id = m_nPressedIcon;
  // Cleared before the notice goes out, as the window's handler runs inside Send and could call
  // back into the group.
  m_nPressedIcon = -1;
  // If the item no longer has the icon, nothing is sent.
  if (!item.FindIcon(id, icon)) return;
  icon->dwFlags &= ~VXFileWndItem::SIcon::eRaised;
  VXFileWndItem::SIcon* next = nullptr;
  if (icon->nKind == VXFileWndItem::SIcon::eKindToggle && icon->nNext >= 0 && item.FindIcon(icon->nNext, next)) {
    icon->Hide();
    // The icon marked as last in the cycle stands for the off state, the others for on.
    if (next->bLast)
      next->SetOff();
    else
      next->SetOn();
    next->dwFlags = (next->dwFlags & ~VXFileWndItem::SIcon::eHidden) | VXFileWndItem::SIcon::eHighlighted;
    // From here on the notice names the icon now showing, not the one that was pressed.
    id = next->nGlyph;
  }
  // Hit-tests again at the release point, so bOver tells the window whether the button came up
  // over the icon.
  item.HitTest(CPoint(point - item.m_rcCell.TopLeft()));
  VXFileWndItem::SIcon* now = nullptr;
  const bool over = item.FindIcon(id, now) && (now->dwFlags & VXFileWndItem::SIcon::eHighlighted) != 0;
  Send(VXFileWndElementNotice::eReleased, &item, id, 0.0, over);
}

// Inside the strip a rejected file goes back to no rating; outside the
// drag's last rating stands (0 once the mouse left the strip).
void VXFileWndGroup::ReleaseStars(VXFileWndItem& item, CPoint point) {
  // The end of the capture is reported before the rating, the counterpart of eClickedCapture in
  // PressStars.
  Send(VXFileWndElementNotice::eCaptureEnd, &item, 0);
  const bool inside = item.m_rcRatingHit.PtInRect(CPoint(point - item.m_rcCell.TopLeft()));
  // For a rejected file StarsAt gives -1 all through the drag, so letting go outside sends -1 and
  // letting go inside sends 0.
  const int rating = inside && item.m_dRating < 0 ? 0 : (inside ? StarsAt(item, point) : m_nDraggedRating);
  m_bRatingDrag = false;
  Send(VXFileWndElementNotice::eRatingToggle, &item, 0, rating);
}

// ---- painting

bool VXFileWndGroup::OwnRowRange(int ownRow, int& first, int& end) const {
  first = end = 0;
  if (ownRow < 0 || ownRow >= m_run.nCount) return false;
  const int size = static_cast<int>(m_items.size());
  const SOwnRow own = m_run.Own(ownRow);
  // Clamped because the run can be older than the item list. If 10 items at 4 a row shrink to 8,
  // the last row still claims items 8 and 9; the range becomes 8 to 8 and the result is false.
  first = std::clamp(own.nFirstItem, 0, size);
  end = std::clamp(own.nFirstItem + own.nItemCount, first, size);
  return first < end;
}

// Returns the header's height even when nothing is drawn, so the caller can move down by it in any
// case.
int VXFileWndGroup::PaintHeader(CDC* dc, CPoint offset) {
  VXFileGroupPaintManager* paint = m_metrics.pPaint;
  if (!paint || !HasHeader() || m_nHeaderHeight <= 0) return m_nHeaderHeight;
  int total = 0, selected = 0;
  // The counts take in the groups below, so a collapsed group still shows its full number, as in
  // "12 (3)" for 12 items with 3 selected.
  CountItems(total, selected, true);
  const VXNLSLocale locale;
  CString count;
  count.Format(u"%s (%s)", locale.Number(total).GetString(), locale.Number(selected).GetString());
  const CRect bar = GetHeaderRect() + offset;
  const bool expandable = !m_items.empty() || !m_Children.empty();
  paint->DrawGroupHeader(dc, bar, Name(), count, m_metrics.nCountWidth, expandable, IsExpanded(),
                         (m_nFlags & eFlagHovered) != 0, m_nButtonIndent);
  if (m_pKeyItem) paint->DrawItem(dc, this, *m_pKeyItem, 0, CPoint(offset.x + m_x, offset.y + m_y));
  return m_nHeaderHeight;
}

// The row's band from the indent to the right edge, behind its cells.
bool VXFileWndGroup::RowBand(CPoint offset, int ownRow, CRect& band) const {
  // Grid rows have no band; their cells span the whole width.
  if (ownRow < 0 || ownRow >= m_run.nCount || !m_metrics.pPaint || !IsExpanded() || m_metrics.bGrid) return false;
  const SOwnRow row = m_run.Own(ownRow);
  band = CRect(GetItemsLeft() + offset.x, row.y + offset.y, m_x + m_metrics.nWidth + offset.x,
               row.y + row.nHeight + offset.y);
  return true;
}

// Returns the row's height whether or not anything was drawn, and 0 for a row outside the run. A
// null area means the whole row is drawn.
int VXFileWndGroup::PaintRow(CDC* dc, CPoint offset, int ownRow, const CRect* area) {
  if (ownRow < 0 || ownRow >= m_run.nCount) return 0;
  const SOwnRow row = m_run.Own(ownRow);
  VXFileGroupPaintManager* paint = m_metrics.pPaint;
  if (!paint || !IsExpanded()) return row.nHeight;
  int first = 0, end = 0;
  OwnRowRange(ownRow, first, end);
  const auto reaches = [area](const CRect& cell) {
    CRect drawn = cell;
    // A cell draws a little beyond its rectangle, so it is also repainted when just that rim
    // touches the area.
    drawn.InflateRect(kCellOverdraw, kCellOverdraw);
    return !area || CRect().IntersectRect(&drawn, area);
  };
  // The band is cut down to the area to be painted. It is filled before the items, which it would
  // otherwise cover.
  if (CRect band; RowBand(offset, ownRow, band) && (!area || band.IntersectRect(&band, area))) {
    std::vector<CRect> cells;
    cells.reserve(static_cast<size_t>(std::max(0, end - first)));
    for (int i = first; i < end; ++i) cells.push_back(m_items[i]->m_rcCell + offset);
    paint->FillContainer(dc, band, cells);
  }
  for (int i = first; i < end; ++i)
    if (reaches(m_items[i]->m_rcCell + offset)) paint->DrawItem(dc, this, *m_items[i], ownRow, offset);
  return row.nHeight;
}
