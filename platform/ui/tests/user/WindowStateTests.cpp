// Styles, visibility, enabling, focus (never to a window in a disabled
// parent), parents and the destruction of children with their parent, in
// the headless window layer.
#include <gtest/gtest.h>

#include <vector>

#include "testsupport/TestWindow.h"
#include "ui/WinUser.h"

namespace {

// One message as the procedure below saw it; wParam is kept because in the focus messages it names
// the other window.
struct WindowStateLog {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
};
// All windows of a thread that use the logging procedure write here, so their entries interleave
// in order of arrival. A test clears it before the step whose messages it checks.
thread_local std::vector<WindowStateLog> t_windowStateLog;

LRESULT CALLBACK WindowStateLoggingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The creation messages stay out of the log but still go to DefWindowProcW, whose answer to
  // WM_NCCREATE lets the creation continue.
  if (message != WM_NCCREATE && message != WM_CREATE) t_windowStateLog.push_back({hwnd, message, wParam});
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

TEST(WindowState, ShowAndEnableChangeTheStyleAndTellTheWindow) {
  t_windowStateLog.clear();
  HWND parent = testsupport::MakeTestWindow(0, 0, 100, 100, nullptr, WindowStateLoggingProc);
  HWND child = testsupport::MakeTestWindow(0, 0, 10, 10, parent, WindowStateLoggingProc);
  ASSERT_TRUE(parent && child);
  EXPECT_FALSE(IsWindowVisible(child));
  // The result is the earlier state, not success: FALSE because the child was hidden. Its own
  // WS_VISIBLE is set from here on, though the parent still hides it.
  EXPECT_FALSE(ShowWindow(child, SW_SHOW));
  // A child is visible only with its parent.
  EXPECT_FALSE(IsWindowVisible(child));
  ShowWindow(parent, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(child));
  EXPECT_TRUE(ShowWindow(child, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(child));
  // The style bit is the child's own state; IsWindowVisible alone would also be false through a
  // hidden parent.
  EXPECT_EQ(GetWindowLongPtrW(child, GWL_STYLE) & WS_VISIBLE, 0);

  EXPECT_TRUE(IsWindowEnabled(child));
  // EnableWindow tells whether the window was disabled before, so disabling an enabled window
  // gives FALSE and enabling it again gives TRUE.
  EXPECT_FALSE(EnableWindow(child, FALSE));
  EXPECT_FALSE(IsWindowEnabled(child));
  EXPECT_TRUE(EnableWindow(child, TRUE));
  std::vector<UINT> childMessages;
  for (const auto& entry : t_windowStateLog)
    if (entry.hwnd == child) childMessages.push_back(entry.message);
  // One WM_SHOWWINDOW each for showing and hiding the child, then one WM_ENABLE for each change;
  // showing the parent sends the child none.
  EXPECT_EQ(childMessages, (std::vector<UINT>{WM_SHOWWINDOW, WM_SHOWWINDOW, WM_ENABLE, WM_ENABLE}));
  DestroyWindow(parent);
}

TEST(WindowState, FocusMovesWithKillAndSetMessages) {
  t_windowStateLog.clear();
  HWND a = testsupport::MakeTestWindow(0, 0, 10, 10, nullptr, WindowStateLoggingProc);
  HWND b = testsupport::MakeTestWindow(0, 0, 10, 10, nullptr, WindowStateLoggingProc);
  ASSERT_TRUE(a && b);
  // Starts from no focus, whatever held it before.
  SetFocus(nullptr);
  SetFocus(a);
  EXPECT_EQ(GetFocus(), a);
  t_windowStateLog.clear();
  EXPECT_EQ(SetFocus(b), a);
  // Stops the test here on a wrong count, since the entries are indexed below.
  ASSERT_EQ(t_windowStateLog.size(), 2u);
  EXPECT_EQ(t_windowStateLog[0].hwnd, a);
  EXPECT_EQ(t_windowStateLog[0].message, static_cast<UINT>(WM_KILLFOCUS));
  // WM_KILLFOCUS carries the window that gains the focus, WM_SETFOCUS the one that lost it.
  EXPECT_EQ(t_windowStateLog[0].wParam, reinterpret_cast<WPARAM>(b));
  EXPECT_EQ(t_windowStateLog[1].hwnd, b);
  EXPECT_EQ(t_windowStateLog[1].message, static_cast<UINT>(WM_SETFOCUS));
  EXPECT_EQ(t_windowStateLog[1].wParam, reinterpret_cast<WPARAM>(a));
  // A disabled window loses the focus and cannot take it.
  EnableWindow(b, FALSE);
  EXPECT_EQ(GetFocus(), nullptr);
  // nullptr would also be the answer of a successful call when nothing had the focus, so the
  // GetFocus after it decides.
  EXPECT_EQ(SetFocus(b), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST(WindowState, AChildOfADisabledWindowCannotTakeTheFocus) {
  // A modal dialog's owner is disabled while the dialog runs: none of its
  // children, however deep, takes the focus from the dialog.
  HWND owner = testsupport::MakeTestWindow(0, 0, 100, 100, nullptr, WindowStateLoggingProc);
  HWND child = testsupport::MakeTestWindow(0, 0, 50, 50, owner, WindowStateLoggingProc);
  HWND grandchild = testsupport::MakeTestWindow(0, 0, 10, 10, child, WindowStateLoggingProc);
  HWND dialog = testsupport::MakeTestWindow(0, 0, 40, 40, nullptr, WindowStateLoggingProc);
  ASSERT_TRUE(owner && child && grandchild && dialog);
  // The refusal follows the chain of parents, so the grandchild has to be a real child window.
  ASSERT_EQ(GetWindowLongPtrW(grandchild, GWL_STYLE) & WS_CHILD, WS_CHILD);
  SetFocus(dialog);
  EnableWindow(owner, FALSE);
  for (HWND refused : {owner, child, grandchild}) {
    // The dialog holds the focus, so a call that succeeded would return it; nullptr means refused.
    EXPECT_EQ(SetFocus(refused), nullptr);
    EXPECT_EQ(GetFocus(), dialog);
  }
  EnableWindow(owner, TRUE);
  EXPECT_EQ(SetFocus(grandchild), dialog);
  EXPECT_EQ(GetFocus(), grandchild);
  // A disabled parent in between refuses it too.
  SetFocus(dialog);
  // Owner and grandchild are both enabled now; only the window between them is not.
  EnableWindow(child, FALSE);
  EXPECT_EQ(SetFocus(grandchild), nullptr);
  EXPECT_EQ(GetFocus(), dialog);
  DestroyWindow(owner);
  DestroyWindow(dialog);
}

TEST(WindowState, ChildrenGoWithTheirParentAfterItsDestroyMessage) {
  t_windowStateLog.clear();
  HWND parent = testsupport::MakeTestWindow(0, 0, 100, 100, nullptr, WindowStateLoggingProc);
  HWND child = testsupport::MakeTestWindow(0, 0, 10, 10, parent, WindowStateLoggingProc);
  HWND grandchild = testsupport::MakeTestWindow(0, 0, 5, 5, child, WindowStateLoggingProc);
  ASSERT_TRUE(parent && child && grandchild);
  EXPECT_EQ(GetParent(grandchild), child);
  // The focus sits on the deepest window, so destroying the top one has to clear it.
  SetFocus(grandchild);
  t_windowStateLog.clear();
  ASSERT_TRUE(DestroyWindow(parent));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(IsWindow(grandchild));
  EXPECT_EQ(GetFocus(), nullptr);
  std::vector<std::pair<HWND, UINT>> order;
  for (const auto& entry : t_windowStateLog)
    if (entry.message == WM_DESTROY || entry.message == WM_NCDESTROY) order.emplace_back(entry.hwnd, entry.message);
  // WM_DESTROY goes from the parent down, WM_NCDESTROY from the deepest window up, so a parent
  // outlives its children.
  const std::vector<std::pair<HWND, UINT>> expected = {
      {parent, WM_DESTROY},        {child, WM_DESTROY},     {grandchild, WM_DESTROY},
      {grandchild, WM_NCDESTROY},  {child, WM_NCDESTROY},   {parent, WM_NCDESTROY}};
  EXPECT_EQ(order, expected);
}

TEST(WindowState, SetParentRefusesACycle) {
  HWND a = testsupport::MakeTestWindow(0, 0, 10, 10);
  HWND b = testsupport::MakeTestWindow(0, 0, 10, 10, a);
  ASSERT_TRUE(a && b);
  // b is already a child of a, so a under b would close a loop; the refused call leaves a
  // top-level.
  EXPECT_EQ(SetParent(a, b), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetParent(a), nullptr);
  EXPECT_EQ(SetParent(b, nullptr), a);
  EXPECT_EQ(GetParent(b), nullptr);
  // b was detached above, so it survives a and needs its own DestroyWindow.
  DestroyWindow(a);
  EXPECT_TRUE(IsWindow(b));
  DestroyWindow(b);
}

TEST(WindowState, SystemColoursOfWindows) {
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), static_cast<COLORREF>(0xFFFFFF));
  EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), static_cast<COLORREF>(0));
}

