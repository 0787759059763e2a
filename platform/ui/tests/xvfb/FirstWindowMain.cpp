// A first window on a real display server, run by the test command under
// orvida_under_xvfb: the GUI starts on Qt's xcb platform, a top-level window opens and
// paints itself, its pixels are read back from the X server (Qt's screen
// grab), it is resized and hears WM_SIZE, and WM_CLOSE closes it. Prints
// each step; exits 0 when all held, 1 (naming the step) otherwise.
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "qt/GuiTesting.h"
#include "testsupport/OffscreenGui.h"
#include "xvfb/GuiLoopUntil.h"
#include "ui/Gui.h"
#include "ui/WinUser.h"
#include "gdi/WindowPaint.h"

namespace {

int g_firstWindowPaints = 0;
int g_firstWindowSizeX = 0, g_firstWindowSizeY = 0;
bool g_firstWindowDestroyed = false;

LRESULT CALLBACK FirstWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC hdc = BeginPaint(hwnd, &ps);
      RECT client{};
      GetClientRect(hwnd, &client);
      HBRUSH brush = CreateSolidBrush(RGB(0, 160, 80));
      FillRect(hdc, &client, brush);
      DeleteObject(brush);
      EndPaint(hwnd, &ps);
      ++g_firstWindowPaints;
      return 0;
    }
    case WM_SIZE:
      g_firstWindowSizeX = static_cast<int>(lParam & 0xFFFF);
      g_firstWindowSizeY = static_cast<int>((lParam >> 16) & 0xFFFF);
      return 0;
    case WM_DESTROY:
      g_firstWindowDestroyed = true;
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

int FirstWindowFail(const char* step) {
  std::fprintf(stderr, "first window: FAILED at %s\n", step);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  if (!testsupport::StartTimedGui(std::vector<std::string>(argv, argv + argc)))
    return FirstWindowFail("the GUI's start");
  if (plat::ui::PlatformNameForTesting() != "xcb") return FirstWindowFail("the xcb platform");
  std::printf("first window: the GUI runs on %s\n", plat::ui::PlatformNameForTesting().c_str());
  WNDCLASSW wc{};
  wc.lpfnWndProc = &FirstWindowProc;
  wc.lpszClassName = u"OrvFirstWindow";
  if (!RegisterClassW(&wc)) return FirstWindowFail("the window class");
  HWND hwnd = CreateWindowExW(0, u"OrvFirstWindow", u"Orvida", WS_CAPTION | WS_THICKFRAME | WS_VISIBLE, 40, 30, 200,
                              150, nullptr, nullptr, nullptr, nullptr);
  if (!hwnd) return FirstWindowFail("the window's creation");

  // Painted, and the X server shows the window's colour where the window is.
  const auto shownOnServer = [&] {
    if (g_firstWindowPaints == 0) return false;
    RECT rect{};
    GetWindowRect(hwnd, &rect);
    const RECT middle{rect.left + 90, rect.top + 65, rect.left + 110, rect.top + 85};
    const std::vector<uint32_t> pixels = plat::ui::GrabScreenForTesting(middle);
    if (pixels.empty()) return false;
    for (uint32_t p : pixels)
      if ((p & 0xFFFFFF) != 0x00A050) return false;
    return true;
  };
  if (!uiqttest::GuiLoopUntil(shownOnServer)) return FirstWindowFail("the pixels read back from the X server");
  std::printf("first window: painted (%d paints) and read back from the X server\n", g_firstWindowPaints);

  MoveWindow(hwnd, 40, 30, 320, 240, TRUE);
  if (!uiqttest::GuiLoopUntil([] { return g_firstWindowSizeX == 320 && g_firstWindowSizeY == 240; }))
    return FirstWindowFail("WM_SIZE after the resize");
  std::printf("first window: resized, WM_SIZE %dx%d\n", g_firstWindowSizeX, g_firstWindowSizeY);

  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  if (!uiqttest::GuiLoopUntil([] { return g_firstWindowDestroyed; })) return FirstWindowFail("WM_CLOSE");
  if (IsWindow(hwnd)) return FirstWindowFail("the window's destruction");
  std::printf("first window: closed by WM_CLOSE\n");
  plat::ui::StopGui();
  return 0;
}
