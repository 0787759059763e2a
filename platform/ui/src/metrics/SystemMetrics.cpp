// The system metrics the program asks for: the shell's icon sizes, which
// the icon provider draws at; the monitors' sizes and the bounds of a
// window's size; the work area; and the window colours.
#include <algorithm>
#include <climits>
#include <iterator>
#include <mutex>
#include <optional>

#include "ui/Monitors.h"
#include "ui/MouseWheel.h"
#include "ui/WinUser.h"
#include "win32/Gdi.h"

namespace {

// The first entry flagged primary wins. With no such entry a 1920 by 1080 screen at the origin
// stands in, so the metrics built on this rectangle still have a size to give.
RECT MetricsPrimaryMonitor() {
  for (const plat::ui::MonitorEntry& m : plat::ui::Monitors())
    if (m.primary) return m.rect;
  return RECT{0, 0, 1920, 1080};
}

RECT MetricsVirtualScreen() {
  // The bounds start inside out, so the first monitor replaces all four. Monitors spanning -1280
  // to 0 and 0 to 1920 give left -1280 and right 1920, a virtual width of 3200.
  RECT all{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  for (const plat::ui::MonitorEntry& m : plat::ui::Monitors()) {
    all.left = std::min(all.left, m.rect.left);
    all.top = std::min(all.top, m.rect.top);
    all.right = std::max(all.right, m.rect.right);
    all.bottom = std::max(all.bottom, m.rect.bottom);
  }
  // With no monitors the bounds are still inside out. Returned as they are, they would make the
  // callers' right - left overflow.
  return all.left > all.right ? MetricsPrimaryMonitor() : all;
}

// The desktop font and smoothing a test set in place of ours.
struct MetricsDesktopOverride {
  // Guards both fields below; every reader and writer takes it.
  std::mutex lock;
  // Empty means that MetricsSystemFont builds the default font.
  std::optional<LOGFONTW> font;
  UINT smoothing = FE_FONTSMOOTHINGSTANDARD;
};

// The local static is made on the first call, so code that runs during static initialisation can
// call this too.
MetricsDesktopOverride& MetricsDesktop() {
  static MetricsDesktopOverride desktop;
  return desktop;
}

// The system font: DejaVu Sans at 11 pixels, as the GUI's font.
LOGFONTW MetricsSystemFont() {
  {
    MetricsDesktopOverride& desktop = MetricsDesktop();
    std::lock_guard guard(desktop.lock);
    // The copy is made while the guard still holds the lock, so the caller gets a value that a
    // later change of the override cannot touch.
    if (desktop.font) return *desktop.font;
  }
  LOGFONTW font{};
  // A negative height asks for the character height, without the internal leading; a positive one
  // would mean the whole cell.
  font.lfHeight = -11;
  font.lfWeight = 400;
  font.lfCharSet = 1;  // DEFAULT_CHARSET
  const char16_t face[] = u"DejaVu Sans";
  // std::end takes in the terminating null: 12 characters go into the 32 of lfFaceName.
  std::copy(std::begin(face), std::end(face), font.lfFaceName);
  return font;
}

// A sizing frame's width on each side, which the largest window size adds.
constexpr int kMetricsFrame = 8;

}  // namespace

// An index not listed gives 0, which a caller cannot tell from a true 0 such as
// SM_MENUDROPALIGNMENT's. The monitor metrics are worked out anew from Monitors() at each call.
int GetSystemMetrics(int nIndex) {
  switch (nIndex) {
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXSCREEN: return MetricsPrimaryMonitor().right - MetricsPrimaryMonitor().left;
    case SM_CYSCREEN: return MetricsPrimaryMonitor().bottom - MetricsPrimaryMonitor().top;
    // Negative when a monitor lies left of the primary one, so 0 must not be taken as the leftmost
    // position.
    case SM_XVIRTUALSCREEN: return MetricsVirtualScreen().left;
    case SM_YVIRTUALSCREEN: return MetricsVirtualScreen().top;
    case SM_CXVIRTUALSCREEN: return MetricsVirtualScreen().right - MetricsVirtualScreen().left;
    case SM_CYVIRTUALSCREEN: return MetricsVirtualScreen().bottom - MetricsVirtualScreen().top;
    case SM_CMONITORS: return static_cast<int>(plat::ui::Monitors().size());
    case SM_CXMINTRACK: return 136;
    case SM_CYMINTRACK: return 39;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_MENUDROPALIGNMENT: return 0;
    // The frame counts once for each side: a virtual width of 3200 gives 3216.
    case SM_CXMAXTRACK: return MetricsVirtualScreen().right - MetricsVirtualScreen().left + 2 * kMetricsFrame;
    case SM_CYMAXTRACK: return MetricsVirtualScreen().bottom - MetricsVirtualScreen().top + 2 * kMetricsFrame;
    default: return 0;
  }
}

// Each action is served only if its own checks hold. A null pvParam, a wrong size or an unknown
// action runs through to the end and fails with ERROR_INVALID_PARAMETER.
BOOL SystemParametersInfoW(UINT uiAction, UINT uiParam, LPVOID pvParam, UINT) {
  if (uiAction == SPI_GETWORKAREA && pvParam) {
    // The work area is the monitor's rectangle: there is no task bar.
    *static_cast<RECT*>(pvParam) = MetricsPrimaryMonitor();
    return TRUE;
  }
  // Here the size comes in uiParam; SPI_GETNONCLIENTMETRICS below reads it from the structure's
  // cbSize instead.
  if (uiAction == SPI_GETICONTITLELOGFONT && pvParam && uiParam == sizeof(LOGFONTW)) {
    *static_cast<LOGFONTW*>(pvParam) = MetricsSystemFont();
    return TRUE;
  }
  if (uiAction == SPI_GETWHEELSCROLLLINES && pvParam) {
    *static_cast<UINT*>(pvParam) = 3;
    return TRUE;
  }
  if (uiAction == SPI_GETFONTSMOOTHINGTYPE && pvParam) {
    MetricsDesktopOverride& desktop = MetricsDesktop();
    std::lock_guard guard(desktop.lock);
    *static_cast<UINT*>(pvParam) = desktop.smoothing;
    return TRUE;
  }
  auto* metrics = static_cast<NONCLIENTMETRICSW*>(pvParam);
  // The order of the tests matters: cbSize may be read only once the action is known and the
  // pointer is not null.
  if (uiAction == SPI_GETNONCLIENTMETRICS && metrics && metrics->cbSize == sizeof(NONCLIENTMETRICSW)) {
    *metrics = NONCLIENTMETRICSW{};
    // Clearing the structure wiped the caller's size, so it is put back.
    metrics->cbSize = sizeof(NONCLIENTMETRICSW);
    metrics->iBorderWidth = 1;
    metrics->iScrollWidth = metrics->iScrollHeight = 17;
    metrics->iCaptionWidth = metrics->iCaptionHeight = 22;
    metrics->iSmCaptionWidth = metrics->iSmCaptionHeight = 22;
    metrics->iMenuWidth = metrics->iMenuHeight = 19;
    metrics->lfCaptionFont = metrics->lfSmCaptionFont = metrics->lfMenuFont = MetricsSystemFont();
    metrics->lfStatusFont = metrics->lfMessageFont = MetricsSystemFont();
    return TRUE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// An index without a colour here gives black, the same value as COLOR_WINDOWTEXT.
// OleTranslateColor passes indices up to 30, so it can meet this default.
COLORREF GetSysColor(int nIndex) {
  switch (nIndex) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT: return RGB(0, 120, 215);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_INFOTEXT: return RGB(0, 0, 0);
    case COLOR_INFOBK: return RGB(255, 255, 225);
    case COLOR_HOTLIGHT: return RGB(0, 102, 204);
    default: return static_cast<COLORREF>(0);
  }
}

// Font and smoothing change under one lock. There is one override for the whole process, and a
// second object replaces the first one's values.
plat::ui::DesktopFontForTesting::DesktopFontForTesting(const LOGFONTW& font, UINT smoothing) {
  MetricsDesktopOverride& desktop = MetricsDesktop();
  std::lock_guard guard(desktop.lock);
  desktop.font = font;
  desktop.smoothing = smoothing;
}

// This goes back to the defaults, not to the values found at construction, so the lifetimes of two
// such objects should not overlap.
plat::ui::DesktopFontForTesting::~DesktopFontForTesting() {
  MetricsDesktopOverride& desktop = MetricsDesktop();
  std::lock_guard guard(desktop.lock);
  desktop.font.reset();
  desktop.smoothing = FE_FONTSMOOTHINGSTANDARD;
}
