// The file window's display groups lay out their rows:
// - a thumbnail group of 10 items, 4 a row, has 3 item rows under its
//   header, the first and the last one gap taller, the last holding 2;
// - a grid group has one row per item; a collapsed group only its header,
//   its children none; a hidden child no row at all; a group without
//   header a header row of height 0;
// - counting and removing items reach the children;
// - nested groups at depths 0 to 2 indent their header bars and items by
//   the indent step a depth (their items one step more over children),
//   their buttons by a button and its gap a depth, and the button's zone
//   follows it; a grid indents nothing;
// - a clone keeps the layout, the rows, the items and copies of the
//   children, with a key item of its own;
// - the row table keeps a group's item rows as one run and answers as the
//   per-row records did:
//   for groups of 0, 1, a row less one, a row, a row and one and three
//   rows and two items, in the thumbnail and the grid layout, expanded
//   and collapsed, each record (group, kind, first item, height, place,
//   own row), each item's row and cell, each row's items, the rows'
//   heights and the item under each cell's corners and the gaps between
//   rows are those of rows laid out one by one (the oracle below); rows
//   read backwards and at random read as rows read in order; two tables
//   compare by their rows, whatever their runs hold.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "src/app/filewnd/VXFileWndGroup.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/filewnd/VXFileWndRowTable.h"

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

// A chain root (no header) > depth 0 > depth 1 > depth 2, three items each.
struct GroupIndentFixture {
  std::vector<std::unique_ptr<VXFileWndItem>> items;
  VXFileWndGroup root;
  VXFileWndGroup* levels[3] = {};

  GroupIndentFixture() {
    root.m_nFlags |= VXFileWndGroup::eFlagNoHeader;
    VXFileWndGroup* parent = &root;
    for (int depth = 0; depth < 3; ++depth) {
      levels[depth] = static_cast<VXFileWndGroup*>(parent->AddChild(new VXFileWndGroup(), true));
      for (int i = 0; i < 3; ++i) {
        items.push_back(std::make_unique<VXFileWndItem>(CRKCatFile5(static_cast<UINT>(items.size() + 1), u"f.jpg", 1)));
        levels[depth]->m_items.push_back(items.back().get());
      }
      parent = levels[depth];
    }
    root.SetExpanded(true, true, false);
  }
};

TEST(VXFileWndGroup, NestedGroupsIndentByTheirDepth) {
  struct Case {
    bool grid;
    int depth;
    int headerLeft, buttonLeft, firstCellLeft;
  };
  // Indent step 16, button indent 20, header margin 2, panel margin 4, gap 5;
  // the groups at depths 0 and 1 have children, so their items stand one step further.
  const Case cases[] = {
      {false, 0, 0, 2, 16 + 4 + 5},
      {false, 1, 16, 16 + 2 + 20, 16 + 16 + 4 + 5},
      {false, 2, 32, 32 + 2 + 40, 32 + 4 + 5},
      {true, 0, 0, 2, 0},
      {true, 1, 0, 2, 0},
      {true, 2, 0, 2, 0},
  };
  for (const bool grid : {false, true}) {
    GroupIndentFixture fixture;
    VXFileWndGroup::SMetrics metrics = GroupLayoutMetrics(grid);
    metrics.nIndent = 16;
    metrics.nButtonIndent = 20;
    metrics.nHeaderMarginLeft = metrics.nHeaderMarginTop = 2;
    std::vector<VXFileWndGroup::SRow> rows;
    int y = 0, count = 0;
    fixture.root.LayoutRows(rows, y, count, metrics);
    for (const Case& c : cases) {
      if (c.grid != grid) continue;
      const VXFileWndGroup* group = fixture.levels[c.depth];
      const std::string name = (grid ? "grid, depth " : "thumbnails, depth ") + std::to_string(c.depth);
      EXPECT_EQ(group->GetDepth(), c.depth) << name;
      EXPECT_EQ(group->GetHeaderRect().left, c.headerLeft) << name;
      EXPECT_EQ(group->GetHeaderRect().right, metrics.nWidth) << name;
      const CRect button = group->GetButtonRect();
      EXPECT_EQ(button.left, c.buttonLeft) << name;
      EXPECT_EQ(group->m_items[0]->m_rcCell.left, c.firstCellLeft) << name;
      VXFileWndItem* item = nullptr;
      EXPECT_EQ(group->HitTestZone(button.CenterPoint(), item), VXFileWndGroup::eZoneButton) << name;
      // Where a top-level group's button would be, a nested one has its bar.
      if (!grid && c.depth > 0)
        EXPECT_EQ(group->HitTestZone(CPoint(c.headerLeft + 2 + metrics.nButtonSize / 2, button.CenterPoint().y), item),
                  VXFileWndGroup::eZoneHeader)
            << name;
    }
  }
}

