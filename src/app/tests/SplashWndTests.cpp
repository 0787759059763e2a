// The splash window: its size on screens of several densities and widths
// as a table; shown only when enabled, once while it is there, at the
// picture's scaled size, and gone when hidden or when its timer comes.
#include <gtest/gtest.h>

#include "gdi/WindowPaint.h"
#include "imaging/VXPIP.h"
#include "src/app/feedback/SplashWnd.h"
#include "testsupport/TestFolder.h"
#include "ui/WinUser.h"
#include "win32/Geometry.h"

namespace {

TEST(SplashWnd, ThePictureGrowsOnlyOnDenseOrVeryWideScreens) {
  struct Case {
    int ppiX, ppiY, screenWidth;
    CSize size;
  } const cases[] = {
      {96, 96, 1920, CSize(500, 300)},  {144, 144, 1920, CSize(750, 450)}, {96, 96, 2560, CSize(750, 450)},
      {120, 120, 1920, CSize(625, 375)}, {96, 120, 1920, CSize(750, 450)}, {192, 192, 3840, CSize(1000, 600)},
      {96, 96, 2000, CSize(500, 300)},
  };
  for (const Case& c : cases) {
    const CSize size = CSplashWnd::ScaledSize(CSize(500, 300), c.ppiX, c.ppiY, c.screenWidth);
    EXPECT_EQ(size.cx, c.size.cx) << c.ppiX << "x" << c.ppiY << " on " << c.screenWidth;
    EXPECT_EQ(size.cy, c.size.cy) << c.ppiX << "x" << c.ppiY << " on " << c.screenWidth;
  }
}

TEST(SplashWnd, ShownOnceWhenEnabledAndGoneWhenHidden) {
  testsupport::TestFolder folder;
  VXPIP picture;
  ASSERT_TRUE(picture.Create(500, 300, 24, COLORREF(0x402010)));
  const CString path(folder.Win(u"splash.png").c_str());
  ASSERT_TRUE(picture.Save(path, VXPIP::eFormatPNG, false, 0, 0, false));
  CSplashWnd::SetPicturePathForTesting(path);
  plat::gdi::SetScreenResolution(144);

  CSplashWnd::EnableSplashScreen(false);
  CSplashWnd::ShowSplashScreen();
  EXPECT_EQ(CSplashWnd::Current(), nullptr);

  CSplashWnd::EnableSplashScreen(true);
  CSplashWnd::ShowSplashScreen();
  CSplashWnd* shown = CSplashWnd::Current();
  ASSERT_NE(shown, nullptr);
  CRect rect;
  shown->GetWindowRect(&rect);
  EXPECT_EQ(rect.Width(), 750);
  EXPECT_EQ(rect.Height(), 450);
  EXPECT_TRUE(shown->IsWindowVisible());
  CSplashWnd::ShowSplashScreen();
  EXPECT_EQ(CSplashWnd::Current(), shown);

  CSplashWnd::HideSplashScreen();
  EXPECT_EQ(CSplashWnd::Current(), nullptr);

  // Its 10-second timer's work takes it away as well.
  CSplashWnd::ShowSplashScreen();
  ASSERT_NE(CSplashWnd::Current(), nullptr);
  ::SendMessageW(CSplashWnd::Current()->GetSafeHwnd(), WM_TIMER, CSplashWnd::kTimerClose, 0);
  EXPECT_EQ(CSplashWnd::Current(), nullptr);

  // A picture that is not there shows nothing.
  CSplashWnd::SetPicturePathForTesting(CString(folder.Win(u"missing.png").c_str()));
  CSplashWnd::ShowSplashScreen();
  EXPECT_EQ(CSplashWnd::Current(), nullptr);

  CSplashWnd::EnableSplashScreen(false);
  CSplashWnd::SetPicturePathForTesting(CString());
  plat::gdi::SetScreenResolution(0);
}

}  // namespace
