// Enhanced metafiles: checked whole when opened, then played with this
// layer's own drawing calls (see gdi/EnhMetaFile.h).
#include "gdi/EnhMetaFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gdi/DibCheck.h"
#include "objects/GdiObjects.h"
#include "win32/Paths.h"
#include "win32/WinError.h"

struct HENHMETAFILE__ {
  std::vector<BYTE> bytes;
  ENHMETAHEADER header{};
};

namespace {

constexpr size_t kEmfHeaderSize = 88;
constexpr size_t kEmfLogFontSize = 92;
constexpr DWORD kEmfStockBit = 0x80000000u;
// Nothing of a print overlay comes near this; more is a damaged file.
constexpr size_t kEmfMaxBytes = size_t(256) << 20;

std::mutex g_emfLock;
std::set<HENHMETAFILE> g_emfOpen;

DWORD EmfU32(const BYTE* p) {
  DWORD v = 0;
  std::memcpy(&v, p, 4);
  return v;
}
COLORREF EmfColor(const BYTE* p) { return static_cast<COLORREF>(EmfU32(p) & 0x00FFFFFF); }
LONG EmfI32(const BYTE* p) { return static_cast<LONG>(EmfU32(p)); }
SHORT EmfI16(const BYTE* p) {
  SHORT v = 0;
  std::memcpy(&v, p, 2);
  return v;
}

// Which shape a record of points draws, and whether its points are 32-bit.
enum class EmfPoints { None, Bezier, Polygon, Polyline, BezierTo, PolylineTo };
EmfPoints EmfPointsOf(DWORD type, bool& wide) {
  wide = type < 80;
  switch (type) {
    case EMR_POLYBEZIER:
    case EMR_POLYBEZIER16: return EmfPoints::Bezier;
    case EMR_POLYGON:
    case EMR_POLYGON16: return EmfPoints::Polygon;
    case EMR_POLYLINE:
    case EMR_POLYLINE16: return EmfPoints::Polyline;
    case EMR_POLYBEZIERTO:
    case EMR_POLYBEZIERTO16: return EmfPoints::BezierTo;
    case EMR_POLYLINETO:
    case EMR_POLYLINETO16: return EmfPoints::PolylineTo;
    default: return EmfPoints::None;
  }
}

// A record's bitmap header (cbBmi bytes at offBmi, both checked), copied
// to aligned memory: the file may put it at any byte.
std::vector<uint32_t> EmfBitmapInfo(const BYTE* record, size_t offBmi, size_t cbBmi) {
  std::vector<uint32_t> info((cbBmi + 3) / 4, 0);
  std::memcpy(info.data(), record + offBmi, cbBmi);
  return info;
}

// Device coordinates are kept this far around the DC: a line to the end of
// the 32-bit range would otherwise be walked pixel by pixel.
constexpr double kEmfFarthest = double(1 << 20);
constexpr double kEmfWidest = 1024.0;   // pens, in pixels
constexpr double kEmfTallest = 4096.0;  // fonts, in pixels

// Where the three records of bitmaps keep their fields: destination,
// source, raster operation, colour use, and the header's offset (then its
// size, the bits' offset and their size); -1 for what one has not (a
// plain copy's source is as large as its destination).
struct EmfBlt {
  size_t minimum;
  int xDest, yDest, cxDest, cyDest, xSrc, ySrc, cxSrc, cySrc, rop, usage, offBmi;
};
EmfBlt EmfBltOf(DWORD type) {
  switch (type) {
    case EMR_STRETCHDIBITS: return {80, 24, 28, 72, 76, 32, 36, 40, 44, 68, 64, 48};
    case EMR_BITBLT: return {100, 24, 28, 32, 36, 44, 48, -1, -1, 40, 80, 84};
    default: return {108, 24, 28, 32, 36, 44, 48, 100, 104, 40, 80, 84};  // EMR_STRETCHBLT
  }
}

// Whether [offset, offset + bytes) lies inside a record of the size.
bool EmfInside(size_t offset, size_t bytes, size_t size) { return offset <= size && bytes <= size - offset; }

// Whether a record of the kind holds what it claims: its fixed part, its
// counts and the parts its offsets point at. Kinds not played hold anything.
bool EmfRecordHolds(DWORD type, const BYTE* record, size_t size) {
  auto atLeast = [&](size_t n) { return size >= n; };
  bool wide = false;
  if (EmfPointsOf(type, wide) != EmfPoints::None) {
    if (!atLeast(28)) return false;
    const size_t count = EmfU32(record + 24);
    return count <= (size - 28) / (wide ? 8 : 4);
  }
  switch (type) {
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16: {
      // The figures' point counts, then as many points as they add up to.
      if (!atLeast(32)) return false;
      const size_t figures = EmfU32(record + 24), points = EmfU32(record + 28);
      if (figures > (size - 32) / 4) return false;
      const size_t room = size - 32 - figures * 4;
      if (points > room / (type < 80 ? 8 : 4)) return false;
      size_t total = 0;
      for (size_t i = 0; i < figures; ++i) total += EmfU32(record + 32 + i * 4);
      return total == points;
    }
    case EMR_ROUNDRECT: return atLeast(32);
    case EMR_RECTANGLE:
    case EMR_ELLIPSE:
    case EMR_EXCLUDECLIPRECT:
    case EMR_INTERSECTCLIPRECT:
    case EMR_FILLPATH:
    case EMR_STROKEANDFILLPATH:
    case EMR_STROKEPATH: return atLeast(24);
    case EMR_CREATEPEN: return atLeast(28);
    case EMR_CREATEBRUSHINDIRECT: return atLeast(24);
    case EMR_SELECTOBJECT:
    case EMR_DELETEOBJECT:
    case EMR_SETBKMODE:
    case EMR_SETPOLYFILLMODE:
    case EMR_SETTEXTALIGN:
    case EMR_SETBKCOLOR:
    case EMR_SETTEXTCOLOR:
    case EMR_RESTOREDC: return atLeast(12);
    case EMR_MOVETOEX:
    case EMR_LINETO:
    case EMR_SETWINDOWEXTEX:
    case EMR_SETWINDOWORGEX:
    case EMR_SETVIEWPORTEXTEX:
    case EMR_SETVIEWPORTORGEX: return atLeast(16);
    case EMR_SETMAPMODE: return atLeast(12);
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX: return atLeast(24);
    case EMR_SETWORLDTRANSFORM: return atLeast(32);
    case EMR_MODIFYWORLDTRANSFORM: return atLeast(36);
    case EMR_EXTCREATEFONTINDIRECTW: return atLeast(12 + kEmfLogFontSize);
    case EMR_EXTTEXTOUTW: {
      if (!atLeast(76)) return false;
      const size_t chars = EmfU32(record + 44), offset = EmfU32(record + 48);
      return offset <= size && chars <= (size - offset) / 2;
    }
    case EMR_EXTCREATEPEN: {
      if (!atLeast(52)) return false;
      const size_t entries = EmfU32(record + 48);
      return entries <= (size - 52) / 4 && EmfInside(EmfU32(record + 12), EmfU32(record + 16), size) &&
             EmfInside(EmfU32(record + 20), EmfU32(record + 24), size);
    }
    case EMR_EXTSELECTCLIPRGN: {
      if (!atLeast(16)) return false;
      const size_t bytes = EmfU32(record + 8);
      if (bytes == 0) return true;
      // A region: its 32-byte header, then as many rectangles as it counts.
      if (bytes > size - 16 || bytes < 32) return false;
      const size_t rects = EmfU32(record + 16 + 8);
      return EmfU32(record + 16 + 4) == RDH_RECTANGLES && rects <= (bytes - 32) / 16;
    }
    case EMR_STRETCHDIBITS:
    case EMR_BITBLT:
    case EMR_STRETCHBLT: {
      const EmfBlt blt = EmfBltOf(type);
      if (!atLeast(blt.minimum)) return false;
      const size_t offBmi = EmfU32(record + blt.offBmi), cbBmi = EmfU32(record + blt.offBmi + 4);
      const size_t offBits = EmfU32(record + blt.offBmi + 8), cbBits = EmfU32(record + blt.offBmi + 12);
      if (!EmfInside(offBmi, cbBmi, size) || !EmfInside(offBits, cbBits, size)) return false;
      if (cbBmi == 0) return true;  // a fill of the raster operation alone
      const std::vector<uint32_t> info = EmfBitmapInfo(record, offBmi, cbBmi);
      const auto layout = plat::gdi::ValidateBitmapInfo(reinterpret_cast<const BITMAPINFO*>(info.data()), cbBmi);
      return layout && layout->imageBytes <= cbBits;
    }
    default: return true;
  }
}

// The whole file checked: header, every record inside the bytes, the
// counts, the end record last.
HENHMETAFILE EmfOpen(std::vector<BYTE> bytes) {
  if (bytes.size() < kEmfHeaderSize || bytes.size() > kEmfMaxBytes || bytes.size() % 4 != 0) return nullptr;
  const BYTE* data = bytes.data();
  ENHMETAHEADER header{};
  header.iType = EmfU32(data);
  header.nSize = EmfU32(data + 4);
  header.rclBounds = {EmfI32(data + 8), EmfI32(data + 12), EmfI32(data + 16), EmfI32(data + 20)};
  header.rclFrame = {EmfI32(data + 24), EmfI32(data + 28), EmfI32(data + 32), EmfI32(data + 36)};
  header.dSignature = EmfU32(data + 40);
  header.nVersion = EmfU32(data + 44);
  header.nBytes = EmfU32(data + 48);
  header.nRecords = EmfU32(data + 52);
  header.nHandles = static_cast<WORD>(EmfU32(data + 56) & 0xFFFF);
  header.nDescription = EmfU32(data + 60);
  header.offDescription = EmfU32(data + 64);
  header.nPalEntries = EmfU32(data + 68);
  header.szlDevice = {EmfI32(data + 72), EmfI32(data + 76)};
  header.szlMillimeters = {EmfI32(data + 80), EmfI32(data + 84)};
  if (header.iType != EMR_HEADER || header.dSignature != ENHMETA_SIGNATURE || header.nSize < kEmfHeaderSize ||
      header.nBytes != bytes.size() || header.nHandles == 0)
    return nullptr;
  size_t at = 0;
  DWORD records = 0, last = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < 8) return nullptr;
    const DWORD type = EmfU32(data + at);
    const size_t size = EmfU32(data + at + 4);
    if (size < 8 || size % 4 != 0 || size > bytes.size() - at) return nullptr;
    if ((at == 0) != (type == EMR_HEADER)) return nullptr;
    if (!EmfRecordHolds(type, data + at, size)) return nullptr;
    ++records;
    last = type;
    at += size;
    if (type == EMR_EOF) break;
  }
  if (last != EMR_EOF || at != bytes.size() || records != header.nRecords) return nullptr;
  auto* file = new HENHMETAFILE__{std::move(bytes), header};
  std::lock_guard guard(g_emfLock);
  g_emfOpen.insert(file);
  return file;
}

