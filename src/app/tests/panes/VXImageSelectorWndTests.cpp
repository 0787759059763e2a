// The image selector grid and its pop-up on the offscreen platform, with
// the owner's messages recorded. One table of the grid's cases: a grid
// narrower than a cell has one column; seven items in three columns give
// three rows and a scroll range of 0 to 2; Page Down near the end selects
// the last item, Page Up near the start the first; the arrows, Home and End
// move the selection and Enter, Tab and Escape tell the owner; Enter with
// nothing selected chooses the first item; a click after the last item
// clears the selection and its release posts nothing, a click on an item
// chooses it; the wheel at either end leaves the position; SelectById
// shows the item; an item without a tip text has no tool tip; removing all
// items empties the layout. Holding the button near the bottom scrolls to
// the end, the selection following. Then the cells' colours in a picture with the
// pictures loaded once, the hover trail fading out, and the pop-up: Enter
// gives its owner one choice and closes it; Escape, Tab and another window
// activated close it with nothing.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <functional>
#include <memory>
#include <vector>

#include "gui/RKPaintManager.h"
#include "src/app/panes/VXImageSelectorPopup.h"
#include "src/app/panes/VXImageSelectorWnd.h"
#include "src/app/tests/panes/PaneBaseTestSupport.h"
#include "src/app/tests/panes/SmallControlsTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "ui/ToolTips.h"

namespace {

// A 40 x 30 picture makes a 48 x 38 cell with the margins.
constexpr int kSelectorCellWidth = 48, kSelectorCellHeight = 38;
// The colour differs from the background in each channel, so blending shows in the painted pixels.
constexpr COLORREF kSelectorPicture = RGB(0, 200, 255);
constexpr UINT kSelectorSentinel = WM_USER + 11;

// Every picture is a plain one of the cell's size; the loads are counted.
class SelectorProbe : public VXImageSelectorWnd {
 public:
  // The size given here is the picture's; the grid adds 4 pixels on each side to make the cell.
  SelectorProbe() : VXImageSelectorWnd(CSize(40, 30)) {}
  int loads = 0;

 protected:
  // Stands in for the real loading, so that no image files are needed and the count shows how
  // often the grid asks.
  void LoadImage(SImage* pItem) override {
    ++loads;
    pItem->m_pImage = std::make_unique<VXPIP>();
    pItem->m_pImage->Create(40, 30, 24, kSelectorPicture);
  }
};

// The caller hands the raw pointer on to AddImage and keeps no hold on it.
VXImageSelectorWnd::SImage* SelectorItem(int id, const char16_t* tip = u"") {
  auto* item = new VXImageSelectorWnd::SImage;
  item->m_nID = id;
  item->m_strToolTip = tip;
  return item;
}

// The members are public because the functions in the case table get the fixture as an argument
// and call Heard on it.
class SelectorTest : public ::testing::Test {
 public:
  void SetUp() override {
    if (!testsupport::IsFreshProcess()) return;
    program_ = std::make_unique<panetest::Program>(folder_);
    ASSERT_TRUE(program_->Started());
    ASSERT_TRUE(owner_.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 400),
                                &program_->HostWindow(), 1));
  }
  // A grid of the size with `count` items (ids 100, 101, ...; item 0 with a tip).
  std::unique_ptr<SelectorProbe> MakeGrid(CSize size, int count) {
    auto grid = std::make_unique<SelectorProbe>();
    // The items go in before the window exists, so the layout has to be right straight after
    // creation.
    for (int i = 0; i < count; ++i) grid->AddImage(SelectorItem(100 + i, i == 0 ? u"the first" : u""), false);
    if (!grid->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(CPoint(0, 0), size), &owner_, 9)) return nullptr;
    return grid;
  }
  // The grid's notifications that have reached the owner, once all posted before now have.
  std::vector<WPARAM> Heard() {
    // Dropping the old record first is harmless to posted notifications, which are still in the
    // queue until the pump below delivers them. Anything delivered by an earlier pump is lost, so
    // call this right after the action under test.
    owner_.heard.clear();
    ::PostMessageW(owner_.GetSafeHwnd(), kSelectorSentinel, 0, 0);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return owner_.Count(kSelectorSentinel, 0) > 0; }));
    std::vector<WPARAM> codes;
    // The owner records other messages too, the sentinel among them, so only the grid's registered
    // message is kept.
    for (const auto& m : owner_.heard)
      if (m.message == VXImageSelectorWnd::GetRegisteredMessage()) codes.push_back(m.wParam);
    return codes;
  }
  static void Key(SelectorProbe& grid, UINT key) { grid.SendMessage(WM_KEYDOWN, key, 1); }
  static void Press(SelectorProbe& grid, UINT message, CPoint at) {
    // The button flag is set for the press only; a release arrives with the button already up.
    grid.SendMessage(message, message == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(at.x, at.y));
  }

  testsupport::TestFolder folder_;
  std::unique_ptr<panetest::Program> program_;
  // Declared after program_, so the owner is destroyed while the program still exists.
  smallcontrolstest::Owner owner_;
};

