#pragma once
// VXFileWndGroup: a display group of the file window: a header bar (none
// for a flat set) over its items, laid out in rows, then its child groups.
// The group owns its children (VXGroupBase) and its header's key item; the
// items of its rows belong to the window's item list, so a group never
// deletes them. A loaded group names them by the list's slots
// (VXFileWndItemRefs): the row layout places only the items made so far,
// and PlaceItem places one made later where the same layout put it.
//
// Row layout appends the group's records to the window's row list: its
// header row (height 0 without a header), then, only while it is expanded,
// its item rows (one run, VXFileWndRowTable) and the rows of each child
// that is not hidden, in order. The sizes come from SMetrics, which the
// window fills from its layout.
//
// Mouse: the window hands a press, a move and a release to the group of
// the row under the point, in content coordinates (the rows' own); the
// group reads the zone (header, button, key item, an item's icon, stars
// or badges) and sends the window "Orvida_VXFileGroup_Notify" with a
// VXFileWndElementNotice (VXFileWndElementNotice.h).
//
// User-interface thread only. Error rule: nothing here throws; a notice
// that cannot be posted (no window) is dropped.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "base/VXGroupBase.h"
#include "src/app/filewnd/VXFileWndItemList.h"
#include "win32/Geometry.h"
#include "win32/Message.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CDC;
class VXFileGroupPaintManager;
class VXFileWndItem;
class VXFileWndRowTable;

class VXFileWndGroup : public VXGroupBase {
 public:
  // Group flags.
  enum EFlags : DWORD { eFlagHovered = 0x4, eFlagIgnoreMouse = 0x8, eFlagNoHeader = 0x10, eFlagKeyItem = 0x20 };
  // Show states.
  enum EShow : int { eCollapsed = 0, eExpanded = 1, eHidden = 2 };
  // The notice posted to the window: wParam 0 expanded, 1 collapsed; lParam the group.
  static constexpr const char16_t* kNotifyMessageName = u"Orvida_VXFileGroup_Notify";
  static UINT NotifyMessage();

  // One record of the window's row list.
  struct SRow {
    VXFileWndGroup* pGroup = nullptr;
    int bItems = 0;       // 0 a header row, 1 an item row
    int nFirstItem = 0;   // index of the row's first item inside its group
    int nHeight = 0;
    int x = 0, y = 0;
    int nOwnRow = 0;      // an item row's index among its group's own rows
  };
  // What the row layout measures with.
  struct SMetrics {
    bool bGrid = false;
    int nLeft = 0, nWidth = 0;       // the content area
    int nCellWidth = 160, nCellHeight = 160;
    int nGapX = 4, nGapY = 4;        // each side of a cell
    int nMarginLeft = 4, nMarginRight = 4;
    int nHeaderHeight = 24;          // a group with a header
    int nGridRowHeight = 20;
    int nIndent = 16;                // thumbnail layouts: the items per depth (and one more over children)
    int nButtonSize = 16;            // the header's expand button
    int nButtonIndent = 0;           // thumbnail layouts: the header's button and name per depth
    int nCountWidth = 0;             // the header's room for its count
    int nHeaderMarginLeft = 2, nHeaderMarginTop = 2;
    int nStarWidth = 16;             // one star of the rating strip
    bool bStars = false;             // the layout's rating bar is the star strip
    bool bIcons = true;              // the layout shows the icons (none is hot otherwise)
    bool bReadOnly = false;          // the database takes no ratings: the stars refuse a drag
    // Lays out each placed item's icons and rating area, and paints the rows.
    VXFileGroupPaintManager* pPaint = nullptr;
    // The window's count of its layouts: an item made later is placed by the latest only.
    UINT nGeneration = 0;
  };
  // What a point of the group is over (HitTestZone).
  enum EZone : int { eZoneNone = 0, eZoneHeader = 1, eZoneButton = 2, eZoneKeyItem = 3, eZoneItems = 4, eZoneItem = 5 };
  // One row of the group's own, in content coordinates.
  struct SOwnRow {
    int y = 0, nHeight = 0;
    int nFirstItem = 0, nItemCount = 0;
  };
  // A group's item rows, laid out alike: a thumbnail layout's first row one
  // gap taller at its top and its last one at its bottom, a grid's all as
  // high. Every row's place and items follow from the run by arithmetic, so
  // a layout keeps one run a group, whatever its item count.
  struct SRowRun {
    int nCount = 0;  // rows
    int y = 0;       // the first row's top
    int nFirstHeight = 0, nHeight = 0, nLastHeight = 0;  // a single row is nFirstHeight high
    int nPerRow = 1;  // items per row
    int nItems = 0;   // items at the layout; the last row holds the rest
    int Top(int r) const { return r <= 0 ? y : y + nFirstHeight + (r - 1) * nHeight; }
    int HeightOf(int r) const { return r == 0 ? nFirstHeight : r == nCount - 1 ? nLastHeight : nHeight; }
    int Bottom() const { return nCount <= 0 ? y : Top(nCount - 1) + HeightOf(nCount - 1); }
    // The row whose band holds y; -1 above or below the run.
    int RowAt(int py) const {
      if (nCount <= 0 || py < y || py >= Bottom()) return -1;
      if (py < y + nFirstHeight || nCount == 1) return 0;
      if (nHeight <= 0) return nCount - 1;
      return std::min(nCount - 1, 1 + (py - y - nFirstHeight) / nHeight);
    }
    SOwnRow Own(int r) const {
      const int first = r * nPerRow;
      return SOwnRow{Top(r), HeightOf(r), first, std::max(0, std::min(nItems, first + nPerRow) - first)};
    }
    bool operator==(const SRowRun&) const = default;
  };
  // The group's own rows read as a list (each made from the run as asked).
  class COwnRows {
   public:
    explicit COwnRows(const SRowRun& run) : m_run(run) {}
    size_t size() const { return static_cast<size_t>(std::max(0, m_run.nCount)); }
    bool empty() const { return m_run.nCount <= 0; }
    SOwnRow operator[](size_t r) const { return m_run.Own(static_cast<int>(r)); }
    SOwnRow back() const { return m_run.Own(m_run.nCount - 1); }

