/*
 * Draws through the CDC and CBitmap wrappers, then checks that the raw handles they owned stop
 * working once the wrappers are destroyed. A second test makes, uses and deletes plain handles on
 * four threads at once; only the screen is shared, and each thread reads its own bitmap back to
 * show that no other thread's drawing reached it.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "GdiTestTools.h"
#include "gdi/AfxGdi.h"
#include "win32/WinError.h"

using gditest::Px;

namespace {

TEST(AfxGdi, DcAndBitmapClassesDrawAndCleanUpTheirHandles) {
  HBITMAP kept = nullptr;
  HDC keptDc = nullptr;
  {
    CDC screen;
    ASSERT_TRUE(screen.Attach(CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr)));
    CDC memory;
    ASSERT_TRUE(memory.CreateCompatibleDC(&screen));
    EXPECT_EQ(memory.GetDeviceCaps(BITSPIXEL), 32);
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 2, 1));
    EXPECT_FALSE(bitmap.CreateCompatibleBitmap(&screen, 2, 1));  // already holds one
    BITMAP bm{};
    ASSERT_EQ(bitmap.GetBitmap(&bm), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(bm.bmWidth, 2);
    CBitmap* stock = memory.SelectObject(&bitmap);
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(memory.SelectObject(stock), &bitmap);  // the attached wrapper comes back

    CBitmap source;
    source.CreateCompatibleBitmap(&screen, 1, 1);
    // The colour is premultiplied: alpha 0x80 with red 0x80 is full red at half cover. Blended
    // over a pixel of zeros it gives 0x80 + 0 in both channels, so the blended pixel must equal
    // the copied one.
    gditest::WritePixels(memory.GetSafeHdc(), source, 1, 1, {Px(0x80, 0x80, 0, 0)});
    CDC from;
    from.CreateCompatibleDC(nullptr);
    CBitmap* fromStock = from.SelectObject(&source);
    memory.SelectObject(&bitmap);
    EXPECT_TRUE(memory.BitBlt(0, 0, 1, 1, &from, 0, 0, SRCCOPY));
    EXPECT_TRUE(memory.AlphaBlend(1, 0, 1, 1, &from, 0, 0, 1, 1, {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}));
    EXPECT_TRUE(memory.StretchBlt(0, 0, 1, 1, &from, 0, 0, 1, 1, SRCCOPY));
    // bitmap is declared after memory and so destroyed before it. GDI does not delete a bitmap
    // still selected into a DC, so the stock one has to go back first.
    memory.SelectObject(stock);
    from.SelectObject(fromStock);
    EXPECT_EQ(gditest::ReadPixels(memory, bitmap, 2, 1), (std::vector<uint32_t>{Px(0x80, 0x80, 0, 0), Px(0x80, 0x80, 0, 0)}));
    // Only the handle's value is copied here; the wrapper still owns the bitmap.
    kept = static_cast<HBITMAP>(static_cast<HGDIOBJ>(bitmap));
    keptDc = memory.GetSafeHdc();
    CBitmap detached;
    detached.CreateCompatibleBitmap(&screen, 1, 1);
    // Detach hands ownership to the caller, so the explicit delete must succeed and the destructor
    // has nothing left to delete.
    HGDIOBJ loose = detached.Detach();
    EXPECT_TRUE(DeleteObject(loose));
  }
  // The destructors deleted the bitmap and the DC.
  SetLastError(0);
  // With a null buffer a live bitmap would answer the size of its record, so 0 means the handle is
  // gone.
  EXPECT_EQ(GetObjectW(kept, sizeof(BITMAP), nullptr), 0);
  EXPECT_FALSE(DeleteDC(keptDc));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(GdiHandlesThreads, HandlesMadeUsedAndDeletedOnManyThreadsStayApart) {
  std::vector<std::thread> threads;
  // One int per thread, read only after the joins, so the counts need no lock.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 200; ++i) {
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, 2, 2);
        HGDIOBJ old = SelectObject(dc, bitmap);
        // Thread 2 in round 5 paints red 2, green 5. Rounds stay below 200, so the mask never
        // wraps and no two rounds share a colour.
        const uint32_t mine = Px(0xFF, static_cast<uint32_t>(t), static_cast<uint32_t>(i & 0xFF), 0);
        HDC screen = GetDC(nullptr);
        HDC src = CreateCompatibleDC(nullptr);
        HBITMAP one = CreateCompatibleBitmap(src, 1, 1);
        gditest::WritePixels(src, one, 1, 1, {mine});
        HGDIOBJ srcOld = SelectObject(src, one);
        StretchBlt(dc, 0, 0, 2, 2, src, 0, 0, 1, 1, SRCCOPY);
        BitBlt(screen, t, 0, 1, 1, dc, 0, 0, SRCCOPY);  // the shared screen, drawn on by all
        SelectObject(dc, old);
        if (gditest::ReadPixels(dc, bitmap, 2, 2) != std::vector<uint32_t>(4, mine)) ++failures[t];
        SelectObject(src, srcOld);
        DeleteObject(one);
        ReleaseDC(nullptr, screen);
        DeleteObject(bitmap);
        DeleteDC(src);
        DeleteDC(dc);
        // Now stale on every thread.
        if (DeleteObject(bitmap) || DeleteDC(dc)) ++failures[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
