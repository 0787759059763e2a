// The file window's display groups lay out their rows:
// - a thumbnail group of 10 items, 4 a row, has 3 item rows under its
//   header, the first and the last one gap taller, the last holding 2;
// - a grid group has one row per item; a collapsed group only its header,
//   its children none; a hidden child no row at all; a group without
//   header a header row of height 0;
// - counting and removing items reach the children.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "src/app/filewnd/VXFileWndGroup.h"
#include "src/app/filewnd/VXFileWndItem.h"

namespace {

struct GroupLayoutFixture {
  std::vector<std::unique_ptr<VXFileWndItem>> items;
  VXFileWndGroup root;
  VXFileWndGroup* child = nullptr;

  GroupLayoutFixture(int rootItems, int childItems) {
    for (int i = 0; i < rootItems + childItems; ++i) {
      items.push_back(std::make_unique<VXFileWndItem>(CRKCatFile5(static_cast<UINT>(i + 1), u"f.jpg", 1)));
      if (i % 3 == 0) items.back()->m_nFlags |= VXFileWndItem::eFlagSelected;
    }
    for (int i = 0; i < rootItems; ++i) root.m_items.push_back(items[i].get());
    child = static_cast<VXFileWndGroup*>(root.AddChild(new VXFileWndGroup(), true));
    for (int i = rootItems; i < rootItems + childItems; ++i) child->m_items.push_back(items[i].get());
    root.SetExpanded(true, true, false);
  }
};

// Cells of 100 with gaps of 5 in 470 pixels: (470 - 4 - 4) / 110 = 4 a row.
VXFileWndGroup::SMetrics GroupLayoutMetrics(bool grid) {
  VXFileWndGroup::SMetrics metrics;
  metrics.bGrid = grid;
  metrics.nWidth = 470;
  metrics.nCellWidth = metrics.nCellHeight = 100;
  metrics.nGapX = metrics.nGapY = 5;
  metrics.nHeaderHeight = 24;
  metrics.nGridRowHeight = 20;
  metrics.nIndent = 0;
  return metrics;
}

struct GroupLayoutCase {
  const char* name;
  bool grid;
  int rootShow, childShow;
  bool rootHeader;
  std::vector<int> heights;  // every row, in order
};

TEST(VXFileWndGroup, RowsFollowTheLayoutTheShowStatesAndTheHeader) {
  const GroupLayoutCase cases[] = {
      {"thumbnails", false, 1, 1, true, {24, 115, 110, 115, 24, 120}},
      {"grid", true, 1, 1, true, {24, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 24, 20, 20}},
      {"collapsed root", false, 0, 1, true, {24}},
      {"collapsed child", false, 1, 0, true, {24, 115, 110, 115, 24}},
      {"hidden child", false, 1, 2, true, {24, 115, 110, 115}},
      {"no header", false, 1, 2, false, {0, 115, 110, 115}},
  };
  for (const GroupLayoutCase& c : cases) {
    GroupLayoutFixture fixture(10, 2);
    fixture.root.m_nShow = c.rootShow;
    fixture.child->m_nShow = c.childShow;
    if (!c.rootHeader) fixture.root.m_nFlags |= VXFileWndGroup::eFlagNoHeader;
    std::vector<VXFileWndGroup::SRow> rows;
    int y = 0, count = 0;
    fixture.root.LayoutRows(rows, y, count, GroupLayoutMetrics(c.grid));
    std::vector<int> heights;
    int expectedY = 0;
    for (const auto& row : rows) {
      heights.push_back(row.nHeight);
      EXPECT_EQ(row.y, expectedY) << c.name;
      expectedY += row.nHeight;
    }
    EXPECT_EQ(heights, c.heights) << c.name;
    EXPECT_EQ(count, static_cast<int>(rows.size())) << c.name;
    EXPECT_EQ(y, expectedY) << c.name;
  }
}

TEST(VXFileWndGroup, ThumbnailCellsFillTheirRowsAndKnowTheirRow) {
  GroupLayoutFixture fixture(10, 0);
  std::vector<VXFileWndGroup::SRow> rows;
  int y = 0, count = 0;
  fixture.root.LayoutRows(rows, y, count, GroupLayoutMetrics(false));
  ASSERT_EQ(rows.size(), 5u);  // header, three rows, the empty child's header
  EXPECT_EQ(rows[3].nFirstItem, 8);
  EXPECT_EQ(fixture.items[0]->m_nRow, 1);
  EXPECT_EQ(fixture.items[3]->m_nRow, 1);
  EXPECT_EQ(fixture.items[4]->m_nRow, 2);
  EXPECT_EQ(fixture.items[9]->m_nRow, 3);
  // The first row's cells sit one gap lower; the row's second cell one cell and two gaps on.
  EXPECT_EQ(fixture.items[0]->m_rcCell, CRect(4 + 5, 24 + 10, 4 + 5 + 100, 24 + 10 + 100));
  EXPECT_EQ(fixture.items[1]->m_rcCell.left, 4 + 5 + 110);
  EXPECT_EQ(fixture.items[4]->m_rcCell.top, 24 + 115 + 5);
  EXPECT_EQ(fixture.items[0]->m_nLayoutMode, VXFileWndItem::eModeThumbnail);
}

TEST(VXFileWndGroup, CountingAndRemovingReachTheChildren) {
  GroupLayoutFixture fixture(4, 3);
  int total = 0, selected = 0;
  fixture.root.CountItems(total, selected, true);
  EXPECT_EQ(total, 7);
  EXPECT_EQ(selected, 3);  // items 0, 3 and 6
  total = selected = 0;
  fixture.root.CountItems(total, selected, false);
  EXPECT_EQ(total, 4);
  EXPECT_EQ(selected, 2);
  EXPECT_TRUE(fixture.root.RemoveItem(fixture.items[6].get(), true));
  EXPECT_EQ(fixture.child->m_items.size(), 2u);
  EXPECT_FALSE(fixture.root.RemoveItem(fixture.items[6].get(), true));
}

}  // namespace
