// The headless monitor table: parsed from ORVIDA_MONITORS (or a test's
// text) on each call, so monitors added or removed are seen at once.
#include "ui/Monitors.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <optional>

#include "win32/Module.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace {

// The handle of monitor n (from 1): a small fixed value, never a pointer.
constexpr uintptr_t kMonitorsHandleBase = 0x4D00;

// Both texts are read and written only under lock. A value that is set wins even when its string
// is empty: the parse then yields nothing and the built-in screen is used, with no look at the
// environment.
struct MonitorsOverride {
  std::mutex lock;
  std::optional<std::string> table;
  // The toolkit's screens while the GUI runs.
  std::optional<std::string> screens;
};

MonitorsOverride& TheMonitorsOverride() {
  static MonitorsOverride value;
  return value;
}

// A decimal number with an optional sign, within int range.
bool MonitorsNumber(const std::string& text, size_t& at, long long& value, bool allowSign) {
  bool negative = false;
  if (allowSign && at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  const size_t start = at;
  long long v = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    // The check after each digit keeps v within int before the next multiplication, so long digit
    // runs cannot overflow the long long.
    v = v * 10 + (text[at++] - '0');
    if (v > std::numeric_limits<int>::max()) return false;
  }
  // No digit was read: an empty number or a lone sign fails.
  if (at == start) return false;
  value = negative ? -v : v;
  return true;
}

// "WxH+X+Y" with an optional "=profile".
bool MonitorsParseEntry(const std::string& entry, plat::ui::MonitorEntry& out) {
  // The first '=' ends the geometry; later ones belong to the profile. Without any, substr takes
  // the whole entry, as npos means "to the end".
  const size_t equals = entry.find('=');
  const std::string geometry = entry.substr(0, equals);
  size_t at = 0;
  long long w = 0, h = 0, x = 0, y = 0;
  if (!MonitorsNumber(geometry, at, w, false) || at >= geometry.size() || (geometry[at] != 'x' && geometry[at] != 'X'))
    return false;
  ++at;
  if (!MonitorsNumber(geometry, at, h, false) || at >= geometry.size() || geometry[at] != '+') return false;
  ++at;
  // The '+' before an offset is a separator, and the offset may carry its own sign:
  // "1280x1024+-1280+0" gives x = -1280 and a rectangle from -1280 to 0.
  if (!MonitorsNumber(geometry, at, x, true) || at >= geometry.size() || geometry[at] != '+') return false;
  ++at;
  if (!MonitorsNumber(geometry, at, y, true) || at != geometry.size()) return false;
  // The sums are made in long long, so a right or bottom edge beyond int is refused here before
  // the casts to LONG could cut it.
  if (w <= 0 || h <= 0 || x + w > std::numeric_limits<int>::max() || y + h > std::numeric_limits<int>::max())
    return false;
  out.rect = RECT{LONG(x), LONG(y), LONG(x + w), LONG(y + h)};
  out.profile = equals == std::string::npos ? std::string() : entry.substr(equals + 1);
  return true;
}

std::vector<plat::ui::MonitorEntry> MonitorsParse(const std::string& table) {
  std::vector<plat::ui::MonitorEntry> monitors;
  size_t start = 0;
  int index = 0;
  // The bound is <= so that a text ending in ';' gets one last, empty pass. When the last entry
  // ends at size(), start becomes size() + 1 and the loop stops.
  while (start <= table.size()) {
    const size_t end = std::min(table.find(';', start), table.size());
    plat::ui::MonitorEntry entry;
    // A malformed entry is dropped but keeps its number, so later monitors do not shift:
    // "800x600+0+0;bad;800x600+800+0" gives DISPLAY1 with handle 0x4D01 and DISPLAY3 with 0x4D03.
    ++index;
    if (end > start && MonitorsParseEntry(table.substr(start, end - start), entry)) {
      entry.handle = reinterpret_cast<HMONITOR>(kMonitorsHandleBase + uintptr_t(index));
      entry.device = u"\\\\.\\DISPLAY" + plat::FromUtf8(std::to_string(index));
      monitors.push_back(std::move(entry));
    } else if (end == start) {
      --index;  // an empty entry (";;" or a trailing ';') is no monitor
    }
    start = end + 1;
  }
  // The first entry that parsed is the primary, whatever its number or position.
  if (!monitors.empty()) monitors.front().primary = true;
  return monitors;
}

