// The display groups read the mouse through the window's real messages
// (the stored thumbnail layout: stars, icons, the colour bar); the groups
// send their notices to a probe window that records them:
// - the header's button collapses and expands its group, and a group
//   without items or children stays as it is;
// - a press on the no-flag icon of an unflagged file sends "pressed", its
//   release shows the flag-on icon under the mouse and sends "released"
//   with the flag-on icon and its command;
// - a drag over the stars released outside the strip sets rating 0, a
//   release inside the strip the stars under the mouse, and a rejected
//   file released on the strip goes back to 0 (the group's own calls);
// - a press on a version master's badge and on a stack top's badge sends
//   the badge's notice;
// - the zones of a header and an item area.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "src/app/filewnd/VXFileGroupPaintManager.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndCommandIds.h"
#include "src/app/filewnd/VXFileWndElementNotice.h"
#include "src/app/filewnd/VXFileWndGroup.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/tests/filewnd/FileWndRowsTestSupport.h"
#include "src/app/tests/filewnd/FileWndTestSupport.h"
#include "testsupport/TestWindow.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"

using filewndtest::FileWndTest;
using Notice = VXFileWndElementNotice;

namespace {

struct GroupMouseHeard {
  int code;
  VXFileWndItem* item;
  int element;
  double rating;
  UINT command;
  bool over;
};
std::vector<GroupMouseHeard> g_groupMouseHeard;

LRESULT CALLBACK GroupMouseProbe(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == VXFileWndGroup::NotifyMessage()) {
    const auto* notice = wParam <= 1 ? nullptr : reinterpret_cast<const Notice*>(lParam);
    g_groupMouseHeard.push_back(notice ? GroupMouseHeard{static_cast<int>(wParam), notice->pItem, notice->nElement,
                                                         notice->dRating, notice->nCommand, notice->bOver}
                                       : GroupMouseHeard{static_cast<int>(wParam), nullptr, 0, 0, 0, false});
    return 0;
  }
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

class GroupMouseTest : public FileWndTest {
 public:
  void SetUp() override {
    FileWndTest::SetUp();
    g_groupMouseHeard.clear();
    probe_ = testsupport::MakeTestWindow(0, 0, 10, 10, nullptr, GroupMouseProbe);
    ASSERT_NE(probe_, nullptr);
    Build(true);
  }
  // The window over one group of 6 items and an empty group, in the stored thumbnail layout.
  void Build(bool icons) {
    window_.reset();
    std::vector<VXFileWndLayout> list;
    VXFileWnd::LoadLayouts(list);
    for (VXFileWndLayout& layout : list) layout.bStateIcons = icons;
    VXFileWnd::StoreLayouts(list);
    filewndtest::StoredLayoutOf(false);
    window_ = MakeWindow();
    FileWndTest::Fill(*window_, 6);
    VXFileWndGroup* root = window_->GetGroups().front();
    group_ = new VXFileWndGroup(probe_);
    group_->SetName(u"Group");
    group_->m_items = root->m_items;
    root->m_items.clear();
    group_->SetExpanded(true, false, false);
    root->AddChild(group_, true);
    empty_ = new VXFileWndGroup(probe_);
    empty_->SetName(u"Empty");
    root->AddChild(empty_, true);
    window_->RecalcLayout(false);
    window_->UpdateWindow();  // drawn cells have their icons and rating areas
  }
  void TearDown() override {
    window_.reset();
    if (probe_) ::DestroyWindow(probe_);
    FileWndTest::TearDown();
  }
  // A point of the rows' coordinates on the window.
  CPoint OnWindow(CPoint content) const {
    const auto& rows = window_->GetRows();
    const int topY = rows.empty() ? 0 : rows[window_->GetTopRow()].y;
    return CPoint(content.x + window_->GetContentRect().left, content.y + window_->GetContentRect().top - topY);
  }
  CPoint ButtonOf(const VXFileWndGroup& group) const {
    const CRect header = group.GetHeaderRect();
    return OnWindow(CPoint(header.left + 2 + 4, header.top + 2 + 4));
  }
  // A point given in the item's cell.
  CPoint InCell(const VXFileWndItem& item, CPoint at) const { return OnWindow(item.m_rcCell.TopLeft() + at); }
  void Press(CPoint point) { window_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, filewndtest::PointParam(point)); }
  void Move(CPoint point) { window_->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, filewndtest::PointParam(point)); }
  void Release(CPoint point) { window_->SendMessage(WM_LBUTTONUP, 0, filewndtest::PointParam(point)); }
  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (const GroupMouseHeard& heard : g_groupMouseHeard) codes.push_back(heard.code);
    return codes;
  }

  std::unique_ptr<VXFileWnd> window_;
  HWND probe_ = nullptr;
  VXFileWndGroup* group_ = nullptr;
  VXFileWndGroup* empty_ = nullptr;
};

