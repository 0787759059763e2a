// Selection, focus and the mouse, 1,000 items in three groups:
// - one table of clicks (plain, Shift, Ctrl, Ctrl+Shift), focus moves,
//   select all, invert, select group and ranges across a collapsed group:
//   the ids read back in display order, the focus and the anchor;
// - a press on one of several selected cells keeps them for a drag and a
//   plain release leaves it alone;
// - a drag starts with the selected ids once the pointer moved more than a
//   pixel off the thumbnail; a move of one pixel starts none;
// - a file removed during a file-operation batch, then a paint, hit tests
//   and hover over the rows whose items went: nothing is read past a
//   group's items (ASan), and the layout afterwards has the file gone.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "src/app/application/AppEvent.h"
#include "src/app/dataexchange/VXDataSource.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/tests/filewnd/FileWndRowsTestSupport.h"
#include "src/app/tests/filewnd/FileWndTestSupport.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"

using filewndtest::FileWndTest;

namespace {

class FileWndSelectionTest : public FileWndTest {
 public:
  void SetUp() override {
    FileWndTest::SetUp();
    filewndtest::StoredLayoutOf(false);
    window_ = MakeWindow();
    filewndtest::FillThreeGroups(*window_);
    window_->SetFocus();
  }
  void TearDown() override {
    window_.reset();
    FileWndTest::TearDown();
  }
  // A point inside the item's cell on the window (scrolled into view first),
  // off its thumbnail: the caption line.
  CPoint CaptionOf(int index) {
    VXFileWndItem* item = window_->GetItems()[index];
    window_->EnsureRowVisible(item->m_nRow);
    const CRect cell = filewndtest::CellOnWindow(*window_, *item);
    return CPoint(cell.CenterPoint().x, cell.bottom - 3);
  }
  CPoint ThumbOf(int index) {
    VXFileWndItem* item = window_->GetItems()[index];
    window_->EnsureRowVisible(item->m_nRow);
    return filewndtest::CellOnWindow(*window_, *item).CenterPoint();
  }
  void Click(int index, UINT keys) {
    const CPoint point = CaptionOf(index);
    window_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | keys, filewndtest::PointParam(point));
    window_->SendMessage(WM_LBUTTONUP, keys, filewndtest::PointParam(point));
  }
  std::vector<UINT> Selected() {
    std::vector<UINT> ids;
    window_->GetSelectedFileIds(ids);
    return ids;
  }
  static std::vector<UINT> Range(UINT from, UINT to) {
    std::vector<UINT> ids;
    for (UINT id = from; id <= to; ++id) ids.push_back(id);
    return ids;
  }
  static std::vector<UINT> Except(std::vector<UINT> ids, const std::vector<UINT>& out) {
    std::erase_if(ids, [&](UINT id) { return std::find(out.begin(), out.end(), id) != out.end(); });
    return ids;
  }

 protected:
  std::unique_ptr<VXFileWnd> window_;
};