struct SelectorCase {
  const char* name;
  CSize size;
  int items;
  std::function<void(SelectorTest&, SelectorProbe&)> run;
};

}  // namespace

TEST_F(SelectorTest, TheGridsCases) {
  if (!testsupport::InFreshProcess()) return;
  // The width is 154 pixels: three cells take 144, and the 10 left over must not count as a fourth
  // column. The height shows a single row.
  const CSize threeByOne(3 * kSelectorCellWidth + 10, kSelectorCellHeight);
  const CSize threeByThree(3 * kSelectorCellWidth + 10, 3 * kSelectorCellHeight);
  const SelectorCase cases[] = {
      {"a grid narrower than a cell has one column", {20, 100}, 3,
       [](SelectorTest&, SelectorProbe& grid) {
         // 20 / 48 is 0 in whole cells, which has to be raised to 1, or the division into rows
         // would fail.
         EXPECT_EQ(grid.GetColumns(), 1);
         EXPECT_EQ(grid.GetRows(), 3);
       }},
      {"seven items in three columns give three rows and a scroll range 0 to 2", threeByOne, 7,
       [](SelectorTest&, SelectorProbe& grid) {
         EXPECT_EQ(grid.GetColumns(), 3);
         // Seven items fill two rows of three and start a third.
         EXPECT_EQ(grid.GetRows(), 3);
         int low = -1, high = -1;
         ::GetScrollRange(grid.GetSafeHwnd(), SB_VERT, &low, &high);
         EXPECT_EQ(low, 0);
         // The range counts rows, not pixels: with 3 rows and 1 visible, the last top row is 2.
         EXPECT_EQ(high, 2);
         EXPECT_EQ(grid.GetVisibleRows(), 1);
       }},
      {"Page Down near the end selects the last", threeByOne, 7,
       [](SelectorTest& t, SelectorProbe& grid) {
         // Item 5 is in the middle row; a row further would be index 8, past the last index 6, so
         // the selection stops there.
         grid.Select(5);
         Key(grid, VK_NEXT);
         EXPECT_EQ(grid.GetSelectedIndex(), 6);
         // Item 6 is in row 2, and as one row shows, that row has to become the top one.
         EXPECT_EQ(grid.GetScrollPosition(), 2) << "made visible";
         // Moving the selection by keys alone is not a choice, so the owner hears nothing.
         EXPECT_TRUE(t.Heard().empty());
       }},
      {"Page Up near the start selects the first", threeByOne, 7,
       [](SelectorTest&, SelectorProbe& grid) {
         // A row up from item 1 would be index -2, which is held at 0.
         grid.Select(1);
         Key(grid, VK_PRIOR);
         EXPECT_EQ(grid.GetSelectedIndex(), 0);
       }},
      {"the arrows, Home and End move; Enter, Tab and Escape tell the owner", threeByThree, 7,
       [](SelectorTest& t, SelectorProbe& grid) {
         // The first Right gives 1 although nothing is selected, so the move counts from item 0.
         // Down from 4 would reach 7 and stops at 6, Left from 3 crosses to the end of the row
         // above, and Left at 0 and Right at 6 stay put.
         const struct {
           UINT key;
           int selected;
         } steps[] = {{VK_RIGHT, 1}, {VK_DOWN, 4}, {VK_DOWN, 6}, {VK_UP, 3},   {VK_LEFT, 2},
                      {VK_HOME, 0},  {VK_LEFT, 0}, {VK_END, 6},  {VK_RIGHT, 6}, {VK_RETURN, 6}};
         for (const auto& step : steps) {
           Key(grid, step.key);
           EXPECT_EQ(grid.GetSelectedIndex(), step.selected) << "key " << step.key;
         }
         Key(grid, VK_TAB);
         Key(grid, VK_ESCAPE);
         // Enter posted 1 during the steps, Tab posts 2 and Escape 3, heard in the order of the
         // keys; the other moves posted nothing.
         EXPECT_EQ(t.Heard(), (std::vector<WPARAM>{1, 2, 3}));
         ASSERT_NE(grid.GetSelectedItem(), nullptr);
         EXPECT_EQ(grid.GetSelectedItem()->m_nID, 106);
       }},
      {"Enter with nothing selected chooses the first", threeByThree, 7,
       [](SelectorTest& t, SelectorProbe& grid) {
         Key(grid, VK_RETURN);
         EXPECT_EQ(grid.GetSelectedIndex(), 0);
         EXPECT_EQ(t.Heard(), (std::vector<WPARAM>{1}));
       }},
      {"a click after the last item clears the selection and posts nothing", threeByThree, 7,
       [](SelectorTest& t, SelectorProbe& grid) {
         grid.Select(2);
         // The point (58, 86) is in column 1 of row 2, which would be index 2 * 3 + 1 = 7, the
         // first one without an item.
         const CPoint empty(kSelectorCellWidth + 10, 2 * kSelectorCellHeight + 10);
         Press(grid, WM_LBUTTONDOWN, empty);
         EXPECT_EQ(grid.GetSelectedIndex(), -1);
         // The item that was selected must lose its state flags as well, not just the grid its
         // index.
         EXPECT_EQ(grid.GetItem(2)->m_dwState, DWORD{0});
         // The press captures the mouse even where it hits no item, so the release must give the
         // capture back in this case too.
         EXPECT_EQ(::GetCapture(), grid.GetSafeHwnd());
         Press(grid, WM_LBUTTONUP, empty);
         EXPECT_EQ(::GetCapture(), nullptr);
         EXPECT_TRUE(t.Heard().empty());
       }},
      {"a click on an item chooses it", threeByThree, 7,
       [](SelectorTest& t, SelectorProbe& grid) {
         // The point (53, 43) lies in column 1 of row 1, so the index is 1 * 3 + 1 = 4. The
         // release a pixel further on is still in the same cell.
         Press(grid, WM_LBUTTONDOWN, {kSelectorCellWidth + 5, kSelectorCellHeight + 5});
         Press(grid, WM_LBUTTONUP, {kSelectorCellWidth + 6, kSelectorCellHeight + 6});
         EXPECT_EQ(grid.GetSelectedIndex(), 4);
         EXPECT_EQ(t.Heard(), (std::vector<WPARAM>{1}));
       }},
      {"the wheel at either end leaves the position", threeByOne, 7,
       [](SelectorTest&, SelectorProbe& grid) {
         const LPARAM at = MAKELPARAM(5, 5);
         grid.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), at);
         EXPECT_EQ(grid.GetScrollPosition(), 0) << "up at the top";
         // The cast to WORD keeps the bits of the negative delta in the high word, from where it
         // is read back as signed. One notch moves one row.
         grid.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), at);
         EXPECT_EQ(grid.GetScrollPosition(), 1);
         grid.SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
         EXPECT_EQ(grid.GetScrollPosition(), 2);
         grid.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), at);
         EXPECT_EQ(grid.GetScrollPosition(), 2) << "down at the bottom";
         // Two notches at once are held at the end as well.
         grid.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-2 * WHEEL_DELTA)), at);
         EXPECT_EQ(grid.GetScrollPosition(), 2);
       }},
      {"the wheel does nothing while all rows show", threeByThree, 7,
       [](SelectorTest&, SelectorProbe& grid) {
         grid.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(5, 5));
         EXPECT_EQ(grid.GetScrollPosition(), 0);
       }},
      {"SelectById selects the item and shows it", threeByOne, 7,
       [](SelectorTest&, SelectorProbe& grid) {
         // Id 104 is index 4, in row 1, so the grid scrolls that row to the top.
         grid.SelectById(104);
         EXPECT_EQ(grid.GetSelectedIndex(), 4);
         EXPECT_EQ(grid.GetScrollPosition(), 1);
         // The rectangle is the picture without its margins, in client coordinates after
         // scrolling: row 1 at position 1 starts at y 0, so the picture runs from 4 to 34.
         EXPECT_EQ(grid.GetCellRect(4), CRect(kSelectorCellWidth + 4, 4, kSelectorCellWidth + 44, 34));
         // An unknown id clears the selection instead of keeping the old one.
         grid.SelectById(999);
         EXPECT_EQ(grid.GetSelectedItem(), nullptr);
       }},
      {"an item without a tip text has no tool tip", threeByThree, 7,
       [](SelectorTest&, SelectorProbe& grid) {
         TOOLINFO info{};
         info.cbSize = sizeof info;
         // The result is the index of the item hit, or -1 when there is no tip to show.
         EXPECT_EQ(grid.OnToolHitTest(CPoint(10, 10), &info), 0);
         ASSERT_NE(info.lpszText, nullptr);
         // The text is a copy handed to the caller, who releases it with free.
         EXPECT_EQ(CString(info.lpszText), CString(u"the first"));
         EXPECT_EQ(CRect(info.rect), grid.GetCellRect(0));
         ::free(info.lpszText);
         TOOLINFO none{};
         none.cbSize = sizeof none;
         // Item 1 exists but has an empty tip, and must count as a miss and leave the text pointer
         // null.
         EXPECT_EQ(grid.OnToolHitTest(CPoint(kSelectorCellWidth + 10, 10), &none), -1);
         EXPECT_EQ(none.lpszText, nullptr);
         EXPECT_EQ(grid.OnToolHitTest(CPoint(-1, 10), &none), -1);
       }},
      {"removing all items empties the layout", threeByOne, 7,
       [](SelectorTest&, SelectorProbe& grid) {
         // Scrolling down first makes the position 2, so the 0 expected below shows that removing
         // the items resets it.
         grid.SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
         grid.RemoveAllImages();
         EXPECT_EQ(grid.GetItemCount(), 0);
         EXPECT_EQ(grid.GetRows(), 0);
         EXPECT_EQ(grid.GetScrollPosition(), 0);
         EXPECT_EQ(grid.HitTest(5, 5), -1);
         // With items, Enter and no selection would choose index 0; here there is nothing to
         // choose.
         Key(grid, VK_RETURN);
         EXPECT_EQ(grid.GetSelectedIndex(), -1) << "no keys without items";
       }},
  };
  for (const SelectorCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<SelectorProbe> grid = MakeGrid(c.size, c.items);
    ASSERT_NE(grid, nullptr);
    c.run(*this, *grid);
    // Every case has its own window, destroyed before its C++ object goes, so no selection or
    // scroll position carries over.
    grid->DestroyWindow();
  }
}

