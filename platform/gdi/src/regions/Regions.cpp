// Regions over Cairo's integer regions (pixman's y-x banded rectangles, the
// same canonical form GDI keeps), polygons scan-converted at pixel centres,
// and the RGNDATA form in and out.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "gdi/WinGdi.h"
#include "objects/GdiObjects.h"
#include "win32/WinError.h"

using plat::gdi::ObjectTable;
using plat::gdi::Region;
using plat::gdi::RegionValue;

namespace {

// GDI's coordinate range; it also keeps every width and product below in 64 bits.
constexpr long long kRegionsLimit = 1 << 27;
// What one region may take: rectangles, and rows of a polygon converted one by one.
constexpr size_t kRegionsMaxRects = size_t{1} << 22;
constexpr long long kRegionsMaxScanRows = 1LL << 24;

bool RegionsInRange(long long v) { return v >= -kRegionsLimit && v <= kRegionsLimit; }

int RegionsTypeOf(const cairo_region_t* region) {
  const int count = cairo_region_num_rectangles(region);
  return count == 0 ? NULLREGION : count == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The bounding box; all 0 for an empty region.
RECT RegionsBox(const cairo_region_t* region) {
  if (cairo_region_is_empty(region)) return RECT{0, 0, 0, 0};
  cairo_rectangle_int_t box;
  cairo_region_get_extents(region, &box);
  return RECT{box.x, box.y, box.x + box.width, box.y + box.height};
}

bool RegionsFine(const RegionValue& value) {
  if (value && cairo_region_status(value.get()) == CAIRO_STATUS_SUCCESS) return true;
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return false;
}

HRGN RegionsAdd(RegionValue value) {
  if (!RegionsFine(value)) return nullptr;
  return static_cast<HRGN>(ObjectTable::Get().Add(std::make_shared<Region>(std::move(value))));
}

// [left, right) x [top, bottom) as a Cairo rectangle; the caller checked the range.
cairo_rectangle_int_t RegionsRect(long long left, long long top, long long right, long long bottom) {
  return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
          static_cast<int>(bottom - top)};
}

RegionValue RegionsFromRects(const std::vector<cairo_rectangle_int_t>& rects) {
  return RegionValue(cairo_region_create_rectangles(rects.data(), static_cast<int>(rects.size())));
}

// The locks of up to three regions, each once, taken together so that two
// combinations over the same regions in another order cannot deadlock.
class RegionsLocks {
 public:
  RegionsLocks(Region& a, Region& b, Region* c) {
    for (Region* region : {&a, &b, c}) {
      if (region && std::find(m_regions.begin(), m_regions.end(), region) == m_regions.end()) {
        m_regions.push_back(region);
      }
    }
    switch (m_regions.size()) {
      case 1:
        m_regions[0]->lock.lock();
        break;
      case 2:
        std::lock(m_regions[0]->lock, m_regions[1]->lock);
        break;
      default:
        std::lock(m_regions[0]->lock, m_regions[1]->lock, m_regions[2]->lock);
        break;
    }
  }
  ~RegionsLocks() {
    for (Region* region : m_regions) region->lock.unlock();
  }
  RegionsLocks(const RegionsLocks&) = delete;
  RegionsLocks& operator=(const RegionsLocks&) = delete;

 private:
  std::vector<Region*> m_regions;
};

// ---- Polygons ----

// An edge from its upper end (y0) to its lower one (y1 > y0); direction +1
// when the polygon runs downwards along it.
struct RegionsEdge {
  long long x0, y0, x1, y1;
  int direction;
};

long long RegionsFloorDiv(long long p, long long q) {  // q > 0
  long long d = p / q;
  return (p % q != 0 && p < 0) ? d - 1 : d;
}

// The first pixel of row y whose centre lies at or right of the edge's
// crossing with the row's centre line, in exact arithmetic:
// ceil(x - 1/2) with x = x0 + (y + 1/2 - y0) (x1 - x0) / (y1 - y0).
long long RegionsCrossing(const RegionsEdge& e, long long y) {
  const long long d = 2 * (e.y1 - e.y0);
  const long long n = (2 * y + 1 - 2 * e.y0) * (e.x1 - e.x0);
  return -RegionsFloorDiv(-(2 * e.x0 * d - d + 2 * n), 2 * d);
}

// The spans [x0, x1) of the row whose crossings are given, under the fill mode.
void RegionsSpans(std::vector<std::pair<long long, int>>& crossings, int mode,
                  std::vector<std::pair<long long, long long>>& spans) {
  spans.clear();
  std::sort(crossings.begin(), crossings.end());
  if (mode == ALTERNATE) {
    for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
      if (crossings[i].first < crossings[i + 1].first) spans.emplace_back(crossings[i].first, crossings[i + 1].first);
    }
    return;
  }
  int winding = 0;
  long long start = 0;
  for (const auto& [x, direction] : crossings) {
    const int before = winding;
    winding += direction;
    if (before == 0 && winding != 0) start = x;
    if (before != 0 && winding == 0 && start < x) spans.emplace_back(start, x);
  }
}

}  // namespace