// Items are files 1..1000 in display order: item i is file i + 1.
TEST_F(FileWndSelectionTest, ClicksKeysAndCommandsSelectInDisplayOrder) {
  using Step = std::function<void()>;
  auto click = [&](int index, UINT keys) { return Step([=, this] { Click(index, keys); }); };
  auto move = [&](bool forward, bool select, bool keep) {
    return Step([=, this] { window_->MoveFocus(forward, select, keep, true); });
  };
  auto command = [&](UINT id) { return Step([=, this] { window_->SendMessage(WM_COMMAND, id, 0); }); };
  auto collapse = [&](int group) {
    return Step([=, this] {
      filewndtest::GroupAt(*window_, group)->SetExpanded(false, false, false);
      window_->RecalcLayout(false);
    });
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
    std::vector<UINT> selected;
    int focus;   // index of the focused item, -1 none
    int anchor;  // m_nFocus
  } cases[] = {
      {"click", {click(5, 0)}, {6}, 5, 5},
      {"click another", {click(5, 0), click(9, 0)}, {10}, 9, 9},
      {"shift down", {click(5, 0), click(9, MK_SHIFT)}, Range(6, 10), 9, 5},
      {"shift again keeps the anchor", {click(5, 0), click(9, MK_SHIFT), click(2, MK_SHIFT)}, Range(3, 6), 2, 5},
      {"ctrl adds", {click(5, 0), click(9, MK_CONTROL)}, {6, 10}, 9, 9},
      {"ctrl takes away", {click(5, 0), click(9, MK_CONTROL), click(5, MK_CONTROL)}, {10}, 5, 5},
      {"ctrl+shift adds a range", {click(2, 0), click(5, MK_CONTROL), click(8, MK_CONTROL | MK_SHIFT)},
       {3, 6, 7, 8, 9}, 8, 8},
      {"shift across groups", {click(398, 0), click(402, MK_SHIFT)}, Range(399, 403), 402, 398},
      {"arrow forward", {click(5, 0), move(true, true, false)}, {7}, 6, 6},
      {"arrow back", {click(5, 0), move(false, true, false)}, {5}, 4, 4},
      {"arrow wraps at the end", {click(999, 0), move(true, true, false)}, {1}, 0, 0},
      {"arrow wraps at the start", {click(0, 0), move(false, true, false)}, {1000}, 999, 999},
      {"focus moves, selection kept", {click(5, 0), move(true, false, true), move(true, false, true)}, {6}, 7, 7},
      {"select all", {click(5, 0), command(VXFileWnd::kCmdSelectAll)}, Range(1, 1000), 5, 5},
      {"invert", {click(5, 0), click(7, MK_CONTROL), command(VXFileWnd::kCmdSelectInvert)},
       Except(Range(1, 1000), {6, 8}), 7, 7},
      {"select group", {click(500, 0), command(VXFileWnd::kCmdSelectGroup)}, Range(401, 750), 500, 500},
      {"shift across a collapsed group", {click(398, 0), collapse(1), click(752, MK_SHIFT)},
       Except(Range(399, 753), Range(401, 750)), 752, 398},
      {"file ids with a focus", {click(5, 0), Step([this] { window_->SelectFileIds({903, 20, 21}, 903); })},
       {20, 21, 903}, 902, 902},
      {"file ids without one", {click(5, 0), Step([this] { window_->SelectFileIds({7, 3}, 0); })}, {3, 7}, -1, 5},
      {"a click on empty space clears", {click(5, 0), Step([this] {
                                          window_->EnsureRowVisible(0);
                                          // The right margin beside the first cell row.
                                          const CRect first = filewndtest::CellOnWindow(*window_, *window_->GetItems()[0]);
                                          const CPoint below(window_->GetContentRect().right - 2, first.top + 10);
                                          window_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, filewndtest::PointParam(below));
                                          window_->SendMessage(WM_LBUTTONUP, 0, filewndtest::PointParam(below));
                                        })},
       {}, -1, 5},
  };
  for (const auto& c : cases) {
    filewndtest::FillThreeGroups(*window_);
    window_->ClearSelection();
    window_->ClearFocus(false);
    window_->SetFocusItem(0, false, false);
    for (const Step& step : c.steps) step();
    EXPECT_EQ(Selected(), c.selected) << c.name;
    const VXFileWndItem* focused = window_->GetFocusedItem();
    EXPECT_EQ(focused ? window_->GetItemIndex(focused) : -1, c.focus) << c.name;
    EXPECT_EQ(window_->GetFocus(), c.anchor) << c.name;
    EXPECT_EQ(window_->GetFocusedFileId(), c.focus >= 0 ? static_cast<UINT>(c.focus + 1) : 0u) << c.name;
  }
}

TEST_F(FileWndSelectionTest, APressOnOneOfSeveralSelectedKeepsThemAndAPlainReleaseLeavesItAlone) {
  Click(10, 0);
  Click(12, MK_SHIFT);
  const CPoint point = CaptionOf(11);
  window_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, filewndtest::PointParam(point));
  EXPECT_EQ(Selected(), Range(11, 13)) << "kept on the press, for a drag";
  window_->SendMessage(WM_LBUTTONUP, 0, filewndtest::PointParam(point));
  EXPECT_EQ(Selected(), std::vector<UINT>{12});
  EXPECT_EQ(window_->GetFocusedFileId(), 12u);
}