TEST_F(GroupMouseTest, TheHeaderButtonCollapsesAndExpandsAGroupWithItems) {
  struct Case {
    const char* name;
    bool empty;
    bool expandedAfter;
    std::vector<int> codes;
  };
  const Case cases[] = {
      {"first click collapses", false, false, {Notice::eGroupCollapsed}},
      {"second click expands", false, true, {Notice::eGroupExpanded}},
      {"an empty group stays collapsed", true, false, {}},
  };
  for (const Case& c : cases) {
    g_groupMouseHeard.clear();
    VXFileWndGroup& group = c.empty ? *empty_ : *group_;
    Press(ButtonOf(group));
    Release(ButtonOf(group));
    MSG msg;
    while (::PeekMessageW(&msg, probe_, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    EXPECT_EQ(group.IsExpanded(), c.expandedAfter) << c.name;
    EXPECT_EQ(Codes(), c.codes) << c.name;
    window_->RecalcLayout(false);
  }
  // Collapsed, the group keeps only its header row.
  Press(ButtonOf(*group_));
  window_->RecalcLayout(false);
  int groupRows = 0;
  for (const auto& row : window_->GetRows()) groupRows += row.pGroup == group_ ? 1 : 0;
  EXPECT_EQ(groupRows, 1);
}

TEST_F(GroupMouseTest, TheNoFlagIconOfAnUnflaggedFileTurnsToFlagOn) {
  VXFileWndItem* item = group_->m_items[1];
  VXFileWndItem::SIcon* noFlag = nullptr;
  ASSERT_TRUE(item->FindIcon(VXFileWndItem::eIconNoFlag, noFlag));
  ASSERT_FALSE(noFlag->IsHidden());
  const CPoint at = InCell(*item, noFlag->Rect().CenterPoint() + CPoint(1, 1));
  Press(at);
  Release(at);
  ASSERT_EQ(Codes(), (std::vector<int>{Notice::ePressed, Notice::eReleased}));
  EXPECT_EQ(g_groupMouseHeard[0].element, VXFileWndItem::eIconNoFlag);
  EXPECT_EQ(g_groupMouseHeard[1].element, VXFileWndItem::eIconFlagOn);
  EXPECT_EQ(g_groupMouseHeard[1].command, fwcmd::ID_CMD_COLLECTION_FLAG_ON);
  EXPECT_EQ(g_groupMouseHeard[1].item, item);
  VXFileWndItem::SIcon* flagOn = nullptr;
  ASSERT_TRUE(item->FindIcon(VXFileWndItem::eIconFlagOn, flagOn));
  EXPECT_TRUE(flagOn->IsOn());
  EXPECT_TRUE(item->FindIcon(VXFileWndItem::eIconNoFlag, noFlag) && noFlag->IsHidden());
}

// The group itself, in the rows' coordinates: the window's cells keep their
// own size, so the strip is placed where the painter draws it in this cell.
TEST_F(GroupMouseTest, ADragOverTheStarsSetsTheRatingWhereItIsReleased) {
  Build(false);  // the stars alone under the mouse
  VXFileWndItem* item = group_->m_items[0];
  const int star = window_->GetPaintManager()->GetStarGlyph().Width();
  ASSERT_GT(star, 0);
  item->m_rcRatingHit = CRect(4, 40, 4 + 5 * star, 40 + star);
  const CRect strip = item->m_rcRatingHit;
  const CPoint origin = item->m_rcCell.TopLeft();
  struct Case {
    const char* name;
    double rating;  // the file's
    CPoint release;  // in the cell
    double expected;
  };
  const CPoint thirdStar(strip.left + 2 * star + star / 2, strip.CenterPoint().y);
  const Case cases[] = {
      {"released outside the strip", 2, CPoint(strip.left + 1, strip.bottom + 200), 0},
      {"released on the third star", 2, thirdStar, 3},
      {"a rejected file released on the strip", -1, thirdStar, 0},
  };
  for (const Case& c : cases) {
    g_groupMouseHeard.clear();
    item->m_dRating = c.rating;
    ASSERT_TRUE(group_->OnLButtonDown(MK_LBUTTON, origin + CPoint(strip.left + 1, strip.CenterPoint().y))) << c.name;
    EXPECT_TRUE(group_->IsRatingDrag()) << c.name;
    group_->OnMouseMove(MK_LBUTTON, origin + thirdStar);
    EXPECT_EQ(group_->GetDraggedRating(), c.rating < 0 ? -1 : 3) << c.name;
    group_->OnMouseMove(MK_LBUTTON, origin + c.release);
    EXPECT_TRUE(group_->OnLButtonUp(0, origin + c.release)) << c.name;
    ASSERT_EQ(Codes(), (std::vector<int>{Notice::eClickedCapture, Notice::eCaptureEnd, Notice::eRatingToggle})) << c.name;
    EXPECT_EQ(g_groupMouseHeard[0].rating, c.rating < 0 ? -1 : 1) << c.name;
    EXPECT_EQ(g_groupMouseHeard[2].rating, c.expected) << c.name;
    EXPECT_FALSE(group_->IsRatingDrag()) << c.name;
  }
}

TEST_F(GroupMouseTest, APressOnABadgeSendsItsNotice) {
  struct Case {
    const char* name;
    DWORD relation;
    CRect VXFileWndItem::*badge;
    int code;
  };
  const Case cases[] = {
      {"version master", VXFileWndItem::eRelFlagMaster, &VXFileWndItem::m_rcVersionBadgeHit, Notice::eVersionCounterHint},
      {"stack top", VXFileWndItem::eRelFlagStackTop, &VXFileWndItem::m_rcStackBadgeHit, Notice::eStackCounterHint},
  };
  for (const Case& c : cases) {
    g_groupMouseHeard.clear();
    VXFileWndItem* item = group_->m_items[2];
    for (VXFileWndItem::SIcon& icon : item->m_stateIcons) icon.Hide();  // the badge alone under the mouse
    item->m_nRelationFlags = c.relation;
    // Where the painter put the badge: the thumbnail's top left, above the stars.
    item->*c.badge = CRect(2, 2, 18, 14);
    ASSERT_FALSE(CRect().IntersectRect(&(item->*c.badge), &item->m_rcRatingHit)) << c.name;
    const CPoint at = InCell(*item, (item->*c.badge).CenterPoint());
    Press(at);
    Release(at);
    ASSERT_EQ(Codes(), std::vector<int>{c.code}) << c.name;
    EXPECT_EQ(g_groupMouseHeard[0].item, item) << c.name;
    item->*c.badge = CRect();
  }
}

TEST_F(GroupMouseTest, ZonesOfTheHeaderAndTheItemArea) {
  const CRect header = group_->GetHeaderRect();
  VXFileWndItem* item = nullptr;
  EXPECT_EQ(group_->HitTestZone(CPoint(header.left + 6, header.top + 6), item), VXFileWndGroup::eZoneButton);
  EXPECT_EQ(group_->HitTestZone(CPoint(header.CenterPoint().x, header.top + 3), item), VXFileWndGroup::eZoneHeader);
  VXFileWndItem* first = group_->m_items[0];
  EXPECT_EQ(group_->HitTestZone(first->m_rcCell.CenterPoint(), item), VXFileWndGroup::eZoneItem);
  EXPECT_EQ(item, first);
  EXPECT_EQ(group_->HitTestZone(CPoint(first->m_rcCell.left - 2, first->m_rcCell.top), item), VXFileWndGroup::eZoneItems);
  EXPECT_EQ(group_->FindItemColumn(group_->m_items[1], 0), 1);
  int counted = 0;
  for (int row = 0; row < static_cast<int>(group_->OwnRows().size()); ++row) counted += group_->GetRowItemCount(row);
  EXPECT_EQ(counted, static_cast<int>(group_->m_items.size()));
  EXPECT_EQ(group_->GetRowItemCount(99), 0);
  EXPECT_EQ(group_->GetRowsHeight(0), group_->OwnRows()[0].nHeight);
  EXPECT_EQ(group_->GetRowsHeight(5), 0);
  group_->SetExpanded(false, false, false);
  window_->RecalcLayout(false);
  EXPECT_EQ(group_->HitTestZone(first->m_rcCell.CenterPoint(), item), VXFileWndGroup::eZoneNone);
}

}  // namespace
