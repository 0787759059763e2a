// The image manager's pictures cut from bitmaps, and the command bars'
// icons: each command's pictures by width and state, the width a bar asks
// for picked from those registered, drawn blended onto a DC's bitmap.
#include <cairo.h>

#include <algorithm>
#include <mutex>

#include "gdi/XTPMarkup.h"
#include "markup/ImageManagerImage.h"
#include "objects/GdiObjects.h"

using plat::gdi::Bitmap;
using plat::gdi::ObjectTable;

namespace {

// Registers pictures cut from bitmap strips under command ids and draws them scaled onto a device
// context. SetIcons fills two maps: one holds the normal picture used by markup, the other an icon
// per id and width with a picture per state. GetImage picks an icon by width, and its Draw obtains
// a surface through Picture, which falls back to the normal picture or a grey one made from it.
// Both maps and the icons' pictures are guarded by the manager's lock, which each icon reaches
// through a pointer. Surfaces are reference-counted, so one in use outlives its replacement.
std::shared_ptr<void> ImageIconsHold(cairo_surface_t* surface) {
  return std::shared_ptr<void>(surface, [](void* s) { cairo_surface_destroy(static_cast<cairo_surface_t*>(s)); });
}

// The i-th picture of the size from the strip's pixels (the caller holds
// them): a strip without any alpha is opaque (GDI's drawing leaves alpha 0).
cairo_surface_t* ImageIconsCut(Bitmap& source, int i, CSize size, bool anyAlpha) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.cx, size.cy);
  // Cairo requires a flush before its pixels are touched directly and a dirty mark afterwards;
  // otherwise it may go on using stale contents.
  cairo_surface_flush(surface);
  for (int y = 0; y < size.cy; ++y) {
    const auto* from = reinterpret_cast<const uint32_t*>(source.Row(y)) + i * size.cx;
    auto* to = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface) +
                                           static_cast<size_t>(y) * cairo_image_surface_get_stride(surface));
    // Pixels with alpha are copied unchanged, so Cairo takes their colours as already
    // pre-multiplied.
    for (int x = 0; x < size.cx; ++x) to[x] = anyAlpha ? from[x] : from[x] | 0xFF000000u;
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

// A disabled picture made from the normal one: its luminance, lightened,
// at half its alpha (pre-multiplied throughout).
std::shared_ptr<void> ImageIconsGrey(cairo_surface_t* normal) {
  const int w = cairo_image_surface_get_width(normal), h = cairo_image_surface_get_height(normal);
  cairo_surface_t* grey = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_surface_flush(normal);
  cairo_surface_flush(grey);
  for (int y = 0; y < h; ++y) {
    const auto* from = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(normal) +
                                                         static_cast<size_t>(y) * cairo_image_surface_get_stride(normal));
    auto* to = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(grey) +
                                           static_cast<size_t>(y) * cairo_image_surface_get_stride(grey));
    for (int x = 0; x < w; ++x) {
      const uint32_t p = from[x], a = p >> 24;
      // The weights add up to 256, so the shift by 8 keeps the result within the alpha of a
      // pre-multiplied pixel.
      const uint32_t luma = (((p >> 16) & 0xFF) * 77 + ((p >> 8) & 0xFF) * 150 + (p & 0xFF) * 29) >> 8;
      // Lightened towards white by half, in pre-multiplied terms.
      const uint32_t light = (luma + a) / 2;
      // Halving both keeps the colour no greater than the alpha, as pre-multiplied pixels require.
      // Opaque black gives luma 0, light 127 and the pixel 0x7F3F3F3F; opaque white gives
      // 0x7F7F7F7F.
      const uint32_t half = a / 2, v = light / 2;
      to[x] = (half << 24) | (v << 16) | (v << 8) | v;
    }
  }
  cairo_surface_mark_dirty(grey);
  return ImageIconsHold(grey);
}

}  // namespace

