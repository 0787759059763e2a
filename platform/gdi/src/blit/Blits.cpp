// BitBlt, StretchBlt and AlphaBlend between the bitmaps selected into DCs,
// and SetDIBitsToDevice from a DIB's rows into one.
// Copies are our own loops over the 32-bit rows, which keep every byte
// (Cairo's pre-multiplied operators would not keep colours above alpha);
// blends go through Cairo's source-over, which is GDI's pre-multiplied blend,
// except the unscaled ones, blended by our own rows to the same pixels.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bitmaps/DibPixels.h"
#include "gdi/DibCheck.h"
#include "gdi/WinGdi.h"
#include "objects/GdiObjects.h"
#include "win32/WinError.h"

using plat::gdi::Bitmap;
using plat::gdi::ObjectTable;

namespace {

// Both bitmaps' pixel locks, once when they are the same bitmap.
class BlitsPixelLocks {
 public:
  BlitsPixelLocks(Bitmap& a, Bitmap& b) : m_a(a.pixels, std::defer_lock) {
    if (&a == &b) {
      m_a.lock();
    } else {
      m_b = std::unique_lock(b.pixels, std::defer_lock);
      std::lock(m_a, m_b);
    }
  }

 private:
  std::unique_lock<std::mutex> m_a;
  std::unique_lock<std::mutex> m_b;
};

struct BlitsPair {
  std::shared_ptr<Bitmap> dst;
  std::shared_ptr<Bitmap> src;
  plat::gdi::DcMapping dstMap;
  plat::gdi::DcMapping srcMap;
  bool Mapped() const { return !dstMap.Identity() || !srcMap.Identity(); }
};

bool BlitsResolve(HDC hdcDest, HDC hdcSrc, BlitsPair& pair) {
  auto& table = ObjectTable::Get();
  std::lock_guard guard(table.Lock());
  auto dst = table.DcLocked(hdcDest);
  auto src = dst ? table.DcLocked(hdcSrc) : nullptr;
  if (!src) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  pair.dst = table.TargetLocked(*dst);
  pair.src = pair.dst ? table.TargetLocked(*src) : nullptr;
  pair.dstMap = dst->mapping;
  pair.srcMap = src->mapping;
  return pair.dst && pair.src;
}

// A rectangle (origin and extents in the DC's logical units) in its
// bitmap's pixels; the extents keep their signs, so a mirrored copy stays
// mirrored. An axis the mapping turns over covers the pixels between the
// mapped edges, mirrored: its origin moves to the last of them, as a
// negative extent counts from its origin.
void BlitsMapAxis(LONG (plat::gdi::DcMapping::*map)(LONG) const, const plat::gdi::DcMapping& m, int& origin,
                  int& extent) {
  const int from = (m.*map)(origin), to = (m.*map)(origin + extent);
  const bool turned = extent > 0 && to < from;
  origin = turned ? from - 1 : from;
  extent = to - from;
}
void BlitsMapRect(const plat::gdi::DcMapping& map, int& x, int& y, int& w, int& h) {
  BlitsMapAxis(&plat::gdi::DcMapping::X, map, x, w);
  BlitsMapAxis(&plat::gdi::DcMapping::Y, map, y, h);
}

// Source index of destination step i of n over m source pixels, mirrored or not.
inline int BlitsSourceStep(int i, int n, int m, bool mirror) {
  int k = static_cast<int>(static_cast<long long>(i) * m / n);
  return mirror ? m - 1 - k : k;
}

// A negative extent runs from the origin backwards, the origin included.
void BlitsNormalise(int& origin, int& extent, bool& mirror) {
  if (extent < 0) {
    origin += extent + 1;
    extent = -extent;
    mirror = !mirror;
  }
}

BOOL BlitsStretch(const BlitsPair& pair, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs) {
  if (!wd || !hd || !ws || !hs) return TRUE;
  bool mirrorX = false, mirrorY = false;
  BlitsNormalise(xd, wd, mirrorX);
  BlitsNormalise(xs, ws, mirrorX);
  BlitsNormalise(yd, hd, mirrorY);
  BlitsNormalise(ys, hs, mirrorY);
  Bitmap& dst = *pair.dst;
  Bitmap& src = *pair.src;
  BlitsPixelLocks locks(dst, src);
  dst.BeginPixels();
  if (&src != &dst) src.BeginPixels();
  // The columns to take, -1 where the source has none.
  const int x0 = std::max(xd, 0), x1 = std::min<long long>(static_cast<long long>(xd) + wd, dst.width);
  if (x0 >= x1) return TRUE;
  std::vector<int> columns(static_cast<size_t>(x1 - x0));
  for (int x = x0; x < x1; ++x) {
    int sx = xs + BlitsSourceStep(x - xd, wd, ws, mirrorX);
    columns[static_cast<size_t>(x - x0)] = sx >= 0 && sx < src.width ? sx : -1;
  }
  // Without stretching or mirroring the columns taken are one run: each row is
  // then one block copy (a window's every paint blits whole rows).
  size_t runBegin = 0, runEnd = 0;
  const bool oneRun = wd == ws && !mirrorX;
  if (oneRun) {
    while (runBegin < columns.size() && columns[runBegin] < 0) ++runBegin;
    runEnd = runBegin;
    while (runEnd < columns.size() && columns[runEnd] >= 0) ++runEnd;
  }
  // A copy within one bitmap reads from a snapshot, so overlapping rectangles do not smear.
  std::vector<BYTE> snapshot;
  size_t snapshotStride = src.Stride();
  if (&src == &dst) snapshot.assign(src.Row(0), src.Row(0) + snapshotStride * static_cast<size_t>(src.height));
  const int y0 = std::max(yd, 0), y1 = std::min<long long>(static_cast<long long>(yd) + hd, dst.height);
  bool wrote = false;
  for (int y = y0; y < y1; ++y) {
    const int sy = ys + BlitsSourceStep(y - yd, hd, hs, mirrorY);
    if (sy < 0 || sy >= src.height) continue;
    const auto* from = reinterpret_cast<const uint32_t*>(snapshot.empty() ? src.Row(sy)
                                                                          : snapshot.data() + snapshotStride * sy);
    auto* to = reinterpret_cast<uint32_t*>(dst.Row(y)) + x0;
    if (oneRun) {
      if (runEnd > runBegin)
        std::memcpy(to + runBegin, from + columns[runBegin], (runEnd - runBegin) * sizeof(uint32_t));
    } else {
      for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i] >= 0) to[i] = from[columns[i]];
      }
    }
    wrote = true;
  }
  dst.EndPixels(wrote);
  return TRUE;
}

