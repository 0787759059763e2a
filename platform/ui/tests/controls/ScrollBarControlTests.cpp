// Scroll bars, headless: what the user's scrolling of a window's bar sends
// (every SB_ code, the thumb's 32-bit position through SIF_TRACKPOS while
// the message's own word holds its low 16 bits, the drag's end giving the
// position back), disabled arrows, ShowScrollBar and EnableScrollBar; the
// "SCROLLBAR" control with its SBM_ messages, its keys and CScrollBar,
// whose parent's handlers get the control's object.
#include <gtest/gtest.h>

#include <vector>

#include "controls/ScrollBarProbe.h"
#include "ui/AfxCtrls.h"
#include "ui/AfxWin.h"
#include "ui/Keyboard.h"
#include "ui/WinUser.h"
#include "user/GuiHost.h"

namespace {

using controltest::ScrollBarHeard;

constexpr int kScrollBarTestsMax = 10'000'000;
constexpr UINT kScrollBarTestsPage = 100'000;
// The last position the thumb takes: the page's last line on the range's.
constexpr int kScrollBarTestsLast = kScrollBarTestsMax - static_cast<int>(kScrollBarTestsPage) + 1;

}  // namespace

TEST(ScrollBars, TheThumbsWholePositionReachesTheEndOfARangeOfTenMillion) {
  controltest::ScrollBarProbe wnd;
  ASSERT_TRUE(wnd.Create(nullptr, u"", WS_VSCROLL, CRect(0, 0, 200, 200), nullptr, 0));
  SCROLLINFO range{sizeof(range), SIF_RANGE | SIF_PAGE | SIF_POS, 0, kScrollBarTestsMax, kScrollBarTestsPage, 0, 0};
  SetScrollInfo(wnd, SB_VERT, &range, TRUE);
  using plat::ui::detail::ScreenScrolled;
  struct Step {
    UINT code;
    int thumb;
    int trackPos;  // what SIF_TRACKPOS answers inside the handler
    int posAfter;
  };
  const Step steps[] = {
      {SB_PAGEDOWN, 0, 0, 100'000},
      {SB_LINEDOWN, 0, 100'000, 100'001},
      {SB_ENDSCROLL, 0, 100'001, 100'001},
      {SB_THUMBTRACK, 70'000, 70'000, 70'000},
      {SB_THUMBTRACK, 8'765'432, 8'765'432, 8'765'432},
      // Dragged beyond the end: the thumb stops at the last position.
      {SB_THUMBTRACK, kScrollBarTestsMax + 5, kScrollBarTestsLast, kScrollBarTestsLast},
      {SB_THUMBPOSITION, 0, kScrollBarTestsLast, kScrollBarTestsLast},
      {SB_ENDSCROLL, 0, kScrollBarTestsLast, kScrollBarTestsLast},
      {SB_TOP, 0, kScrollBarTestsLast, 0},
      {SB_BOTTOM, 0, 0, kScrollBarTestsLast},
      {SB_PAGEUP, 0, kScrollBarTestsLast, kScrollBarTestsLast - 100'000},
  };
  for (const Step& s : steps) {
    wnd.heard.clear();
    ASSERT_TRUE(ScreenScrolled(wnd, SB_VERT, s.code, s.thumb)) << s.code;
    ASSERT_EQ(wnd.heard.size(), 1u) << s.code;
    const ScrollBarHeard& h = wnd.heard[0];
    EXPECT_EQ(h.message, static_cast<UINT>(WM_VSCROLL));
    EXPECT_EQ(h.code, s.code);
    EXPECT_EQ(h.trackPos, s.trackPos) << s.code << " " << s.thumb;
    // The message's word is cut to 16 bits, as on Windows; 0 for other codes.
    const bool thumbCode = s.code == SB_THUMBTRACK || s.code == SB_THUMBPOSITION;
    EXPECT_EQ(h.word, thumbCode ? static_cast<UINT>(s.trackPos & 0xFFFF) : 0u) << s.code;
    EXPECT_EQ(h.bar, nullptr);
    EXPECT_EQ(GetScrollPos(wnd, SB_VERT), s.posAfter) << s.code;
  }
  // After the drag the track position is the position again.
  SCROLLINFO after{sizeof(after), SIF_TRACKPOS | SIF_POS, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(wnd, SB_VERT, &after));
  EXPECT_EQ(after.nTrackPos, after.nPos);
}

TEST(ScrollBars, ADragKeepsItsThumbWhileTheWindowMovesThePosition) {
  CWnd wnd;
  ASSERT_TRUE(wnd.Create(nullptr, u"", WS_HSCROLL, CRect(0, 0, 200, 200), nullptr, 0));
  SCROLLINFO range{sizeof(range), SIF_RANGE | SIF_PAGE, 0, 999, 100, 0, 0};
  SetScrollInfo(wnd, SB_HORZ, &range, TRUE);
  // A window that does not follow the thumb: the thumb stays where dragged.
  ASSERT_TRUE(plat::ui::detail::ScreenScrolled(wnd, SB_HORZ, SB_THUMBTRACK, 400));
  SetScrollPos(wnd, SB_HORZ, 10, TRUE);
  SCROLLINFO info{sizeof(info), SIF_POS | SIF_TRACKPOS, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(wnd, SB_HORZ, &info));
  EXPECT_EQ(info.nPos, 10);
  EXPECT_EQ(info.nTrackPos, 400);
  ASSERT_TRUE(plat::ui::detail::ScreenScrolled(wnd, SB_HORZ, SB_ENDSCROLL, 0));
  ASSERT_TRUE(GetScrollInfo(wnd, SB_HORZ, &info));
  EXPECT_EQ(info.nTrackPos, 10);
}

TEST(ScrollBars, ShowingAndDisablingBarsAndArrows) {
  controltest::ScrollBarProbe wnd;
  ASSERT_TRUE(wnd.Create(nullptr, u"", 0, CRect(0, 0, 200, 200), nullptr, 0));
  // Shown whatever the range, both at once, and hidden again.
  EXPECT_TRUE(ShowScrollBar(wnd, SB_BOTH, TRUE));
  EXPECT_EQ(wnd.GetStyle() & (WS_HSCROLL | WS_VSCROLL), static_cast<DWORD>(WS_HSCROLL | WS_VSCROLL));
  EXPECT_TRUE(ShowScrollBar(wnd, SB_HORZ, FALSE));
  EXPECT_EQ(wnd.GetStyle() & (WS_HSCROLL | WS_VSCROLL), static_cast<DWORD>(WS_VSCROLL));
  SCROLLINFO range{sizeof(range), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 50, 0};
  SetScrollInfo(wnd, SB_VERT, &range, TRUE);
  // A disabled end takes no scrolling towards it; the other end still does.
  EXPECT_TRUE(EnableScrollBar(wnd, SB_VERT, ESB_DISABLE_DOWN));
  EXPECT_FALSE(EnableScrollBar(wnd, SB_VERT, ESB_DISABLE_DOWN));
  EXPECT_EQ(GetScrollBarDisabledArrows(wnd, SB_VERT), static_cast<UINT>(ESB_DISABLE_DOWN));
  struct Case {
    UINT code;
    bool sent;
  };
  const Case cases[] = {{SB_LINEDOWN, false}, {SB_PAGEDOWN, false}, {SB_BOTTOM, false},
                        {SB_LINEUP, true},    {SB_PAGEUP, true},    {SB_THUMBTRACK, true}};
  for (const Case& c : cases) {
    wnd.heard.clear();
    EXPECT_EQ(plat::ui::detail::ScreenScrolled(wnd, SB_VERT, c.code, 20), c.sent) << c.code;
    EXPECT_EQ(wnd.heard.size(), c.sent ? 1u : 0u) << c.code;
  }
  EXPECT_TRUE(EnableScrollBar(wnd, SB_BOTH, ESB_ENABLE_BOTH));
  EXPECT_EQ(GetScrollBarDisabledArrows(wnd, SB_VERT), 0u);
  // SB_CTL of a window that is no scroll-bar control is refused.
  SCROLLINFO ctl{sizeof(ctl), SIF_RANGE, 0, 5, 0, 0, 0};
  EXPECT_EQ(SetScrollInfo(wnd, SB_CTL, &ctl, TRUE), 0);
  EXPECT_FALSE(GetScrollInfo(wnd, SB_CTL, &ctl));
}

TEST(ScrollBarControl, MessagesKeysAndTheParentsHandlersWithTheControl) {
  controltest::ScrollBarProbe parent;
  ASSERT_TRUE(parent.Create(nullptr, u"", 0, CRect(0, 0, 300, 200), nullptr, 0));
  CScrollBar across, down;
  ASSERT_TRUE(across.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(0, 0, 200, 17), &parent, 40));
  ASSERT_TRUE(down.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(0, 20, 17, 180), &parent, 41));
  // A new control's range is 0..100.
  int low = -1, high = -1;
  across.GetScrollRange(&low, &high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 100);
  // The SBM_ messages and the members agree.
  EXPECT_EQ(SendMessageW(across, SBM_SETRANGE, 0, 70'000), 0);
  EXPECT_EQ(SendMessageW(across, SBM_SETPOS, 90'000, TRUE), 0);
  EXPECT_EQ(across.GetScrollPos(), 70'000);
  SendMessageW(across, SBM_GETRANGE, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
  EXPECT_EQ(high, 70'000);
  SCROLLINFO info{sizeof(info), SIF_PAGE | SIF_POS, 0, 0, 1'000, 500, 0};
  EXPECT_EQ(SendMessageW(across, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info)), 500);
  EXPECT_EQ(across.GetScrollLimit(), 70'000 - 1'000 + 1);
  SCROLLINFO got{sizeof(got), 0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(across.GetScrollInfo(&got, SIF_ALL));
  EXPECT_EQ(got.nPage, 1'000u);
  EXPECT_EQ(SendMessageW(across, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
  // Keys: the parent hears each code from the control it came from, and
  // SB_ENDSCROLL when the key goes up.
  struct Case {
    CScrollBar* bar;
    WPARAM key;
    UINT message;
    UINT code;
  };
  const Case cases[] = {
      {&across, VK_RIGHT, WM_HSCROLL, SB_LINEDOWN}, {&across, VK_LEFT, WM_HSCROLL, SB_LINEUP},
      {&across, VK_NEXT, WM_HSCROLL, SB_PAGEDOWN},  {&across, VK_PRIOR, WM_HSCROLL, SB_PAGEUP},
      {&across, VK_END, WM_HSCROLL, SB_BOTTOM},     {&across, VK_HOME, WM_HSCROLL, SB_TOP},
      {&down, VK_DOWN, WM_VSCROLL, SB_LINEDOWN},    {&down, VK_UP, WM_VSCROLL, SB_LINEUP},
  };
  for (const Case& c : cases) {
    parent.heard.clear();
    SendMessageW(*c.bar, WM_KEYDOWN, c.key, 0);
    SendMessageW(*c.bar, WM_KEYUP, c.key, 0);
    ASSERT_EQ(parent.heard.size(), 2u) << c.key;
    EXPECT_EQ(parent.heard[0].message, c.message) << c.key;
    EXPECT_EQ(parent.heard[0].code, c.code) << c.key;
    EXPECT_EQ(parent.heard[0].bar, c.bar) << c.key;
    EXPECT_EQ(parent.heard[1].code, static_cast<UINT>(SB_ENDSCROLL)) << c.key;
  }
  // The parent's handler moved the control: End reached its last position.
  parent.heard.clear();
  SendMessageW(across, WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(across.GetScrollPos(), across.GetScrollLimit());
  // Other keys are not the bar's; disabled arrows hold the keys too.
  SendMessageW(across, WM_KEYDOWN, 'A', 0);
  across.EnableScrollBar(ESB_DISABLE_BOTH);
  SendMessageW(across, WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(parent.heard.size(), 1u);
  // Hidden and shown as a window.
  across.ShowScrollBar(FALSE);
  EXPECT_FALSE(across.IsWindowVisible());
}
