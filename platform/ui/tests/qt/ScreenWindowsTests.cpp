// Windows over widgets, on the offscreen platform: one table of state calls
// over a top-level window (T) with two children (A, B) and an owned pop-up
// (P); each call changes the widget as Windows changes the window and sends
// the messages Windows sends, in its order (the window procedures' log
// against the expected list). Then what the user does: a resize below the
// window's bounds comes back within them, and the close box ends in the
// window's destruction through DefWindowProcW. A window the program
// activates keeps the keyboard while the toolkit catches up. Message-only
// windows and windows of other threads get no widget.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "qt/GuiProcess.h"
#include "qt/GuiTesting.h"
#include "testsupport/TestWindow.h"
#include "gdi/WinGdi.h"
#include "ui/WinUser.h"

using uiqttest::GuiProcess;

namespace {

// Shared by the tests in this file. ScreenLogProc appends to it and a test clears it just before
// the step it measures, so an expected list holds that step's messages and nothing from the setup.
std::vector<std::string> g_screenLog;
// Handles map to the short names used in log lines. Entries are not erased when a window is
// destroyed; ScreenMake overwrites one if the same handle value comes round again.
std::map<HWND, std::string> g_screenNames;

// Gives an empty string for a message outside the table, and ScreenLogProc leaves such messages
// out of the log. An expected list therefore says nothing about painting, hit tests and the like;
// adding a message here means adding it to the lists in which it occurs.
std::string ScreenMessageName(UINT message) {
  static const std::map<UINT, std::string> names = {
      {WM_MOVE, "MOVE"},
      {WM_SIZE, "SIZE"},
      {WM_SHOWWINDOW, "SHOWWINDOW"},
      {WM_ACTIVATE, "ACTIVATE"},
      {WM_ACTIVATEAPP, "ACTIVATEAPP"},
      {WM_SETFOCUS, "SETFOCUS"},
      {WM_KILLFOCUS, "KILLFOCUS"},
      {WM_KEYDOWN, "KEYDOWN"},
      {WM_ENABLE, "ENABLE"},
      {WM_SETTEXT, "SETTEXT"},
      {WM_CLOSE, "CLOSE"},
      {WM_GETMINMAXINFO, "GETMINMAXINFO"},
      {WM_WINDOWPOSCHANGING, "WINDOWPOSCHANGING"},
      {WM_WINDOWPOSCHANGED, "WINDOWPOSCHANGED"},
      {WM_EXITSIZEMOVE, "EXITSIZEMOVE"},
      {WM_SYSCOMMAND, "SYSCOMMAND"},
      {WM_DESTROY, "DESTROY"},
      {WM_NCDESTROY, "NCDESTROY"},
  };
  auto it = names.find(message);
  return it == names.end() ? std::string() : it->second;
}

// Logs "<window> <message>" and, where the parameter tells the story, the
// parameter (show flag, activation state, size kind and size).
LRESULT CALLBACK ScreenLogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const std::string name = ScreenMessageName(message);
  // The count() check comes before operator[], which would otherwise insert an empty name for an
  // unknown handle.
  if (!name.empty() && g_screenNames.count(hwnd)) {
    std::string entry = g_screenNames[hwnd] + " " + name;
    if (message == WM_SHOWWINDOW || message == WM_ENABLE || message == WM_ACTIVATEAPP)
      entry += " " + std::to_string(wParam);
    // The low word is the activation state; the high word tells whether the window is minimised
    // and would make the entry vary, so it is masked off.
    if (message == WM_ACTIVATE) entry += " " + std::to_string(wParam & 0xFFFF);
    if (message == WM_KEYDOWN) entry += " " + std::to_string(wParam);
    // The kind is 0 for restored, 1 for minimised and 2 for maximised. The size is packed with the
    // width in the low word: 0x013601A4 becomes "420x310".
    if (message == WM_SIZE)
      entry += " " + std::to_string(wParam) + " " + std::to_string(lParam & 0xFFFF) + "x" +
               std::to_string((lParam >> 16) & 0xFFFF);
    // Positions are signed, unlike sizes. The cast to short keeps a window left of or above the
    // origin right: a low word of 0xFFF6 reads as -10, not 65526.
    if (message == WM_MOVE)
      entry += " " + std::to_string(static_cast<short>(lParam & 0xFFFF)) + "," +
               std::to_string(static_cast<short>((lParam >> 16) & 0xFFFF));
    // The entry goes in before DefWindowProcW runs, because that call sends further messages
    // itself. Logged afterwards, MOVE and SIZE would stand ahead of the WINDOWPOSCHANGED that
    // causes them.
    g_screenLog.push_back(entry);
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Lets Qt deliver what the calls set going (window-system events come a
// turn later); dispatches our messages meanwhile.
void ScreenSettle() {
  // Handling one event can set off another, so the queue is drained several times. A round ends as
  // soon as the queue is empty; nothing here sleeps or waits for a given message.
  for (int round = 0; round < 5; ++round) {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
}

// Takes edges and passes on a position and a size: RECT{100, 50, 500, 350} makes a 400x300 window
// at 100,50. For a WS_CHILD window the position is relative to the parent; for a pop-up the parent
// argument becomes the owner.
HWND ScreenMake(const char* name, DWORD exStyle, DWORD style, RECT r, HWND parent) {
  // The class is registered on the first call only; later calls reuse the atom, since registering
  // the same class name twice fails.
  static ATOM atom = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &ScreenLogProc;
    wc.lpszClassName = u"OrvScreenLogWindow";
    return RegisterClassW(&wc);
  }();
  HWND hwnd = CreateWindowExW(exStyle, MAKEINTATOM(atom), u"", style, r.left, r.top, r.right - r.left,
                              r.bottom - r.top, parent, nullptr, nullptr, nullptr);
  // The name is stored only once creation has returned, so messages sent during CreateWindowExW
  // find no name and stay out of the log.
  if (hwnd) g_screenNames[hwnd] = name;
  return hwnd;
}

bool ScreenSameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

// The cases build on one another: each starts from the state the one before it left. SW_RESTORE,
// for instance, expects the rectangle set by the earlier MoveWindow, so moving or removing a case
// changes what later ones must expect.
TEST_F(GuiProcess, EachStateCallChangesTheWidgetAndSendsWindowsMessagesInWindowsOrder) {
  if (!StartGuiProcess()) return;
  // WS_EX_LAYERED is what lets the later opacity case set an alpha. WS_VISIBLE is left out so that
  // the first ShowWindow has a hidden window to show.
  const HWND t = ScreenMake("T", WS_EX_LAYERED, WS_CAPTION | WS_THICKFRAME, RECT{100, 50, 500, 350}, nullptr);
  const HWND a = ScreenMake("A", 0, WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 100}, t);
  const HWND b = ScreenMake("B", 0, WS_CHILD | WS_VISIBLE, RECT{10, 10, 60, 60}, t);
  const HWND p = ScreenMake("P", 0, WS_POPUP, RECT{150, 100, 250, 160}, t);
  const HWND c = ScreenMake("C", 0, WS_POPUP | WS_CAPTION, RECT{160, 110, 260, 170}, t);
  ASSERT_TRUE(t && a && b && p);
  ScreenSettle();
  g_screenLog.clear();
  // Maximised windows fill the work area of the toolkit's screen.
  RECT work{};
  // The work area is asked for, not written down, so the expected strings follow whatever screen
  // the platform offers. An 800x600 area at the origin would give "T SIZE 2 800x600" and "T MOVE
  // 0,0".
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  const std::string maxSize = "T SIZE 2 " + std::to_string(work.right - work.left) + "x" +
                              std::to_string(work.bottom - work.top);
  const std::string maxMove = "T MOVE " + std::to_string(work.left) + "," + std::to_string(work.top);

  using plat::ui::WidgetOfWindowForTesting;
  using Check = std::function<void()>;
  // One step of the table: act runs, the queues settle, the log must equal messages exactly and in
  // order, then check looks at the state. An empty list means that none of the messages named in
  // ScreenMessageName may arrive.
  const struct Case {
    const char* call;
    std::function<void()> act;
    std::vector<std::string> messages;
    Check check;
  } cases[] = {
      {"the two children are the widget's, the first made on top", [] {}, {},
       [&] {
         // Both sides list the topmost child first, so the widget's list can be compared with a
         // GW_HWNDNEXT walk.
         EXPECT_EQ(WidgetOfWindowForTesting(t).children, (std::vector<HWND>{a, b}));
         EXPECT_EQ(GetWindow(t, GW_CHILD), a);
         EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
         EXPECT_EQ(WidgetOfWindowForTesting(a).parent, t);
         EXPECT_FALSE(WidgetOfWindowForTesting(t).visible);
         EXPECT_TRUE(WidgetOfWindowForTesting(t).isWindow);
         EXPECT_FALSE(WidgetOfWindowForTesting(t).frameless);
         EXPECT_TRUE(WidgetOfWindowForTesting(p).tool && WidgetOfWindowForTesting(p).frameless);
         // A pop-up with a caption is framed, a window of its own.
         EXPECT_FALSE(WidgetOfWindowForTesting(c).tool || WidgetOfWindowForTesting(c).frameless);
         EXPECT_EQ(GetWindow(p, GW_OWNER), t);
       }},
      {"ShowWindow SW_SHOW", [&] { ShowWindow(t, SW_SHOW); },
       {"T SHOWWINDOW 1", "T WINDOWPOSCHANGING", "T ACTIVATEAPP 1", "T ACTIVATE 1", "T SETFOCUS",
        "T WINDOWPOSCHANGED"},
       [&] {
         EXPECT_TRUE(WidgetOfWindowForTesting(t).visible);
         // A carried WS_VISIBLE from its creation but appears only now, with its parent. The
         // parent's showing sends A none of the logged messages, so the list has lines for T
         // alone.
         EXPECT_TRUE(WidgetOfWindowForTesting(a).visible);
         EXPECT_EQ(GetActiveWindow(), t);
         EXPECT_EQ(GetForegroundWindow(), t);
         EXPECT_EQ(GetFocus(), t);
       }},
      {"MoveWindow of the top-level window", [&] { MoveWindow(t, 120, 60, 420, 310, TRUE); },
       {"T WINDOWPOSCHANGING", "T GETMINMAXINFO", "T WINDOWPOSCHANGED", "T MOVE 120,60", "T SIZE 0 420x310"},
       [&] { EXPECT_TRUE(ScreenSameRect(WidgetOfWindowForTesting(t).geometry, RECT{120, 60, 540, 370})); }},
      {"MoveWindow of a child", [&] { MoveWindow(a, 5, 6, 50, 40, TRUE); },
       {"A WINDOWPOSCHANGING", "A WINDOWPOSCHANGED", "A MOVE 5,6", "A SIZE 0 50x40"},
       [&] { EXPECT_TRUE(ScreenSameRect(WidgetOfWindowForTesting(a).geometry, RECT{5, 6, 55, 46})); }},
      {"SetWindowPos HWND_TOP of the lower child",
       [&] { SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); },
       {"B WINDOWPOSCHANGING", "B WINDOWPOSCHANGED"},
       [&] {
         // Raising B reverses the creation order. Only B hears of it; A changes its place in the
         // stack without a message.
         EXPECT_EQ(WidgetOfWindowForTesting(t).children, (std::vector<HWND>{b, a}));
         EXPECT_EQ(GetWindow(t, GW_CHILD), b);
         EXPECT_EQ(GetWindow(a, GW_HWNDPREV), b);
       }},
      {"EnableWindow FALSE", [&] { EnableWindow(b, FALSE); }, {"B ENABLE 0"},
       [&] { EXPECT_FALSE(WidgetOfWindowForTesting(b).enabled); }},
      {"SetWindowTextW", [&] { SetWindowTextW(t, u"Orvida"); }, {"T SETTEXT"},
       [&] { EXPECT_EQ(WidgetOfWindowForTesting(t).title, u"Orvida"); }},
      {"ShowWindow SW_HIDE of a child", [&] { ShowWindow(a, SW_HIDE); },
       {"A SHOWWINDOW 0", "A WINDOWPOSCHANGING", "A WINDOWPOSCHANGED"},
       [&] { EXPECT_FALSE(WidgetOfWindowForTesting(a).visible); }},
      {"ShowWindow SW_SHOWNA of a child", [&] { ShowWindow(a, SW_SHOWNA); },
       {"A SHOWWINDOW 1", "A WINDOWPOSCHANGING", "A WINDOWPOSCHANGED"},
       [&] { EXPECT_TRUE(WidgetOfWindowForTesting(a).visible); }},
      {"SetFocus of a child", [&] { SetFocus(a); }, {"T KILLFOCUS", "A SETFOCUS"},
       [&] {
         EXPECT_EQ(GetFocus(), a);
         EXPECT_TRUE(WidgetOfWindowForTesting(a).focusInWindow);
       }},
      {"SetLayeredWindowAttributes LWA_ALPHA", [&] { SetLayeredWindowAttributes(t, COLORREF{}, 51, LWA_ALPHA); }, {},
       [&] {
         // Alpha runs from 0 to 255 and the widget's opacity from 0 to 1: 51 / 255 = 0.2. The
         // tolerance allows for rounding in the toolkit.
         EXPECT_NEAR(WidgetOfWindowForTesting(t).opacity, 0.2, 0.01);
         BYTE alpha = 0;
         DWORD flags = 0;
         EXPECT_TRUE(GetLayeredWindowAttributes(t, nullptr, &alpha, &flags));
         EXPECT_EQ(alpha, 51);
         EXPECT_EQ(flags, DWORD(LWA_ALPHA));
         EXPECT_FALSE(GetLayeredWindowAttributes(a, nullptr, &alpha, nullptr)) << "a child has no opacity of its own";
       }},
      {"ShowWindow SW_SHOWMAXIMIZED", [&] { ShowWindow(t, SW_SHOWMAXIMIZED); },
       {"T WINDOWPOSCHANGING", "T GETMINMAXINFO", "T WINDOWPOSCHANGED", maxMove, maxSize},
       [&] {
         EXPECT_TRUE(IsZoomed(t));
         const RECT g = WidgetOfWindowForTesting(t).geometry;
         EXPECT_TRUE(ScreenSameRect(g, work)) << g.left << "," << g.top << " " << g.right << "," << g.bottom;
       }},
      {"ShowWindow SW_RESTORE", [&] { ShowWindow(t, SW_RESTORE); },
       {"T WINDOWPOSCHANGING", "T GETMINMAXINFO", "T WINDOWPOSCHANGED", "T MOVE 120,60", "T SIZE 0 420x310"},
       [&] {
         EXPECT_FALSE(IsZoomed(t));
         // The rectangle from the MoveWindow case: 120 + 420 = 540 and 60 + 310 = 370. Maximising
         // must not overwrite it.
         EXPECT_TRUE(ScreenSameRect(WidgetOfWindowForTesting(t).geometry, RECT{120, 60, 540, 370}));
       }},
      {"ShowWindow SW_SHOWMINIMIZED", [&] { ShowWindow(t, SW_SHOWMINIMIZED); },
       {"T WINDOWPOSCHANGING", "T WINDOWPOSCHANGED", "T SIZE 1 0x0"},
       [&] {
         EXPECT_TRUE(IsIconic(t));
         EXPECT_TRUE(WidgetOfWindowForTesting(t).minimized);
       }},
      {"ShowWindow SW_SHOWNORMAL of a minimised window", [&] { ShowWindow(t, SW_SHOWNORMAL); },
       {"T WINDOWPOSCHANGING", "T GETMINMAXINFO", "T WINDOWPOSCHANGED", "T SIZE 0 420x310"},
       [&] {
         // The list has a SIZE but no MOVE, matching the minimise step, which reported only a size
         // of 0x0.
         EXPECT_FALSE(IsIconic(t));
         EXPECT_FALSE(WidgetOfWindowForTesting(t).minimized);
       }},
      {"SetWindowPos HWND_TOPMOST", [&] { SetWindowPos(t, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); },
       {"T WINDOWPOSCHANGING", "T WINDOWPOSCHANGED"},
       [&] {
         EXPECT_TRUE(WidgetOfWindowForTesting(t).staysOnTop);
         // Qt hides a widget when its window flags are set anew, so the window's still being
         // visible is checked along with the flag.
         EXPECT_TRUE(WidgetOfWindowForTesting(t).visible);
         EXPECT_TRUE(GetWindowLongPtrW(t, GWL_EXSTYLE) & WS_EX_TOPMOST);
       }},
      {"SetParent of a child under its sibling", [&] { SetParent(b, a); }, {},
       [&] {
         // B is now a grandchild of T. IsChild accepts any descendant, GA_PARENT stops at A, and
         // GA_ROOT climbs on to T. GA_ROOTOWNER also follows owners, which is how P leads to T.
         EXPECT_EQ(WidgetOfWindowForTesting(b).parent, a);
         EXPECT_TRUE(IsChild(t, b));
         EXPECT_EQ(GetAncestor(b, GA_ROOT), t);
         EXPECT_EQ(GetAncestor(b, GA_PARENT), a);
         EXPECT_EQ(GetAncestor(p, GA_ROOTOWNER), t);
       }},
      {"ShowWindow SW_SHOW of the owned pop-up", [&] { ShowWindow(p, SW_SHOW); },
       {"P SHOWWINDOW 1", "P WINDOWPOSCHANGING", "T ACTIVATE 0", "P ACTIVATE 1", "A KILLFOCUS", "P SETFOCUS",
        "P WINDOWPOSCHANGED"},
       [&] {
         // It is A that loses the focus, because the earlier SetFocus case left it there. No
         // ACTIVATEAPP is expected, as the activation stays within the program.
         EXPECT_EQ(GetActiveWindow(), p);
         EXPECT_TRUE(WidgetOfWindowForTesting(p).visible);
         EXPECT_EQ(WidgetOfWindowForTesting(p).parent, t);
       }},
      {"SetForegroundWindow", [&] { SetForegroundWindow(t); },
       {"T WINDOWPOSCHANGING", "P ACTIVATE 0", "T ACTIVATE 1", "P KILLFOCUS", "T SETFOCUS", "T WINDOWPOSCHANGED"},
       [&] {
         // The focus goes to T itself and not back to A, which held it before P was shown.
         EXPECT_EQ(GetForegroundWindow(), t);
         // Three flashes, with a timeout of 0 for the default rate. FlashWindowEx returns whether
         // the window was active before the call, so the expectation holds because T was just
         // brought to the front.
         FLASHWINFO flash{sizeof(FLASHWINFO), t, FLASHW_ALL, 3, 0};
         EXPECT_TRUE(FlashWindowEx(&flash));
       }},
      {"AnimateWindow AW_HIDE", [&] { AnimateWindow(p, 200, AW_HIDE | AW_BLEND); },
       {"P SHOWWINDOW 0", "P WINDOWPOSCHANGING", "P WINDOWPOSCHANGED"},
       [&] { EXPECT_FALSE(WidgetOfWindowForTesting(p).visible); }},
      {"SetWindowPlacement maximised",
       [&] {
         WINDOWPLACEMENT placement{};
         // A failing ASSERT leaves only this lambda, not the test; the loop still compares the
         // messages and runs the check.
         ASSERT_TRUE(GetWindowPlacement(t, &placement));
         EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
         EXPECT_TRUE(ScreenSameRect(placement.rcNormalPosition, RECT{120, 60, 540, 370}));
         // The new normal rectangle is 400x300 at 130,70. The expected list shows it applied first
         // and the maximising second, hence two full rounds of position messages.
         placement.rcNormalPosition = RECT{130, 70, 530, 370};
         placement.showCmd = SW_SHOWMAXIMIZED;
         SetWindowPlacement(t, &placement);
       },
       {"T WINDOWPOSCHANGING", "T GETMINMAXINFO", "T WINDOWPOSCHANGED", "T MOVE 130,70", "T SIZE 0 400x300",
        "T WINDOWPOSCHANGING", "T GETMINMAXINFO", "T WINDOWPOSCHANGED", maxMove, maxSize},
       [&] {
         WINDOWPLACEMENT placement{};
         GetWindowPlacement(t, &placement);
         EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
         // While the window is maximised, the normal position stays the rectangle to restore to,
         // not the work area that the window now fills.
         EXPECT_TRUE(ScreenSameRect(placement.rcNormalPosition, RECT{130, 70, 530, 370}));
       }},
  };
  // Inside this loop c is the table entry; the lambdas in the table captured the window c declared
  // above.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    g_screenLog.clear();
    c.act();
    // Settling before the comparison lets late echoes from the toolkit reach the log, where a
    // repeated message shows up as a surplus entry.
    ScreenSettle();
    EXPECT_EQ(g_screenLog, c.messages);
    c.check();
  }
  // Destroying T also destroys its children and the pop-ups it owns, so they need no calls of
  // their own.
  DestroyWindow(t);
}

