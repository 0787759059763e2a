// The GUI on Qt's offscreen platform, each against bare Qt in the same run
// (ui/QtGuiAnchor.h): full-window paints per second of a 1920 x 1080 window
// that draws itself (a fill and a blit through the drawing layer in its
// WM_PAINT, then shown by its widget from the window's surface) against a
// bare QWidget painting a ready QImage of the same size (goal: at least 0.8
// of the bare rate); and the time from PostMessageW on a worker to the
// handler on the GUI thread against a queued Qt call (goal: at most twice).
// A whole-process program: it prints its measures and ratios.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "gdi/WindowPaint.h"
#include "BenchGui.h"
#include "ui/Gui.h"
#include "ui/QtGuiAnchor.h"
#include "ui/WinUser.h"

namespace {

using UiBenchClock = std::chrono::steady_clock;
constexpr int kUiBenchWidth = 1920;
constexpr int kUiBenchHeight = 1080;
constexpr double kUiBenchSeconds = 3.0;
constexpr int kUiBenchCalls = 5000;
constexpr UINT kUiBenchPost = WM_APP + 1;

HDC g_uiBenchPicture = nullptr;
HBRUSH g_uiBenchBrush = nullptr;
// False: WM_PAINT draws nothing, so only the window layer's way to the
// screen is measured.
bool g_uiBenchDraws = true;

LRESULT CALLBACK UiBenchPaintProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcW(hwnd, message, wParam, lParam);
  PAINTSTRUCT ps{};
  HDC hdc = BeginPaint(hwnd, &ps);
  if (g_uiBenchDraws) {
    FillRect(hdc, &ps.rcPaint, g_uiBenchBrush);
    BitBlt(hdc, 0, 0, kUiBenchWidth, kUiBenchHeight / 2, g_uiBenchPicture, 0, 0, SRCCOPY);
  }
  EndPaint(hwnd, &ps);
  return 0;
}

double UiBenchWindowPaintsPerSecond() {
  g_uiBenchBrush = CreateSolidBrush(RGB(0, 128, 128));
  g_uiBenchPicture = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(g_uiBenchPicture, kUiBenchWidth, kUiBenchHeight / 2);
  HGDIOBJ old = SelectObject(g_uiBenchPicture, bitmap);
  WNDCLASSW wc{};
  wc.lpfnWndProc = &UiBenchPaintProc;
  wc.lpszClassName = u"OrvUiBenchPaint";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(0, u"OrvUiBenchPaint", u"", WS_POPUP | WS_VISIBLE, 0, 0, kUiBenchWidth, kUiBenchHeight,
                              nullptr, nullptr, nullptr, nullptr);
  MSG msg{};
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  const auto start = UiBenchClock::now();
  const auto end = start + std::chrono::duration_cast<UiBenchClock::duration>(std::chrono::duration<double>(kUiBenchSeconds));
  long frames = 0;
  while (UiBenchClock::now() < end) {
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
    ++frames;
  }
  const double elapsed = std::chrono::duration<double>(UiBenchClock::now() - start).count();
  DestroyWindow(hwnd);
  SelectObject(g_uiBenchPicture, old);
  DeleteObject(bitmap);
  DeleteDC(g_uiBenchPicture);
  DeleteObject(g_uiBenchBrush);
  return frames / elapsed;
}

struct UiBenchLatency {
  std::mutex lock;
  std::condition_variable changed;
  int done = 0;
  std::vector<double> micros;
};
UiBenchLatency* g_uiBenchLatency = nullptr;

LRESULT CALLBACK UiBenchPostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kUiBenchPost) return DefWindowProcW(hwnd, message, wParam, lParam);
  const auto sent = UiBenchClock::time_point(UiBenchClock::duration(static_cast<UiBenchClock::rep>(lParam)));
  UiBenchLatency& l = *g_uiBenchLatency;
  l.micros.push_back(std::chrono::duration<double, std::micro>(UiBenchClock::now() - sent).count());
  std::lock_guard<std::mutex> guard(l.lock);
  ++l.done;
  l.changed.notify_all();
  return 0;
}

double UiBenchPostMicros() {
  UiBenchLatency latency;
  g_uiBenchLatency = &latency;
  WNDCLASSW wc{};
  wc.lpfnWndProc = &UiBenchPostProc;
  wc.lpszClassName = u"OrvUiBenchPost";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(0, u"OrvUiBenchPost", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  const DWORD gui = GetCurrentThreadId();
  std::thread worker([&] {
    for (int i = 0; i < kUiBenchCalls; ++i) {
      PostMessageW(hwnd, kUiBenchPost, 0, static_cast<LPARAM>(UiBenchClock::now().time_since_epoch().count()));
      std::unique_lock<std::mutex> lk(latency.lock);
      latency.changed.wait(lk, [&] { return latency.done > i; });
    }
    PostThreadMessageW(gui, WM_QUIT, 0, 0);
  });
  MSG msg{};
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  worker.join();
  DestroyWindow(hwnd);
  std::sort(latency.micros.begin(), latency.micros.end());
  return latency.micros[latency.micros.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  const double ours = UiBenchWindowPaintsPerSecond();
  g_uiBenchDraws = false;
  const double shownOnly = UiBenchWindowPaintsPerSecond();
  const double bare = plat::ui::AnchorWidgetPaintsPerSecond(kUiBenchWidth, kUiBenchHeight, kUiBenchSeconds);
  std::printf("full paints of a %dx%d window: %.1f/s self-drawn (fill and blit, shown from its surface), "
              "%.1f/s bare QWidget with a ready QImage: %.2f of the bare rate (goal: at least 0.80)\n",
              kUiBenchWidth, kUiBenchHeight, ours, bare, ours / bare);
  std::printf("the same window drawing nothing in WM_PAINT (the window layer's way to the screen only): "
              "%.1f/s, %.2f of the bare rate\n",
              shownOnly, shownOnly / bare);
  const double post = UiBenchPostMicros();
  const double queued = plat::ui::AnchorQueuedCallMicros(kUiBenchCalls);
  std::printf("worker to GUI thread, median of %d: PostMessageW %.1f us, queued Qt call %.1f us: %.2fx "
              "(goal: at most 2)\n",
              kUiBenchCalls, post, queued, post / queued);
  plat::ui::StopGui();
  return 0;
}
