// The DC's mapping mode, window and viewport (SetMapMode and the Ex calls),
// and the logical-to-device arithmetic the drawing paths share.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "gdi/WinGdi.h"
#include "objects/GdiObjects.h"
#include "win32/WinError.h"

using plat::gdi::DcMapping;
using plat::gdi::ObjectTable;

namespace {

// Mapped values stay well inside LONG, so that the drawing paths may add
// sizes to them: far outside any bitmap either way.
constexpr long long kMapModesLimit = 1LL << 30;

// a x b / c + d rounded to the nearest integer, halves away from 0, as
// GDI's MulDiv rounds; c is never 0 (extents of 0 are refused). A
// coordinate less an origin times an extent may pass 63 bits.
LONG MapModesMulDiv(long long a, long long b, long long c, long long d = 0) {
  // The product is taken in 128 bits, then the sign of c is moved to n so that the rounding below
  // deals with a positive divisor.
  __int128 n = static_cast<__int128>(a) * b;
  if (c < 0) {
    n = -n;
    c = -c;
  }
  // Rounding works on the magnitude and the sign returns afterwards: -3 / 2 gives (3 + 1) / 2 = 2,
  // hence -2, where plain division would give -1. The origin d is added after rounding, so it
  // never shifts the result of a half.
  const __int128 q = ((n < 0 ? -n : n) + c / 2) / c;
  const __int128 v = (n < 0 ? -q : q) + d;
  return static_cast<LONG>(v < -kMapModesLimit ? -kMapModesLimit : v > kMapModesLimit ? kMapModesLimit : v);
}

// Square logical units: the viewport extent shrunk on the axis whose scale
// is the larger, keeping its sign (never below one pixel).
void MapModesKeepAspect(DcMapping& m) {
  if (m.mode != MM_ISOTROPIC) return;
  // Taken as 64-bit magnitudes, since the lowest LONG has no positive LONG and the products below
  // need up to 62 bits.
  const long long wx = std::llabs(m.windowExt.cx), wy = std::llabs(m.windowExt.cy);
  const long long vx = std::llabs(m.viewportExt.cx), vy = std::llabs(m.viewportExt.cy);
  // Compares vx / wx with vy / wy by cross-multiplying, which avoids fractions. A window of 100 x
  // 50 and a viewport of 300 x 100 give 15000 > 10000, so the viewport width becomes 100 * 100 /
  // 50 = 200, a scale of 2 on both axes.
  if (vx * wy > vy * wx) {
    const LONG shrunk = std::max<LONG>(1, MapModesMulDiv(wx, vy, wy));
    m.viewportExt.cx = m.viewportExt.cx < 0 ? -shrunk : shrunk;
  } else if (vx * wy < vy * wx) {
    const LONG shrunk = std::max<LONG>(1, MapModesMulDiv(wy, vx, wx));
    m.viewportExt.cy = m.viewportExt.cy < 0 ? -shrunk : shrunk;
  }
}

// Runs the change on the DC's mapping under the table's lock; false with
// ERROR_INVALID_HANDLE for an invalid DC.
template <typename Change>
bool MapModesChange(HDC hdc, Change change) {
  auto& table = ObjectTable::Get();
  std::lock_guard guard(table.Lock());
  auto dc = table.DcLocked(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return change(dc->mapping);
}

// The old extent is handed out even when the call then fails for a zero. In MM_TEXT the call
// succeeds but changes nothing.
BOOL MapModesSetExtent(HDC hdc, int x, int y, LPSIZE before, SIZE DcMapping::*extent) {
  return MapModesChange(hdc, [&](DcMapping& m) {
    if (before) *before = m.*extent;
    if (m.mode == MM_TEXT) return true;
    if (x == 0 || y == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    m.*extent = SIZE{x, y};
    // The shrunk viewport replaces the one asked for, so order matters in MM_ISOTROPIC. From
    // extents of 1 x 1, window 100 x 50 then viewport 300 x 100 ends with a viewport of 200 x 100;
    // the other order ends with 100 x 50.
    MapModesKeepAspect(m);
    return true;
  });
}

BOOL MapModesSetOrigin(HDC hdc, int x, int y, LPPOINT before, POINT DcMapping::*origin, bool offset) {
  return MapModesChange(hdc, [&](DcMapping& m) {
    POINT& p = m.*origin;
    if (before) *before = p;
    // An offset never wraps round.
    p = offset ? POINT{static_cast<LONG>(std::clamp<long long>(static_cast<long long>(p.x) + x, INT32_MIN, INT32_MAX)),
                       static_cast<LONG>(std::clamp<long long>(static_cast<long long>(p.y) + y, INT32_MIN, INT32_MAX))}
               : POINT{x, y};
    return true;
  });
}

template <typename Value>
BOOL MapModesRead(HDC hdc, Value* out, Value DcMapping::*member) {
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return MapModesChange(hdc, [&](DcMapping& m) {
    *out = m.*member;
    return true;
  });
}

BOOL MapModesPoints(HDC hdc, LPPOINT points, int count, bool toDevice) {
  if (!points || count < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Works on a copy of the mapping, so the lock is taken once and all points use the same state.
  // An invalid DC fails even for a count of 0, and the points are then left as they were.
  DcMapping m;
  if (!plat::gdi::ReadDcMapping(hdc, m)) return FALSE;
  for (int i = 0; i < count; ++i) {
    POINT& p = points[i];
    p = toDevice ? m.Point(p) : POINT{m.LogicalX(p.x), m.LogicalY(p.y)};
  }
  return TRUE;
}

}  // namespace

namespace plat::gdi {

// Subtracts the window origin, scales, then adds the viewport origin. With origins 10 and 5 and
// extents 100 to 200, x = 60 gives 50 * 200 / 100 + 5 = 105; LogicalX takes 105 back to 60.
LONG DcMapping::X(LONG x) const {
  return MapModesMulDiv(static_cast<long long>(x) - windowOrg.x, viewportExt.cx, windowExt.cx, viewportOrg.x);
}
LONG DcMapping::Y(LONG y) const {
  return MapModesMulDiv(static_cast<long long>(y) - windowOrg.y, viewportExt.cy, windowExt.cy, viewportOrg.y);
}
RECT DcMapping::Box(const RECT& r) const {
  RECT c = Corners(r);
  // Extents of opposite sign mirror an axis and swap the edges; callers get left <= right and top
  // <= bottom regardless.
  if (c.left > c.right) std::swap(c.left, c.right);
  if (c.top > c.bottom) std::swap(c.top, c.bottom);
  return c;
}
// Sizes come from the mapped edges, so w and h are never negative on return, even if they were on
// entry.
void DcMapping::Place(int& x, int& y, int& w, int& h) const {
  const RECT box = Box(RECT{x, y, x + w, y + h});
  x = box.left;
  y = box.top;
  w = box.right - box.left;
  h = box.bottom - box.top;
}
// Scales a length without the origins and keeps its sign. Its rounding can differ from that of
// mapped edges: at 3 device units for 2 logical ones, Width(1) is 2, while X(2) - X(1) is 3 - 2 =
// 1.
LONG DcMapping::Width(LONG w) const { return MapModesMulDiv(w, viewportExt.cx, windowExt.cx); }
LONG DcMapping::Height(LONG h) const { return MapModesMulDiv(h, viewportExt.cy, windowExt.cy); }
LONG DcMapping::LogicalX(LONG x) const {
  return MapModesMulDiv(static_cast<long long>(x) - viewportOrg.x, windowExt.cx, viewportExt.cx, windowOrg.x);
}
LONG DcMapping::LogicalY(LONG y) const {
  return MapModesMulDiv(static_cast<long long>(y) - viewportOrg.y, windowExt.cy, viewportExt.cy, windowOrg.y);
}
LONG DcMapping::LogicalWidth(LONG w) const { return MapModesMulDiv(w, windowExt.cx, viewportExt.cx); }
LONG DcMapping::LogicalHeight(LONG h) const { return MapModesMulDiv(h, windowExt.cy, viewportExt.cy); }

bool ReadDcMapping(HDC hdc, DcMapping& mapping) {
  return MapModesChange(hdc, [&](DcMapping& m) {
    mapping = m;
    return true;
  });
}

}  // namespace plat::gdi

// Returns the mode before, or 0 for an invalid DC or a mode other than these three; the mapping is
// then unchanged.
int SetMapMode(HDC hdc, int iMode) {
  int before = 0;
  MapModesChange(hdc, [&](DcMapping& m) {
    if (iMode != MM_TEXT && iMode != MM_ISOTROPIC && iMode != MM_ANISOTROPIC) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    before = m.mode;
    m.mode = iMode;
    // Extents of 1 x 1 make the scale 1, leaving just the origins, which are kept. The extent
    // calls rely on this, as they leave extents alone in MM_TEXT.
    if (iMode == MM_TEXT) m.windowExt = m.viewportExt = SIZE{1, 1};
    MapModesKeepAspect(m);
    return true;
  });
  return before;
}

int GetMapMode(HDC hdc) {
  int mode = 0;
  MapModesChange(hdc, [&](DcMapping& m) {
    mode = m.mode;
    return true;
  });
  return mode;
}

BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
  return MapModesSetExtent(hdc, x, y, lpsz, &DcMapping::windowExt);
}
BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
  return MapModesSetExtent(hdc, x, y, lpsz, &DcMapping::viewportExt);
}
BOOL GetWindowExtEx(HDC hdc, LPSIZE lpsize) { return MapModesRead(hdc, lpsize, &DcMapping::windowExt); }
BOOL GetViewportExtEx(HDC hdc, LPSIZE lpsize) { return MapModesRead(hdc, lpsize, &DcMapping::viewportExt); }
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return MapModesSetOrigin(hdc, x, y, lppt, &DcMapping::windowOrg, false);
}
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return MapModesSetOrigin(hdc, x, y, lppt, &DcMapping::viewportOrg, false);
}
BOOL OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return MapModesSetOrigin(hdc, x, y, lppt, &DcMapping::viewportOrg, true);
}
BOOL GetWindowOrgEx(HDC hdc, LPPOINT lppoint) { return MapModesRead(hdc, lppoint, &DcMapping::windowOrg); }
BOOL GetViewportOrgEx(HDC hdc, LPPOINT lppoint) { return MapModesRead(hdc, lppoint, &DcMapping::viewportOrg); }
BOOL LPtoDP(HDC hdc, LPPOINT lppt, int c) { return MapModesPoints(hdc, lppt, c, true); }
BOOL DPtoLP(HDC hdc, LPPOINT lppt, int c) { return MapModesPoints(hdc, lppt, c, false); }
