// 32-bit bitmaps over the drawing layer's Cairo surfaces (pre-multiplied),
// read and written in the pixel format the caller asks for.
#include <mutex>

#include "gdi/GdiPlus.h"
#include "gdiplus/GdipShared.h"
#include "objects/GdiObjects.h"
#include "win32/Paths.h"

namespace Gdiplus {

namespace {

// All three formats take four bytes per pixel, which the uint32_t row access and the Width * 4
// strides below depend on.
bool BitmapKnownFormat(PixelFormat format) {
  return format == PixelFormat32bppARGB || format == PixelFormat32bppPARGB || format == PixelFormat32bppRGB;
}

// Divides each colour channel by alpha, rounded to nearest: 0x80402010 has alpha 128, so 64
// becomes (64 * 255 + 64) / 128 = 128 and the result is 0x80804020. Alpha 0 returns early because
// no colour can be recovered and the division would be by zero. A channel must not exceed alpha,
// or its quotient passes 255 and runs into the next channel's bits.
uint32_t BitmapUnpremultiply(uint32_t p) {
  const uint32_t a = p >> 24;
  if (a == 255) return p;
  if (a == 0) return 0;
  auto channel = [&](int shift) { return ((((p >> shift) & 0xFF) * 255 + a / 2) / a) << shift; };
  return (a << 24) | channel(16) | channel(8) | channel(0);
}

// Scales each channel by alpha / 255, rounded: 0x80804020 gives (128 * 128 + 127) / 255 = 64 for
// red and 0x80402010 in all, the inverse of the example above. Alpha 0 needs no case of its own,
// since every channel then comes out as 0.
uint32_t BitmapPremultiply(uint32_t p) {
  const uint32_t a = p >> 24;
  if (a == 255) return p;
  auto channel = [&](int shift) { return ((((p >> shift) & 0xFF) * a + 127) / 255) << shift; };
  return (a << 24) | channel(16) | channel(8) | channel(0);
}

// A surface pixel as the format holds it, and back.
uint32_t BitmapToFormat(uint32_t stored, PixelFormat format) {
  if (format == PixelFormat32bppPARGB) return stored;
  // A fully transparent pixel reads as opaque black here, because its colour is already gone when
  // alpha is forced to 255.
  if (format == PixelFormat32bppRGB) return BitmapUnpremultiply(stored) | 0xFF000000u;
  return BitmapUnpremultiply(stored);
}

uint32_t BitmapFromFormat(uint32_t value, PixelFormat format) {
  if (format == PixelFormat32bppPARGB) return value;
  // The caller's top byte is ignored. With alpha 255 the straight and pre-multiplied values are
  // the same, so no scaling is needed.
  if (format == PixelFormat32bppRGB) return value | 0xFF000000u;
  return BitmapPremultiply(value);
}

}  // namespace

// What UnlockBits must remember from LockBits. A non-null m_lock is what marks the bitmap as
// locked.
struct Bitmap::Lock {
  Rect rect;
  UINT flags = 0;
  PixelFormat format = PixelFormat32bppARGB;
  // Backs Scan0 when the caller brings no memory; stays empty with ImageLockModeUserInputBuf.
  std::vector<uint32_t> buffer;
};

Image::~Image() = default;

UINT Image::GetWidth() const { return m_surface ? static_cast<UINT>(m_surface->width) : 0; }
UINT Image::GetHeight() const { return m_surface ? static_cast<UINT>(m_surface->height) : 0; }
Status Image::GetLastStatus() const { return GdipTakeStatus(m_lastStatus); }
Status Image::Fail(Status status) const { return m_lastStatus = status; }

Bitmap::Bitmap(INT width, INT height, PixelFormat format) {
  m_format = format;
  // On failure m_surface stays null, so the sizes read as 0 and later pixel calls return
  // InvalidParameter.
  if (width <= 0 || height <= 0 || !BitmapKnownFormat(format)) {
    Fail(InvalidParameter);
    return;
  }
  m_surface = plat::gdi::MakeDeviceBitmap(width, height);
  if (!m_surface) {
    Fail(OutOfMemory);
    return;
  }
  if (format == PixelFormat32bppRGB) {
    // Without alpha every pixel is opaque, black at first.
    for (int y = 0; y < height; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(m_surface->Row(y));
      for (int x = 0; x < width; ++x) row[x] = 0xFF000000u;
    }
    m_surface->EndPixels(true);
  }
}

Bitmap::~Bitmap() = default;

Status Bitmap::GetPixel(INT x, INT y, Color* color) const {
  if (!m_surface || !color || x < 0 || y < 0 || x >= m_surface->width || y >= m_surface->height) {
    return Fail(InvalidParameter);
  }
  std::lock_guard guard(m_surface->pixels);
  m_surface->BeginPixels();
  // Colours are handed out straight, even from a PARGB bitmap: stored 0x80800000 is returned as
  // 0x80FF0000.
  const uint32_t stored = reinterpret_cast<const uint32_t*>(m_surface->Row(y))[x];
  *color = Color(BitmapToFormat(stored, m_format == PixelFormat32bppRGB ? PixelFormat32bppRGB : PixelFormat32bppARGB));
  return Ok;
}

Status Bitmap::SetPixel(INT x, INT y, const Color& color) {
  if (!m_surface || x < 0 || y < 0 || x >= m_surface->width || y >= m_surface->height) return Fail(InvalidParameter);
  std::lock_guard guard(m_surface->pixels);
  m_surface->BeginPixels();
  // A Color holds straight channels, so a PARGB bitmap is treated as ARGB here. Passing m_format
  // itself would store the channels without multiplying them.
  const PixelFormat as = m_format == PixelFormat32bppRGB ? PixelFormat32bppRGB : PixelFormat32bppARGB;
  reinterpret_cast<uint32_t*>(m_surface->Row(y))[x] = BitmapFromFormat(color.GetValue(), as);
  m_surface->EndPixels(true);
  return Ok;
}

// Hands out a converted copy of the rectangle, never the surface's own memory. The pixel mutex is
// held only while copying, so drawing can go on between lock and unlock; a write lock then
// overwrites the rectangle with the copy.
Status Bitmap::LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* data) {
  if (!m_surface || !data || !BitmapKnownFormat(format) ||
      !(flags & (ImageLockModeRead | ImageLockModeWrite))) {
    return Fail(InvalidParameter);
  }
  if (m_lock) return Fail(WrongState);
  const Rect whole(0, 0, m_surface->width, m_surface->height);
  const Rect r = rect ? *rect : whole;
  // Subtracting X from the bitmap's width avoids the overflow that X + Width could have: X = 10
  // with Width = INT_MAX is rejected properly. X and Y are known to be non-negative by then.
  if (r.X < 0 || r.Y < 0 || r.Width <= 0 || r.Height <= 0 || r.Width > whole.Width - r.X ||
      r.Height > whole.Height - r.Y) {
    return Fail(InvalidParameter);
  }
  const bool userBuffer = flags & ImageLockModeUserInputBuf;
  // The stride is in bytes and must hold a full row, which also rules out negative strides.
  if (userBuffer && (!data->Scan0 || data->Stride < r.Width * 4)) return Fail(InvalidParameter);
  auto lock = std::make_unique<Lock>();
  lock->rect = r;
  lock->flags = flags;
  lock->format = format;
  BYTE* scan0 = static_cast<BYTE*>(data->Scan0);
  INT stride = data->Stride;
  if (!userBuffer) {
    // A write-only lock starts from zeros, not from the bitmap's content. UnlockBits copies the
    // whole rectangle back, so pixels the caller leaves alone are stored as zeros of the locked
    // format.
    lock->buffer.assign(static_cast<size_t>(r.Width) * r.Height, 0);
    scan0 = reinterpret_cast<BYTE*>(lock->buffer.data());
    stride = r.Width * 4;
  }
  if (flags & ImageLockModeRead) {
    std::lock_guard guard(m_surface->pixels);
    m_surface->BeginPixels();
    for (INT y = 0; y < r.Height; ++y) {
      const auto* from = reinterpret_cast<const uint32_t*>(m_surface->Row(r.Y + y)) + r.X;
      auto* to = reinterpret_cast<uint32_t*>(scan0 + static_cast<ptrdiff_t>(y) * stride);
      for (INT x = 0; x < r.Width; ++x) to[x] = BitmapToFormat(from[x], format);
    }
  }
  data->Width = static_cast<UINT>(r.Width);
  data->Height = static_cast<UINT>(r.Height);
  data->Stride = stride;
  data->PixelFormat = format;
  data->Scan0 = scan0;
  data->Reserved = 0;
  // Set last, so that a failed call leaves the bitmap unlocked.
  m_lock = std::move(lock);
  return Ok;
}

