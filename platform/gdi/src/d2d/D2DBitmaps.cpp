// Direct2D bitmaps over Cairo image surfaces, and solid brushes.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "d2d/D2DObjects.h"

namespace plat::gdi::d2d {

// Keeps a bitmap's pixels in a Cairo image surface, lets callers change them by copying or
// mapping, and holds one resampled copy for repeated draws at the same size. ScaledCopy makes that
// copy on demand, box-shrinking large pictures first, and hands it out again while its key
// matches. CopyFromMemory and the Unmap of a write mapping drop it, as it would otherwise show the
// old pixels. A bitmap built on a SurfaceSource starts with a null surface of its own and gets no
// scaled copy.
BitmapObject::BitmapObject(std::shared_ptr<DeviceState> state, ID2D1Factory* factory, cairo_surface_t* surface,
                           const D2D1_BITMAP_PROPERTIES1& properties)
    : DeviceBound(std::move(state)), m_factory(factory), m_surface(surface), m_properties(properties) {
  if (m_properties.pixelFormat.format == DXGI_FORMAT_UNKNOWN)
    m_properties.pixelFormat.format = DXGI_FORMAT_B8G8R8A8_UNORM;
  if (m_properties.pixelFormat.alphaMode == D2D1_ALPHA_MODE_UNKNOWN)
    m_properties.pixelFormat.alphaMode = D2D1_ALPHA_MODE_PREMULTIPLIED;
  // One bad value resets both axes, so 120 by 0 becomes 96 by 96. GetSize divides by these, so
  // they must stay positive.
  if (m_properties.dpiX <= 0.0f || m_properties.dpiY <= 0.0f) m_properties.dpiX = m_properties.dpiY = 96.0f;
  // Copying the struct takes no reference on the context, so the pointer is not kept.
  m_properties.colorContext = nullptr;
}

BitmapObject::BitmapObject(std::shared_ptr<DeviceState> state, ID2D1Factory* factory,
                           std::shared_ptr<SurfaceSource> source, const D2D1_BITMAP_PROPERTIES1& properties)
    : BitmapObject(std::move(state), factory, static_cast<cairo_surface_t*>(nullptr), properties) {
  m_source = std::move(source);
}

BitmapObject::~BitmapObject() {
  DropScaledCopy();
  // The bitmap owns the surface it was constructed with: the caller's reference passed to it there
  // and ends here.
  if (m_surface) cairo_surface_destroy(m_surface);
}

namespace {
std::atomic<long> g_bitmapScaledCopies{0};

// The part of a 4-byte-a-pixel surface (x0..x1, y0..y1) shrunk by the whole
// factor, each pixel the mean of its factor x factor block (of what lies
// inside at the part's right and bottom edges). Means of premultiplied
// pixels stay premultiplied. Null when no surface can be made.
cairo_surface_t* BitmapBoxShrunk(cairo_surface_t* source, int x0, int y0, int x1, int y1, int factor) {
  // Rounded up so that a partial block still gets a pixel: 10 columns at factor 4 give 3, the last
  // the mean of 2 columns.
  const int width = (x1 - x0 + factor - 1) / factor, height = (y1 - y0 + factor - 1) / factor;
  cairo_surface_t* shrunk = cairo_image_surface_create(cairo_image_surface_get_format(source), width, height);
  if (cairo_surface_status(shrunk) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(shrunk);
    return nullptr;
  }
  // Pending drawing must reach memory before the bytes are read directly.
  cairo_surface_flush(source);
  const BYTE* from = cairo_image_surface_get_data(source);
  const int fromStride = cairo_image_surface_get_stride(source);
  BYTE* to = cairo_image_surface_get_data(shrunk);
  const int toStride = cairo_image_surface_get_stride(shrunk);
  // One output row of running sums, four channels a pixel, cleared for each row of blocks.
  std::vector<UINT32> sums(size_t(width) * 4);
  for (int row = 0; row < height; ++row) {
    std::fill(sums.begin(), sums.end(), 0u);
    const int top = y0 + row * factor, bottom = std::min(y1, top + factor);
    for (int y = top; y < bottom; ++y) {
      const BYTE* line = from + size_t(y) * fromStride + size_t(x0) * 4;
      const int count = x1 - x0;
      for (int x = 0, column = 0; x < count; x += factor, ++column) {
        UINT32* sum = sums.data() + size_t(column) * 4;
        const int end = std::min(count, x + factor);
        for (int k = x; k < end; ++k) {
          sum[0] += line[k * 4];
          sum[1] += line[k * 4 + 1];
          sum[2] += line[k * 4 + 2];
          sum[3] += line[k * 4 + 3];
        }
      }
    }
    BYTE* out = to + size_t(row) * toStride;
    const UINT32 rows = UINT32(bottom - top);
    for (int column = 0; column < width; ++column) {
      // The last block may be narrower: with 10 columns and factor 4, column 2 covers min(10, 12)
      // - 8 = 2.
      const UINT32 columns = UINT32(std::min(x1 - x0, (column + 1) * factor) - column * factor);
      const UINT32 count = rows * columns;
      // Adding half the count rounds to nearest: a sum of 7 over 4 pixels gives (7 + 2) / 4 = 2,
      // not 1.
      for (int c = 0; c < 4; ++c) out[column * 4 + c] = BYTE((sums[size_t(column) * 4 + c] + count / 2) / count);
    }
  }
  cairo_surface_mark_dirty(shrunk);
  return shrunk;
}
}  // namespace

long ScaledCopiesMade() { return g_bitmapScaledCopies.load(); }

void BitmapObject::DropScaledCopy() {
  if (m_scaled) cairo_surface_destroy(m_scaled);
  m_scaled = nullptr;
  m_scaledKey = {};
}

// The surface returned stays the bitmap's own: a call with another key, or a change of pixels,
// destroys it, so a caller must not destroy it or keep it without its own reference.
cairo_surface_t* BitmapObject::ScaledCopy(const D2D1_RECT_F& pixelSource, int width, int height,
                                          cairo_filter_t filter) {
  // A render target's pixels can change by drawing, which would leave a kept copy stale.
  if (m_source || !m_surface || (m_properties.bitmapOptions & D2D1_BITMAP_OPTIONS_TARGET)) return nullptr;
  if (width <= 0 || height <= 0 || UINT32(width) > kMaximumBitmapSize || UINT32(height) > kMaximumBitmapSize)
    return nullptr;
  const ScaledCopyKey key{pixelSource.left, pixelSource.top, pixelSource.right, pixelSource.bottom,
                          width, height, filter};
  // Only one copy is held, so alternating between two sizes or source rectangles remakes it each
  // time.
  if (m_scaled && key == m_scaledKey) return m_scaled;
  DropScaledCopy();
  cairo_surface_t* scaled = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(scaled) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(scaled);
    return nullptr;
  }
  // A picture many times the copy's size is first shrunk by whole blocks
  // to at most twice it: the filter's cost grows with the shrink (a camera's
  // picture filtered straight to a pane's size took half a second), the
  // blocks' means cost one read of the pixels.
  D2D1_RECT_F from = pixelSource;
  cairo_surface_t* source = m_surface;
  cairo_surface_t* shrunk = nullptr;
  // The axis that shrinks less decides, rounded down, so both stay at least twice the copy's size:
  // 4000 x 3000 to 400 x 400 gives min(10, 7.5) / 2, so 3, and the filter starts from 1334 x 1000.
  const int factor = int(std::min((from.right - from.left) / width, (from.bottom - from.top) / height) / 2);
  const cairo_format_t format = cairo_image_surface_get_format(m_surface);
  // Factor 1 would shrink nothing, and the block means read four bytes a pixel, which these two
  // formats have.
  if (factor >= 2 && (format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24)) {
    const int surfaceWidth = cairo_image_surface_get_width(m_surface);
    const int surfaceHeight = cairo_image_surface_get_height(m_surface);
    // Rounded outwards to take in partly covered edge pixels, then held inside the surface.
    const int x0 = std::clamp(int(std::floor(from.left)), 0, surfaceWidth);
    const int y0 = std::clamp(int(std::floor(from.top)), 0, surfaceHeight);
    const int x1 = std::clamp(int(std::ceil(from.right)), x0, surfaceWidth);
    const int y1 = std::clamp(int(std::ceil(from.bottom)), y0, surfaceHeight);
    // If no shrunk surface can be made, source and from stay as they were and the filter reads the
    // full picture.
    if (x1 > x0 && y1 > y0) shrunk = BitmapBoxShrunk(m_surface, x0, y0, x1, y1, factor);
    if (shrunk) {
      source = shrunk;
      // The same rectangle in the shrunk picture's pixels: left 10.5 with x0 10 and factor 4
      // becomes 0.125.
      from = {(from.left - x0) / factor, (from.top - y0) / factor, (from.right - x0) / factor,
              (from.bottom - y0) / factor};
    }
  }
  cairo_t* cr = cairo_create(scaled);
  // Cairo applies the later translate to points first: for a source from 100 to 300 and width 50,
  // x = 300 moves to 200, then scales by 0.25 to 50.
  cairo_scale(cr, width / double(from.right - from.left), height / double(from.bottom - from.top));
  cairo_translate(cr, -from.left, -from.top);
  cairo_set_source_surface(cr, source, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), filter);
  // Samples beyond the edge repeat the edge pixels, so the borders do not fade to transparent.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  if (shrunk) cairo_surface_destroy(shrunk);
  cairo_surface_flush(scaled);
  m_scaled = scaled;
  m_scaledKey = key;
  g_bitmapScaledCopies.fetch_add(1);
  return m_scaled;
}

