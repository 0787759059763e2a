// Qt's mouse events as Windows' mouse messages, on the offscreen platform:
// one table of pointer sequences over two windows (A at (100, 100), B at
// (400, 100), both of a class with double clicks) and the exact messages
// they hear through the thread's loop: WM_SETCURSOR before each mouse
// message, the key flags and client coordinates, double clicks by Windows'
// time and rectangle, the wheels in screen coordinates and WHEEL_DELTA
// steps, the X buttons, the right button's WM_CONTEXTMENU and Shift+F10's,
// WM_MOUSEACTIVATE in a window that is not active, and WM_MOUSELEAVE after
// TrackMouseEvent. Then capture: moves outside the window still come to it
// (without WM_SETCURSOR), as the widget's mouse grab; and SetCursor with each
// standard cursor gives the widget under the pointer its Qt shape.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "qt/GuiProcess.h"
#include "qt/GuiTesting.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"

using uiqttest::GuiProcess;
using plat::ui::MouseEventForTesting;

namespace {

// QEvent's types and Qt's buttons.
constexpr int kQtPress = 2, kQtRelease = 3, kQtDoubleClick = 4, kQtMove = 5;
constexpr unsigned kQtLeft = 0x01, kQtRight = 0x02, kQtBack = 0x08;

std::vector<std::string> g_mouseEventsLog;
std::map<HWND, std::string> g_mouseEventsNames;

std::string MouseEventsName(UINT message) {
  static const std::map<UINT, std::string> names = {
      {WM_MOUSEMOVE, "MOUSEMOVE"},         {WM_LBUTTONDOWN, "LBUTTONDOWN"}, {WM_LBUTTONUP, "LBUTTONUP"},
      {WM_LBUTTONDBLCLK, "LBUTTONDBLCLK"}, {WM_RBUTTONDOWN, "RBUTTONDOWN"}, {WM_RBUTTONUP, "RBUTTONUP"},
      {WM_XBUTTONDOWN, "XBUTTONDOWN"},     {WM_XBUTTONUP, "XBUTTONUP"},     {WM_MOUSEWHEEL, "MOUSEWHEEL"},
      {WM_MOUSEHWHEEL, "MOUSEHWHEEL"},
  };
  auto it = names.find(message);
  return it == names.end() ? std::string() : it->second;
}

std::string MouseEventsHex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

std::string MouseEventsAt(LPARAM lParam) {
  return "(" + std::to_string(GET_X_LPARAM(lParam)) + "," + std::to_string(GET_Y_LPARAM(lParam)) + ")";
}

// Whether a window takes the capture on the left button's press and lets
// it go on its release, as a splitter or a drag does.
bool g_mouseEventsCaptureOnPress = false;

LRESULT CALLBACK MouseEventsProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_mouseEventsCaptureOnPress && message == WM_LBUTTONDOWN) SetCapture(hwnd);
  if (g_mouseEventsCaptureOnPress && message == WM_LBUTTONUP && GetCapture() == hwnd) ReleaseCapture();
  const std::string who = g_mouseEventsNames.count(hwnd) ? g_mouseEventsNames[hwnd] + " " : "? ";
  const std::string name = MouseEventsName(message);
  if (!name.empty())
    g_mouseEventsLog.push_back(who + name + " " + MouseEventsHex(static_cast<unsigned>(wParam)) + " " +
                               MouseEventsAt(lParam));
  else if (message == WM_SETCURSOR)
    g_mouseEventsLog.push_back(who + "SETCURSOR " + MouseEventsHex(HIWORD(lParam)));
  else if (message == WM_MOUSEACTIVATE)
    g_mouseEventsLog.push_back(who + "MOUSEACTIVATE " + MouseEventsHex(HIWORD(lParam)));
  else if (message == WM_CONTEXTMENU)
    g_mouseEventsLog.push_back(who + "CONTEXTMENU " + MouseEventsAt(lParam));
  else if (message == WM_MOUSELEAVE)
    g_mouseEventsLog.push_back(who + "MOUSELEAVE");
  else if (message == WM_CAPTURECHANGED)
    g_mouseEventsLog.push_back(who + "CAPTURECHANGED");
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND MouseEventsWindow(const char* name, int x) {
  static const ATOM atom = [] {
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &MouseEventsProc;
    wc.lpszClassName = u"MouseEventsTests";
    return RegisterClassW(&wc);
  }();
  if (!atom) return nullptr;
  HWND hwnd = CreateWindowExW(0, u"MouseEventsTests", u"", WS_POPUP | WS_VISIBLE, x, 100, 200, 100, nullptr, nullptr,
                              nullptr, nullptr);
  if (hwnd) g_mouseEventsNames[hwnd] = name;
  return hwnd;
}

