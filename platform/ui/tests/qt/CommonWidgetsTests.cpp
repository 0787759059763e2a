// The progress bar, trackbar and up-down control on the screen (offscreen
// platform): each shows as Qt's widget following the control's state (the
// progress bar's range, position, marquee and colour; the slider's range,
// page and ticks), the trackbar's keys and the drag of its handle give the
// parent the TB_ codes, and the up-down control's arrows, pressed with the
// mouse, step its buddy edit through UDN_DELTAPOS, faster while held.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/CommonControlsProbe.h"
#include "qt/CommonWidgetsTesting.h"
#include "qt/ControlWidgetsTesting.h"
#include "qt/GuiProcess.h"
#include "testsupport/Eventually.h"
#include "gdi/AfxGdi.h"
#include "gdi/CommCtrl.h"
#include "ui/AfxCmn.h"
#include "ui/AfxCtrls.h"
#include "ui/WidgetTesting.h"
#include "user/GuiHost.h"

using controltest::CommonControlsParent;
using controltest::CommonHeard;
using plat::ui::CommonWidgetOfWindowForTesting;
using plat::ui::KeyEventForTesting;
using uiqttest::GuiProcess;

namespace {

// The tests change a control by calls or synthetic input and compare up to three views of the
// result: the control's own answer, a snapshot of its Qt widget, and the messages its parent
// gathered in heard. A snapshot doesn't follow later changes, so it is taken again before its
// values or rectangles are used. The mouse helper empties the queue after each event, so results
// can be read straight after it. Where a test has several stages, heard is cleared between them to
// keep earlier codes out of the comparison.
void CommonWidgetsPump() {
  while (plat::ui::detail::PumpQueuedMessages(1000) > 0) {
  }
}

void CommonWidgetsMouse(HWND hwnd, int type, unsigned buttons, POINT at) {
  plat::ui::MouseEventForTesting mouse;
  mouse.type = type;
  // A move (type 5) is caused by no button, while buttons still names those held: a press is 1 and
  // 1, a drag 0 and 1, a release 1 and 0.
  mouse.button = type == 5 ? 0 : 1;
  mouse.buttons = buttons;
  mouse.screen = at;
  ASSERT_TRUE(plat::ui::SendMouseEventToControlForTesting(hwnd, mouse));
  CommonWidgetsPump();
}

// Takes the snapshot's rectangles, which are in screen coordinates, and gives a point the mouse
// helper can use as it is.
POINT CommonWidgetsCentre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Keeps only the codes, so that WM_NOTIFY and scroll messages can be compared as one sequence.
std::vector<UINT> CommonWidgetsCodes(const std::vector<CommonHeard>& heard) {
  std::vector<UINT> codes;
  for (const CommonHeard& h : heard) codes.push_back(h.code);
  return codes;
}

}  // namespace

