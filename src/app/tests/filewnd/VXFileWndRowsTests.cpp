// The rows over the client area, 1,000 items in three groups:
// - after a resize (the layout follows on its timer) the rows and every
//   cell's geometry match the width and the layout, thumbnails and grid,
//   and the last page is full;
// - EnsureRowVisible and ScrollToGroup move the top row no further than
//   needed, the wheel stops at the last full page;
// - HitTestRow and the cell hit test at the edges of a cell and a row;
// - after a scroll the preloader is handed the files up to three screens
//   ahead (down) or two behind (up), never past either end.
#include <gtest/gtest.h>

#include <vector>

#include "src/app/filewnd/VXFileGroupPaintManager.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/filewnd/VXFileWndPreloader.h"
#include "src/app/tests/filewnd/FileWndRowsTestSupport.h"
#include "src/app/tests/filewnd/FileWndTestSupport.h"
#include "testsupport/OffscreenGui.h"
#include "ui/WinUser.h"

using filewndtest::FileWndTest;

namespace {

// The rows a group of n items gives with perRow cells a row: its header and its cell rows.
int RowsTestGroupRows(int n, int perRow) { return 1 + (n + perRow - 1) / perRow; }

TEST_F(FileWndTest, RowsAndCellsFollowTheWidthAndTheLayoutAfterAResize) {
  VXFileWndLayout thumbs, grid;
  const int thumbIndex = filewndtest::StoredLayoutOf(false, &thumbs);
  const int gridIndex = filewndtest::StoredLayoutOf(true, &grid);
  ASSERT_GE(thumbIndex, 0);
  ASSERT_GE(gridIndex, 0);
  const struct {
    int width, height;
    bool grid;
  } cases[] = {{600, 400, false}, {420, 300, false}, {1000, 700, false}, {600, 400, true}, {300, 200, true}};
  auto window = MakeWindow();
  filewndtest::FillThreeGroups(*window);
  // The heights are the content's: the tool bar and the caption bar come on top.
  const int above = window->GetContentRect().top;
  for (const auto& c : cases) {
    const VXFileWndLayout& layout = c.grid ? grid : thumbs;
    window->SelectLayout(c.grid ? gridIndex : thumbIndex);
    window->MoveWindow(0, 0, c.width, c.height + above, TRUE);
    // The layout follows the resize on its timer.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return window->GetContentRect().Width() == c.width; })) << c.width;
    const auto& rows = window->GetRows();
    // The cells are the painter's, fitted to the width: as many a row as
    // the layout asks or fewer, each with its gaps and the margins inside
    // the width.
    const VXFileGroupPaintManager* paint = window->GetGroupPaintManager();
    ASSERT_NE(paint, nullptr);
    const int perRow = c.grid ? 1 : paint->GetPerRow();
    const int cellWidth = c.grid ? c.width : paint->GetCellWidth();
    if (!c.grid) {
      EXPECT_LE(perRow, layout.nSize) << c.width;
      EXPECT_LE(4 + 4 + perRow * (cellWidth + 8), c.width) << c.width;
      EXPECT_GT(4 + 4 + (perRow + 1) * (cellWidth + 8), c.width) << c.width;
    }
    int expected = 1;
    for (int n : filewndtest::kGroupSizes) expected += RowsTestGroupRows(n, perRow);
    ASSERT_EQ(static_cast<int>(rows.size()), expected) << c.width << (c.grid ? " grid" : "");
    for (size_t r = 0; r + 1 < rows.size(); ++r)
      ASSERT_EQ(rows[r + 1].y, rows[r].y + rows[r].nHeight) << "rows follow each other, row " << r;
    for (int g = 0; g < 3; ++g) {
      const VXFileWndGroup* group = filewndtest::GroupAt(*window, g);
      for (size_t i = 0; i < group->m_items.size(); ++i) {
        const VXFileWndItem* item = group->m_items[i];
        ASSERT_EQ(item->m_rcCell.Width(), cellWidth) << c.width << " item " << i;
        const int column = static_cast<int>(i) % perRow;
        if (!c.grid) ASSERT_EQ(item->m_rcCell.left, 4 + 4 + column * (cellWidth + 8)) << c.width << " item " << i;
        else ASSERT_EQ(item->m_rcCell.Height(), rows[item->m_nRow].nHeight) << "a grid row is its item's cell";
        if (c.grid) ASSERT_GE(item->m_rcCell.Height(), layout.nSize) << "at least the layout's row height";
        const auto& row = rows[item->m_nRow];
        ASSERT_TRUE(row.bItems && row.pGroup == group) << i;
        ASSERT_EQ(row.nFirstItem, static_cast<int>(i) / perRow * perRow) << i;
      }
    }
    // Scrolled to the end, the page is full and nothing lies below the last row.
    window->EnsureRowVisible(static_cast<int>(rows.size()) - 1);
    const int top = window->GetTopRow();
    const int last = static_cast<int>(rows.size()) - 1;
    EXPECT_LE(filewndtest::RowsHeight(*window, top, last), window->GetContentRect().Height()) << c.width;
    EXPECT_GT(filewndtest::RowsHeight(*window, top - 1, last), window->GetContentRect().Height()) << c.width;
    window->EnsureRowVisible(0);
  }
}

TEST_F(FileWndTest, EnsureRowVisibleAndScrollToGroupMoveNoFurtherThanNeeded) {
  filewndtest::StoredLayoutOf(false);
  auto window = MakeWindow();
  filewndtest::FillThreeGroups(*window);
  const int height = window->GetContentRect().Height();
  const auto& rows = window->GetRows();
  ASSERT_GT(rows.size(), 100u);
  const int visible = window->CountVisibleRows();
  ASSERT_GT(visible, 1);
  // A row already shown: nothing moves.
  window->EnsureRowVisible(visible - 1);
  EXPECT_EQ(window->GetTopRow(), 0);
  // A row below the page becomes its last whole row.
  for (int target : {visible, 40, 90}) {
    window->EnsureRowVisible(target);
    const int top = window->GetTopRow();
    EXPECT_LE(filewndtest::RowsHeight(*window, top, target), height) << target;
    EXPECT_GT(filewndtest::RowsHeight(*window, top - 1, target), height) << target;
  }
  // A row above it becomes the top row.
  window->EnsureRowVisible(60);
  EXPECT_EQ(window->GetTopRow(), 60);
  // A group's header comes to the top; the last group's only as far as the last full page allows.
  const auto headerOf = [&](int g) {
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
      if (rows[r].pGroup == filewndtest::GroupAt(*window, g) && !rows[r].bItems) return r;
    return -1;
  };
  window->ScrollToGroup(filewndtest::GroupAt(*window, 1));
  EXPECT_EQ(window->GetTopRow(), headerOf(1));
  window->ScrollToGroup(filewndtest::GroupAt(*window, 0));
  EXPECT_EQ(window->GetTopRow(), headerOf(0));
  // The wheel stops at the last full page and does nothing beyond it.
  window->EnsureRowVisible(static_cast<int>(rows.size()) - 1);
  const int limit = window->GetTopRow();
  window->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
  EXPECT_EQ(window->GetTopRow(), limit);
  window->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(240)), 0);
  EXPECT_EQ(window->GetTopRow(), limit - 2);
}

