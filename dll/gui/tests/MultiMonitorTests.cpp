// The multi-monitor helper on the monitor table of the window core: one
// monitor and two (the second left of the primary), the monitors of windows
// and points, work areas, display DCs, window placements pulled back with
// and without the virtual screen, placements moved onto a present
// monitor, and the desktop answers when the monitor
// functions cannot be found in user32.
#include <gtest/gtest.h>

#include "gdi/WinGdi.h"
#include "dll/gui/tests/GuiTestPrinters.h"
#include "gui/MultiMonitor.h"
#include "testsupport/TestWindow.h"
#include "ui/AfxWin.h"
#include "ui/Monitors.h"
#include "win32/Module.h"

namespace {

// Each test installs a table of simulated monitors, makes a CMultiMonitor on it and compares its
// answers with rectangles in virtual-screen coordinates. A table lists monitors as width x height
// and position, separated by semicolons, with the primary at 0,0. Where a window decides the
// monitor, a real hidden one is created at a chosen place. The table has to be installed before
// the windows and the helper are made and has to outlive them, which the order of the locals
// ensures.
constexpr char kMultiMonitorOne[] = "1920x1080+0+0";
// The second monitor covers -1280 to 0 and is 56 rows shorter than the primary. A bottom edge of
// 1024 or 1080 therefore shows which rectangle was used.
constexpr char kMultiMonitorTwo[] = "1920x1080+0+0;1280x1024+-1280+0";

// The monitor table for one test.
class MultiMonitorTable {
 public:
  // The destructor hands back a null table, so no test leaves its monitors to the next. Copying is
  // deleted because a copy's end would remove the table too early.
  explicit MultiMonitorTable(const char* table) { plat::ui::SetMonitorsForTesting(table); }
  ~MultiMonitorTable() { plat::ui::SetMonitorsForTesting(nullptr); }
  MultiMonitorTable(const MultiMonitorTable&) = delete;
  MultiMonitorTable& operator=(const MultiMonitorTable&) = delete;
};

// A hidden top-level window at that place, destroyed with the object.
struct MultiMonitorWindow {
  MultiMonitorWindow(int x, int y, int width, int height) {
    // CRect takes edges, so the size is added to the position. Without WS_VISIBLE the window never
    // shows, but it still has a place on a monitor.
    wnd.CreateEx(0, nullptr, u"", WS_POPUP, CRect(x, y, x + width, y + height), nullptr, 0);
  }
  CWnd wnd;
};

TEST(GUIMultiMonitor, OneAndTwoMonitorsGiveEachWindowItsMonitorsWorkArea) {
  struct Case {
    const char* what;
    const char* table;
    bool multi;
    CRect window;
    CRect work;
  };
  // The work areas equal the full monitors, as the tables have no taskbar. The window from -300 to
  // 100 has 300 of its 400 columns on the left monitor and belongs there; the one off every screen
  // gets the nearest monitor.
  const Case cases[] = {
      {"one monitor", kMultiMonitorOne, false, CRect(100, 100, 500, 400), CRect(0, 0, 1920, 1080)},
      {"two, on the primary", kMultiMonitorTwo, true, CRect(100, 100, 500, 400), CRect(0, 0, 1920, 1080)},
      {"two, on the left one", kMultiMonitorTwo, true, CRect(-1000, 100, -600, 400), CRect(-1280, 0, 0, 1024)},
      {"two, mostly on the left one", kMultiMonitorTwo, true, CRect(-300, 100, 100, 400), CRect(-1280, 0, 0, 1024)},
      {"two, off every screen", kMultiMonitorTwo, true, CRect(-3000, 100, -2600, 400), CRect(-1280, 0, 0, 1024)},
  };
  for (const Case& c : cases) {
    MultiMonitorTable table(c.table);
    CMultiMonitor monitors;
    // Two separate answers: whether there is more than one monitor, and whether the system
    // functions were found. The second is true with one monitor too.
    EXPECT_EQ(monitors.IsMultiMon(), c.multi) << c.what;
    EXPECT_TRUE(monitors.IsMultiMonSupported()) << c.what;
    MultiMonitorWindow window(c.window.left, c.window.top, c.window.Width(), c.window.Height());
    ASSERT_NE(window.wnd.m_hWnd, nullptr) << c.what;
    EXPECT_EQ(monitors.GetMonitorWorkRect(window.wnd.m_hWnd), c.work) << c.what;
    // Asks again through the monitor's handle; both ways must give the same area.
    EXPECT_EQ(monitors.GetMonitorWorkRect(monitors.GetMonitorFromWindow(window.wnd.m_hWnd)), c.work) << c.what;
  }
}

TEST(GUIMultiMonitor, PointsMonitorInformationAndDisplayDCs) {
  MultiMonitorTable table(kMultiMonitorTwo);
  CMultiMonitor monitors;
  HMONITOR primary = monitors.MonitorFromPoint(CPoint(10, 10));
  HMONITOR left = monitors.MonitorFromPoint(CPoint(-10, 10));
  // Two null handles would make the later comparisons meaningless, so the test stops here.
  ASSERT_TRUE(primary && left);
  EXPECT_NE(primary, left);
  // A point on no monitor belongs to the nearest one.
  EXPECT_EQ(monitors.MonitorFromPoint(CPoint(5000, 10)), primary);
  MONITORINFOEXW info{};
  ASSERT_TRUE(monitors.GetMonitorInfoW(left, &info));
  // The structure goes in zeroed, so the helper itself fills in the size: 40 bytes of MONITORINFO
  // and 32 UTF-16 units of device name make 104.
  EXPECT_EQ(info.cbSize, 104u);
  EXPECT_EQ(CRect(info.rcMonitor), CRect(-1280, 0, 0, 1024));
  // The primary flag is not set for the left monitor.
  EXPECT_EQ(info.dwFlags, 0u);
  EXPECT_EQ(std::u16string(info.szDevice), u"\\\\.\\DISPLAY2");
  HDC dc = monitors.CreateDCW(left);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1920);  // every DC of a display is the virtual screen's raster
  DeleteDC(dc);
  // A handle that names no monitor gives no DC.
  EXPECT_EQ(monitors.CreateDCW(reinterpret_cast<HMONITOR>(uintptr_t(0x77))), nullptr);
}