void MouseEventsPump() {
  MSG msg{};
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// One step of a case: a mouse event to a window's widget, a wheel, a
// leave, or a call of the program's.
struct MouseEventsStep {
  HWND* to;
  MouseEventForTesting mouse;
  enum Kind { kMouse, kWheel, kLeave, kTrack, kActivateOther } kind = kMouse;
  int angleX = 0, angleY = 0;
};

MouseEventsStep Mouse(HWND* to, int type, unsigned button, unsigned buttons, int x, int y, unsigned long time) {
  return MouseEventsStep{to, MouseEventForTesting{type, button, buttons, POINT{x, y}, time}};
}
MouseEventsStep Wheel(HWND* to, int x, int y, int angleX, int angleY) {
  MouseEventsStep step{to, MouseEventForTesting{kQtMove, 0, 0, POINT{x, y}, 0}, MouseEventsStep::kWheel};
  step.angleX = angleX;
  step.angleY = angleY;
  return step;
}
MouseEventsStep Call(HWND* to, MouseEventsStep::Kind kind) { return MouseEventsStep{to, {}, kind}; }

void MouseEventsRun(const MouseEventsStep& step, HWND other) {
  switch (step.kind) {
    case MouseEventsStep::kMouse: ASSERT_TRUE(plat::ui::SendMouseEventForTesting(*step.to, step.mouse)); break;
    case MouseEventsStep::kWheel:
      ASSERT_TRUE(plat::ui::SendWheelEventForTesting(*step.to, step.mouse.screen, step.angleX, step.angleY));
      break;
    case MouseEventsStep::kLeave: ASSERT_TRUE(plat::ui::SendLeaveEventForTesting(*step.to)); break;
    case MouseEventsStep::kTrack: {
      TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, *step.to, 0};
      ASSERT_TRUE(TrackMouseEvent(&track));
      break;
    }
    case MouseEventsStep::kActivateOther: SetForegroundWindow(other); break;
  }
}

struct MouseEventsCase {
  const char* name;
  std::vector<MouseEventsStep> steps;
  std::vector<std::string> expected;
};

}  // namespace

