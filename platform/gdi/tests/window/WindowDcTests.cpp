#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "GdiTestTools.h"
#include "gdi/WinGdi.h"
#include "gdi/WindowPaint.h"
#include "testsupport/TestWindow.h"
#include "ui/WinUser.h"

namespace {

HWND WindowDcTestsMake(int w, int h) { return testsupport::MakeTestWindow(0, 0, w, h); }

// A memory DC with a bitmap of the size selected.
struct WindowDcTestsMemory {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap;
  HGDIOBJ old;
  int width, height;
  WindowDcTestsMemory(int w, int h) : bitmap(CreateCompatibleBitmap(dc, w, h)), width(w), height(h) {
    old = SelectObject(dc, bitmap);
  }
  ~WindowDcTestsMemory() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  void Fill(uint32_t px) { EXPECT_TRUE(gditest::WritePixels(dc, bitmap, width, height, std::vector(width * height, px))); }
  std::vector<uint32_t> Pixels() { return gditest::ReadPixels(dc, bitmap, width, height); }
};

// What a window's DC shows, through a copy into a memory DC.
std::vector<uint32_t> WindowDcTestsRead(HWND hwnd, int w, int h) {
  HDC dc = GetDC(hwnd);
  WindowDcTestsMemory copy(w, h);
  EXPECT_TRUE(BitBlt(copy.dc, 0, 0, w, h, dc, 0, 0, SRCCOPY));
  EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
  return copy.Pixels();
}

constexpr uint32_t kWindowDcTestsRed = gditest::Px(255, 255, 0, 0);

// Draws red over the rectangle through a DC of the window's, given back
// still out.
HDC WindowDcTestsDrawRed(HWND hwnd, int x, int y, int w, int h) {
  WindowDcTestsMemory red(w, h);
  red.Fill(kWindowDcTestsRed);
  HDC dc = GetDC(hwnd);
  EXPECT_TRUE(BitBlt(dc, x, y, w, h, red.dc, 0, 0, SRCCOPY));
  return dc;
}

}  // namespace

TEST(WindowDc, DrawingStaysWithTheWindowAcrossItsDcsAndSizes) {
  HWND hwnd = WindowDcTestsMake(4, 3);
  ASSERT_TRUE(hwnd);
  HDC dc = GetDC(hwnd);
  ASSERT_TRUE(dc);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  WindowDcTestsMemory red(2, 2);
  HBITMAP loose = CreateCompatibleBitmap(red.dc, 1, 1);
  EXPECT_EQ(SelectObject(dc, loose), nullptr);  // a window's DC takes no bitmap
  DeleteObject(loose);
  red.Fill(kWindowDcTestsRed);
  // Clipped to the window's 4 x 3: the pixel at (3, 2) only.
  ASSERT_TRUE(BitBlt(dc, 3, 2, 2, 2, red.dc, 0, 0, SRCCOPY));
  // Another window's handle does not release it.
  HWND other = WindowDcTestsMake(1, 1);
  EXPECT_EQ(ReleaseDC(other, dc), 0);
  EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
  EXPECT_EQ(ReleaseDC(hwnd, dc), 0);

  std::vector<uint32_t> expected(12, 0);
  expected[11] = kWindowDcTestsRed;
  EXPECT_EQ(WindowDcTestsRead(hwnd, 4, 3), expected);

  // Grown: what overlaps stays, the rest starts cleared. Shrunk: cut.
  ASSERT_TRUE(MoveWindow(hwnd, 0, 0, 5, 4, FALSE));
  std::vector<uint32_t> grown(20, 0);
  grown[2 * 5 + 3] = kWindowDcTestsRed;
  EXPECT_EQ(WindowDcTestsRead(hwnd, 5, 4), grown);
  ASSERT_TRUE(MoveWindow(hwnd, 0, 0, 4, 3, FALSE));
  EXPECT_EQ(WindowDcTestsRead(hwnd, 4, 3), expected);

  // No area: a DC on which nothing is drawn.
  ASSERT_TRUE(MoveWindow(hwnd, 0, 0, 0, 3, FALSE));
  dc = GetDC(hwnd);
  ASSERT_TRUE(dc);
  BitBlt(dc, 0, 0, 2, 2, red.dc, 0, 0, SRCCOPY);
  WindowDcTestsMemory blank(2, 2);
  blank.Fill(0);
  BitBlt(blank.dc, 0, 0, 2, 2, dc, 0, 0, SRCCOPY);
  EXPECT_EQ(blank.Pixels(), std::vector<uint32_t>(4, 0));

  // A DC still out when its window goes keeps its surface until released.
  ASSERT_TRUE(DestroyWindow(hwnd));
  EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
  SetLastError(0);
  EXPECT_EQ(GetDC(hwnd), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
  DestroyWindow(other);
}

TEST(WindowDcThreads, ThreadsDrawingAtOnceShareOneSurface) {
  constexpr int kThreads = 4, kRounds = 50;
  HWND hwnd = WindowDcTestsMake(kThreads, kRounds);
  ASSERT_TRUE(hwnd);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([=] {
      WindowDcTestsMemory pixel(1, 1);
      pixel.Fill(gditest::Px(255, 0, 0, 10 + t));
      for (int i = 0; i < kRounds; ++i) {
        HDC dc = GetDC(hwnd);
        EXPECT_TRUE(BitBlt(dc, t, i, 1, 1, pixel.dc, 0, 0, SRCCOPY));
        EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
      }
    });
  }
  for (auto& t : threads) t.join();
  const auto pixels = WindowDcTestsRead(hwnd, kThreads, kRounds);
  for (int i = 0; i < kRounds; ++i)
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(pixels[i * kThreads + t], gditest::Px(255, 0, 0, 10 + t));
  DestroyWindow(hwnd);
}

