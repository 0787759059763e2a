// The file window's keyboard navigation and its tool-bar popups:
// - one table of keys over three groups, one nested, their last rows
//   short: the ends, Page Down in a short last group, Up and Down across
//   the groups' headers, Home and End with Ctrl, Shift ranges, and the
//   grid layout, where Up and Down move by one item; each case the focus
//   and the selection afterwards;
// - a key without a focused item focuses and selects the first item, F5
//   has the view hand the set again, the space bar's release tells the
//   preview pane;
// - the layout popup of 31 layouts shows 30 and then the two layout
//   commands; a query result's show-groups popup shows only the flatten
//   entry, a folder's shows the group levels and its flatten entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndCommandIds.h"
#include "src/app/filewnd/VXFileWndGroup.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/tests/filewnd/FileWndRowsTestSupport.h"
#include "src/app/tests/filewnd/FileWndTestSupport.h"
#include "ui/Keyboard.h"
#include "ui/WinUser.h"
#include "ui/XTPToolBar.h"

using filewndtest::FileWndTest;

namespace {

// Group sizes: the first (top level), the one nested in it, the last (short).
constexpr int kKeysFirst = 11, kKeysNested = 9, kKeysLast = 2;
constexpr int kKeysCount = kKeysFirst + kKeysNested + kKeysLast;

std::u16string KeysLayoutName(int number) {
  const std::string text = "Layout " + std::to_string(number);
  return std::u16string(text.begin(), text.end());
}

class FileWndKeysTest : public FileWndTest {
 public:
  void TearDown() override {
    BYTE keys[256] = {};
    ::SetKeyboardState(keys);
    window_.reset();
    FileWndTest::TearDown();
  }
  // The three groups under a root without a header.
  void Build(bool grid) {
    const int index = filewndtest::StoredLayoutOf(grid);
    window_ = MakeWindow();
    window_->SelectLayout(index);
    Fill(*window_, kKeysCount);
    VXFileWndGroup* root = window_->GetGroups().front();
    const std::vector<VXFileWndItem*> items = root->m_items;
    root->m_items.clear();
    auto* first = new VXFileWndGroup(window_->GetSafeHwnd());
    first->SetName(u"First");
    first->m_items.assign(items.begin(), items.begin() + kKeysFirst);
    auto* nested = new VXFileWndGroup(window_->GetSafeHwnd());
    nested->SetName(u"Nested");
    nested->m_items.assign(items.begin() + kKeysFirst, items.begin() + kKeysFirst + kKeysNested);
    auto* last = new VXFileWndGroup(window_->GetSafeHwnd());
    last->SetName(u"Last");
    last->m_items.assign(items.begin() + kKeysFirst + kKeysNested, items.end());
    for (VXFileWndGroup* group : {first, nested, last}) group->SetExpanded(true, false, false);
    first->AddChild(nested, true);
    root->AddChild(first, true);
    root->AddChild(last, true);
    window_->RecalcLayout(false);
    window_->SetFocus();
  }
  // The item counts of the item rows of the group, in order.
  std::vector<int> RowCounts(const char16_t* name) const {
    std::vector<int> counts;
    for (int r = 0; r < static_cast<int>(window_->GetRows().size()); ++r) {
      int first = 0, end = 0;
      if (window_->GetRows()[r].pGroup->Name() == name && window_->RowItemRange(r, first, end))
        counts.push_back(end - first);
    }
    return counts;
  }
  void Select(int focus, int from, int to) {
    window_->ClearSelection();
    window_->SetFocusItem(focus, true, false);
    for (int i = from; i >= 0 && i <= to; ++i)
      window_->GetItems()[i]->m_nFlags |= VXFileWndItem::eFlagSelected;
  }
  void Press(UINT key, bool shift, bool ctrl) {
    BYTE keys[256] = {};
    if (shift) keys[VK_SHIFT] = 0x80;
    if (ctrl) keys[VK_CONTROL] = 0x80;
    ::SetKeyboardState(keys);
    window_->SendMessage(WM_KEYDOWN, key, 1);
    ::SetKeyboardState(BYTE_ZERO);
  }
  std::vector<int> SelectedIndexes() const {
    std::vector<int> indexes;
    for (int i = 0; i < static_cast<int>(window_->GetItems().size()); ++i)
      if (window_->GetItems()[i]->IsSelected()) indexes.push_back(i);
    return indexes;
  }
  static std::vector<int> Span(int from, int to) {
    std::vector<int> indexes;
    for (int i = from; i <= to; ++i) indexes.push_back(i);
    return indexes;
  }
  static const BYTE BYTE_ZERO[256];