BOOL CXTPImageManager::SetIcons(HBITMAP bitmap, const UINT* ids, int count, CSize size, XTPImageState imageState) {
  auto source = ObjectTable::Get().FindBitmap(bitmap);
  if (!source || !ids || count <= 0 || size.cx <= 0 || size.cy <= 0 || imageState < xtpImageNormal ||
      imageState > xtpImagePressed)
    return FALSE;
  std::lock_guard pixels(source->pixels);
  source->BeginPixels();
  // The product is taken in 64 bits so a huge count cannot wrap. Once it fits the bitmap's width,
  // the column offsets below fit as well.
  const bool fits = size.cy <= source->height && static_cast<long long>(size.cx) * count <= source->width;
  if (fits) {
    // Alpha is looked for over the whole strip, not per picture. One pixel with alpha anywhere
    // makes every picture keep its own, so a fully transparent picture beside it stays
    // transparent.
    bool anyAlpha = false;
    for (int y = 0; y < size.cy && !anyAlpha; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(source->Row(y));
      for (int x = 0; x < size.cx * count && !anyAlpha; ++x) anyAlpha = (row[x] >> 24) != 0;
    }
    for (int i = 0; i < count; ++i) {
      // An id of 0 skips its place in the strip without shifting the pictures after it.
      if (ids[i] == 0) continue;
      std::shared_ptr<void> picture = ImageIconsHold(ImageIconsCut(*source, i, size, anyAlpha));
      std::shared_ptr<Image> image;
      if (imageState == xtpImageNormal) {
        // Markup shows the last normal picture registered for the id.
        image = std::make_shared<Image>();
        image->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.cx, size.cy);
        cairo_t* cr = cairo_create(image->surface);
        // The source operator copies alpha as it is instead of blending it onto the new surface.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, static_cast<cairo_surface_t*>(picture.get()), 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
      }
      // Taken per id and only after the surfaces are ready, so drawing threads wait briefly. They
      // may see some ids of a strip updated before others.
      std::lock_guard guard(m_lock);
      if (image) m_images[ids[i]] = std::move(image);
      // The key is the width alone: a 16 x 24 picture registered after a 16 x 16 one goes into the
      // same icon and changes its size.
      auto& icon = m_icons[ids[i]][size.cx];
      if (!icon) {
        icon = std::make_unique<CXTPImageManagerIcon>(ids[i], size);
        // HasState and Picture lock through this pointer, so the manager must outlive its icons.
        icon->m_pLock = &m_lock;
      }
      icon->m_size = size;
      icon->m_pictures[imageState] = std::move(picture);
      // The cached grey picture may come from a normal one just replaced; dropping it makes
      // Picture build it again.
      icon->m_madeDisabled.reset();
    }
  }
  source->EndPixels(false);
  return fits;
}

BOOL CXTPImageManager::SetIcon(HBITMAP bitmap, UINT id, CSize size, XTPImageState imageState) {
  // If either dimension is missing, the whole bitmap becomes one picture.
  if (size.cx <= 0 || size.cy <= 0) {
    BITMAP info{};
    if (!GetObjectW(bitmap, sizeof(info), &info)) return FALSE;
    size = CSize(info.bmWidth, info.bmHeight);
  }
  return SetIcons(bitmap, &id, 1, size, imageState);
}

// The map is ordered by width. With 16, 24 and 32 registered, 20 gives 24, 48 gives 32, and 0 or
// less gives 16. The manager keeps ownership of the returned icon, and RemoveIcon ends its life.
CXTPImageManagerIcon* CXTPImageManager::GetImage(UINT id, int width) const {
  std::lock_guard guard(m_lock);
  const auto it = m_icons.find(id);
  if (it == m_icons.end() || it->second.empty()) return nullptr;
  const auto& sizes = it->second;
  if (width <= 0) return sizes.begin()->second.get();
  const auto wider = sizes.lower_bound(width);
  return wider != sizes.end() ? wider->second.get() : sizes.rbegin()->second.get();
}