// The child widgets stand in the window's stack as it changes one window at
// a time: children made one after another, one destroyed between others, a
// child raised to the top and another made after it, one put at the bottom,
// one changed in place, one moved to another window and back.
TEST_F(GuiProcess, ChildWidgetsFollowTheStackAsChildrenComeAndGo) {
  if (!StartGuiProcess()) return;
  const HWND t = ScreenMake("T", 0, WS_CAPTION | WS_VISIBLE, RECT{100, 50, 500, 350}, nullptr);
  ASSERT_TRUE(t);
  // Walks the window side from the top child down. It is called afresh for each comparison, so the
  // expected order comes from the window stack and not from a fixed list.
  auto stackOfWindows = [&] {
    std::vector<HWND> stack;
    for (HWND c = GetWindow(t, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) stack.push_back(c);
    return stack;
  };
  // Children are 8 wide at steps of 10, so they never overlap: n = 3 covers 30 to 38. They share
  // the name "C", as this test does not read the log.
  auto makeChild = [&](int n) { return ScreenMake("C", 0, WS_CHILD | WS_VISIBLE, RECT{10 * n, 0, 10 * n + 8, 8}, t); };
  const HWND other = ScreenMake("O", 0, WS_CAPTION | WS_VISIBLE, RECT{600, 50, 700, 150}, nullptr);
  ASSERT_TRUE(other);
  std::vector<HWND> children;
  for (int n = 0; n < 5; ++n) {
    children.push_back(makeChild(n));
    EXPECT_EQ(plat::ui::WidgetOfWindowForTesting(t).children, stackOfWindows()) << "made " << n;
  }
  // A new child goes in below its siblings, so creation order is also the order from top to
  // bottom.
  EXPECT_EQ(stackOfWindows(), children);
  // Indexes into children follow creation, not the stack, and a destroyed window's handle stays in
  // the vector so that later indexes hold. By creation index, the stack goes 0 1 3 4, then 0 1 3 4
  // 5, then 5 0 1 3 4 once the newest is raised.
  const struct {
    const char* step;
    std::function<void()> act;
  } steps[] = {
      {"the middle one destroyed", [&] { DestroyWindow(children[2]); }},
      {"another made", [&] { children.push_back(makeChild(5)); }},
      {"the newest raised", [&] { SetWindowPos(children[5], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }},
      {"one more made", [&] { children.push_back(makeChild(6)); }},
      {"the bottom one destroyed and one made",
       [&] {
         // Child 6 was made last and so lies at the bottom; child 7 takes that place, giving 5 0 1
         // 3 4 7.
         DestroyWindow(children[6]);
         children.push_back(makeChild(7));
       }},
      {"the top one put at the bottom",
       [&] { SetWindowPos(stackOfWindows().front(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }},
      {"one hidden, moved and shown again",
       [&] {
         ShowWindow(children[3], SW_HIDE);
         // SWP_NOZORDER makes the null insert-after handle ignored, so the child keeps its place
         // in the stack while it is hidden and moved.
         SetWindowPos(children[3], nullptr, 1, 1, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
         ShowWindow(children[3], SW_SHOW);
       }},
      {"one moved to another window and back",
       [&] {
         SetParent(children[1], other);
         EXPECT_EQ(plat::ui::WidgetOfWindowForTesting(other).children, std::vector<HWND>{children[1]});
         // A sibling is hidden while the child comes back, so the returning widget has to be
         // placed in a stack that holds a hidden window.
         ShowWindow(children[4], SW_HIDE);
         SetParent(children[1], t);
         ShowWindow(children[4], SW_SHOW);
       }},
  };
  for (const auto& step : steps) {
    step.act();
    EXPECT_EQ(plat::ui::WidgetOfWindowForTesting(t).children, stackOfWindows()) << step.step;
  }
  DestroyWindow(other);
  DestroyWindow(t);
}

TEST_F(GuiProcess, WhatTheUserDoesComesBackAsMessagesAndTheCloseBoxDestroysTheWindow) {
  if (!StartGuiProcess()) return;
  const HWND t = ScreenMake("T", 0, WS_CAPTION | WS_THICKFRAME | WS_VISIBLE, RECT{100, 50, 500, 350}, nullptr);
  const HWND a = ScreenMake("A", 0, WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 100}, t);
  ASSERT_TRUE(t && a);
  ScreenSettle();
  g_screenLog.clear();
  // From here the widget is changed and the window has to follow, the reverse of the state-call
  // table. EXITSIZEMOVE must close the sequence, after the move and the size.
  plat::ui::MoveWidgetForTesting(t, RECT{200, 100, 500, 300});
  ScreenSettle();
  EXPECT_EQ(g_screenLog, (std::vector<std::string>{"T WINDOWPOSCHANGING", "T GETMINMAXINFO", "T WINDOWPOSCHANGED",
                                                   "T MOVE 200,100", "T SIZE 0 300x200", "T EXITSIZEMOVE"}));
  RECT rect{};
  GetWindowRect(t, &rect);
  EXPECT_TRUE(ScreenSameRect(rect, RECT{200, 100, 500, 300}));
  // Below the smallest tracking size: the window keeps to it, and so does its widget.
  g_screenLog.clear();
  // Asks for 50x10, too small for a framed window with a caption.
  plat::ui::MoveWidgetForTesting(t, RECT{200, 100, 250, 110});
  ScreenSettle();
  GetWindowRect(t, &rect);
  // The size comes back as 136x39 (336 - 200 and 139 - 100), while the top left corner stays where
  // the user put it.
  EXPECT_TRUE(ScreenSameRect(rect, RECT{200, 100, 336, 139}));
  EXPECT_TRUE(ScreenSameRect(plat::ui::WidgetOfWindowForTesting(t).geometry, RECT{200, 100, 336, 139}));
  g_screenLog.clear();
  plat::ui::CloseWidgetForTesting(t);
  ScreenSettle();
  // T loses activation and focus while it still exists. DESTROY then reaches the parent before the
  // child, and NCDESTROY the child before the parent.
  EXPECT_EQ(g_screenLog,
            (std::vector<std::string>{"T SYSCOMMAND", "T CLOSE", "T ACTIVATE 0", "T ACTIVATEAPP 0", "T KILLFOCUS",
                                      "T DESTROY", "A DESTROY", "A NCDESTROY", "T NCDESTROY"}));
  // The close box has already destroyed T and A with it, so this test ends without a DestroyWindow
  // call.
  EXPECT_FALSE(IsWindow(t));
  EXPECT_FALSE(plat::ui::WidgetOfWindowForTesting(t).exists);
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(GuiProcess, MessageOnlyWindowsAndWindowsOfOtherThreadsHaveNoWidget) {
  if (!StartGuiProcess()) return;
  // HWND_MESSAGE as the parent makes the window message-only; WS_VISIBLE is set to show that even
  // this style gives it no widget.
  const HWND hidden = ScreenMake("M", 0, WS_VISIBLE, RECT{0, 0, 10, 10}, HWND_MESSAGE);
  ASSERT_TRUE(hidden);
  EXPECT_FALSE(plat::ui::WidgetOfWindowForTesting(hidden).exists);
  // A worker's window, looked at while the worker keeps it.
  std::atomic<HWND> other{nullptr};
  std::atomic<bool> looked{false};
  // A thread's windows are destroyed when it ends, so the worker stays in its loop until the test
  // has looked.
  std::thread worker([&] {
    other = testsupport::MakeTestWindow(0, 0, 10, 10);
    while (!looked) std::this_thread::yield();  // paces the hand-over only: the test waits for the window
  });
  while (!other) std::this_thread::yield();  // paces the hand-over only: the worker makes the window
  ScreenSettle();
  // Shows that the window is still alive, so the missing widget below is not merely the result of
  // its destruction.
  EXPECT_TRUE(IsWindow(other));
  EXPECT_FALSE(plat::ui::WidgetOfWindowForTesting(other).exists);
  looked = true;
  // The worker uses both atomics by reference, so it must have ended before they go out of scope.
  worker.join();
  // The counterpart: the same style and size with no parent, made on this thread, does get a
  // widget.
  const HWND shown = ScreenMake("S", 0, WS_VISIBLE, RECT{0, 0, 10, 10}, nullptr);
  ASSERT_TRUE(shown);
  EXPECT_TRUE(plat::ui::WidgetOfWindowForTesting(shown).exists);
  DestroyWindow(shown);
  DestroyWindow(hidden);
}

TEST_F(GuiProcess, TheMonitorsAreTheToolkitsScreensWhileTheGuiRuns) {
  if (!StartGuiProcess()) return;
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  const int width = plat::ui::ScreenSizeForTesting().cx, height = plat::ui::ScreenSizeForTesting().cy;
  // The work area equals the whole screen here: nothing such as a task bar takes a share of it.
  EXPECT_EQ(work.right - work.left, width);
  EXPECT_EQ(work.bottom - work.top, height);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), width);
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
  // A null window gives the device context of the whole screen, which has to be handed back with
  // ReleaseDC.
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), plat::ui::ScreenDpiForTesting());
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), plat::ui::ScreenDpiForTesting());
  ReleaseDC(nullptr, screen);
  // Comes after every comparison with the toolkit's screen, because the metrics change their
  // source once the GUI has stopped.
  plat::ui::StopGui();
  // The virtual screen of the headless layer again.
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
}