TEST_F(GuiProcess, MouseEventsBecomeWindowsMouseMessages) {
  if (!StartGuiProcess()) return;
  static HWND a = MouseEventsWindow("A", 100);
  static HWND b = MouseEventsWindow("B", 400);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  SetForegroundWindow(a);
  MouseEventsPump();
  const MouseEventsCase cases[] = {
      {"a move",
       {Mouse(&a, kQtMove, 0, 0, 110, 120, 100)},
       {"A SETCURSOR 0200", "A MOUSEMOVE 0000 (10,20)"}},
      {"a click",
       {Mouse(&a, kQtPress, kQtLeft, kQtLeft, 110, 120, 1000), Mouse(&a, kQtRelease, kQtLeft, 0, 110, 120, 1050)},
       {"A SETCURSOR 0201", "A LBUTTONDOWN 0001 (10,20)", "A SETCURSOR 0202", "A LBUTTONUP 0000 (10,20)"}},
      {"a double click within the time and rectangle",
       {Mouse(&a, kQtPress, kQtLeft, kQtLeft, 110, 120, 2000), Mouse(&a, kQtRelease, kQtLeft, 0, 110, 120, 2050),
        Mouse(&a, kQtDoubleClick, kQtLeft, kQtLeft, 111, 121, 2400), Mouse(&a, kQtRelease, kQtLeft, 0, 111, 121, 2450)},
       {"A SETCURSOR 0201", "A LBUTTONDOWN 0001 (10,20)", "A SETCURSOR 0202", "A LBUTTONUP 0000 (10,20)",
        "A SETCURSOR 0203", "A LBUTTONDBLCLK 0001 (11,21)", "A SETCURSOR 0202", "A LBUTTONUP 0000 (11,21)"}},
      {"presses too far apart in time or place are two presses",
       {Mouse(&a, kQtPress, kQtLeft, kQtLeft, 110, 120, 5000), Mouse(&a, kQtRelease, kQtLeft, 0, 110, 120, 5010),
        Mouse(&a, kQtDoubleClick, kQtLeft, kQtLeft, 110, 120, 5600),
        Mouse(&a, kQtRelease, kQtLeft, 0, 110, 120, 5610),
        Mouse(&a, kQtDoubleClick, kQtLeft, kQtLeft, 113, 120, 5700),
        Mouse(&a, kQtRelease, kQtLeft, 0, 113, 120, 5710)},
       {"A SETCURSOR 0201", "A LBUTTONDOWN 0001 (10,20)", "A SETCURSOR 0202", "A LBUTTONUP 0000 (10,20)",
        "A SETCURSOR 0201", "A LBUTTONDOWN 0001 (10,20)", "A SETCURSOR 0202", "A LBUTTONUP 0000 (10,20)",
        "A SETCURSOR 0201", "A LBUTTONDOWN 0001 (13,20)", "A SETCURSOR 0202", "A LBUTTONUP 0000 (13,20)"}},
      {"a right click asks for the context menu at the screen point",
       {Mouse(&a, kQtPress, kQtRight, kQtRight, 150, 160, 8000), Mouse(&a, kQtRelease, kQtRight, 0, 150, 160, 8050)},
       {"A SETCURSOR 0204", "A RBUTTONDOWN 0002 (50,60)", "A SETCURSOR 0205", "A RBUTTONUP 0000 (50,60)",
        "A CONTEXTMENU (150,160)"}},
      {"the first X button",
       {Mouse(&a, kQtPress, kQtBack, kQtBack, 110, 120, 9000), Mouse(&a, kQtRelease, kQtBack, 0, 110, 120, 9050)},
       {"A SETCURSOR 020B", "A XBUTTONDOWN 10020 (10,20)", "A SETCURSOR 020C", "A XBUTTONUP 10000 (10,20)"}},
      {"the wheels, in screen coordinates",
       {Wheel(&a, 110, 120, 0, 240), Wheel(&a, 110, 120, 120, 0)},
       {"A MOUSEWHEEL F00000 (110,120)", "A MOUSEHWHEEL FF880000 (110,120)"}},
      {"a tracked window hears the pointer leave once",
       {Mouse(&a, kQtMove, 0, 0, 110, 120, 10000), Call(&a, MouseEventsStep::kTrack), Call(&a, MouseEventsStep::kLeave),
        Call(&a, MouseEventsStep::kLeave)},
       {"A SETCURSOR 0200", "A MOUSEMOVE 0000 (10,20)", "A MOUSELEAVE"}},
      {"moving onto another window leaves the tracked one",
       {Mouse(&a, kQtMove, 0, 0, 110, 120, 11000), Call(&a, MouseEventsStep::kTrack),
        Mouse(&b, kQtMove, 0, 0, 410, 120, 11010)},
       {"A SETCURSOR 0200", "A MOUSEMOVE 0000 (10,20)", "A MOUSELEAVE", "B SETCURSOR 0200",
        "B MOUSEMOVE 0000 (10,20)"}},
      {"tracking a window the pointer is not over leaves at once",
       {Call(&a, MouseEventsStep::kTrack)},
       {"A MOUSELEAVE"}},
      {"a press in a window that is not active activates it first",
       {Call(&a, MouseEventsStep::kActivateOther), Mouse(&a, kQtPress, kQtLeft, kQtLeft, 110, 120, 20000),
        Mouse(&a, kQtRelease, kQtLeft, 0, 110, 120, 20010)},
       {"A MOUSEACTIVATE 0201", "A SETCURSOR 0201", "A LBUTTONDOWN 0001 (10,20)", "A SETCURSOR 0202",
        "A LBUTTONUP 0000 (10,20)"}},
  };
  for (const MouseEventsCase& c : cases) {
    for (const MouseEventsStep& step : c.steps) MouseEventsRun(step, b);
    g_mouseEventsLog.clear();
    // Activation's own messages are no part of the case.
    MouseEventsPump();
    std::vector<std::string> log;
    for (const std::string& entry : g_mouseEventsLog)
      if (entry.find("CAPTURECHANGED") == std::string::npos) log.push_back(entry);
    EXPECT_EQ(log, c.expected) << c.name;
  }
  EXPECT_EQ(GetActiveWindow(), a);
}

