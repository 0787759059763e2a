// SendInput from a worker thread: its records reach the GUI thread's
// windows as real input does, in order: a move of nothing as WM_MOUSEMOVE
// where the pointer is, keys to the focus window with what they type, the
// wheel at the pointer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "qt/GuiProcess.h"
#include "qt/GuiTesting.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"

using uiqttest::GuiProcess;

namespace {

std::vector<std::string> g_sendInputLog;

LRESULT CALLBACK SendInputProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const char* name = message == WM_MOUSEMOVE   ? "MOUSEMOVE"
                     : message == WM_KEYDOWN   ? "KEYDOWN"
                     : message == WM_CHAR      ? "CHAR"
                     : message == WM_KEYUP     ? "KEYUP"
                     : message == WM_MOUSEWHEEL ? "MOUSEWHEEL"
                                                : nullptr;
  if (name) {
    char entry[80];
    std::snprintf(entry, sizeof entry, "%s %X %d,%d", name, static_cast<unsigned>(wParam), GET_X_LPARAM(lParam),
                  GET_Y_LPARAM(lParam));
    g_sendInputLog.push_back(entry);
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void SendInputPumpUntil(size_t count) {
  MSG msg{};
  const DWORD start = GetTickCount();
  // The bound only ends a hang; each turn lets Qt's queued calls in.
  while (g_sendInputLog.size() < count && GetTickCount() - start < 10000) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

}  // namespace

TEST_F(GuiProcess, SendInputFromAWorkerArrivesAsRealInput) {
  if (!StartGuiProcess()) return;
  WNDCLASSW wc{};
  wc.lpfnWndProc = &SendInputProc;
  wc.lpszClassName = u"SendInputTests";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND hwnd = CreateWindowExW(0, u"SendInputTests", u"", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  SetFocus(hwnd);
  ASSERT_TRUE(plat::ui::SendMouseEventForTesting(hwnd, plat::ui::MouseEventForTesting{5, 0, 0, POINT{110, 120}, 1}));
  SendInputPumpUntil(1);
  g_sendInputLog.clear();

  UINT sent = 0;
  std::thread worker([&] {
    INPUT records[4] = {};
    records[0].type = INPUT_MOUSE;
    records[0].mi.dwFlags = MOUSEEVENTF_MOVE;
    records[1].type = INPUT_KEYBOARD;
    records[1].ki.wVk = 'B';
    records[2].type = INPUT_KEYBOARD;
    records[2].ki.wVk = 'B';
    records[2].ki.dwFlags = KEYEVENTF_KEYUP;
    records[3].type = INPUT_MOUSE;
    records[3].mi.dwFlags = MOUSEEVENTF_WHEEL;
    records[3].mi.mouseData = static_cast<DWORD>(-WHEEL_DELTA);
    sent = SendInput(4, records, sizeof(INPUT));
  });
  worker.join();
  EXPECT_EQ(sent, 4u);
  SendInputPumpUntil(5);
  // A key message's lParam read as a point: repeat count 1, scan code 0x30
  // (B) and, for the release, its transition bits.
  EXPECT_EQ(g_sendInputLog, (std::vector<std::string>{"MOUSEMOVE 0 10,20", "KEYDOWN 42 1,48", "CHAR 62 1,48",
                                                      "KEYUP 42 1,-16336", "MOUSEWHEEL FF880000 110,120"}));
  DestroyWindow(hwnd);
}