   private:
    SRowRun m_run;
  };

  explicit VXFileWndGroup(HWND window = nullptr) : m_hWindow(window) {}
  VXFileWndGroup(const VXFileWndGroup& other);

  // Groups come from a cache of those freed on the same thread: a load of
  // a thousand folders makes a thousand and frees those of the load before.
  static void* operator new(size_t nSize);
  static void operator delete(void* p, size_t nSize) noexcept;
  ~VXFileWndGroup() override;
  VXGroupBase* Clone() const override;

  // ---- the fields the window reads and writes
  HWND m_hWindow = nullptr;  // where notices go
  UINT m_nKeyOid = 0;        // the catalogue object the group stands for
  DWORD m_nFlags = 0;
  int m_nShow = eCollapsed;
  UINT m_nGroupNo = 0;  // numbered by the load, the root 0
  VXFileWndItemRefs m_items;  // not owned
  void SetName(const CString& name) { m_strName = name; }
  void SetDesc(const CString& desc) { m_strDesc = desc; }
  // Takes the item (a header that stands for one file); null drops it.
  void SetKeyItem(VXFileWndItem* item);
  VXFileWndItem* GetKeyItem() const { return m_pKeyItem; }
  VXFileWndGroup* ChildAt(size_t index) const;

  // Expanded (1) or collapsed (0), on every child too when recursive; with
  // notify the window hears of it.
  virtual void SetExpanded(bool expanded, bool recursive, bool notify);
  bool IsExpanded() const { return m_nShow == eExpanded; }
  // Appends this group's rows (see the file's opening); y and rowCount run on.
  virtual void LayoutRows(VXFileWndRowTable& rows, int& y, int& rowCount, const SMetrics& metrics, int depth = 0);
  // The same rows written out one record each.
  void LayoutRows(std::vector<SRow>& rows, int& y, int& rowCount, const SMetrics& metrics, int depth = 0);
  // The items of this group (and of its children when recursive), and those selected.
  void CountItems(int& total, int& selected, bool recursive) const;
  // Out of the group's items (and the key item) and, recursively, its children's.
  bool RemoveItem(const VXFileWndItem* item, bool recursive);
  // An item made after the layout of the generation: its cell, row and mode
  // as that layout would have set them (no row when the group was not laid
  // out by it, or its items had no rows).
  void PlaceItem(VXFileWndItem& item, UINT generation, UINT hint) const;
  // Whether the layout of the generation gave the group's items rows.
  bool ItemsPlaced(UINT generation) const { return m_bItemsPlaced && generation == m_nPlacedGeneration; }
  // Cells per item row of a thumbnail layout (the last row holds the rest).
  static int CellsPerRow(const SMetrics& metrics, int width);

