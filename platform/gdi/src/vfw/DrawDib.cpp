// DrawDibOpen, DrawDibClose and DrawDibDraw: the visible part of the source
// rectangle is decoded once into an opaque Cairo surface and painted through
// a scaling pattern onto the DC's bitmap.
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "bitmaps/DibPixels.h"
#include "gdi/Vfw.h"
#include "objects/GdiObjects.h"
#include "win32/WinError.h"

struct HDRAWDIB__ {
  int unused = 0;
};

namespace {

std::mutex g_drawDibLock;
std::unordered_set<HDRAWDIB> g_drawDibOpen;

bool DrawDibIsOpen(HDRAWDIB hdd) {
  std::lock_guard<std::mutex> guard(g_drawDibLock);
  return hdd && g_drawDibOpen.count(hdd) != 0;
}

// The source rectangle cut to the picture, in picture pixels.
struct DrawDibSpan {
  int x0, y0, x1, y1;
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

// The span's rows as opaque 32-bit pixels, each block of kx x ky pixels
// averaged into one (blocks at the right and bottom edges may be smaller);
// null when Cairo cannot make it.
cairo_surface_t* DrawDibDecode(const plat::gdi::DibLayout& layout, const RGBQUAD* colors, const BYTE* bits,
                               const DrawDibSpan& span, int kx, int ky) {
  const int w = span.x1 - span.x0, h = span.y1 - span.y0;
  const int rw = (w + kx - 1) / kx, rh = (h + ky - 1) / ky;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, rw, rh);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_surface_flush(surface);
  BYTE* data = cairo_image_surface_get_data(surface);
  const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(surface));
  // Whole bytes a pixel at the depths taken: the span's columns are read alone.
  const size_t skip = static_cast<size_t>(span.x0) * (layout.bitCount / 8);
  if (kx == 1 && ky == 1) {
    for (int y = 0; y < h; ++y)
      plat::gdi::DecodeDibRow(layout, colors, plat::gdi::DibRowAt(bits, layout, span.y0 + y) + skip, w,
                              reinterpret_cast<uint32_t*>(data + stride * y));
  } else {
    std::vector<uint32_t> row(static_cast<size_t>(w));
    std::vector<uint32_t> sums(static_cast<size_t>(rw) * 3);
    for (int ry = 0; ry < rh; ++ry) {
      std::fill(sums.begin(), sums.end(), 0u);
      const int rows = std::min(ky, h - ry * ky);
      for (int j = 0; j < rows; ++j) {
        plat::gdi::DecodeDibRow(layout, colors, plat::gdi::DibRowAt(bits, layout, span.y0 + ry * ky + j) + skip, w,
                                row.data());
        for (int x = 0; x < w; ++x) {
          uint32_t* sum = &sums[static_cast<size_t>(x / kx) * 3];
          const uint32_t p = row[static_cast<size_t>(x)];
          sum[0] += (p >> 16) & 0xFF;
          sum[1] += (p >> 8) & 0xFF;
          sum[2] += p & 0xFF;
        }
      }
      auto* out = reinterpret_cast<uint32_t*>(data + stride * ry);
      for (int rx = 0; rx < rw; ++rx) {
        const uint32_t count = static_cast<uint32_t>(std::min(kx, w - rx * kx) * rows);
        const uint32_t* sum = &sums[static_cast<size_t>(rx) * 3];
        out[rx] = (((sum[0] + count / 2) / count) << 16) | (((sum[1] + count / 2) / count) << 8) |
                  ((sum[2] + count / 2) / count);
      }
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

}  // namespace

HDRAWDIB DrawDibOpen() {
  auto* hdd = new HDRAWDIB__;
  std::lock_guard<std::mutex> guard(g_drawDibLock);
  g_drawDibOpen.insert(hdd);
  return hdd;
}

BOOL DrawDibClose(HDRAWDIB hdd) {
  {
    std::lock_guard<std::mutex> guard(g_drawDibLock);
    if (!hdd || !g_drawDibOpen.erase(hdd)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  delete hdd;
  return TRUE;
}

BOOL DrawDibDraw(HDRAWDIB hdd, HDC hdc, int xDst, int yDst, int dxDst, int dyDst, LPBITMAPINFOHEADER lpbi,
                 LPVOID lpBits, int xSrc, int ySrc, int dxSrc, int dySrc, UINT wFlags) {
  if (!DrawDibIsOpen(hdd)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const BITMAPINFO* bmi = reinterpret_cast<const BITMAPINFO*>(lpbi);
  auto layout = bmi ? plat::gdi::ValidateBitmapInfo(bmi, SIZE_MAX) : std::nullopt;
  if (!layout) return FALSE;
  if (layout->bitCount != 8 && layout->bitCount != 24 && layout->bitCount != 32) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (dxSrc == -1) dxSrc = layout->width;
  if (dySrc == -1) dySrc = layout->height;
  if (dxDst == -1) dxDst = dxSrc;
  if (dyDst == -1) dyDst = dySrc;
  if (dxSrc < 0 || dySrc < 0 || dxDst < 0 || dyDst < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<plat::gdi::Bitmap> target = plat::gdi::ObjectTable::Get().TargetOf(hdc);
  if (!target) return FALSE;
  // The destination in logical units, drawn over the pixels it maps to.
  plat::gdi::DcMapping map;
  if (!plat::gdi::ReadDcMapping(hdc, map)) return FALSE;
  if (!map.Identity()) map.Place(xDst, yDst, dxDst, dyDst);
  if (!dxSrc || !dySrc || !dxDst || !dyDst) return TRUE;
  const DrawDibSpan span{std::max(xSrc, 0), std::max(ySrc, 0),
                         static_cast<int>(std::min<long long>(static_cast<long long>(xSrc) + dxSrc, layout->width)),
                         static_cast<int>(std::min<long long>(static_cast<long long>(ySrc) + dySrc, layout->height))};
  if (span.Empty()) return TRUE;
  const BYTE* bits = lpBits ? static_cast<const BYTE*>(lpBits) : reinterpret_cast<const BYTE*>(bmi) + layout->headerBytes;
  // A smooth reduction by a whole factor or more averages the blocks while
  // reading, so Cairo filters a picture near the destination's size.
  const bool smooth = (wFlags & DDF_HALFTONE) != 0;
  const int kx = smooth ? std::max(1, dxSrc / dxDst) : 1;
  const int ky = smooth ? std::max(1, dySrc / dyDst) : 1;
  cairo_surface_t* source = DrawDibDecode(*layout, plat::gdi::ColorTableOf(bmi, *layout), bits, span, kx, ky);
  if (!source) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  std::lock_guard<std::mutex> pixels(target->pixels);
  target->BeginPixels();
  cairo_t* cr = cairo_create(target->surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_rectangle(cr, xDst, yDst, dxDst, dyDst);
  cairo_clip(cr);
  // Picture space: the whole source rectangle maps onto the destination, the
  // decoded span sits at its own offset within it.
  cairo_translate(cr, xDst, yDst);
  cairo_scale(cr, static_cast<double>(dxDst) * kx / dxSrc, static_cast<double>(dyDst) * ky / dySrc);
  const double left = static_cast<double>(span.x0 - xSrc) / kx, top = static_cast<double>(span.y0 - ySrc) / ky;
  cairo_set_source_surface(cr, source, left, top);
  cairo_pattern_t* pattern = cairo_get_source(cr);
  cairo_pattern_set_filter(pattern, smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
  // Smoothing at the span's edges takes the edge pixels, never the outside.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_rectangle(cr, left, top, static_cast<double>(span.x1 - span.x0) / kx,
                  static_cast<double>(span.y1 - span.y0) / ky);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_fill(cr);
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(source);
  target->EndPixels(true);
  if (!ok) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return ok ? TRUE : FALSE;
}