TEST_F(SelectorTest, TheCellsPaintInTheirColoursAndTheTrailFades) {
  if (!testsupport::InFreshProcess()) return;
  // The size is exactly three by three cells, so all seven items are painted without scrolling.
  std::unique_ptr<SelectorProbe> grid = MakeGrid({3 * kSelectorCellWidth, 3 * kSelectorCellHeight}, 7);
  ASSERT_NE(grid, nullptr);
  grid->Select(1);
  // The point (116, 20) is in column 2 of row 0, item 2, next to the selected item 1.
  CPoint over(2 * kSelectorCellWidth + 20, 20);
  CPoint screen = over;
  grid->ClientToScreen(&screen);
  ::SetCursorPos(screen.x, screen.y);
  grid->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(over.x, over.y));
  ASSERT_EQ(grid->GetHotIndex(), 2);
  const smallcontrolstest::Picture picture = smallcontrolstest::Grab(*grid, folder_, "selector.png");
  ASSERT_EQ(picture.width, 3 * kSelectorCellWidth);
  const COLORREF back = RGB(32, 32, 32), hot = CRKPaintManager::LightenColor(back, 16);
  const COLORREF selected = RGB(255, 192, 64);
  // In a cell, pixel 0 is the frame and pixels 1 to 3 the margin, so offset 1 shows the cell's own
  // colour clear of the picture.
  EXPECT_EQ(picture.At(kSelectorCellWidth + 1, 1), selected) << "the selected cell";
  EXPECT_EQ(picture.At(kSelectorCellWidth, 0), CRKPaintManager::DarkenColor(selected, 32)) << "its frame";
  // The hot picture's glow covers its cell's margins and frame.
  EXPECT_GT(GetRValue(picture.At(2 * kSelectorCellWidth + 1, 1)), GetRValue(hot) + 8) << "the hot cell glows";
  EXPECT_GT(GetRValue(picture.At(2 * kSelectorCellWidth, 0)), GetRValue(hot) + 8);
  EXPECT_EQ(picture.At(1, kSelectorCellHeight + 1), back) << "a plain cell";
  EXPECT_EQ(picture.At(0, kSelectorCellHeight), hot) << "its frame";
  // A picture normally starts 4 pixels into its cell; the hot one is found at 3, shifted in both x
  // and y.
  EXPECT_EQ(picture.At(2 * kSelectorCellWidth + 4 - 1, 4 - 1), kSelectorPicture) << "the hot picture, a pixel up";
  EXPECT_NE(picture.At(4, kSelectorCellHeight + 4), kSelectorPicture) << "the others a little transparent";
  // The colour is about seven eighths picture over a background of 32: red 0 + 4, green 175 + 4
  // and blue 223 + 4, each within the tolerance of 3.
  EXPECT_TRUE(smallcontrolstest::Near(picture.At(4, kSelectorCellHeight + 4), RGB(4, 178, 226), 3))
      << std::hex << picture.At(4, kSelectorCellHeight + 4);
  EXPECT_EQ(picture.At(1, 2 * kSelectorCellHeight + 1), back) << "after the items";
  // All seven cells are visible, so painting them once asks for each picture.
  EXPECT_EQ(grid->loads, 7);
  smallcontrolstest::Grab(*grid, folder_, "again.png");
  EXPECT_EQ(grid->loads, 7) << "each picture is loaded once";

  EXPECT_EQ(grid->GetHoverTrailSizeForTesting(), 1u) << "the hot cell entered the trail";
  ::SetCursorPos(screen.x + 400, screen.y + 400);
  grid->SendMessage(WM_MOUSELEAVE);
  EXPECT_EQ(grid->GetHotIndex(), -1);
  // The fading goes on only while messages are handled, hence the pump instead of a single check.
  EXPECT_TRUE(testsupport::PumpUntil([&] { return grid->GetHoverTrailSizeForTesting() == 0; }))
      << "the cell the mouse left fades back";
  const smallcontrolstest::Picture after = smallcontrolstest::Grab(*grid, folder_, "after.png");
  // This is the pixel that glowed in the first picture; now it must be the plain background.
  EXPECT_EQ(after.At(2 * kSelectorCellWidth + 1, 1), back);
}

