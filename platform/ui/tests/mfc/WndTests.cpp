#include <gtest/gtest.h>

#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "testsupport/TestWindow.h"
#include "ui/AfxWin.h"
#include "ui/WinUser.h"

namespace {

HWND WndTestsMake(int w, int h) { return testsupport::MakeTestWindow(3, 4, w, h); }

}  // namespace

TEST(Wnd, HandleClientRectangleAndDcs) {
  HWND hwnd = WndTestsMake(40, 30);
  ASSERT_TRUE(hwnd);
  {
    CWnd wnd;
    EXPECT_FALSE(wnd.Attach(reinterpret_cast<HWND>(0x1234)));  // no window
    ASSERT_TRUE(wnd.Attach(hwnd));
    EXPECT_FALSE(wnd.Attach(hwnd));  // one already attached
    EXPECT_EQ(HWND(wnd), hwnd);
    CRect client;
    wnd.GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 40, 30));

    // A pixel drawn through one DC is there for the next.
    CDC* dc = wnd.GetDC();
    ASSERT_TRUE(dc);
    CDC source;
    ASSERT_TRUE(source.CreateCompatibleDC(dc));
    CBitmap pixel;
    ASSERT_TRUE(pixel.CreateCompatibleBitmap(dc, 1, 1));
    const DWORD red = 0xFFFF0000;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 1, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    ASSERT_EQ(SetDIBits(*dc, pixel, 0, 1, &red, &info, DIB_RGB_COLORS), 1);
    CBitmap* old = source.SelectObject(&pixel);
    ASSERT_TRUE(dc->BitBlt(39, 29, 1, 1, &source, 0, 0, SRCCOPY));
    source.SelectObject(old);
    EXPECT_EQ(wnd.ReleaseDC(dc), 1);
    CDC foreign;
    EXPECT_EQ(wnd.ReleaseDC(&foreign), 0);

    CDC* again = wnd.GetDC();
    ASSERT_TRUE(again);
    CBitmap copy;
    ASSERT_TRUE(copy.CreateCompatibleBitmap(again, 1, 1));
    old = source.SelectObject(&copy);
    ASSERT_TRUE(source.BitBlt(0, 0, 1, 1, again, 39, 29, SRCCOPY));
    source.SelectObject(old);
    DWORD back = 0;
    ASSERT_EQ(GetDIBits(*again, copy, 0, 1, &back, &info, DIB_RGB_COLORS), 1);
    EXPECT_EQ(back, red);
    // The DC still out is released by the destructor, which also destroys
    // the window it owns.
  }
  EXPECT_FALSE(IsWindow(hwnd));

  // A detached window stays.
  HWND kept = WndTestsMake(5, 5);
  {
    CWnd wnd;
    ASSERT_TRUE(wnd.Attach(kept));
    EXPECT_EQ(wnd.Detach(), kept);
    CRect client(1, 2, 3, 4);
    wnd.GetClientRect(&client);  // no window: an empty rectangle
    EXPECT_TRUE(client.IsRectNull());
    EXPECT_EQ(wnd.GetDC(), nullptr);
  }
  EXPECT_TRUE(IsWindow(kept));
  EXPECT_TRUE(DestroyWindow(kept));
}
