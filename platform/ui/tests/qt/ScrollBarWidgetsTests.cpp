// Scroll bars on the screen (offscreen platform): a window's own bar is the
// toolkit's scroll bar along its edge, following range, page, position,
// visibility and arrows; over a range of 0..10,000,000 its page and line
// keys and a drag of its thumb give the window every SB_ code with
// SIF_TRACKPOS positions that reach the end exactly; the "SCROLLBAR"
// control is the toolkit's bar telling its parent with its CScrollBar; and
// ScrollWindowEx shows the moved pixels at once and has the uncovered
// strip painted; a new position repaints only the thumb's old and new
// places (nothing while it stays on its pixels, the whole bar at an end)
// with nothing of the window under it drawn again, and the bar then shows
// what a whole paint would.
#include <gtest/gtest.h>

#include <vector>

#include "controls/ScrollBarProbe.h"
#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "gdi/WindowPaint.h"
#include "qt/GuiProcess.h"
#include "qt/ScrollBarWidgetsTesting.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxCtrls.h"
#include "user/GuiHost.h"

using controltest::ScrollBarHeard;
using controltest::ScrollBarProbe;
using plat::ui::ScrollBarWidgetOfWindowForTesting;
using uiqttest::GuiProcess;

namespace {

// Qt's key codes (Qt::Key), as numbers: the tests include no toolkit header.
constexpr int kQtKeyHome = 0x01000010, kQtKeyEnd = 0x01000011, kQtKeyUp = 0x01000013, kQtKeyDown = 0x01000015;
constexpr int kQtKeyPageUp = 0x01000016, kQtKeyPageDown = 0x01000017;

constexpr int kScrollBarWidgetsMax = 10'000'000;
constexpr UINT kScrollBarWidgetsPage = 100'000;
constexpr int kScrollBarWidgetsLast = kScrollBarWidgetsMax - static_cast<int>(kScrollBarWidgetsPage) + 1;

void ScrollBarWidgetsMouse(HWND hwnd, int bar, int type, unsigned buttons, POINT at) {
  plat::ui::MouseEventForTesting mouse;
  mouse.type = type;
  mouse.button = type == 5 ? 0 : 1;
  mouse.buttons = buttons;
  mouse.screen = at;
  ASSERT_TRUE(plat::ui::SendMouseEventToScrollBarForTesting(hwnd, bar, mouse));
}

// The control's keys reach it as its WM_KEYDOWN and WM_KEYUP through the queue.
void ScrollBarWidgetsPump() {
  while (plat::ui::detail::PumpQueuedMessages(1000) > 0) {
  }
}

std::vector<UINT> ScrollBarWidgetsCodes(const std::vector<ScrollBarHeard>& heard) {
  std::vector<UINT> codes;
  for (const ScrollBarHeard& h : heard) codes.push_back(h.code);
  return codes;
}

// A window of 400 x 100 with a horizontal bar over 0..99,999 (a page of
// 1,000, at 50,000), shown and painted once.
bool ScrollBarWidgetsShowBar(ScrollBarProbe& wnd) {
  if (!wnd.CreateEx(0, nullptr, u"strip", WS_OVERLAPPED | WS_VISIBLE, CRect(30, 30, 430, 130), nullptr, 0)) return false;
  SCROLLINFO info{sizeof(info), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99'999, 1'000, 50'000, 0};
  SetScrollInfo(wnd, SB_HORZ, &info, TRUE);
  return testsupport::PumpUntil([&] { return ScrollBarWidgetOfWindowForTesting(wnd, SB_HORZ).paints > 0; });
}

}  // namespace

TEST_F(GuiProcess, PageLineKeysAndTheThumbsDragReachTheEndOfTenMillionExactly) {
  if (!StartGuiProcess()) return;
  ScrollBarProbe wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"files", WS_OVERLAPPED | WS_VISIBLE, CRect(30, 30, 330, 330), nullptr, 0));
  SCROLLINFO range{sizeof(range), SIF_RANGE | SIF_PAGE | SIF_POS, 0, kScrollBarWidgetsMax, kScrollBarWidgetsPage, 0, 0};
  SetScrollInfo(wnd, SB_VERT, &range, TRUE);
  plat::ui::ScrollBarWidgetForTesting bar = ScrollBarWidgetOfWindowForTesting(wnd, SB_VERT);
  ASSERT_TRUE(bar.exists);
  EXPECT_TRUE(bar.visible);
  EXPECT_TRUE(bar.vertical);
  EXPECT_EQ(bar.maximum, kScrollBarWidgetsLast);
  EXPECT_EQ(bar.pageStep, static_cast<int>(kScrollBarWidgetsPage));
  // Along the right edge of the window's widget.
  CRect client;
  wnd.GetClientRect(&client);
  wnd.ClientToScreen(&client);
  EXPECT_EQ(bar.screen.right, client.right);
  EXPECT_EQ(bar.screen.top, client.top);
  struct Case {
    int key;
    UINT code;
    int pos;
  };
  const Case cases[] = {
      {kQtKeyPageDown, SB_PAGEDOWN, 100'000}, {kQtKeyDown, SB_LINEDOWN, 100'001}, {kQtKeyUp, SB_LINEUP, 100'000},
      {kQtKeyEnd, SB_BOTTOM, kScrollBarWidgetsLast}, {kQtKeyPageUp, SB_PAGEUP, kScrollBarWidgetsLast - 100'000},
      {kQtKeyHome, SB_TOP, 0},
  };
  for (const Case& c : cases) {
    wnd.heard.clear();
    ASSERT_TRUE(plat::ui::SendKeyToScrollBarForTesting(wnd, SB_VERT, c.key));
    EXPECT_EQ(ScrollBarWidgetsCodes(wnd.heard), (std::vector<UINT>{c.code, SB_ENDSCROLL})) << c.code;
    EXPECT_EQ(GetScrollPos(wnd, SB_VERT), c.pos) << c.code;
    // The thumb shows what the window kept, not a step of the toolkit's own.
    EXPECT_EQ(ScrollBarWidgetOfWindowForTesting(wnd, SB_VERT).value, c.pos) << c.code;
  }
  // The thumb dragged from the top to beyond the bar's end.
  wnd.heard.clear();
  bar = ScrollBarWidgetOfWindowForTesting(wnd, SB_VERT);
  const POINT grip{(bar.thumb.left + bar.thumb.right) / 2, (bar.thumb.top + bar.thumb.bottom) / 2};
  ScrollBarWidgetsMouse(wnd, SB_VERT, 2, 1, grip);
  ScrollBarWidgetsMouse(wnd, SB_VERT, 5, 1, POINT{grip.x, (bar.screen.top + bar.screen.bottom) / 2});
  ScrollBarWidgetsMouse(wnd, SB_VERT, 5, 1, POINT{grip.x, bar.screen.bottom + 40});
  ScrollBarWidgetsMouse(wnd, SB_VERT, 3, 0, POINT{grip.x, bar.screen.bottom + 40});
  ASSERT_GE(wnd.heard.size(), 4u);
  const std::vector<UINT> codes = ScrollBarWidgetsCodes(wnd.heard);
  EXPECT_EQ(codes.front(), static_cast<UINT>(SB_THUMBTRACK));
  EXPECT_EQ(std::vector<UINT>(codes.end() - 3, codes.end()),
            (std::vector<UINT>{SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL}));
  // Midway the thumb's position is whole, far beyond 16 bits.
  EXPECT_GT(wnd.heard[0].trackPos, 1'000'000);
  EXPECT_LT(wnd.heard[0].trackPos, kScrollBarWidgetsLast);
  EXPECT_EQ(wnd.heard[0].word, static_cast<UINT>(wnd.heard[0].trackPos & 0xFFFF));
  const ScrollBarHeard& dropped = wnd.heard[wnd.heard.size() - 2];
  EXPECT_EQ(dropped.trackPos, kScrollBarWidgetsLast);
  EXPECT_EQ(dropped.word, static_cast<UINT>(kScrollBarWidgetsLast & 0xFFFF));
  EXPECT_EQ(GetScrollPos(wnd, SB_VERT), kScrollBarWidgetsLast);
  EXPECT_EQ(ScrollBarWidgetOfWindowForTesting(wnd, SB_VERT).value, kScrollBarWidgetsLast);
}

TEST_F(GuiProcess, AWindowsBarsFollowTheirRangeVisibilityAndArrows) {
  if (!StartGuiProcess()) return;
  ScrollBarProbe wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"bars", WS_OVERLAPPED | WS_VISIBLE, CRect(30, 30, 330, 230), nullptr, 0));
  EXPECT_FALSE(ScrollBarWidgetOfWindowForTesting(wnd, SB_VERT).visible);
  SCROLLINFO info{sizeof(info), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 40, 0};
  SetScrollInfo(wnd, SB_VERT, &info, TRUE);
  plat::ui::ScrollBarWidgetForTesting bar = ScrollBarWidgetOfWindowForTesting(wnd, SB_VERT);
  EXPECT_TRUE(bar.visible);
  EXPECT_EQ(bar.value, 40);
  EXPECT_EQ(bar.maximum, 90);
  SetScrollPos(wnd, SB_VERT, 75, TRUE);
  EXPECT_EQ(ScrollBarWidgetOfWindowForTesting(wnd, SB_VERT).value, 75);
  // Disabled arrows at both ends disable the bar.
  EnableScrollBar(wnd, SB_VERT, ESB_DISABLE_BOTH);
  EXPECT_FALSE(ScrollBarWidgetOfWindowForTesting(wnd, SB_VERT).enabled);
  EnableScrollBar(wnd, SB_VERT, ESB_ENABLE_BOTH);
  EXPECT_TRUE(ScrollBarWidgetOfWindowForTesting(wnd, SB_VERT).enabled);
  // A page that covers the range hides it, SIF_DISABLENOSCROLL keeps it.
  info = SCROLLINFO{sizeof(info), SIF_PAGE, 0, 0, 100, 0, 0};
  SetScrollInfo(wnd, SB_VERT, &info, TRUE);
  EXPECT_FALSE(ScrollBarWidgetOfWindowForTesting(wnd, SB_VERT).visible);
  info.fMask = SIF_PAGE | SIF_DISABLENOSCROLL;
  SetScrollInfo(wnd, SB_VERT, &info, TRUE);
  EXPECT_TRUE(ScrollBarWidgetOfWindowForTesting(wnd, SB_VERT).visible);
  // ShowScrollBar: the horizontal bar along the bottom, beside the other.
  ShowScrollBar(wnd, SB_HORZ, TRUE);
  const plat::ui::ScrollBarWidgetForTesting across = ScrollBarWidgetOfWindowForTesting(wnd, SB_HORZ);
  bar = ScrollBarWidgetOfWindowForTesting(wnd, SB_VERT);
  EXPECT_TRUE(across.visible);
  EXPECT_FALSE(across.vertical);
  CRect client;
  wnd.GetClientRect(&client);
  wnd.ClientToScreen(&client);
  EXPECT_EQ(across.screen.bottom, client.bottom);
  EXPECT_EQ(across.screen.right, bar.screen.left);
  EXPECT_EQ(bar.screen.bottom, across.screen.top);
  ShowScrollBar(wnd, SB_BOTH, FALSE);
  EXPECT_FALSE(ScrollBarWidgetOfWindowForTesting(wnd, SB_HORZ).visible);
  EXPECT_FALSE(ScrollBarWidgetOfWindowForTesting(wnd, SB_VERT).visible);
}