Status Bitmap::UnlockBits(BitmapData* data) {
  if (!data) return Fail(InvalidParameter);
  if (!m_lock) return Fail(WrongState);
  // Emptying m_lock allows the next LockBits. The buffer dies with this local, so a Scan0 that
  // LockBits supplied is invalid after the return.
  const auto lock = std::move(m_lock);
  if (lock->flags & ImageLockModeWrite) {
    const Rect& r = lock->rect;
    // A bitmap without alpha stays opaque whatever was written.
    const PixelFormat from = m_format == PixelFormat32bppRGB ? PixelFormat32bppRGB : lock->format;
    // The pixels and stride come from the caller's data, the rectangle and format from the lock,
    // so data must still describe the memory LockBits reported.
    const BYTE* scan0 = static_cast<const BYTE*>(data->Scan0);
    std::lock_guard guard(m_surface->pixels);
    m_surface->BeginPixels();
    for (INT y = 0; y < r.Height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(scan0 + static_cast<ptrdiff_t>(y) * data->Stride);
      auto* to = reinterpret_cast<uint32_t*>(m_surface->Row(r.Y + y)) + r.X;
      for (INT x = 0; x < r.Width; ++x) to[x] = BitmapFromFormat(row[x], from);
    }
    m_surface->EndPixels(true);
  }
  return Ok;
}

Status SaveAsPngForTesting(const Bitmap& bitmap, const std::u16string& windowsPath) {
  const auto posix = plat::ToPosixPath(windowsPath);
  const auto& surface = bitmap.Surface();
  if (!posix || !surface) return InvalidParameter;
  std::lock_guard guard(surface->pixels);
  surface->BeginPixels();
  // The lock is held through the write so that the pixels cannot change halfway. Any Cairo error
  // is reported as Win32Error.
  return cairo_surface_write_to_png(surface->surface, posix->c_str()) == CAIRO_STATUS_SUCCESS ? Ok : Win32Error;
}

}  // namespace Gdiplus