TEST_F(FileWndSelectionTest, ADragBeyondOnePixelOffTheThumbnailCarriesTheSelectedIds) {
  std::vector<VXDragDropData> drags;
  window_->SetDragRunnerForTesting([&](VXDataSource& source) {
    EXPECT_TRUE(window_->IsDragging());
    drags.push_back(source.m_data);
    return DROPEFFECT_COPY;
  });
  Click(20, 0);
  Click(402, MK_CONTROL);
  Click(21, MK_CONTROL);
  const CPoint press = ThumbOf(21);
  window_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, filewndtest::PointParam(press));
  const struct {
    CPoint to;
    size_t drags;
  } moves[] = {
      {press + CPoint(1, 1), 0},   // one pixel
      {press + CPoint(0, -1), 0},
      {press + CPoint(6, 0), 0},   // further, but still on the thumbnail
      {CaptionOf(21), 1},          // off the thumbnail
  };
  for (const auto& m : moves) {
    window_->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, filewndtest::PointParam(m.to));
    EXPECT_EQ(drags.size(), m.drags) << m.to.x << "," << m.to.y;
  }
  ASSERT_EQ(drags.size(), 1u);
  EXPECT_EQ(drags[0].m_nKind, VXDragDropData::eKindFileWindowFiles);
  EXPECT_EQ(drags[0].m_arrIds, (std::vector<UINT>{21, 22, 403})) << "display order";
  const std::vector<std::pair<UINT, UINT>> pairs = {
      {filewndtest::kGroupKeyBase, 21}, {filewndtest::kGroupKeyBase, 22}, {filewndtest::kGroupKeyBase + 1, 403}};
  EXPECT_EQ(drags[0].m_arrPairs, pairs) << "each with its group's key object";
  EXPECT_FALSE(window_->IsDragging());
  window_->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, filewndtest::PointParam(CaptionOf(21) + CPoint(3, 0)));
  EXPECT_EQ(drags.size(), 1u) << "one drag a press";
}

TEST_F(FileWndSelectionTest, AFileRemovedDuringABatchIsNeverReadPastItsGroupAndGoesWithTheNextLayout) {
  // The last group's last row holds files 991..1000 (or fewer); the last
  // ten files go, so its rows name positions its items no longer reach.
  Click(997, 0);
  app_.DispatchAppEvent(SAppEvent(eAppEventBatchBegin, 3, 0), false);
  std::vector<VXFileWndItem*> removed(window_->GetItems().end() - 10, window_->GetItems().end());
  const int lastRow = static_cast<int>(window_->GetRows().size()) - 1;
  const std::vector<CRect> cells = [&] {
    std::vector<CRect> rects;
    for (const VXFileWndItem* item : removed) rects.push_back(filewndtest::CellOnWindow(*window_, *item));
    return rects;
  }();
  window_->RemoveFileItems(removed);
  EXPECT_TRUE(window_->IsLayoutPending());
  EXPECT_EQ(window_->GetRows().size(), static_cast<size_t>(lastRow + 1)) << "the rows wait for the batch";
  EXPECT_EQ(window_->GetHoverItem(), -1);
  // What the batch's progress dialog lets through meanwhile.
  window_->Invalidate(FALSE);
  window_->UpdateWindow();
  for (const CRect& cell : cells) {
    int row = -1, item = -1;
    if (window_->HitTestRow(cell.CenterPoint(), row)) window_->HitTestElement(cell.CenterPoint(), row, item);
    EXPECT_TRUE(item == -1 || window_->GetItems()[item]->m_nFileID <= 990u);
    window_->SendMessage(WM_MOUSEMOVE, 0, filewndtest::PointParam(cell.CenterPoint()));
  }
  app_.DispatchAppEvent(SAppEvent(eAppEventBatchEnd, 0, 0), false);
  // The batch's end runs the waiting layout (the events' handler).
  window_->RecalcLayout(false);
  EXPECT_FALSE(window_->IsLayoutPending());
  ASSERT_EQ(window_->GetItems().size(), 990u);
  std::vector<UINT> shown;
  for (int index = 0; index < static_cast<int>(window_->GetRows().size()); ++index) {
    const VXFileWnd::SRow row = window_->GetRows()[static_cast<size_t>(index)];
    int first = 0, end = 0;
    if (window_->RowItemRange(index, first, end))
      for (int i = first; i < end; ++i) shown.push_back(row.pGroup->m_items[i]->m_nFileID);
  }
  EXPECT_EQ(shown, Range(1, 990));
  EXPECT_EQ(window_->GetFocusedFileId(), 990u) << "the focus on the item now at the old index, clamped";
  EXPECT_EQ(Selected(), std::vector<UINT>{990});
}

}  // namespace
