/*
 * Checks the numbers, colours and fonts that GetSystemMetrics, GetSysColor and
 * SystemParametersInfoW report, and how they fail on unknown or undersized requests. Most
 * expectations are fixed tables walked in a loop. Two tests put a temporary setting in place
 * through a scoped object, one for the monitors and one for the desktop font, and read the values
 * while it is alive; the font test also reads them before and after.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "testsupport/ScopedEnv.h"
#include "ui/MouseWheel.h"
#include "ui/WinUser.h"
#include "win32/Gdi.h"

// An index without a metric answers 0, negative ones included, so 0 alone does not tell an unknown
// index from a metric that is zero.
TEST(SystemMetrics, IconSizesAndUnknownIndices) {
  const struct {
    int index;
    int expected;
  } cases[] = {{SM_CXICON, 32}, {SM_CYICON, 32}, {SM_CXSMICON, 16}, {SM_CYSMICON, 16}, {1000, 0}, {-1, 0}, {9999, 0}};
  for (const auto& c : cases) EXPECT_EQ(GetSystemMetrics(c.index), c.expected) << c.index;
}

// The screen's metrics follow the monitors: the primary one's size and
// work area, the rectangle round all of them, and the largest window size.
TEST(SystemMetrics, ScreenMetricsAndTheWorkAreaFollowTheMonitors) {
  // Each entry reads as width x height + x + y. The first monitor spans x -1280 to 0 and is the
  // primary one, the second 0 to 1920.
  testsupport::ScopedEnv monitors("ORVIDA_MONITORS", "1280x1024+-1280+0;1920x1080+0+0");
  // The virtual screen is the rectangle round both: 1920 - (-1280) = 3200 wide and 1080 high, the
  // taller of the two. The largest window size adds 16 to each.
  const struct {
    int index;
    int expected;
  } cases[] = {{SM_CXSCREEN, 1280},       {SM_CYSCREEN, 1024},       {SM_XVIRTUALSCREEN, -1280},
               {SM_YVIRTUALSCREEN, 0},    {SM_CXVIRTUALSCREEN, 3200}, {SM_CYVIRTUALSCREEN, 1080},
               {SM_CMONITORS, 2},         {SM_CXMINTRACK, 136},      {SM_CYMINTRACK, 39},
               {SM_CXMAXTRACK, 3200 + 16}, {SM_CYMAXTRACK, 1080 + 16}};
  for (const auto& c : cases) EXPECT_EQ(GetSystemMetrics(c.index), c.expected) << c.index;
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  // The work area is in virtual-screen coordinates, so it starts at a negative x, and its bottom
  // of 1024 is the primary monitor's full height.
  EXPECT_EQ(work.left, -1280);
  EXPECT_EQ(work.right, 0);
  EXPECT_EQ(work.bottom, 1024);
  UINT wheelLines = 0;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &wheelLines, 0));
  EXPECT_EQ(wheelLines, 3u);
  EXPECT_FALSE(SystemParametersInfoW(0x9999, 0, &work, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Fixed values of ours, the same on every machine: Windows' sizes at 96 dpi,
// the colours of its default scheme, DejaVu Sans at 11 pixels as the system font.
TEST(SystemMetrics, SizesColoursAndTheSystemFontAreFixed) {
  const struct {
    int index;
    int expected;
  } sizes[] = {{SM_CXVSCROLL, 17}, {SM_CYHSCROLL, 17}, {SM_CYCAPTION, 23},         {SM_CXEDGE, 2},
               {SM_CYEDGE, 2},     {SM_CXDOUBLECLK, 4}, {SM_MENUDROPALIGNMENT, 0}};
  for (const auto& c : sizes) EXPECT_EQ(GetSystemMetrics(c.index), c.expected) << c.index;
  const struct {
    int index;
    COLORREF expected;
  } colours[] = {{COLOR_BTNFACE, RGB(240, 240, 240)},     {COLOR_INFOBK, RGB(255, 255, 225)},
                 {COLOR_INFOTEXT, RGB(0, 0, 0)},          {COLOR_HIGHLIGHT, RGB(0, 120, 215)},
                 {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255)}, {COLOR_GRAYTEXT, RGB(109, 109, 109)},
                 {COLOR_HOTLIGHT, RGB(0, 102, 204)},      {COLOR_BTNTEXT, RGB(0, 0, 0)}};
  for (const auto& c : colours) EXPECT_EQ(GetSysColor(c.index), c.expected) << c.index;
  LOGFONTW font{};
  // The second argument is the size of the caller's structure; the call with 3 further down is
  // refused for it.
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof font, &font, 0));
  EXPECT_EQ(std::u16string(font.lfFaceName), u"DejaVu Sans");
  // A negative lfHeight asks for the character height in pixels, a positive one for the cell
  // height.
  EXPECT_EQ(font.lfHeight, -11);
  EXPECT_FALSE(SystemParametersInfoW(SPI_GETICONTITLELOGFONT, 3, &font, 0));
  NONCLIENTMETRICSW metrics{};
  // The size has to be set before the call and is passed a second time as its argument; the last
  // check lowers both to 4 and is refused.
  metrics.cbSize = sizeof metrics;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
  EXPECT_EQ(std::u16string(metrics.lfMessageFont.lfFaceName), u"DejaVu Sans");
  EXPECT_EQ(metrics.iScrollWidth, 17);
  metrics.cbSize = 4;
  EXPECT_FALSE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 4, &metrics, 0));
}

// A user changing the desktop's font: the icon-title font and the fonts of
// the non-client metrics follow, the smoothing type with them, and ours
// come back when the change ends.
TEST(SystemMetrics, TheDesktopFontATestSetsIsTheSystemFontForItsScope) {
  // The same variable takes all three readings: before, during and after the change.
  UINT smoothing = 0;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETFONTSMOOTHINGTYPE, 0, &smoothing, 0));
  EXPECT_EQ(smoothing, static_cast<UINT>(FE_FONTSMOOTHINGSTANDARD));
  LOGFONTW changed{};
  changed.lfHeight = -9;
  changed.lfWeight = 400;
  const char16_t face[] = u"DejaVu Serif";
  // std::end of the array lies past its terminating null, so the name is copied terminated: 13
  // characters into the 32 of lfFaceName.
  std::copy(std::begin(face), std::end(face), changed.lfFaceName);
  {
    // The change lasts as long as this object, so the closing brace below is what brings the old
    // font and smoothing back.
    plat::ui::DesktopFontForTesting desktop(changed, FE_FONTSMOOTHINGCLEARTYPE);
    LOGFONTW icon{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof icon, &icon, 0));
    EXPECT_EQ(icon.lfHeight, -9);
    EXPECT_EQ(std::u16string(icon.lfFaceName), u"DejaVu Serif");
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    // All five fonts of the structure are checked, as each is a separate LOGFONTW that could miss
    // the change.
    for (const LOGFONTW* f : {&metrics.lfCaptionFont, &metrics.lfSmCaptionFont, &metrics.lfMenuFont,
                              &metrics.lfStatusFont, &metrics.lfMessageFont})
      EXPECT_EQ(f->lfHeight, -9);
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETFONTSMOOTHINGTYPE, 0, &smoothing, 0));
    EXPECT_EQ(smoothing, static_cast<UINT>(FE_FONTSMOOTHINGCLEARTYPE));
  }
  // Read into a fresh structure, so the values cannot be left over from the scope above.
  LOGFONTW icon{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof icon, &icon, 0));
  EXPECT_EQ(icon.lfHeight, -11);
  EXPECT_EQ(std::u16string(icon.lfFaceName), u"DejaVu Sans");
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETFONTSMOOTHINGTYPE, 0, &smoothing, 0));
  EXPECT_EQ(smoothing, static_cast<UINT>(FE_FONTSMOOTHINGSTANDARD));
}
