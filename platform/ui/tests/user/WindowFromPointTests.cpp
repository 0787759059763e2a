// WindowFromPoint over headless windows: the deepest visible, enabled child
// under the point, the top of the stack first; a hidden or disabled child
// leaves the point to what lies under it, and a top-level WS_EX_TRANSPARENT
// window (a tip) lets it through to the window below. The windows sit far
// from where other tests put theirs.
#include <gtest/gtest.h>

#include <string>

#include "ui/WinUser.h"

namespace {

HWND WindowFromPointMake(DWORD exStyle, DWORD style, RECT r, HWND parent) {
  static const ATOM atom = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"WindowFromPointTests";
    return RegisterClassW(&wc);
  }();
  return CreateWindowExW(exStyle, MAKEINTATOM(atom), u"", style | WS_VISIBLE, r.left, r.top, r.right - r.left,
                         r.bottom - r.top, parent, nullptr, nullptr, nullptr);
}

}  // namespace

TEST(WindowFromPoint, FindsTheDeepestVisibleEnabledWindowAndPassesThroughTips) {
  HWND top = WindowFromPointMake(0, WS_POPUP, RECT{20000, 20000, 20400, 20300}, nullptr);
  HWND panel = WindowFromPointMake(0, WS_CHILD, RECT{10, 10, 210, 210}, top);
  HWND button = WindowFromPointMake(0, WS_CHILD, RECT{20, 20, 120, 60}, panel);
  HWND hidden = WindowFromPointMake(0, WS_CHILD, RECT{20, 100, 120, 140}, panel);
  ShowWindow(hidden, SW_HIDE);
  HWND disabled = WindowFromPointMake(0, WS_CHILD | WS_DISABLED, RECT{20, 150, 120, 190}, panel);
  // Over the panel's right part, a tip of the window.
  HWND tip = WindowFromPointMake(WS_EX_TRANSPARENT | WS_EX_TOPMOST, WS_POPUP, RECT{20300, 20000, 20400, 20100}, top);
  ASSERT_TRUE(top && panel && button && hidden && disabled && tip);

  struct Case {
    const char* where;
    POINT at;
    HWND found;
  };
  const Case cases[] = {
      {"on the button", {20000 + 10 + 20 + 5, 20000 + 10 + 20 + 5}, button},
      {"on the panel beside it", {20000 + 10 + 150, 20000 + 10 + 30}, panel},
      {"on the hidden child", {20000 + 10 + 30, 20000 + 10 + 110}, panel},
      {"on the disabled child", {20000 + 10 + 30, 20000 + 10 + 160}, panel},
      {"on the window outside the panel", {20000 + 300, 20000 + 250}, top},
      {"under the tip", {20000 + 350, 20000 + 50}, top},
      {"beside every window", {19990, 19990}, nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(WindowFromPoint(c.at), c.found) << c.where;
  DestroyWindow(top);
}

// ChildWindowFromPointEx looks among the direct children only, from the top
// of the stack, in the parent's client coordinates: the flags decide
// whether hidden, disabled and transparent children count; the parent
// itself answers where no child lies, null outside it. GetClassNameW names
// the class, cut to the buffer.
TEST(ChildWindowFromPointEx, FindsTheDirectChildTheFlagsLeaveAndNamesClasses) {
  HWND top = WindowFromPointMake(0, WS_POPUP, RECT{21000, 21000, 21400, 21300}, nullptr);
  HWND panel = WindowFromPointMake(0, WS_CHILD, RECT{10, 10, 210, 210}, top);
  HWND inner = WindowFromPointMake(0, WS_CHILD, RECT{0, 0, 100, 100}, panel);
  HWND hidden = WindowFromPointMake(0, WS_CHILD, RECT{250, 10, 300, 60}, top);
  ShowWindow(hidden, SW_HIDE);
  HWND disabled = WindowFromPointMake(0, WS_CHILD | WS_DISABLED, RECT{250, 100, 300, 150}, top);
  HWND clear = WindowFromPointMake(WS_EX_TRANSPARENT, WS_CHILD, RECT{250, 200, 300, 250}, top);
  // A second child over the panel's corner, below it in the stack.
  HWND under = WindowFromPointMake(0, WS_CHILD, RECT{150, 150, 240, 240}, top);
  ASSERT_TRUE(top && panel && inner && hidden && disabled && clear && under);
  const UINT skipAll = CWP_SKIPINVISIBLE | CWP_SKIPDISABLED | CWP_SKIPTRANSPARENT;
  struct Case {
    const char* where;
    POINT at;
    UINT flags;
    HWND found;
  };
  const Case cases[] = {
      {"on the panel's child: the panel", {20, 20}, CWP_ALL, panel},
      {"where the panel and a lower child overlap", {160, 160}, CWP_ALL, panel},
      {"on the lower child alone", {230, 230}, CWP_ALL, under},
      {"on the hidden child", {260, 20}, CWP_ALL, hidden},
      {"on the hidden child, skipped", {260, 20}, CWP_SKIPINVISIBLE, top},
      {"on the disabled child", {260, 110}, CWP_SKIPINVISIBLE, disabled},
      {"on the disabled child, skipped", {260, 110}, CWP_SKIPDISABLED, top},
      {"on the transparent child", {260, 210}, CWP_SKIPINVISIBLE, clear},
      {"on the transparent child, skipped", {260, 210}, skipAll, top},
      {"beside every child", {350, 280}, skipAll, top},
      {"outside the parent", {400, 10}, CWP_ALL, nullptr},
      {"left of the parent", {-1, 10}, CWP_ALL, nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(ChildWindowFromPointEx(top, c.at, c.flags), c.found) << c.where;

  char16_t name[64] = {};
  EXPECT_EQ(GetClassNameW(panel, name, 64), 20);
  EXPECT_EQ(std::u16string(name), u"WindowFromPointTests");
  char16_t cut[5] = {u'x', u'x', u'x', u'x', u'x'};
  EXPECT_EQ(GetClassNameW(panel, cut, 5), 4);
  EXPECT_EQ(std::u16string(cut), u"Wind");
  DestroyWindow(top);
  EXPECT_EQ(GetClassNameW(panel, name, 64), 0);
}

// A window moved to another parent keeps its children: the point still
// finds them, and the child walk lists them (a pane's window moved into
// its docking frame lost its panels, so the wheel over a panel's caption
// reached the frame). A window made a child by its style joins its
// parent's children.
TEST(WindowFromPoint, ChildrenMoveWithTheirWindowToAnotherParentOrStyle) {
  HWND first = WindowFromPointMake(0, WS_POPUP, RECT{22000, 22000, 22400, 22300}, nullptr);
  HWND second = WindowFromPointMake(0, WS_POPUP, RECT{22000, 22400, 22400, 22700}, nullptr);
  HWND pane = WindowFromPointMake(0, WS_CHILD, RECT{10, 10, 210, 210}, first);
  HWND caption = WindowFromPointMake(0, WS_CHILD, RECT{0, 0, 200, 20}, pane);
  ASSERT_TRUE(first && second && pane && caption);
  EXPECT_EQ(SetParent(pane, second), first);
  EXPECT_EQ(GetWindow(pane, GW_CHILD), caption);
  EXPECT_EQ(GetWindow(second, GW_CHILD), pane);
  EXPECT_EQ(GetWindow(first, GW_CHILD), nullptr);
  EXPECT_EQ(WindowFromPoint(POINT{22000 + 10 + 5, 22400 + 10 + 5}), caption);
  EXPECT_EQ(WindowFromPoint(POINT{22000 + 10 + 5, 22000 + 10 + 5}), first);

  // A pop-up the first window owns, made its child by its style.
  HWND owned = WindowFromPointMake(0, WS_POPUP, RECT{22000, 22000, 22100, 22100}, first);
  ASSERT_TRUE(owned);
  EXPECT_EQ(GetWindow(first, GW_CHILD), nullptr);
  SetWindowLongPtrW(owned, GWL_STYLE, WS_CHILD | WS_VISIBLE);
  EXPECT_EQ(GetWindow(first, GW_CHILD), owned);
  DestroyWindow(first);
  DestroyWindow(second);
}