bool EmfIsOpen(HENHMETAFILE file) {
  std::lock_guard guard(g_emfLock);
  return file && g_emfOpen.count(file) != 0;
}

// A world transform: x' = x m11 + y m21 + dx, y' = x m12 + y m22 + dy.
struct EmfXform {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
  static EmfXform Read(const BYTE* p) {
    float f[6];
    std::memcpy(f, p, sizeof f);
    for (float& v : f)
      if (!std::isfinite(v)) v = 0.0f;
    return {f[0], f[1], f[2], f[3], f[4], f[5]};
  }
  // This one first, then then.
  EmfXform Then(const EmfXform& t) const {
    return {m11 * t.m11 + m12 * t.m21, m11 * t.m12 + m12 * t.m22, m21 * t.m11 + m22 * t.m21,
            m21 * t.m12 + m22 * t.m22, dx * t.m11 + dy * t.m21 + t.dx, dx * t.m12 + dy * t.m22 + t.dy};
  }
  bool Turns() const { return m12 != 0.0 || m21 != 0.0; }
  double Scale() const { return std::sqrt(std::fabs(m11 * m22 - m12 * m21)); }
};

// The picture's page: its mapping mode, window and viewport (logical units
// to the reference device's pixels after the world transform).
struct EmfPage {
  int mode = MM_TEXT;
  double windowX = 0, windowY = 0, windowW = 1, windowH = 1;
  double viewX = 0, viewY = 0, viewW = 1, viewH = 1;
  double pixelsPerMmX = 1, pixelsPerMmY = 1;  // of the reference device
  // The scale of each axis (y upward in the metric and English modes).
  void Scale(double& x, double& y) const {
    double mm = 0;
    switch (mode) {
      case MM_LOMETRIC: mm = 0.1; break;
      case MM_HIMETRIC: mm = 0.01; break;
      case MM_LOENGLISH: mm = 0.254; break;
      case MM_HIENGLISH: mm = 0.0254; break;
      case MM_TWIPS: mm = 25.4 / 1440; break;
      case MM_ISOTROPIC:
      case MM_ANISOTROPIC: {
        x = windowW != 0 ? viewW / windowW : 1;
        y = windowH != 0 ? viewH / windowH : 1;
        if (mode == MM_ISOTROPIC) {
          // The smaller scale both ways, each axis keeping its direction.
          const double both = std::min(std::fabs(x), std::fabs(y));
          x = std::copysign(both, x);
          y = std::copysign(both, y);
        }
        return;
      }
      default: x = y = 1; return;
    }
    x = mm * pixelsPerMmX;
    y = -mm * pixelsPerMmY;
  }
  void Map(double& x, double& y) const {
    double kx = 1, ky = 1;
    Scale(kx, ky);
    x = (x - windowX) * kx + viewX;
    y = (y - windowY) * ky + viewY;
  }
  double Size() const {
    double kx = 1, ky = 1;
    Scale(kx, ky);
    return std::sqrt(std::fabs(kx * ky));
  }
};