TEST(VXFileWndGroup, ACloneKeepsTheLayoutAndOwnsItsOwnKeyItem) {
  GroupLayoutFixture fixture(10, 2);
  fixture.root.SetName(u"Root");
  fixture.root.SetKeyItem(new VXFileWndItem(CRKCatFile5(77, u"key.jpg", 1)));
  std::vector<VXFileWndGroup::SRow> rows;
  int y = 0, count = 0;
  fixture.root.LayoutRows(rows, y, count, GroupLayoutMetrics(false));
  std::unique_ptr<VXFileWndGroup> clone(static_cast<VXFileWndGroup*>(fixture.root.Clone()));
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->Name(), fixture.root.Name());
  EXPECT_EQ(clone->m_items, fixture.root.m_items) << "the window's items, not copies";
  EXPECT_EQ(clone->IsExpanded(), fixture.root.IsExpanded());
  EXPECT_EQ(clone->GetHeaderRect(), fixture.root.GetHeaderRect());
  ASSERT_EQ(clone->OwnRows().size(), fixture.root.OwnRows().size());
  for (size_t r = 0; r < clone->OwnRows().size(); ++r) {
    EXPECT_EQ(clone->OwnRows()[r].y, fixture.root.OwnRows()[r].y) << r;
    EXPECT_EQ(clone->GetRowItemCount(static_cast<int>(r)), fixture.root.GetRowItemCount(static_cast<int>(r))) << r;
  }
  EXPECT_EQ(clone->GetRowsHeight(2), fixture.root.GetRowsHeight(2));
  ASSERT_NE(clone->GetKeyItem(), nullptr);
  EXPECT_NE(clone->GetKeyItem(), fixture.root.GetKeyItem()) << "each group deletes its own key item";
  EXPECT_EQ(clone->GetKeyItem()->m_nFileID, 77u);
  ASSERT_NE(clone->ChildAt(0), nullptr);
  EXPECT_NE(clone->ChildAt(0), fixture.child);
  EXPECT_EQ(clone->ChildAt(0)->m_items, fixture.child->m_items);
  EXPECT_EQ(clone->ChildAt(0)->Parent(), clone.get());
  // The clone hit-tests the source's cells.
  VXFileWndItem* item = nullptr;
  EXPECT_EQ(clone->HitTestItem(fixture.items[5]->m_rcCell.CenterPoint(), item), 5);
  EXPECT_EQ(item, fixture.items[5].get());
  // Gone, it leaves the source whole (its key item among them).
  clone.reset();
  EXPECT_EQ(fixture.root.GetKeyItem()->m_nFileID, 77u);
}

using SRow = VXFileWndGroup::SRow;

// GroupLayoutMetrics lays out 4 cells a row.
constexpr int kRowTablePerRow = 4;


// A root without items over two children: the first of `count` items, the
// second of three (so a run follows a run).
struct RowTableFixture {
  std::vector<std::unique_ptr<VXFileWndItem>> items;
  VXFileWndGroup root;
  VXFileWndGroup* first = nullptr;
  VXFileWndGroup* second = nullptr;

  RowTableFixture(int count, bool expanded) {
    first = static_cast<VXFileWndGroup*>(root.AddChild(new VXFileWndGroup(), true));
    second = static_cast<VXFileWndGroup*>(root.AddChild(new VXFileWndGroup(), true));
    for (int i = 0; i < count + 3; ++i) {
      items.push_back(std::make_unique<VXFileWndItem>(CRKCatFile5(static_cast<UINT>(i + 1), u"f.jpg", 1)));
      (i < count ? first : second)->m_items.push_back(items.back().get());
    }
    root.SetExpanded(true, true, false);
    first->SetExpanded(expanded, false, false);
  }
};

