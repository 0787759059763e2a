// Whether the focus lies inside a window tree, on real windows of the
// headless window core: the window itself, a child, a grandchild, a
// sibling's tree, an owned pop-up (not inside), and no focus at all.
#include <gtest/gtest.h>

#include "gui/VXGUIWndHelper.h"
#include "testsupport/TestWindow.h"
#include "ui/WinUser.h"

namespace {

HWND WndHelperChild(HWND parent) {
  static const ATOM atom = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"OrvWndHelperTestChild";
    return RegisterClassW(&wc);
  }();
  return CreateWindowExW(0, MAKEINTATOM(atom), u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, nullptr, nullptr,
                         nullptr);
}

TEST(GUIWndHelper, FocusIsInsideTheWindowItselfAndEveryDescendant) {
  HWND frame = testsupport::MakeTestWindow(0, 0, 300, 200);
  ASSERT_NE(frame, nullptr);
  HWND pane = WndHelperChild(frame);
  HWND inner = WndHelperChild(pane);
  HWND other = WndHelperChild(frame);
  HWND otherInner = WndHelperChild(other);
  HWND popup = testsupport::MakeTestWindow(10, 10, 50, 50, frame);
  ASSERT_TRUE(pane && inner && other && otherInner && popup);
  struct Case {
    const char* what;
    HWND window;
    HWND focus;
    bool inside;
  };
  const Case cases[] = {
      {"the window itself", pane, pane, true},
      {"a child", frame, pane, true},
      {"a grandchild", frame, inner, true},
      {"a grandchild below the pane", pane, inner, true},
      {"a sibling's child", pane, otherInner, false},
      {"the parent of the window", pane, frame, false},
      {"a pop-up the frame owns", frame, popup, false},
      {"no focus", frame, nullptr, false},
      {"no window", nullptr, pane, false},
  };
  for (const Case& c : cases) EXPECT_EQ(VXGUIWndHelper::HasFocusRecurse(c.window, c.focus), c.inside) << c.what;
  // With the thread's real focus.
  SetFocus(inner);
  ASSERT_EQ(GetFocus(), inner);
  EXPECT_TRUE(VXGUIWndHelper::HasFocusRecurse(frame, GetFocus()));
  EXPECT_FALSE(VXGUIWndHelper::HasFocusRecurse(other, GetFocus()));
  DestroyWindow(popup);
  DestroyWindow(frame);
}

}  // namespace
