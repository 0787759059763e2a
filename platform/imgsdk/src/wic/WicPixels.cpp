// Rows of straight samples to and from the component's pixel formats.
#include "wic/WicPixels.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace plat::img::wic {

namespace {

// Translates pixel rows between the straight RGB-ordered samples kept in libvips images and the
// blue-first or grey layouts callers see. LayoutOf maps a format GUID to one of the constants
// below, and both directions depend on it. On the way out WritePixelRow tries the fast loops first
// and falls back to a general loop per pixel; on the way in ImageFromPixels undoes
// pre-multiplication and builds a libvips image that owns its copy. Nothing here is mutable shared
// state, so rows can be written from several threads at once.
constexpr WicPixelLayout kPixelsGray{WicPixelKind::Gray8, 1};
constexpr WicPixelLayout kPixelsBgr24{WicPixelKind::Bgr24, 3};
constexpr WicPixelLayout kPixelsBgr32{WicPixelKind::Bgr32, 4};
constexpr WicPixelLayout kPixelsBgra{WicPixelKind::Bgra32, 4};
constexpr WicPixelLayout kPixelsPbgra{WicPixelKind::Pbgra32, 4};

// Rounded, as the drawing layer rounds its own blends.
inline BYTE PixelsPremultiply(BYTE value, BYTE alpha) { return BYTE((value * alpha + 127) / 255); }

// The weights add up to 1000 and 500 rounds, so white stays 255 and pure red gives (76245 + 500) /
// 1000 = 76.
inline BYTE PixelsLuma(BYTE r, BYTE g, BYTE b) { return BYTE((r * 299 + g * 587 + b * 114 + 500) / 1000); }

}  // namespace

// The result points at a constant with static lifetime, so callers may keep it and must not free
// it.
const WicPixelLayout* LayoutOf(const WICPixelFormatGUID& format) {
  if (format == GUID_WICPixelFormat8bppGray) return &kPixelsGray;
  if (format == GUID_WICPixelFormat24bppBGR) return &kPixelsBgr24;
  if (format == GUID_WICPixelFormat32bppBGR) return &kPixelsBgr32;
  if (format == GUID_WICPixelFormat32bppBGRA) return &kPixelsBgra;
  if (format == GUID_WICPixelFormat32bppPBGRA) return &kPixelsPbgra;
  return nullptr;
}

namespace {

// The common rows in loops of their own: the display loader's opaque RGB
// into pre-multiplied (or straight) BGRA is the hot path.
bool PixelsFastRow(WicPixelKind kind, const BYTE* from, int bands, BYTE* to, int width) {
  // These three kinds can share a loop because the source has no alpha: with alpha 255, straight,
  // pre-multiplied and padded pixels are the same bytes.
  const bool opaque32 = kind == WicPixelKind::Pbgra32 || kind == WicPixelKind::Bgra32 || kind == WicPixelKind::Bgr32;
  // Whole pixels stored at once (little-endian: blue, green, red, alpha).
  if (bands == 3 && opaque32) {
    for (int x = 0; x < width; ++x, from += 3, to += 4) {
      // RGB 11 22 33 (hex) becomes 0xFF112233, which lies in memory as 33 22 11 FF. The memcpy
      // avoids any demand on the alignment of the target.
      const uint32_t pixel = 0xFF000000u | uint32_t(from[0]) << 16 | uint32_t(from[1]) << 8 | from[2];
      std::memcpy(to, &pixel, 4);
    }
    return true;
  }
  // Grey pictures (scans, black and white photographs) as opaque grey.
  if (bands == 1 && opaque32) {
    for (int x = 0; x < width; ++x, ++from, to += 4) {
      // Multiplying by 0x010101 repeats the grey in three bytes: 0x80 gives 0x808080.
      const uint32_t pixel = 0xFF000000u | uint32_t(from[0]) * 0x010101u;
      std::memcpy(to, &pixel, 4);
    }
    return true;
  }
  if (bands == 4 && kind == WicPixelKind::Pbgra32) {
    for (int x = 0; x < width; ++x, from += 4, to += 4) {
      const BYTE a = from[3];
      // Red and blue change places here, so from and to must not be the same row. Value 200 at
      // alpha 128 gives (25600 + 127) / 255 = 100.
      to[0] = PixelsPremultiply(from[2], a), to[1] = PixelsPremultiply(from[1], a);
      to[2] = PixelsPremultiply(from[0], a), to[3] = a;
    }
    return true;
  }
  // Nothing has been written at this point, so the caller can start the row afresh.
  return false;
}

}  // namespace