TEST_F(GuiProcess, AScrollBarControlIsTheToolkitsBarAndTellsItsParent) {
  if (!StartGuiProcess()) return;
  ScrollBarProbe parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"dialog", WS_OVERLAPPED | WS_VISIBLE, CRect(30, 30, 330, 230), nullptr, 0));
  CScrollBar across, down;
  ASSERT_TRUE(across.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(10, 10, 210, 27), &parent, 40));
  ASSERT_TRUE(down.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(250, 10, 267, 180), &parent, 41));
  across.SetScrollRange(0, 200'000);
  across.SetScrollPos(150'000);
  const plat::ui::ScrollBarWidgetForTesting a = ScrollBarWidgetOfWindowForTesting(across, SB_CTL);
  ASSERT_TRUE(a.exists);
  EXPECT_FALSE(a.vertical);
  EXPECT_EQ(a.maximum, 200'000);
  EXPECT_EQ(a.value, 150'000);
  EXPECT_TRUE(ScrollBarWidgetOfWindowForTesting(down, SB_CTL).vertical);
  struct Case {
    CScrollBar* bar;
    int key;
    UINT message;
    UINT code;
  };
  const Case cases[] = {
      {&across, kQtKeyPageDown, WM_HSCROLL, SB_PAGEDOWN},
      {&across, kQtKeyHome, WM_HSCROLL, SB_TOP},
      {&down, kQtKeyDown, WM_VSCROLL, SB_LINEDOWN},
  };
  for (const Case& c : cases) {
    parent.heard.clear();
    ASSERT_TRUE(plat::ui::SendKeyToScrollBarForTesting(*c.bar, SB_CTL, c.key));
    ScrollBarWidgetsPump();
    ASSERT_EQ(ScrollBarWidgetsCodes(parent.heard), (std::vector<UINT>{c.code, SB_ENDSCROLL})) << c.code;
    EXPECT_EQ(parent.heard[0].message, c.message);
    EXPECT_EQ(parent.heard[0].bar, c.bar);
  }
  EXPECT_EQ(ScrollBarWidgetOfWindowForTesting(across, SB_CTL).value, 0);
  EXPECT_EQ(ScrollBarWidgetOfWindowForTesting(down, SB_CTL).value, 1);
}

// Paints its update area in the colour of the moment.
class ScrollBarWidgetsPainted : public CWnd {
 public:
  COLORREF colour = RGB(0, 255, 0);

 protected:
  void OnPaint() {
    CPaintDC dc(this);
    CBrush brush(colour);
    dc.FillRect(&dc.m_ps.rcPaint, &brush);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ScrollBarWidgetsPainted, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()


TEST_F(GuiProcess, ScrollWindowExShowsTheMovedPixelsAndPaintsOnlyTheStrip) {
  if (!StartGuiProcess()) return;
  ScrollBarWidgetsPainted wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"viewer", WS_POPUP | WS_VISIBLE, CRect(40, 40, 140, 140), nullptr, 0));
  wnd.UpdateWindow();
  // A blue band drawn outside painting, then scrolled down by 30.
  CClientDC band(&wnd);
  CBrush blue(RGB(0, 0, 255));
  band.FillRect(CRect(0, 0, 100, 10), &blue);
  wnd.colour = RGB(255, 0, 0);
  RECT update{};
  EXPECT_EQ(ScrollWindowEx(wnd, 0, 30, nullptr, nullptr, nullptr, &update, SW_INVALIDATE), SIMPLEREGION);
  EXPECT_TRUE(EqualRect(&update, CRect(0, 0, 100, 30)));
  RECT pending{};
  ASSERT_TRUE(GetUpdateRect(wnd, &pending, FALSE));
  EXPECT_TRUE(EqualRect(&pending, &update));
  testsupport::TestFolder folder;
  int width = 0, height = 0;
  const std::vector<uint32_t> grab = plat::ui::GrabWidgetForTesting(wnd, folder.Posix("scrolled.png"), &width, &height);
  ASSERT_EQ(width, 100);
  ASSERT_EQ(height, 100);
  struct Row {
    int y;
    uint32_t rgb;
  };
  // The strip is painted red, the band shows 30 rows down, the rest stays green.
  const Row rows[] = {{0, 0xFF0000}, {29, 0xFF0000}, {30, 0x0000FF}, {39, 0x0000FF}, {40, 0x00FF00}, {99, 0x00FF00}};
  for (const Row& r : rows) EXPECT_EQ(grab[static_cast<size_t>(r.y) * 100 + 50] & 0xFFFFFF, r.rgb) << "row " << r.y;
}

TEST_F(GuiProcess, ANewPositionRepaintsOnlyWhereTheThumbWasAndIs) {
  if (!StartGuiProcess()) return;
  ScrollBarProbe wnd;
  ASSERT_TRUE(ScrollBarWidgetsShowBar(wnd));
  int paints = ScrollBarWidgetOfWindowForTesting(wnd, SB_HORZ).paints;
  const plat::ui::ScrollBarWidgetForTesting before = ScrollBarWidgetOfWindowForTesting(wnd, SB_HORZ);
  // Shown and styled, the bar still paints all of itself: the window under
  // it is not drawn again for a moved thumb.
  EXPECT_TRUE(before.opaque);
  // A step far below a pixel leaves the thumb where it is; the next one
  // moves it by a few pixels. One paint follows, over the two places only.
  SetScrollPos(wnd, SB_HORZ, 50'001, TRUE);
  const plat::ui::ScrollBarWidgetForTesting still = ScrollBarWidgetOfWindowForTesting(wnd, SB_HORZ);
  ASSERT_TRUE(EqualRect(&still.thumb, &before.thumb));
  SetScrollPos(wnd, SB_HORZ, 51'000, TRUE);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return ScrollBarWidgetOfWindowForTesting(wnd, SB_HORZ).paints > paints; }));
  const plat::ui::ScrollBarWidgetForTesting moved = ScrollBarWidgetOfWindowForTesting(wnd, SB_HORZ);
  EXPECT_EQ(moved.paints, paints + 1);
  EXPECT_GT(moved.thumb.left, before.thumb.left);
  RECT both{};
  UnionRect(&both, &before.thumb, &moved.thumb);
  EXPECT_LE(moved.painted.left, both.left);
  EXPECT_GE(moved.painted.right, both.right);
  EXPECT_LT(moved.painted.right - moved.painted.left, (moved.screen.right - moved.screen.left) / 4);
  // The shown bar is what a whole paint of it gives.
  testsupport::TestFolder folder;
  int width = 0, height = 0;
  const std::vector<uint32_t> whole = plat::ui::GrabWidgetForTesting(wnd, folder.Posix("bar.png"), &width, &height);
  const std::vector<uint32_t> shown = plat::ui::GrabScreenForTesting(moved.screen);
  RECT window{};
  GetWindowRect(wnd, &window);
  const int barWidth = moved.screen.right - moved.screen.left, barHeight = moved.screen.bottom - moved.screen.top;
  ASSERT_EQ(shown.size(), static_cast<size_t>(barWidth) * barHeight);
  int differing = 0;
  for (int y = 0; y < barHeight; ++y)
    for (int x = 0; x < barWidth; ++x) {
      const size_t at = static_cast<size_t>(moved.screen.top - window.top + y) * width + (moved.screen.left - window.left + x);
      differing += at < whole.size() && whole[at] != shown[static_cast<size_t>(y) * barWidth + x];
    }
  EXPECT_EQ(differing, 0);
  // At an end the arrows may change: the whole bar.
  paints = moved.paints;
  SetScrollPos(wnd, SB_HORZ, 0, TRUE);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return ScrollBarWidgetOfWindowForTesting(wnd, SB_HORZ).paints > paints; }));
  const plat::ui::ScrollBarWidgetForTesting start = ScrollBarWidgetOfWindowForTesting(wnd, SB_HORZ);
  EXPECT_TRUE(EqualRect(&start.painted, &start.screen));
}

// A moved thumb is painted from images of the groove and the thumb made
// once for the bar's look, a thumb at an end or on a bar of a few positions
// from the whole bar's image at that place; the shown bar is at every place what the style's whole drawing
// of it gives, near the arrows and at the ends too, and the images are made
// again for a new size and a new palette.
TEST_F(GuiProcess, AMovedThumbShowsWhatTheStyleDrawsThroughResizesAndPaletteChanges) {
  if (!StartGuiProcess()) return;
  ScrollBarProbe wnd;
  ASSERT_TRUE(ScrollBarWidgetsShowBar(wnd));
  enum Change { kPosition, kResize, kFace, kRange };
  struct Row {
    const char* what;
    Change change;
    int value;  // the position, the new width, the face colour or the range's maximum (a page of 2)
    bool fromImage = false;  // a place the bar showed before in its look, at an end or on a short bar
  };
  const Row rows[] = {
      {"a first move", kPosition, 52'000},
      {"further on", kPosition, 75'000},
      {"back", kPosition, 30'000},
      {"beside the first arrow", kPosition, 600},
      {"at the start", kPosition, 0},
      {"beside the last arrow", kPosition, 98'500},
      {"wider", kResize, 560},
      {"settled", kPosition, 40'000},
      {"moved on the new size", kPosition, 66'000},
      {"a new face colour", kFace, static_cast<int>(RGB(200, 120, 40))},
      {"settled again", kPosition, 20'000},
      {"moved in the new colours", kPosition, 45'000},
      {"and once more", kPosition, 80'000},
      {"at the end", kPosition, 99'000},
      {"at the start in the new colours", kPosition, 0},
      {"back at the end", kPosition, 99'000, true},
      {"back at the start", kPosition, 0, true},
      {"beside the last arrow again", kPosition, 98'500},
      {"at the end once more", kPosition, 99'000, true},
      {"three positions", kRange, 3},
      {"the middle one", kPosition, 1},
      {"the last one", kPosition, 2},
      {"back to the middle", kPosition, 1, true},
      {"the first one", kPosition, 0},
      {"the middle again", kPosition, 1, true},
  };
  int fromImages = ScrollBarWidgetOfWindowForTesting(wnd, SB_HORZ).paintsFromImages;
  std::vector<uint32_t> before = plat::ui::ScrollBarDrawnByTheStyleForTesting(wnd, SB_HORZ);
  for (const Row& r : rows) {
    const int paints = ScrollBarWidgetOfWindowForTesting(wnd, SB_HORZ).paints;
    if (r.change == kPosition) {
      SetScrollPos(wnd, SB_HORZ, r.value, TRUE);
    } else if (r.change == kRange) {
      SCROLLINFO info{sizeof(info), SIF_RANGE | SIF_PAGE, 0, r.value, 2, 0, 0};
      SetScrollInfo(wnd, SB_HORZ, &info, TRUE);
    } else if (r.change == kResize) {
      plat::ui::MoveWidgetForTesting(wnd, RECT{30, 30, 30 + r.value, 130});
    } else {
      ASSERT_TRUE(plat::ui::SetScrollBarFaceForTesting(wnd, SB_HORZ, static_cast<COLORREF>(r.value)));
    }
    ASSERT_TRUE(testsupport::PumpUntil([&] { return ScrollBarWidgetOfWindowForTesting(wnd, SB_HORZ).paints > paints; }))
        << r.what;
    // A new size may take more than one paint to settle: the shown bar is
    // awaited until it is the style's drawing, and each pixel then counted.
    std::vector<uint32_t> style, shown;
    plat::ui::ScrollBarWidgetForTesting bar;
    const bool same = testsupport::PumpUntil([&] {
      bar = ScrollBarWidgetOfWindowForTesting(wnd, SB_HORZ);
      style = plat::ui::ScrollBarDrawnByTheStyleForTesting(wnd, SB_HORZ);
      shown = plat::ui::GrabScreenForTesting(bar.screen);
      return shown == style;
    });
    ASSERT_EQ(shown.size(), style.size()) << r.what;
    size_t differing = 0;
    for (size_t k = 0; k < shown.size(); ++k) differing += shown[k] != style[k];
    ASSERT_TRUE(same) << r.what << ": " << differing << " pixels differ";
    if (r.change == kFace) EXPECT_NE(style, before) << "the face colour changes the bar";
    // The moves along the even groove are painted from the images: after
    // the first move, and again after each change of size and colours.
    if ((r.change == kPosition && r.value >= 20'000 && r.value <= 80'000) || r.fromImage)
      EXPECT_GT(bar.paintsFromImages, fromImages) << r.what;
    fromImages = bar.paintsFromImages;
    before = style;
  }
}
