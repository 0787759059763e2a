/*
 * Maps handle values to shared GDI objects and keeps the pixels behind bitmaps in step. Methods
 * ending in Locked rely on the caller holding the table's lock, while the Find methods and
 * TargetOf take that non-recursive lock themselves and must not be called under it.
 * MakeDeviceBitmap draws on a small store of old surfaces, which the Bitmap destructor refills.
 * Pixel access is bracketed by BeginPixels and EndPixels; for a section whose layout differs from
 * the surface, FlushToBits later carries the drawing back to its bits.
 */
#include "objects/GdiObjects.h"

#include <cstring>
#include <deque>
#include <mutex>

#include "bitmaps/DibPixels.h"
#include "win32/WinError.h"

namespace plat::gdi {

namespace {

// Surfaces of device bitmaps gone, kept for the next bitmap of their size:
// a window painted through an off-screen bitmap of its size asks for a new
// one on every paint, and fresh memory of that size costs a page fault per
// page where kept memory costs a clear. The memory kept is bounded.
class DeviceSurfaceRecycle {
 public:
  static DeviceSurfaceRecycle& Get() {
    // Never destroyed: bitmaps may go from static destructors.
    static DeviceSurfaceRecycle* recycle = new DeviceSurfaceRecycle;
    return *recycle;
  }