// Rectangles of the DC: clipping is a union of them.
using EmfRects = std::vector<RECT>;
RECT EmfNormal(LONG l, LONG t, LONG r, LONG b) { return {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)}; }
bool EmfEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }
EmfRects EmfIntersect(const EmfRects& a, const EmfRects& b) {
  EmfRects out;
  for (const RECT& x : a)
    for (const RECT& y : b) {
      const RECT r{std::max(x.left, y.left), std::max(x.top, y.top), std::min(x.right, y.right),
                   std::min(x.bottom, y.bottom)};
      if (!EmfEmpty(r)) out.push_back(r);
    }
  return out;
}
EmfRects EmfSubtract(const EmfRects& a, const RECT& cut) {
  EmfRects out;
  for (const RECT& r : a) {
    const RECT i{std::max(r.left, cut.left), std::max(r.top, cut.top), std::min(r.right, cut.right),
                 std::min(r.bottom, cut.bottom)};
    if (EmfEmpty(i)) {
      out.push_back(r);
      continue;
    }
    for (const RECT& piece : {RECT{r.left, r.top, r.right, i.top}, RECT{r.left, i.bottom, r.right, r.bottom},
                              RECT{r.left, i.top, i.left, i.bottom}, RECT{i.right, i.top, r.right, i.bottom}})
      if (!EmfEmpty(piece)) out.push_back(piece);
  }
  return out;
}

// What a play selected and made, put back and deleted at its end. While a
// clip is set everything is drawn on a scratch copy of the DC under the
// clip's bounds, whose clipped rectangles go back to the DC when the clip
// changes or the play ends: drawing outside them is lost, as it should be.
struct EmfPlayer {
  enum EKind : char { eNone, ePen, eBrush, eFont };
  struct Figure {
    std::vector<POINT> points;
    bool closed = false;
  };
  struct State {
    HGDIOBJ pen, brush, font;
    COLORREF text;
    int bkMode;
  };
  struct Saved {
    State state;
    HGDIOBJ brush;
    EmfXform world;
    EmfPage page;
    std::optional<EmfRects> clip;
    int fillMode;
    DWORD textAlign;
  };

  HDC target;
  HDC dc;  // the target, or the scratch copy while clipped
  double sx, sy, ox, oy;  // the reference device's pixels to the target
  std::vector<HGDIOBJ> objects;
  std::vector<char> kinds;
  std::vector<Saved> saved;
  EmfXform world;
  EmfPage page;
  HGDIOBJ brush = nullptr;  // selected, for the fills of paths
  int fillMode = ALTERNATE;
  DWORD textAlign = TA_LEFT | TA_TOP;
  POINT position{0, 0};  // the current position on the target
  bool inPath = false;
  std::vector<Figure> path;
  bool figureOpen = false;
  std::optional<EmfRects> clip;
  HDC scratch = nullptr;
  HBITMAP scratchBitmap = nullptr;
  HGDIOBJ scratchOld = nullptr;
  RECT area{0, 0, 0, 0};  // what the scratch copy covers

  EmfPlayer(HDC hdc, double scaleX, double scaleY, double originX, double originY)
      : target(hdc), dc(hdc), sx(scaleX), sy(scaleY), ox(originX), oy(originY) {}

  // A point of the picture on the target: through the world transform, then
  // the frame's mapping.
  POINT Device(double x, double y) const {
    double wx = x * world.m11 + y * world.m21 + world.dx, wy = x * world.m12 + y * world.m22 + world.dy;
    page.Map(wx, wy);
    return {Near(ox + wx * sx), Near(oy + wy * sy)};
  }
  // A point of the reference device (regions) on the target.
  POINT Reference(LONG x, LONG y) const { return {Near(ox + x * sx), Near(oy + y * sy)}; }
  // A pen's width or a font's size within reason (a pen as wide as the file
  // says would paint the DC over for each of its pixels).
  static int Bounded(double v, double low, double high) {
    return static_cast<int>(std::lround(std::isfinite(v) ? std::clamp(v, low, high) : 0.0));
  }
  static LONG Near(double v) {
    return static_cast<LONG>(std::lround(std::isfinite(v) ? std::clamp(v, -kEmfFarthest, kEmfFarthest) : 0.0));
  }
  // Target points where the DC being drawn on has them.
  POINT On(POINT p) const { return {p.x - area.left, p.y - area.top}; }
  std::vector<POINT> On(const std::vector<POINT>& points) const {
    std::vector<POINT> out(points.size());
    std::transform(points.begin(), points.end(), out.begin(), [&](POINT p) { return On(p); });
    return out;
  }

