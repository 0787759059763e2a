// The window render target: a device of its own whose context draws into
// a target bitmap of the target's pixel size, presented onto the window's
// surface at EndDraw. Drawing goes through the context in device-
// independent pixels: the target's DPI scales the caller's transform.
#include <cmath>

#include "d2d/D2DObjects.h"
#include "objects/GdiObjects.h"
#include "ui/WinUser.h"

namespace plat::gdi::d2d {

namespace {

// Wraps a device context and a target bitmap, and copies the finished bitmap onto the window's
// surface. Make must succeed before any other call, since it creates the context that the drawing
// methods forward to. A frame runs from BeginDraw through the forwarded calls to EndDraw, which
// presents it if the context reports success. The context holds the caller's transform times the
// DPI scale, while m_transform holds the caller's alone. NewTarget keeps the context's target and
// m_target the same bitmap, both at creation and in Resize.
class HwndTargetObject final : public ID2D1HwndRenderTarget, public DeviceBound {
 public:
  // A fresh DeviceState makes this target a device of its own: objects created through it share
  // this state and no other target's.
  HwndTargetObject(ID2D1Factory* factory, HWND hwnd, FLOAT dpiX, FLOAT dpiY)
      : DeviceBound(std::make_shared<DeviceState>()), m_factory(factory), m_hwnd(hwnd), m_dpiX(dpiX), m_dpiY(dpiY) {}
  // Kept apart from the constructor so that a failure can be returned. The context comes first, as
  // both SetTransform and NewTarget use it.
  HRESULT Make(D2D1_SIZE_U pixelSize) {
    const HRESULT hr = MakeDeviceContext(State(), nullptr, m_factory, &m_context);
    if (FAILED(hr)) return hr;
    const D2D1_MATRIX_3X2_F identity = D2D1::IdentityMatrix();
    // Puts the DPI scale into the context; without it, drawing before the caller's first
    // SetTransform would be in raw pixels.
    SetTransform(&identity);
    return NewTarget(pixelSize);
  }

  void GetFactory(ID2D1Factory** factory) override { HandOutFactory(m_factory, factory); }
  D2D1_WINDOW_STATE CheckWindowState() override {
    return IsWindowVisible(m_hwnd) ? D2D1_WINDOW_STATE_NONE : D2D1_WINDOW_STATE_OCCLUDED;
  }
  HRESULT Resize(const D2D1_SIZE_U* pixelSize) override {
    if (!pixelSize) return E_INVALIDARG;
    if (Lost()) return D2DERR_RECREATE_TARGET;
    // Between BeginDraw and EndDraw the context is drawing on the very bitmap that would be
    // replaced.
    if (m_drawing) return D2DERR_WRONG_STATE;
    return NewTarget(*pixelSize);
  }
  HWND GetHwnd() override { return m_hwnd; }

