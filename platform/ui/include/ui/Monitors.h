#pragma once
// Monitors (EnumDisplayMonitors, MonitorFromWindow, GetMonitorInfoW), headless:
// the monitors are a table, read from the environment variable
// ORVIDA_MONITORS on each call, or set by tests.
//
// ORVIDA_MONITORS: monitors separated by ';', each "WxH+X+Y" (the X11
// geometry form; the offsets may be negative, "+-1280"), optionally followed
// by "=" and the POSIX path of the monitor's ICC profile, e.g.
//   ORVIDA_MONITORS="1920x1080+0+0=/usr/share/color/icc/a.icc;1280x1024+1920+0"
// The first monitor is the primary one. Unset, empty or without one valid
// entry: one primary monitor of the virtual screen (1920 x 1080 at 0, 0)
// without profile. Entries that do not parse are skipped.
//
// Monitor n (counted from 1) is named "\\.\DISPLAYn"; its handle depends
// only on n, so a monitor keeps its handle while monitors are added after it.
// The work area is the monitor's rectangle (there is no task bar).
#include <string>
#include <vector>

#include "ui/Export.h"
#include "ui/WinUser.h"
#include "win32/Geometry.h"
#include "win32/WinTypes.h"

struct HMONITOR__;
typedef HMONITOR__* HMONITOR;
struct HDC__;
typedef HDC__* HDC;

#ifndef ERROR_INVALID_MONITOR_HANDLE
#define ERROR_INVALID_MONITOR_HANDLE 1461L
#endif

#define MONITORINFOF_PRIMARY 0x00000001
#define CCHDEVICENAME 32

#define MONITOR_DEFAULTTONULL 0x00000000
#define MONITOR_DEFAULTTOPRIMARY 0x00000001
#define MONITOR_DEFAULTTONEAREST 0x00000002

typedef struct tagMONITORINFO {
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
} MONITORINFO, *LPMONITORINFO;

typedef struct tagMONITORINFOEXW {
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
  WCHAR szDevice[CCHDEVICENAME];
} MONITORINFOEXW, *LPMONITORINFOEXW;

typedef BOOL(CALLBACK* MONITORENUMPROC)(HMONITOR, HDC, LPRECT, LPARAM);

// Calls the procedure for each monitor (hdc and lprcClip must be null: no
// display DC is clipped here; else FALSE with ERROR_INVALID_PARAMETER),
// with the monitor's rectangle; FALSE from it ends the enumeration and the
// call answers FALSE.
UIP_API BOOL EnumDisplayMonitors(HDC hdc, LPCRECT lprcClip, MONITORENUMPROC lpfnEnum, LPARAM dwData);
// The monitor that holds the largest part of the rectangle; when none
// holds any of it, the flags decide: null, the primary monitor or the
// nearest one.
UIP_API HMONITOR MonitorFromRect(LPCRECT lprc, DWORD dwFlags);
// The same for the window's rectangle (GetWindowRect); an invalid window
// gives null with ERROR_INVALID_WINDOW_HANDLE.
UIP_API HMONITOR MonitorFromWindow(HWND hwnd, DWORD dwFlags);
// The same for the window's rectangle (GetWindowRect); an invalid window
// gives null with ERROR_INVALID_WINDOW_HANDLE.
UIP_API HMONITOR MonitorFromWindow(HWND hwnd, DWORD dwFlags);
// ---- the monitor of a point
// The monitor that holds the point; when none does, the flags decide as
// for MonitorFromRect.
UIP_API HMONITOR MonitorFromPoint(POINT pt, DWORD dwFlags);
// Callers look the five monitor functions up in "user32.dll" at run time
// (GetProcAddress): this layer registers them there.
// ----
// cbSize must be sizeof(MONITORINFO) or sizeof(MONITORINFOEXW) (the latter
// also gets the device name); a handle of no monitor gives FALSE with
// ERROR_INVALID_MONITOR_HANDLE.
UIP_API BOOL GetMonitorInfoW(HMONITOR hMonitor, LPMONITORINFO lpmi);

namespace plat::ui {

// One monitor of the table.
struct MonitorEntry {
  HMONITOR handle = nullptr;
  std::u16string device;  // "\\.\DISPLAYn"
  RECT rect{};
  bool primary = false;
  std::string profile;  // POSIX path of its ICC profile, empty for none
};

// The monitors now, in their order.
UIP_API std::vector<MonitorEntry> Monitors();
// The monitor of a device name ("\\.\DISPLAY2", without regard to case); false when there is none.
UIP_API bool MonitorOfDevice(std::u16string_view device, MonitorEntry& entry);
// Replaces the environment's table by one in ORVIDA_MONITORS' form; a
// null text goes back to the environment.
UIP_API void SetMonitorsForTesting(const char* table);
// The screens the GUI's toolkit reports, in the table's form (null: none,
// ORVIDA_MONITORS counts again); a table set for testing comes first.
UIP_API void SetScreenMonitors(const char* table);

}  // namespace plat::ui
