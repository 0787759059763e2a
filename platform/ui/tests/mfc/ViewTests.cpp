// The views, headless: a view paints through OnDraw, finds the frame it
// sits in, and takes the focus when its frame activates it; a scroll view
// steps through its total size by WM_HSCROLL and WM_VSCROLL codes within
// what its window leaves to scroll, moves its children with the position,
// keeps its window's scroll bars (range, page, shown or not) and scrolls
// back when its window grows over the total size; the window's scroll-bar
// states keep their position inside the range less the page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/AfxView.h"
#include "ui/AfxWin.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"

namespace {

class ViewTestsFrame : public CFrameWnd {};

class ViewTestsView : public CView {
 public:
  std::vector<std::string> drawn;

 protected:
  void OnDraw(CDC* pDC) override { drawn.push_back(pDC && pDC->GetSafeHdc() ? "draw dc" : "draw"); }
};

class ViewTestsScroll : public CScrollView {
 protected:
  void OnDraw(CDC*) override {}
};

CPoint ViewTestsPlace(CWnd& child, CWnd& parent) {
  CRect rect;
  child.GetWindowRect(&rect);
  parent.ScreenToClient(&rect);
  return rect.TopLeft();
}

}  // namespace

TEST(View, AViewDrawsThroughOnDrawFindsItsFrameAndTakesTheFocusWhenActivated) {
  ViewTestsFrame frame;
  ASSERT_TRUE(frame.CreateEx(0, nullptr, u"frame", WS_OVERLAPPED, CRect(0, 0, 300, 200), nullptr, 0));
  CWnd pane;
  ASSERT_TRUE(pane.Create(nullptr, u"", WS_CHILD, CRect(0, 0, 300, 200), &frame, 1));
  ViewTestsView view, other;
  ASSERT_TRUE(view.Create(nullptr, u"", WS_CHILD, CRect(0, 0, 100, 100), &pane, AFX_IDW_PANE_FIRST));
  ASSERT_TRUE(other.Create(nullptr, u"", WS_CHILD, CRect(0, 0, 100, 100), &pane, AFX_IDW_PANE_FIRST + 1));
  EXPECT_EQ(view.GetParentFrame(), &frame);
  EXPECT_EQ(pane.GetParentFrame(), &frame);
  EXPECT_EQ(frame.GetParentFrame(), nullptr);
  EXPECT_TRUE(view.IsKindOf(RUNTIME_CLASS(CView)));
  EXPECT_FALSE(view.IsKindOf(RUNTIME_CLASS(CScrollView)));

  view.OnInitialUpdate();
  view.UpdateWindow();
  EXPECT_EQ(view.drawn, std::vector<std::string>{"draw dc"});

  other.SetFocus();
  // A view that is not the one activated, or a deactivation, leaves the focus.
  view.OnActivateView(TRUE, &other, &view);
  view.OnActivateView(FALSE, &view, &other);
  EXPECT_EQ(GetFocus(), other.m_hWnd);
  view.OnActivateView(TRUE, &view, &other);
  EXPECT_EQ(GetFocus(), view.m_hWnd);
  frame.DestroyWindow();
}