TEST_F(GuiProcess, ShiftF10AndTheMenuKeyAskForTheContextMenuAtTheKeyboard) {
  if (!StartGuiProcess()) return;
  HWND a = MouseEventsWindow("A", 100);
  ASSERT_NE(a, nullptr);
  const plat::ui::KeyEventForTesting keys[] = {
      {true, 0x01000020, 0, 50, u"", false},             // Shift
      {true, 0x01000039, 0x02000000, 76, u"", false},     // F10
      {false, 0x01000039, 0x02000000, 76, u"", false},
      {false, 0x01000020, 0x02000000, 50, u"", false},
      {true, 0x01000055, 0, 135, u"", false},             // the menu key
      {false, 0x01000055, 0, 135, u"", false},
  };
  for (const auto& key : keys) ASSERT_TRUE(plat::ui::SendKeyEventForTesting(a, key));
  g_mouseEventsLog.clear();
  MouseEventsPump();
  EXPECT_EQ(g_mouseEventsLog, (std::vector<std::string>{"A CONTEXTMENU (-1,-1)", "A CONTEXTMENU (-1,-1)"}));
}

TEST_F(GuiProcess, UnderCaptureMovesOutsideTheWindowStillComeToIt) {
  if (!StartGuiProcess()) return;
  HWND a = MouseEventsWindow("A", 100);
  HWND b = MouseEventsWindow("B", 400);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SetCapture(a), nullptr);
  EXPECT_TRUE(plat::ui::WidgetGrabsMouseForTesting(a));
  // Over B and above A's left edge: A's client coordinates, negative.
  ASSERT_TRUE(plat::ui::SendMouseEventForTesting(b, MouseEventForTesting{kQtMove, 0, 0, POINT{450, 130}, 1}));
  ASSERT_TRUE(plat::ui::SendMouseEventForTesting(a, MouseEventForTesting{kQtMove, 0, 0, POINT{50, 30}, 2}));
  g_mouseEventsLog.clear();
  MouseEventsPump();
  EXPECT_EQ(g_mouseEventsLog, (std::vector<std::string>{"A MOUSEMOVE 0000 (350,30)", "A MOUSEMOVE 0000 (-50,-70)"}));
  POINT at{};
  ASSERT_TRUE(GetCursorPos(&at));
  EXPECT_EQ(at.x, 50);
  EXPECT_EQ(at.y, 30);
  g_mouseEventsLog.clear();
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_FALSE(plat::ui::WidgetGrabsMouseForTesting(a));
  EXPECT_EQ(g_mouseEventsLog, (std::vector<std::string>{"A CAPTURECHANGED"}));
  ASSERT_TRUE(plat::ui::SendMouseEventForTesting(b, MouseEventForTesting{kQtMove, 0, 0, POINT{450, 130}, 3}));
  g_mouseEventsLog.clear();
  MouseEventsPump();
  EXPECT_EQ(g_mouseEventsLog, (std::vector<std::string>{"B SETCURSOR 0200", "B MOUSEMOVE 0000 (50,30)"}));
}

