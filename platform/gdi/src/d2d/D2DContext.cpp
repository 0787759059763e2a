// Direct2D device contexts: bitmaps made from memory and from imaging
// sources, brushes, and drawing into the target bitmap with Cairo.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "d2d/D2DObjects.h"
#include "imgsdk/Wincodec.h"

namespace plat::gdi::d2d {

namespace {

// Maps the caller's sampling mode to a Cairo filter. Both cubic modes share Cairo's best filter,
// and modes without a case of their own get the middle one. DrawScaledCopy also relies on this
// mapping, since a nearest-neighbour result there means the cached copy must not be used.
cairo_filter_t ContextFilter(D2D1_INTERPOLATION_MODE mode) {
  switch (mode) {
    case D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR: return CAIRO_FILTER_NEAREST;
    case D2D1_INTERPOLATION_MODE_LINEAR: return CAIRO_FILTER_BILINEAR;
    case D2D1_INTERPOLATION_MODE_CUBIC:
    case D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC: return CAIRO_FILTER_BEST;
    default: return CAIRO_FILTER_GOOD;
  }
}

// An ARGB32 surface of the size, or the reason there is none. Cleared to
// transparent black, unless the caller writes every pixel itself: then its
// memory is taken as it comes (a 24-megapixel picture's clearing is a pass
// over 96 MB the writer repeats at once).
HRESULT ContextNewSurface(D2D1_SIZE_U size, cairo_surface_t** out, bool cleared = true) {
  *out = nullptr;
  // The limit itself is allowed on either side; one pixel more is refused. The check stands before
  // the casts to int below, so those work on bounded values.
  if (size.width > kMaximumBitmapSize || size.height > kMaximumBitmapSize) return D2DERR_MAX_TEXTURE_SIZE_EXCEEDED;
  cairo_surface_t* surface = nullptr;
  // A size with a zero side goes this way even when no clearing is wanted, so the malloc path
  // below works with at least one row and one column.
  if (cleared || size.width == 0 || size.height == 0) {
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(size.width), int(size.height));
  } else {
    // Cairo identifies user data by the address of its key, so the key has to be static; its
    // contents do not matter.
    static const cairo_user_data_key_t kOwnPixels{};
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, int(size.width));
    // The stride is Cairo's own choice for the width, and negative when the width cannot be
    // represented. The size_t cast keeps the product from being computed in int.
    auto* pixels = stride > 0 ? static_cast<unsigned char*>(std::malloc(size_t(stride) * size.height)) : nullptr;
    if (!pixels) return E_OUTOFMEMORY;
    surface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, int(size.width), int(size.height), stride);
    // Once the user data is attached, the pixels belong to the surface and std::free runs when its
    // last reference goes. Until then both must be released by hand: the surface first, because it
    // still refers to the memory, then the block, which no callback will free.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface, &kOwnPixels, pixels, std::free) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      std::free(pixels);
      return E_OUTOFMEMORY;
    }
  }
  // Cairo reports a failed creation with a surface in an error state, not with a null pointer, so
  // the status has to be asked for. On this path the caller's pointer stays null.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return E_OUTOFMEMORY;
  }
  *out = surface;
  return S_OK;
}

// Accepts BGRA or an unspecified format, and refuses straight alpha: Cairo's ARGB32 pixels are
// premultiplied, so straight values would be blended with the wrong colours.
bool ContextPropertiesValid(const D2D1_BITMAP_PROPERTIES1& properties) {
  const D2D1_PIXEL_FORMAT& format = properties.pixelFormat;
  if (format.format != DXGI_FORMAT_UNKNOWN && format.format != DXGI_FORMAT_B8G8R8A8_UNORM) return false;
  return format.alphaMode != D2D1_ALPHA_MODE_STRAIGHT;
}

// The six values go across in the same order because both sides compute x' = _11*x + _21*y + _31
// and y' = _12*x + _22*y + _32. Swapping _12 and _21 would turn rotations the other way.
void ContextMatrix(const D2D1_MATRIX_3X2_F& m, cairo_matrix_t* out) {
  cairo_matrix_init(out, m._11, m._12, m._21, m._22, m._31, m._32);
}

