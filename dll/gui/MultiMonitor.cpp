/*
 * Answers which monitor a window or point belongs to and keeps window placements on the screen.
 * The constructor looks up the monitor functions in user32 at run time, and the query methods go
 * through those slots, testing them for null first. When no monitor can be determined, the
 * rectangle queries fall back to the primary screen's full size.
 */
#include "gui/MultiMonitor.h"

#include <algorithm>

#include "gdi/WinGdi.h"
#include "ui/AfxWin.h"
#include "win32/Module.h"

namespace {
// The desktop window covers the primary monitor.
CRect MultiMonitorDesktopRect() { return CRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)); }

template <typename Fn>
bool MultiMonitorBind(HMODULE user, const char* name, Fn& slot) {
  // A name that is not found stores null, which the query methods test before calling.
  slot = reinterpret_cast<Fn>(::GetProcAddress(user, name));
  return slot != nullptr;
}

// Pulls one edge back to its limit; whether it moved.
bool MultiMonitorLimit(LONG& edge, LONG limit) {
  if (edge <= limit) return false;
  edge = limit;
  return true;
}
}  // namespace

CMultiMonitor::CMultiMonitor() {
  // Tells whether several monitors are present now; m_bMultiMonSupported below tells whether all
  // the functions were found.
  m_bMultiMon = GetSystemMetrics(SM_CMONITORS) > 1;
  m_bMultiMonSupported = InitAPI();
}

bool CMultiMonitor::InitAPI() {
  const HMODULE user = ::GetModuleHandleW(u"user32.dll");
  if (!user) return false;
  // Every lookup runs, so that each slot is either bound or null.
  bool all = MultiMonitorBind(user, "MonitorFromWindow", m_pfnMonitorFromWindow);
  // The lookup stands to the left of &&, so an earlier failure cannot short-circuit it away.
  all = MultiMonitorBind(user, "MonitorFromRect", m_pfnMonitorFromRect) && all;
  all = MultiMonitorBind(user, "MonitorFromPoint", m_pfnMonitorFromPoint) && all;
  all = MultiMonitorBind(user, "EnumDisplayMonitors", m_pfnEnumDisplayMonitors) && all;
  all = MultiMonitorBind(user, "GetMonitorInfoW", m_pfnGetMonitorInfo) && all;
  return all;
}

HMONITOR CMultiMonitor::GetMonitorFromWindow(HWND hWnd) const {
  if (!m_pfnMonitorFromWindow) return nullptr;
  if (HMONITOR nearest = m_pfnMonitorFromWindow(hWnd, MONITOR_DEFAULTTONEAREST)) return nearest;
  // Reached when no nearest monitor was returned; the primary one is then asked for through the
  // origin, which lies on it.
  return m_pfnMonitorFromPoint ? m_pfnMonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY) : nullptr;
}

HMONITOR CMultiMonitor::MonitorFromPoint(CPoint point) const {
  return m_pfnMonitorFromPoint ? m_pfnMonitorFromPoint(point, MONITOR_DEFAULTTONEAREST) : nullptr;
}

bool CMultiMonitor::GetMonitorInfoW(HMONITOR hMonitor, MONITORINFOEXW* pInfo) const {
  if (!pInfo || !m_pfnGetMonitorInfo) return false;
  // The system reads cbSize to tell the extended structure, with its device name, from the plain
  // one, so it must be set before the call.
  pInfo->cbSize = sizeof(MONITORINFOEXW);
  return m_pfnGetMonitorInfo(hMonitor, reinterpret_cast<LPMONITORINFO>(pInfo)) != FALSE;
}

CRect CMultiMonitor::GetMonitorWorkRect(HMONITOR hMonitor) const {
  CRect rect = MultiMonitorDesktopRect();
  MONITORINFOEXW info{};
  // Only a successful query gives the work area without the taskbar; otherwise the whole primary
  // screen is returned.
  if (hMonitor && m_bMultiMonSupported && GetMonitorInfoW(hMonitor, &info)) rect = info.rcWork;
  return rect;
}

CRect CMultiMonitor::GetMonitorWorkRect(HWND hWnd) const {
  HMONITOR monitor = GetMonitorFromWindow(hWnd);
  return monitor ? GetMonitorWorkRect(monitor) : GetPrimaryWindowRect();
}

CRect CMultiMonitor::GetPrimaryWindowRect() const {
  if (!m_bMultiMonSupported) return MultiMonitorDesktopRect();
  CWnd* main = AfxGetMainWnd();
  MONITORINFOEXW info{};
  // Asks for the monitor the program's main window is on, which need not be the primary one, and
  // returns its full area, not its work area.
  if (GetMonitorInfoW(GetMonitorFromWindow(main ? main->m_hWnd : nullptr), &info)) return info.rcMonitor;
  return MultiMonitorDesktopRect();
}

HDC CMultiMonitor::CreateDCW(HMONITOR hMonitor) const {
  MONITORINFOEXW info{};
  if (!GetMonitorInfoW(hMonitor, &info)) return nullptr;
  return ::CreateDCW(u"DISPLAY", info.szDevice, nullptr, nullptr);
}

bool CMultiMonitor::MoveOntoMonitor(WINDOWPLACEMENT& placement) const {
  RECT& normal = placement.rcNormalPosition;
  const bool sized = normal.right > normal.left && normal.bottom > normal.top;
  // Touching any monitor is enough: the placement is then kept as it is, even if partly off
  // screen. An empty rectangle always goes on to be placed.
  if (sized && ::MonitorFromRect(&normal, MONITOR_DEFAULTTONULL)) return true;
  MONITORINFO info{};
  info.cbSize = sizeof(MONITORINFO);
  if (!::GetMonitorInfoW(::MonitorFromRect(&normal, MONITOR_DEFAULTTONEAREST), &info)) return sized;
  const RECT& work = info.rcWork;
  // The size is cut to the work area first, so the upper limit in the clamps below cannot fall
  // under the lower one. With a work area from 0 to 1920, a window 800 wide at left 2500 moves to
  // 1120.
  const LONG width = std::min(std::max<LONG>(normal.right - normal.left, 0), work.right - work.left);
  const LONG height = std::min(std::max<LONG>(normal.bottom - normal.top, 0), work.bottom - work.top);
  const LONG left = std::clamp<LONG>(normal.left, work.left, work.right - width);
  const LONG top = std::clamp<LONG>(normal.top, work.top, work.bottom - height);
  normal = RECT{left, top, left + width, top + height};
  // True means the placement had a real size to begin with, not that it was moved.
  return sized;
}

bool CMultiMonitor::AdjustWindowPlacement(CWnd* pWnd, WINDOWPLACEMENT& placement, bool bUseVirtualScreen) const {
  RECT& normal = placement.rcNormalPosition;
  if (bUseVirtualScreen) {
    // The virtual screen can start at a negative coordinate, so its origin is added: -1920 plus a
    // width of 3840 puts the right edge at 1920.
    const LONG right = GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const LONG bottom = GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN);
    const bool movedRight = MultiMonitorLimit(normal.right, right);
    // The bottom edge is limited before || looks at the first result, so both edges are handled.
    // Left and top stay put, which makes the window smaller instead of shifting it.
    return MultiMonitorLimit(normal.bottom, bottom) || movedRight;
  }
  HMONITOR monitor = pWnd ? GetMonitorFromWindow(pWnd->m_hWnd) : nullptr;
  if (!monitor) return false;
  const CRect work = GetMonitorWorkRect(monitor);
  const bool movedRight = MultiMonitorLimit(normal.right, work.right);
  return MultiMonitorLimit(normal.bottom, work.bottom) || movedRight;
}
