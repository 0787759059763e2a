// Drawing the picture into device contexts, bitmaps from it, loads from
// bitmaps and DIBs, and the clipboard.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "base/TZLLogfile.h"
#include "gdi/AfxGdi.h"
#include "gdi/DibCheck.h"
#include "gdi/DibRows.h"
#include "gdi/WinGdi.h"
#include "imgsdk/ImagingSdk.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPGlyphs.h"
#include "ui/AfxWin.h"
#include "ui/Clipboard.h"
#include "win32/GlobalMemory.h"
#include "win32/ScopeExit.h"

namespace img = plat::img;

namespace {

// A screen DC for the calls that need some DC, released on every path.
class VXPIPDrawScreenDC {
 public:
  VXPIPDrawScreenDC() : m_hdc(::GetDC(nullptr)) {}
  ~VXPIPDrawScreenDC() {
    if (m_hdc) ::ReleaseDC(nullptr, m_hdc);
  }
  VXPIPDrawScreenDC(const VXPIPDrawScreenDC&) = delete;
  VXPIPDrawScreenDC& operator=(const VXPIPDrawScreenDC&) = delete;
  HDC Get() const { return m_hdc; }

 private:
  HDC m_hdc;
};


// The bitmap's pixels as 32-bit BGRA, top-down.
bool VXPIPDrawReadBitmap(HBITMAP bitmap, int width, int height, std::vector<DWORD>& pixels) {
  VXPIPDrawScreenDC screen;
  if (!screen.Get() || width <= 0 || height <= 0) return false;
  BITMAPINFO info = VXPIP::DibInfo32(width, height);
  pixels.assign(size_t(width) * size_t(height), 0);
  return ::GetDIBits(screen.Get(), bitmap, 0, UINT(height), pixels.data(), &info, DIB_RGB_COLORS) == height;
}

BYTE VXPIPDrawOver(BYTE source, BYTE alpha, BYTE background) {
  return BYTE((unsigned(source) * alpha + unsigned(background) * (255u - alpha) + 127u) / 255u);
}

// The first destination index of [0, n) whose pixel centre maps into
// [0, size) of the source, and one past the last.
void VXPIPDrawSpan(int n, int origin, double factor, int size, int& first, int& end) {
  first = n;
  end = 0;
  for (int i = 0; i < n; ++i) {
    const double u = origin + (i + 0.5) / factor;
    if (u >= 0.0 && u < size) {
      first = std::min(first, i);
      end = i + 1;
    }
  }
}

// The rows of a 24- or 32-bit picture, top-down, with their alpha: read
// where the store keeps them (a 24-bit picture's mask too), since a
// DIB copy of every thumbnail a paint draws costs more than the drawing;
// other pictures through the DIB of GetDIB (flag 1), which comes to the same
// bytes.
struct VXPIPDrawRows {
  std::vector<BYTE> dib;
  const BYTE* mask = nullptr;          // a 24-bit picture's mask apart, top-down
  const BITMAPINFO* stored = nullptr;  // the store's header, when the rows are the store's
  const BYTE* bits = nullptr;
  size_t stride = 0;
  int width = 0, height = 0, bytes = 0;
  bool topDown = false;
  const BYTE* Row(int y) const { return bits + size_t(topDown ? y : height - 1 - y) * stride; }
  // The mask's row y, or null when the alpha is in the row or there is none.
  const BYTE* MaskRow(int y) const { return mask ? mask + size_t(y) * size_t(width) : nullptr; }
};

bool VXPIPDrawRowsOf(const VXPIP& pip, VXPIPDrawRows& rows) {
  const BITMAPINFO* info = img::GetBitmapInfoPtr(pip.Session());
  const int bits = info ? info->bmiHeader.biBitCount : 0;
  if ((bits == 24 || bits == 32) && info->bmiHeader.biCompression == BI_RGB && info->bmiHeader.biWidth > 0) {
    if (const BYTE* stored = img::GetBitsPtr(pip.Session())) {
      rows.bits = stored;
      rows.width = info->bmiHeader.biWidth;
      rows.height = std::abs(info->bmiHeader.biHeight);
      rows.topDown = info->bmiHeader.biHeight < 0;
      rows.bytes = bits / 8;
      rows.stride = ((size_t(rows.width) * size_t(bits) + 31) / 32) * 4;
      rows.stored = info;
      if (bits == 32 || !img::HasAlphaMask(pip.Session())) return true;
      rows.mask = img::GetAlphaMaskPtr(pip.Session());
      if (rows.mask) return true;
      rows = VXPIPDrawRows();
    }
  }
  if (img::GetDIB(pip.Session(), 1, rows.dib) != 1) return false;
  const auto layout = plat::gdi::ValidateDib(rows.dib.data(), rows.dib.size());
  if (!layout || layout->compression != BI_RGB || (layout->bitCount != 32 && layout->bitCount != 24)) return false;
  rows.bits = rows.dib.data() + layout->headerBytes;
  rows.stride = layout->stride;
  rows.width = layout->width;
  rows.height = layout->height;
  rows.topDown = layout->topDown;
  rows.bytes = layout->bitCount / 8;
  return true;
}

// Whether all n mask bytes are 255, eight at a time: every thumbnail
// carries a mask, nearly always an opaque one.
bool VXPIPDrawOpaqueRun(const BYTE* mask, int n) {
  uint64_t all = ~uint64_t{0};
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, mask + i, 8);
    all &= word;
  }
  for (; i < n; ++i) all &= ~uint64_t{0xFF} | mask[i];
  return all == ~uint64_t{0};
}