// Creates device resources and draws into the target bitmap. SetTarget chooses the bitmap,
// BeginDraw opens a Cairo context on its surface, the drawing calls use that context, and EndDraw
// closes it. Drawing calls return nothing: the first failure is kept in m_error and comes out of
// EndDraw. Bitmaps and brushes have to share this object's DeviceState, which is also how the loss
// of the device is noticed.
class ContextObject final : public ID2D1DeviceContext, public DeviceBound {
 public:
  ContextObject(std::shared_ptr<DeviceState> state, ID2D1Device* device, ID2D1Factory* factory)
      : DeviceBound(std::move(state)), m_device(device), m_factory(factory) {}
  // Covers a context released between BeginDraw and EndDraw, when the Cairo context is still open.
  ~ContextObject() override {
    if (m_cairo) cairo_destroy(m_cairo);
  }
  const void* LastDrawn() const { return m_lastDrawn.load(); }

  void GetFactory(ID2D1Factory** factory) override { HandOutFactory(m_factory, factory); }
  void GetDevice(ID2D1Device** device) override {
    if (!device) return;
    *device = m_device.GetInterfacePtr();
    if (*device) (*device)->AddRef();
  }
  HRESULT CreateSolidColorBrush(const D2D1_COLOR_F* color, const D2D1_BRUSH_PROPERTIES* properties,
                                ID2D1SolidColorBrush** brush) override;
  HRESULT CreateBitmap(D2D1_SIZE_U size, const void* data, UINT32 pitch, const D2D1_BITMAP_PROPERTIES1* properties,
                       ID2D1Bitmap1** bitmap) override;
  HRESULT CreateBitmapFromWicBitmap(IWICBitmapSource* source, const D2D1_BITMAP_PROPERTIES1* properties,
                                    ID2D1Bitmap1** bitmap) override;
  HRESULT CreateBitmapFromWicBitmap(IWICBitmapSource* source, const D2D1_BITMAP_PROPERTIES* properties,
                                    ID2D1Bitmap** bitmap) override {
    if (!bitmap) return E_INVALIDARG;
    *bitmap = nullptr;
    D2D1_BITMAP_PROPERTIES1 chosen = D2D1::BitmapProperties1();
    // The older properties carry no options, so a bitmap made through this overload has none and
    // SetTarget will not accept it.
    if (properties) chosen = D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_NONE, properties->pixelFormat, properties->dpiX,
                                                     properties->dpiY);
    ID2D1Bitmap1* made = nullptr;
    // The other overload nulls its output before it does any work, so a failure leaves null here
    // too.
    const HRESULT hr = CreateBitmapFromWicBitmap(source, &chosen, &made);
    *bitmap = made;
    return hr;
  }
  HRESULT CreateBitmapFromDxgiSurface(IDXGISurface* surface, const D2D1_BITMAP_PROPERTIES1* properties,
                                      ID2D1Bitmap1** bitmap) override;
  HRESULT CreateEffect(REFCLSID effectId, ID2D1Effect** effect) override {
    if (!effect) return E_INVALIDARG;
    *effect = nullptr;
    // Loss is checked before the effect id, so a lost device gives the recreate error even for an
    // unknown effect.
    if (Lost()) return D2DERR_RECREATE_TARGET;
    if (!(effectId == CLSID_D2D1Saturation)) return E_INVALIDARG;
    return MakeSaturationEffect(State(), effect);
  }
  void DrawImage(ID2D1Image* image, const D2D1_POINT_2F* offset, const D2D1_RECT_F* imageRect,
                 D2D1_INTERPOLATION_MODE mode, D2D1_COMPOSITE_MODE composite) override;
  void SetTarget(ID2D1Image* image) override;
  void GetTarget(ID2D1Image** image) override {
    if (!image) return;
    *image = m_target.GetInterfacePtr();
    if (*image) (*image)->AddRef();
  }
  void BeginDraw() override;
  HRESULT EndDraw(D2D1_TAG*, D2D1_TAG*) override;
  // A null matrix leaves the current one in place. The value is read at each drawing call, so a
  // change applies from the next call on, and BeginDraw does not reset it.
  void SetTransform(const D2D1_MATRIX_3X2_F* transform) override {
    if (transform) m_transform = *transform;
  }
  void GetTransform(D2D1_MATRIX_3X2_F* transform) override {
    if (transform) *transform = m_transform;
  }
  void Clear(const D2D1_COLOR_F* color) override;
  void FillRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush) override;
  void DrawRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush, FLOAT strokeWidth, ID2D1StrokeStyle*) override;
  void DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F* destination, FLOAT opacity, D2D1_INTERPOLATION_MODE mode,
                  const D2D1_RECT_F* source) override;
  // The render target's modes are the first two of the context's.
  void DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F* destination, FLOAT opacity,
                  D2D1_BITMAP_INTERPOLATION_MODE mode, const D2D1_RECT_F* source) override {
    DrawBitmap(bitmap, destination, opacity, D2D1_INTERPOLATION_MODE(mode), source);
  }
  // A bitmap's paint: clipped to its destination, placed at its corner
  // under the context's transform; then painted and noted as drawn.
  void BeginBitmapPaint(const D2D1_RECT_F& to);
  void EndBitmapPaint(BitmapObject* own, FLOAT opacity);
  // Draws a large picture shrunk through the bitmap's kept copy at the
  // destination's size; false where the plain path must draw it.
  bool DrawScaledCopy(BitmapObject* own, const D2D1_RECT_F& from, const D2D1_RECT_F& to, FLOAT dpiX, FLOAT dpiY,
                      FLOAT opacity, D2D1_INTERPOLATION_MODE mode);
  void DrawText(const WCHAR* string, UINT32 length, IDWriteTextFormat* format, const D2D1_RECT_F* rect,
                ID2D1Brush* brush, D2D1_DRAW_TEXT_OPTIONS, DWRITE_MEASURING_MODE) override {
    if (!CanDraw()) return;
    if (!string || !format || !rect) return Fail(E_INVALIDARG);
    // The lambda runs only if the brush is accepted. With a foreign or null brush no text is
    // drawn, and the error waits for EndDraw.
    DrawUnderTransform(brush, [&] { DrawFormattedText(m_cairo, string, length, format, *rect); });
  }
  void DrawTextLayout(D2D1_POINT_2F origin, IDWriteTextLayout* layout, ID2D1Brush* brush,
                      D2D1_DRAW_TEXT_OPTIONS) override {
    if (!CanDraw()) return;
    if (!layout) return Fail(E_INVALIDARG);
    DrawUnderTransform(brush, [&] { DrawLaidOutText(m_cairo, origin, layout); });
  }
  D2D1_SIZE_F GetSize() override {
    return m_target ? m_target->GetSize() : D2D1_SIZE_F{0.0f, 0.0f};
  }
  D2D1_SIZE_U GetPixelSize() override { return m_target ? m_target->GetPixelSize() : D2D1_SIZE_U{0, 0}; }
  UINT32 GetMaximumBitmapSize() override { return kMaximumBitmapSize; }

 private:
  // Whether a drawing call may draw now; keeps the first reason it may not.
  bool CanDraw();
  // Later failures do not replace the first, since they are often only its consequences.
  void Fail(HRESULT hr) {
    if (SUCCEEDED(m_error)) m_error = hr;
  }
  // The brush's colour as Cairo's source; false for a brush of another device.
  bool UseBrush(ID2D1Brush* brush);
  // Draws with the brush under the transform.
  template <typename Draw>
  void DrawUnderTransform(ID2D1Brush* brush, Draw&& draw) {
    // The save and restore pair keeps the matrix and the brush colour from leaking into the next
    // call. cairo_set_matrix replaces the matrix instead of multiplying it, so each call starts
    // from m_transform alone.
    cairo_save(m_cairo);
    cairo_matrix_t matrix;
    ContextMatrix(m_transform, &matrix);
    cairo_set_matrix(m_cairo, &matrix);
    if (UseBrush(brush)) draw();
    cairo_restore(m_cairo);
  }
  HRESULT NewBitmap(cairo_surface_t* surface, const D2D1_BITMAP_PROPERTIES1* properties, ID2D1Bitmap1** bitmap);

  _com_ptr_t<ID2D1Device> m_device;
  _com_ptr_t<ID2D1Factory> m_factory;
  // Set only by SetTarget, which stores nothing but BitmapObject instances; BeginDraw's
  // static_cast depends on that.
  _com_ptr_t<ID2D1Bitmap1> m_target;
  cairo_t* m_cairo = nullptr;  // while drawing
  // True from BeginDraw to EndDraw, even when no Cairo context could be opened. Test m_cairo as
  // well before drawing, as CanDraw does.
  bool m_drawing = false;
  HRESULT m_error = S_OK;
  D2D1_MATRIX_3X2_F m_transform = D2D1::IdentityMatrix();
  // The pixel address of the last bitmap painted, kept as an identity and not as a reference: it
  // does not keep the memory alive, so compare it but do not read through it. Effect output drawn
  // by DrawImage does not change it.
  std::atomic<const void*> m_lastDrawn{nullptr};
};