TEST_F(GuiProcess, AProgressBarShowsItsRangePositionMarqueeAndColour) {
  if (!StartGuiProcess()) return;
  CommonControlsParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"busy", WS_OVERLAPPED | WS_VISIBLE, CRect(20, 20, 320, 120), nullptr, 0));
  CProgressCtrl bar;
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | PBS_MARQUEE, CRect(10, 10, 260, 30), &parent, 50));
  // One change and the state expected after it. The steps share one bar, so each starts from what
  // the one before left.
  struct Step {
    void (*change)(CProgressCtrl&);
    int minimum, maximum, value;
    bool busy;
  };
  // Turning the marquee off must bring back the range and the 70'000 set before it. StepIt then
  // adds the default step of 10, giving 70'010.
  const Step steps[] = {
      {[](CProgressCtrl& b) { b.SetRange32(0, 100'000); }, 0, 100'000, 0, false},
      {[](CProgressCtrl& b) { b.SetPos(70'000); }, 0, 100'000, 70'000, false},
      {[](CProgressCtrl& b) { b.SetMarquee(TRUE, 30); }, 0, 0, 0, true},
      {[](CProgressCtrl& b) { b.SetMarquee(FALSE, 0); }, 0, 100'000, 70'000, false},
      {[](CProgressCtrl& b) { b.StepIt(); }, 0, 100'000, 70'010, false},
  };
  int index = 0;
  for (const Step& s : steps) {
    s.change(bar);
    const plat::ui::CommonWidgetForTesting w = CommonWidgetOfWindowForTesting(bar);
    ASSERT_TRUE(w.exists);
    EXPECT_EQ(w.className, "QProgressBar");
    EXPECT_EQ(w.busy, s.busy) << "step " << index;
    // In marquee mode only the busy flag is compared; the range and value in that row of the table
    // are fillers.
    if (!s.busy) {
      EXPECT_EQ(w.minimum, s.minimum) << "step " << index;
      EXPECT_EQ(w.maximum, s.maximum) << "step " << index;
      EXPECT_EQ(w.value, s.value) << "step " << index;
    }
    ++index;
  }
  bar.SetBarColor(RGB(200, 10, 20));
  // The snapshot has red in the high byte, unlike COLORREF: 200, 10, 20 reads as C8, 0A, 14.
  EXPECT_EQ(CommonWidgetOfWindowForTesting(bar).barColor, 0xC80A14u);
  bar.SendMessage(CCM_SETBKCOLOR, 0, static_cast<LPARAM>(static_cast<uint32_t>(RGB(0, 0, 0))));
  EXPECT_EQ(CommonWidgetOfWindowForTesting(bar).baseColor, 0u);
}

TEST_F(GuiProcess, ASliderFollowsTheTrackbarAndItsKeysAndDragTellTheParent) {
  if (!StartGuiProcess()) return;
  CommonControlsParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"zoom", WS_OVERLAPPED | WS_VISIBLE, CRect(20, 20, 420, 220), nullptr, 0));
  CSliderCtrl slider;
  ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS, CRect(10, 10, 310, 50), &parent, 60));
  slider.SetRange(0, 400);
  slider.SetPageSize(50);
  slider.SetTicFreq(100);
  slider.SetPos(120);
  plat::ui::CommonWidgetForTesting w = CommonWidgetOfWindowForTesting(slider);
  ASSERT_TRUE(w.exists);
  EXPECT_EQ(w.className, "QSlider");
  EXPECT_FALSE(w.vertical);
  EXPECT_EQ(w.minimum, 0);
  EXPECT_EQ(w.maximum, 400);
  EXPECT_EQ(w.value, 120);
  EXPECT_EQ(w.pageStep, 50);
  EXPECT_EQ(w.tickInterval, 100);
  // Qt's TicksBelow, matching a horizontal trackbar created with no style for the side of its
  // ticks.
  EXPECT_EQ(w.tickPosition, 2);
  // Page Down pressed on the widget reaches the trackbar as its key.
  slider.SetFocus();
  ASSERT_TRUE(plat::ui::SendKeyEventForTesting(slider, KeyEventForTesting{true, 0x01000017, 0, 117, u"", false}));
  ASSERT_TRUE(plat::ui::SendKeyEventForTesting(slider, KeyEventForTesting{false, 0x01000017, 0, 117, u"", false}));
  CommonWidgetsPump();
  // Nothing cleared the list since creation, so this also shows that the set-up calls, SetPos
  // included, told the parent nothing. The press gives TB_PAGEDOWN and the release TB_ENDTRACK.
  EXPECT_EQ(CommonWidgetsCodes(parent.heard), (std::vector<UINT>{TB_PAGEDOWN, TB_ENDTRACK}));
  // One page of 50 on from 120.
  EXPECT_EQ(slider.GetPos(), 170);
  EXPECT_EQ(CommonWidgetOfWindowForTesting(slider).value, 170);
  // The handle dragged beyond the right end.
  parent.heard.clear();
  // The handle has moved from 120 to 170 since the last snapshot; the old rectangle could miss it.
  w = CommonWidgetOfWindowForTesting(slider);
  const POINT grip = CommonWidgetsCentre(w.handle);
  CommonWidgetsMouse(slider, 2, 1, grip);
  CommonWidgetsMouse(slider, 5, 1, POINT{grip.x + 40, grip.y});
  // The control is 300 wide, so 400 pixels to the right is past its end wherever the handle was,
  // and the position stops at the maximum.
  CommonWidgetsMouse(slider, 5, 1, POINT{grip.x + 400, grip.y});
  CommonWidgetsMouse(slider, 3, 0, POINT{grip.x + 400, grip.y});
  const std::vector<UINT> codes = CommonWidgetsCodes(parent.heard);
  // How many TB_THUMBTRACK codes a drag gives is left open. Three entries are the least that hold
  // one of them and the two closing codes, and the iterators below need at least two.
  ASSERT_GE(codes.size(), 3u);
  EXPECT_EQ(codes.front(), static_cast<UINT>(TB_THUMBTRACK));
  EXPECT_EQ(std::vector<UINT>(codes.end() - 2, codes.end()), (std::vector<UINT>{TB_THUMBPOSITION, TB_ENDTRACK}));
  // The entry before the last is TB_THUMBPOSITION, whose word carries the final position.
  EXPECT_EQ(parent.heard[parent.heard.size() - 2].word, 400);
  EXPECT_EQ(slider.GetPos(), 400);
}