namespace {

// The pop-up's owner: what it heard, and the choice as it read it while
// the pop-up was closing.
class SelectorPopupOwner : public CWnd {
 public:
  std::vector<WPARAM> heard;
  bool chosen = false;
  int chosenId = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == VXImageSelectorPopup::GetRegisteredMessage()) {
      heard.push_back(wParam);
      // The choice is read inside this notification, while the pop-up behind lParam still exists;
      // the later one is only noted.
      if (wParam == VXImageSelectorPopup::eNotifyClosing) {
        const auto* popup = reinterpret_cast<const VXImageSelectorPopup*>(lParam);
        chosen = popup->IsChosen();
        chosenId = popup->GetChosenItem().m_nID;
      }
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

}  // namespace

TEST_F(SelectorTest, EnterInThePopupGivesOneChoiceAndEscapeNone) {
  if (!testsupport::InFreshProcess()) return;
  const struct {
    const char* name;
    std::vector<UINT> keys;
    bool chosen;
    int id;
    bool activateOther = false;
  } cases[] = {
      {"Enter over the second item", {VK_RIGHT, VK_RETURN}, true, 101},
      {"Escape", {VK_RIGHT, VK_ESCAPE}, false, 0},
      {"Tab", {VK_TAB}, false, 0},
      {"another window activated", {VK_RIGHT}, false, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SelectorPopupOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), &program_->HostWindow(), 2));
    // Neither the pop-up nor the grid is deleted by the test, and neither pointer is used once the
    // pop-up may have closed. That is why a closing key has to be the last in its case.
    auto* popup = new VXImageSelectorPopup;
    auto* grid = new SelectorProbe;
    // Two extra pixels each way leave room for three columns and two rows, enough for the five
    // items.
    const CRect at(100, 100, 100 + 3 * kSelectorCellWidth + 2, 100 + 2 * kSelectorCellHeight + 2);
    ASSERT_TRUE(popup->Create(&owner, grid, at));
    // The flag is true for the last item only, after which the layout is checked.
    for (int i = 0; i < 5; ++i) popup->AddImage(SelectorItem(100 + i), i == 4);
    EXPECT_EQ(grid->GetDlgCtrlID(), int(VXImageSelectorPopup::kGridId));
    // The focus has to be in the grid, not in the pop-up around it, for the keys to reach the
    // grid.
    EXPECT_EQ(::GetFocus(), grid->GetSafeHwnd());
    CRect client, inside;
    grid->GetClientRect(&client);
    popup->GetClientRect(&inside);
    EXPECT_EQ(client, inside) << "the grid fills the pop-up";
    EXPECT_EQ(grid->GetColumns(), 3);
    for (UINT key : c.keys) grid->SendMessage(WM_KEYDOWN, key, 1);
    if (c.activateOther) ::SetForegroundWindow(program_->HostWindow().GetSafeHwnd());
    // Closing finishes through the message queue, so the test waits for both notifications before
    // it compares them.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return owner.heard.size() >= 2; }));
    EXPECT_EQ(owner.heard, (std::vector<WPARAM>{0, 1})) << "closing, then gone";
    EXPECT_EQ(owner.chosen, c.chosen);
    // In the Escape and activation cases Right had selected item 101, yet the id stays 0: a
    // selection is not a choice until Enter.
    EXPECT_EQ(owner.chosenId, c.id);
    owner.DestroyWindow();
  }
}