HRESULT ContextObject::CreateSolidColorBrush(const D2D1_COLOR_F* color, const D2D1_BRUSH_PROPERTIES* properties,
                                             ID2D1SolidColorBrush** brush) {
  if (!brush || !color) return E_INVALIDARG;
  *brush = nullptr;
  if (Lost()) return D2DERR_RECREATE_TARGET;
  // Without properties the brush is fully opaque. The opacity stays apart from the colour's alpha
  // until UseBrush multiplies the two.
  auto* object = new SolidBrushObject(State(), m_factory, *color, properties ? properties->opacity : 1.0f);
  object->AddRef();
  *brush = object;
  return S_OK;
}

// Wraps a finished surface in a bitmap object. The caller's surface reference goes with it:
// neither this method nor its callers destroy the surface afterwards. Null properties mean the
// defaults.
HRESULT ContextObject::NewBitmap(cairo_surface_t* surface, const D2D1_BITMAP_PROPERTIES1* properties,
                                 ID2D1Bitmap1** bitmap) {
  const D2D1_BITMAP_PROPERTIES1 chosen = properties ? *properties : D2D1::BitmapProperties1();
  auto* object = new BitmapObject(State(), m_factory, surface, chosen);
  object->AddRef();
  *bitmap = object;
  return S_OK;
}