 protected:
  std::unique_ptr<VXFileWnd> window_;
};
const BYTE FileWndKeysTest::BYTE_ZERO[256] = {};

TEST_F(FileWndKeysTest, KeysMoveTheFocusAndTheSelectionAsTheLayoutLiesOut) {
  struct Case {
    const char* name;
    bool grid;
    UINT key;
    bool shift, ctrl;
    int focus, selectFrom, selectTo;  // before (selectFrom -1: nothing selected)
    int focusAfter;
    std::vector<int> selectedAfter;
  };
  // The thumbnail layout's shape, checked below: 3 a row (the painter's
  // cells of the stored layout in 600 pixels): the first group 3, 3, 3, 2,
  // the nested one 3, 3, 3, the last one row of 2.
  const Case cases[] = {
      {"Right on the last item", false, VK_RIGHT, false, false, 21, 21, 21, 21, {21}},
      {"Left on the first item", false, VK_LEFT, false, false, 0, 0, 0, 0, {0}},
      {"Right", false, VK_RIGHT, false, false, 3, 3, 3, 4, {4}},
      {"Down inside a group keeps the column", false, VK_DOWN, false, false, 1, 1, 1, 4, {4}},
      {"Down past the header into the nested group keeps the column", false, VK_DOWN, false, false, 10, -1, -1, 12,
       {12}},
      {"Down from a column the next row lacks: its last item", false, VK_DOWN, false, false, 8, -1, -1, 10, {10}},
      {"Down past the header into the last group, beyond its width", false, VK_DOWN, false, false, 19, -1, -1, 21,
       {21}},
      {"Up past the header into the group above keeps the column", false, VK_UP, false, false, 12, -1, -1, 10, {10}},
      {"Up on the first row: nothing above", false, VK_UP, false, false, 2, 2, 2, 0, {0}},
      {"Down on the last row: the last item", false, VK_DOWN, false, false, 20, 20, 20, 21, {21}},
      {"Page Down in the short last group", false, VK_NEXT, false, false, 20, 20, 20, 21, {21}},
      {"Page Up near the top", false, VK_PRIOR, false, false, 3, -1, -1, 0, {0}},
      {"Home", false, VK_HOME, false, false, 14, -1, -1, 0, {0}},
      {"End", false, VK_END, false, false, 3, -1, -1, 21, {21}},
      {"Ctrl+Home: the group's first item", false, VK_HOME, false, true, 14, -1, -1, 11, {11}},
      {"Ctrl+End: the group's last item", false, VK_END, false, true, 12, -1, -1, 19, {19}},
      {"Shift+Right grows the range", false, VK_RIGHT, true, false, 5, 3, 5, 6, Span(3, 6)},
      {"Shift+Left inside the range shrinks it", false, VK_LEFT, true, false, 5, 3, 5, 4, Span(3, 4)},
      {"Shift+Left before the range", false, VK_LEFT, true, false, 3, 3, 5, 2, Span(2, 5)},
      {"grid: Shift+Down from 5 with 3-5 selected", true, VK_DOWN, true, false, 5, 3, 5, 6, Span(3, 6)},
      {"grid: Down moves by one item", true, VK_DOWN, false, false, 10, 10, 10, 11, {11}},
      {"grid: Up moves by one item", true, VK_UP, false, false, 11, 11, 11, 10, {10}},
      {"grid: Up on the first item", true, VK_UP, false, false, 0, 0, 0, 0, {0}},
  };
  for (const bool grid : {false, true}) {
    Build(grid);
    if (!grid) {
      ASSERT_EQ(RowCounts(u"First"), (std::vector<int>{3, 3, 3, 2}));
      ASSERT_EQ(RowCounts(u"Nested"), (std::vector<int>{3, 3, 3}));
      ASSERT_EQ(RowCounts(u"Last"), (std::vector<int>{2}));
    }
    for (const Case& c : cases) {
      if (c.grid != grid) continue;
      SCOPED_TRACE(c.name);
      Select(c.focus, c.selectFrom, c.selectTo);
      Press(c.key, c.shift, c.ctrl);
      EXPECT_EQ(window_->GetItemIndex(window_->GetFocusedItem()), c.focusAfter);
      EXPECT_EQ(SelectedIndexes(), c.selectedAfter);
      // A moved focus is scrolled into view.
      if (c.focusAfter != c.focus) EXPECT_GE(window_->GetFocusedItem()->m_nRow, window_->GetTopRow());
    }
    window_.reset();
  }
}

TEST_F(FileWndKeysTest, AKeyWithoutFocusTakesTheFirstItemAndF5AndTheSpaceBarReachTheView) {
  Build(false);
  window_->ClearFocus(false);
  window_->ClearSelection();
  ASSERT_EQ(window_->GetFocusedItem(), nullptr);
  Press('A', false, false);
  EXPECT_EQ(window_->GetItemIndex(window_->GetFocusedItem()), 0);
  EXPECT_EQ(SelectedIndexes(), (std::vector<int>{0}));
  // The selection change reaches the panes with the keyboard's mask, merged into the pending notice.
  EXPECT_EQ(window_->GetPendingNotify().nMask & VXFileWnd::ePanesSelection, DWORD(VXFileWnd::ePanesSelection));

  const int before = host_.reloads;
  Press(VK_F5, false, false);
  EXPECT_EQ(host_.reloads, before + 1);

  window_->SetFocusItem(4, true, false);
  // The pending notices go out with their timer first.
  window_->SendMessage(WM_TIMER, VXFileWnd::kTimerNotifyPanes, 0);
  ASSERT_EQ(window_->GetPendingNotify().nMask, 0u);
  window_->SendMessage(WM_KEYUP, 'A', 1);
  EXPECT_EQ(window_->GetPendingNotify().nMask, 0u);
  window_->SendMessage(WM_KEYUP, VK_SPACE, 1);
  EXPECT_EQ(window_->GetPendingNotify().nMask, DWORD(VXFileWnd::ePanePreview));
  EXPECT_EQ(window_->GetPendingNotify().pFile, &window_->GetItems()[4]->m_file);
}

TEST_F(FileWndKeysTest, AnEmptyWindowIgnoresKeys) {
  window_ = MakeWindow();
  const int before = host_.reloads;
  Press(VK_F5, false, false);
  Press(VK_DOWN, false, false);
  EXPECT_EQ(host_.reloads, before);
  EXPECT_EQ(window_->GetFocusedItem(), nullptr);
}

// ---- the popups

class FileWndPopupsTest : public FileWndTest {
 public:
  void TearDown() override {
    window_.reset();
    FileWndTest::TearDown();
  }
  // The ids and captions of the popup of the control after the window filled it.
  std::vector<std::pair<UINT, std::u16string>> Open(UINT id) {
    std::unique_ptr<CXTPControlPopup> control(CXTPControlPopup::CreateControlPopup(xtpControlSplitButtonPopup));
    control->SetID(static_cast<int>(id));
    CXTPPopupBar* bar = control->GetCommandBar();
    bar->GetControls()->Add(xtpControlButton, 1);  // a stale entry the fill must drop
    window_->SendMessage(XTPWM_INITCOMMANDSPOPUP, reinterpret_cast<WPARAM>(bar), 0);
    std::vector<std::pair<UINT, std::u16string>> entries;
    for (int i = 0; i < bar->GetControls()->GetCount(); ++i) {
      CXTPControl* entry = bar->GetControls()->GetAt(i);
      entries.emplace_back(static_cast<UINT>(entry->GetID()), entry->GetCaption().GetString());
    }
    return entries;
  }

