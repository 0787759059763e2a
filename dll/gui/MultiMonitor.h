#pragma once
// Which monitor a window or point lies on, its work area, and window
// placements pulled back onto the visible screen after a monitor went away.
//
// The five monitor functions are looked up in user32 by name when the
// object is made; without them every answer falls back to the desktop
// (one monitor): null monitors, the desktop window's rectangle, no change.
#include "gui/RKGuiExport.h"
#include "ui/Monitors.h"
#include "ui/WinUser.h"
#include "win32/Afx.h"
#include "win32/Geometry.h"

class CWnd;

class RKGUI_API CMultiMonitor : public CObject {
 public:
  CMultiMonitor();

  // More than one monitor was present when the object was made.
  bool IsMultiMon() const { return m_bMultiMon; }
  // All five monitor functions were found.
  bool IsMultiMonSupported() const { return m_bMultiMonSupported; }
  // The monitor nearest to the window, else the primary one.
  HMONITOR GetMonitorFromWindow(HWND hWnd) const;
  // The monitor nearest to the point.
  HMONITOR MonitorFromPoint(CPoint point) const;
  // Sets the structure's size; whether the system answered.
  bool GetMonitorInfoW(HMONITOR hMonitor, MONITORINFOEXW* pInfo) const;
  // The monitor's work area; the desktop window's rectangle without one.
  CRect GetMonitorWorkRect(HMONITOR hMonitor) const;
  // The work area of the window's monitor, else GetPrimaryWindowRect.
  CRect GetMonitorWorkRect(HWND hWnd) const;
  // The whole monitor nearest to the application's main window.
  CRect GetPrimaryWindowRect() const;
  // A DC of the monitor's display device, null when its information
  // cannot be read. The caller deletes it (DeleteDC).
  HDC CreateDCW(HMONITOR hMonitor) const;
  // Pulls the right and bottom edges of the placement's normal position
  // back to the virtual screen (bUseVirtualScreen) or to the work area of
  // the window's monitor; only those two edges move. True when one moved;
  // false when the window has no monitor.
  bool AdjustWindowPlacement(CWnd* pWnd, WINDOWPLACEMENT& placement, bool bUseVirtualScreen) const;
  // A placement whose normal position lies on no present monitor (a
  // monitor that went away) moves, its size kept as far as it fits, into
  // the work area of the nearest one. False when the position has no size
  // (it was moved all the same), which no window can be shown at.
  bool MoveOntoMonitor(WINDOWPLACEMENT& placement) const;

 protected:
  // Binds the five functions from the loaded user32; true only when all
  // five were found.
  bool InitAPI();

 private:
  typedef HMONITOR (*MonitorFromWindowFn)(HWND, DWORD);
  typedef HMONITOR (*MonitorFromRectFn)(LPCRECT, DWORD);
  typedef HMONITOR (*MonitorFromPointFn)(POINT, DWORD);
  typedef BOOL (*EnumDisplayMonitorsFn)(HDC, LPCRECT, MONITORENUMPROC, LPARAM);
  typedef BOOL (*GetMonitorInfoFn)(HMONITOR, LPMONITORINFO);

  bool m_bMultiMon = false;
  bool m_bMultiMonSupported = false;
  MonitorFromWindowFn m_pfnMonitorFromWindow = nullptr;
  MonitorFromRectFn m_pfnMonitorFromRect = nullptr;
  MonitorFromPointFn m_pfnMonitorFromPoint = nullptr;
  EnumDisplayMonitorsFn m_pfnEnumDisplayMonitors = nullptr;
  GetMonitorInfoFn m_pfnGetMonitorInfo = nullptr;
};
