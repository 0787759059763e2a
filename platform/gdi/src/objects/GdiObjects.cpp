#include "objects/GdiObjects.h"

#include "bitmaps/DibPixels.h"
#include "win32/WinError.h"

namespace plat::gdi {

Bitmap::~Bitmap() {
  if (surface) cairo_surface_destroy(surface);
}

void Bitmap::BeginPixels() {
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
  bitmap->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(bitmap->surface) != CAIRO_STATUS_SUCCESS) return nullptr;
  bitmap->width = width;
  bitmap->height = height;
  return bitmap;
}

ObjectTable& ObjectTable::Get() {
  // Never destroyed: handles may be released from static destructors.
  static ObjectTable* table = new ObjectTable();
  return *table;
}

ObjectTable::ObjectTable() {
  auto stock = MakeDeviceBitmap(1, 1);
  stock->stock = true;
  m_stockHandle = AddLocked(std::move(stock));
  m_screen = MakeDeviceBitmap(ORV_SCREEN_WIDTH, ORV_SCREEN_HEIGHT);
  m_screen->stock = true;
}

uintptr_t ObjectTable::NextValueLocked() {
  uintptr_t value = m_next;
  m_next += 0x10;
  return value;
}

HGDIOBJ ObjectTable::AddLocked(std::shared_ptr<Bitmap> bitmap) {
  uintptr_t value = NextValueLocked();
  m_entries[value].bitmap = std::move(bitmap);
  return reinterpret_cast<HGDIOBJ>(value);
}

HDC ObjectTable::AddLocked(std::shared_ptr<DeviceContext> dc) {
  uintptr_t value = NextValueLocked();
  m_entries[value].dc = std::move(dc);
  return reinterpret_cast<HDC>(value);
}

std::shared_ptr<Bitmap> ObjectTable::BitmapLocked(HGDIOBJ h) const {
  auto it = m_entries.find(reinterpret_cast<uintptr_t>(h));
  return it == m_entries.end() ? nullptr : it->second.bitmap;
}

std::shared_ptr<DeviceContext> ObjectTable::DcLocked(HDC h) const {
  auto it = m_entries.find(reinterpret_cast<uintptr_t>(h));
  return it == m_entries.end() ? nullptr : it->second.dc;
}

void ObjectTable::RemoveLocked(const void* h) { m_entries.erase(reinterpret_cast<uintptr_t>(h)); }

std::vector<std::shared_ptr<Bitmap>> ObjectTable::SectionsLocked() const {
  std::vector<std::shared_ptr<Bitmap>> sections;
  for (const auto& [value, entry] : m_entries) {
    if (entry.bitmap && entry.bitmap->section && !entry.bitmap->inPlace) sections.push_back(entry.bitmap);
  }
  return sections;
}

std::shared_ptr<Bitmap> ObjectTable::FindBitmap(HGDIOBJ h) {
  std::lock_guard guard(m_lock);
  auto bitmap = BitmapLocked(h);
  if (!bitmap) SetLastError(ERROR_INVALID_HANDLE);
  return bitmap;
}

std::shared_ptr<Bitmap> ObjectTable::TargetOf(HDC h) {
  std::lock_guard guard(m_lock);
  auto dc = DcLocked(h);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (dc->windowSurface) return dc->windowSurface;
  return dc->screen ? m_screen : dc->selected;
}

}  // namespace plat::gdi