// Looks in a freshly parsed table, so a handle kept from earlier is not found once its monitor has
// gone. Leaves entry alone when it returns false.
bool MonitorsFind(HMONITOR monitor, plat::ui::MonitorEntry& entry) {
  for (plat::ui::MonitorEntry& m : plat::ui::Monitors())
    if (m.handle == monitor) {
      entry = std::move(m);
      return true;
    }
  return false;
}

// The squared gap between two rectangles, 0 along an axis where they overlap. Right and bottom
// edges are exclusive, hence the + 1: a probe at x 2000 against a monitor ending at 1920 has dx =
// 81, so 6561 when dy is 0. The result is capped to fit LONG.
LONG MonitorsDistance(const RECT& r, const RECT& to) {
  const long long dx = r.right <= to.left ? to.left - r.right + 1 : to.right <= r.left ? r.left - to.right + 1 : 0;
  const long long dy = r.bottom <= to.top ? to.top - r.bottom + 1 : to.bottom <= r.top ? r.top - to.bottom + 1 : 0;
  return LONG(std::min<long long>(dx * dx + dy * dy, std::numeric_limits<LONG>::max()));
}

}  // namespace

namespace plat::ui {

// Takes the test's table first, then the toolkit's screens, then the environment. The lock covers
// just the copy of the text; parsing works on that copy.
std::vector<MonitorEntry> Monitors() {
  std::string table;
  {
    MonitorsOverride& override = TheMonitorsOverride();
    std::lock_guard<std::mutex> guard(override.lock);
    if (override.table) {
      table = *override.table;
    } else if (override.screens) {
      table = *override.screens;
    } else if (const char* env = std::getenv("ORVIDA_MONITORS")) {
      table = env;
    }
  }
  std::vector<MonitorEntry> monitors = MonitorsParse(table);
  // The result is never empty, and MonitorFromRect depends on it when it calls front() or
  // dereferences the nearest element.
  if (monitors.empty()) {
    MonitorEntry screen;
    screen.handle = reinterpret_cast<HMONITOR>(kMonitorsHandleBase + 1);
    screen.device = u"\\\\.\\DISPLAY1";
    screen.rect = RECT{0, 0, 1920, 1080};
    screen.primary = true;
    monitors.push_back(std::move(screen));
  }
  return monitors;
}

// Compares names without regard to ASCII case; other letters must match exactly. entry is written
// only on a match.
bool MonitorOfDevice(std::u16string_view device, MonitorEntry& entry) {
  const auto lower = [](std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out)
      if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    return out;
  };
  const std::u16string wanted = lower(device);
  for (MonitorEntry& m : Monitors())
    if (lower(m.device) == wanted) {
      entry = std::move(m);
      return true;
    }
  return false;
}

// The text is copied, so the caller's buffer need not outlive the call. Null removes the screens,
// and Monitors() falls back to the environment.
void SetScreenMonitors(const char* table) {
  MonitorsOverride& override = TheMonitorsOverride();
  std::lock_guard<std::mutex> guard(override.lock);
  if (table)
    override.screens = table;
  else
    override.screens.reset();
}

// Stays in force over SetScreenMonitors until called with null, which uncovers the screens or the
// environment again.
void SetMonitorsForTesting(const char* table) {
  MonitorsOverride& override = TheMonitorsOverride();
  std::lock_guard<std::mutex> guard(override.lock);
  if (table)
    override.table = table;
  else
    override.table.reset();
}

}  // namespace plat::ui

BOOL EnumDisplayMonitors(HDC hdc, LPCRECT lprcClip, MONITORENUMPROC lpfnEnum, LPARAM dwData) {
  if (hdc || lprcClip || !lpfnEnum) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The loop runs over a list made before the first callback and holds no lock, so a callback may
  // call the other monitor functions or change the table without disturbing it.
  for (plat::ui::MonitorEntry& m : plat::ui::Monitors()) {
    RECT rect = m.rect;
    // A callback that returns FALSE ends the enumeration, and the function then returns FALSE
    // without setting an error.
    if (!lpfnEnum(m.handle, nullptr, &rect, dwData)) return FALSE;
  }
  return TRUE;
}