void BitmapObject::GetFactory(ID2D1Factory** factory) { HandOutFactory(m_factory, factory); }

D2D1_SIZE_U BitmapObject::GetPixelSize() {
  if (!Surface()) return {0, 0};
  return {UINT32(cairo_image_surface_get_width(Surface())), UINT32(cairo_image_surface_get_height(Surface()))};
}

D2D1_SIZE_F BitmapObject::GetSize() {
  const D2D1_SIZE_U pixels = GetPixelSize();
  // Size in units of 1/96 inch: 192 pixels at 144 dpi are 128.
  return {FLOAT(pixels.width * 96.0 / m_properties.dpiX), FLOAT(pixels.height * 96.0 / m_properties.dpiY)};
}

void BitmapObject::GetDpi(FLOAT* dpiX, FLOAT* dpiY) {
  if (dpiX) *dpiX = m_properties.dpiX;
  if (dpiY) *dpiY = m_properties.dpiY;
}

HRESULT BitmapObject::CopyFromMemory(const D2D1_RECT_U* dstRect, const void* srcData, UINT32 pitch) {
  if (Lost()) return D2DERR_RECREATE_TARGET;
  if (!srcData) return E_INVALIDARG;
  const D2D1_SIZE_U size = GetPixelSize();
  const D2D1_RECT_U rect = dstRect ? *dstRect : D2D1_RECT_U{0, 0, size.width, size.height};
  // Reversed edges are refused first, so the unsigned width cannot wrap. Right and bottom are
  // exclusive; an empty rectangle passes and copies nothing.
  if (rect.left > rect.right || rect.top > rect.bottom || rect.right > size.width || rect.bottom > size.height ||
      pitch < (rect.right - rect.left) * 4)
    return E_INVALIDARG;
  cairo_surface_flush(Surface());
  BYTE* bits = cairo_image_surface_get_data(Surface());
  const int stride = cairo_image_surface_get_stride(Surface());
  const auto* from = static_cast<const BYTE*>(srcData);
  // The source's first row belongs to rect.top, not to the bitmap's row 0.
  for (UINT32 y = rect.top; y < rect.bottom; ++y)
    std::memcpy(bits + size_t(y) * stride + size_t(rect.left) * 4, from + size_t(y - rect.top) * pitch,
                size_t(rect.right - rect.left) * 4);
  cairo_surface_mark_dirty(Surface());
  DropScaledCopy();
  return S_OK;
}