// Makes a bitmap from caller memory, or a transparent black one when data is null. The arguments
// are checked before the surface exists, so those early returns have nothing to release.
HRESULT ContextObject::CreateBitmap(D2D1_SIZE_U size, const void* data, UINT32 pitch,
                                    const D2D1_BITMAP_PROPERTIES1* properties, ID2D1Bitmap1** bitmap) {
  if (!bitmap) return E_INVALIDARG;
  *bitmap = nullptr;
  if (Lost()) return D2DERR_RECREATE_TARGET;
  if (properties && !ContextPropertiesValid(*properties)) return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
  // A row needs four bytes for each pixel: a width of 3 needs a pitch of at least 12. Without data
  // the pitch is ignored.
  if (data && pitch < size.width * 4) return E_INVALIDARG;
  cairo_surface_t* surface = nullptr;
  const HRESULT hr = ContextNewSurface(size, &surface);
  if (FAILED(hr)) return hr;
  if (data) {
    BYTE* bits = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Copied row by row because the caller's pitch and Cairo's stride may differ; padding at the
    // end of the caller's rows is left behind.
    for (UINT32 y = 0; y < size.height; ++y)
      std::memcpy(bits + size_t(y) * stride, static_cast<const BYTE*>(data) + size_t(y) * pitch, size.width * 4);
    // The pixels were written behind Cairo's back; this makes it drop anything it holds about
    // their earlier contents.
    cairo_surface_mark_dirty(surface);
  }
  return NewBitmap(surface, properties, bitmap);
}

// Lets an imaging source write straight into a new surface. Only premultiplied BGRA and BGR with
// an unused fourth byte are taken, as both match the surface's layout; other formats have to be
// converted by the caller first.
HRESULT ContextObject::CreateBitmapFromWicBitmap(IWICBitmapSource* source, const D2D1_BITMAP_PROPERTIES1* properties,
                                                 ID2D1Bitmap1** bitmap) {
  if (!bitmap) return E_INVALIDARG;
  *bitmap = nullptr;
  if (!source) return E_INVALIDARG;
  if (Lost()) return D2DERR_RECREATE_TARGET;
  if (properties && !ContextPropertiesValid(*properties)) return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
  WICPixelFormatGUID format{};
  HRESULT hr = source->GetPixelFormat(&format);
  if (FAILED(hr)) return hr;
  const bool opaque = format == GUID_WICPixelFormat32bppBGR;
  if (!opaque && !(format == GUID_WICPixelFormat32bppPBGRA)) return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
  UINT width = 0, height = 0;
  hr = source->GetSize(&width, &height);
  if (FAILED(hr)) return hr;
  cairo_surface_t* surface = nullptr;
  // The source writes every pixel of the surface itself: the layouts are one.
  hr = ContextNewSurface({width, height}, &surface, false);
  if (FAILED(hr)) return hr;
  const UINT stride = UINT(cairo_image_surface_get_stride(surface));
  BYTE* bits = cairo_image_surface_get_data(surface);
  // An empty picture has no pixels to fetch, so the source is not called and the bitmap is simply
  // empty.
  hr = width && height ? source->CopyPixels(nullptr, stride, stride * height, bits) : S_OK;
  if (FAILED(hr)) {
    // The bitmap object does not exist yet, so the surface has to be released here, and again on
    // the lost-device path below.
    cairo_surface_destroy(surface);
    return hr;
  }
  // The fourth byte of 32bppBGR has no defined value, but Cairo reads it as alpha. Setting it to
  // 255 makes each pixel opaque; otherwise the picture could turn out partly or wholly
  // transparent.
  if (opaque)
    for (UINT y = 0; y < height; ++y)
      for (UINT x = 0; x < width; ++x) bits[size_t(y) * stride + x * 4 + 3] = 255;
  cairo_surface_mark_dirty(surface);
  // A device lost while the source decoded makes nothing.
  if (Lost()) {
    cairo_surface_destroy(surface);
    return D2DERR_RECREATE_TARGET;
  }
  return NewBitmap(surface, properties, bitmap);
}