TEST_F(FileWndTest, HitTestsFindTheRowAndTheCellUpToTheirEdges) {
  filewndtest::StoredLayoutOf(false);
  auto window = MakeWindow();
  filewndtest::FillThreeGroups(*window);
  window->EnsureRowVisible(30);
  const int top = window->GetTopRow();
  ASSERT_GT(top, 0);
  // The first cell of the first item row shown, on the window.
  int row = top;
  while (!window->GetRows()[row].bItems) ++row;
  const auto& r = window->GetRows()[row];
  const VXFileWndItem* item = r.pGroup->m_items[r.nFirstItem];
  const int index = window->GetItemIndex(item);
  const CRect cell = filewndtest::CellOnWindow(*window, *item);
  const int rowTop = window->GetContentRect().top + r.y - window->GetRows()[top].y;
  const struct {
    CPoint point;
    int row;   // -1: none
    int item;  // -1: no cell
  } cases[] = {
      {cell.TopLeft(), row, index},
      {CPoint(cell.right - 1, cell.bottom - 1), row, index},
      {CPoint(cell.right, cell.top), row, -1},       // the gap right of the cell
      {CPoint(cell.left - 1, cell.top), row, -1},    // the gap left of it
      {CPoint(cell.left, rowTop), row, -1},          // the row's top gap
      {CPoint(cell.left, rowTop + r.nHeight - 1), row, -1},
      {CPoint(cell.left, rowTop + r.nHeight), row + 1, -1},
      {CPoint(window->GetContentRect().right, cell.top), -1, -1},
      {CPoint(-1, cell.top), -1, -1},
  };
  for (const auto& c : cases) {
    int hit = -1;
    EXPECT_EQ(window->HitTestRow(c.point, hit), c.row >= 0) << c.point.x << "," << c.point.y;
    EXPECT_EQ(hit, c.row) << c.point.x << "," << c.point.y;
    if (hit < 0) continue;
    int cellIndex = -1;
    const int element = window->HitTestElement(c.point, hit, cellIndex);
    EXPECT_EQ(cellIndex, c.item) << c.point.x << "," << c.point.y;
    EXPECT_EQ(element == VXFileWnd::eElemCell, c.item >= 0) << c.point.x << "," << c.point.y;
  }
}

TEST_F(FileWndTest, ThePreloaderIsHandedTheScreensAheadOfTheScroll) {
  filewndtest::StoredLayoutOf(false);
  auto window = MakeWindow();
  FileWndTest::Fill(*window, 1000);
  // Stopped, so that what it was handed stays queued to be counted.
  window->GetPreloader()->Stop();
  const int top = 30;
  window->EnsureRowVisible(top);
  window->EnsureRowVisible(top - 1);
  ASSERT_EQ(window->GetTopRow(), top - 1);
  // A screen: the cells of the rows shown whole.
  const int visible = window->CountVisibleRows();
  ASSERT_GT(visible, 0);
  int first = 0, end = 0;
  ASSERT_TRUE(window->RowItemRange(top, first, end));
  const int screen = (end - first) * visible;
  int at = -1;
  for (int i = 0; i < 1000 && at < 0; ++i)
    if (window->GetItems()[i]->m_nRow >= window->GetTopRow()) at = i;
  const struct {
    int direction;
    size_t expected;
  } cases[] = {
      {VXFileWnd::ePreloadDown, static_cast<size_t>(std::min(999, at + 3 * screen) - at + 1)},
      {VXFileWnd::ePreloadUp, static_cast<size_t>(at - std::max(0, at - 2 * screen) + 1)},
  };
  for (const auto& c : cases) {
    window->PreloadThumbnails(c.direction);
    EXPECT_EQ(window->GetPreloader()->QueuedForTesting(), c.expected) << c.direction;
  }
  // At the end nothing lies past the last item.
  window->EnsureRowVisible(static_cast<int>(window->GetRows().size()) - 1);
  window->PreloadThumbnails(VXFileWnd::ePreloadDown);
  EXPECT_LE(window->GetPreloader()->QueuedForTesting(), static_cast<size_t>(3 * screen + 1));
  EXPECT_GT(window->GetPreloader()->QueuedForTesting(), 0u);
}

}  // namespace
