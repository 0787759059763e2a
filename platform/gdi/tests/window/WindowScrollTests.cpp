// ScrollWindowEx over a window's surface: the pixels move by the amount in
// either direction, inside the scroll and clip rectangles only; the strip
// they uncover is handed back as the update rectangle and region (an
// L-shaped one for a diagonal move); SW_SCROLLCHILDREN moves the children.
// (Windows not on the screen keep no update region: the GUI tests see the
// strip invalidated.)
#include <gtest/gtest.h>

#include <vector>

#include "GdiTestTools.h"
#include "gdi/WinGdi.h"
#include "gdi/WindowPaint.h"
#include "testsupport/TestWindow.h"
#include "ui/WinUser.h"

namespace {

constexpr int kWindowScrollSize = 40;

// Each row of the surface gets its own colour: its row number in red.
void WindowScrollTestsPaintRows(HWND hwnd) {
  HDC dc = GetDC(hwnd);
  for (int y = 0; y < kWindowScrollSize; ++y) {
    HBRUSH brush = CreateSolidBrush(RGB(y * 5, 0, 200));
    const RECT row{0, y, kWindowScrollSize, y + 1};
    FillRect(dc, &row, brush);
    DeleteObject(brush);
  }
  ReleaseDC(hwnd, dc);
}

// The red of every row in column x, read back through the window's DC.
std::vector<int> WindowScrollTestsColumn(HWND hwnd, int x) {
  HDC dc = GetDC(hwnd);
  HDC copy = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(copy, kWindowScrollSize, kWindowScrollSize);
  HGDIOBJ old = SelectObject(copy, bitmap);
  BitBlt(copy, 0, 0, kWindowScrollSize, kWindowScrollSize, dc, 0, 0, SRCCOPY);
  const std::vector<uint32_t> pixels = gditest::ReadPixels(copy, bitmap, kWindowScrollSize, kWindowScrollSize);
  SelectObject(copy, old);
  DeleteObject(bitmap);
  DeleteDC(copy);
  ReleaseDC(hwnd, dc);
  std::vector<int> reds;
  for (int y = 0; y < kWindowScrollSize; ++y) reds.push_back(static_cast<int>((pixels[y * kWindowScrollSize + x] >> 16) & 0xFF));
  return reds;
}

}  // namespace

TEST(WindowScroll, PixelsMoveAndTheUncoveredStripIsTheUpdateArea) {
  struct Case {
    int dx, dy;
    int kind;
    RECT update;
    // The row whose pixels land at row 20 of column 20 (-1: not looked at).
    int sourceRow;
  };
  const Case cases[] = {
      {0, -10, SIMPLEREGION, RECT{0, 30, 40, 40}, 30},
      {0, 7, SIMPLEREGION, RECT{0, 0, 40, 7}, 13},
      {5, 0, SIMPLEREGION, RECT{0, 0, 5, 40}, 20},
      {-4, 6, COMPLEXREGION, RECT{0, 0, 40, 40}, 14},
      {0, 0, NULLREGION, RECT{0, 0, 0, 0}, 20},
  };
  for (const Case& c : cases) {
    HWND hwnd = testsupport::MakeTestWindow(0, 0, kWindowScrollSize, kWindowScrollSize);
    ASSERT_TRUE(hwnd);
    WindowScrollTestsPaintRows(hwnd);
    ValidateRect(hwnd, nullptr);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    RECT update{-1, -1, -1, -1};
    EXPECT_EQ(ScrollWindowEx(hwnd, c.dx, c.dy, nullptr, nullptr, region, &update, SW_INVALIDATE), c.kind)
        << c.dx << "," << c.dy;
    EXPECT_TRUE(EqualRect(&update, &c.update)) << c.dx << "," << c.dy << ": " << update.left << "," << update.top
                                               << "," << update.right << "," << update.bottom;
    RECT box{};
    EXPECT_EQ(GetRgnBox(region, &box), c.kind) << c.dx << "," << c.dy;
    EXPECT_TRUE(EqualRect(&box, &c.update)) << c.dx << "," << c.dy;
    EXPECT_EQ(WindowScrollTestsColumn(hwnd, 20)[20], c.sourceRow * 5) << c.dx << "," << c.dy;
    DeleteObject(region);
    DestroyWindow(hwnd);
  }
}

TEST(WindowScroll, OnlyTheScrollRectangleMovesAndOnlyInsideTheClip) {
  HWND hwnd = testsupport::MakeTestWindow(0, 0, kWindowScrollSize, kWindowScrollSize);
  ASSERT_TRUE(hwnd);
  WindowScrollTestsPaintRows(hwnd);
  // Rows 10..30 scroll up by 5, written only inside rows 0..25.
  const RECT scroll{0, 10, kWindowScrollSize, 30}, clip{0, 0, kWindowScrollSize, 25};
  RECT update{};
  EXPECT_EQ(ScrollWindowEx(hwnd, 0, -5, &scroll, &clip, nullptr, &update, SW_INVALIDATE), NULLREGION);
  const std::vector<int> reds = WindowScrollTestsColumn(hwnd, 3);
  EXPECT_EQ(reds[4], 4 * 5);    // beyond where the rectangle lands: untouched
  EXPECT_EQ(reds[5], 10 * 5);   // the rectangle's first row lands above it, inside the clip
  EXPECT_EQ(reds[24], 29 * 5);  // the last row inside the clip
  EXPECT_EQ(reds[27], 27 * 5);  // beyond the clip: untouched
  // What the scroll rectangle uncovers lies beyond the clip: nothing to paint.
  EXPECT_TRUE(IsRectEmpty(&update));
  DestroyWindow(hwnd);
}

TEST(WindowScroll, ScrollChildrenMovesEveryChild) {
  HWND parent = testsupport::MakeTestWindow(0, 0, 100, 100);
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"WindowScrollTestsChild";
  static const ATOM atom = RegisterClassW(&wc);  // once per process, also when tests repeat
  HWND child = CreateWindowExW(0, MAKEINTATOM(atom), u"", WS_CHILD | WS_VISIBLE, 10, 20, 30, 30, parent, nullptr,
                               nullptr, nullptr);
  ASSERT_TRUE(parent && child);
  ScrollWindowEx(parent, 4, -15, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN);
  RECT at{};
  GetWindowRect(child, &at);
  RECT outer{};
  GetWindowRect(parent, &outer);
  EXPECT_EQ(at.left - outer.left, 14);
  EXPECT_EQ(at.top - outer.top, 5);
  // Without the flag they stay.
  ScrollWindowEx(parent, 4, 4, nullptr, nullptr, nullptr, nullptr, 0);
  GetWindowRect(child, &at);
  EXPECT_EQ(at.left - outer.left, 14);
  DestroyWindow(parent);
}