  HRESULT CreateSolidColorBrush(const D2D1_COLOR_F* color, const D2D1_BRUSH_PROPERTIES* properties,
                                ID2D1SolidColorBrush** brush) override {
    return m_context->CreateSolidColorBrush(color, properties, brush);
  }
  HRESULT CreateBitmapFromWicBitmap(IWICBitmapSource* source, const D2D1_BITMAP_PROPERTIES* properties,
                                    ID2D1Bitmap** bitmap) override {
    // The cast picks the render target's overload, which gives an ID2D1Bitmap; the device
    // context's own method of this name hides it.
    return static_cast<ID2D1RenderTarget*>(m_context.GetInterfacePtr())->CreateBitmapFromWicBitmap(source, properties,
                                                                                                   bitmap);
  }
  void BeginDraw() override {
    m_drawing = true;
    m_context->BeginDraw();
  }
  HRESULT EndDraw(D2D1_TAG* tag1, D2D1_TAG* tag2) override {
    // Cleared before the result is known, so that a failed frame also ends and Resize is allowed
    // again.
    m_drawing = false;
    const HRESULT hr = m_context->EndDraw(tag1, tag2);
    return FAILED(hr) ? hr : Present();
  }
  void SetTransform(const D2D1_MATRIX_3X2_F* transform) override {
    if (!transform) return;
    m_transform = *transform;
    // The DPI scale is applied after the caller's transform, so translations grow too: at 144 DPI
    // the scale is 1.5, and a shift of 10 units moves by 15 pixels.
    m_context->SetTransform(D2D1::Multiply(m_transform, D2D1::ScaleMatrix(m_dpiX / 96.0f, m_dpiY / 96.0f)));
  }
  void GetTransform(D2D1_MATRIX_3X2_F* transform) override {
    if (transform) *transform = m_transform;
  }
  void Clear(const D2D1_COLOR_F* color) override { m_context->Clear(color); }
  void FillRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush) override { m_context->FillRectangle(rect, brush); }
  void DrawRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush, FLOAT strokeWidth,
                     ID2D1StrokeStyle* style) override {
    m_context->DrawRectangle(rect, brush, strokeWidth, style);
  }
  void DrawText(const WCHAR* string, UINT32 length, IDWriteTextFormat* format, const D2D1_RECT_F* rect,
                ID2D1Brush* brush, D2D1_DRAW_TEXT_OPTIONS options, DWRITE_MEASURING_MODE mode) override {
    m_context->DrawText(string, length, format, rect, brush, options, mode);
  }
  void DrawTextLayout(D2D1_POINT_2F origin, IDWriteTextLayout* layout, ID2D1Brush* brush,
                      D2D1_DRAW_TEXT_OPTIONS options) override {
    m_context->DrawTextLayout(origin, layout, brush, options);
  }
  void DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F* destination, FLOAT opacity,
                  D2D1_BITMAP_INTERPOLATION_MODE mode, const D2D1_RECT_F* source) override {
    // The bitmap interpolation modes have the same numbers in the wider enumeration, so the cast
    // keeps their meaning.
    m_context->DrawBitmap(bitmap, destination, opacity, D2D1_INTERPOLATION_MODE(mode), source);
  }
  D2D1_SIZE_F GetSize() override {
    const D2D1_SIZE_U pixels = GetPixelSize();
    // Pixels back to device-independent units: 1500 pixels at 144 DPI are 1000 units.
    return {FLOAT(pixels.width * 96.0 / m_dpiX), FLOAT(pixels.height * 96.0 / m_dpiY)};
  }
  D2D1_SIZE_U GetPixelSize() override { return m_target ? m_target->GetPixelSize() : D2D1_SIZE_U{0, 0}; }
  UINT32 GetMaximumBitmapSize() override { return kMaximumBitmapSize; }

 private:
  HRESULT NewTarget(D2D1_SIZE_U size) {
    // Zero sides are refused here, which also lets Present divide by the target's size.
    if (size.width == 0 || size.height == 0 || size.width > kMaximumBitmapSize || size.height > kMaximumBitmapSize)
      return E_INVALIDARG;
    ID2D1Bitmap1Ptr target;
    const D2D1_BITMAP_PROPERTIES1 properties = D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_TARGET);
    // The new bitmap gets no initial pixels, so the old picture is not carried over. On failure
    // the old target stays in use.
    const HRESULT hr = m_context->CreateBitmap(size, nullptr, 0, &properties, &target);
    if (FAILED(hr)) return hr;
    m_context->SetTarget(target);
    m_target = target;
    return S_OK;
  }
  // The frame onto the window's surface, which the window shows at once.
  HRESULT Present() {
    if (Lost()) return D2DERR_RECREATE_TARGET;
    std::shared_ptr<Bitmap> surface = WindowSurface(m_hwnd);
    // No surface has two causes: a live window means that memory ran out, a destroyed one that the
    // target must be made anew.
    if (!surface) return IsWindow(m_hwnd) ? E_OUTOFMEMORY : D2DERR_RECREATE_TARGET;
    cairo_surface_t* frame = static_cast<BitmapObject*>(m_target.GetInterfacePtr())->Surface();
    const D2D1_SIZE_U pixels = m_target->GetPixelSize();
    // An empty surface has nothing to paint; the frame still counts as presented.
    if (surface->width > 0 && surface->height > 0) {
      std::lock_guard guard(surface->pixels);
      surface->BeginPixels();
      cairo_t* cr = cairo_create(surface->surface);
      cairo_rectangle(cr, 0, 0, surface->width, surface->height);
      // Clipped before the scaling below, so that the rectangle is in the surface's own pixels.
      cairo_clip(cr);
      // The window may have changed size without a Resize; the frame is then stretched to fit. A
      // 400 pixel wide target on an 800 pixel wide surface is scaled by 2.
      if (UINT32(surface->width) != pixels.width || UINT32(surface->height) != pixels.height)
        cairo_scale(cr, double(surface->width) / pixels.width, double(surface->height) / pixels.height);
      cairo_set_source_surface(cr, frame, 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
      // Replaces the surface's pixels, alpha included, instead of blending the frame over the
      // previous one.
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_paint(cr);
      cairo_destroy(cr);
      surface->EndPixels(true);
    }
    // The lock ended with the block above and the reference ends here, so neither is held by this
    // method while the window shows the surface.
    surface.reset();
    plat::ui::ShowSurfaceDrawn(m_hwnd);
    return S_OK;
  }

  _com_ptr_t<ID2D1Factory> m_factory;
  HWND m_hwnd;
  FLOAT m_dpiX, m_dpiY;
  ID2D1DeviceContextPtr m_context;
  ID2D1Bitmap1Ptr m_target;
  // The caller's transform without the DPI scale, as GetTransform must return it.
  D2D1_MATRIX_3X2_F m_transform = D2D1::IdentityMatrix();
  bool m_drawing = false;
};

}  // namespace

