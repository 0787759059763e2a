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
  // Made by MakeDeviceBitmap: its surface is Cairo's own memory, worth
  // keeping for the next bitmap of the size.
  bool recyclable = false;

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

// Brushes and pens never change once made; only their selection counts do
// (under the table's lock).
struct Brush {
  bool stock = false;
  bool null = false;  // paints nothing
  COLORREF color = COLORREF(0);
  int hatch = -1;  // HS_HORIZONTAL .. HS_DIAGCROSS, -1 for a solid brush
  int selections = 0;  // DCs it is selected into
};

struct Pen {
  bool stock = false;
  bool null = false;  // draws no frame, and shapes lose a pixel on the right and bottom
  int width = 1;
  int givenWidth = 0;  // what GetObjectW reports: 0 for a one-pixel pen made so
  int style = PS_SOLID;  // as made; PS_DASH to PS_DASHDOTDOT draw styled only one pixel wide
  COLORREF color = COLORREF(0);
  int selections = 0;
};

// A logical font: the record it was made from, never changed.
struct Font {
  LOGFONTW logFont{};
  bool stock = false;  // never deleted
};

struct RegionValueDelete {
  void operator()(cairo_region_t* r) const noexcept { cairo_region_destroy(r); }
};
// One reference to a Cairo region.
using RegionValue = std::unique_ptr<cairo_region_t, RegionValueDelete>;

// A region's value is never changed in place: an operation makes a new one
// and swaps it in, so a reader holds a reference to a value that stays as
// it was while it reads. Changes hold the lock throughout (CombineRgn takes
// the locks of all its regions together), so none is lost. Values are
// shared through shared_ptr rather than Cairo's own reference count, whose
// atomics the thread checker cannot see inside the library.
using SharedRegion = std::shared_ptr<cairo_region_t>;

class Region {
 public:
  explicit Region(RegionValue value) : m_value(value.release(), RegionValueDelete()) {}
  std::mutex lock;
  SharedRegion Snapshot() {
    std::lock_guard guard(lock);
    return m_value;
  }
  // With the lock held.
  const cairo_region_t* ValueLocked() const { return m_value.get(); }
  void SetLocked(RegionValue value) { m_value = SharedRegion(value.release(), RegionValueDelete()); }

 private:
  SharedRegion m_value;
};

// The transform of a DC's output profile (made by SetICMProfileW): the
// sRGB colours the DC is asked to draw in, as that profile has them.
struct ColorTransform;
COLORREF TransformColor(const ColorTransform& transform, COLORREF color);