// The window a button message goes to is the one under the pointer, not
// the widget Qt gave the event: Qt hands moves and the release to the
// widget pressed (its own grab) and a press at a child's point may come to
// the top-level window's widget; a point over no window of ours leaves the
// widget's own window.
TEST_F(GuiProcess, ButtonMessagesGoToTheWindowUnderThePointer) {
  if (!StartGuiProcess()) return;
  static HWND a = MouseEventsWindow("A", 100);
  static HWND b = MouseEventsWindow("B", 400);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  HWND c = CreateWindowExW(0, u"MouseEventsTests", u"", WS_CHILD | WS_VISIBLE, 20, 10, 50, 40, a, nullptr, nullptr,
                           nullptr);
  ASSERT_NE(c, nullptr);
  g_mouseEventsNames[c] = "C";
  MouseEventsPump();
  const MouseEventsCase cases[] = {
      {"held over another window, the moves and the release are its",
       {Mouse(&a, kQtPress, kQtLeft, kQtLeft, 110, 170, 1000), Mouse(&a, kQtMove, 0, kQtLeft, 450, 130, 1010),
        Mouse(&a, kQtRelease, kQtLeft, 0, 460, 140, 1020)},
       {"A LBUTTONDOWN 0001 (10,70)", "B MOUSEMOVE 0001 (50,30)", "B LBUTTONUP 0000 (60,40)"}},
      {"at a child's point, the child's",
       {Mouse(&a, kQtPress, kQtRight, kQtRight, 130, 120, 2000), Mouse(&a, kQtRelease, kQtRight, 0, 130, 120, 2010)},
       {"C RBUTTONDOWN 0002 (10,10)", "C RBUTTONUP 0000 (10,10)"}},
      {"over no window of ours, the widget's own window's",
       {Mouse(&b, kQtPress, kQtRight, kQtRight, 450, 130, 3000), Mouse(&b, kQtRelease, kQtRight, 0, 900, 600, 3010)},
       {"B RBUTTONDOWN 0002 (50,30)", "B RBUTTONUP 0000 (500,500)"}},
  };
  for (const MouseEventsCase& c : cases) {
    for (const MouseEventsStep& step : c.steps) MouseEventsRun(step, b);
    g_mouseEventsLog.clear();
    MouseEventsPump();
    std::vector<std::string> heard;
    for (const std::string& line : g_mouseEventsLog)
      if (line.find("BUTTON") != std::string::npos || line.find("MOUSEMOVE") != std::string::npos) heard.push_back(line);
    EXPECT_EQ(heard, c.expected) << c.name;
  }
}

// A quick drag on a loaded machine: the moves and the release over B are
// queued before A's handler took the press and the capture; as Windows
// routes input when it is taken, they come to A all the same.
TEST_F(GuiProcess, InputQueuedBeforeAPressTookTheCaptureComesToTheCapture) {
  if (!StartGuiProcess()) return;
  HWND a = MouseEventsWindow("A", 100);
  HWND b = MouseEventsWindow("B", 400);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  g_mouseEventsCaptureOnPress = true;
  MouseEventsPump();
  ASSERT_TRUE(plat::ui::SendMouseEventForTesting(a, MouseEventForTesting{kQtPress, kQtLeft, kQtLeft, POINT{150, 130}, 1}));
  ASSERT_TRUE(plat::ui::SendMouseEventForTesting(b, MouseEventForTesting{kQtMove, 0, kQtLeft, POINT{450, 130}, 2}));
  ASSERT_TRUE(plat::ui::SendMouseEventForTesting(b, MouseEventForTesting{kQtRelease, kQtLeft, 0, POINT{460, 140}, 3}));
  g_mouseEventsLog.clear();
  MouseEventsPump();
  g_mouseEventsCaptureOnPress = false;
  std::vector<std::string> heard;
  for (const std::string& line : g_mouseEventsLog)
    if (line.find("BUTTON") != std::string::npos || line.find("MOUSEMOVE") != std::string::npos) heard.push_back(line);
  EXPECT_EQ(heard, (std::vector<std::string>{"A LBUTTONDOWN 0001 (50,30)", "A MOUSEMOVE 0001 (350,30)",
                                             "A LBUTTONUP 0000 (360,40)"}));
  EXPECT_EQ(GetCapture(), nullptr);
  // Without a capture the next move is B's again.
  ASSERT_TRUE(plat::ui::SendMouseEventForTesting(b, MouseEventForTesting{kQtMove, 0, 0, POINT{450, 130}, 4}));
  g_mouseEventsLog.clear();
  MouseEventsPump();
  EXPECT_EQ(g_mouseEventsLog, (std::vector<std::string>{"B SETCURSOR 0200", "B MOUSEMOVE 0000 (50,30)"}));
}