// The program activates a window (shows it, or gives a window in it the
// focus, as a command chosen from a menu of another does); before the
// toolkit has caught up, the desktop still hands the keyboard back to the
// window that had it (as a menu closing over it does) and a key comes
// there. The activated window keeps the activation and the focus, hears
// the key, and the other window hears nothing of it. A click in the other
// window before the key is the user's choice: that window takes the key.
TEST_F(GuiProcess, AWindowTheProgramActivatesKeepsTheKeyboardWhileTheToolkitCatchesUp) {
  if (!StartGuiProcess()) return;
  struct Case {
    const char* name;
    // True: the window starts hidden and ShowWindow activates it. False: it is already visible but
    // inactive, and SetFocus activates it.
    bool shown;
    bool clickedBack;
  };
  const Case cases[] = {
      {"shown", true, false},
      {"given the focus", false, false},
      {"shown, then the other clicked", true, true},
  };
  for (const Case& c : cases) {
    const HWND main = ScreenMake("M", 0, WS_CAPTION | WS_THICKFRAME | WS_VISIBLE, RECT{100, 50, 500, 350}, nullptr);
    const HWND other = ScreenMake("V", 0, WS_POPUP, RECT{200, 100, 600, 400}, nullptr);
    ASSERT_TRUE(main && other) << c.name;
    // SW_SHOWNOACTIVATE leaves the activation with the main window, so that the SetFocus below is
    // what moves it.
    if (!c.shown) ShowWindow(other, SW_SHOWNOACTIVATE);
    ScreenSettle();
    SetFocus(main);
    ScreenSettle();
    // Each case needs the main window active at the start; otherwise there would be no activation
    // to take away.
    ASSERT_EQ(GetActiveWindow(), main) << c.name;
    g_screenLog.clear();
    if (c.shown)
      ShowWindow(other, SW_SHOW);
    else
      SetFocus(other);
    // No ScreenSettle comes between the activation and this call. Settling here would let the
    // toolkit catch up and remove the very situation under test.
    ASSERT_TRUE(plat::ui::GiveFocusAsDesktopForTesting(main)) << c.name;
    if (c.clickedBack) {
      // Where the other window leaves the main one uncovered.
      const POINT at{120, 300};
      // The click falls after the desktop's hand-back and before the key, so it is what tells the
      // user's choice from the desktop's.
      ASSERT_TRUE(plat::ui::SendMouseEventForTesting(main, {2, 0x01, 0x01, at, 1000})) << c.name;
      ASSERT_TRUE(plat::ui::SendMouseEventForTesting(main, {3, 0x01, 0x00, at, 1010})) << c.name;
    }
    // The key is sent to the main window in all three cases, even where the other must hear it. It
    // arrives as WM_KEYDOWN with wParam 122.
    ASSERT_TRUE(plat::ui::SendKeyEventForTesting(main, plat::ui::KeyEventForTesting{true, 0x0100003a, 0, 95}));
    ScreenSettle();
    const HWND keyboard = c.clickedBack ? main : other;
    EXPECT_EQ(GetActiveWindow(), keyboard) << c.name;
    EXPECT_EQ(GetFocus(), keyboard) << c.name;
    std::vector<std::string> heardByMain, keys;
    for (const std::string& line : g_screenLog) {
      // rfind with position 0 tests for a prefix. "M ACTIVATE 0" goes to heardByMain, while any
      // KEYDOWN line, whichever window heard it, goes to keys.
      if (line.rfind("M ", 0) == 0 && line.find("KEYDOWN") == std::string::npos) heardByMain.push_back(line);
      if (line.find("KEYDOWN") != std::string::npos) keys.push_back(line);
    }
    // Comparing the whole list also catches a key heard twice or by both windows.
    EXPECT_EQ(keys, std::vector<std::string>{c.clickedBack ? "M KEYDOWN 122" : "V KEYDOWN 122"}) << c.name;
    // The main window loses activation and focus once and does not get them back in between. After
    // a click it rightly regains them, so that case is left out.
    if (!c.clickedBack) EXPECT_EQ(heardByMain, (std::vector<std::string>{"M ACTIVATE 0", "M KILLFOCUS"})) << c.name;
    DestroyWindow(other);
    DestroyWindow(main);
    // Clears out what the destruction set going, so that the next case does not begin with
    // leftover events.
    ScreenSettle();
  }
}