// A mark set by hand shows beside the automatic ones: the slider lists it
// and what it draws differs from the same slider without it.
TEST_F(GuiProcess, ASliderDrawsTheMarksSetOneByOne) {
  if (!StartGuiProcess()) return;
  CommonControlsParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"marks", WS_OVERLAPPED | WS_VISIBLE, CRect(20, 20, 420, 220), nullptr, 0));
  CSliderCtrl slider;
  ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | TBS_AUTOTICKS, CRect(10, 10, 310, 50), &parent, 61));
  slider.SetRange(1, 100);
  // Counted from 1 in steps of 9, marks fall on 28 and 37, so the 33 set by hand below lands on
  // none of them.
  slider.SetTicFreq(9);
  CommonWidgetsPump();
  const std::string folder = ::testing::TempDir();
  int width = 0, height = 0;
  const std::vector<uint32_t> plain = plat::ui::GrabWidgetForTesting(slider, folder + "/plain.png", &width, &height);
  // An empty first grab would make the later inequality pass without proving anything.
  ASSERT_FALSE(plain.empty());
  ASSERT_TRUE(slider.SetTic(33));
  CommonWidgetsPump();
  // Only marks set by hand are listed, not the automatic ones.
  EXPECT_EQ(CommonWidgetOfWindowForTesting(slider).marks, std::vector<int>{33});
  EXPECT_NE(plat::ui::GrabWidgetForTesting(slider, folder + "/marked.png", &width, &height), plain);
  slider.ClearTics();
  CommonWidgetsPump();
  EXPECT_TRUE(CommonWidgetOfWindowForTesting(slider).marks.empty());
}

TEST_F(GuiProcess, TheUpDownsArrowsStepItsBuddyEditAndHoldingOneSpeedsItUp) {
  if (!StartGuiProcess()) return;
  CommonControlsParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"count", WS_OVERLAPPED | WS_VISIBLE, CRect(20, 20, 320, 120), nullptr, 0));
  CEdit buddy;
  ASSERT_TRUE(buddy.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 130, 34), &parent, 70));
  CSpinButtonCtrl spin;
  // UDS_SETBUDDYINT makes the control write its position into the buddy, and UDS_NOTHOUSANDS keeps
  // separators out of that text.
  ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_NOTHOUSANDS,
                          CRect(0, 0, 18, 10), &parent, 71));
  // The buddy is attached before the position is set, so that 41 is written into it.
  spin.SetBuddy(&buddy);
  spin.SetRange32(0, 1'000'000);
  spin.SetPos32(41);
  const plat::ui::CommonWidgetForTesting w = CommonWidgetOfWindowForTesting(spin);
  ASSERT_TRUE(w.exists);
  EXPECT_LT(w.up.bottom, w.down.bottom);
  EXPECT_EQ(plat::ui::ControlWidgetOfWindowForTesting(buddy).text, u"41");
  // A click on the up arrow.
  CommonWidgetsMouse(spin, 2, 1, CommonWidgetsCentre(w.up));
  CommonWidgetsMouse(spin, 3, 0, CommonWidgetsCentre(w.up));
  // UDN_DELTAPOS asks before the position changes, SB_THUMBPOSITION reports the new one, and the
  // release ends with SB_ENDSCROLL.
  EXPECT_EQ(CommonWidgetsCodes(parent.heard), (std::vector<UINT>{UDN_DELTAPOS, SB_THUMBPOSITION, SB_ENDSCROLL}));
  EXPECT_EQ(spin.GetPos32(), 42);
  EXPECT_EQ(plat::ui::ControlWidgetOfWindowForTesting(buddy).text, u"42");
  // Held, the steps grow as the acceleration says.
  UDACCEL accel[] = {{0, 1}, {1, 1000}};
  // Steps of 1 from the start, then of 1000 once the arrow has been held for a second.
  spin.SetAccel(2, accel);
  parent.heard.clear();
  CommonWidgetsMouse(spin, 2, 1, CommonWidgetsCentre(w.down));
  // The repeats depend on time and on messages being handled, so the condition pumps the queue on
  // each try.
  EXPECT_TRUE(testsupport::Eventually([&] {
    CommonWidgetsPump();
    for (const CommonHeard& h : parent.heard)
      if (h.message == WM_NOTIFY && h.delta == -1000) return true;
    return false;
  }));
  CommonWidgetsMouse(spin, 3, 0, CommonWidgetsCentre(w.down));
  EXPECT_EQ(parent.heard.back().code, static_cast<UINT>(SB_ENDSCROLL));
  // From at most 42 a step of -1000 would go below the range, so the position stops at 0.
  EXPECT_EQ(plat::ui::ControlWidgetOfWindowForTesting(buddy).text, std::u16string(u"0"));
}