// n opaque 24-bit pixels (blue, green, red) as 32-bit ones with their alpha
// set. Four pixels are twelve bytes: three 32-bit reads give them with a few
// shifts, where a read of every byte costs a paint of thumbnails most of
// its time.
void VXPIPDrawOpaque24(const BYTE* line, DWORD* to, int n) {
  int i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 4 <= n; i += 4, line += 12) {
      uint32_t w0, w1, w2;
      std::memcpy(&w0, line, 4);
      std::memcpy(&w1, line + 4, 4);
      std::memcpy(&w2, line + 8, 4);
      to[i] = w0 | 0xFF000000u;
      to[i + 1] = w0 >> 24 | w1 << 8 | 0xFF000000u;
      to[i + 2] = w1 >> 16 | w2 << 16 | 0xFF000000u;
      to[i + 3] = w2 >> 8 | 0xFF000000u;
    }
  }
  for (; i < n; ++i, line += 3) to[i] = DWORD(line[0]) | DWORD(line[1]) << 8 | DWORD(line[2]) << 16 | 0xFF000000u;
}

// The 32-bit top-down section a draw at the picture's own size fills and
// copies out, kept for the thread's next draws with a memory DC that holds
// it: each draw writes every pixel it copies, from the section's top left
// corner, its rows stride pixels apart. It grows to the largest draw asked
// (a cell's glyphs, stars and icons of a few sizes take turns, and each
// used to make a section and a DC of its own), up to kKeptPixels; a larger
// draw has a section of its own size until the next.
class VXPIPDrawScratch {
 public:
  static constexpr long long kKeptPixels = 1024 * 1024;

  HDC Get(HDC dc, int width, int height, DWORD*& bits, int& stride) {
    const bool fits = m_section.GetSafeHandle() && width <= m_width && height <= m_height &&
                      (LONGLONG(m_width) * m_height <= kKeptPixels || (width == m_width && height == m_height));
    if (!fits) {
      int w = width, h = height;
      if (LONGLONG(std::max(w, m_width)) * std::max(h, m_height) <= kKeptPixels) {
        w = std::max(w, m_width);
        h = std::max(h, m_height);
      }
      if (m_memory.GetSafeHdc() && m_old) ::SelectObject(m_memory.GetSafeHdc(), m_old);
      m_old = nullptr;
      m_section.DeleteObject();
      BITMAPINFO info = VXPIP::DibInfo32(w, h);
      void* pointer = nullptr;
      m_bits = m_section.Attach(::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pointer, nullptr, 0))
                   ? static_cast<DWORD*>(pointer)
                   : nullptr;
      m_width = m_bits ? w : 0;
      m_height = m_bits ? h : 0;
      if (m_bits && !m_memory.GetSafeHdc() && !m_memory.CreateCompatibleDC(nullptr)) m_bits = nullptr;
      if (m_bits) m_old = ::SelectObject(m_memory.GetSafeHdc(), m_section.GetSafeHandle());
      if (!m_old) m_bits = nullptr;
    }
    bits = m_bits;
    stride = m_width;
    return m_bits ? m_memory.GetSafeHdc() : nullptr;
  }

  ~VXPIPDrawScratch() {
    if (m_memory.GetSafeHdc() && m_old) ::SelectObject(m_memory.GetSafeHdc(), m_old);
  }

 private:
  CBitmap m_section;
  CDC m_memory;
  HGDIOBJ m_old = nullptr;
  DWORD* m_bits = nullptr;
  int m_width = 0, m_height = 0;
};

// The thread's one scratch: the blends and the same-size draws take turns
// in it, each filling and copying it out before the next.
VXPIPDrawScratch& VXPIPDrawThreadScratch() {
  thread_local VXPIPDrawScratch scratch;
  return scratch;
}

// The part of the rows at source, width x height, as a blend takes them
// (multiplied by their alpha when the picture asks it), rows stride apart.
void VXPIPDrawBlendPixels(const VXPIPDrawRows& rows, CPoint source, int width, int height, bool preMultiply, DWORD* out,
                          int stride) {
  for (int j = 0; j < height; ++j) {
    const int row = source.y + j;
    const BYTE* line = rows.Row(row) + size_t(source.x) * size_t(rows.bytes);
    const BYTE* mask = rows.MaskRow(row);
    if (mask) mask += source.x;
    DWORD* to = out + size_t(j) * size_t(stride);
    for (int i = 0; i < width; ++i, line += rows.bytes) {
      const unsigned a = mask ? mask[i] : line[3];
      unsigned b = line[0], g = line[1], r = line[2];
      if (preMultiply) {
        b = b * a / 255u;
        g = g * a / 255u;
        r = r * a / 255u;
      }
      to[i] = DWORD(b) | DWORD(g) << 8 | DWORD(r) << 16 | DWORD(a) << 24;
    }
  }
}

// Whether the blends can take the picture's rows as the store holds them.
bool VXPIPDrawBlendable(const VXPIPDrawRows& rows) { return rows.stored && (rows.bytes == 4 || rows.mask); }

// An unstretched blend of a picture whose rows the store holds with their
// alpha (32 bits, or 24 bits beside a mask): the target's pixels filled into
// the thread's scratch section as the picture's DIB holds them (multiplied
// by their alpha when the picture asks it), then blended from there. The
// glyphs of a cell (its stars, marks and icons), a dozen or more a paint,
// are blended without a copy of the whole picture and without a device
// bitmap made and destroyed for each. Nothing (the caller's general way)
// for another picture, or a source part beyond the picture.
std::optional<bool> VXPIPDrawBlendRows(const VXPIP& pip, CDC* dc, const CRect& target, CPoint source,
                                       const BLENDFUNCTION& blend, bool preMultiply) {
  VXPIPDrawRows rows;
  if (!VXPIPDrawRowsOf(pip, rows) || !VXPIPDrawBlendable(rows)) return std::nullopt;
  const int width = target.Width(), height = target.Height();
  if (width <= 0 || height <= 0) return true;
  if (source.x < 0 || source.y < 0 || source.x + width > rows.width || source.y + height > rows.height)
    return std::nullopt;
  VXPIPDrawScratch& scratch = VXPIPDrawThreadScratch();
  DWORD* out = nullptr;
  int stride = 0;
  const HDC memory = scratch.Get(dc->GetSafeHdc(), width, height, out, stride);
  if (!memory || !out) return std::nullopt;
  VXPIPDrawBlendPixels(rows, source, width, height, preMultiply, out, stride);
  BOOL drawn = ::AlphaBlend(dc->GetSafeHdc(), target.left, target.top, width, height, memory, 0, 0, width, height, blend);
  if (!drawn) drawn = ::BitBlt(dc->GetSafeHdc(), target.left, target.top, width, height, memory, 0, 0, SRCCOPY);
  return drawn != FALSE;
}