  // Takes the only reference to the surface, or leaves it to the caller.
  bool Keep(cairo_surface_t* surface) {
    // Another reference means someone could still draw on the surface after it was handed to a new
    // bitmap.
    if (cairo_surface_get_reference_count(surface) != 1 || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
      return false;
    const size_t bytes = BytesOf(surface);
    // At four bytes a pixel, 256 x 256 is exactly 262144 bytes and is kept, while 255 x 255 is
    // not.
    if (bytes < kMinBytes || bytes > kMaxBytes) return false;
    std::lock_guard guard(m_lock);
    m_kept.push_back(surface);
    m_bytes += bytes;
    // The oldest go first. Three 1920 x 1080 surfaces of 8294400 bytes fit in the 24 MiB, and a
    // fourth pushes out the first. The surface just added survives, as it alone is within both
    // limits.
    while (m_bytes > kMaxBytes || m_kept.size() > kMaxSurfaces) {
      m_bytes -= BytesOf(m_kept.front());
      cairo_surface_destroy(m_kept.front());
      m_kept.pop_front();
    }
    return true;
  }

  // A kept surface of the size, zeroed as a new one is; null when none.
  cairo_surface_t* Take(int width, int height) {
    cairo_surface_t* surface = nullptr;
    {
      std::lock_guard guard(m_lock);
      for (auto it = m_kept.rbegin(); it != m_kept.rend(); ++it) {
        if (cairo_image_surface_get_width(*it) != width || cairo_image_surface_get_height(*it) != height) continue;
        surface = *it;
        // A reverse iterator's base is one element further on, so the next one's base is the
        // element found. The erase invalidates the iterator, hence the break.
        m_kept.erase(std::next(it).base());
        m_bytes -= BytesOf(surface);
        break;
      }
    }
    if (!surface) return nullptr;
    // The surface has left the store, so the clearing needs no lock. Cairo requires a flush before
    // its memory is touched directly and a dirty mark afterwards.
    cairo_surface_flush(surface);
    std::memset(cairo_image_surface_get_data(surface), 0, BytesOf(surface));
    cairo_surface_mark_dirty(surface);
    return surface;
  }

 private:
  // Small bitmaps are cheap to make; the large ones are the point.
  static constexpr size_t kMinBytes = size_t(256) << 10;
  static constexpr size_t kMaxBytes = size_t(24) << 20;
  static constexpr size_t kMaxSurfaces = 8;

  static size_t BytesOf(cairo_surface_t* surface) {
    return size_t(cairo_image_surface_get_stride(surface)) * size_t(cairo_image_surface_get_height(surface));
  }

  std::mutex m_lock;
  std::deque<cairo_surface_t*> m_kept;
  size_t m_bytes = 0;
};

}  // namespace

Bitmap::~Bitmap() {
  if (!surface) return;
  // When Keep returns true the store owns the surface; otherwise it is still ours to destroy.
  // Sections stay out because their surface may lie over bits that are freed with the bitmap.
  if (recyclable && !section && !stock && DeviceSurfaceRecycle::Get().Keep(surface)) return;
  cairo_surface_destroy(surface);
}

void Bitmap::BeginPixels() {
  // The bits are decoded again on each call, since nothing here records whether they changed. With
  // surfaceAhead set, decoding would overwrite newer drawing with old bits.
  if (section && !inPlace && !surfaceAhead) {
    for (int y = 0; y < height; ++y) {
      DecodeDibRow(layout, colors.data(), DibRowAt(bits.get(), layout, y), width, reinterpret_cast<uint32_t*>(Row(y)));
    }
    cairo_surface_mark_dirty(surface);
  }
  cairo_surface_flush(surface);
}

void Bitmap::EndPixels(bool wrote) {
  if (!wrote) return;
  cairo_surface_mark_dirty(surface);
  // Encoding waits for FlushToBits, so several drawings in a row cost one conversion.
  if (section && !inPlace) surfaceAhead = true;
}

void Bitmap::FlushToBits() {
  if (!surfaceAhead) return;
  cairo_surface_flush(surface);
  for (int y = 0; y < height; ++y) {
    EncodeDibRow(layout, colors.data(), reinterpret_cast<const uint32_t*>(Row(y)), width,
                 DibRowAt(bits.get(), layout, y));
  }
  surfaceAhead = false;
}

std::shared_ptr<Bitmap> MakeDeviceBitmap(int width, int height) {
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return nullptr;
  auto bitmap = std::make_shared<Bitmap>();
  bitmap->surface = DeviceSurfaceRecycle::Get().Take(width, height);
  if (!bitmap->surface) bitmap->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // Cairo reports failure through an error surface rather than null. The recyclable flag is still
  // false here, so the destructor simply destroys it.
  if (cairo_surface_status(bitmap->surface) != CAIRO_STATUS_SUCCESS) return nullptr;
  bitmap->recyclable = true;
  bitmap->width = width;
  bitmap->height = height;
  return bitmap;
}

ObjectTable& ObjectTable::Get() {
  // Never destroyed: handles may be released from static destructors.
  static ObjectTable* table = new ObjectTable();
  return *table;
}

// Runs inside the initialisation of the static in Get, so no other thread can reach the table and
// AddLocked needs no lock. Nothing called from here may call Get, which would re-enter that
// initialisation.
ObjectTable::ObjectTable() {
  auto stock = MakeDeviceBitmap(1, 1);
  stock->stock = true;
  m_stockHandle = AddLocked(std::move(stock));
  // The screen bitmap gets no handle; it is reached through TargetLocked or ScreenBitmap.
  m_screen = MakeDeviceBitmap(ORV_SCREEN_WIDTH, ORV_SCREEN_HEIGHT);
  m_screen->stock = true;
  auto stockObject = [this](int index, auto object, bool null, COLORREF color) {
    object->stock = true;
    object->null = null;
    object->color = color;
    m_stockObjects[index] = AddLocked(std::move(object));
  };
  stockObject(WHITE_BRUSH, std::make_shared<Brush>(), false, RGB(255, 255, 255));
  stockObject(BLACK_BRUSH, std::make_shared<Brush>(), false, RGB(0, 0, 0));
  stockObject(NULL_BRUSH, std::make_shared<Brush>(), true, RGB(0, 0, 0));
  stockObject(WHITE_PEN, std::make_shared<Pen>(), false, RGB(255, 255, 255));
  stockObject(BLACK_PEN, std::make_shared<Pen>(), false, RGB(0, 0, 0));
  stockObject(NULL_PEN, std::make_shared<Pen>(), true, RGB(0, 0, 0));
  // ---- the stock fonts, on the installed families that stand in for them
  auto stockFont = [this](int index, const char16_t* face, LONG height, LONG weight, BYTE pitchAndFamily) {
    auto font = std::make_shared<Font>();
    font->stock = true;
    // A positive height is that of the character cell, a negative one that of the characters
    // without internal leading.
    font->logFont.lfHeight = height;
    font->logFont.lfWeight = weight;
    font->logFont.lfPitchAndFamily = pitchAndFamily;
    std::u16string_view name(face);
    // Copies no terminator: the zeroed record supplies it, so a face name must stay shorter than
    // LF_FACESIZE.
    std::copy(name.begin(), name.end(), font->logFont.lfFaceName);
    m_stockObjects[index] = AddLocked(std::move(font));
  };
  stockFont(SYSTEM_FONT, u"DejaVu Sans", 16, 700, 0x22);           // variable pitch, swiss
  stockFont(DEFAULT_GUI_FONT, u"DejaVu Sans", -11, 400, 0x22);
  stockFont(ANSI_FIXED_FONT, u"DejaVu Sans Mono", -13, 400, 0x31);  // fixed pitch, modern
}

// The counter only rises, from 0x10000 to 0x10010 and so on, so the value of a removed handle is
// not soon given to another object.
uintptr_t ObjectTable::NextValueLocked() {
  uintptr_t value = m_next;
  m_next += 0x10;
  return value;
}

// The member pointer picks the one slot of the entry that is filled. Looking the handle up as
// another kind finds an empty slot and gives null.
HGDIOBJ ObjectTable::AddLocked(std::shared_ptr<Bitmap> bitmap) {
  return AddToLocked(std::move(bitmap), &Entry::bitmap);
}
HDC ObjectTable::AddLocked(std::shared_ptr<DeviceContext> dc) {
  return static_cast<HDC>(AddToLocked(std::move(dc), &Entry::dc));
}
HGDIOBJ ObjectTable::AddLocked(std::shared_ptr<Brush> brush) { return AddToLocked(std::move(brush), &Entry::brush); }
HGDIOBJ ObjectTable::AddLocked(std::shared_ptr<Pen> pen) { return AddToLocked(std::move(pen), &Entry::pen); }
HGDIOBJ ObjectTable::AddLocked(std::shared_ptr<Region> region) {
  return AddToLocked(std::move(region), &Entry::region);
}

HGDIOBJ ObjectTable::AddLocked(std::shared_ptr<Icon> icon) { return AddToLocked(std::move(icon), &Entry::icon); }
HGDIOBJ ObjectTable::AddLocked(std::shared_ptr<ImageList> list) {
  return AddToLocked(std::move(list), &Entry::imageList);
}

std::shared_ptr<Bitmap> ObjectTable::BitmapLocked(HGDIOBJ h) const { return FindLocked(h, &Entry::bitmap); }
std::shared_ptr<DeviceContext> ObjectTable::DcLocked(HDC h) const { return FindLocked(h, &Entry::dc); }
std::shared_ptr<Brush> ObjectTable::BrushLocked(HGDIOBJ h) const { return FindLocked(h, &Entry::brush); }
std::shared_ptr<Pen> ObjectTable::PenLocked(HGDIOBJ h) const { return FindLocked(h, &Entry::pen); }
std::shared_ptr<Region> ObjectTable::RegionLocked(HGDIOBJ h) const { return FindLocked(h, &Entry::region); }

std::shared_ptr<Icon> ObjectTable::IconLocked(const void* h) const { return FindLocked(h, &Entry::icon); }
std::shared_ptr<ImageList> ObjectTable::ImageListLocked(const void* h) const {
  return FindLocked(h, &Entry::imageList);
}

HGDIOBJ ObjectTable::AddLocked(std::shared_ptr<Font> font) { return AddToLocked(std::move(font), &Entry::font); }
std::shared_ptr<plat::gdi::Font> ObjectTable::FontLocked(const void* h) const { return FindLocked(h, &Entry::font); }

// Reads without the lock, as the array is written only by the constructor.
HGDIOBJ ObjectTable::StockObject(int index) const {
  return index >= 0 && index < kStockObjects ? m_stockObjects[index] : nullptr;
}

// Drops just the table's reference: a DC that has the object selected keeps it alive. An unknown
// handle is ignored.
void ObjectTable::RemoveLocked(const void* h) { m_entries.erase(reinterpret_cast<uintptr_t>(h)); }

std::vector<std::shared_ptr<Bitmap>> ObjectTable::SectionsLocked() const {
  std::vector<std::shared_ptr<Bitmap>> sections;
  for (const auto& [value, entry] : m_entries) {
    // In-place sections are left out because their surface and bits are the same memory, with
    // nothing to convert.
    if (entry.bitmap && entry.bitmap->section && !entry.bitmap->inPlace) sections.push_back(entry.bitmap);
  }
  return sections;
}

template <typename Object>
std::shared_ptr<Object> ObjectTable::FindTaking(const void* h, std::shared_ptr<Object> Entry::*member) {
  std::lock_guard guard(m_lock);
  // The reference is taken under the lock, so the object outlives a removal by another thread once
  // the lock is released.
  auto object = FindLocked(h, member);
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

std::shared_ptr<Bitmap> ObjectTable::FindBitmap(HGDIOBJ h) { return FindTaking(h, &Entry::bitmap); }
std::shared_ptr<Brush> ObjectTable::FindBrush(HGDIOBJ h) { return FindTaking(h, &Entry::brush); }
std::shared_ptr<Region> ObjectTable::FindRegion(HGDIOBJ h) { return FindTaking(h, &Entry::region); }
std::shared_ptr<Icon> ObjectTable::FindIcon(const void* h) { return FindTaking(h, &Entry::icon); }
std::shared_ptr<ImageList> ObjectTable::FindImageList(const void* h) { return FindTaking(h, &Entry::imageList); }

std::shared_ptr<Bitmap> ObjectTable::TargetOf(HDC h) {
  // Held through TargetLocked as well, which writes the DC's mutable fields although the DC is
  // const.
  std::lock_guard guard(m_lock);
  auto dc = DcLocked(h);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return TargetLocked(*dc);
}

std::shared_ptr<Bitmap> ObjectTable::TargetLocked(const DeviceContext& dc) const {
  if (dc.printerPage) return dc.printerPage;
  if (dc.windowSurface) return dc.windowSurface;
  // The window is tested before the screen flag, which window DCs may carry too. The surface is
  // stored in the DC, so later calls return at the test above.
  if (dc.window) return dc.windowSurface = SurfaceOfWindowDc(dc.window);
  // A memory DC draws on its selected bitmap and leaves screenTargetTaken alone.
  if (!dc.screen) return dc.selected;
  dc.screenTargetTaken = true;
  return m_screen;
}

}  // namespace plat::gdi