  static State Current(HDC on) {
    return {::SelectObject(on, ::GetStockObject(NULL_PEN)), ::SelectObject(on, ::GetStockObject(NULL_BRUSH)),
            ::SelectObject(on, ::GetStockObject(SYSTEM_FONT)), ::GetTextColor(on), ::GetBkMode(on)};
  }
  static void Apply(HDC on, const State& s) {
    ::SelectObject(on, s.pen);
    ::SelectObject(on, s.brush);
    ::SelectObject(on, s.font);
    ::SetTextColor(on, s.text);
    ::SetBkMode(on, s.bkMode);
  }
  State Current() const {
    const State s = Current(dc);
    Apply(dc, s);
    return s;
  }
  void Store(DWORD index, HGDIOBJ object, EKind kind) {
    if (!object) return;
    if (index == 0 || index >= objects.size()) {
      ::DeleteObject(object);
      return;
    }
    if (objects[index]) ::DeleteObject(objects[index]);
    objects[index] = object;
    kinds[index] = kind;
  }

  // ---- clipping
  void EndScratch() {
    if (!scratch) return;
    const State s = Current(scratch);
    for (const RECT& r : *clip)
      ::BitBlt(target, r.left, r.top, r.right - r.left, r.bottom - r.top, scratch, r.left - area.left,
               r.top - area.top, SRCCOPY);
    ::SelectObject(scratch, scratchOld);
    ::DeleteObject(scratchBitmap);
    ::DeleteDC(scratch);
    scratch = nullptr;
    dc = target;
    area = {0, 0, 0, 0};
    Apply(target, s);
  }
  void SetClip(std::optional<EmfRects> rects) {
    EndScratch();
    clip.reset();
    if (!rects) return;
    const auto bitmap = plat::gdi::ObjectTable::Get().TargetOf(target);
    if (!bitmap) return;  // nothing to copy from: drawn unclipped
    clip = EmfIntersect(*rects, {RECT{0, 0, bitmap->width, bitmap->height}});
    RECT bounds{0, 0, 1, 1};
    if (!clip->empty()) {
      bounds = clip->front();
      for (const RECT& r : *clip)
        bounds = {std::min(bounds.left, r.left), std::min(bounds.top, r.top), std::max(bounds.right, r.right),
                  std::max(bounds.bottom, r.bottom)};
    }
    const int w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
    HDC copy = ::CreateCompatibleDC(target);
    HBITMAP pixels = copy ? ::CreateCompatibleBitmap(target, w, h) : nullptr;
    if (!pixels) {
      if (copy) ::DeleteDC(copy);
      clip.reset();
      return;
    }
    scratch = copy;
    scratchBitmap = pixels;
    scratchOld = ::SelectObject(scratch, scratchBitmap);
    ::BitBlt(scratch, 0, 0, w, h, target, bounds.left, bounds.top, SRCCOPY);
    const State s = Current(target);
    Apply(scratch, s);
    dc = scratch;
    area = bounds;
  }
  // A rectangle of the picture on the target (the box of its turned corners).
  RECT DeviceRect(const BYTE* r) const {
    const LONG l = EmfI32(r), t = EmfI32(r + 4), rt = EmfI32(r + 8), b = EmfI32(r + 12);
    const POINT corners[4] = {Device(l, t), Device(rt, t), Device(rt, b), Device(l, b)};
    RECT out{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const POINT& p : corners)
      out = {std::min(out.left, p.x), std::min(out.top, p.y), std::max(out.right, p.x), std::max(out.bottom, p.y)};
    return out;
  }
  // Without a clip: everything the target holds.
  EmfRects Whole() const {
    if (clip) return *clip;
    const auto bitmap = plat::gdi::ObjectTable::Get().TargetOf(target);
    return {RECT{0, 0, bitmap ? bitmap->width : 0, bitmap ? bitmap->height : 0}};
  }
  void SelectRegion(const BYTE* r, size_t size) {
    const size_t bytes = EmfU32(r + 8);
    const DWORD mode = EmfU32(r + 12);
    if (bytes == 0) {
      if (mode == RGN_COPY) SetClip(std::nullopt);
      return;
    }
    (void)size;
    EmfRects rects;
    const size_t count = EmfU32(r + 16 + 8);
    for (size_t i = 0; i < count; ++i) {
      const BYTE* q = r + 16 + 32 + i * 16;
      const POINT a = Reference(EmfI32(q), EmfI32(q + 4)), b = Reference(EmfI32(q + 8), EmfI32(q + 12));
      const RECT d = EmfNormal(a.x, a.y, b.x, b.y);
      if (!EmfEmpty(d)) rects.push_back(d);
    }
    switch (mode) {
      case RGN_COPY: SetClip(rects); break;
      case RGN_AND: SetClip(EmfIntersect(Whole(), rects)); break;
      case RGN_OR: {
        if (!clip) break;  // everything already
        EmfRects all = *clip;
        all.insert(all.end(), rects.begin(), rects.end());
        SetClip(all);
        break;
      }
      case RGN_DIFF: {
        EmfRects rest = Whole();
        for (const RECT& cut : rects) rest = EmfSubtract(rest, cut);
        SetClip(rest);
        break;
      }
      default: break;  // an exclusive or of regions is not played
    }
  }
  // ----

