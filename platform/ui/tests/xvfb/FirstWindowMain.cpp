// A first window on a real display server, run by the test command under
// orvida_under_xvfb: the GUI starts on Qt's xcb platform, a top-level window opens and
// paints itself, its pixels are read back from the X server (Qt's screen
// grab), parts of it repaint one after another (each frame's backing store
// made ready for the next once the loop is idle) and show on the server as
// a whole repaint shows them, it is resized and hears WM_SIZE, and WM_CLOSE
// closes it. Prints each step; exits 0 when all held, 1 (naming the step)
// otherwise.
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <iterator>
#include <cstdint>
#include <string>
#include <vector>

#include "qt/GuiTesting.h"
#include "testsupport/OffscreenGui.h"
#include "xvfb/GuiLoopUntil.h"
#include "ui/Gui.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "gdi/WindowPaint.h"

namespace {

int g_firstWindowPaints = 0;
int g_firstWindowSizeX = 0, g_firstWindowSizeY = 0;
bool g_firstWindowDestroyed = false;

// The window paints four columns across its client area, each in its colour.
constexpr int kFirstWindowColumns = 4;
COLORREF g_firstWindowColumns[kFirstWindowColumns] = {RGB(0, 160, 80), RGB(0, 160, 80), RGB(0, 160, 80),
                                                     RGB(0, 160, 80)};

RECT FirstWindowColumn(HWND hwnd, int column) {
  RECT client{};
  GetClientRect(hwnd, &client);
  const int width = (client.right - client.left) / kFirstWindowColumns;
  return RECT{column * width, 0, column + 1 == kFirstWindowColumns ? client.right : (column + 1) * width,
              client.bottom};
}

LRESULT CALLBACK FirstWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC hdc = BeginPaint(hwnd, &ps);
      for (int column = 0; column < kFirstWindowColumns; ++column) {
        const RECT r = FirstWindowColumn(hwnd, column);
        HBRUSH brush = CreateSolidBrush(g_firstWindowColumns[column]);
        FillRect(hdc, &r, brush);
        DeleteObject(brush);
      }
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

// The window's client area as the X server shows it.
std::vector<uint32_t> FirstWindowOnServer(HWND hwnd) {
  RECT client{};
  GetClientRect(hwnd, &client);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  return plat::ui::GrabScreenForTesting(
      RECT{origin.x, origin.y, origin.x + client.right - client.left, origin.y + client.bottom - client.top});
}

// Whether the server shows each column of the window in its colour.
bool FirstWindowColumnsShown(HWND hwnd) {
  RECT client{};
  GetClientRect(hwnd, &client);
  const std::vector<uint32_t> pixels = FirstWindowOnServer(hwnd);
  const int width = client.right - client.left;
  if (pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(client.bottom - client.top)) return false;
  for (int column = 0; column < kFirstWindowColumns; ++column) {
    const RECT r = FirstWindowColumn(hwnd, column);
    const COLORREF c = g_firstWindowColumns[column];
    const uint32_t want = (uint32_t{GetRValue(c)} << 16) | (uint32_t{GetGValue(c)} << 8) | GetBValue(c);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if ((pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] & 0xFFFFFF) != want)
          return false;
  }
  return true;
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

  // One column after another takes a new colour and repaints alone, drawn
  // at once (UpdateWindow) or at the loop's next paint, as input makes its
  // frames: the server shows each frame whole, and in the end what a repaint
  // of the whole window shows.
  const COLORREF repainted[] = {RGB(200, 40, 40), RGB(40, 40, 200), RGB(220, 200, 0), RGB(200, 40, 40),
                                RGB(0, 160, 80), RGB(40, 40, 200)};
  for (size_t i = 0; i < std::size(repainted); ++i) {
    const int column = static_cast<int>(i) % kFirstWindowColumns;
    g_firstWindowColumns[column] = repainted[i];
    const RECT r = FirstWindowColumn(hwnd, column);
    InvalidateRect(hwnd, &r, FALSE);
    if (i % 2 == 0) UpdateWindow(hwnd);
    if (!uiqttest::GuiLoopUntil([&] { return FirstWindowColumnsShown(hwnd); }))
      return FirstWindowFail("a column repainted alone");
  }
  const std::vector<uint32_t> partly = FirstWindowOnServer(hwnd);
  const int paintsBefore = g_firstWindowPaints;
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  if (!uiqttest::GuiLoopUntil([&] { return g_firstWindowPaints > paintsBefore && FirstWindowColumnsShown(hwnd); }))
    return FirstWindowFail("the whole repaint");
  if (FirstWindowOnServer(hwnd) != partly) return FirstWindowFail("the columns repainted alone against a whole repaint");
  std::printf("first window: columns repainted alone show as a whole repaint does\n");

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