// The rows as they were laid out one record a row: a header of 24, then
// per item row a gap above and below each cell, the first row one gap more
// at its top and the last one at its bottom; a grid's rows of 20 an item.
std::vector<SRow> RowTableOracle(const RowTableFixture& f, bool grid) {
  std::vector<SRow> rows;
  int y = 0;
  const auto header = [&](VXFileWndGroup* group) {
    rows.push_back(SRow{group, 0, 0, 24, 0, y, 0});
    y += 24;
  };
  const auto items = [&](VXFileWndGroup* group) {
    const int count = static_cast<int>(group->m_items.size());
    const int perRow = grid ? 1 : kRowTablePerRow;
    const int total = (count + perRow - 1) / perRow;
    for (int r = 0; r < total; ++r) {
      const int height = grid ? 20 : 5 + (r == 0 ? 5 : 0) + 100 + 5 + (r == total - 1 ? 5 : 0);
      rows.push_back(SRow{group, 1, r * perRow, height, 0, y, r});
      y += height;
    }
  };
  header(const_cast<VXFileWndGroup*>(&f.root));
  header(f.first);
  if (f.first->IsExpanded()) items(f.first);
  header(f.second);
  items(f.second);
  return rows;
}

struct RowTableCase {
  int count;
  bool grid, expanded;
};

TEST(VXFileWndRowTable, RunsAnswerAsRowsLaidOutOneByOne) {
  std::vector<RowTableCase> cases;
  for (const int count : {0, 1, kRowTablePerRow - 1, kRowTablePerRow, kRowTablePerRow + 1, 3 * kRowTablePerRow + 2})
    for (const bool grid : {false, true})
      for (const bool expanded : {true, false}) cases.push_back({count, grid, expanded});
  for (const RowTableCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " items, " << (c.grid ? "grid" : "thumbnails")
                                      << (c.expanded ? "" : ", collapsed"));
    RowTableFixture f(c.count, c.expanded);
    VXFileWndRowTable table;
    int y = 0, rowCount = 0;
    f.root.LayoutRows(table, y, rowCount, GroupLayoutMetrics(c.grid));
    const std::vector<SRow> expected = RowTableOracle(f, c.grid);
    ASSERT_EQ(table.size(), expected.size());
    EXPECT_EQ(rowCount, static_cast<int>(expected.size()));
    EXPECT_EQ(y, expected.back().y + expected.back().nHeight);
    for (size_t r = 0; r < expected.size(); ++r)
      EXPECT_TRUE(VXFileWndRowTable::SameRow(table[r], expected[r]))
          << "row " << r << ": y " << table[r].y << " height " << table[r].nHeight << " first "
          << table[r].nFirstItem << " own " << table[r].nOwnRow;
    // Each item's row and cell; the item under the cell's corners, none in the gap beside it.
    const int perRow = c.grid ? 1 : kRowTablePerRow;
    for (VXFileWndGroup* group : {f.first, f.second}) {
      int firstRow = -1;
      for (size_t r = 0; r < expected.size(); ++r)
        if (expected[r].pGroup == group && expected[r].bItems && firstRow < 0) firstRow = static_cast<int>(r);
      const int count = static_cast<int>(group->m_items.size());
      for (int i = 0; i < count; ++i) {
        VXFileWndItem* item = group->m_items[i];
        if (!group->IsExpanded()) {
          EXPECT_EQ(item->m_nRow, -1) << i;
          continue;
        }
        ASSERT_EQ(item->m_nRow, firstRow + i / perRow) << i;
        const SRow& row = expected[static_cast<size_t>(item->m_nRow)];
        const CRect cell = item->m_rcCell;
        EXPECT_GE(cell.top, row.y) << i;
        EXPECT_LE(cell.bottom, row.y + row.nHeight) << i;
        for (const CPoint corner : {cell.TopLeft(), CPoint(cell.right - 1, cell.bottom - 1)}) {
          VXFileWndItem* hit = nullptr;
          EXPECT_EQ(group->HitTestItem(corner, hit), i) << i;
          EXPECT_EQ(hit, item) << i;
        }
        if (!c.grid) {
          VXFileWndItem* hit = nullptr;
          EXPECT_EQ(group->HitTestItem(CPoint(cell.left - 1, cell.top), hit), -1) << "the gap left of " << i;
          EXPECT_EQ(group->HitTestItem(CPoint(cell.left, cell.top - 1), hit), -1) << "the gap above " << i;
        }
      }
      // Each own row's items and the heights down to it.
      int height = 0;
      const auto own = group->OwnRows();
      ASSERT_EQ(own.size(), group->IsExpanded() ? static_cast<size_t>((count + perRow - 1) / perRow) : 0u);
      for (int r = 0; r < static_cast<int>(own.size()); ++r) {
        const SRow& row = expected[static_cast<size_t>(firstRow + r)];
        height += row.nHeight;
        EXPECT_EQ(own[r].y, row.y) << r;
        EXPECT_EQ(own[r].nHeight, row.nHeight) << r;
        EXPECT_EQ(group->GetRowsHeight(r), height) << r;
        int first = 0, end = 0;
        EXPECT_TRUE(group->OwnRowRange(r, first, end)) << r;
        EXPECT_EQ(first, r * perRow) << r;
        EXPECT_EQ(end, std::min(count, (r + 1) * perRow)) << r;
        EXPECT_EQ(group->GetRowItemCount(r), end - first) << r;
      }
      EXPECT_EQ(group->GetRowsHeight(static_cast<int>(own.size())), 0) << "past the last row";
      VXFileWndItem* hit = nullptr;
      EXPECT_EQ(group->HitTestItem(CPoint(10, y + 1), hit), -1) << "below every row";
    }
    // The vector form writes the same records.
    std::vector<SRow> written;
    int y2 = 0, count2 = 0;
    f.root.LayoutRows(written, y2, count2, GroupLayoutMetrics(c.grid));
    ASSERT_EQ(written.size(), expected.size());
    for (size_t r = 0; r < expected.size(); ++r) EXPECT_TRUE(VXFileWndRowTable::SameRow(written[r], expected[r])) << r;
  }
}