// HALFTONE's scaled copy: the source rectangle filtered onto the
// destination's. False (nothing drawn) where it does not apply: a copy within
// one bitmap, a mirrored one, or a source rectangle outside the source.
bool BlitsStretchFiltered(const BlitsPair& pair, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs,
                          BOOL& result) {
  Bitmap& dst = *pair.dst;
  Bitmap& src = *pair.src;
  if (&src == &dst || wd <= 0 || hd <= 0 || ws <= 0 || hs <= 0 || xs < 0 || ys < 0 ||
      static_cast<long long>(xs) + ws > src.width || static_cast<long long>(ys) + hs > src.height)
    return false;
  BlitsPixelLocks locks(dst, src);
  dst.BeginPixels();
  src.BeginPixels();
  cairo_surface_t* source = cairo_image_surface_create_for_data(src.Row(ys) + static_cast<size_t>(xs) * 4,
                                                                CAIRO_FORMAT_RGB24, ws, hs,
                                                                static_cast<int>(src.Stride()));
  result = FALSE;
  if (cairo_surface_status(source) == CAIRO_STATUS_SUCCESS) {
    cairo_t* cr = cairo_create(dst.surface);
    cairo_rectangle(cr, xd, yd, wd, hd);
    cairo_clip(cr);
    cairo_translate(cr, xd, yd);
    cairo_scale(cr, static_cast<double>(wd) / ws, static_cast<double>(hd) / hs);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    result = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
  }
  cairo_surface_destroy(source);
  dst.EndPixels(true);
  if (!result) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return true;
}

int BlitsStretchModeOf(HDC hdc) {
  const int mode = plat::gdi::ReadDcMode(hdc, &plat::gdi::DeviceContext::stretchMode);
  return mode ? mode : BLACKONWHITE;
}

