#pragma once
// The objects behind D3D11.h, DXGI.h and D2D1.h, and what ties them to one
// device: every object made over a device shares its state, so that a lost
// device is seen by all of them at their next call, and no call reaches
// drawing state after the loss.
#include <cairo.h>

#include <atomic>
#include <memory>

#include "gdi/D2D1.h"
#include "gdi/D3D11.h"

namespace plat::gdi::d2d {

// The largest side of a bitmap (Cairo's own limit is 32767).
inline constexpr UINT32 kMaximumBitmapSize = 16384;

struct DeviceState {
  // S_OK while the device works, else the reason it was lost.
  std::atomic<HRESULT> lostReason{S_OK};
  bool Lost() const { return lostReason.load() != S_OK; }
};

// A part of one device's objects.
class DeviceBound {
 public:
  explicit DeviceBound(std::shared_ptr<DeviceState> state) : m_state(std::move(state)) {}
  virtual ~DeviceBound() = default;
  const std::shared_ptr<DeviceState>& State() const { return m_state; }
  bool Lost() const { return m_state->Lost(); }

 private:
  std::shared_ptr<DeviceState> m_state;
};

// Where a bitmap over a swap chain's buffer finds the back buffer now.
class SurfaceSource {
 public:
  virtual ~SurfaceSource() = default;
  virtual cairo_surface_t* CurrentSurface() = 0;
};

// A bitmap: a pre-multiplied ARGB32 image surface owned by the object, or
// the surface a source gives at the time (a swap chain's back buffer).
class BitmapObject final : public ID2D1Bitmap1, public DeviceBound {
 public:
  BitmapObject(std::shared_ptr<DeviceState> state, ID2D1Factory* factory, cairo_surface_t* surface,
               const D2D1_BITMAP_PROPERTIES1& properties);
  BitmapObject(std::shared_ptr<DeviceState> state, ID2D1Factory* factory, std::shared_ptr<SurfaceSource> source,
               const D2D1_BITMAP_PROPERTIES1& properties);
  ~BitmapObject() override;
  cairo_surface_t* Surface() const { return m_source ? m_source->CurrentSurface() : m_surface; }

  void GetFactory(ID2D1Factory** factory) override;
  D2D1_SIZE_F GetSize() override;
  D2D1_SIZE_U GetPixelSize() override;
  D2D1_PIXEL_FORMAT GetPixelFormat() override { return m_properties.pixelFormat; }
  void GetDpi(FLOAT* dpiX, FLOAT* dpiY) override;
  HRESULT CopyFromMemory(const D2D1_RECT_U* dstRect, const void* srcData, UINT32 pitch) override;
  D2D1_BITMAP_OPTIONS GetOptions() override { return m_properties.bitmapOptions; }
  HRESULT Map(D2D1_MAP_OPTIONS options, D2D1_MAPPED_RECT* mappedRect) override;
  HRESULT Unmap() override;

  // The part of the picture scaled down to width x height pixels with the
  // filter, kept for the next paint of the same size: a large picture's
  // filtered scaling costs far more than a paint, and a pane repaints it at
  // one size many times. Null where the bitmap's pixels may change under
  // it (a target, a swap chain's buffer) or no copy can be made.
  cairo_surface_t* ScaledCopy(const D2D1_RECT_F& pixelSource, int width, int height, cairo_filter_t filter);

 private:
  struct ScaledCopyKey {
    FLOAT left = 0, top = 0, right = 0, bottom = 0;
    int width = 0, height = 0;
    cairo_filter_t filter = CAIRO_FILTER_GOOD;
    bool operator==(const ScaledCopyKey&) const = default;
  };
  void DropScaledCopy();

  _com_ptr_t<ID2D1Factory> m_factory;
  cairo_surface_t* m_surface = nullptr;
  std::shared_ptr<SurfaceSource> m_source;
  D2D1_BITMAP_PROPERTIES1 m_properties;
  bool m_mapped = false;
  bool m_mappedForWrite = false;
  cairo_surface_t* m_scaled = nullptr;
  ScaledCopyKey m_scaledKey;
};

// How many scaled copies bitmaps have made (D2DBitmaps.cpp).
long ScaledCopiesMade();

class SolidBrushObject final : public ID2D1SolidColorBrush, public DeviceBound {
 public:
  SolidBrushObject(std::shared_ptr<DeviceState> state, ID2D1Factory* factory, const D2D1_COLOR_F& color,
                   FLOAT opacity)
      : DeviceBound(std::move(state)), m_factory(factory), m_color(color), m_opacity(opacity) {}
  void GetFactory(ID2D1Factory** factory) override;
  void SetOpacity(FLOAT opacity) override { m_opacity = opacity; }
  FLOAT GetOpacity() override { return m_opacity; }
  void SetColor(const D2D1_COLOR_F* color) override {
    if (color) m_color = *color;
  }
  D2D1_COLOR_F GetColor() override { return m_color; }

 private:
  _com_ptr_t<ID2D1Factory> m_factory;
  D2D1_COLOR_F m_color;
  FLOAT m_opacity;
};

// Makes a context of the device (D2DContext.cpp).
HRESULT MakeDeviceContext(std::shared_ptr<DeviceState> state, ID2D1Device* device, ID2D1Factory* factory,
                          ID2D1DeviceContext** out);

// The saturation effect of a device and its output (D2DEffects.cpp): the
// output's pixels as a new surface the caller destroys, or null (no input,
// or an input of another device).
HRESULT MakeSaturationEffect(std::shared_ptr<DeviceState> state, ID2D1Effect** effect);
cairo_surface_t* EffectOutputSurface(ID2D1Image* output, const DeviceState* state);

// The software adapter of a device, whose factory makes swap chains
// (D2DSwapChain.cpp).
HRESULT MakeAdapter(std::shared_ptr<DeviceState> state, IDXGIAdapter** adapter);

// The swap chain's buffer surface and the source of its back buffer, for
// CreateBitmapFromDxgiSurface (D2DSwapChain.cpp); null for another object.
std::shared_ptr<SurfaceSource> SwapChainSurfaceSource(IDXGISurface* surface, const DeviceState* state);

// DirectWrite's formats and layouts drawn on Cairo (D2DText.cpp): the text
// laid out by the format in the rectangle, or the layout at the origin.
void DrawFormattedText(cairo_t* cr, const WCHAR* text, UINT32 length, IDWriteTextFormat* format,
                       const D2D1_RECT_F& rect);
void DrawLaidOutText(cairo_t* cr, D2D1_POINT_2F origin, IDWriteTextLayout* layout);

// A window render target of a device of its own (D2DHwndTarget.cpp).
HRESULT MakeHwndRenderTarget(ID2D1Factory* factory, const D2D1_RENDER_TARGET_PROPERTIES* properties,
                             const D2D1_HWND_RENDER_TARGET_PROPERTIES* window, ID2D1HwndRenderTarget** out);

// The factory's reference for the caller's out pointer.
void HandOutFactory(ID2D1Factory* factory, ID2D1Factory** out);

}  // namespace plat::gdi::d2d