TEST(GUIMultiMonitor, PlacementsArePulledBackByTheirRightAndBottomEdgesOnly) {
  struct Case {
    const char* what;
    const char* table;
    CRect window;
    bool virtualScreen;
    CRect normal;
    CRect adjusted;
    bool changed;
  };
  // Without virtualScreen the limit is the work area of the window's monitor, with it the whole
  // span from -1280,0 to 1920,1080. On the left monitor a bottom of 1100 thus becomes 1024 or
  // 1080. The edge is cut and the rectangle is not moved: 1500 to 2100 becomes 1500 to 1920, 180
  // columns narrower.
  const Case cases[] = {
      {"one monitor, past both edges", kMultiMonitorOne, CRect(100, 100, 500, 400), false,
       CRect(1500, 900, 2100, 1300), CRect(1500, 900, 1920, 1080), true},
      {"one monitor, inside", kMultiMonitorOne, CRect(100, 100, 500, 400), false, CRect(10, 20, 800, 600),
       CRect(10, 20, 800, 600), false},
      {"one monitor, virtual screen, past the bottom", kMultiMonitorOne, CRect(100, 100, 500, 400), true,
       CRect(10, 20, 800, 1200), CRect(10, 20, 800, 1080), true},
      {"two, virtual screen, past the primary's right edge", kMultiMonitorTwo, CRect(100, 100, 500, 400), true,
       CRect(1000, 100, 2400, 700), CRect(1000, 100, 1920, 700), true},
      {"two, virtual screen, on the left one below its bottom", kMultiMonitorTwo, CRect(-1000, 100, -600, 400), true,
       CRect(-1200, 500, -200, 1100), CRect(-1200, 500, -200, 1080), true},
      {"two, the left one's work area", kMultiMonitorTwo, CRect(-1000, 100, -600, 400), false,
       CRect(-1200, 500, 300, 1100), CRect(-1200, 500, 0, 1024), true},
      {"two, left and top edges stay off screen", kMultiMonitorTwo, CRect(100, 100, 500, 400), true,
       CRect(-2000, -50, 100, 100), CRect(-2000, -50, 100, 100), false},
  };
  for (const Case& c : cases) {
    MultiMonitorTable table(c.table);
    CMultiMonitor monitors;
    MultiMonitorWindow window(c.window.left, c.window.top, c.window.Width(), c.window.Height());
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    placement.rcNormalPosition = c.normal;
    // The window only selects the monitor; the rectangle to adjust is the one in the placement.
    // The result tells whether an edge was changed.
    EXPECT_EQ(monitors.AdjustWindowPlacement(&window.wnd, placement, c.virtualScreen), c.changed) << c.what;
    EXPECT_EQ(CRect(placement.rcNormalPosition), c.adjusted) << c.what;
  }
}