bool BlitsRopIsCopy(DWORD rop) {
  if (rop == SRCCOPY) return true;
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

}  // namespace

namespace {

// The copy in pixels: the rectangles mapped, then stretched by the
// destination's mode when their sizes differ.
BOOL BlitsMappedStretch(HDC hdcDest, BlitsPair& pair, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc,
                        int wSrc, int hSrc) {
  if (pair.Mapped()) {
    BlitsMapRect(pair.dstMap, xDest, yDest, wDest, hDest);
    BlitsMapRect(pair.srcMap, xSrc, ySrc, wSrc, hSrc);
  }
  BOOL filtered = FALSE;
  if ((wDest != wSrc || hDest != hSrc) && BlitsStretchModeOf(hdcDest) == HALFTONE &&
      BlitsStretchFiltered(pair, xDest, yDest, wDest, hDest, xSrc, ySrc, wSrc, hSrc, filtered))
    return filtered;
  return BlitsStretch(pair, xDest, yDest, wDest, hDest, xSrc, ySrc, wSrc, hSrc);
}

}  // namespace

BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  BlitsPair pair;
  if (!BlitsResolve(hdc, hdcSrc, pair) || !BlitsRopIsCopy(rop)) return FALSE;
  if (!pair.Mapped()) return BlitsStretch(pair, x, y, cx, cy, x1, y1, cx, cy);
  // Units of other sizes on the two DCs make the copy a stretch.
  return BlitsMappedStretch(hdc, pair, x, y, cx, cy, x1, y1, cx, cy);
}

BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop) {
  BlitsPair pair;
  if (!BlitsResolve(hdcDest, hdcSrc, pair) || !BlitsRopIsCopy(rop)) return FALSE;
  return BlitsMappedStretch(hdcDest, pair, xDest, yDest, wDest, hDest, xSrc, ySrc, wSrc, hSrc);
}

int SetStretchBltMode(HDC hdc, int mode) {
  return plat::gdi::ExchangeDcMode(hdc, &plat::gdi::DeviceContext::stretchMode, mode,
                                   mode >= BLACKONWHITE && mode <= HALFTONE);
}

int GetStretchBltMode(HDC hdc) { return plat::gdi::ReadDcMode(hdc, &plat::gdi::DeviceContext::stretchMode); }