HRESULT BitmapObject::Map(D2D1_MAP_OPTIONS options, D2D1_MAPPED_RECT* mappedRect) {
  // Cleared before the other checks, so a failed call leaves null bits and pitch 0.
  if (!mappedRect) return E_INVALIDARG;
  *mappedRect = {};
  if (Lost()) return D2DERR_RECREATE_TARGET;
  if (!(m_properties.bitmapOptions & D2D1_BITMAP_OPTIONS_CPU_READ) || options == D2D1_MAP_OPTIONS_NONE)
    return E_INVALIDARG;
  if (m_mapped) return D2DERR_WRONG_STATE;
  cairo_surface_flush(Surface());
  mappedRect->pitch = UINT32(cairo_image_surface_get_stride(Surface()));
  // This points into the surface itself, so writes land in the bitmap at once, with rows pitch
  // bytes apart.
  mappedRect->bits = cairo_image_surface_get_data(Surface());
  m_mapped = true;
  m_mappedForWrite = (options & D2D1_MAP_OPTIONS_WRITE) != 0;
  return S_OK;
}

HRESULT BitmapObject::Unmap() {
  if (!m_mapped) return D2DERR_WRONG_STATE;
  m_mapped = false;
  cairo_surface_mark_dirty(Surface());
  // A read-only mapping keeps the scaled copy, its pixels being unchanged.
  if (m_mappedForWrite) DropScaledCopy();
  m_mappedForWrite = false;
  // A lost device is reported only after the mapping has ended, so the bitmap does not stay
  // mapped.
  return Lost() ? D2DERR_RECREATE_TARGET : S_OK;
}

void SolidBrushObject::GetFactory(ID2D1Factory** factory) { HandOutFactory(m_factory, factory); }

}  // namespace plat::gdi::d2d