// Makes a bitmap over a swap chain surface without copying pixels. The object gets a SurfaceSource
// instead of a fixed Cairo surface, so users must ask for Surface() when they need it and be ready
// for null.
HRESULT ContextObject::CreateBitmapFromDxgiSurface(IDXGISurface* surface, const D2D1_BITMAP_PROPERTIES1* properties,
                                                   ID2D1Bitmap1** bitmap) {
  if (!bitmap) return E_INVALIDARG;
  *bitmap = nullptr;
  if (!surface) return E_INVALIDARG;
  if (Lost()) return D2DERR_RECREATE_TARGET;
  if (properties && !ContextPropertiesValid(*properties)) return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
  std::shared_ptr<SurfaceSource> source = SwapChainSurfaceSource(surface, State().get());
  // No source means the surface is not one that this device's swap chains can supply.
  if (!source) return D2DERR_WRONG_RESOURCE_DOMAIN;
  const D2D1_BITMAP_PROPERTIES1 chosen = properties ? *properties : D2D1::BitmapProperties1();
  auto* object = new BitmapObject(State(), m_factory, std::move(source), chosen);
  object->AddRef();
  *bitmap = object;
  return S_OK;
}

// Null clears the target. Another image must be a bitmap of this device made with the target
// option; otherwise the previous target stays. The target cannot change while drawing, because
// m_cairo is tied to the old surface.
void ContextObject::SetTarget(ID2D1Image* image) {
  if (m_drawing) return Fail(D2DERR_WRONG_STATE);
  if (!image) {
    m_target = nullptr;
    return;
  }
  auto* bitmap = dynamic_cast<BitmapObject*>(image);
  if (!bitmap || bitmap->State() != State() || !(bitmap->GetOptions() & D2D1_BITMAP_OPTIONS_TARGET))
    return Fail(D2DERR_WRONG_RESOURCE_DOMAIN);
  m_target = static_cast<ID2D1Bitmap1*>(bitmap);
}

void ContextObject::BeginDraw() {
  if (m_drawing) return Fail(D2DERR_WRONG_STATE);
  // Set before the checks below, so that a BeginDraw that opens nothing is still paired with an
  // EndDraw, which reports the reason.
  m_drawing = true;
  m_error = S_OK;
  // Neither case is recorded here: EndDraw tests for both itself. Until then m_cairo stays null
  // and drawing calls do nothing.
  if (Lost() || !m_target) return;
  cairo_surface_t* surface = static_cast<BitmapObject*>(m_target.GetInterfacePtr())->Surface();
  if (!surface) return Fail(D2DERR_RECREATE_TARGET);
  m_cairo = cairo_create(surface);
}

HRESULT ContextObject::EndDraw(D2D1_TAG*, D2D1_TAG*) {
  if (!m_drawing) return D2DERR_WRONG_STATE;
  m_drawing = false;
  if (m_cairo) {
    // Pushes pending drawing into the surface's memory before anything else reads those pixels.
    cairo_surface_flush(cairo_get_target(m_cairo));
    cairo_destroy(m_cairo);
    m_cairo = nullptr;
  }
  // Loss outranks any recorded error, because the caller must rebuild its resources whatever else
  // went wrong. A missing target comes next, and only if no earlier error was kept.
  if (Lost()) return D2DERR_RECREATE_TARGET;
  if (!m_target && SUCCEEDED(m_error)) return D2DERR_NOT_INITIALIZED;
  // Returns the kept error and clears it in one step, so it is reported once.
  return std::exchange(m_error, S_OK);
}