namespace {

// How many rows ahead of the drawn one a DIB's line is asked for.
constexpr long long kBlitsReadAhead = 4;

int BlitsDibToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT StartScan, UINT cLines,
                     const void* lpvBits, const BITMAPINFO* lpbmi, UINT ColorUse, bool opaque) {
  auto dst = ObjectTable::Get().TargetOf(hdc);
  if (!dst) return 0;
  // Only the origin is logical; the rectangle is the DIB's own pixels.
  plat::gdi::DcMapping map;
  if (!plat::gdi::ReadDcMapping(hdc, map)) return 0;
  if (!map.Identity()) {
    xDest = map.X(xDest);
    yDest = map.Y(yDest);
  }
  if (!lpvBits || ColorUse != DIB_RGB_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const auto layout = plat::gdi::ValidateBitmapInfo(lpbmi, SIZE_MAX);
  if (!layout) return 0;
  const long long lines = std::min<long long>(cLines, static_cast<long long>(layout->height) - StartScan);
  if (lines <= 0 || w == 0 || h == 0) return 0;
  // The columns inside both the DIB and the destination.
  const long long fromX = std::max({0LL, static_cast<long long>(xSrc), static_cast<long long>(xSrc) - xDest});
  const long long toX = std::min({static_cast<long long>(xSrc) + w, static_cast<long long>(layout->width),
                                  static_cast<long long>(xSrc) - xDest + dst->width});
  const bool outside = fromX >= toX;
  const int columns = static_cast<int>(toX - fromX);
  const int left = static_cast<int>(xDest + (fromX - xSrc));
  const bool direct = layout->bitCount == 32 && layout->compression == BI_RGB;
  std::vector<uint32_t> row;
  const BYTE* bits = static_cast<const BYTE*>(lpvBits);
  const RGBQUAD* colors = plat::gdi::ColorTableOf(lpbmi, *layout);
  const size_t pixelBits = layout->bitCount;
  int held = 0;
  bool wrote = false;
  // The scan line of destination row k, as the DIB counts them.
  const auto scanOf = [&](long long k) {
    return layout->topDown ? ySrc + k : static_cast<long long>(ySrc) + h - 1 - k;
  };
  const auto heldLine = [&](long long scan) {
    return scan >= static_cast<long long>(StartScan) && scan < static_cast<long long>(StartScan) + lines;
  };
  const size_t drawnBytes = outside ? 0 : (static_cast<size_t>(columns) * pixelBits + 7) / 8;
  const size_t firstByte = outside ? 0 : static_cast<size_t>(fromX) * pixelBits / 8;
  std::lock_guard pixels(dst->pixels);
  dst->BeginPixels();
  for (long long k = 0; k < static_cast<long long>(h); ++k) {
    const long long scan = scanOf(k);
    if (!heldLine(scan)) continue;
    ++held;
    const long long y = yDest + k;
    if (outside || y < 0 || y >= dst->height) continue;
    // A line a few rows on is asked for while this one is drawn: a drawn
    // picture is seldom in the processor's cache, and a bottom-up DIB drawn
    // from the top walks memory backwards, which the processor's own
    // read-ahead does not follow.
    if (const long long on = k + kBlitsReadAhead; on < static_cast<long long>(h) && heldLine(scanOf(on))) {
      const BYTE* ahead = bits + static_cast<size_t>(scanOf(on) - StartScan) * layout->stride + firstByte;
      for (size_t at = 0; at < drawnBytes; at += 64) __builtin_prefetch(ahead + at);
      __builtin_prefetch(ahead + drawnBytes - 1);
    }
    const BYTE* line = bits + static_cast<size_t>(scan - StartScan) * layout->stride;
    auto* to = reinterpret_cast<uint32_t*>(dst->Row(static_cast<int>(y))) + left;
    if (direct) {
      std::memcpy(to, line + static_cast<size_t>(fromX) * 4, static_cast<size_t>(columns) * 4);
    } else if (opaque && pixelBits == 24) {
      // The common opaque thumbnail: its alpha set as it is decoded, not in a second pass.
      plat::gdi::DecodeOpaqueDib24Row(line + static_cast<size_t>(fromX) * 3, columns, to);
      wrote = true;
      continue;
    } else if (pixelBits >= 8) {
      // Whole bytes a pixel: the row decoded from the first column drawn.
      plat::gdi::DecodeDibRow(*layout, colors, line + static_cast<size_t>(fromX) * pixelBits / 8, columns, to);
    } else {
      row.resize(static_cast<size_t>(toX));
      plat::gdi::DecodeDibRow(*layout, colors, line, static_cast<int>(toX), row.data());
      std::memcpy(to, row.data() + fromX, static_cast<size_t>(columns) * 4);
    }
    if (opaque)
      for (int i = 0; i < columns; ++i) to[i] |= 0xFF000000u;
    wrote = true;
  }
  dst->EndPixels(wrote);
  return held;
}

}  // namespace

int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT StartScan,
                      UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi, UINT ColorUse) {
  return BlitsDibToDevice(hdc, xDest, yDest, w, h, xSrc, ySrc, StartScan, cLines, lpvBits, lpbmi, ColorUse, false);
}

int plat::gdi::SetOpaqueDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                                       UINT StartScan, UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi,
                                       UINT ColorUse) {
  return BlitsDibToDevice(hdc, xDest, yDest, w, h, xSrc, ySrc, StartScan, cLines, lpvBits, lpbmi, ColorUse, true);
}

