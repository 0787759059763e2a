#pragma once
// The objects behind GDI handles and the locked table that maps handles to
// them. Selection (which bitmap a DC draws into, which DC holds a bitmap) is
// guarded by the table's lock; pixels by each bitmap's own lock.
#include <cairo.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "gdi/DibCheck.h"
#include "gdi/WinGdi.h"

namespace plat::gdi {

struct FreeDelete {
  void operator()(BYTE* p) const noexcept { std::free(p); }
};

class Bitmap {
 public:
  Bitmap() = default;
  ~Bitmap();
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  std::mutex pixels;             // held while the surface or the bits are read or written
  cairo_surface_t* surface = nullptr;  // ARGB32, width x height
  int width = 0;
  int height = 0;
  bool stock = false;

  // DIB sections only.
  bool section = false;
  bool inPlace = false;  // 32-bit top-down: the surface lies over the bits
  DibLayout layout;
  std::vector<RGBQUAD> colors;
  std::unique_ptr<BYTE, FreeDelete> bits;
  bool surfaceAhead = false;  // drawn since the bits were last written
  DWORD createdCompression = BI_RGB;  // as the creator described it

  HDC selectedInto = nullptr;  // under the table's lock

  BYTE* Row(int y) { return cairo_image_surface_get_data(surface) + static_cast<size_t>(y) * Stride(); }
  size_t Stride() const { return static_cast<size_t>(cairo_image_surface_get_stride(surface)); }
  // Before pixels of the surface are used (with the pixel lock held): a
  // section of another layout is converted from its bits, unless the
  // surface holds newer drawing.
  void BeginPixels();
  // After the surface was drawn on by our own loops or by Cairo.
  void EndPixels(bool wrote);
  // Writes newer drawing back to the bits of a section of another layout.
  void FlushToBits();
};

// A 32-bit device-dependent bitmap, zeroed; null when Cairo cannot make it
// (sizes above Cairo's 32767, memory).
std::shared_ptr<Bitmap> MakeDeviceBitmap(int width, int height);

// The backing surface of a window's DCs, of the window's client size: made
// on first use, renewed (keeping what overlaps) when the size changed. A
// window of no width or height gets a surface of that size, on which
// nothing is drawn. Null for a dead window (ERROR_INVALID_WINDOW_HANDLE)
// or when the surface cannot be made.
std::shared_ptr<Bitmap> WindowSurface(HWND hwnd);

struct DeviceContext {
  bool screen = false;  // a display DC: the screen, or a window when window is set
  HWND window = nullptr;
  std::shared_ptr<Bitmap> windowSurface;  // the window's backing surface
  // Colour management: the monitor a display DC was made for ("\\.\DISPLAY2"),
  // empty for the whole screen (whose profile is the primary monitor's).
  std::u16string device;
  std::shared_ptr<Bitmap> selected;  // under the table's lock
  HGDIOBJ selectedHandle = nullptr;
};

class ObjectTable {
 public:
  static ObjectTable& Get();

  std::mutex& Lock() { return m_lock; }

  // With the lock held.
  HGDIOBJ AddLocked(std::shared_ptr<Bitmap> bitmap);
  HDC AddLocked(std::shared_ptr<DeviceContext> dc);
  std::shared_ptr<Bitmap> BitmapLocked(HGDIOBJ h) const;
  std::shared_ptr<DeviceContext> DcLocked(HDC h) const;
  void RemoveLocked(const void* h);
  std::vector<std::shared_ptr<Bitmap>> SectionsLocked() const;

  // Taking the lock; ERROR_INVALID_HANDLE when missing or of another kind.
  std::shared_ptr<Bitmap> FindBitmap(HGDIOBJ h);
  // The bitmap a DC draws into.
  std::shared_ptr<Bitmap> TargetOf(HDC h);

  HGDIOBJ StockBitmapHandle() const { return m_stockHandle; }
  const std::shared_ptr<Bitmap>& ScreenBitmap() const { return m_screen; }

 private:
  ObjectTable();
  struct Entry {
    std::shared_ptr<Bitmap> bitmap;
    std::shared_ptr<DeviceContext> dc;
  };
  uintptr_t NextValueLocked();

  std::mutex m_lock;
  std::unordered_map<uintptr_t, Entry> m_entries;
  uintptr_t m_next = 0x10000;
  HGDIOBJ m_stockHandle = nullptr;
  std::shared_ptr<Bitmap> m_screen;
};

}  // namespace plat::gdi