HRGN CreateRectRgn(int x1, int y1, int x2, int y2) {
  if (!RegionsInRange(x1) || !RegionsInRange(y1) || !RegionsInRange(x2) || !RegionsInRange(y2)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<cairo_rectangle_int_t> rects;
  if (x1 != x2 && y1 != y2) {
    rects.push_back(RegionsRect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)));
  }
  return RegionsAdd(RegionsFromRects(rects));
}

HRGN CreateRectRgnIndirect(const RECT* lprect) {
  if (!lprect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateRectRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

HRGN CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode) {
  if (!pptl || cPoint < 2 || (iMode != ALTERNATE && iMode != WINDING)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<RegionsEdge> edges;
  std::vector<long long> rows;  // the vertices' rows, where the set of crossing edges changes
  for (int i = 0; i < cPoint; ++i) {
    const POINT& a = pptl[i];
    const POINT& b = pptl[(i + 1) % cPoint];
    if (!RegionsInRange(a.x) || !RegionsInRange(a.y)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    rows.push_back(a.y);
    if (a.y == b.y) continue;  // a horizontal edge crosses no row's centre line
    if (a.y < b.y) {
      edges.push_back({a.x, a.y, b.x, b.y, 1});
    } else {
      edges.push_back({b.x, b.y, a.x, a.y, -1});
    }
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  std::sort(edges.begin(), edges.end(), [](const RegionsEdge& l, const RegionsEdge& r) { return l.y0 < r.y0; });

  std::vector<cairo_rectangle_int_t> rects;
  std::vector<const RegionsEdge*> active;
  std::vector<std::pair<long long, int>> crossings;
  std::vector<std::pair<long long, long long>> spans;
  size_t nextEdge = 0;
  long long scanned = 0;
  auto spansOfRow = [&](long long y) {
    crossings.clear();
    for (const RegionsEdge* e : active) crossings.emplace_back(RegionsCrossing(*e, y), e->direction);
    RegionsSpans(crossings, iMode, spans);
  };
  for (size_t k = 0; k + 1 < rows.size(); ++k) {
    // Every edge runs between vertex rows, so between two of them the set of
    // crossing edges stays the same.
    const long long top = rows[k], bottom = rows[k + 1];
    active.erase(std::remove_if(active.begin(), active.end(), [top](const RegionsEdge* e) { return e->y1 <= top; }),
                 active.end());
    while (nextEdge < edges.size() && edges[nextEdge].y0 <= top) active.push_back(&edges[nextEdge++]);
    if (active.empty()) continue;
    const bool upright = std::all_of(active.begin(), active.end(), [](const RegionsEdge* e) { return e->x0 == e->x1; });
    if (upright) {
      // Upright edges cross every row at the same place: one band.
      spansOfRow(top);
      for (const auto& [x0, x1] : spans) rects.push_back(RegionsRect(x0, top, x1, bottom));
    } else {
      for (long long y = top; y < bottom; ++y) {
        if (++scanned > kRegionsMaxScanRows) break;
        spansOfRow(y);
        for (const auto& [x0, x1] : spans) rects.push_back(RegionsRect(x0, y, x1, y + 1));
      }
    }
    if (scanned > kRegionsMaxScanRows || rects.size() > kRegionsMaxRects) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  return RegionsAdd(RegionsFromRects(rects));
}

int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode) {
  if (iMode < RGN_AND || iMode > RGN_COPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  auto& table = ObjectTable::Get();
  auto destination = table.FindRegion(hrgnDst);
  auto first = destination ? table.FindRegion(hrgnSrc1) : nullptr;
  auto second = first && iMode != RGN_COPY ? table.FindRegion(hrgnSrc2) : nullptr;
  if (!first || (iMode != RGN_COPY && !second)) return ERROR;
  RegionsLocks locks(*destination, *first, second ? second.get() : nullptr);
  RegionValue result(cairo_region_copy(first->ValueLocked()));
  if (!RegionsFine(result)) return ERROR;
  if (second) {
    const cairo_region_t* b = second->ValueLocked();
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    switch (iMode) {
      case RGN_AND:
        status = cairo_region_intersect(result.get(), b);
        break;
      case RGN_OR:
        status = cairo_region_union(result.get(), b);
        break;
      case RGN_XOR:
        status = cairo_region_xor(result.get(), b);
        break;
      case RGN_DIFF:
        status = cairo_region_subtract(result.get(), b);
        break;
      default:
        break;
    }
    if (status != CAIRO_STATUS_SUCCESS || !RegionsFine(result)) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return ERROR;
    }
  }
  const int type = RegionsTypeOf(result.get());
  destination->SetLocked(std::move(result));
  return type;
}

int GetRgnBox(HRGN hrgn, LPRECT lprc) {
  auto region = ObjectTable::Get().FindRegion(hrgn);
  if (!region) return ERROR;
  if (!lprc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  const auto value = region->Snapshot();
  *lprc = RegionsBox(value.get());
  return RegionsTypeOf(value.get());
}

DWORD GetRegionData(HRGN hrgn, DWORD nCount, LPRGNDATA lpRgnData) {
  auto region = ObjectTable::Get().FindRegion(hrgn);
  if (!region) return 0;
  const auto value = region->Snapshot();
  const int count = cairo_region_num_rectangles(value.get());
  const size_t bytes = sizeof(RGNDATAHEADER) + static_cast<size_t>(count) * sizeof(RECT);
  if (bytes > 0xFFFFFFFFu) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  if (!lpRgnData) return static_cast<DWORD>(bytes);
  if (nCount < bytes) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  RGNDATAHEADER header{};
  header.dwSize = sizeof(RGNDATAHEADER);
  header.iType = RDH_RECTANGLES;
  header.nCount = static_cast<DWORD>(count);
  header.nRgnSize = static_cast<DWORD>(count * sizeof(RECT));
  header.rcBound = RegionsBox(value.get());
  auto* out = reinterpret_cast<BYTE*>(lpRgnData);
  std::memcpy(out, &header, sizeof header);
  for (int i = 0; i < count; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(value.get(), i, &r);
    const RECT rect{r.x, r.y, r.x + r.width, r.y + r.height};
    std::memcpy(out + sizeof header + static_cast<size_t>(i) * sizeof(RECT), &rect, sizeof rect);
  }
  return nCount;
}

HRGN ExtCreateRegion(const XFORM* lpx, DWORD nCount, const RGNDATA* lpData) {
  if (lpx) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  RGNDATAHEADER header{};
  if (!lpData || nCount < sizeof header) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Stored data may lie at any address: every field is copied out.
  const auto* bytes = reinterpret_cast<const BYTE*>(lpData);
  std::memcpy(&header, bytes, sizeof header);
  const size_t room = (nCount - sizeof header) / sizeof(RECT);
  if (header.dwSize != sizeof header || header.iType != RDH_RECTANGLES || header.nCount > room ||
      header.nCount > kRegionsMaxRects) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<cairo_rectangle_int_t> rects;
  rects.reserve(header.nCount);
  for (DWORD i = 0; i < header.nCount; ++i) {
    RECT r;
    std::memcpy(&r, bytes + sizeof header + static_cast<size_t>(i) * sizeof(RECT), sizeof r);
    if (r.left > r.right || r.top > r.bottom || !RegionsInRange(r.left) || !RegionsInRange(r.top) ||
        !RegionsInRange(r.right) || !RegionsInRange(r.bottom)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    if (r.left < r.right && r.top < r.bottom) rects.push_back(RegionsRect(r.left, r.top, r.right, r.bottom));
  }
  return RegionsAdd(RegionsFromRects(rects));
}