namespace {

std::atomic<bool> g_blitsCairoBlendsOnly{false};

// Two channels at a time, in the low bytes of a word's halves (pixman's
// packed 8-bit arithmetic, so the pixels are Cairo's to the bit).
constexpr uint32_t kBlitsRb = 0x00FF00FFu;
// Each channel times a / 255, rounded as Cairo's (pixman's) 8-bit multiply
// rounds it.
inline uint32_t BlitsMulRb(uint32_t rb, uint32_t a) {
  const uint32_t t = rb * a + 0x00800080u;
  return ((t + ((t >> 8) & kBlitsRb)) >> 8) & kBlitsRb;
}
// Each channel's sum, saturated at 255.
inline uint32_t BlitsAddRb(uint32_t x, uint32_t y) {
  uint32_t t = x + y;
  t |= 0x10000100u - ((t >> 8) & kBlitsRb);
  return t & kBlitsRb;
}

// One pixel of the blend below: s already opaque where it is to be.
inline uint32_t BlitsBlendPixel(uint32_t s, uint32_t d, uint32_t alpha) {
  uint32_t srb = s & kBlitsRb, sag = (s >> 8) & kBlitsRb;
  if (alpha != 0xFF) {
    srb = BlitsMulRb(srb, alpha);
    sag = BlitsMulRb(sag, alpha);
  }
  const uint32_t inverse = 0xFF - (sag >> 16);
  const uint32_t rb = BlitsAddRb(srb, BlitsMulRb(d & kBlitsRb, inverse));
  const uint32_t ag = BlitsAddRb(sag, BlitsMulRb((d >> 8) & kBlitsRb, inverse));
  return rb | (ag << 8);
}

#if defined(__SSE2__)
// Each 16-bit lane's x * y / 255, rounded as BlitsMulRb rounds it.
inline __m128i BlitsMul16(__m128i x, __m128i y) {
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, y), _mm_set1_epi16(0x80));
  return _mm_mulhi_epu16(t, _mm_set1_epi16(0x101));
}
// Four pixels at once, to the same pixels as BlitsBlendPixel gives.
inline __m128i BlitsBlend4(__m128i s, __m128i d, __m128i alpha, bool scaled) {
  const __m128i zero = _mm_setzero_si128();
  __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
  if (scaled) {
    slo = BlitsMul16(slo, alpha);
    shi = BlitsMul16(shi, alpha);
  }
  const __m128i full = _mm_set1_epi16(0xFF);
  const __m128i ilo = _mm_sub_epi16(full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, 0xFF), 0xFF));
  const __m128i ihi = _mm_sub_epi16(full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, 0xFF), 0xFF));
  const __m128i dlo = BlitsMul16(_mm_unpacklo_epi8(d, zero), ilo);
  const __m128i dhi = BlitsMul16(_mm_unpackhi_epi8(d, zero), ihi);
  return _mm_adds_epu8(_mm_packus_epi16(slo, shi), _mm_packus_epi16(dlo, dhi));
}
#endif

// Source-over of pre-multiplied pixels at a constant alpha, each channel
// saturated: the source rectangle at (xs, ys) onto the destination's at
// (xd, yd), clipped to the destination; opaque takes the source's alpha as
// 255. The source's every channel is scaled by alpha first, then laid over
// what it covers, as Cairo's paint with alpha does.
void BlitsBlendRows(Bitmap& dst, Bitmap& src, int xd, int yd, int w, int h, int xs, int ys, bool opaque,
                    uint32_t alpha) {
  const int x0 = std::max(xd, 0), x1 = static_cast<int>(std::min<long long>(static_cast<long long>(xd) + w, dst.width));
  const int y0 = std::max(yd, 0), y1 = static_cast<int>(std::min<long long>(static_cast<long long>(yd) + h, dst.height));
  const int n = x1 - x0;
  const uint32_t force = opaque ? 0xFF000000u : 0;
  for (int y = y0; y < y1; ++y) {
    const auto* from = reinterpret_cast<const uint32_t*>(src.Row(ys + (y - yd))) + xs + (x0 - xd);
    auto* to = reinterpret_cast<uint32_t*>(dst.Row(y)) + x0;
    int i = 0;
#if defined(__SSE2__)
    // Four pixels at a time, to the pixels the single ones below give.
    const __m128i scale = _mm_set1_epi16(static_cast<short>(alpha));
    const __m128i forced = _mm_set1_epi32(static_cast<int>(force));
    const bool scaled = alpha != 0xFF;
    for (; i + 4 <= n; i += 4) {
      const __m128i s = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)), forced);
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), BlitsBlend4(s, d, scale, scaled));
    }
#endif
    for (; i < n; ++i) {
      const uint32_t s = from[i] | force;
      if (s) to[i] = BlitsBlendPixel(s, to[i], alpha);
    }
  }
}

}  // namespace