TEST(GUIMultiMonitor, APlacementOnNoPresentMonitorMovesOntoTheNearestAndOneOfNoSizeIsRefused) {
  struct Case {
    const char* what;
    CRect normal;
    CRect moved;
    bool usable;
  };
  // Unlike the adjustment above, this moves the rectangle and keeps its size where it fits: 600
  // columns wide, 2500 becomes 1920 - 600 = 1320. The one 2000 wide is cut to the left monitor's
  // 1280, while its height of 1000 fits and ends at 1024, so its top is 24. An empty rectangle is
  // refused and left as it was.
  const Case cases[] = {
      {"on the primary stays", CRect(100, 100, 700, 500), CRect(100, 100, 700, 500), true},
      {"on the left one stays", CRect(-1000, 100, -400, 500), CRect(-1000, 100, -400, 500), true},
      {"right of every monitor", CRect(2500, 100, 3100, 500), CRect(1320, 100, 1920, 500), true},
      {"left of every monitor, too wide", CRect(-4000, 300, -2000, 1300), CRect(-1280, 24, 0, 1024), true},
      {"no size", CRect(300, 300, 300, 300), CRect(300, 300, 300, 300), false},
  };
  // One table serves all rows, since the placement alone decides and no window is needed.
  MultiMonitorTable table(kMultiMonitorTwo);
  CMultiMonitor monitors;
  for (const Case& c : cases) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    placement.rcNormalPosition = c.normal;
    EXPECT_EQ(monitors.MoveOntoMonitor(placement), c.usable) << c.what;
    EXPECT_EQ(CRect(placement.rcNormalPosition), c.moved) << c.what;
  }
}

TEST(GUIMultiMonitor, WithoutTheMonitorFunctionsEverythingIsTheDesktop) {
  MultiMonitorTable table(kMultiMonitorTwo);
  // Each function is withheld by itself: losing any one of the five must switch the helper to the
  // desktop answers.
  for (const char* missing :
       {"MonitorFromWindow", "MonitorFromRect", "MonitorFromPoint", "EnumDisplayMonitors", "GetMonitorInfoW"}) {
    plat::WithholdSystemFunctionForTesting withheld(missing);
    // Made after the function is withheld, so that its lookup fails.
    CMultiMonitor monitors;
    EXPECT_FALSE(monitors.IsMultiMonSupported()) << missing;
    // The number of monitors is still known without these functions.
    EXPECT_TRUE(monitors.IsMultiMon()) << missing;
    // Placed on the left monitor on purpose: the answer below is the primary's area all the same.
    MultiMonitorWindow window(-1000, 100, 400, 300);
    EXPECT_EQ(monitors.GetMonitorWorkRect(window.wnd.m_hWnd), CRect(0, 0, 1920, 1080)) << missing;
    EXPECT_EQ(monitors.GetPrimaryWindowRect(), CRect(0, 0, 1920, 1080)) << missing;
  }
  plat::WithholdSystemFunctionForTesting withheld("MonitorFromWindow");
  CMultiMonitor monitors;
  MultiMonitorWindow window(100, 100, 400, 300);
  WINDOWPLACEMENT placement{};
  // The placement that was cut to 1920 x 1080 in the test above; here it comes back unchanged,
  // with false.
  placement.rcNormalPosition = CRect(1500, 900, 2100, 1300);
  EXPECT_FALSE(monitors.AdjustWindowPlacement(&window.wnd, placement, false));
  EXPECT_EQ(CRect(placement.rcNormalPosition), CRect(1500, 900, 2100, 1300));
  EXPECT_EQ(monitors.GetMonitorFromWindow(window.wnd.m_hWnd), nullptr);
}

TEST(GUIMultiMonitor, ThePrimaryWindowRectIsTheMainWindowsMonitor) {
  MultiMonitorTable table(kMultiMonitorTwo);
  CMultiMonitor monitors;
  // With no main window set, the answer is the primary monitor.
  EXPECT_EQ(monitors.GetPrimaryWindowRect(), CRect(0, 0, 1920, 1080));
  MultiMonitorWindow main(-1000, 100, 400, 300);
  AfxSetMainWnd(&main.wnd);
  EXPECT_EQ(monitors.GetPrimaryWindowRect(), CRect(-1280, 0, 0, 1024));
  // The main window is a local, so the pointer to it is cleared before it is destroyed.
  AfxSetMainWnd(nullptr);
}

}  // namespace