HRESULT MakeHwndRenderTarget(ID2D1Factory* factory, const D2D1_RENDER_TARGET_PROPERTIES* properties,
                             const D2D1_HWND_RENDER_TARGET_PROPERTIES* window, ID2D1HwndRenderTarget** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!properties || !window || !IsWindow(window->hwnd)) return E_INVALIDARG;
  const DXGI_FORMAT format = properties->pixelFormat.format;
  // An unknown format is taken as BGRA. Straight alpha is refused because the bitmaps hold
  // pre-multiplied pixels.
  if ((format != DXGI_FORMAT_UNKNOWN && format != DXGI_FORMAT_B8G8R8A8_UNORM) ||
      properties->pixelFormat.alphaMode == D2D1_ALPHA_MODE_STRAIGHT)
    return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
  D2D1_SIZE_U size = window->pixelSize;
  // Only when both sides are zero is the client's size taken; a size such as 0 x 300 goes on to
  // NewTarget, which refuses it.
  if (size.width == 0 && size.height == 0) {
    RECT client{};
    GetClientRect(window->hwnd, &client);
    // An empty client area becomes 1 x 1, since NewTarget accepts no zero side.
    size = {UINT32(std::max<LONG>(client.right, 1)), UINT32(std::max<LONG>(client.bottom, 1))};
  }
  const FLOAT desktop = FLOAT(ScreenResolution());
  // Each axis falls back to the screen's resolution by itself when its DPI is not positive.
  const FLOAT dpiX = properties->dpiX > 0 ? properties->dpiX : desktop;
  const FLOAT dpiY = properties->dpiY > 0 ? properties->dpiY : desktop;
  // The smart pointer frees the target if Make fails; on success Detach passes its reference to
  // the caller.
  _com_ptr_t<ID2D1HwndRenderTarget> made(
      static_cast<ID2D1HwndRenderTarget*>(new HwndTargetObject(factory, window->hwnd, dpiX, dpiY)));
  const HRESULT hr = static_cast<HwndTargetObject*>(made.GetInterfacePtr())->Make(size);
  if (FAILED(hr)) return hr;
  *out = made.Detach();
  return S_OK;
}

}  // namespace plat::gdi::d2d