bool ContextObject::CanDraw() {
  if (!m_drawing) {
    Fail(D2DERR_WRONG_STATE);
    return false;
  }
  if (Lost()) {
    Fail(D2DERR_RECREATE_TARGET);
    return false;
  }
  // Null here means that BeginDraw found no target or surface. That call or EndDraw accounts for
  // it, so no error is added.
  return m_cairo != nullptr;
}

// A null brush fails the cast and is treated like a brush of another device.
bool ContextObject::UseBrush(ID2D1Brush* brush) {
  auto* solid = dynamic_cast<SolidBrushObject*>(brush);
  if (!solid || solid->State() != State()) {
    Fail(D2DERR_WRONG_RESOURCE_DOMAIN);
    return false;
  }
  const D2D1_COLOR_F c = solid->GetColor();
  // Alpha and opacity multiply: 0.5 and 0.5 give 0.25. Cairo takes the colour unpremultiplied and
  // does the premultiplying itself.
  cairo_set_source_rgba(m_cairo, c.r, c.g, c.b, double(c.a) * solid->GetOpacity());
  return true;
}

void ContextObject::Clear(const D2D1_COLOR_F* color) {
  if (!CanDraw()) return;
  cairo_save(m_cairo);
  cairo_identity_matrix(m_cairo);
  // Replaces the pixels instead of blending over them. With the default operator, clearing to
  // transparent would change nothing.
  cairo_set_operator(m_cairo, CAIRO_OPERATOR_SOURCE);
  if (color)
    cairo_set_source_rgba(m_cairo, color->r, color->g, color->b, color->a);
  else
    cairo_set_source_rgba(m_cairo, 0, 0, 0, 0);
  cairo_paint(m_cairo);
  cairo_restore(m_cairo);
}

void ContextObject::FillRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush) {
  // A null rectangle draws nothing and records no error, unlike a null argument to DrawText.
  if (!CanDraw() || !rect) return;
  cairo_save(m_cairo);
  cairo_matrix_t matrix;
  ContextMatrix(m_transform, &matrix);
  cairo_set_matrix(m_cairo, &matrix);
  if (UseBrush(brush)) {
    cairo_rectangle(m_cairo, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    cairo_fill(m_cairo);
  }
  cairo_restore(m_cairo);
}

void ContextObject::DrawRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush, FLOAT strokeWidth, ID2D1StrokeStyle*) {
  if (!CanDraw() || !rect) return;
  cairo_save(m_cairo);
  cairo_matrix_t matrix;
  ContextMatrix(m_transform, &matrix);
  cairo_set_matrix(m_cairo, &matrix);
  if (UseBrush(brush)) {
    // The width is in the transform's units and centred on the edge: under a scale of 1.5, a width
    // of 2 covers 3 device pixels, half on each side. The stroke style is ignored.
    cairo_set_line_width(m_cairo, strokeWidth);
    cairo_rectangle(m_cairo, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    cairo_stroke(m_cairo);
  }
  cairo_restore(m_cairo);
}

// Draws part of a bitmap into a rectangle. A missing source or destination means the bitmap's
// whole size placed at the origin. Large shrinks go to DrawScaledCopy; what it declines is sampled
// directly from the full surface.
void ContextObject::DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F* destination, FLOAT opacity,
                               D2D1_INTERPOLATION_MODE mode, const D2D1_RECT_F* source) {
  if (!CanDraw()) return;
  auto* own = dynamic_cast<BitmapObject*>(bitmap);
  // A bitmap of another device is not this device's memory.
  if (!own || own->State() != State()) return Fail(D2DERR_WRONG_RESOURCE_DOMAIN);
  if (own->GetOptions() & D2D1_BITMAP_OPTIONS_CANNOT_DRAW) return Fail(D2DERR_BITMAP_CANNOT_DRAW);
  // A bitmap over a swap chain surface may have no surface to give; the caller is then told to
  // recreate its resources.
  if (!own->Surface()) return Fail(D2DERR_RECREATE_TARGET);
  const D2D1_SIZE_F size = own->GetSize();
  const D2D1_RECT_F from = source ? *source : D2D1_RECT_F{0, 0, size.width, size.height};
  const D2D1_RECT_F to = destination ? *destination : D2D1_RECT_F{0, 0, size.width, size.height};
  const double fromWidth = from.right - from.left, fromHeight = from.bottom - from.top;
  // Empty or reversed rectangles draw nothing. This also keeps the scale factors below from
  // dividing by zero.
  if (fromWidth <= 0 || fromHeight <= 0 || to.right <= to.left || to.bottom <= to.top) return;
  FLOAT dpiX = 96.0f, dpiY = 96.0f;
  own->GetDpi(&dpiX, &dpiY);
  if (DrawScaledCopy(own, from, to, dpiX, dpiY, opacity, mode)) return;
  BeginBitmapPaint(to);
  // Cairo applies the latest step to a point first, so read these upwards: pixels to DIPs, minus
  // the source corner, then scaled to the destination. With 192 DPI, a source of 0 to 100 and a
  // destination of 10 to 60, pixel 200 becomes 100, then 50, and the corner offset from
  // BeginBitmapPaint makes it 60.
  cairo_scale(m_cairo, (to.right - to.left) / fromWidth, (to.bottom - to.top) / fromHeight);
  cairo_translate(m_cairo, -from.left, -from.top);
  cairo_scale(m_cairo, 96.0 / dpiX, 96.0 / dpiY);
  cairo_set_source_surface(m_cairo, own->Surface(), 0, 0);
  cairo_pattern_t* pattern = cairo_get_source(m_cairo);
  cairo_pattern_set_filter(pattern, ContextFilter(mode));
  // Samples beyond the edge repeat the border pixels. Otherwise a filtered picture would blend
  // with transparency and get soft edges.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  EndBitmapPaint(own, opacity);
}

