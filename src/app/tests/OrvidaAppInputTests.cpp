// The application object's pre-translation in this process, over windows
// of the test's: the vertical wheel goes to the window under the cursor
// with its parameters and counts as handled; over its own window, or over
// no window, the wheel and other input take the framework's way.
#include <gtest/gtest.h>

#include <vector>

#include "src/app/application/OrvidaApp.h"
#include "testsupport/TestWindow.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"

namespace {

struct InputTestsWheel {
  HWND window;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<InputTestsWheel> g_inputTestsWheels;

LRESULT CALLBACK InputTestsProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MOUSEWHEEL) g_inputTestsWheels.push_back({hwnd, wParam, lParam});
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

LPARAM InputTestsPoint(int x, int y) { return static_cast<LPARAM>((static_cast<DWORD>(y) << 16) | static_cast<WORD>(x)); }

}  // namespace

TEST(OrvidaAppInput, TheWheelGoesToTheWindowUnderTheCursor) {
  COrvidaApp app;
  HWND left = testsupport::MakeTestWindow(0, 0, 100, 100, nullptr, InputTestsProc, WS_POPUP | WS_VISIBLE);
  HWND right = testsupport::MakeTestWindow(200, 0, 100, 100, nullptr, InputTestsProc, WS_POPUP | WS_VISIBLE);
  ASSERT_TRUE(left && right);
  const WPARAM wheel = static_cast<WPARAM>(static_cast<DWORD>(static_cast<WORD>(-120)) << 16);
  struct Case {
    const char* what;
    UINT message;
    LPARAM point;
    BOOL handled;
    std::vector<HWND> reached;
  };
  const Case cases[] = {
      {"the wheel over the other window", WM_MOUSEWHEEL, InputTestsPoint(250, 50), TRUE, {right}},
      {"the wheel over its own window", WM_MOUSEWHEEL, InputTestsPoint(50, 50), FALSE, {}},
      {"the wheel over no window", WM_MOUSEWHEEL, InputTestsPoint(150, 50), FALSE, {}},
      {"the horizontal wheel over the other window", WM_MOUSEHWHEEL, InputTestsPoint(250, 50), FALSE, {}},
  };
  for (const Case& c : cases) {
    g_inputTestsWheels.clear();
    MSG msg{};
    msg.hwnd = left;
    msg.message = c.message;
    msg.wParam = wheel;
    msg.lParam = c.point;
    EXPECT_EQ(app.PreTranslateMessage(&msg), c.handled) << c.what;
    std::vector<HWND> reached;
    for (const InputTestsWheel& w : g_inputTestsWheels) {
      reached.push_back(w.window);
      EXPECT_EQ(w.wParam, wheel) << c.what;
      EXPECT_EQ(w.lParam, c.point) << c.what;
    }
    EXPECT_EQ(reached, c.reached) << c.what;
  }
  DestroyWindow(left);
  DestroyWindow(right);
}