// A click on the menu bar, its menu's item chosen with the pointer, and the
// next click on the bar at the same place soon after: the press in the
// toolkit's menu stands between the two, which are two presses, as a click
// in another window between them makes them on Windows. A menu closed by
// its key leaves a double click as it was.
TEST_F(GuiProcess, APressInAToolkitMenuBetweenTwoPressesMakesThemNoDoubleClick) {
  if (!StartGuiProcess()) return;
  HWND a = MouseEventsWindow("A", 100);
  ASSERT_NE(a, nullptr);
  SetForegroundWindow(a);
  HMENU menu = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 7, u"Item"));
  const auto click = [&](unsigned long time) {
    ASSERT_TRUE(plat::ui::SendMouseEventForTesting(a, MouseEventForTesting{kQtPress, kQtLeft, kQtLeft, POINT{110, 120}, time}));
    ASSERT_TRUE(plat::ui::SendMouseEventForTesting(a, MouseEventForTesting{kQtRelease, kQtLeft, 0, POINT{110, 120}, time + 10}));
  };
  const auto presses = [] {
    std::vector<std::string> heard;
    for (const std::string& line : g_mouseEventsLog)
      if (line.find("BUTTON") != std::string::npos) heard.push_back(line);
    return heard;
  };
  click(1000);
  MouseEventsPump();
  plat::ui::ClickPopupMenuItemForTesting(0, 1100);
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 50, 50, 0, a, nullptr), 7) << "the item clicked is chosen";
  g_mouseEventsLog.clear();
  click(1300);
  MouseEventsPump();
  EXPECT_EQ(presses(), (std::vector<std::string>{"A LBUTTONDOWN 0001 (10,20)", "A LBUTTONUP 0000 (10,20)"}));

  click(5000);
  MouseEventsPump();
  // Escape (Qt's key code, X11's key code).
  plat::ui::SendKeyEventsIntoPopupMenuForTesting({{true, 0x01000000, 0, 9, u"\x1b"}});
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 50, 50, 0, a, nullptr), 0) << "Escape closes it";
  g_mouseEventsLog.clear();
  click(5300);
  MouseEventsPump();
  EXPECT_EQ(presses(), (std::vector<std::string>{"A LBUTTONDBLCLK 0001 (10,20)", "A LBUTTONUP 0000 (10,20)"}));
  DestroyMenu(menu);
  DestroyWindow(a);
}

TEST_F(GuiProcess, SetCursorGivesTheWidgetUnderThePointerEachStandardShape) {
  if (!StartGuiProcess()) return;
  HWND a = MouseEventsWindow("A", 100);
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(plat::ui::SendMouseEventForTesting(a, MouseEventForTesting{kQtMove, 0, 0, POINT{110, 120}, 1}));
  MouseEventsPump();
  // Qt::CursorShape's numbers.
  const struct {
    LPCWSTR id;
    const char* name;
    int shape;
  } cases[] = {
      {IDC_HAND, "IDC_HAND", 13},       {IDC_IBEAM, "IDC_IBEAM", 4},       {IDC_WAIT, "IDC_WAIT", 3},
      {IDC_CROSS, "IDC_CROSS", 2},      {IDC_SIZEALL, "IDC_SIZEALL", 9},   {IDC_SIZEWE, "IDC_SIZEWE", 6},
      {IDC_SIZENS, "IDC_SIZENS", 5},    {IDC_SIZENESW, "IDC_SIZENESW", 7}, {IDC_SIZENWSE, "IDC_SIZENWSE", 8},
      {IDC_NO, "IDC_NO", 14},           {IDC_ARROW, "IDC_ARROW", 0},
  };
  for (const auto& c : cases) {
    HCURSOR cursor = LoadCursorW(nullptr, c.id);
    ASSERT_NE(cursor, nullptr) << c.name;
    EXPECT_EQ(LoadCursorW(nullptr, c.id), cursor) << c.name;
    SetCursor(cursor);
    EXPECT_EQ(GetCursor(), cursor) << c.name;
    EXPECT_EQ(plat::ui::WidgetCursorShapeForTesting(a), c.shape) << c.name;
  }
}