// At the picture's own size each target pixel is one source pixel, by either
// mode: the rows copied straight into the section, only a translucent pixel
// put over the background. False (nothing drawn) for a picture of another
// kind than 24 or 32 bits.
bool VXPIPDrawSameSize(const VXPIP& pip, CDC* dc, const CRect& target, COLORREF background, CPoint source,
                       bool knownOpaque) {
  VXPIPDrawRows rows;
  if (!VXPIPDrawRowsOf(pip, rows)) return false;
  const int pictureWidth = rows.width, pictureHeight = rows.height;
  // The target's part whose source lies inside the picture.
  const int x0 = std::clamp(-source.x, 0, int(target.Width())), y0 = std::clamp(-source.y, 0, int(target.Height()));
  const int x1 = std::clamp(pictureWidth - source.x, x0, int(target.Width()));
  const int y1 = std::clamp(pictureHeight - source.y, y0, int(target.Height()));
  if (x0 >= x1 || y0 >= y1) return true;
  const int outWidth = x1 - x0, outHeight = y1 - y0;
  // An opaque 24-bit picture, the common thumbnail, goes from the store's
  // rows into the target in one pass, without a scratch copy and its blit.
  // A caller that knows the picture opaque spares the read of its mask.
  bool opaque24 = rows.stored && rows.bytes == 3;
  for (int j = 0; opaque24 && rows.mask && !knownOpaque && j < outHeight; ++j)
    opaque24 = VXPIPDrawOpaqueRun(rows.MaskRow(source.y + y0 + j) + source.x + x0, outWidth);
  // A header the copy refuses leaves it to the way below.
  if (opaque24) {
    const int top = source.y + y0;
    const int ySrc = rows.topDown ? top : pictureHeight - top - outHeight;
    if (plat::gdi::SetOpaqueDIBitsToDevice(dc->GetSafeHdc(), target.left + x0, target.top + y0, DWORD(outWidth),
                                           DWORD(outHeight), source.x + x0, ySrc, 0, UINT(pictureHeight), rows.bits,
                                           rows.stored, DIB_RGB_COLORS) == outHeight)
      return true;
  }
  VXPIPDrawScratch& scratch = VXPIPDrawThreadScratch();
  DWORD* out = nullptr;
  int stride = 0;
  const HDC memory = scratch.Get(dc->GetSafeHdc(), outWidth, outHeight, out, stride);
  if (!memory || !out) return false;
  const BYTE backR = BYTE(DWORD(background)), backG = BYTE(DWORD(background) >> 8),
             backB = BYTE(DWORD(background) >> 16);
  const int bytes = rows.bytes;
  for (int j = 0; j < outHeight; ++j) {
    const int row = source.y + y0 + j;
    const BYTE* line = rows.Row(row) + size_t(source.x + x0) * size_t(bytes);
    const BYTE* mask = rows.MaskRow(row);
    if (mask) mask += source.x + x0;
    DWORD* to = out + size_t(j) * size_t(stride);
    bool opaque = bytes == 3 && !mask;
    if (!opaque) {
      if (mask) {
        opaque = VXPIPDrawOpaqueRun(mask, outWidth);
      } else {
        unsigned all = 255;
        for (int i = 0; i < outWidth; ++i) all &= line[size_t(i) * 4 + 3];
        opaque = all == 255;
      }
    }
    // The common rows: a plain copy, the alpha set.
    if (opaque && bytes == 4) {
      for (int i = 0; i < outWidth; ++i) {
        DWORD p;
        std::memcpy(&p, line + size_t(i) * 4, 4);
        to[i] = p | 0xFF000000u;
      }
      continue;
    }
    if (opaque) {
      VXPIPDrawOpaque24(line, to, outWidth);
      continue;
    }
    for (int i = 0; i < outWidth; ++i, line += bytes) {
      const BYTE a = mask ? mask[i] : line[3];
      to[i] = a == 255 ? DWORD(line[0]) | DWORD(line[1]) << 8 | DWORD(line[2]) << 16 | 0xFF000000u
                       : DWORD(VXPIPDrawOver(line[0], a, backB)) | DWORD(VXPIPDrawOver(line[1], a, backG)) << 8 |
                             DWORD(VXPIPDrawOver(line[2], a, backR)) << 16 | 0xFF000000u;
    }
  }
  return ::BitBlt(dc->GetSafeHdc(), target.left + x0, target.top + y0, outWidth, outHeight, memory, 0, 0, SRCCOPY) !=
         FALSE;
}

}  // namespace

