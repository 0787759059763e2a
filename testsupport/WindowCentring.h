#pragma once
// Whether a top-level window opened in the middle of the primary monitor's
// work area, as a dialog without an owner or a stored place should.
#include <cstdlib>
#include <string>

#include "ui/Monitors.h"
#include "ui/WinUser.h"

namespace testsupport {

// Empty when the window's rectangle lies centred in the primary monitor's
// work area (a pixel either way for an odd difference); otherwise both
// rectangles, to say what differs.
inline std::string OffCentreOfPrimaryWorkArea(HWND window) {
  RECT place{};
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  const POINT origin{0, 0};
  if (!::GetWindowRect(window, &place) || !::GetMonitorInfoW(::MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY), &info))
    return "no window or no monitor";
  const RECT& work = info.rcWork;
  const auto centred = [](LONG from, LONG to, LONG areaFrom, LONG areaTo) {
    return std::labs((from - areaFrom) - (areaTo - to)) <= 1;
  };
  if (centred(place.left, place.right, work.left, work.right) && centred(place.top, place.bottom, work.top, work.bottom))
    return {};
  const auto text = [](const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " - " + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
  };
  return "window " + text(place) + " in work area " + text(work);
}

}  // namespace testsupport