void WritePixelRow(const WicPixelLayout& layout, const BYTE* from, int bands, BYTE* to, int width) {
  if (PixelsFastRow(layout.kind, from, bands, to, width)) return;
  for (int x = 0; x < width; ++x, from += bands) {
    BYTE r, g, b, a = 255;
    // One or two bands are grey with an optional alpha; the grey fills all three colours, so the
    // switch below needs no grey case beyond Gray8.
    if (bands <= 2) {
      r = g = b = from[0];
      if (bands == 2) a = from[1];
    } else {
      r = from[0];
      g = from[1];
      b = from[2];
      if (bands == 4) a = from[3];
    }
    switch (layout.kind) {
      // Grey samples pass through unchanged, and alpha is dropped rather than blended against a
      // background.
      case WicPixelKind::Gray8: *to++ = bands <= 2 ? r : PixelsLuma(r, g, b); break;
      case WicPixelKind::Bgr24:
        to[0] = b, to[1] = g, to[2] = r;
        to += 3;
        break;
      case WicPixelKind::Bgr32:
        to[0] = b, to[1] = g, to[2] = r, to[3] = 255;
        to += 4;
        break;
      case WicPixelKind::Bgra32:
        to[0] = b, to[1] = g, to[2] = r, to[3] = a;
        to += 4;
        break;
      case WicPixelKind::Pbgra32:
        to[0] = PixelsPremultiply(b, a), to[1] = PixelsPremultiply(g, a), to[2] = PixelsPremultiply(r, a), to[3] = a;
        to += 4;
        break;
    }
  }
}

HRESULT ImageFromPixels(UINT width, UINT height, const WICPixelFormatGUID& format, UINT stride, const BYTE* pixels,
                        codec::ImageRef& out) {
  out.reset();
  const WicPixelLayout* layout = LayoutOf(format);
  if (!layout) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  // The stride may exceed the row, as padding, but not fall short of it. Empty images are refused.
  if (!pixels || width == 0 || height == 0 || stride < width * layout->bytes) return E_INVALIDARG;
  // Bgr32 becomes 3 bands: its fourth byte is skipped by the step of layout->bytes and never read.
  const int bands = layout->kind == WicPixelKind::Gray8 ? 1
                    : (layout->kind == WicPixelKind::Bgra32 || layout->kind == WicPixelKind::Pbgra32) ? 4
                                                                                                       : 3;
  std::vector<BYTE> samples(size_t(width) * height * bands);
  BYTE* to = samples.data();
  for (UINT y = 0; y < height; ++y) {
    const BYTE* from = pixels + size_t(y) * stride;
    for (UINT x = 0; x < width; ++x, from += layout->bytes) {
      if (bands == 1) {
        *to++ = from[0];
        continue;
      }
      BYTE b = from[0], g = from[1], r = from[2];
      const BYTE a = bands == 4 ? from[3] : 255;
      // Alpha 0 would divide by zero and alpha 255 changes nothing, so both keep their bytes.
      // Otherwise 100 at alpha 128 gives (25500 + 64) / 128 = 199: a value of 200 that was
      // pre-multiplied to 100 does not come back exactly. The min catches colours larger than
      // their alpha, such as 200 at alpha 100, which would give 510.
      if (layout->kind == WicPixelKind::Pbgra32 && a != 0 && a != 255) {
        b = BYTE(std::min(255, (b * 255 + a / 2) / a));
        g = BYTE(std::min(255, (g * 255 + a / 2) / a));
        r = BYTE(std::min(255, (r * 255 + a / 2) / a));
      }
      to[0] = r, to[1] = g, to[2] = b;
      if (bands == 4) to[3] = a;
      to += bands;
    }
  }
  if (!codec::EnsureVips()) return E_FAIL;
  // libvips copies the samples, so the local vector may go when this returns.
  VipsImage* image =
      vips_image_new_from_memory_copy(samples.data(), samples.size(), int(width), int(height), bands, VIPS_FORMAT_UCHAR);
  if (!image) return E_OUTOFMEMORY;
  // Marks the samples as grey or sRGB, so later libvips operations read the bands as such.
  image->Type = bands == 1 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
  out.reset(image);
  return S_OK;
}

}  // namespace plat::img::wic