std::vector<int> CXTPImageManager::GetIconWidths(UINT id) const {
  std::vector<int> widths;
  std::lock_guard guard(m_lock);
  // The widths come out in ascending order; an unknown id gives an empty list.
  if (const auto it = m_icons.find(id); it != m_icons.end())
    for (const auto& [width, icon] : it->second) widths.push_back(width);
  return widths;
}

void CXTPImageManager::RemoveIcon(UINT id) {
  // Declared before the guard, so these are destroyed after it: the surfaces are released once the
  // lock is free.
  std::shared_ptr<Image> image;
  std::map<int, std::unique_ptr<CXTPImageManagerIcon>> icons;
  std::lock_guard guard(m_lock);
  if (auto it = m_images.find(id); it != m_images.end()) {
    image = std::move(it->second);
    m_images.erase(it);
  }
  if (auto it = m_icons.find(id); it != m_icons.end()) {
    icons = std::move(it->second);
    m_icons.erase(it);
  }
}

// ---- CXTPImageManagerIcon

BOOL CXTPImageManagerIcon::HasState(XTPImageState state) const {
  std::unique_lock<std::mutex> guard;
  if (m_pLock) guard = std::unique_lock(*m_pLock);
  // Tells only of registered pictures; Picture can still supply a state for which this is false.
  return m_pictures.count(state) != 0;
}

std::shared_ptr<void> CXTPImageManagerIcon::Picture(XTPImageState state) {
  std::unique_lock<std::mutex> guard;
  if (m_pLock) guard = std::unique_lock(*m_pLock);
  // A registered picture comes first. Otherwise a disabled state gets the grey version, and other
  // states the normal picture.
  if (const auto it = m_pictures.find(state); it != m_pictures.end()) return it->second;
  const auto normal = m_pictures.find(xtpImageNormal);
  if (normal == m_pictures.end()) return nullptr;
  if (state != xtpImageDisabled) return normal->second;
  // Made on first need and cached under the lock, so it is built once for each normal picture.
  if (!m_madeDisabled) m_madeDisabled = ImageIconsGrey(static_cast<cairo_surface_t*>(normal->second.get()));
  return m_madeDisabled;
}

BOOL CXTPImageManagerIcon::Draw(HDC hdc, CPoint pt, CSize size, XTPImageState state) {
  // This reference keeps the surface alive while it is painted, even if SetIcons replaces it
  // meanwhile. Picture has released the manager's lock before the bitmap's is taken.
  const std::shared_ptr<void> kept = Picture(state);
  auto* picture = static_cast<cairo_surface_t*>(kept.get());
  auto target = ObjectTable::Get().TargetOf(hdc);
  if (!picture || !target) return FALSE;
  if (size.cx <= 0 || size.cy <= 0) size = m_size;
  const int w = cairo_image_surface_get_width(picture), h = cairo_image_surface_get_height(picture);
  Bitmap& dst = *target;
  std::lock_guard guard(dst.pixels);
  dst.BeginPixels();
  cairo_t* cr = cairo_create(dst.surface);
  // The clip is set before translating and scaling, so it is in the bitmap's own coordinates and
  // confines the paint to the requested rectangle.
  cairo_rectangle(cr, pt.x, pt.y, size.cx, size.cy);
  cairo_clip(cr);
  cairo_translate(cr, pt.x, pt.y);
  // Maps the picture onto the requested size: one 16 wide drawn 32 wide gets a factor of 2.
  cairo_scale(cr, static_cast<double>(size.cx) / w, static_cast<double>(size.cy) / h);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_source_surface(cr, picture, 0, 0);
  // A picture at its own size lands pixel for pixel.
  cairo_pattern_set_filter(cairo_get_source(cr),
                           size.cx == w && size.cy == h ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  // Read before the context is destroyed; Cairo keeps the first error, so one test covers all the
  // calls above.
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  dst.EndPixels(true);
  return ok;
}