  // ---- figures
  void Points(const BYTE* record, bool wide, std::vector<POINT>& out) const {
    const size_t count = EmfU32(record + 24);
    out.resize(count);
    for (size_t i = 0; i < count; ++i) {
      const BYTE* p = record + 28 + i * (wide ? 8 : 4);
      const double x = wide ? EmfI32(p) : EmfI16(p), y = wide ? EmfI32(p + 4) : EmfI16(p + 2);
      out[i] = Device(x, y);
    }
  }
  // Cubic curves from the start through each three points, as lines.
  static void Flatten(POINT start, const POINT* points, size_t count, std::vector<POINT>& out) {
    constexpr int kSteps = 16;
    for (size_t i = 0; i + 2 < count; i += 3) {
      const POINT p0 = start, p1 = points[i], p2 = points[i + 1], p3 = points[i + 2];
      for (int k = 1; k <= kSteps; ++k) {
        const double t = static_cast<double>(k) / kSteps, u = 1.0 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        out.push_back({static_cast<LONG>(std::lround(a * p0.x + b * p1.x + c * p2.x + d * p3.x)),
                       static_cast<LONG>(std::lround(a * p0.y + b * p1.y + c * p2.y + d * p3.y))});
      }
      start = p3;
    }
  }
  // Points going on from the current position: into the open figure of the
  // path, or drawn as lines.
  void LinesOn(const std::vector<POINT>& points) {
    if (points.empty()) return;
    if (inPath) {
      if (!figureOpen) {
        path.push_back({{position}, false});
        figureOpen = true;
      }
      path.back().points.insert(path.back().points.end(), points.begin(), points.end());
    } else {
      std::vector<POINT> line{position};
      line.insert(line.end(), points.begin(), points.end());
      Polyline(line);
    }
    position = points.back();
  }
  void Polyline(const std::vector<POINT>& points) const {
    if (points.size() < 2) return;
    const auto on = On(points);
    ::Polyline(dc, on.data(), static_cast<int>(on.size()));
  }
  void Polygon(const std::vector<POINT>& points) const {
    if (points.size() < 2) return;
    const auto on = On(points);
    ::Polygon(dc, on.data(), static_cast<int>(on.size()));
  }
  // A figure of its own: into the path, else drawn.
  void Shape(std::vector<POINT> points, bool closed) {
    if (inPath) {
      path.push_back({std::move(points), closed});
      figureOpen = !closed;
      return;
    }
    if (closed)
      Polygon(points);
    else
      Polyline(points);
  }
  static std::vector<POINT> EllipsePoints(double l, double t, double r, double b, const EmfPlayer& p) {
    constexpr int kSides = 64;
    std::vector<POINT> out;
    const double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
    for (int i = 0; i < kSides; ++i) {
      const double a = 2 * 3.14159265358979323846 * i / kSides;
      out.push_back(p.Device(cx + rx * std::cos(a), cy + ry * std::sin(a)));
    }
    return out;
  }
  // Figures filled together, even-odd between them (a hole where two
  // overlap), by the fill mode within each.
  void Fill(const std::vector<Figure>& figures) const {
    HRGN all = ::CreateRectRgn(0, 0, 0, 0);
    for (const Figure& f : figures) {
      if (f.points.size() < 3) continue;
      const auto on = On(f.points);
      HRGN one = ::CreatePolygonRgn(on.data(), static_cast<int>(on.size()), fillMode);
      if (!one) continue;
      ::CombineRgn(all, all, one, RGN_XOR);
      ::DeleteObject(one);
    }
    if (brush) ::FillRgn(dc, all, static_cast<HBRUSH>(brush));
    ::DeleteObject(all);
  }
  void Stroke(const std::vector<Figure>& figures) const {
    for (const Figure& f : figures) {
      std::vector<POINT> points = f.points;
      if (f.closed && points.size() > 2) points.push_back(points.front());
      Polyline(points);
    }
  }
  // ----

