#include <gtest/gtest.h>

#include "testsupport/ScopedEnv.h"
#include "ui/WinUser.h"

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
  testsupport::ScopedEnv monitors("ORVIDA_MONITORS", "1280x1024+-1280+0;1920x1080+0+0");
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
  EXPECT_EQ(work.left, -1280);
  EXPECT_EQ(work.right, 0);
  EXPECT_EQ(work.bottom, 1024);
  EXPECT_FALSE(SystemParametersInfoW(0x9999, 0, &work, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}