TEST_F(GuiProcess, ATabBarShowsTheTabsWithTheirIconsAndAVetoedClickKeepsTheTab) {
  if (!StartGuiProcess()) return;
  CommonControlsParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"pages", WS_OVERLAPPED | WS_VISIBLE, CRect(20, 20, 420, 320), nullptr, 0));
  CTabCtrl tabs;
  ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 390, 280), &parent, 80));
  // A 16 x 16 list of two images, 32-bit with alpha.
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32, 2, 0);
  ASSERT_NE(images, nullptr);
  HDC screen = GetDC(nullptr);
  HBITMAP strip = CreateCompatibleBitmap(screen, 32, 16);
  ReleaseDC(nullptr, screen);
  // The 32 pixel wide strip is cut into two 16 pixel images; the result is the index of the first.
  ASSERT_EQ(ImageList_Add(images, strip, nullptr), 0);
  // The list holds its own copy of the pixels, so the bitmap can go.
  DeleteObject(strip);
  tabs.SetImageList(images);
  tabs.InsertItem(0, u"General", 0);
  tabs.InsertItem(1, u"Metadata", 1);
  // Inserted without an image, hence the false in the icons below.
  tabs.InsertItem(2, u"Files");
  plat::ui::CommonWidgetForTesting w = CommonWidgetOfWindowForTesting(tabs);
  ASSERT_TRUE(w.exists);
  EXPECT_EQ(w.tabs, (std::vector<std::u16string>{u"General", u"Metadata", u"Files"}));
  EXPECT_EQ(w.tabIcons, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(w.current, 0);
  // The page area the control answers is the frame the widget shows.
  CRect page;
  tabs.GetClientRect(&page);
  // FALSE turns the control's whole area into the page area inside it, which is then moved to
  // screen coordinates for the comparison.
  tabs.AdjustRect(FALSE, &page);
  tabs.ClientToScreen(&page);
  EXPECT_EQ(page, CRect(w.page.left, w.page.top, w.page.right, w.page.bottom));
  struct Click {
    int tab;
    bool veto;
    int current;
    std::vector<UINT> codes;
  };
  // Both clicks go to tab 2. The vetoed one has to come first: it leaves tab 0 current, so the
  // second click still has a change to make.
  const Click clicks[] = {{2, true, 0, {TCN_SELCHANGING}}, {2, false, 2, {TCN_SELCHANGING, TCN_SELCHANGE}}};
  for (const Click& c : clicks) {
    parent.heard.clear();
    parent.veto = c.veto;
    w = CommonWidgetOfWindowForTesting(tabs);
    const POINT at = CommonWidgetsCentre(w.tabRects[static_cast<size_t>(c.tab)]);
    CommonWidgetsMouse(tabs, 2, 1, at);
    CommonWidgetsMouse(tabs, 3, 0, at);
    EXPECT_EQ(CommonWidgetsCodes(parent.heard), c.codes) << c.veto;
    EXPECT_EQ(tabs.GetCurSel(), c.current) << c.veto;
    EXPECT_EQ(CommonWidgetOfWindowForTesting(tabs).current, c.current) << c.veto;
  }
  tabs.DeleteAllItems();
  EXPECT_TRUE(CommonWidgetOfWindowForTesting(tabs).tabs.empty());
  // The control doesn't own the list, so it is detached before the list is destroyed.
  tabs.SetImageList(nullptr);
  ImageList_Destroy(images);
}