// The pixel GDI's drawing writes for a colour: alpha 0 and the colour's bytes.
inline uint32_t PixelOfColor(COLORREF color) {
  const DWORD c = static_cast<DWORD>(color);
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The backing surface of a window's DCs, of the window's client size: made
// on first use, renewed (keeping what overlaps) when the size changed. A
// window of no width or height gets a surface of that size, on which
// nothing is drawn. Null for a dead window (ERROR_INVALID_WINDOW_HANDLE)
// or when the surface cannot be made.
std::shared_ptr<Bitmap> WindowSurface(HWND hwnd);
// The window's surface as WindowSurface gives it when the window has one
// already; null while nothing has drawn on it (or for a dead window).
std::shared_ptr<Bitmap> WindowSurfaceIfMade(HWND hwnd);
// Makes the bitmap (of the client size) the window's surface, as a swap
// chain's Present does: the surface the window showed until then goes to
// previous (null when it had none). False for a dead window.
bool ExchangeWindowSurface(HWND hwnd, std::shared_ptr<Bitmap> shown, std::shared_ptr<Bitmap>* previous);
// What a window's DC draws on from its first drawing: the window's surface,
// or, for a window gone before its DC drew, a surface of no size on which
// nothing is drawn (never null).
std::shared_ptr<Bitmap> SurfaceOfWindowDc(HWND hwnd);
// A screen DC was released: the screen-drawn hook is called (WindowPaint.h).
void NotifyScreenDrawn();
// The resolution new DCs answer (SetScreenResolution, 96 unless set).
int ScreenResolution();
// The bits a pixel DCs answer (SetScreenColorDepth, 32 unless set).
int ScreenColorDepth();
// The screen size DCs answer (SetScreenSize, the virtual screen's unless set).
SIZE ScreenSize();

// A DC's mapping of logical units onto device pixels: device = (logical -
// window origin) x viewport extent / window extent + viewport origin, each
// axis rounded to the nearest pixel (halves away from 0). MM_TEXT keeps the
// extents at 1, so only the origins move it.
struct DcMapping {
  int mode = 1;  // MM_TEXT
  POINT windowOrg{0, 0};
  POINT viewportOrg{0, 0};
  SIZE windowExt{1, 1};
  SIZE viewportExt{1, 1};
  // Nothing to map: the drawing paths keep their device-pixel loops.
  bool Identity() const {
    return mode == 1 && windowOrg.x == viewportOrg.x && windowOrg.y == viewportOrg.y;
  }
  LONG X(LONG x) const;
  LONG Y(LONG y) const;
  POINT Point(POINT p) const { return POINT{X(p.x), Y(p.y)}; }
  // The rectangle's corners mapped, as they come (a mirrored axis stays so).
  RECT Corners(const RECT& r) const { return RECT{X(r.left), Y(r.top), X(r.right), Y(r.bottom)}; }
  // The pixels [left, right) x [top, bottom) cover, left above right.
  RECT Box(const RECT& r) const;
  // A place given by its corner and size, as the box of pixels it covers.
  void Place(int& x, int& y, int& w, int& h) const;
  // Lengths (a pen's width, a font's height) in device pixels, signs kept.
  LONG Width(LONG w) const;
  LONG Height(LONG h) const;
  // Device pixels back to logical units.
  LONG LogicalX(LONG x) const;
  LONG LogicalY(LONG y) const;
  LONG LogicalWidth(LONG w) const;
  LONG LogicalHeight(LONG h) const;
};

// The DC's mapping, under the table's lock; false with ERROR_INVALID_HANDLE
// for an invalid DC.
bool ReadDcMapping(HDC hdc, DcMapping& mapping);

namespace print {
class PrinterDevice;
}

struct DeviceContext {
  bool screen = false;  // a display DC: the screen, or a window when window is set
  HWND window = nullptr;
  // The window's backing surface, taken when the DC first draws or reads:
  // a window that never draws has none made. It is taken under the table's
  // lock, so no code may wait for the table's lock while it holds a pixel
  // lock or the window surfaces' own.
  mutable std::shared_ptr<Bitmap> windowSurface;
  // A screen DC handed out its target (to draw or to read): only then may
  // its release have left drawing on the screen. Measuring text or making
  // compatible objects never sets it. Under the table's lock.
  mutable bool screenTargetTaken = false;
  // Colour management: the monitor a display DC was made for ("\\.\DISPLAY2"),
  // empty for the whole screen (whose profile is the primary monitor's).
  std::u16string device;
  std::shared_ptr<Bitmap> selected;  // under the table's lock
  HGDIOBJ selectedHandle = nullptr;
  std::shared_ptr<Brush> brush;  // the rest under the table's lock as well
  HGDIOBJ brushHandle = nullptr;
  std::shared_ptr<Pen> pen;
  HGDIOBJ penHandle = nullptr;
  int dpi = 96;  // LOGPIXELSX and LOGPIXELSY
  SIZE ownPageSize{0, 0};  // HORZRES and VERTRES in place of the screen's when set
  // ---- text: the selected font and the colours text is drawn in
  std::shared_ptr<Font> font;
  HGDIOBJ fontHandle = nullptr;
  COLORREF textColor = COLORREF(0);
  COLORREF bkColor = COLORREF(0xFFFFFF);
  int bkMode = OPAQUE;
  // SetROP2's mode: R2_COPYPEN, or R2_MERGEPEN for the shapes that honour it.
  int rop2 = 13;
  // SetStretchBltMode's mode: BLACKONWHITE (1) to HALFTONE (4).
  int stretchMode = 1;
  // SetMapMode's mode with its window and viewport.
  DcMapping mapping;
  // GetLayout's answer (LAYOUT_RTL); nothing is drawn mirrored.
  DWORD layout = 0;
  // A printer DC: its device (documents, pages, caps) and the raster of its
  // page, which it draws on in place of a selected bitmap.
  std::shared_ptr<print::PrinterDevice> printer;
  std::shared_ptr<Bitmap> printerPage;
  // SaveDC's states, the last saved last.
  struct SavedState {
    HGDIOBJ pen, brush, font;
    COLORREF textColor, bkColor;
    int bkMode, rop2, icmMode;
    int stretchMode;
    DcMapping mapping;
    std::shared_ptr<const ColorTransform> icmTransform;
    std::u16string icmProfile;
  };
  std::vector<SavedState> saved;
  // ---- colour management: while the mode is ICM_ON (2) the colours of
  // pens, brushes, fills and text go through the output profile's
  // transform (none: unchanged); icmProfile is the profile's path as set
  int icmMode = 1;  // ICM_OFF
  std::shared_ptr<const ColorTransform> icmTransform;
  std::u16string icmProfile;
  // The transform drawn colours go through now; null for none.
  std::shared_ptr<const ColorTransform> ManagedColors() const { return icmMode == 2 ? icmTransform : nullptr; }
  // ----
};

struct Icon;
class ImageList;

class ObjectTable {
 public:
  static ObjectTable& Get();

  std::mutex& Lock() { return m_lock; }

  // With the lock held.
  HGDIOBJ AddLocked(std::shared_ptr<Bitmap> bitmap);
  HDC AddLocked(std::shared_ptr<DeviceContext> dc);
  HGDIOBJ AddLocked(std::shared_ptr<Brush> brush);
  HGDIOBJ AddLocked(std::shared_ptr<Pen> pen);
  HGDIOBJ AddLocked(std::shared_ptr<Region> region);
  HGDIOBJ AddLocked(std::shared_ptr<Icon> icon);
  HGDIOBJ AddLocked(std::shared_ptr<ImageList> list);
  HGDIOBJ AddLocked(std::shared_ptr<Font> font);
  std::shared_ptr<Bitmap> BitmapLocked(HGDIOBJ h) const;
  std::shared_ptr<DeviceContext> DcLocked(HDC h) const;
  std::shared_ptr<Brush> BrushLocked(HGDIOBJ h) const;
  std::shared_ptr<Pen> PenLocked(HGDIOBJ h) const;
  std::shared_ptr<Region> RegionLocked(HGDIOBJ h) const;
  std::shared_ptr<Icon> IconLocked(const void* h) const;
  std::shared_ptr<ImageList> ImageListLocked(const void* h) const;
  std::shared_ptr<Font> FontLocked(const void* h) const;
  void RemoveLocked(const void* h);
  std::vector<std::shared_ptr<Bitmap>> SectionsLocked() const;
  // The bitmap a DC draws into: its window's surface, the screen or the selected bitmap.
  std::shared_ptr<Bitmap> TargetLocked(const DeviceContext& dc) const;

  // Taking the lock; ERROR_INVALID_HANDLE when missing or of another kind.
  std::shared_ptr<Bitmap> FindBitmap(HGDIOBJ h);
  // The bitmap a DC draws into.
  std::shared_ptr<Bitmap> TargetOf(HDC h);
  std::shared_ptr<Brush> FindBrush(HGDIOBJ h);
  std::shared_ptr<Region> FindRegion(HGDIOBJ h);
  std::shared_ptr<Icon> FindIcon(const void* h);
  std::shared_ptr<ImageList> FindImageList(const void* h);
  // A new handle for a brush, a pen or a region.
  template <typename Object>
  HGDIOBJ Add(std::shared_ptr<Object> object) {
    std::lock_guard guard(m_lock);
    return AddLocked(std::move(object));
  }
  // GetStockObject's objects (null for other indices).
  HGDIOBJ StockObject(int index) const;

  HGDIOBJ StockBitmapHandle() const { return m_stockHandle; }
  const std::shared_ptr<Bitmap>& ScreenBitmap() const { return m_screen; }

 private:
  ObjectTable();
  struct Entry {
    std::shared_ptr<Bitmap> bitmap;
    std::shared_ptr<DeviceContext> dc;
    std::shared_ptr<Brush> brush;
    std::shared_ptr<Pen> pen;
    std::shared_ptr<Region> region;
    std::shared_ptr<Icon> icon;
    std::shared_ptr<ImageList> imageList;
    std::shared_ptr<Font> font;
  };
  uintptr_t NextValueLocked();
  template <typename Object>
  std::shared_ptr<Object> FindLocked(const void* h, std::shared_ptr<Object> Entry::*member) const {
    auto it = m_entries.find(reinterpret_cast<uintptr_t>(h));
    return it == m_entries.end() ? nullptr : it->second.*member;
  }
  // Taking the lock; ERROR_INVALID_HANDLE when missing.
  template <typename Object>
  std::shared_ptr<Object> FindTaking(const void* h, std::shared_ptr<Object> Entry::*member);
  template <typename Object>
  HGDIOBJ AddToLocked(std::shared_ptr<Object> object, std::shared_ptr<Object> Entry::*member) {
    uintptr_t value = NextValueLocked();
    m_entries[value].*member = std::move(object);
    return reinterpret_cast<HGDIOBJ>(value);
  }

  std::mutex m_lock;
  std::unordered_map<uintptr_t, Entry> m_entries;
  uintptr_t m_next = 0x10000;
  HGDIOBJ m_stockHandle = nullptr;
  std::shared_ptr<Bitmap> m_screen;
  static constexpr int kStockObjects = 18;  // up to DEFAULT_GUI_FONT
  HGDIOBJ m_stockObjects[kStockObjects] = {};
};

// A mode of a DC (its raster operation, its stretch mode) set under the
// table's lock: the mode before, or 0 with ERROR_INVALID_HANDLE for an
// invalid DC or ERROR_INVALID_PARAMETER when the caller found the value
// invalid. ReadDcMode answers the mode, 0 with ERROR_INVALID_HANDLE.
int ExchangeDcMode(HDC hdc, int DeviceContext::*mode, int value, bool valid);
int ReadDcMode(HDC hdc, int DeviceContext::*mode);

}  // namespace plat::gdi