  // Shown: not hidden, and every ancestor expanded.
  bool IsShown() const;
  // Ancestors with a header; 0 for a group without one.
  int GetDepth() const;
  // Heights of the group's own rows 0 to index; 0 past the last row.
  int GetRowsHeight(int index) const;
  // The header bar in content coordinates.
  CRect GetHeaderRect() const;
  int GetHeaderHeight() const { return m_nHeaderHeight; }
  COwnRows OwnRows() const { return COwnRows(m_run); }
  const SRowRun& RowRun() const { return m_run; }
  int HitTestZone(CPoint point, VXFileWndItem*& item) const;
  // The item under the point; -1 (and null) for none.
  int HitTestItem(CPoint point, VXFileWndItem*& item) const;
  bool GetItem(int index, VXFileWndItem*& item) const;
  int GetRowItemCount(int row) const;
  // The item's index within its row; -1 when it is in none.
  int FindItemColumn(const VXFileWndItem* item, int rowHint) const;
  // The key item's rectangle by the header's origin, any other below the header.
  void OffsetItemRect(const VXFileWndItem* item, CRect& rect) const;
  // The expand button's box in content coordinates (not grown for the hit test).
  CRect GetButtonRect() const;
  // The left edge of the group's item cells' area (the indent of its depth).
  int GetItemsLeft() const { return m_x + m_nItemsIndent; }

  // Painting through the layout's painter, the rows' content coordinates
  // moved by offset: the header bar with its count "%s (%s)" of all and of
  // the selected items (the children's too), and one of the group's own
  // item rows. Each gives the row's height; nothing without a painter.
  // With area (the DC's coordinates), only the band's part there is filled
  // and only the cells that reach into it are drawn, a cell's drawing
  // taken to reach kCellOverdraw beyond its rectangle (into the gaps): its
  // frame's outer line lies one pixel beyond it, a collapsed set's marks up
  // to three beyond its image. No more than that, so that a repainted
  // cell's area stays inside the gaps of the usual layouts and leaves its
  // neighbours undrawn.
  static constexpr int kCellOverdraw = 4;
  int PaintHeader(CDC* dc, CPoint offset);
  int PaintRow(CDC* dc, CPoint offset, int ownRow, const CRect* area = nullptr);
  // The band PaintRow fills behind the row's cells in the painter's
  // container colour, moved by offset; false when it fills none.
  bool RowBand(CPoint offset, int ownRow, CRect& band) const;
  // The row's items, cut at the group's end: a removal that defers the
  // layout leaves rows past the shortened list.
  bool OwnRowRange(int ownRow, int& first, int& end) const;

  // True when the press was the group's (a button, an icon, stars, a badge).
  virtual bool OnLButtonDown(UINT flags, CPoint point);
  virtual bool IsOverHeader(UINT flags, CPoint point) const;
  virtual bool OnLButtonUp(UINT flags, CPoint point);
  virtual void OnMouseMove(UINT flags, CPoint point);
  bool IsRatingDrag() const { return m_bRatingDrag; }
  int GetDraggedRating() const { return m_nDraggedRating; }
  const VXFileWndItem* GetPressedItem() const { return m_pPressedItem; }
  // The rating the stars under the point stand for (-1 for a rejected file).
  int StarsAt(const VXFileWndItem& item, CPoint point) const;

 private:
  bool HasHeader() const { return (m_nFlags & eFlagNoHeader) == 0; }
  void LayoutGridRows(VXFileWndRowTable& rows, int& y, int& rowCount, const SMetrics& metrics, int width);
  void LayoutCellRows(VXFileWndRowTable& rows, int& y, int& rowCount, const SMetrics& metrics, int left, int width);
  // The cell of the item at the index as the last layout placed its row.
  void PlaceAt(VXFileWndItem& item, int index) const;
  // Every made item of the group placed by the last layout.
  void PlaceMade() const;

  bool PressIcon(VXFileWndItem& item);
  bool PressStars(VXFileWndItem& item, CPoint inCell);
  bool PressBadges(VXFileWndItem& item, CPoint inCell);
  void ReleaseIcon(VXFileWndItem& item, CPoint point);
  void ReleaseStars(VXFileWndItem& item, CPoint point);
  LRESULT Send(int code, VXFileWndItem* item, int element, double rating = 0.0, bool over = false);

  VXFileWndItem* m_pKeyItem = nullptr;  // owned
  int m_x = 0, m_y = 0, m_nHeaderHeight = 0, m_nIndentLeft = 0, m_nItemsIndent = 0, m_nRowsBottom = 0;
  int m_nButtonIndent = 0;  // the header's button and name, by depth
  SMetrics m_metrics;
  SRowRun m_run;  // the item rows of the last layout
  // What the last layout placed the item rows by: their left edge, width,
  // cells per row, the window row of the first, and its generation.
  int m_nPlacedLeft = 0, m_nPlacedWidth = 0, m_nPlacedPerRow = 1, m_nPlacedFirstRow = 0;
  bool m_bItemsPlaced = false;
  UINT m_nPlacedGeneration = 0;
  int m_nHitZone = eZoneNone;
  VXFileWndItem* m_pPressedItem = nullptr;
  int m_nPressedIcon = -1;
  bool m_bRatingDrag = false;
  int m_nDraggedRating = 0;
};