// Without a screen the windows keep their stacks too: children in the order
// made (the first on top), top-level windows the newest on top.
TEST(WindowStacks, ChildrenAndTopLevelWindowsStackAsWindowsStacksThem) {
  HWND parent = testsupport::MakeTestWindow(0, 0, 100, 100);
  ASSERT_TRUE(parent);
  HWND first = CreateWindowExW(0, u"OrvWindowStacksClass", u"", WS_CHILD, 0, 0, 1, 1, parent, nullptr, nullptr, nullptr);
  EXPECT_EQ(first, nullptr);  // no such class: nothing made
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"OrvWindowStacksClass";
  ASSERT_TRUE(RegisterClassW(&wc));
  auto child = [&](HWND owner) {
    return CreateWindowExW(0, u"OrvWindowStacksClass", u"", WS_CHILD, 0, 0, 1, 1, owner, nullptr, nullptr, nullptr);
  };
  // The declarators run left to right, so a is made before b, and the stacking checked below rests
  // on that order.
  const HWND a = child(parent), b = child(parent), c = child(a);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(GetWindow(parent, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDPREV), a);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetWindow(a, GW_HWNDLAST), b);
  EXPECT_TRUE(IsChild(parent, c));
  EXPECT_FALSE(IsChild(b, c));
  EXPECT_EQ(GetAncestor(c, GA_ROOT), parent);
  std::vector<HWND> all;
  // The callback captures nothing, as a plain function pointer requires, so the vector travels
  // through the LPARAM.
  EnumChildWindows(
      parent,
      [](HWND h, LPARAM l) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&all));
  // Each child is followed by its own children before its next sibling: a, then c inside it, then
  // b.
  EXPECT_EQ(all, (std::vector<HWND>{a, c, b}));
  ASSERT_TRUE(SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_EQ(GetWindow(parent, GW_CHILD), b);
  // The second argument is the window to go below, so the order b, a becomes a, b again. The flags
  // make the zero position and size ignored.
  ASSERT_TRUE(SetWindowPos(b, a, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_EQ(GetWindow(parent, GW_CHILD), a);
  const HWND later = testsupport::MakeTestWindow(0, 0, 10, 10);
  EXPECT_EQ(GetWindow(parent, GW_HWNDPREV), later);
  DestroyWindow(later);
  DestroyWindow(parent);
  EXPECT_FALSE(IsWindow(c));
  // A class can be unregistered only once its windows are gone, so this follows the parent's
  // destruction, which took a, b and c along.
  UnregisterClassW(u"OrvWindowStacksClass", nullptr);
}