void ContextObject::BeginBitmapPaint(const D2D1_RECT_F& to) {
  cairo_save(m_cairo);
  cairo_matrix_t matrix;
  ContextMatrix(m_transform, &matrix);
  cairo_set_matrix(m_cairo, &matrix);
  // The clip must be set before the translation, while coordinates are still the destination's.
  // The paint that follows covers the whole clip, so this rectangle alone limits the drawing. The
  // save above is undone in EndBitmapPaint; the two have to be called as a pair.
  cairo_rectangle(m_cairo, to.left, to.top, to.right - to.left, to.bottom - to.top);
  cairo_clip(m_cairo);
  cairo_translate(m_cairo, to.left, to.top);
}

void ContextObject::EndBitmapPaint(BitmapObject* own, FLOAT opacity) {
  cairo_paint_with_alpha(m_cairo, std::clamp(double(opacity), 0.0, 1.0));
  cairo_restore(m_cairo);
  // Records the bitmap's own pixels even when a scaled copy was painted, so both paths report the
  // same identity.
  m_lastDrawn.store(cairo_image_surface_get_data(own->Surface()));
}

bool ContextObject::DrawScaledCopy(BitmapObject* own, const D2D1_RECT_F& from, const D2D1_RECT_F& to, FLOAT dpiX,
                                   FLOAT dpiY, FLOAT opacity, D2D1_INTERPOLATION_MODE mode) {
  // Only a large picture shrunk under a plain scale and offset: the copy is
  // made in device pixels, so a rotation or skew would sample it wrongly.
  constexpr double kLeastScaledArea = 512.0 * 512.0;
  const cairo_filter_t filter = ContextFilter(mode);
  // Nearest-neighbour is excluded because it must show the original pixels, not averaged ones.
  // Zero or negative scales, which collapse or mirror the picture, are left to the plain path.
  if (filter == CAIRO_FILTER_NEAREST || m_transform._12 != 0.0f || m_transform._21 != 0.0f ||
      m_transform._11 <= 0.0f || m_transform._22 <= 0.0f)
    return false;
  // The source rectangle comes in DIPs and is turned into bitmap pixels: at 192 DPI, 300 becomes
  // 600.
  const D2D1_RECT_F pixels{from.left * dpiX / 96.0f, from.top * dpiY / 96.0f, from.right * dpiX / 96.0f,
                           from.bottom * dpiY / 96.0f};
  const double pixelWidth = pixels.right - pixels.left, pixelHeight = pixels.bottom - pixels.top;
  const double deviceWidth = (to.right - to.left) * m_transform._11;
  const double deviceHeight = (to.bottom - to.top) * m_transform._22;
  // Both sides must shrink, and the source part must hold at least 262144 pixels: 600 by 400 is
  // too small, 1024 by 256 is just enough.
  if (pixelWidth * pixelHeight < kLeastScaledArea || deviceWidth >= pixelWidth || deviceHeight >= pixelHeight)
    return false;
  // Rounds to whole device pixels, with at least one on each side: 0.3 would round to 0 and
  // becomes 1.
  const int width = std::max(1, int(deviceWidth + 0.5)), height = std::max(1, int(deviceHeight + 0.5));
  // The copy remains the bitmap's property, so it is not destroyed here. Null sends the caller to
  // the plain path.
  cairo_surface_t* scaled = own->ScaledCopy(pixels, width, height, filter);
  if (!scaled) return false;
  BeginBitmapPaint(to);
  // Maps the copy back onto the destination. A 2000 by 1000 picture drawn at 400 by 200 under a
  // scale of 1.5 has a 600 by 300 copy; 400/600 times 1.5 is 1, so one copy pixel meets one device
  // pixel.
  cairo_scale(m_cairo, (to.right - to.left) / width, (to.bottom - to.top) / height);
  cairo_set_source_surface(m_cairo, scaled, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(m_cairo), CAIRO_FILTER_BILINEAR);
  cairo_pattern_set_extend(cairo_get_source(m_cairo), CAIRO_EXTEND_PAD);
  EndBitmapPaint(own, opacity);
  return true;
}

