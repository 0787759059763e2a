// The headless monitor table: parsing, enumeration, the monitor of a
// rectangle and of a window, and the monitors' information.
#include <gtest/gtest.h>

#include <vector>

#include "testsupport/ScopedEnv.h"
#include "ui/Monitors.h"

namespace {

// Drives the headless monitor table through text descriptions of the form width x height + left +
// top, then checks what the table's own functions and the Win32 monitor calls report for it. Most
// tests install a table with SetMonitorsForTesting, take a snapshot with Monitors(), and use the
// handles in it as the expected answers. The installed table is shared state that outlives a
// single call, so the fixture takes it back after each test.
class MonitorsTest : public ::testing::Test {
 protected:
  // Runs even when an ASSERT ends a test early, so a table left installed cannot change what the
  // next test sees.
  void TearDown() override { plat::ui::SetMonitorsForTesting(nullptr); }
};

bool MonitorsTestSame(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

// Copies each rectangle, because the pointer is only good during the call. The return value steers
// the enumeration: after the first monitor the size is 1 and it goes on, after the second it is 2
// and FALSE stops it.
BOOL CALLBACK MonitorsTestCollect(HMONITOR monitor, HDC dc, LPRECT rect, LPARAM data) {
  EXPECT_EQ(dc, nullptr);
  auto* found = reinterpret_cast<std::vector<std::pair<HMONITOR, RECT>>*>(data);
  found->push_back({monitor, *rect});
  return found->size() < 2;  // stops after the second
}

TEST_F(MonitorsTest, TheTableComesFromTheEnvironmentOrATest) {
  {
    testsupport::ScopedEnv none("ORVIDA_MONITORS", nullptr);
    const auto monitors = plat::ui::Monitors();
    ASSERT_EQ(monitors.size(), 1u);
    EXPECT_TRUE(MonitorsTestSame(monitors[0].rect, RECT{0, 0, 1920, 1080}));
    EXPECT_TRUE(monitors[0].primary);
    EXPECT_EQ(monitors[0].device, u"\\\\.\\DISPLAY1");
    EXPECT_TRUE(monitors[0].profile.empty());
  }
  {
    // The left monitor spans -1280 to -1280 + 1280 = 0. It is primary because it comes first,
    // although the other one sits at the origin. The empty entry takes no number, while "junk"
    // uses up 2, so the last entry becomes DISPLAY3.
    testsupport::ScopedEnv table("ORVIDA_MONITORS", "1280x1024+-1280+0=/p/left.icc;;junk;1920x1080+0+0");
    const auto monitors = plat::ui::Monitors();
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_TRUE(MonitorsTestSame(monitors[0].rect, RECT{-1280, 0, 0, 1024}));
    EXPECT_EQ(monitors[0].profile, "/p/left.icc");
    EXPECT_TRUE(monitors[0].primary);
    EXPECT_FALSE(monitors[1].primary);
    // The entry that does not parse keeps its number.
    EXPECT_EQ(monitors[1].device, u"\\\\.\\DISPLAY3");
    // A test's table wins over the environment until it is taken back.
    plat::ui::SetMonitorsForTesting("800x600+0+0");
    EXPECT_EQ(plat::ui::Monitors().size(), 1u);
    plat::ui::SetMonitorsForTesting(nullptr);
    EXPECT_EQ(plat::ui::Monitors().size(), 2u);
  }
  // Each string holds no usable entry: a zero width, missing offsets, a non-digit, a trailing
  // character, a width beyond 32 bits. The table then falls back to the single 1920-wide default
  // instead of being empty.
  for (const char* bad : {"0x100+0+0", "100x100", "100x100+0", "axb+0+0", "100x100+0+0x", "99999999999x1+0+0"}) {
    plat::ui::SetMonitorsForTesting(bad);
    const auto monitors = plat::ui::Monitors();
    ASSERT_EQ(monitors.size(), 1u) << bad;
    EXPECT_EQ(monitors[0].rect.right, 1920) << bad;
  }
}

TEST_F(MonitorsTest, HandlesStayWhenMonitorsAreAdded) {
  plat::ui::SetMonitorsForTesting("1920x1080+0+0");
  // Kept across the change of table below, since a caller may still hold a handle from before a
  // monitor was added.
  const HMONITOR first = plat::ui::Monitors()[0].handle;
  plat::ui::SetMonitorsForTesting("1920x1080+0+0;1280x1024+1920+0");
  const auto monitors = plat::ui::Monitors();
  EXPECT_EQ(monitors[0].handle, first);
  EXPECT_NE(monitors[1].handle, first);
  plat::ui::MonitorEntry entry;
  // The lower-case name shows that device lookup ignores case.
  ASSERT_TRUE(plat::ui::MonitorOfDevice(u"\\\\.\\display2", entry));
  EXPECT_EQ(entry.handle, monitors[1].handle);
  EXPECT_FALSE(plat::ui::MonitorOfDevice(u"\\\\.\\DISPLAY3", entry));
}

TEST_F(MonitorsTest, EnumerationGivesEachMonitorUntilTheProcedureStops) {
  plat::ui::SetMonitorsForTesting("100x100+0+0;100x100+100+0;100x100+200+0");
  std::vector<std::pair<HMONITOR, RECT>> found;
  // FALSE here reports that the callback stopped early; the third monitor is not visited.
  EXPECT_FALSE(EnumDisplayMonitors(nullptr, nullptr, MonitorsTestCollect, reinterpret_cast<LPARAM>(&found)));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[1].second.left, 100);
  plat::ui::SetMonitorsForTesting("100x100+0+0");
  // Without clearing, the size would already be 2 and the callback would stop at its first
  // monitor.
  found.clear();
  EXPECT_TRUE(EnumDisplayMonitors(nullptr, nullptr, MonitorsTestCollect, reinterpret_cast<LPARAM>(&found)));
  EXPECT_EQ(found.size(), 1u);
  const RECT clip{0, 0, 1, 1};
  // A clip rectangle is refused before the callback runs; with data 0 the callback would write
  // through a null vector.
  EXPECT_FALSE(EnumDisplayMonitors(nullptr, &clip, MonitorsTestCollect, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(MonitorsTest, TheMonitorOfARectangleHoldsMostOfIt) {
  plat::ui::SetMonitorsForTesting("1000x1000+0+0;1000x1000+1000+0");
  const auto monitors = plat::ui::Monitors();
  struct Row {
    RECT rect;
    DWORD flags;
    HMONITOR expected;
  };
  // The larger overlap wins: 900 to 1200 has 100 columns on the first monitor and 200 on the
  // second. The flags matter only when nothing overlaps.
  const Row rows[] = {
      {{900, 0, 1200, 100}, MONITOR_DEFAULTTONULL, monitors[1].handle},
      {{700, 0, 1100, 100}, MONITOR_DEFAULTTONULL, monitors[0].handle},
      {{5000, 0, 5100, 100}, MONITOR_DEFAULTTONULL, nullptr},
      {{5000, 0, 5100, 100}, MONITOR_DEFAULTTOPRIMARY, monitors[0].handle},
      {{5000, 0, 5100, 100}, MONITOR_DEFAULTTONEAREST, monitors[1].handle},
      {{-50, -50, -40, -40}, MONITOR_DEFAULTTONEAREST, monitors[0].handle},
      {{1500, 500, 1500, 500}, MONITOR_DEFAULTTONULL, monitors[1].handle},  // empty: its corner
  };
  for (const Row& row : rows)
    EXPECT_EQ(MonitorFromRect(&row.rect, row.flags), row.expected) << row.rect.left << " " << row.flags;
}

TEST_F(MonitorsTest, TheMonitorOfAWindowFollowsItsPosition) {
  plat::ui::SetMonitorsForTesting("1000x1000+0+0;1000x1000+1000+0");
  const auto monitors = plat::ui::Monitors();
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"MonitorsTestWindow";
  ASSERT_NE(RegisterClassW(&wc), 0);
  // Spans 950 to 1150, so 50 columns lie on the first monitor and 150 on the second.
  HWND window = CreateWindowExW(0, u"MonitorsTestWindow", u"", 0, 950, 10, 200, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(MonitorFromWindow(window, MONITOR_DEFAULTTONULL), monitors[1].handle);
  ASSERT_TRUE(MoveWindow(window, 10, 10, 200, 100, FALSE));
  EXPECT_EQ(MonitorFromWindow(window, MONITOR_DEFAULTTONULL), monitors[0].handle);
  DestroyWindow(window);
  // A destroyed window yields null even with the primary fallback, which covers only valid windows
  // that lie off every monitor.
  EXPECT_EQ(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
  UnregisterClassW(u"MonitorsTestWindow", nullptr);
}

TEST_F(MonitorsTest, MonitorInformationNamesTheDevice) {
  plat::ui::SetMonitorsForTesting("1920x1080+0+0;1280x1024+1920+56");
  const auto monitors = plat::ui::Monitors();
  MONITORINFOEXW ex{};
  // The size tells the call which structure it was given, so it must be set first; the larger one
  // also receives the device name.
  ex.cbSize = sizeof ex;
  ASSERT_TRUE(GetMonitorInfoW(monitors[1].handle, reinterpret_cast<LPMONITORINFO>(&ex)));
  // Right is 1920 + 1280 = 3200 and bottom is 56 + 1024 = 1080.
  EXPECT_TRUE(MonitorsTestSame(ex.rcMonitor, RECT{1920, 56, 3200, 1080}));
  EXPECT_TRUE(EqualRect(&ex.rcWork, &ex.rcMonitor));
  EXPECT_EQ(ex.dwFlags, 0u);
  EXPECT_EQ(std::u16string(ex.szDevice), u"\\\\.\\DISPLAY2");
  MONITORINFO plain{};
  plain.cbSize = sizeof plain;
  ASSERT_TRUE(GetMonitorInfoW(monitors[0].handle, &plain));
  EXPECT_EQ(plain.dwFlags, DWORD(MONITORINFOF_PRIMARY));
  // Matches neither structure's size, so the call fails even with a valid handle.
  plain.cbSize = 3;
  EXPECT_FALSE(GetMonitorInfoW(monitors[0].handle, &plain));
  plain.cbSize = sizeof plain;
  EXPECT_FALSE(GetMonitorInfoW(reinterpret_cast<HMONITOR>(uintptr_t(0x1234)), &plain));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_MONITOR_HANDLE));
}

}  // namespace