TEST(View, AScrollViewStepsThroughItsTotalSizeAndMovesItsChildrenWithIt) {
  ViewTestsScroll view;
  ASSERT_TRUE(view.Create(nullptr, u"", 0, CRect(0, 0, 200, 100), nullptr, 0));
  CWnd child;
  ASSERT_TRUE(child.Create(nullptr, u"", WS_CHILD, CRect(30, 40, 60, 60), &view, 5));
  view.SetScrollSizes(MM_TEXT, CSize(1000, 500), CSize(100, 50), CSize(10, 5));
  EXPECT_EQ(view.GetTotalSize(), CSize(1000, 500));
  SCROLLINFO info{sizeof(info), SIF_ALL, -1, -1, 0, -1, -1};
  ASSERT_TRUE(GetScrollInfo(view, SB_VERT, &info));
  EXPECT_EQ(info.nMin, 0);
  EXPECT_EQ(info.nMax, 499);
  EXPECT_EQ(info.nPage, 100u);  // the client area's height
  EXPECT_TRUE(view.GetStyle() & WS_VSCROLL);
  EXPECT_TRUE(view.GetStyle() & WS_HSCROLL);

  const struct {
    UINT message, code, thumb;
    CPoint expected;
  } steps[] = {
      {WM_VSCROLL, SB_LINEDOWN, 0, CPoint(0, 5)},      {WM_VSCROLL, SB_PAGEDOWN, 0, CPoint(0, 55)},
      {WM_VSCROLL, SB_BOTTOM, 0, CPoint(0, 400)},      {WM_VSCROLL, SB_LINEDOWN, 0, CPoint(0, 400)},
      {WM_VSCROLL, SB_THUMBTRACK, 123, CPoint(0, 123)}, {WM_VSCROLL, SB_PAGEUP, 0, CPoint(0, 73)},
      {WM_VSCROLL, SB_ENDSCROLL, 0, CPoint(0, 73)},    {WM_VSCROLL, SB_TOP, 0, CPoint(0, 0)},
      {WM_VSCROLL, SB_LINEUP, 0, CPoint(0, 0)},        {WM_HSCROLL, SB_LINERIGHT, 0, CPoint(10, 0)},
      {WM_HSCROLL, SB_PAGERIGHT, 0, CPoint(110, 0)},   {WM_HSCROLL, SB_PAGELEFT, 0, CPoint(10, 0)},
      {WM_HSCROLL, SB_THUMBPOSITION, 900, CPoint(800, 0)}, {WM_HSCROLL, SB_LEFT, 0, CPoint(0, 0)},
  };
  for (const auto& s : steps) {
    view.SendMessage(s.message, MAKELPARAM(s.code, s.thumb), 0);
    EXPECT_EQ(view.GetScrollPosition(), s.expected) << (s.message == WM_HSCROLL ? "across " : "down ") << s.code;
    EXPECT_EQ(ViewTestsPlace(child, view), CPoint(30 - s.expected.x, 40 - s.expected.y)) << s.code;
    EXPECT_EQ(GetScrollPos(view, s.message == WM_HSCROLL ? SB_HORZ : SB_VERT),
              s.message == WM_HSCROLL ? s.expected.x : s.expected.y);
  }

  view.ScrollToPosition(CPoint(50, 60));
  EXPECT_EQ(view.GetScrollPosition(), CPoint(50, 60));
  EXPECT_EQ(ViewTestsPlace(child, view), CPoint(-20, -20));
  view.ScrollToPosition(CPoint(-5, 5000));
  EXPECT_EQ(view.GetScrollPosition(), CPoint(0, 400));

  // Wider than the total size: nothing left to scroll across, the bar goes.
  view.MoveWindow(0, 0, 1200, 100);
  EXPECT_EQ(view.GetScrollPosition(), CPoint(0, 400));
  EXPECT_FALSE(view.GetStyle() & WS_HSCROLL);
  EXPECT_TRUE(view.GetStyle() & WS_VSCROLL);
  // Taller: the view scrolls back to the top, its child with it.
  view.MoveWindow(0, 0, 1200, 600);
  EXPECT_EQ(view.GetScrollPosition(), CPoint(0, 0));
  EXPECT_FALSE(view.GetStyle() & WS_VSCROLL);
  EXPECT_EQ(ViewTestsPlace(child, view), CPoint(30, 40));
  view.SendMessage(WM_VSCROLL, MAKELPARAM(SB_LINEDOWN, 0), 0);
  EXPECT_EQ(view.GetScrollPosition(), CPoint(0, 0));

  // The default steps: a tenth of the total size, a tenth of that.
  view.MoveWindow(0, 0, 200, 100);
  view.SetScrollSizes(MM_TEXT, CSize(1000, 500));
  view.SendMessage(WM_VSCROLL, MAKELPARAM(SB_PAGEDOWN, 0), 0);
  view.SendMessage(WM_VSCROLL, MAKELPARAM(SB_LINEDOWN, 0), 0);
  view.SendMessage(WM_HSCROLL, MAKELPARAM(SB_LINERIGHT, 0), 0);
  EXPECT_EQ(view.GetScrollPosition(), CPoint(10, 55));
  view.DestroyWindow();
}

TEST(View, AWindowsScrollBarKeepsItsPositionInsideTheRangeLessThePage) {
  CWnd wnd;
  ASSERT_TRUE(wnd.Create(nullptr, u"", 0, CRect(0, 0, 50, 50), nullptr, 0));
  const struct {
    UINT mask;
    int min, max;
    UINT page;
    int pos;
    int expectedPos;
    UINT expectedPage;
    bool shown;
  } cases[] = {
      {SIF_ALL, 0, 99, 10, 50, 50, 10, true},
      {SIF_POS, 0, 0, 0, 95, 90, 10, true},
      {SIF_POS, 0, 0, 0, -3, 0, 10, true},
      {SIF_PAGE, 0, 0, 500, 0, 0, 100, false},
      {SIF_RANGE, 10, 20, 0, 0, 10, 11, false},
      {SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 10, 20, 20, 0, 10, 11, true},
      {SIF_ALL, -50, 50, 1, 50, 50, 1, true},
  };
  for (const auto& c : cases) {
    SCROLLINFO set{sizeof(set), c.mask, c.min, c.max, c.page, c.pos, 0};
    EXPECT_EQ(SetScrollInfo(wnd, SB_VERT, &set, TRUE), c.expectedPos) << std::hex << c.mask;
    SCROLLINFO got{sizeof(got), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(wnd, SB_VERT, &got));
    EXPECT_EQ(got.nPos, c.expectedPos) << std::hex << c.mask;
    EXPECT_EQ(got.nPage, c.expectedPage) << std::hex << c.mask;
    EXPECT_EQ((wnd.GetStyle() & WS_VSCROLL) != 0, c.shown) << std::hex << c.mask;
  }
  int low = 0, high = 0;
  EXPECT_TRUE(SetScrollRange(wnd, SB_HORZ, 5, 15, TRUE));
  EXPECT_TRUE(GetScrollRange(wnd, SB_HORZ, &low, &high));
  EXPECT_EQ(low, 5);
  EXPECT_EQ(high, 15);
  EXPECT_EQ(SetScrollPos(wnd, SB_HORZ, 12, TRUE), 5);
  EXPECT_EQ(GetScrollPos(wnd, SB_HORZ), 12);
  // Only a window's own bars: the controls answer for themselves.
  SCROLLINFO control{sizeof(control), SIF_ALL, 0, 9, 1, 3, 0};
  EXPECT_EQ(SetScrollInfo(wnd, SB_CTL, &control, TRUE), 0);
  EXPECT_FALSE(GetScrollInfo(wnd, SB_CTL, &control));
  wnd.DestroyWindow();
  EXPECT_FALSE(GetScrollInfo(wnd.m_hWnd, SB_VERT, &control));
}