bool plat::gdi::UseCairoBlendsForTesting(bool use) { return g_blitsCairoBlendsOnly.exchange(use); }

BOOL AlphaBlend(HDC hdcDest, int xd, int yd, int wd, int hd, HDC hdcSrc, int xs, int ys, int ws, int hs,
                BLENDFUNCTION ftn) {
  BlitsPair pair;
  if (!BlitsResolve(hdcDest, hdcSrc, pair)) return FALSE;
  // A blend never mirrors: a mapping that turns an axis over blends into
  // the box of pixels the rectangle covers.
  if (pair.Mapped() && wd >= 0 && hd >= 0 && ws >= 0 && hs >= 0) {
    pair.dstMap.Place(xd, yd, wd, hd);
    pair.srcMap.Place(xs, ys, ws, hs);
  }
  Bitmap& dst = *pair.dst;
  Bitmap& src = *pair.src;
  if (ftn.BlendOp != AC_SRC_OVER || ftn.BlendFlags != 0 || (ftn.AlphaFormat & ~AC_SRC_ALPHA) || wd < 0 || hd < 0 ||
      ws < 0 || hs < 0 || xs < 0 || ys < 0 || ws > src.width - xs || hs > src.height - ys) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!wd || !hd || !ws || !hs || ftn.SourceConstantAlpha == 0) return TRUE;
  const bool srcIs32 = !src.section || src.layout.bitCount == 32;
  // Without per-pixel alpha the source counts as opaque: Cairo reads RGB24 so.
  const cairo_format_t format = (ftn.AlphaFormat & AC_SRC_ALPHA) && srcIs32 ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24;
  BlitsPixelLocks locks(dst, src);
  dst.BeginPixels();
  if (&src != &dst) src.BeginPixels();
  // Unscaled (a cell's glyphs, icons and stars, most of them dimmed):
  // blended here, row by row, as Cairo's source-over blends them, without a
  // Cairo context made over the whole destination for each glyph.
  if (ws == wd && hs == hd && &src != &dst && !g_blitsCairoBlendsOnly) {
    BlitsBlendRows(dst, src, xd, yd, wd, hd, xs, ys, format == CAIRO_FORMAT_RGB24, ftn.SourceConstantAlpha);
    dst.EndPixels(true);
    return TRUE;
  }
  // The source rectangle at the destination's size: a view of the source
  // when neither stretched nor the destination itself, else a copy (nearest
  // pixels when stretched, as StretchBlt picks them).
  std::vector<uint32_t> copy;
  cairo_surface_t* source;
  if (ws == wd && hs == hd && &src != &dst) {
    source = cairo_image_surface_create_for_data(src.Row(ys) + static_cast<size_t>(xs) * 4, format, ws, hs,
                                                 static_cast<int>(src.Stride()));
  } else {
    copy.resize(static_cast<size_t>(wd) * static_cast<size_t>(hd));
    std::vector<int> columns(static_cast<size_t>(wd));
    for (int i = 0; i < wd; ++i) columns[static_cast<size_t>(i)] = xs + BlitsSourceStep(i, wd, ws, false);
    for (int j = 0; j < hd; ++j) {
      const auto* from = reinterpret_cast<const uint32_t*>(src.Row(ys + BlitsSourceStep(j, hd, hs, false)));
      uint32_t* to = copy.data() + static_cast<size_t>(j) * static_cast<size_t>(wd);
      for (int i = 0; i < wd; ++i) to[i] = from[columns[static_cast<size_t>(i)]];
    }
    source = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(copy.data()), format, wd, hd,
                                                 wd * 4);
  }
  BOOL ok = FALSE;
  if (cairo_surface_status(source) == CAIRO_STATUS_SUCCESS) {
    cairo_t* cr = cairo_create(dst.surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_surface(cr, source, xd, yd);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, xd, yd, wd, hd);
    cairo_clip(cr);
    if (ftn.SourceConstantAlpha == 255) {
      cairo_paint(cr);
    } else {
      cairo_paint_with_alpha(cr, ftn.SourceConstantAlpha / 255.0);
    }
    ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
  }
  cairo_surface_destroy(source);
  dst.EndPixels(true);
  if (!ok) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return ok;
}
