// The system metrics the program asks for: the shell's icon sizes, which
// the icon provider draws at; the monitors' sizes and the bounds of a
// window's size; the work area; and the window colours.
#include <algorithm>
#include <climits>

#include "ui/Monitors.h"
#include "ui/WinUser.h"
#include "win32/Gdi.h"

namespace {

RECT MetricsPrimaryMonitor() {
  for (const plat::ui::MonitorEntry& m : plat::ui::Monitors())
    if (m.primary) return m.rect;
  return RECT{0, 0, 1920, 1080};
}

RECT MetricsVirtualScreen() {
  RECT all{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  for (const plat::ui::MonitorEntry& m : plat::ui::Monitors()) {
    all.left = std::min(all.left, m.rect.left);
    all.top = std::min(all.top, m.rect.top);
    all.right = std::max(all.right, m.rect.right);
    all.bottom = std::max(all.bottom, m.rect.bottom);
  }
  return all.left > all.right ? MetricsPrimaryMonitor() : all;
}

// A sizing frame's width on each side, which the largest window size adds.
constexpr int kMetricsFrame = 8;

}  // namespace

int GetSystemMetrics(int nIndex) {
  switch (nIndex) {
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXSCREEN: return MetricsPrimaryMonitor().right - MetricsPrimaryMonitor().left;
    case SM_CYSCREEN: return MetricsPrimaryMonitor().bottom - MetricsPrimaryMonitor().top;
    case SM_XVIRTUALSCREEN: return MetricsVirtualScreen().left;
    case SM_YVIRTUALSCREEN: return MetricsVirtualScreen().top;
    case SM_CXVIRTUALSCREEN: return MetricsVirtualScreen().right - MetricsVirtualScreen().left;
    case SM_CYVIRTUALSCREEN: return MetricsVirtualScreen().bottom - MetricsVirtualScreen().top;
    case SM_CMONITORS: return static_cast<int>(plat::ui::Monitors().size());
    case SM_CXMINTRACK: return 136;
    case SM_CYMINTRACK: return 39;
    case SM_CXMAXTRACK: return MetricsVirtualScreen().right - MetricsVirtualScreen().left + 2 * kMetricsFrame;
    case SM_CYMAXTRACK: return MetricsVirtualScreen().bottom - MetricsVirtualScreen().top + 2 * kMetricsFrame;
    default: return 0;
  }
}

BOOL SystemParametersInfoW(UINT uiAction, UINT, LPVOID pvParam, UINT) {
  if (uiAction == SPI_GETWORKAREA && pvParam) {
    // The work area is the monitor's rectangle: there is no task bar.
    *static_cast<RECT*>(pvParam) = MetricsPrimaryMonitor();
    return TRUE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

COLORREF GetSysColor(int nIndex) {
  switch (nIndex) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    default: return static_cast<COLORREF>(0);
  }
}