TEST(WindowDc, AWindowStartsClearedWhereAnEarlierWindowOfItsSizeDrewAndWent) {
  WindowDcTestsMemory red(6, 5);
  red.Fill(kWindowDcTestsRed);
  const std::vector<uint32_t> cleared(30, 0), allRed(30, kWindowDcTestsRed);
  // Gone with nothing out, and gone with its DC still drawing afterwards.
  for (const bool dcOut : {false, true}) {
    HWND earlier = WindowDcTestsMake(6, 5);
    ASSERT_TRUE(earlier);
    HDC dc = GetDC(earlier);
    ASSERT_TRUE(BitBlt(dc, 0, 0, 6, 5, red.dc, 0, 0, SRCCOPY));
    if (!dcOut) EXPECT_EQ(ReleaseDC(earlier, dc), 1);
    ASSERT_TRUE(DestroyWindow(earlier));
    HWND later = WindowDcTestsMake(6, 5);
    ASSERT_TRUE(later);
    EXPECT_EQ(WindowDcTestsRead(later, 6, 5), cleared) << "dc out: " << dcOut;
    if (dcOut) {
      // The dead window's DC draws on its own surface, never on the new window's.
      WindowDcTestsMemory back(6, 5);
      ASSERT_TRUE(BitBlt(back.dc, 0, 0, 6, 5, dc, 0, 0, SRCCOPY));
      EXPECT_EQ(back.Pixels(), allRed);
      EXPECT_EQ(ReleaseDC(earlier, dc), 1);
      EXPECT_EQ(WindowDcTestsRead(later, 6, 5), cleared);
    }
    DestroyWindow(later);
  }
}

