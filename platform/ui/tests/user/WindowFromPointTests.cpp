// WindowFromPoint over headless windows: the deepest visible, enabled child
// under the point, the top of the stack first; a hidden or disabled child
// leaves the point to what lies under it, and a top-level WS_EX_TRANSPARENT
// window (a tip) lets it through to the window below. The windows sit far
// from where other tests put theirs.
#include <gtest/gtest.h>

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