  // ---- the records, by kind
  void Play(DWORD type, const BYTE* r, size_t size) {
    bool wide = false;
    if (const EmfPoints kind = EmfPointsOf(type, wide); kind != EmfPoints::None) return PlayPoints(kind, r, wide);
    switch (type) {
      case EMR_RECTANGLE:
      case EMR_ELLIPSE:
      case EMR_ROUNDRECT: PlayBox(type, r); break;
      case EMR_POLYPOLYLINE:
      case EMR_POLYPOLYGON:
      case EMR_POLYPOLYLINE16:
      case EMR_POLYPOLYGON16: PlayFigures(type, r); break;
      case EMR_MOVETOEX: MoveTo(Device(EmfI32(r + 8), EmfI32(r + 12))); break;
      case EMR_LINETO: LinesOn({Device(EmfI32(r + 8), EmfI32(r + 12))}); break;
      case EMR_BEGINPATH:
      case EMR_ENDPATH:
      case EMR_ABORTPATH:
      case EMR_CLOSEFIGURE:
      case EMR_FILLPATH:
      case EMR_STROKEANDFILLPATH:
      case EMR_STROKEPATH: PlayPath(type); break;
      case EMR_SETMAPMODE:
      case EMR_SETWINDOWORGEX:
      case EMR_SETVIEWPORTORGEX:
      case EMR_SETWINDOWEXTEX:
      case EMR_SETVIEWPORTEXTEX:
      case EMR_SCALEWINDOWEXTEX:
      case EMR_SCALEVIEWPORTEXTEX: PlayPage(type, r); break;
      case EMR_SETWORLDTRANSFORM:
      case EMR_MODIFYWORLDTRANSFORM: PlayWorld(type, r); break;
      case EMR_INTERSECTCLIPRECT: SetClip(EmfIntersect(Whole(), {DeviceRect(r + 8)})); break;
      case EMR_EXCLUDECLIPRECT: SetClip(EmfSubtract(Whole(), DeviceRect(r + 8))); break;
      case EMR_EXTSELECTCLIPRGN: SelectRegion(r, size); break;
      case EMR_STRETCHDIBITS:
      case EMR_BITBLT:
      case EMR_STRETCHBLT: StretchDib(type, r); break;
      case EMR_CREATEPEN:
      case EMR_EXTCREATEPEN:
      case EMR_CREATEBRUSHINDIRECT:
      case EMR_EXTCREATEFONTINDIRECTW: PlayCreate(type, r); break;
      case EMR_SELECTOBJECT: Select(EmfU32(r + 8)); break;
      case EMR_DELETEOBJECT: break;  // a selected object stays until the play ends
      case EMR_SETTEXTCOLOR: ::SetTextColor(dc, EmfColor(r + 8)); break;
      case EMR_SETBKCOLOR: ::SetBkColor(dc, EmfColor(r + 8)); break;
      case EMR_SETTEXTALIGN: textAlign = EmfU32(r + 8); break;
      case EMR_SETBKMODE: ::SetBkMode(dc, static_cast<int>(EmfU32(r + 8))); break;
      case EMR_SETPOLYFILLMODE: fillMode = EmfU32(r + 8) == WINDING ? WINDING : ALTERNATE; break;
      case EMR_SAVEDC: saved.push_back({Current(), brush, world, page, clip, fillMode, textAlign}); break;
      case EMR_RESTOREDC: Restore(); break;
      case EMR_EXTTEXTOUTW: PlayText(r); break;
      default: break;
    }
  }
  void PlayPoints(EmfPoints kind, const BYTE* r, bool wide) {
    std::vector<POINT> points;
    Points(r, wide, points);
    switch (kind) {
      case EmfPoints::Polygon:
      case EmfPoints::Polyline:
        if (points.size() >= 2) Shape(points, kind == EmfPoints::Polygon);
        break;
      case EmfPoints::Bezier:
        if (points.size() >= 4) {
          std::vector<POINT> line{points[0]};
          Flatten(points[0], points.data() + 1, points.size() - 1, line);
          Shape(line, false);
        }
        break;
      case EmfPoints::PolylineTo: LinesOn(points); break;
      case EmfPoints::BezierTo: {
        std::vector<POINT> line;
        Flatten(position, points.data(), points.size(), line);
        LinesOn(line);
        break;
      }
      default: break;
    }
  }
  // A rectangle, a rounded one or an ellipse: a figure when it goes into a
  // path or turns (a rounded rectangle then a plain one).
  void PlayBox(DWORD type, const BYTE* r) {
    const LONG l = EmfI32(r + 8), t = EmfI32(r + 12), rt = EmfI32(r + 16), b = EmfI32(r + 20);
    if (inPath || world.Turns()) {
      Shape(type != EMR_ELLIPSE ? std::vector<POINT>{Device(l, t), Device(rt, t), Device(rt, b), Device(l, b)}
                                : EllipsePoints(l, t, rt, b, *this),
            true);
      return;
    }
    const POINT a = On(Device(l, t)), z = On(Device(rt, b));
    const RECT d = EmfNormal(a.x, a.y, z.x, z.y);
    if (type == EMR_RECTANGLE) {
      ::Rectangle(dc, d.left, d.top, d.right, d.bottom);
    } else if (type == EMR_ELLIPSE) {
      ::RoundRect(dc, d.left, d.top, d.right, d.bottom, d.right - d.left, d.bottom - d.top);
    } else {
      const POINT o = Device(0, 0), corner = Device(EmfI32(r + 24), EmfI32(r + 28));
      ::RoundRect(dc, d.left, d.top, d.right, d.bottom, std::abs(corner.x - o.x), std::abs(corner.y - o.y));
    }
  }
  // Several polygons filled together and outlined, or several polylines.
  void PlayFigures(DWORD type, const BYTE* r) {
    const bool wide = type < 80, closed = type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16;
    const size_t count = EmfU32(r + 24);
    const BYTE* point = r + 32 + count * 4;
    std::vector<Figure> figures(count);
    for (size_t i = 0; i < count; ++i) {
      for (size_t n = EmfU32(r + 32 + i * 4); n > 0; --n, point += wide ? 8 : 4)
        figures[i].points.push_back(wide ? Device(EmfI32(point), EmfI32(point + 4))
                                         : Device(EmfI16(point), EmfI16(point + 2)));
      figures[i].closed = closed;
    }
    if (inPath) {
      for (Figure& f : figures)
        if (f.points.size() >= 2) path.push_back(std::move(f));
      figureOpen = !closed && !path.empty();
      return;
    }
    if (closed) Fill(figures);
    Stroke(figures);
  }
  void MoveTo(POINT to) {
    position = to;
    figureOpen = inPath;
    if (inPath) path.push_back({{position}, false});
  }
  void PlayPath(DWORD type) {
    switch (type) {
      case EMR_BEGINPATH:
      case EMR_ABORTPATH:
        path.clear();
        inPath = type == EMR_BEGINPATH;
        figureOpen = false;
        return;
      case EMR_ENDPATH: inPath = false; return;
      case EMR_CLOSEFIGURE:
        if (inPath && figureOpen && !path.empty()) {
          path.back().closed = true;
          position = path.back().points.front();
          figureOpen = false;
        }
        return;
      default: break;
    }
    if (inPath) return;  // only a finished path is drawn
    if (type != EMR_STROKEPATH) {
      for (Figure& f : path) f.closed = true;  // a fill closes every figure
      Fill(path);
    }
    if (type != EMR_FILLPATH) Stroke(path);
    path.clear();
  }
  // Extents count in the two window modes only, and are never 0.
  void PlayPage(DWORD type, const BYTE* r) {
    const bool windowed = page.mode == MM_ISOTROPIC || page.mode == MM_ANISOTROPIC;
    const bool window = type == EMR_SETWINDOWEXTEX || type == EMR_SCALEWINDOWEXTEX;
    double& w = window ? page.windowW : page.viewW;
    double& h = window ? page.windowH : page.viewH;
    const LONG a = EmfI32(r + 8), b = EmfI32(r + 12);
    switch (type) {
      case EMR_SETMAPMODE:
        if (EmfU32(r + 8) >= MM_TEXT && EmfU32(r + 8) <= MM_ANISOTROPIC) page.mode = static_cast<int>(EmfU32(r + 8));
        break;
      case EMR_SETWINDOWORGEX:
        page.windowX = a;
        page.windowY = b;
        break;
      case EMR_SETVIEWPORTORGEX:
        page.viewX = a;
        page.viewY = b;
        break;
      case EMR_SETWINDOWEXTEX:
      case EMR_SETVIEWPORTEXTEX:
        if (!windowed || a == 0 || b == 0) break;
        w = a;
        h = b;
        break;
      default: {  // scaled: x by a / b, y by the next two
        const LONG c = EmfI32(r + 16), d = EmfI32(r + 20);
        if (!windowed || !a || !b || !c || !d) break;
        w = w * a / b;
        h = h * c / d;
        break;
      }
    }
  }
  void PlayWorld(DWORD type, const BYTE* r) {
    const EmfXform given = EmfXform::Read(r + 8);
    switch (type == EMR_SETWORLDTRANSFORM ? MWT_SET : EmfU32(r + 32)) {
      case MWT_IDENTITY: world = EmfXform(); break;
      case MWT_LEFTMULTIPLY: world = given.Then(world); break;
      case MWT_RIGHTMULTIPLY: world = world.Then(given); break;
      case MWT_SET: world = given; break;
      default: break;
    }
  }
  // Pens, brushes and fonts, their sizes at the picture's scale.
  void PlayCreate(DWORD type, const BYTE* r) {
    const double scale = world.Scale() * page.Size();
    switch (type) {
      case EMR_CREATEPEN:
      case EMR_EXTCREATEPEN: {
        const bool extended = type == EMR_EXTCREATEPEN;
        const DWORD style = EmfU32(r + (extended ? 28 : 12)) & 0x0F;
        const double given = extended ? EmfU32(r + 32) : EmfI32(r + 16);
        Store(EmfU32(r + 8),
              ::CreatePen(style <= PS_NULL ? static_cast<int>(style) : PS_SOLID,
                          Bounded(given * sx * scale, 0.0, kEmfWidest), EmfColor(r + (extended ? 40 : 24))),
              ePen);
        break;
      }
      case EMR_CREATEBRUSHINDIRECT:
        Store(EmfU32(r + 8),
              EmfU32(r + 12) == 1 ? ::GetStockObject(NULL_BRUSH) : ::CreateSolidBrush(EmfColor(r + 16)), eBrush);
        break;
      default: {
        LOGFONTW font{};
        std::memcpy(&font, r + 12, std::min(sizeof font, kEmfLogFontSize));
        font.lfFaceName[LF_FACESIZE - 1] = 0;
        font.lfHeight = Bounded(font.lfHeight * sy * scale, -kEmfTallest, kEmfTallest);
        font.lfWidth = Bounded(font.lfWidth * sx * scale, -kEmfTallest, kEmfTallest);
        Store(EmfU32(r + 8), ::CreateFontIndirectW(&font), eFont);
        break;
      }
    }
  }
  void Select(DWORD index) {
    if (index & kEmfStockBit) {
      const int stock = static_cast<int>(index & ~kEmfStockBit);
      if (HGDIOBJ object = ::GetStockObject(stock)) {
        ::SelectObject(dc, object);
        if (stock <= NULL_BRUSH) brush = object;
      }
    } else if (index < objects.size() && objects[index]) {
      ::SelectObject(dc, objects[index]);
      if (kinds[index] == eBrush) brush = objects[index];
    }
  }
  void Restore() {
    if (saved.empty()) return;
    const Saved s = saved.back();
    saved.pop_back();
    if (s.clip || clip) SetClip(s.clip);
    Apply(dc, s.state);
    brush = s.brush;
    world = s.world;
    page = s.page;
    fillMode = s.fillMode;
    textAlign = s.textAlign;
  }
  // The text from its reference point, moved to its top left by the alignment.
  void PlayText(const BYTE* r) const {
    const size_t chars = EmfU32(r + 44), offset = EmfU32(r + 48);
    std::u16string text(chars, u'\0');
    if (chars) std::memcpy(text.data(), r + offset, chars * 2);
    const auto* wide = reinterpret_cast<LPCWSTR>(text.c_str());
    POINT at = On(Device(EmfI32(r + 36), EmfI32(r + 40)));
    SIZE extent{0, 0};
    if ((textAlign & TA_CENTER) != 0) ::GetTextExtentPoint32W(dc, wide, static_cast<int>(chars), &extent);
    if ((textAlign & TA_CENTER) == TA_CENTER)
      at.x -= extent.cx / 2;
    else if (textAlign & TA_RIGHT)
      at.x -= extent.cx;
    TEXTMETRICW metrics{};
    if ((textAlign & TA_BASELINE) != 0 && ::GetTextMetricsW(dc, &metrics))
      at.y -= (textAlign & TA_BASELINE) == TA_BASELINE ? metrics.tmAscent : metrics.tmHeight;
    RECT box{at.x, at.y, at.x + 1, at.y + 1};
    ::DrawTextW(dc, wide, static_cast<int>(chars), &box, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
  }
  // ----

  // A bitmap of the record stretched into its rectangle (checked when the
  // file was opened: the header, and the bits it needs inside the record);
  // without a bitmap, the rectangle filled with the brush, black or white
  // by the raster operation.
  void StretchDib(DWORD type, const BYTE* r) const {
    constexpr DWORD kPatCopy = 0x00F00021, kBlackness = 0x00000042, kWhiteness = 0x00FF0062;
    const EmfBlt blt = EmfBltOf(type);
    const LONG xDest = EmfI32(r + blt.xDest), yDest = EmfI32(r + blt.yDest);
    const LONG cxDest = EmfI32(r + blt.cxDest), cyDest = EmfI32(r + blt.cyDest);
    const POINT a = On(Device(xDest, yDest)), z = On(Device(static_cast<double>(xDest) + cxDest,
                                                            static_cast<double>(yDest) + cyDest));
    const DWORD rop = EmfU32(r + blt.rop);
    const size_t offBmi = EmfU32(r + blt.offBmi), cbBmi = EmfU32(r + blt.offBmi + 4);
    const size_t offBits = EmfU32(r + blt.offBmi + 8);
    if (cbBmi == 0) {
      const RECT area = EmfNormal(a.x, a.y, z.x, z.y);
      if (rop == kPatCopy && brush) {
        ::FillRect(dc, &area, static_cast<HBRUSH>(brush));
      } else if (rop == kBlackness || rop == kWhiteness) {
        HBRUSH solid = ::CreateSolidBrush(rop == kBlackness ? RGB(0, 0, 0) : RGB(255, 255, 255));
        ::FillRect(dc, &area, solid);
        ::DeleteObject(solid);
      }
      return;
    }
    if (EmfU32(r + blt.usage) != DIB_RGB_COLORS || rop != SRCCOPY) return;
    const std::vector<uint32_t> info = EmfBitmapInfo(r, offBmi, cbBmi);
    const auto* bmi = reinterpret_cast<const BITMAPINFO*>(info.data());
    const auto layout = plat::gdi::ValidateBitmapInfo(bmi, cbBmi);
    // A picture of more than 64 million pixels is no overlay's: passed over
    // rather than made 32-bit in memory.
    constexpr long long kEmfLargestBitmap = 1LL << 26;
    if (!layout || static_cast<long long>(layout->width) * layout->height > kEmfLargestBitmap) return;
    const LONG xSrc = EmfI32(r + blt.xSrc), ySrc = EmfI32(r + blt.ySrc);
    const LONG cxSrc = blt.cxSrc < 0 ? cxDest : EmfI32(r + blt.cxSrc);
    const LONG cySrc = blt.cySrc < 0 ? cyDest : EmfI32(r + blt.cySrc);
    HDC source = ::CreateCompatibleDC(dc);
    HBITMAP pixels = source ? ::CreateCompatibleBitmap(dc, layout->width, layout->height) : nullptr;
    if (pixels && ::SetDIBits(dc, pixels, 0, static_cast<UINT>(layout->height), r + offBits, bmi, DIB_RGB_COLORS) ==
                      layout->height) {
      const HGDIOBJ old = ::SelectObject(source, pixels);
      // The bitmap records count their source rows from the top of the
      // picture; StretchDIBits from the bottom of a bottom-up one.
      const LONG top = type != EMR_STRETCHDIBITS || layout->topDown ? ySrc : layout->height - ySrc - cySrc;
      ::StretchBlt(dc, a.x, a.y, z.x - a.x, z.y - a.y, source, xSrc, top, cxSrc, cySrc, SRCCOPY);
      ::SelectObject(source, old);
    }
    if (pixels) ::DeleteObject(pixels);
    if (source) ::DeleteDC(source);
  }
};

}  // namespace