TEST_F(SelectorTest, HoldingTheButtonNearTheBottomScrollsToTheEndWithTheSelection) {
  if (!testsupport::InFreshProcess()) return;
  std::unique_ptr<SelectorProbe> grid = MakeGrid({3 * kSelectorCellWidth, kSelectorCellHeight}, 7);
  ASSERT_NE(grid, nullptr);
  // The point (10, 30) is in column 0 and 8 pixels above the bottom edge of the only visible row.
  const CPoint nearBottom(10, kSelectorCellHeight - 8);
  CPoint screen = nearBottom;
  grid->ClientToScreen(&screen);
  ::SetCursorPos(screen.x, screen.y);
  Press(*grid, WM_LBUTTONDOWN, nearBottom);
  grid->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(nearBottom.x, nearBottom.y));
  // No more mouse messages are sent; the grid has to go on scrolling by itself while the button is
  // held.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return grid->GetScrollPosition() == 2; }));
  // At position 2 the still mouse is over row 2, column 0, which is index 6; the selection went
  // there from item 0, where the press was.
  EXPECT_EQ(grid->GetSelectedIndex(), 6) << "the item under the held button";
  Press(*grid, WM_LBUTTONUP, nearBottom);
  // The release chooses the item now under the mouse, just as after a plain click.
  EXPECT_EQ(Heard(), (std::vector<WPARAM>{1}));
  EXPECT_EQ(grid->GetScrollPosition(), 2);
}