 protected:
  std::unique_ptr<VXFileWnd> window_;
};

TEST_F(FileWndPopupsTest, TheLayoutPopupShowsTheFirstThirtyLayoutsThenItsTwoCommands) {
  std::vector<VXFileWndLayout> list;
  for (int i = 1; i <= 31; ++i) {
    list.push_back(VXFileWndLayout::New(i % 2 ? VXFileWndLayout::eKindThumbnails : VXFileWndLayout::eKindGrid));
    list.back().strName = CString(KeysLayoutName(i).c_str());
  }
  ASSERT_TRUE(VXFileWnd::StoreLayouts(list));
  window_ = MakeWindow();
  const auto entries = Open(fwcmd::ID_FILEWND_LAYOUT_SELECT);
  ASSERT_EQ(entries.size(), 32u);
  for (UINT i = 0; i < 30; ++i) {
    EXPECT_EQ(entries[i].first, fwcmd::ID_FILEWND_LAYOUT_ITEM_1 + i);
    EXPECT_EQ(entries[i].second, KeysLayoutName(static_cast<int>(i) + 1));
  }
  EXPECT_EQ(entries[30].first, fwcmd::ID_FILEWND_LAYOUT_REMEMBER);
  EXPECT_EQ(entries[31].first, fwcmd::ID_FILEWND_LAYOUT_CONFIGURE);
}

TEST_F(FileWndPopupsTest, TheShowGroupsPopupOfAQueryResultShowsOnlyFlatten) {
  struct Case {
    const char* name;
    int kind;
    UINT refId;
    std::vector<UINT> ids;
  };
  using namespace fwcmd;
  const Case cases[] = {
      {"a query result", VXFileWnd::eKindQuery, 12, {ID_FILEWND_SHOWGROUPS_FLATTEN}},
      {"a version query", VXFileWnd::eKindQuery, 300, {ID_FILEWND_SHOWGROUPS_FLATTEN}},
      {"a folder", VXFileWnd::eKindFolder, 7,
       {ID_FILEWND_SHOWGROUPS, ID_FILEWND_SHOWGROUPS_ALL, ID_FILEWND_SHOWGROUPS_1, ID_FILEWND_SHOWGROUPS_2,
        ID_FILEWND_SHOWGROUPS_FLATTEN}},
      {"a category", VXFileWnd::eKindCategory, 7,
       {ID_FILEWND_SHOWGROUPS, ID_FILEWND_SHOWGROUPS_ALL, ID_FILEWND_SHOWGROUPS_1, ID_FILEWND_SHOWGROUPS_2}},
  };
  window_ = MakeWindow();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* group = new CRKFileGroup();
    group->SetFiles({1, 2}, 100.0);
    window_->LoadForTesting(group, {CRKCatFile5(1, u"a.jpg", 7), CRKCatFile5(2, u"b.jpg", 7)}, c.kind, c.refId,
                            CBitVector());
    std::vector<UINT> ids;
    for (const auto& entry : Open(ID_FILEWND_SHOWGROUPS)) ids.push_back(entry.first);
    EXPECT_EQ(ids, c.ids);
  }
}

TEST_F(FileWndPopupsTest, ThePausePopupOffersTheFivePauseTimes) {
  window_ = MakeWindow();
  std::vector<UINT> ids;
  for (const auto& entry : Open(fwcmd::ID_FILEWND_PAUSE)) ids.push_back(entry.first);
  EXPECT_EQ(ids, (std::vector<UINT>{45675, 45676, 45677, 45678, 45679}));
}

}  // namespace