// Draws a bitmap or an effect's output at its own size, with the corner at the offset. Bitmaps are
// handed to DrawBitmap, which also checks their device; effect output is painted here.
void ContextObject::DrawImage(ID2D1Image* image, const D2D1_POINT_2F* offset, const D2D1_RECT_F* imageRect,
                              D2D1_INTERPOLATION_MODE mode, D2D1_COMPOSITE_MODE composite) {
  if (!CanDraw()) return;
  if (!image) return Fail(E_INVALIDARG);
  const D2D1_POINT_2F at = offset ? *offset : D2D1_POINT_2F{0, 0};
  if (auto* bitmap = dynamic_cast<BitmapObject*>(image)) {
    const D2D1_SIZE_F size = bitmap->GetSize();
    const D2D1_RECT_F from = imageRect ? *imageRect : D2D1_RECT_F{0, 0, size.width, size.height};
    // The destination has the source's width and height, so nothing is scaled in DIPs: an offset
    // of (10, 20) with a source of 5 to 25 by 5 to 15 fills 10 to 30 by 20 to 30.
    const D2D1_RECT_F to{at.x, at.y, at.x + from.right - from.left, at.y + from.bottom - from.top};
    return DrawBitmap(bitmap, &to, 1.0f, mode, &from);
  }
  cairo_surface_t* surface = EffectOutputSurface(image, State().get());
  if (!surface) return Fail(D2DERR_WRONG_RESOURCE_DOMAIN);
  cairo_save(m_cairo);
  cairo_matrix_t matrix;
  ContextMatrix(m_transform, &matrix);
  cairo_set_matrix(m_cairo, &matrix);
  const double width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  const D2D1_RECT_F from = imageRect ? *imageRect : D2D1_RECT_F{0, 0, FLOAT(width), FLOAT(height)};
  cairo_rectangle(m_cairo, at.x, at.y, from.right - from.left, from.bottom - from.top);
  cairo_clip(m_cairo);
  // Shifts the surface so that the source corner lands on the offset: with an offset of (10, 20)
  // and a corner of (5, 5), the surface starts at (5, 15).
  cairo_set_source_surface(m_cairo, surface, at.x - from.left, at.y - from.top);
  cairo_pattern_set_filter(cairo_get_source(m_cairo), ContextFilter(mode));
  // Source copy overwrites the pixels inside the clip, transparent ones included, instead of
  // blending.
  if (composite == D2D1_COMPOSITE_MODE_SOURCE_COPY) cairo_set_operator(m_cairo, CAIRO_OPERATOR_SOURCE);
  cairo_paint(m_cairo);
  cairo_restore(m_cairo);
  // The output surface was handed over with a reference that belongs to this call, so it is
  // dropped once painting is done.
  cairo_surface_destroy(surface);
}

}  // namespace

HRESULT MakeDeviceContext(std::shared_ptr<DeviceState> state, ID2D1Device* device, ID2D1Factory* factory,
                          ID2D1DeviceContext** out) {
  // The AddRef below is the reference the caller receives and must release.
  auto* object = new ContextObject(std::move(state), device, factory);
  object->AddRef();
  *out = object;
  return S_OK;
}

}  // namespace plat::gdi::d2d

long plat::gdi::ScaledBitmapCopiesForTesting() { return plat::gdi::d2d::ScaledCopiesMade(); }

// Gives null for a null context, for one of another class, and before any bitmap has been painted.
// The address is meant for comparison.
const void* plat::gdi::LastDrawnPixelsForTesting(ID2D1DeviceContext* context) {
  auto* own = dynamic_cast<plat::gdi::d2d::ContextObject*>(context);
  return own ? own->LastDrawn() : nullptr;
}