// Picks the monitor sharing the largest area with the rectangle. The flags matter only when none
// overlaps; without either default flag the answer is then null.
HMONITOR MonitorFromRect(LPCRECT lprc, DWORD dwFlags) {
  if (!lprc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::vector<plat::ui::MonitorEntry> monitors = plat::ui::Monitors();
  HMONITOR best = nullptr;
  long long bestArea = 0;
  // An empty rectangle counts as the point of its top left corner.
  RECT probe = *lprc;
  if (probe.right <= probe.left) probe.right = probe.left + 1;
  if (probe.bottom <= probe.top) probe.bottom = probe.top + 1;
  for (const plat::ui::MonitorEntry& m : monitors) {
    RECT common{};
    if (!IntersectRect(&common, &probe, &m.rect)) continue;
    const long long area = (long long)(common.right - common.left) * (common.bottom - common.top);
    // Strictly greater, so on equal areas the monitor earlier in the table wins.
    if (area > bestArea) {
      best = m.handle;
      bestArea = area;
    }
  }
  if (best) return best;
  if (dwFlags & MONITOR_DEFAULTTONEAREST) {
    // min_element returns the first of equal distances, so here too the table's order settles a
    // tie.
    const auto nearest = std::min_element(monitors.begin(), monitors.end(), [&](const auto& a, const auto& b) {
      return MonitorsDistance(probe, a.rect) < MonitorsDistance(probe, b.rect);
    });
    return nearest->handle;
  }
  if (dwFlags & MONITOR_DEFAULTTOPRIMARY) return monitors.front().handle;
  return nullptr;
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD dwFlags) {
  RECT rect{};
  // The flags come into play only once the window's rectangle is known; a failed lookup gives null
  // whatever they ask.
  if (!GetWindowRect(hwnd, &rect)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return MonitorFromRect(&rect, dwFlags);
}

BOOL GetMonitorInfoW(HMONITOR hMonitor, LPMONITORINFO lpmi) {
  // The caller must set cbSize first: it tells whether the buffer has room for the device name,
  // which is written only for the larger structure.
  if (!lpmi || (lpmi->cbSize != sizeof(MONITORINFO) && lpmi->cbSize != sizeof(MONITORINFOEXW))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  plat::ui::MonitorEntry entry;
  if (!MonitorsFind(hMonitor, entry)) {
    SetLastError(ERROR_INVALID_MONITOR_HANDLE);
    return FALSE;
  }
  lpmi->rcMonitor = entry.rect;
  // No area is reserved for a taskbar, so the work area equals the whole monitor.
  lpmi->rcWork = entry.rect;
  lpmi->dwFlags = entry.primary ? MONITORINFOF_PRIMARY : 0;
  if (lpmi->cbSize == sizeof(MONITORINFOEXW)) {
    auto* ex = reinterpret_cast<LPMONITORINFOEXW>(lpmi);
    // A longer device name is cut to leave room for the terminating zero.
    const size_t n = std::min(entry.device.size(), size_t(CCHDEVICENAME - 1));
    std::copy_n(entry.device.begin(), n, ex->szDevice);
    ex->szDevice[n] = 0;
  }
  return TRUE;
}

// ---- the monitor of a point, and the functions callers find in user32
HMONITOR MonitorFromPoint(POINT pt, DWORD dwFlags) {
  // One pixel wide and high, as the right and bottom edges are exclusive. It can overlap several
  // monitors only where they overlap each other.
  const RECT probe{pt.x, pt.y, pt.x + 1, pt.y + 1};
  return MonitorFromRect(&probe, dwFlags);
}

namespace {
// The constant exists for its initializer, which registers the functions during static
// initialization so that they can be looked up by name under user32.dll.
const bool kMonitorsFunctionsRegistered = [] {
  plat::RegisterSystemFunction(u"user32.dll", "MonitorFromWindow",
                               reinterpret_cast<FARPROC>(static_cast<HMONITOR (*)(HWND, DWORD)>(&MonitorFromWindow)));
  plat::RegisterSystemFunction(u"user32.dll", "MonitorFromRect", reinterpret_cast<FARPROC>(&MonitorFromRect));
  plat::RegisterSystemFunction(u"user32.dll", "MonitorFromPoint", reinterpret_cast<FARPROC>(&MonitorFromPoint));
  plat::RegisterSystemFunction(u"user32.dll", "EnumDisplayMonitors", reinterpret_cast<FARPROC>(&EnumDisplayMonitors));
  plat::RegisterSystemFunction(u"user32.dll", "GetMonitorInfoW", reinterpret_cast<FARPROC>(&GetMonitorInfoW));
  return true;
}();
}  // namespace
// ----