TEST(VXFileWndRowTable, RowsReadInAnyOrderReadAlike) {
  RowTableFixture f(3 * kRowTablePerRow + 2, true);
  VXFileWndRowTable table;
  int y = 0, rowCount = 0;
  f.root.LayoutRows(table, y, rowCount, GroupLayoutMetrics(false));
  std::vector<SRow> forward(table.begin(), table.end());
  ASSERT_EQ(forward.size(), table.size());
  for (size_t r = table.size(); r-- > 0;) EXPECT_TRUE(VXFileWndRowTable::SameRow(table[r], forward[r])) << r;
  std::mt19937 random(7);
  for (int n = 0; n < 200; ++n) {
    const size_t r = random() % table.size();
    EXPECT_TRUE(VXFileWndRowTable::SameRow(table[r], forward[r])) << r;
  }
  EXPECT_TRUE(VXFileWndRowTable::SameRow(table[table.size()], SRow{})) << "past the end";
  EXPECT_TRUE(VXFileWndRowTable::SameRow(table.back(), forward.back()));
}

TEST(VXFileWndRowTable, TablesCompareByTheirRows) {
  struct Case {
    int left, right;
    bool equal;
  };
  // 7 and 8 items both make two rows of the same heights; 9 a third.
  const Case cases[] = {{7, 7, true}, {7, 8, true}, {8, 9, false}, {0, 1, false}};
  for (const Case& c : cases) {
    RowTableFixture a(c.left, true), b(c.right, true);
    VXFileWndRowTable left, other;
    int y = 0, count = 0;
    a.root.LayoutRows(left, y, count, GroupLayoutMetrics(false));
    y = count = 0;
    b.root.LayoutRows(other, y, count, GroupLayoutMetrics(false));
    // Rows name their groups: b's rows, one record each, with a's groups in.
    VXFileWndRowTable renamed;
    for (const SRow& row : other) {
      SRow copy = row;
      copy.pGroup = row.pGroup == b.first ? a.first : row.pGroup == b.second ? a.second : &a.root;
      renamed.push_back(copy);
    }
    EXPECT_EQ(left == renamed, c.equal) << c.left << " against " << c.right;
    EXPECT_TRUE(left == left);
    const VXFileWndRowTable copied = left;
    EXPECT_TRUE(copied == left);
  }
}

}  // namespace