TEST(WindowDc, ADcDrawsOnTheWindowAtTheSizeItHasWhenTheDcFirstDraws) {
  HWND hwnd = WindowDcTestsMake(4, 3);
  ASSERT_TRUE(hwnd);
  HDC dc = GetDC(hwnd);
  ASSERT_TRUE(dc);
  ASSERT_TRUE(MoveWindow(hwnd, 0, 0, 6, 5, FALSE));
  WindowDcTestsMemory red(1, 1);
  red.Fill(kWindowDcTestsRed);
  ASSERT_TRUE(BitBlt(dc, 5, 4, 1, 1, red.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
  std::vector<uint32_t> expected(30, 0);
  expected[29] = kWindowDcTestsRed;
  EXPECT_EQ(WindowDcTestsRead(hwnd, 6, 5), expected);
  DestroyWindow(hwnd);
}

TEST(WindowDc, ADcWhoseWindowWentBeforeItDrewDrawsNothingAndIsReleased) {
  HWND hwnd = WindowDcTestsMake(4, 3);
  ASSERT_TRUE(hwnd);
  HDC dc = GetDC(hwnd);
  ASSERT_TRUE(dc);
  ASSERT_TRUE(DestroyWindow(hwnd));
  const RECT all{0, 0, 4, 3};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  WindowDcTestsMemory red(1, 1);
  red.Fill(kWindowDcTestsRed);
  BitBlt(dc, 0, 0, 1, 1, red.dc, 0, 0, SRCCOPY);
  BitBlt(red.dc, 0, 0, 1, 1, dc, 0, 0, SRCCOPY);
  EXPECT_EQ(red.Pixels(), std::vector<uint32_t>{kWindowDcTestsRed});
  EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
}

TEST(WindowDc, AResizedWindowKeepsWhatEverySizeSinceShowedAndStartsClearedElsewhere) {
  // Each step resizes the window drawn red at 40 x 30: red stays where every
  // size since the drawing covered, the rest reads cleared, whether the
  // window's memory had room for the size (it keeps its address) or not. A
  // window never resized has its rows its width apart, as SurfaceBits' readers
  // expect.
  struct Step {
    int width, height;
    bool sameMemory;
  };
  const Step steps[] = {
      {36, 26, false},   // the first resize: to memory with room
      {45, 35, true},    // grown within its room: the cut part reads cleared
      {44, 36, true},    // narrower and taller at once
      {120, 90, false},  // beyond its room: new memory
      {119, 91, true},   // the new memory's room
      {8, 6, false},     // shrunk for good: its room given back
  };
  HWND hwnd = WindowDcTestsMake(40, 30);
  ASSERT_TRUE(hwnd);
  EXPECT_EQ(ReleaseDC(hwnd, WindowDcTestsDrawRed(hwnd, 0, 0, 40, 30)), 1);
  int redWidth = 40, redHeight = 30;
  const void* bits = plat::gdi::SurfaceBitsForTesting(hwnd);
  const auto* first = static_cast<const uint32_t*>(bits);
  EXPECT_EQ(first[29 * 40 + 39], kWindowDcTestsRed);
  for (const Step& step : steps) {
    ASSERT_TRUE(MoveWindow(hwnd, 0, 0, step.width, step.height, FALSE));
    const void* now = plat::gdi::SurfaceBitsForTesting(hwnd);
    EXPECT_EQ(now == bits, step.sameMemory) << step.width << " x " << step.height;
    bits = now;
    redWidth = std::min(redWidth, step.width);
    redHeight = std::min(redHeight, step.height);
    std::vector<uint32_t> expected(size_t(step.width) * step.height, 0);
    for (int y = 0; y < redHeight; ++y)
      for (int x = 0; x < redWidth; ++x) expected[size_t(y) * step.width + x] = kWindowDcTestsRed;
    EXPECT_EQ(WindowDcTestsRead(hwnd, step.width, step.height), expected) << step.width << " x " << step.height;
  }
  DestroyWindow(hwnd);
}

TEST(WindowDc, ADcOutAcrossAResizeLeavesTheResizedWindowAsItWasCopied) {
  // A DC that drew before the resize and draws again after the window's
  // surface was renewed draws on the surface it first drew on: the resized
  // window shows the first drawing only, its memory never shared with a DC
  // still out, though it had room for the new size (resized once already).
  HWND hwnd = WindowDcTestsMake(4, 3);
  ASSERT_TRUE(hwnd);
  ASSERT_TRUE(MoveWindow(hwnd, 0, 0, 4, 4, FALSE));
  EXPECT_EQ(WindowDcTestsRead(hwnd, 4, 4), std::vector<uint32_t>(16, 0));
  HDC dc = WindowDcTestsDrawRed(hwnd, 0, 0, 1, 1);
  ASSERT_TRUE(MoveWindow(hwnd, 0, 0, 3, 3, FALSE));
  std::vector<uint32_t> expected(9, 0);
  expected[0] = kWindowDcTestsRed;
  EXPECT_EQ(WindowDcTestsRead(hwnd, 3, 3), expected);
  EXPECT_EQ(ReleaseDC(hwnd, WindowDcTestsDrawRed(hwnd, 2, 2, 1, 1)), 1);
  expected[8] = kWindowDcTestsRed;
  WindowDcTestsMemory red(1, 1);
  red.Fill(kWindowDcTestsRed);
  ASSERT_TRUE(BitBlt(dc, 1, 1, 1, 1, red.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
  EXPECT_EQ(WindowDcTestsRead(hwnd, 3, 3), expected);
  DestroyWindow(hwnd);
}