HENHMETAFILE SetEnhMetaFileBits(UINT nSize, const BYTE* pb) {
  if (!pb || nSize == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HENHMETAFILE file = EmfOpen(std::vector<BYTE>(pb, pb + nSize));
  if (!file) SetLastError(ERROR_INVALID_DATA);
  return file;
}

HENHMETAFILE GetEnhMetaFileW(LPCWSTR lpName) {
  const auto posix = lpName ? plat::ToPosixPath(reinterpret_cast<const char16_t*>(lpName)) : std::nullopt;
  std::ifstream in;
  if (posix) in.open(*posix, std::ios::binary);
  if (!in) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  if (length <= 0 || static_cast<size_t>(length) > kEmfMaxBytes) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  in.seekg(0);
  std::vector<BYTE> bytes(static_cast<size_t>(length));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), length)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  HENHMETAFILE file = EmfOpen(std::move(bytes));
  if (!file) SetLastError(ERROR_INVALID_DATA);
  return file;
}

UINT GetEnhMetaFileHeader(HENHMETAFILE hemf, UINT nSize, ENHMETAHEADER* lpEnhMetaHeader) {
  if (!EmfIsOpen(hemf)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!lpEnhMetaHeader) return sizeof(ENHMETAHEADER);
  const UINT n = std::min<UINT>(nSize, sizeof(ENHMETAHEADER));
  std::memcpy(lpEnhMetaHeader, &hemf->header, n);
  return n;
}

BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE hmf, const RECT* lprect) {
  if (!hdc || !lprect || !EmfIsOpen(hmf)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const ENHMETAHEADER& h = hmf->header;
  // The frame (hundredths of millimetres) in the reference device's pixels.
  double fl = h.rclBounds.left, ft = h.rclBounds.top, fr = h.rclBounds.right, fb = h.rclBounds.bottom;
  if (h.szlMillimeters.cx > 0 && h.szlMillimeters.cy > 0 && h.szlDevice.cx > 0 && h.szlDevice.cy > 0) {
    const double px = h.szlDevice.cx / (h.szlMillimeters.cx * 100.0), py = h.szlDevice.cy / (h.szlMillimeters.cy * 100.0);
    fl = h.rclFrame.left * px;
    ft = h.rclFrame.top * py;
    fr = h.rclFrame.right * px;
    fb = h.rclFrame.bottom * py;
  }
  const double fw = fr - fl, fh = fb - ft;
  if (!(fw > 0.0) || !(fh > 0.0)) return TRUE;  // an empty picture draws nothing
  const double sx = (lprect->right - lprect->left) / fw, sy = (lprect->bottom - lprect->top) / fh;
  EmfPlayer player(hdc, sx, sy, lprect->left - fl * sx, lprect->top - ft * sy);
  if (h.szlMillimeters.cx > 0 && h.szlMillimeters.cy > 0 && h.szlDevice.cx > 0 && h.szlDevice.cy > 0) {
    player.page.pixelsPerMmX = static_cast<double>(h.szlDevice.cx) / h.szlMillimeters.cx;
    player.page.pixelsPerMmY = static_cast<double>(h.szlDevice.cy) / h.szlMillimeters.cy;
  }
  player.objects.resize(h.nHandles);
  player.kinds.resize(h.nHandles, EmfPlayer::eNone);
  const EmfPlayer::State before = player.Current();
  player.brush = before.brush;
  const BYTE* data = hmf->bytes.data();
  for (size_t at = 0; at < hmf->bytes.size();) {
    const DWORD type = EmfU32(data + at);
    const size_t size = EmfU32(data + at + 4);
    if (type == EMR_EOF) break;
    player.Play(type, data + at, size);
    at += size;
  }
  player.SetClip(std::nullopt);
  EmfPlayer::Apply(hdc, before);
  for (HGDIOBJ object : player.objects)
    if (object) ::DeleteObject(object);
  return TRUE;
}

BOOL DeleteEnhMetaFile(HENHMETAFILE hmf) {
  {
    std::lock_guard guard(g_emfLock);
    if (!hmf || g_emfOpen.erase(hmf) == 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  delete hmf;
  return TRUE;
}
