// FillRect, FillRgn, RoundRect, FrameRect, Rectangle, DrawFocusRect and the solid fills: our own loops over the
// 32-bit rows, one pixel value per shape part, no anti-aliasing; styled pens walk their figures pixel by pixel.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <span>
#include <utility>
#include <vector>

#include "draw/Paint.h"
#include "gdi/WinGdi.h"
#include "objects/GdiObjects.h"
#include "win32/WinError.h"

using plat::gdi::Bitmap;
using plat::gdi::ObjectTable;

namespace {

struct ShapesTarget {
  std::shared_ptr<Bitmap> bitmap;
  std::shared_ptr<plat::gdi::Brush> brush;
  std::shared_ptr<plat::gdi::Pen> pen;
  int rop2 = R2_COPYPEN;
  int bkMode = OPAQUE;  // the gaps of a styled pen
  COLORREF bkColor = COLORREF(0xFFFFFF);
  std::shared_ptr<const plat::gdi::ColorTransform> managed;  // the DC's colour management, when on
  plat::gdi::DcMapping map;  // logical units to the bitmap's pixels
  // The pixel a colour is drawn as on the DC.
  uint32_t Pixel(COLORREF color) const {
    return plat::gdi::PixelOfColor(managed ? plat::gdi::TransformColor(*managed, color) : color);
  }
};

bool ShapesResolve(HDC hdc, ShapesTarget& target) {
  auto& table = ObjectTable::Get();
  std::lock_guard guard(table.Lock());
  auto dc = table.DcLocked(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  target.bitmap = table.TargetLocked(*dc);
  target.brush = dc->brush;
  target.pen = dc->pen;
  target.rop2 = dc->rop2;
  target.bkMode = dc->bkMode;
  target.bkColor = dc->bkColor;
  target.managed = dc->ManagedColors();
  target.map = dc->mapping;
  return true;
}

// The pen at the DC's scale: a width given in logical units becomes pixels
// (a cosmetic pen, made with width 0, stays one pixel).
void ShapesScalePen(ShapesTarget& target) {
  const plat::gdi::Pen& pen = *target.pen;
  if (target.map.Identity() || pen.null || pen.givenWidth <= 0) return;
  const LONG width = std::max<LONG>(1, std::abs(target.map.Width(pen.givenWidth)));
  if (width == pen.width) return;
  auto scaled = std::make_shared<plat::gdi::Pen>(pen);
  scaled->width = width;
  target.pen = std::move(scaled);
}

// A figure's points in the bitmap's pixels.
std::vector<POINT> ShapesMapPoints(const ShapesTarget& target, const POINT* apt, int cpt) {
  std::vector<POINT> mapped(apt, apt + cpt);
  for (POINT& p : mapped) p = target.map.Point(p);
  return mapped;
}

// Paints [left, right) x [top, bottom) of each rectangle, clipped to the
// bitmap. The rows go through wmemset (a 32-bit wchar_t here), the C
// library's vector fill: a window's cells and their thumbnail places cover
// the window several times over at each paint.
static_assert(sizeof(wchar_t) == sizeof(uint32_t));
constexpr LONG kShapesNarrow = 8;
// One rectangle, the pixels held and begun; whether it met the bitmap.
bool ShapesPaintHeld(Bitmap& bitmap, const RECT& r, uint32_t pixel) {
  const LONG x0 = std::max<LONG>(r.left, 0), x1 = std::min<LONG>(r.right, bitmap.width);
  const LONG y0 = std::max<LONG>(r.top, 0), y1 = std::min<LONG>(r.bottom, bitmap.height);
  if (x0 >= x1 || y0 >= y1) return false;
  BYTE* const first = bitmap.Row(0);
  const size_t stride = bitmap.Stride();
  // A frame's sides are a few pixels wide and as tall as a cell or a
  // window: there a call per row costs several times the fill.
  if (x1 - x0 <= kShapesNarrow) {
    for (LONG y = y0; y < y1; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(first + static_cast<size_t>(y) * stride);
      for (LONG x = x0; x < x1; ++x) row[x] = pixel;
    }
    return true;
  }
  for (LONG y = y0; y < y1; ++y) {
    auto* row = reinterpret_cast<wchar_t*>(first + static_cast<size_t>(y) * stride);
    std::wmemset(row + x0, static_cast<wchar_t>(pixel), static_cast<size_t>(x1 - x0));
  }
  return true;
}

void ShapesPaint(Bitmap& bitmap, const RECT* rects, size_t count, uint32_t pixel) {
  if (count == 0) return;
  std::lock_guard pixels(bitmap.pixels);
  bitmap.BeginPixels();
  bool wrote = false;
  for (const RECT& r : std::span(rects, count)) wrote = ShapesPaintHeld(bitmap, r, pixel) || wrote;
  bitmap.EndPixels(wrote);
}

void ShapesPaint(Bitmap& bitmap, const std::vector<RECT>& rects, uint32_t pixel) {
  ShapesPaint(bitmap, rects.data(), rects.size(), pixel);
}

// The colour ORed into every pixel of the rectangles (R2_MERGEPEN).
void ShapesMerge(Bitmap& bitmap, const std::vector<RECT>& rects, uint32_t pixel) {
  if (rects.empty()) return;
  std::lock_guard pixels(bitmap.pixels);
  bitmap.BeginPixels();
  bool wrote = false;
  for (const RECT& r : rects) {
    const LONG x0 = std::max<LONG>(r.left, 0), x1 = std::min<LONG>(r.right, bitmap.width);
    const LONG y0 = std::max<LONG>(r.top, 0), y1 = std::min<LONG>(r.bottom, bitmap.height);
    for (LONG y = y0; y < y1; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(bitmap.Row(0) + static_cast<size_t>(y) * bitmap.Stride());
      for (LONG x = x0; x < x1; ++x) row[x] |= pixel;
      wrote = wrote || x0 < x1;
    }
  }
  bitmap.EndPixels(wrote);
}

// Whether a hatch draws the pixel of the DC.
bool ShapesHatchOn(int hatch, LONG x, LONG y) {
  const bool across = (y & 7) == 0, down = (x & 7) == 0;
  const bool forward = ((x - y) & 7) == 0, backward = ((x + y) & 7) == 0;
  switch (hatch) {
    case HS_HORIZONTAL: return across;
    case HS_VERTICAL: return down;
    case HS_FDIAGONAL: return forward;
    case HS_BDIAGONAL: return backward;
    case HS_CROSS: return across || down;
    case HS_DIAGCROSS: return forward || backward;
    default: return true;
  }
}

// A fill of the rectangles with the brush: its colour, or its hatch's lines
// with the background colour between them when the mode is opaque.
void ShapesBrushPaint(const ShapesTarget& target, const plat::gdi::Brush& brush, const RECT* rects, size_t count) {
  if (brush.null || count == 0) return;
  if (brush.hatch < 0) {
    ShapesPaint(*target.bitmap, rects, count, target.Pixel(brush.color));
    return;
  }
  Bitmap& bitmap = *target.bitmap;
  const uint32_t line = target.Pixel(brush.color), gap = target.Pixel(target.bkColor);
  const bool opaque = target.bkMode == OPAQUE;
  std::lock_guard pixels(bitmap.pixels);
  bitmap.BeginPixels();
  bool wrote = false;
  for (const RECT& r : std::span(rects, count)) {
    const LONG x0 = std::max<LONG>(r.left, 0), x1 = std::min<LONG>(r.right, bitmap.width);
    const LONG y0 = std::max<LONG>(r.top, 0), y1 = std::min<LONG>(r.bottom, bitmap.height);
    for (LONG y = y0; y < y1; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(bitmap.Row(y));
      for (LONG x = x0; x < x1; ++x) {
        if (ShapesHatchOn(brush.hatch, x, y))
          row[x] = line;
        else if (opaque)
          row[x] = gap;
      }
      wrote = wrote || x0 < x1;
    }
  }
  bitmap.EndPixels(wrote);
}
void ShapesBrushPaint(const ShapesTarget& target, const plat::gdi::Brush& brush, const std::vector<RECT>& rects) {
  ShapesBrushPaint(target, brush, rects.data(), rects.size());
}

// The shapes' pixels by the DC's raster operation.
void ShapesPut(const ShapesTarget& target, const std::vector<RECT>& rects, COLORREF color) {
  if (target.rop2 == R2_MERGEPEN)
    ShapesMerge(*target.bitmap, rects, target.Pixel(color));
  else
    ShapesPaint(*target.bitmap, rects, target.Pixel(color));
}

// The pixels [x0, x1) of row y that lie inside the rectangle [left, right) x
// [top, bottom) with corners rounded by ellipses of ew x eh (at most the
// rectangle's size): those whose centres lie inside the outline, the same number cut
// off on each side. False when the row has none.
bool ShapesRoundRow(long long left, long long top, long long right, long long bottom, long long ew, long long eh,
                    long long y, long long& x0, long long& x1) {
  if (left >= right || top >= bottom || y < top || y >= bottom) return false;
  const double a = static_cast<double>(ew) / 2;
  const double b = static_cast<double>(eh) / 2;
  const double centre = static_cast<double>(y) + 0.5;
  double dy = 0;
  if (centre < top + b) {
    dy = top + b - centre;
  } else if (centre > bottom - b) {
    dy = centre - (bottom - b);
  }
  long long cut = 0;
  if (dy > 0) {
    const double t = dy / b;
    if (t >= 1) return false;
    cut = static_cast<long long>(std::ceil(a - a * std::sqrt(1 - t * t) - 0.5));
  }
  x0 = left + cut;
  x1 = right - cut;
  return x0 < x1;
}

// ---- filled polygons: the pixels of one row of the inside (inclusive
// spans of the pixels whose points lie on or between an even-odd pair of
// crossings; an edge holds its top row but not its bottom one) and of the
// outline.
void ShapesPolygonRow(const POINT* apt, int cpt, long long y, long long firstColumn, long long endColumn,
                      std::vector<RECT>& to) {
  std::vector<double> crossings;
  for (int i = 0; i < cpt; ++i) {
    const POINT& a = apt[i];
    const POINT& b = apt[(i + 1) % cpt];
    const long long top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    if (top == bottom || y < top || y >= bottom) continue;
    crossings.push_back(a.x + static_cast<double>(y - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y));
  }
  std::sort(crossings.begin(), crossings.end());
  for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
    const long long x0 = std::max(static_cast<long long>(std::ceil(crossings[i])), firstColumn);
    const long long x1 = std::min(static_cast<long long>(std::floor(crossings[i + 1])) + 1, endColumn);
    if (x0 < x1)
      to.push_back(RECT{static_cast<LONG>(x0), static_cast<LONG>(y), static_cast<LONG>(x1), static_cast<LONG>(y + 1)});
  }
}

// The pen's pixels along the line from a to b, both ends included (a closed
// outline draws each vertex as the start of its next edge anyway): a square
// of the pen's width around each pixel Bresenham's line chooses, always
// from the upper (then left) end, so that mirrored edges pick mirrored
// pixels.
void ShapesLinePixels(POINT a, POINT b, int width, std::vector<RECT>& to) {
  if (b.y < a.y || (b.y == a.y && b.x < a.x)) std::swap(a, b);
  const long long dx = std::llabs(static_cast<long long>(b.x) - a.x);
  const long long dy = -std::llabs(static_cast<long long>(b.y) - a.y);
  const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  const int before = (width - 1) / 2, after = width - before;
  long long err = dx + dy;
  long long x = a.x, y = a.y;
  for (;;) {
    to.push_back(RECT{static_cast<LONG>(x - before), static_cast<LONG>(y - before), static_cast<LONG>(x + after),
                      static_cast<LONG>(y + after)});
    if (x == b.x && y == b.y) break;
    const long long twice = 2 * err;
    if (twice >= dy) {
      err += dy;
      x += sx;
    }
    if (twice <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// The runs of a styled pen (on, off, on ...) in pixels; empty for a pen
// that draws solid.
std::span<const int> ShapesPattern(const plat::gdi::Pen& pen) {
  static constexpr int kDash[] = {18, 6}, kDot[] = {3, 3}, kDashDot[] = {9, 6, 3, 6},
                       kDashDotDot[] = {9, 3, 3, 3, 3, 3};
  if (pen.null || pen.width > 1) return {};
  switch (pen.style) {
    case PS_DASH: return kDash;
    case PS_DOT: return kDot;
    case PS_DASHDOT: return kDashDot;
    case PS_DASHDOTDOT: return kDashDotDot;
    default: return {};
  }
}

// A styled pen's pixels along one figure: the pattern runs on from segment
// to segment, each pixel in turn drawn (on) or a gap (off).
class ShapesStyledFigure {
 public:
  explicit ShapesStyledFigure(std::span<const int> runs) : m_runs(runs) {
    for (const int run : runs) m_period += run;
  }
  // The segment from a to b, Bresenham's pixels in that order; the first
  // (the previous segment's end) or the last (a closed figure's start) left
  // out when asked.
  void Segment(POINT a, POINT b, bool skipFirst, bool skipLast) {
    const long long dx = std::llabs(static_cast<long long>(b.x) - a.x);
    const long long dy = -std::llabs(static_cast<long long>(b.y) - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    long long err = dx + dy;
    long long x = a.x, y = a.y;
    for (bool first = true;; first = false) {
      const bool last = x == b.x && y == b.y;
      if (!(first && skipFirst) && !(last && skipLast && !first)) Put(x, y);
      if (last) break;
      const long long twice = 2 * err;
      if (twice >= dy) {
        err += dy;
        x += sx;
      }
      if (twice <= dx) {
        err += dx;
        y += sy;
      }
    }
  }
  // The closed outline through the points.
  void Closed(const POINT* points, int count) {
    for (int i = 0; i < count; ++i) Segment(points[i], points[(i + 1) % count], i > 0, i == count - 1);
  }
  // Gaps first, so that a pixel drawn twice (a figure crossing itself)
  // keeps the pen's colour.
  void Draw(const ShapesTarget& target) const {
    if (target.bkMode == OPAQUE) ShapesPut(target, m_off, target.bkColor);
    ShapesPut(target, m_on, target.pen->color);
  }

 private:
  void Put(long long x, long long y) {
    long long at = m_at++ % m_period;
    bool on = true;
    for (const int run : m_runs) {
      if (at < run) break;
      at -= run;
      on = !on;
    }
    (on ? m_on : m_off)
        .push_back(RECT{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + 1), static_cast<LONG>(y + 1)});
  }
  std::span<const int> m_runs;
  long long m_period = 0;
  long long m_at = 0;
  std::vector<RECT> m_on, m_off;
};
// ----

}  // namespace

BOOL plat::gdi::PaintSolidRect(HDC hdc, const RECT& rect, COLORREF color) {
  return PaintSolidRects(hdc, &rect, &color, 1, false);
}

BOOL plat::gdi::PaintSolidDeviceRect(HDC hdc, const RECT& rect, COLORREF color) {
  return PaintSolidRects(hdc, &rect, &color, 1, true);
}

BOOL plat::gdi::PaintSolidRects(HDC hdc, const RECT* rects, const COLORREF* colors, size_t count, bool device) {
  ShapesTarget target;
  if (!ShapesResolve(hdc, target)) return FALSE;
  if (count == 0) return TRUE;
  Bitmap& bitmap = *target.bitmap;
  std::lock_guard pixels(bitmap.pixels);
  bitmap.BeginPixels();
  bool wrote = false;
  for (size_t i = 0; i < count; ++i) {
    const RECT& rect = rects[i];
    if (rect.left >= rect.right || rect.top >= rect.bottom) continue;
    const RECT r = device || target.map.Identity() ? rect : target.map.Box(rect);
    wrote = ShapesPaintHeld(bitmap, r, target.Pixel(colors[i])) || wrote;
  }
  bitmap.EndPixels(wrote);
  return TRUE;
}

namespace {
// A class background's other form, a system colour's index plus one, as
// FillRect takes it too.
std::shared_ptr<plat::gdi::Brush> ShapesSystemColorBrush(HBRUSH hbr) {
  constexpr uintptr_t kShapesLastSystemColor = 30;
  const auto value = reinterpret_cast<uintptr_t>(hbr);
  if (value == 0 || value > kShapesLastSystemColor + 1) return nullptr;
  auto brush = std::make_shared<plat::gdi::Brush>();
  brush->color = GetSysColor(static_cast<int>(value - 1));
  return brush;
}

// The DC's target and the brush of a rectangle's fill or frame; null (0 to
// answer) for a dead DC, an unknown brush or no rectangle.
std::shared_ptr<plat::gdi::Brush> ShapesRectBrush(HDC hDC, const RECT* lprc, HBRUSH hbr, ShapesTarget& target) {
  if (!ShapesResolve(hDC, target)) return nullptr;
  auto brush = ShapesSystemColorBrush(hbr);
  if (!brush) brush = ObjectTable::Get().FindBrush(hbr);
  if (!brush) return nullptr;
  if (!lprc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return brush;
}
}  // namespace

int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  ShapesTarget target;
  const auto brush = ShapesRectBrush(hDC, lprc, hbr, target);
  if (!brush) return 0;
  if (lprc->left < lprc->right && lprc->top < lprc->bottom) {
    const RECT r = target.map.Identity() ? *lprc : target.map.Box(*lprc);
    ShapesBrushPaint(target, *brush, &r, 1);
  }
  return 1;
}

BOOL DrawFocusRect(HDC hDC, const RECT* lprc) {
  ShapesTarget target;
  if (!ShapesResolve(hDC, target)) return FALSE;
  if (!lprc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Bitmap& bitmap = *target.bitmap;
  if (lprc->left >= lprc->right || lprc->top >= lprc->bottom) return TRUE;
  // The dots stay a pixel apart at any scale.
  const RECT r = target.map.Identity() ? *lprc : target.map.Box(*lprc);
  std::lock_guard pixels(bitmap.pixels);
  bitmap.BeginPixels();
  // Each edge pixel once (the corners too), every second one by its place.
  const auto invert = [&](LONG x, LONG y) {
    if (x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.height || ((x - r.left) + (y - r.top)) % 2) return;
    reinterpret_cast<uint32_t*>(bitmap.Row(y))[x] ^= 0x00FFFFFFu;
  };
  for (LONG x = r.left; x < r.right; ++x) {
    invert(x, r.top);
    if (r.bottom - 1 > r.top) invert(x, r.bottom - 1);
  }
  for (LONG y = r.top + 1; y < r.bottom - 1; ++y) {
    invert(r.left, y);
    if (r.right - 1 > r.left) invert(r.right - 1, y);
  }
  bitmap.EndPixels(true);
  return TRUE;
}

BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr) {
  ShapesTarget target;
  if (!ShapesResolve(hdc, target)) return FALSE;
  auto& table = ObjectTable::Get();
  auto region = table.FindRegion(hrgn);
  auto brush = region ? table.FindBrush(hbr) : nullptr;
  if (!brush) return FALSE;
  if (brush->null) return TRUE;
  const auto value = region->Snapshot();
  std::vector<RECT> rects(static_cast<size_t>(cairo_region_num_rectangles(value.get())));
  for (size_t i = 0; i < rects.size(); ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(value.get(), static_cast<int>(i), &r);
    rects[i] = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
    if (!target.map.Identity()) rects[i] = target.map.Box(rects[i]);
  }
  ShapesBrushPaint(target, *brush, rects);
  return TRUE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
  ShapesTarget target;
  if (!ShapesResolve(hdc, target)) return FALSE;
  if (!target.map.Identity()) {
    const RECT box = target.map.Box(RECT{left, top, right, bottom});
    left = box.left;
    top = box.top;
    right = box.right;
    bottom = box.bottom;
    width = std::abs(target.map.Width(width));
    height = std::abs(target.map.Height(height));
    ShapesScalePen(target);
  }
  const plat::gdi::Pen& pen = *target.pen;
  const plat::gdi::Brush& brush = *target.brush;
  long long l = std::min(left, right), r = std::max(left, right);
  long long t = std::min(top, bottom), b = std::max(top, bottom);
  if (pen.null) {
    --r;
    --b;
  }
  if (l >= r || t >= b) return TRUE;
  // Negative ellipse sizes round nothing; the ellipse is never larger than the shape.
  const long long ew = std::min<long long>(std::max(width, 0), r - l);
  const long long eh = std::min<long long>(std::max(height, 0), b - t);
  const std::span<const int> pattern = ew == 0 && eh == 0 ? ShapesPattern(pen) : std::span<const int>();
  // A styled frame is the figure round the edge pixels, the inside filled as
  // for a one-pixel pen.
  const long long frame = pen.null ? 0 : pattern.empty() ? pen.width : 0;
  if (!pattern.empty()) {
    if (!brush.null && r - l > 2 && b - t > 2) {
      const RECT inside{static_cast<LONG>(l + 1), static_cast<LONG>(t + 1), static_cast<LONG>(r - 1),
                        static_cast<LONG>(b - 1)};
      ShapesBrushPaint(target, brush, &inside, 1);
    }
    ShapesTarget put = target;  // rectangles put their pixels whatever the raster operation
    put.rop2 = R2_COPYPEN;
    const POINT corners[4] = {{static_cast<LONG>(l), static_cast<LONG>(t)},
                              {static_cast<LONG>(r - 1), static_cast<LONG>(t)},
                              {static_cast<LONG>(r - 1), static_cast<LONG>(b - 1)},
                              {static_cast<LONG>(l), static_cast<LONG>(b - 1)}};
    ShapesStyledFigure figure(pattern);
    figure.Closed(corners, 4);
    figure.Draw(put);
    return TRUE;
  }
  std::vector<RECT> frameRects, insideRects;
  // Only the rows of the bitmap are worked out.
  const long long firstRow = std::max(t, 0LL), endRow = std::min<long long>(b, target.bitmap->height);
  const long long firstColumn = std::max(l, 0LL), endColumn = std::min<long long>(r, target.bitmap->width);
  auto add = [&](std::vector<RECT>& to, long long y, long long x0, long long x1) {
    x0 = std::max(x0, firstColumn);
    x1 = std::min(x1, endColumn);
    if (x0 < x1)
      to.push_back(RECT{static_cast<LONG>(x0), static_cast<LONG>(y), static_cast<LONG>(x1), static_cast<LONG>(y + 1)});
  };
  for (long long y = firstRow; y < endRow; ++y) {
    long long ox0, ox1, ix0, ix1;
    if (!ShapesRoundRow(l, t, r, b, ew, eh, y, ox0, ox1)) continue;
    if (!frame) {
      add(insideRects, y, ox0, ox1);
      continue;
    }
    // The frame is what lies between the shape and the same shape moved in by the pen's width.
    if (ShapesRoundRow(l + frame, t + frame, r - frame, b - frame, std::max(0LL, ew - 2 * frame),
                       std::max(0LL, eh - 2 * frame), y, ix0, ix1)) {
      add(frameRects, y, ox0, ix0);
      add(frameRects, y, ix1, ox1);
      add(insideRects, y, ix0, ix1);
    } else {
      add(frameRects, y, ox0, ox1);
    }
  }
  ShapesBrushPaint(target, brush, insideRects);
  if (frame) ShapesPaint(*target.bitmap, frameRects, target.Pixel(pen.color));
  return TRUE;
}

// ---- outlines of rectangles
int FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  ShapesTarget target;
  const auto brush = ShapesRectBrush(hDC, lprc, hbr, target);
  if (!brush) return 0;
  if (brush->null || lprc->left >= lprc->right || lprc->top >= lprc->bottom) return 1;
  const RECT r = target.map.Identity() ? *lprc : target.map.Box(*lprc);
  // The border is a logical unit wide, never less than a pixel.
  const LONG bx = target.map.Identity() ? 1 : std::max<LONG>(1, std::abs(target.map.Width(1)));
  const LONG by = target.map.Identity() ? 1 : std::max<LONG>(1, std::abs(target.map.Height(1)));
  ShapesPaint(*target.bitmap,
              {RECT{r.left, r.top, r.right, r.top + by}, RECT{r.left, r.bottom - by, r.right, r.bottom},
               RECT{r.left, r.top, r.left + bx, r.bottom}, RECT{r.right - bx, r.top, r.right, r.bottom}},
              target.Pixel(brush->color));
  return 1;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  return RoundRect(hdc, left, top, right, bottom, 0, 0);
}
// ----

// ---- filled polygons
namespace {

// The DC's target for a figure of points: false, with the reason set, for
// a DC that cannot draw or fewer than two points.
bool ShapesResolvePoints(HDC hdc, const POINT* apt, int cpt, ShapesTarget& target) {
  if (!ShapesResolve(hdc, target)) return false;
  if (!apt || cpt < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

}  // namespace

BOOL Polygon(HDC hdc, const POINT* apt, int cpt) {
  ShapesTarget target;
  if (!ShapesResolvePoints(hdc, apt, cpt, target)) return FALSE;
  std::vector<POINT> mapped;
  if (!target.map.Identity()) {
    mapped = ShapesMapPoints(target, apt, cpt);
    apt = mapped.data();
    ShapesScalePen(target);
  }
  const plat::gdi::Pen& pen = *target.pen;
  const plat::gdi::Brush& brush = *target.brush;
  const plat::gdi::Bitmap& bitmap = *target.bitmap;
  if (!brush.null) {
    long long top = apt[0].y, bottom = apt[0].y;
    for (int i = 1; i < cpt; ++i) {
      top = std::min<long long>(top, apt[i].y);
      bottom = std::max<long long>(bottom, apt[i].y);
    }
    // Only the rows of the bitmap are worked out.
    std::vector<RECT> inside;
    for (long long y = std::max(top, 0LL); y < std::min<long long>(bottom, bitmap.height); ++y)
      ShapesPolygonRow(apt, cpt, y, 0, bitmap.width, inside);
    if (brush.hatch >= 0)
      ShapesBrushPaint(target, brush, inside);
    else
      ShapesPut(target, inside, brush.color);
  }
  if (const std::span<const int> pattern = ShapesPattern(pen); !pattern.empty()) {
    ShapesStyledFigure figure(pattern);
    figure.Closed(apt, cpt);
    figure.Draw(target);
  } else if (!pen.null) {
    std::vector<RECT> outline;
    for (int i = 0; i < cpt; ++i) ShapesLinePixels(apt[i], apt[(i + 1) % cpt], std::max(pen.width, 1), outline);
    ShapesPut(target, outline, pen.color);
  }
  return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* apt, int cpt) {
  ShapesTarget target;
  if (!ShapesResolvePoints(hdc, apt, cpt, target)) return FALSE;
  std::vector<POINT> mapped;
  if (!target.map.Identity()) {
    mapped = ShapesMapPoints(target, apt, cpt);
    apt = mapped.data();
    ShapesScalePen(target);
  }
  const plat::gdi::Pen& pen = *target.pen;
  if (pen.null) return TRUE;
  if (const std::span<const int> pattern = ShapesPattern(pen); !pattern.empty()) {
    ShapesStyledFigure figure(pattern);
    for (int i = 0; i + 1 < cpt; ++i) figure.Segment(apt[i], apt[i + 1], i > 0, false);
    figure.Draw(target);
    return TRUE;
  }
  std::vector<RECT> outline;
  for (int i = 0; i + 1 < cpt; ++i) ShapesLinePixels(apt[i], apt[i + 1], std::max(pen.width, 1), outline);
  ShapesPut(target, outline, pen.color);
  return TRUE;
}

int SetROP2(HDC hdc, int rop2) {
  return plat::gdi::ExchangeDcMode(hdc, &plat::gdi::DeviceContext::rop2, rop2,
                                   rop2 == R2_COPYPEN || rop2 == R2_MERGEPEN);
}

int GetROP2(HDC hdc) { return plat::gdi::ReadDcMode(hdc, &plat::gdi::DeviceContext::rop2); }
// ----