// A 32-bit top-down BITMAPINFO of the size.
BITMAPINFO VXPIP::DibInfo32(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

bool VXPIP::GetPixels32(std::vector<DWORD>& pixels) const {
  std::vector<BYTE> dib;
  if (img::GetDIB(m_nSession, 1, dib) != 1) return false;
  const auto layout = plat::gdi::ValidateDib(dib.data(), dib.size());
  if (!layout || layout->compression != BI_RGB ||
      (layout->bitCount != 32 && layout->bitCount != 24 && layout->bitCount > 8))
    return false;
  const int width = layout->width, height = layout->height;
  const BYTE* bits = dib.data() + layout->headerBytes;
  const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(dib.data() + (layout->headerBytes - layout->colors * 4));
  pixels.assign(size_t(width) * size_t(height), 0);
  for (int row = 0; row < height; ++row) {
    const BYTE* line = bits + size_t(layout->topDown ? row : height - 1 - row) * layout->stride;
    DWORD* out = pixels.data() + size_t(row) * size_t(width);
    for (int x = 0; x < width; ++x) {
      BYTE b, g, r, a = 255;
      if (layout->bitCount == 32) {
        b = line[x * 4], g = line[x * 4 + 1], r = line[x * 4 + 2], a = line[x * 4 + 3];
      } else if (layout->bitCount == 24) {
        b = line[x * 3], g = line[x * 3 + 1], r = line[x * 3 + 2];
      } else {
        const int bpp = layout->bitCount;
        const size_t bit = size_t(x) * bpp;
        const unsigned index = (line[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        if (index >= layout->colors) return false;
        b = table[index].rgbBlue, g = table[index].rgbGreen, r = table[index].rgbRed;
      }
      out[x] = DWORD(b) | DWORD(g) << 8 | DWORD(r) << 16 | DWORD(a) << 24;
    }
  }
  return true;
}

bool VXPIP::CopyOpaqueInto(DWORD* pixels, int width, int height, int x, int y, bool knownOpaque) const {
  if (!pixels || width <= 0 || height <= 0 || !NeedImage()) return false;
  VXPIPDrawRows rows;
  if (!VXPIPDrawRowsOf(*this, rows)) return false;
  const int x0 = std::max(0, -x), y0 = std::max(0, -y);
  const int x1 = std::min(rows.width, width - x), y1 = std::min(rows.height, height - y);
  if (x0 >= x1 || y0 >= y1) return true;
  // Anything translucent is blended by the caller's own path: it is looked
  // for before a pixel is written.
  for (int j = y0; j < y1 && !knownOpaque && (rows.bytes == 4 || rows.mask); ++j) {
    if (const BYTE* mask = rows.MaskRow(j)) {
      if (!VXPIPDrawOpaqueRun(mask + x0, x1 - x0)) return false;
      continue;
    }
    unsigned all = 255;
    const BYTE* line = rows.Row(j);
    for (int i = x0; i < x1; ++i) all &= line[size_t(i) * 4 + 3];
    if (all != 255) return false;
  }
  const int count = x1 - x0;
  for (int j = y0; j < y1; ++j) {
    const BYTE* line = rows.Row(j) + size_t(x0) * size_t(rows.bytes);
    DWORD* to = pixels + size_t(y + j) * size_t(width) + size_t(x + x0);
    if (rows.bytes == 4) {
      std::memcpy(to, line, size_t(count) * 4);
      for (int i = 0; i < count; ++i) to[i] |= 0xFF000000u;
      continue;
    }
    plat::gdi::DecodeOpaqueDib24Row(line, count, to);
  }
  return true;
}

bool VXPIP::DrawScaled(CDC* dc, const CRect& target, COLORREF background, double factorX, double factorY, int mode,
                       CPoint source) const {
  if (!dc || !dc->GetSafeHdc() || !(factorX > 0.0) || !(factorY > 0.0)) return false;
  const int width = target.Width(), height = target.Height();
  if (width <= 0 || height <= 0) return false;
  if (factorX == 1.0 && factorY == 1.0 && VXPIPDrawSameSize(*this, dc, target, background, source, false))
    return true;
  std::vector<DWORD> pixels;
  if (!GetPixels32(pixels)) return false;
  const int pictureWidth = Width(), pictureHeight = Height();
  // Only the part of the target whose source lies inside the picture is drawn.
  int x0, x1, y0, y1;
  VXPIPDrawSpan(width, source.x, factorX, pictureWidth, x0, x1);
  VXPIPDrawSpan(height, source.y, factorY, pictureHeight, y0, y1);
  if (x0 >= x1 || y0 >= y1) return true;
  const BYTE backR = BYTE(DWORD(background)), backG = BYTE(DWORD(background) >> 8),
             backB = BYTE(DWORD(background) >> 16);
  // A source pixel over the background, as blue, green, red.
  auto at = [&](int x, int y, double out[3]) {
    const DWORD p = pixels[size_t(y) * size_t(pictureWidth) + size_t(x)];
    const BYTE a = BYTE(p >> 24);
    out[0] = VXPIPDrawOver(BYTE(p), a, backB);
    out[1] = VXPIPDrawOver(BYTE(p >> 8), a, backG);
    out[2] = VXPIPDrawOver(BYTE(p >> 16), a, backR);
  };
  const int outWidth = x1 - x0, outHeight = y1 - y0;
  BITMAPINFO info = DibInfo32(outWidth, outHeight);
  void* bitsPointer = nullptr;
  CBitmap section;
  if (!section.Attach(::CreateDIBSection(dc->GetSafeHdc(), &info, DIB_RGB_COLORS, &bitsPointer, nullptr, 0)))
    return false;
  DWORD* out = static_cast<DWORD*>(bitsPointer);
  // At the picture's own size every target pixel centre falls on a source
  // pixel centre, where bilinear weights are 0 and 1: nearest is the same.
  if (factorX == 1.0 && factorY == 1.0) mode = 0;
  if (mode != 4) {
    // Nearest pixel: the source column of each target column once, and the
    // blend in integers (the same values the general path rounds to).
    std::vector<int> columns(static_cast<size_t>(outWidth));
    for (int i = 0; i < outWidth; ++i) columns[size_t(i)] = int(std::floor(source.x + (x0 + i + 0.5) / factorX));
    for (int j = 0; j < outHeight; ++j) {
      const int y = int(std::floor(source.y + (y0 + j + 0.5) / factorY));
      const DWORD* line = pixels.data() + size_t(y) * size_t(pictureWidth);
      DWORD* target = out + size_t(j) * size_t(outWidth);
      for (int i = 0; i < outWidth; ++i) {
        const DWORD p = line[columns[size_t(i)]];
        const BYTE a = BYTE(p >> 24);
        target[i] = a == 255 ? (p | 0xFF000000u)
                             : DWORD(VXPIPDrawOver(BYTE(p), a, backB)) | DWORD(VXPIPDrawOver(BYTE(p >> 8), a, backG)) << 8 |
                                   DWORD(VXPIPDrawOver(BYTE(p >> 16), a, backR)) << 16 | 0xFF000000u;
      }
    }
  }
  for (int j = 0; mode == 4 && j < outHeight; ++j) {
    const double v = source.y + (y0 + j + 0.5) / factorY;
    for (int i = 0; i < outWidth; ++i) {
      const double u = source.x + (x0 + i + 0.5) / factorX;
      double c[3];
      {
        // Bilinear between the four nearest pixel centres, the edges repeated.
        const double fu = u - 0.5, fv = v - 0.5;
        const int left = int(std::floor(fu)), top = int(std::floor(fv));
        const double wx = fu - left, wy = fv - top;
        const int xa = std::clamp(left, 0, pictureWidth - 1), xb = std::clamp(left + 1, 0, pictureWidth - 1);
        const int ya = std::clamp(top, 0, pictureHeight - 1), yb = std::clamp(top + 1, 0, pictureHeight - 1);
        double p00[3], p10[3], p01[3], p11[3];
        at(xa, ya, p00), at(xb, ya, p10), at(xa, yb, p01), at(xb, yb, p11);
        for (int k = 0; k < 3; ++k)
          c[k] = (p00[k] * (1 - wx) + p10[k] * wx) * (1 - wy) + (p01[k] * (1 - wx) + p11[k] * wx) * wy;
      }
      out[size_t(j) * size_t(outWidth) + size_t(i)] = DWORD(std::lround(c[0])) | DWORD(std::lround(c[1])) << 8 |
                                                      DWORD(std::lround(c[2])) << 16 | 0xFF000000u;
    }
  }
  CDC memory;
  if (!memory.CreateCompatibleDC(dc)) return false;
  CBitmap* old = memory.SelectObject(&section);
  if (!old) return false;
  const BOOL drawn = ::BitBlt(dc->GetSafeHdc(), target.left + x0, target.top + y0, outWidth, outHeight,
                              memory.GetSafeHdc(), 0, 0, SRCCOPY);
  memory.SelectObject(old);
  return drawn != FALSE;
}

bool VXPIP::GetBitmap(CBitmap& bitmap, CDC* dc, int bits) const {
  try {
    bitmap.DeleteObject();
    if (!NeedImage()) return false;
    // The depth belongs to the picture: raising it changes the picture itself.
    if (bits != 0) const_cast<VXPIP*>(this)->IncreaseBPP(BYTE(bits));
    std::vector<BYTE> dib;
    const auto layout = img::GetDIB(m_nSession, 1, dib) == 1 ? plat::gdi::ValidateDib(dib.data(), dib.size())
                                                              : std::nullopt;
    if (!layout) {
      SetLastError(eErrorBitmap, u"no DIB of the picture");
      return false;
    }
    BYTE* pixels = dib.data() + layout->headerBytes;
    if (layout->bitCount > 24 && m_ImageInfo.m_bPreMultiplyAlpha) {
      for (size_t i = 0; i + 3 < layout->imageBytes; i += 4) {
        const unsigned alpha = pixels[i + 3];
        for (size_t k = 0; k < 3; ++k) pixels[i + k] = BYTE(pixels[i + k] * alpha / 255u);
      }
    }
    const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
    HBITMAP handle = nullptr;
    if (dc && dc->GetSafeHdc()) {
      handle = ::CreateDIBitmap(dc->GetSafeHdc(), &info->bmiHeader, CBM_INIT, pixels, info, DIB_RGB_COLORS);
    } else {
      VXPIPDrawScreenDC screen;
      handle = ::CreateDIBitmap(screen.Get(), &info->bmiHeader, CBM_INIT, pixels, info, DIB_RGB_COLORS);
    }
    if (!handle || !bitmap.Attach(handle)) {
      if (handle) ::DeleteObject(handle);
      SetLastError(eErrorBitmap, u"the bitmap could not be created");
      return false;
    }
    return true;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::BitBlt(CDC* dc, int x, int y, int width, int height, int sourceX, int sourceY) const {
  if (!NeedImage()) return false;
  if (width == 0) width = Width();
  if (height == 0) height = Height();
  if (width == 0 || height == 0) return false;
  return DrawScaled(dc, CRect(x, y, x + width, y + height), COLORREF(0), 1.0, 1.0, 4, CPoint(sourceX, sourceY));
}

bool VXPIP::BitBltOpaque(CDC* dc, int x, int y, int width, int height, int sourceX, int sourceY) const {
  if (!NeedImage()) return false;
  if (width == 0) width = Width();
  if (height == 0) height = Height();
  if (width == 0 || height == 0 || !dc || !dc->GetSafeHdc()) return false;
  const CRect target(x, y, x + width, y + height);
  if (VXPIPDrawSameSize(*this, dc, target, COLORREF(0), CPoint(sourceX, sourceY), true)) return true;
  return DrawScaled(dc, target, COLORREF(0), 1.0, 1.0, 4, CPoint(sourceX, sourceY));
}

bool VXPIP::IsOpaque() const {
  if (!HasImage()) return false;
  VXPIPDrawRows rows;
  if (!VXPIPDrawRowsOf(*this, rows)) return false;
  if (rows.bytes == 3 && !rows.mask) return true;
  for (int j = 0; j < rows.height; ++j) {
    if (const BYTE* mask = rows.MaskRow(j)) {
      if (!VXPIPDrawOpaqueRun(mask, rows.width)) return false;
      continue;
    }
    const BYTE* line = rows.Row(j);
    unsigned all = 255;
    for (int i = 0; i < rows.width; ++i) all &= line[size_t(i) * 4 + 3];
    if (all != 255) return false;
  }
  return true;
}

bool VXPIP::AlphaBlend(CDC* dc, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                       int sourceHeight, BYTE alpha, bool perPixelAlpha) const {
  try {
    if (!NeedImage()) return false;
    if (BPP() < 24 && BPP() != 8) return BitBlt(dc, x, y, width, height, sourceX, sourceY);
    if (!dc || !dc->GetSafeHdc()) return false;
    BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, BYTE(perPixelAlpha ? AC_SRC_ALPHA : 0)};
    // What is cut off at the left or top is cut off the source as well (in
    // source pixels when stretching), so the visible part stays in place.
    int drawX = x, drawY = y, drawWidth = width, drawHeight = height;
    int fromX = sourceX, fromY = sourceY, fromWidth = sourceWidth, fromHeight = sourceHeight;
    auto cut = [](int& at, int& size, int& from, int& fromSize) {
      if (at >= 0) return;
      const int clipped = std::min(-at, std::max(size, 0));
      if (fromSize != 0 && size > 0) {
        const int sourceClipped = int(LONGLONG(clipped) * fromSize / size);
        from += sourceClipped;
        fromSize -= sourceClipped;
      } else {
        from += clipped;
      }
      size = std::max(size - clipped, 0);
      at = 0;
    };
    cut(drawX, drawWidth, fromX, fromWidth);
    cut(drawY, drawHeight, fromY, fromHeight);
    if (fromWidth == 0) fromWidth = drawWidth;
    if (fromHeight == 0) fromHeight = drawHeight;
    if (fromWidth == drawWidth && fromHeight == drawHeight) {
      const std::optional<bool> blended =
          VXPIPDrawBlendRows(*this, dc, CRect(drawX, drawY, drawX + drawWidth, drawY + drawHeight), CPoint(fromX, fromY),
                             blend, m_ImageInfo.m_bPreMultiplyAlpha);
      if (blended) return *blended;
    }
    CBitmap bitmap;
    if (!GetBitmap(bitmap, dc, 0)) return false;
    CDC memory;
    if (!memory.CreateCompatibleDC(dc)) return false;
    CBitmap* old = memory.SelectObject(&bitmap);
    if (!old) return false;
    const auto restore = plat::MakeScopeExit([&] { memory.SelectObject(old); });
    if (::AlphaBlend(dc->GetSafeHdc(), drawX, drawY, drawWidth, drawHeight, memory.GetSafeHdc(), fromX, fromY,
                     fromWidth, fromHeight, blend))
      return true;
    return ::BitBlt(dc->GetSafeHdc(), x, y, width, height, memory.GetSafeHdc(), sourceX, sourceY, SRCCOPY) != FALSE;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::AlphaBlend(CDC* dc, int x, int y, int width, int height, int sourceX, int sourceY, BYTE alpha,
                       bool perPixelAlpha) const {
  return AlphaBlend(dc, x, y, width, height, sourceX, sourceY, 0, 0, alpha, perPixelAlpha);
}

bool VXPIP::AlphaBlend(CDC* dc, int x, int y, BYTE alpha, bool perPixelAlpha) const {
  return AlphaBlend(dc, x, y, Width(), Height(), 0, 0, 0, 0, alpha, perPixelAlpha);
}

bool VXPIP::AlphaBlendSlice(CDC* dc, int index, int itemWidth, int x, int y, BYTE alpha, bool perPixelAlpha) const {
  return AlphaBlend(dc, x, y, itemWidth, Height(), index * itemWidth, 0, 0, 0, alpha, perPixelAlpha);
}

// ---- glyphs kept ready (see VXPIPGlyphs.h)

// The section with its memory DC, selected for as long as the set keeps it.
struct VXPIPGlyphs::SSurface {
  CBitmap section;
  CDC memory;
  HGDIOBJ old = nullptr;
  ~SSurface() {
    if (memory.GetSafeHdc() && old) ::SelectObject(memory.GetSafeHdc(), old);
  }
};

VXPIPGlyphs::VXPIPGlyphs() = default;
VXPIPGlyphs::~VXPIPGlyphs() = default;

int VXPIPGlyphs::Add(const VXPIP& picture) {
  VXPIPDrawRows rows;
  if (!picture.HasImage() || !VXPIPDrawRowsOf(picture, rows) || !VXPIPDrawBlendable(rows) || rows.width <= 0 ||
      rows.height <= 0)
    return -1;
  std::vector<DWORD> pixels(size_t(rows.width) * size_t(rows.height));
  VXPIPDrawBlendPixels(rows, CPoint(0, 0), rows.width, rows.height, picture.ImageInfo().m_bPreMultiplyAlpha,
                       pixels.data(), rows.width);
  m_glyphs.push_back({m_nWidth, rows.width, rows.height});
  m_pixels.push_back(std::move(pixels));
  m_nWidth += rows.width;
  m_nHeight = std::max(m_nHeight, rows.height);
  m_surface.reset();
  return Count() - 1;
}

void VXPIPGlyphs::Clear() {
  m_surface.reset();
  m_glyphs.clear();
  m_pixels.clear();
  m_nWidth = m_nHeight = 0;
}

bool VXPIPGlyphs::Ready() const {
  if (m_surface) return true;
  if (m_glyphs.empty()) return false;
  auto surface = std::make_unique<SSurface>();
  BITMAPINFO info = VXPIP::DibInfo32(m_nWidth, m_nHeight);
  void* bits = nullptr;
  if (!surface->section.Attach(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0)) || !bits ||
      !surface->memory.CreateCompatibleDC(nullptr))
    return false;
  auto* out = static_cast<DWORD*>(bits);
  for (size_t g = 0; g < m_glyphs.size(); ++g)
    for (int j = 0; j < m_glyphs[g].height; ++j)
      std::memcpy(out + size_t(j) * size_t(m_nWidth) + size_t(m_glyphs[g].left),
                  m_pixels[g].data() + size_t(j) * size_t(m_glyphs[g].width), size_t(m_glyphs[g].width) * 4);
  surface->old = ::SelectObject(surface->memory.GetSafeHdc(), surface->section.GetSafeHandle());
  if (!surface->old) return false;
  m_surface = std::move(surface);
  return true;
}

// The picture's own blend at its size: what lies left of or above the DC's
// origin is cut off the glyph as well.
bool VXPIPGlyphs::Blend(CDC* dc, int index, int x, int y, BYTE alpha) const {
  if (index < 0 || index >= Count() || !dc || !dc->GetSafeHdc() || !Ready()) return false;
  const SGlyph& glyph = m_glyphs[size_t(index)];
  const int fromX = std::min(std::max(0, -x), glyph.width), fromY = std::min(std::max(0, -y), glyph.height);
  const int width = glyph.width - fromX, height = glyph.height - fromY;
  if (width <= 0 || height <= 0) return true;
  const int drawX = std::max(x, 0), drawY = std::max(y, 0);
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
  const HDC memory = m_surface->memory.GetSafeHdc();
  BOOL drawn = ::AlphaBlend(dc->GetSafeHdc(), drawX, drawY, width, height, memory, glyph.left + fromX, fromY, width,
                            height, blend);
  if (!drawn)
    drawn = ::BitBlt(dc->GetSafeHdc(), drawX, drawY, width, height, memory, glyph.left + fromX, fromY, SRCCOPY);
  return drawn != FALSE;
}

bool VXPIP::DrawImageEx(CDC* dc, const CRect& target, const CPoint& source, bool /*a*/, bool /*b*/,
                        COLORREF background, double factor1, double factor2, int mode, double /*gamma*/, bool /*c*/) {
  try {
    if (!NeedImage()) return false;
    if (target.Width() == 0 && target.Height() == 0) return false;
    return DrawScaled(dc, target, background, factor1, factor2, mode, source);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::RenderImage(CDC* dc, const CPoint& source, const CRect& target, double scale, bool flag) {
  // One scale for both directions, so a rendered picture keeps its aspect.
  return DrawImageEx(dc, target, source, flag, false, COLORREF(m_nRenderBackColor), scale, scale, 4, 2.2, true);
}

namespace {

// The picture from top-down BGRA pixels: with their alpha as mask, or 24 bits.
bool VXPIPDrawLoadPixels(img::Session session, const std::vector<DWORD>& pixels, int width, int height,
                         bool withAlpha) {
  const size_t count = size_t(width) * size_t(height);
  if (!withAlpha) {
    std::vector<BYTE> rgb(count * 3);
    for (size_t i = 0; i < count; ++i) {
      rgb[i * 3] = BYTE(pixels[i] >> 16), rgb[i * 3 + 1] = BYTE(pixels[i] >> 8), rgb[i * 3 + 2] = BYTE(pixels[i]);
    }
    return img::LoadSamples(session, rgb.data(), rgb.size(), width, height, 24) == 1;
  }
  std::vector<BYTE> r(count), g(count), b(count), a(count);
  for (size_t i = 0; i < count; ++i) {
    b[i] = BYTE(pixels[i]), g[i] = BYTE(pixels[i] >> 8), r[i] = BYTE(pixels[i] >> 16), a[i] = BYTE(pixels[i] >> 24);
  }
  const img::PlaneInput alpha{a.data(), count};
  return img::LoadPlanes(session, width, height, true, {r.data(), count}, {g.data(), count}, {b.data(), count},
                         &alpha) == 1;
}

bool VXPIPDrawAnyAlpha(const std::vector<DWORD>& pixels) {
  return std::any_of(pixels.begin(), pixels.end(), [](DWORD p) { return (p >> 24) != 0; });
}

// An 8-bit DIB whose table is the grey ramp is a grey picture.
bool VXPIPDrawIsGreyTable(const BITMAPINFO* info, const plat::gdi::DibLayout& layout) {
  if (layout.bitCount != 8 || layout.colors != 256) return false;
  for (unsigned i = 0; i < 256; ++i) {
    const RGBQUAD& q = info->bmiColors[i];
    if (q.rgbRed != i || q.rgbGreen != i || q.rgbBlue != i) return false;
  }
  return true;
}

}  // namespace

bool VXPIP::Load(HBITMAP bitmap) {
  bool done = false;
  try {
    DIBSECTION section{};
    const int got = ::GetObjectW(bitmap, sizeof section, &section);
    std::vector<DWORD> pixels;
    if (got != int(sizeof(BITMAP)) && got != int(sizeof(DIBSECTION))) {
      SetLastError(eErrorArgument, u"not a bitmap");
    } else if (!VXPIPDrawReadBitmap(bitmap, section.dsBm.bmWidth, section.dsBm.bmHeight, pixels)) {
      SetLastError(eErrorArgument, u"the bitmap's bits could not be read");
    } else {
      // Device-dependent bitmaps carry no meaningful alpha; 32-bit sections may.
      const bool withAlpha =
          got == int(sizeof(DIBSECTION)) && section.dsBmih.biBitCount == 32 && VXPIPDrawAnyAlpha(pixels);
      done = VXPIPDrawLoadPixels(m_nSession, pixels, section.dsBm.bmWidth, section.dsBm.bmHeight, withAlpha);
      if (!done) LogWarning(u"VXPIP::Load(HBITMAP) failed with %s", __LINE__);
    }
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  if (done)
    FillImageInfo(true);
  else
    Unload();
  return done;
}

bool VXPIP::LoadWindow(CWnd* window, const CRect& rect) {
  Unload();
  if (!window || !window->GetSafeHwnd() || rect.IsRectEmpty()) return false;
  try {
    CDC* windowDC = window->GetDC();
    if (!windowDC) {
      SetLastError(eErrorArgument, u"the window has no DC");
      return false;
    }
    const auto release = plat::MakeScopeExit([&] { window->ReleaseDC(windowDC); });
    CDC memory;
    CBitmap bitmap;
    if (!memory.CreateCompatibleDC(windowDC) || !bitmap.CreateCompatibleBitmap(windowDC, rect.Width(), rect.Height())) {
      SetLastError(eErrorArgument, u"no bitmap of the rectangle's size");
      return false;
    }
    CBitmap* old = memory.SelectObject(&bitmap);
    const BOOL copied = memory.BitBlt(0, 0, rect.Width(), rect.Height(), windowDC, rect.left, rect.top, SRCCOPY);
    memory.SelectObject(old);
    if (!copied) {
      SetLastError(eErrorArgument, u"the window's pixels could not be copied");
      return false;
    }
    return Load(static_cast<HBITMAP>(bitmap));
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::LoadDIBitmap(const BITMAPINFO* info, const BYTE* bits, bool /*flag1*/, bool /*flag2*/) {
  bool done = false;
  try {
    const auto layout = info && bits ? plat::gdi::ValidateBitmapInfo(info, SIZE_MAX) : std::nullopt;
    if (!layout) {
      SetLastError(eErrorArgument, u"not a valid DIB");
    } else if (VXPIPDrawIsGreyTable(info, *layout)) {
      std::vector<BYTE> grey(size_t(layout->width) * size_t(layout->height));
      for (LONG row = 0; row < layout->height; ++row) {
        const BYTE* line = bits + size_t(layout->topDown ? row : layout->height - 1 - row) * layout->stride;
        std::memcpy(grey.data() + size_t(row) * size_t(layout->width), line, size_t(layout->width));
      }
      done = img::LoadSamples(m_nSession, grey.data(), grey.size(), layout->width, layout->height, 8) == 1;
    } else {
      // The drawing layer decodes every DIB form it accepts into a device bitmap.
      VXPIPDrawScreenDC screen;
      CBitmap device;
      std::vector<DWORD> pixels;
      if (device.Attach(::CreateDIBitmap(screen.Get(), &info->bmiHeader, CBM_INIT, bits, info, DIB_RGB_COLORS)) &&
          VXPIPDrawReadBitmap(device, layout->width, layout->height, pixels)) {
        const bool withAlpha = layout->bitCount == 32 && VXPIPDrawAnyAlpha(pixels);
        done = VXPIPDrawLoadPixels(m_nSession, pixels, layout->width, layout->height, withAlpha);
      } else {
        SetLastError(eErrorArgument, u"the DIB could not be decoded");
      }
    }
    if (layout && !done) LogWarning(u"VXPIP::LoadDIB failed with %s", __LINE__);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  // The record follows the picture, so a loaded picture reads as one.
  if (done)
    FillImageInfo(true);
  else
    Unload();
  return done;
}

bool VXPIP::LoadDIB(VXBlob& dib, bool flag) {
  const auto layout = plat::gdi::ValidateDib(dib.Buffer(), dib.Size());
  if (!layout) {
    SetLastError(eErrorArgument, u"not a valid DIB");
    Unload();
    return false;
  }
  return LoadDIBitmap(reinterpret_cast<const BITMAPINFO*>(dib.Buffer()), dib.Buffer() + layout->headerBytes, flag,
                      false);
}

bool VXPIP::LoadDIB(void* dibHandle, bool flag) {
  const void* bytes = dibHandle ? ::GlobalLock(dibHandle) : nullptr;
  if (!bytes) {
    SetLastError(eErrorArgument, u"no DIB memory");
    Unload();
    return false;
  }
  const auto unlock = plat::MakeScopeExit([&] { ::GlobalUnlock(dibHandle); });
  const auto layout = plat::gdi::ValidateDib(bytes, ::GlobalSize(dibHandle));
  if (!layout) {
    SetLastError(eErrorArgument, u"not a valid DIB");
    Unload();
    return false;
  }
  return LoadDIBitmap(static_cast<const BITMAPINFO*>(bytes), static_cast<const BYTE*>(bytes) + layout->headerBytes,
                      flag, false);
}

bool VXPIP::CopyToClipboard(bool /*flag*/) {
  try {
    if (!NeedImage()) return false;
    std::vector<BYTE> dib;
    if (img::GetDIB(m_nSession, 1, dib) != 1 || dib.empty()) return false;
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, dib.size());
    if (!block) return false;
    auto freeBlock = plat::MakeScopeExit([&] { ::GlobalFree(block); });
    void* target = ::GlobalLock(block);
    if (!target) return false;
    std::memcpy(target, dib.data(), dib.size());
    ::GlobalUnlock(block);
    if (!::OpenClipboard(nullptr)) return false;
    const auto close = plat::MakeScopeExit([] { ::CloseClipboard(); });
    if (!::EmptyClipboard() || !::SetClipboardData(CF_DIB, block)) return false;
    freeBlock.Release();  // the clipboard's from now on
    return true;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::PasteFromClipboard(bool a, bool /*b*/) {
  if (!::OpenClipboard(nullptr)) return false;
  const auto close = plat::MakeScopeExit([] { ::CloseClipboard(); });
  HANDLE block = ::GetClipboardData(CF_DIB);
  return block && LoadDIB(block, a);
}
