#pragma once
// The Direct2D 1.1 subset the display cache and its windows call: the
// factory (D2D1CreateFactory), the device over a DXGI device (D3D11.h),
// device contexts, bitmaps (also over a swap chain's buffer, DXGI.h), solid
// brushes, and drawing of rectangles, bitmaps and text (DWrite.h) under a
// transform; and the window render target of the slide show
// (CreateHwndRenderTarget), a device of its own over a window's surface.
//
// A bitmap is a Cairo image surface in pre-multiplied ARGB32, the layout of
// GUID_WICPixelFormat32bppPBGRA on this machine, so CreateBitmapFromWicBitmap
// has the imaging source write straight into the surface, and a bitmap made
// on one context of a device is drawn by any other context of that device
// from the same memory, without a copy. A context draws into its target, a
// bitmap made with D2D1_BITMAP_OPTIONS_TARGET. The interpolation modes are
// Cairo's filters: nearest neighbour NEAREST, linear BILINEAR, cubic and
// high-quality cubic BEST, multi-sample linear and anisotropic GOOD.
//
// Threads: the factory is multi-threaded in either type; one context is used
// by one thread at a time, and a bitmap may be made on one context while
// another of the device draws.
//
// A window render target draws into pixels of its own, of the pixel size
// it was made or resized to, in device-independent pixels of its DPI (the
// desktop's unless given); EndDraw presents them at once: the frame goes
// onto the window's surface (scaled to the client size where the sizes
// differ) and the window shows it before EndDraw returns, as a frame drawn
// through a client DC does. Nothing is presented after a failure.
//
// Error rule: calls that make something answer an HRESULT; drawing calls
// answer nothing and keep their first failure, which EndDraw answers (a call
// outside BeginDraw and EndDraw is D2DERR_WRONG_STATE). Once the device is
// lost every call answers D2DERR_RECREATE_TARGET and draws nothing.
#include <cstdint>

#include "com/ComPtr.h"
#include "gdi/DXGI.h"
#include "gdi/GdiExport.h"
#include "win32/Guid.h"
#include "win32/WinTypes.h"

class IWICBitmapSource;

typedef uint32_t UINT32;

#define D2DERR_WRONG_STATE ((HRESULT)0x88990001L)
#define D2DERR_NOT_INITIALIZED ((HRESULT)0x88990002L)
#define D2DERR_UNSUPPORTED_OPERATION ((HRESULT)0x88990003L)
#define D2DERR_RECREATE_TARGET ((HRESULT)0x8899000CL)
#define D2DERR_WRONG_RESOURCE_DOMAIN ((HRESULT)0x88990015L)
#define D2DERR_MAX_TEXTURE_SIZE_EXCEEDED ((HRESULT)0x8899001FL)
#define D2DERR_BITMAP_CANNOT_DRAW ((HRESULT)0x88990021L)
#define D2DERR_UNSUPPORTED_PIXEL_FORMAT ((HRESULT)0x88982F80L)

inline constexpr IID IID_ID2D1Factory = {0x06152247, 0x6f50, 0x465a, {0x92, 0x45, 0x11, 0x8b, 0xfd, 0x3b, 0x60, 0x07}};
inline constexpr IID IID_ID2D1Factory1 = {0xbb12d362, 0xdaee, 0x4b9a, {0xaa, 0x1d, 0x14, 0xba, 0x40, 0x1c, 0xfa, 0x1f}};

// ---- values
struct D2D1_COLOR_F {
  FLOAT r, g, b, a;
};
struct D2D1_POINT_2F {
  FLOAT x, y;
};
struct D2D1_SIZE_F {
  FLOAT width, height;
};
struct D2D1_SIZE_U {
  UINT32 width, height;
};
struct D2D1_RECT_F {
  FLOAT left, top, right, bottom;
};
struct D2D1_RECT_U {
  UINT32 left, top, right, bottom;
};
// Row vectors, as Direct2D multiplies: x' = x _11 + y _21 + _31.
struct D2D1_MATRIX_3X2_F {
  FLOAT _11, _12, _21, _22, _31, _32;
};
typedef UINT64 D2D1_TAG;

enum D2D1_FACTORY_TYPE { D2D1_FACTORY_TYPE_SINGLE_THREADED = 0, D2D1_FACTORY_TYPE_MULTI_THREADED = 1 };
enum D2D1_DEBUG_LEVEL { D2D1_DEBUG_LEVEL_NONE = 0, D2D1_DEBUG_LEVEL_ERROR = 1, D2D1_DEBUG_LEVEL_WARNING = 2 };
struct D2D1_FACTORY_OPTIONS {
  D2D1_DEBUG_LEVEL debugLevel;
};
enum D2D1_ALPHA_MODE {
  D2D1_ALPHA_MODE_UNKNOWN = 0,
  D2D1_ALPHA_MODE_PREMULTIPLIED = 1,
  D2D1_ALPHA_MODE_STRAIGHT = 2,
  D2D1_ALPHA_MODE_IGNORE = 3,
};
struct D2D1_PIXEL_FORMAT {
  DXGI_FORMAT format;
  D2D1_ALPHA_MODE alphaMode;
};
enum D2D1_BITMAP_OPTIONS {
  D2D1_BITMAP_OPTIONS_NONE = 0,
  D2D1_BITMAP_OPTIONS_TARGET = 0x1,
  D2D1_BITMAP_OPTIONS_CANNOT_DRAW = 0x2,
  D2D1_BITMAP_OPTIONS_CPU_READ = 0x4,
  D2D1_BITMAP_OPTIONS_GDI_COMPATIBLE = 0x8,
};
class ID2D1ColorContext;
// Format unknown means B8G8R8A8 pre-multiplied; DPI 0 means 96.
struct D2D1_BITMAP_PROPERTIES1 {
  D2D1_PIXEL_FORMAT pixelFormat;
  FLOAT dpiX, dpiY;
  D2D1_BITMAP_OPTIONS bitmapOptions;
  ID2D1ColorContext* colorContext;
};
enum D2D1_DEVICE_CONTEXT_OPTIONS {
  D2D1_DEVICE_CONTEXT_OPTIONS_NONE = 0,
  D2D1_DEVICE_CONTEXT_OPTIONS_ENABLE_MULTITHREADED_OPTIMIZATIONS = 1,
};
enum D2D1_INTERPOLATION_MODE {
  D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR = 0,
  D2D1_INTERPOLATION_MODE_LINEAR = 1,
  D2D1_INTERPOLATION_MODE_CUBIC = 2,
  D2D1_INTERPOLATION_MODE_MULTI_SAMPLE_LINEAR = 3,
  D2D1_INTERPOLATION_MODE_ANISOTROPIC = 4,
  D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC = 5,
};
enum D2D1_BITMAP_INTERPOLATION_MODE {
  D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR = 0,
  D2D1_BITMAP_INTERPOLATION_MODE_LINEAR = 1,
};
// Format unknown means B8G8R8A8 pre-multiplied; DPI 0 means 96.
struct D2D1_BITMAP_PROPERTIES {
  D2D1_PIXEL_FORMAT pixelFormat;
  FLOAT dpiX, dpiY;
};
enum D2D1_RENDER_TARGET_TYPE {
  D2D1_RENDER_TARGET_TYPE_DEFAULT = 0,
  D2D1_RENDER_TARGET_TYPE_SOFTWARE = 1,
  D2D1_RENDER_TARGET_TYPE_HARDWARE = 2,
};
enum D2D1_RENDER_TARGET_USAGE { D2D1_RENDER_TARGET_USAGE_NONE = 0 };
enum D2D1_FEATURE_LEVEL { D2D1_FEATURE_LEVEL_DEFAULT = 0 };
// DPI 0 means the desktop's; the format must be B8G8R8A8 or unknown.
struct D2D1_RENDER_TARGET_PROPERTIES {
  D2D1_RENDER_TARGET_TYPE type;
  D2D1_PIXEL_FORMAT pixelFormat;
  FLOAT dpiX, dpiY;
  D2D1_RENDER_TARGET_USAGE usage;
  D2D1_FEATURE_LEVEL minLevel;
};
enum D2D1_PRESENT_OPTIONS {
  D2D1_PRESENT_OPTIONS_NONE = 0,
  D2D1_PRESENT_OPTIONS_RETAIN_CONTENTS = 1,
  D2D1_PRESENT_OPTIONS_IMMEDIATELY = 2,
};
// A pixel size of 0 x 0 means the window's client size.
struct D2D1_HWND_RENDER_TARGET_PROPERTIES {
  HWND hwnd;
  D2D1_SIZE_U pixelSize;
  D2D1_PRESENT_OPTIONS presentOptions;
};
enum D2D1_WINDOW_STATE { D2D1_WINDOW_STATE_NONE = 0, D2D1_WINDOW_STATE_OCCLUDED = 1 };
struct D2D1_BRUSH_PROPERTIES {
  FLOAT opacity;
  D2D1_MATRIX_3X2_F transform;
};
enum D2D1_MAP_OPTIONS { D2D1_MAP_OPTIONS_NONE = 0, D2D1_MAP_OPTIONS_READ = 1, D2D1_MAP_OPTIONS_WRITE = 2 };
struct D2D1_MAPPED_RECT {
  UINT32 pitch;
  BYTE* bits;
};

// ---- interfaces
class ID2D1Factory;
class ID2D1Device;
class ID2D1StrokeStyle;
class IDWriteTextFormat;
class IDWriteTextLayout;

class ID2D1Effect;
class ID2D1Image;

// The saturation effect (input 0; property 0, FLOAT from 0: grey, to 1: as it is).
inline constexpr CLSID CLSID_D2D1Saturation = {0x5cb2d9cf, 0x327d, 0x459f, {0xa0, 0xce, 0x40, 0xc0, 0xb2, 0x08, 0x6b, 0xf7}};
enum D2D1_SATURATION_PROP { D2D1_SATURATION_PROP_SATURATION = 0 };
enum D2D1_COMPOSITE_MODE { D2D1_COMPOSITE_MODE_SOURCE_OVER = 0, D2D1_COMPOSITE_MODE_SOURCE_COPY = 9 };

enum D2D1_DRAW_TEXT_OPTIONS { D2D1_DRAW_TEXT_OPTIONS_NONE = 0, D2D1_DRAW_TEXT_OPTIONS_CLIP = 2 };
enum DWRITE_MEASURING_MODE { DWRITE_MEASURING_MODE_NATURAL = 0, DWRITE_MEASURING_MODE_GDI_CLASSIC = 1 };

class GDIP_API ID2D1Resource : public virtual IUnknown {
 public:
  virtual void GetFactory(ID2D1Factory** factory) = 0;
};

class GDIP_API ID2D1Image : public ID2D1Resource {};

class GDIP_API ID2D1Effect : public virtual IUnknown {
 public:
  // The image (a bitmap of the same device) at the input index.
  virtual void SetInput(UINT32 index, ID2D1Image* input) = 0;
  virtual HRESULT SetValue(UINT32 index, FLOAT value) = 0;
  // The effect's result, an image DrawImage draws.
  virtual void GetOutput(ID2D1Image** output) = 0;
};

class GDIP_API ID2D1Bitmap : public ID2D1Image {
 public:
  // In device-independent pixels (pixels × 96 ÷ DPI).
  virtual D2D1_SIZE_F GetSize() = 0;
  virtual D2D1_SIZE_U GetPixelSize() = 0;
  virtual D2D1_PIXEL_FORMAT GetPixelFormat() = 0;
  virtual void GetDpi(FLOAT* dpiX, FLOAT* dpiY) = 0;
  // Pre-multiplied B, G, R, A rows of pitch bytes into the rectangle (null: all).
  virtual HRESULT CopyFromMemory(const D2D1_RECT_U* dstRect, const void* srcData, UINT32 pitch) = 0;
};

class GDIP_API ID2D1Bitmap1 : public ID2D1Bitmap {
 public:
  virtual D2D1_BITMAP_OPTIONS GetOptions() = 0;
  // The surface's own memory (no copy), for bitmaps made with
  // D2D1_BITMAP_OPTIONS_CPU_READ; writes mark the bitmap changed at Unmap.
  virtual HRESULT Map(D2D1_MAP_OPTIONS options, D2D1_MAPPED_RECT* mappedRect) = 0;
  virtual HRESULT Unmap() = 0;
};

class GDIP_API ID2D1Brush : public ID2D1Resource {
 public:
  virtual void SetOpacity(FLOAT opacity) = 0;
  virtual FLOAT GetOpacity() = 0;
};

class GDIP_API ID2D1SolidColorBrush : public ID2D1Brush {
 public:
  virtual void SetColor(const D2D1_COLOR_F* color) = 0;
  virtual D2D1_COLOR_F GetColor() = 0;
};

class GDIP_API ID2D1RenderTarget : public ID2D1Resource {
 public:
  virtual HRESULT CreateSolidColorBrush(const D2D1_COLOR_F* color, const D2D1_BRUSH_PROPERTIES* brushProperties,
                                        ID2D1SolidColorBrush** solidColorBrush) = 0;
  HRESULT CreateSolidColorBrush(const D2D1_COLOR_F& color, ID2D1SolidColorBrush** brush) {
    return CreateSolidColorBrush(&color, nullptr, brush);
  }
  virtual void BeginDraw() = 0;
  // The first failure of the drawing calls since BeginDraw, or S_OK.
  virtual HRESULT EndDraw(D2D1_TAG* tag1 = nullptr, D2D1_TAG* tag2 = nullptr) = 0;
  virtual void SetTransform(const D2D1_MATRIX_3X2_F* transform) = 0;
  void SetTransform(const D2D1_MATRIX_3X2_F& transform) { SetTransform(&transform); }
  virtual void GetTransform(D2D1_MATRIX_3X2_F* transform) = 0;
  // Null clears to transparent black; the clip and transform do not apply.
  virtual void Clear(const D2D1_COLOR_F* clearColor = nullptr) = 0;
  void Clear(const D2D1_COLOR_F& clearColor) { Clear(&clearColor); }
  virtual void FillRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush) = 0;
  void FillRectangle(const D2D1_RECT_F& rect, ID2D1Brush* brush) { FillRectangle(&rect, brush); }
  virtual void DrawRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush, FLOAT strokeWidth = 1.0f,
                             ID2D1StrokeStyle* strokeStyle = nullptr) = 0;
  void DrawRectangle(const D2D1_RECT_F& rect, ID2D1Brush* brush, FLOAT strokeWidth = 1.0f) {
    DrawRectangle(&rect, brush, strokeWidth, nullptr);
  }
  // The text laid out by the format in the rectangle (its alignments place
  // it there; it wraps at the rectangle's width), under the transform.
  virtual void DrawText(const WCHAR* string, UINT32 length, IDWriteTextFormat* format, const D2D1_RECT_F* layoutRect,
                        ID2D1Brush* brush, D2D1_DRAW_TEXT_OPTIONS options = D2D1_DRAW_TEXT_OPTIONS_NONE,
                        DWRITE_MEASURING_MODE measuringMode = DWRITE_MEASURING_MODE_NATURAL) = 0;
  void DrawText(const WCHAR* string, UINT32 length, IDWriteTextFormat* format, const D2D1_RECT_F& layoutRect,
                ID2D1Brush* brush) {
    DrawText(string, length, format, &layoutRect, brush);
  }
  // The layout with its top-left corner at the origin.
  virtual void DrawTextLayout(D2D1_POINT_2F origin, IDWriteTextLayout* layout, ID2D1Brush* brush,
                              D2D1_DRAW_TEXT_OPTIONS options = D2D1_DRAW_TEXT_OPTIONS_NONE) = 0;
  // The target's size in device-independent pixels and in pixels (0 x 0 without target).
  virtual D2D1_SIZE_F GetSize() = 0;
  virtual D2D1_SIZE_U GetPixelSize() = 0;
  virtual UINT32 GetMaximumBitmapSize() = 0;
  // As the device context's CreateBitmapFromWicBitmap (ID2D1DeviceContext).
  virtual HRESULT CreateBitmapFromWicBitmap(IWICBitmapSource* wicBitmapSource,
                                            const D2D1_BITMAP_PROPERTIES* bitmapProperties, ID2D1Bitmap** bitmap) = 0;
  HRESULT CreateBitmapFromWicBitmap(IWICBitmapSource* wicBitmapSource, ID2D1Bitmap** bitmap) {
    return CreateBitmapFromWicBitmap(wicBitmapSource, static_cast<const D2D1_BITMAP_PROPERTIES*>(nullptr), bitmap);
  }
  // The source rectangle (null: the bitmap) into the destination (null: the
  // bitmap's size at the origin) with the opacity, under the transform; a
  // bitmap of another device fails with D2DERR_WRONG_RESOURCE_DOMAIN.
  virtual void DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F* destinationRectangle, FLOAT opacity,
                          D2D1_BITMAP_INTERPOLATION_MODE interpolationMode,
                          const D2D1_RECT_F* sourceRectangle) = 0;
};

class GDIP_API ID2D1HwndRenderTarget : public ID2D1RenderTarget {
 public:
  // OCCLUDED for a window that is not shown.
  virtual D2D1_WINDOW_STATE CheckWindowState() = 0;
  // New pixels of the size (transparent black); E_INVALIDARG for a side of
  // 0 or beyond the maximum bitmap size, D2DERR_WRONG_STATE while drawing.
  virtual HRESULT Resize(const D2D1_SIZE_U* pixelSize) = 0;
  HRESULT Resize(const D2D1_SIZE_U& pixelSize) { return Resize(&pixelSize); }
  virtual HWND GetHwnd() = 0;
};

class GDIP_API ID2D1DeviceContext : public ID2D1RenderTarget {
 public:
  // srcData may be null (transparent black); pitch is its row length.
  virtual HRESULT CreateBitmap(D2D1_SIZE_U size, const void* sourceData, UINT32 pitch,
                               const D2D1_BITMAP_PROPERTIES1* bitmapProperties, ID2D1Bitmap1** bitmap) = 0;
  // The source must be 32bppPBGRA, or 32bppBGR (made opaque); others
  // answer D2DERR_UNSUPPORTED_PIXEL_FORMAT. A side beyond the maximum
  // bitmap size answers D2DERR_MAX_TEXTURE_SIZE_EXCEEDED, memory that
  // cannot be had E_OUTOFMEMORY; the source's failures come back as they are.
  virtual HRESULT CreateBitmapFromWicBitmap(IWICBitmapSource* wicBitmapSource,
                                            const D2D1_BITMAP_PROPERTIES1* bitmapProperties,
                                            ID2D1Bitmap1** bitmap) = 0;
  HRESULT CreateBitmapFromWicBitmap(IWICBitmapSource* wicBitmapSource, ID2D1Bitmap1** bitmap) {
    return CreateBitmapFromWicBitmap(wicBitmapSource, nullptr, bitmap);
  }
  // CLSID_D2D1Saturation; E_INVALIDARG for any other effect.
  virtual HRESULT CreateEffect(REFCLSID effectId, ID2D1Effect** effect) = 0;
  // A bitmap or an effect's output at its own size with its top-left
  // corner at the offset (null: the origin), under the transform; the
  // image rectangle and the composite mode (source-over or copy) as given.
  virtual void DrawImage(ID2D1Image* image, const D2D1_POINT_2F* targetOffset = nullptr,
                         const D2D1_RECT_F* imageRectangle = nullptr,
                         D2D1_INTERPOLATION_MODE interpolationMode = D2D1_INTERPOLATION_MODE_LINEAR,
                         D2D1_COMPOSITE_MODE compositeMode = D2D1_COMPOSITE_MODE_SOURCE_OVER) = 0;
  // A bitmap over a swap chain's buffer of this device (DXGI.h): it draws
  // on whichever buffer is the back buffer at BeginDraw. The properties'
  // format must be B8G8R8A8 or unknown; D2DERR_WRONG_RESOURCE_DOMAIN for a
  // surface of another device.
  virtual HRESULT CreateBitmapFromDxgiSurface(IDXGISurface* surface, const D2D1_BITMAP_PROPERTIES1* bitmapProperties,
                                              ID2D1Bitmap1** bitmap) = 0;
  // A bitmap made with D2D1_BITMAP_OPTIONS_TARGET on this device, or null.
  virtual void SetTarget(ID2D1Image* image) = 0;
  virtual void GetTarget(ID2D1Image** image) = 0;
  virtual void GetDevice(ID2D1Device** device) = 0;
  // The source rectangle (null: the bitmap) into the destination (null: the
  // bitmap's size at the origin), under the transform. The bitmap must come
  // from this context's device (D2DERR_WRONG_RESOURCE_DOMAIN otherwise).
  virtual void DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F* destinationRectangle = nullptr,
                          FLOAT opacity = 1.0f,
                          D2D1_INTERPOLATION_MODE interpolationMode = D2D1_INTERPOLATION_MODE_LINEAR,
                          const D2D1_RECT_F* sourceRectangle = nullptr) = 0;
  void DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F& destinationRectangle, FLOAT opacity,
                  D2D1_INTERPOLATION_MODE interpolationMode) {
    DrawBitmap(bitmap, &destinationRectangle, opacity, interpolationMode, nullptr);
  }
};

class GDIP_API ID2D1Device : public ID2D1Resource {
 public:
  virtual HRESULT CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS options, ID2D1DeviceContext** deviceContext) = 0;
};

class GDIP_API ID2D1Factory : public virtual IUnknown {
 public:
  // The resolution new screen DCs answer (96 unless the drawing layer was told another).
  virtual void GetDesktopDpi(FLOAT* dpiX, FLOAT* dpiY) = 0;
  // A render target of a device of its own over the window (see the top of
  // this file). E_INVALIDARG for a dead window or a size beyond the maximum
  // bitmap size, D2DERR_UNSUPPORTED_PIXEL_FORMAT for another format.
  virtual HRESULT CreateHwndRenderTarget(const D2D1_RENDER_TARGET_PROPERTIES* renderTargetProperties,
                                         const D2D1_HWND_RENDER_TARGET_PROPERTIES* hwndRenderTargetProperties,
                                         ID2D1HwndRenderTarget** hwndRenderTarget) = 0;
  HRESULT CreateHwndRenderTarget(const D2D1_RENDER_TARGET_PROPERTIES& renderTargetProperties,
                                 const D2D1_HWND_RENDER_TARGET_PROPERTIES& hwndRenderTargetProperties,
                                 ID2D1HwndRenderTarget** hwndRenderTarget) {
    return CreateHwndRenderTarget(&renderTargetProperties, &hwndRenderTargetProperties, hwndRenderTarget);
  }
};

class GDIP_API ID2D1Factory1 : public ID2D1Factory {
 public:
  // The Direct2D device over a DXGI device of D3D11CreateDevice.
  virtual HRESULT CreateDevice(IDXGIDevice* dxgiDevice, ID2D1Device** d2dDevice) = 0;
};

typedef _com_ptr_t<ID2D1Factory> ID2D1FactoryPtr;
typedef _com_ptr_t<ID2D1Factory1> ID2D1Factory1Ptr;
typedef _com_ptr_t<ID2D1Device> ID2D1DevicePtr;
typedef _com_ptr_t<ID2D1DeviceContext> ID2D1DeviceContextPtr;
typedef _com_ptr_t<ID2D1HwndRenderTarget> ID2D1HwndRenderTargetPtr;
typedef _com_ptr_t<ID2D1Image> ID2D1ImagePtr;
typedef _com_ptr_t<ID2D1Bitmap> ID2D1BitmapPtr;
typedef _com_ptr_t<ID2D1Bitmap1> ID2D1Bitmap1Ptr;
typedef _com_ptr_t<ID2D1SolidColorBrush> ID2D1SolidColorBrushPtr;
typedef _com_ptr_t<ID2D1Effect> ID2D1EffectPtr;

// riid: IID_ID2D1Factory or IID_ID2D1Factory1; the options may be null.
GDIP_API HRESULT D2D1CreateFactory(D2D1_FACTORY_TYPE factoryType, REFIID riid,
                                   const D2D1_FACTORY_OPTIONS* pFactoryOptions, void** ppIFactory);

// ---- value helpers the callers use (namespace D2D1)
namespace D2D1 {
inline D2D1_COLOR_F ColorF(FLOAT r, FLOAT g, FLOAT b, FLOAT a = 1.0f) { return {r, g, b, a}; }
inline D2D1_POINT_2F Point2F(FLOAT x = 0.0f, FLOAT y = 0.0f) { return {x, y}; }
inline D2D1_SIZE_F SizeF(FLOAT width = 0.0f, FLOAT height = 0.0f) { return {width, height}; }
inline D2D1_SIZE_U SizeU(UINT32 width = 0, UINT32 height = 0) { return {width, height}; }
inline D2D1_RECT_F RectF(FLOAT left = 0.0f, FLOAT top = 0.0f, FLOAT right = 0.0f, FLOAT bottom = 0.0f) {
  return {left, top, right, bottom};
}
inline D2D1_PIXEL_FORMAT PixelFormat(DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN,
                                     D2D1_ALPHA_MODE alphaMode = D2D1_ALPHA_MODE_UNKNOWN) {
  return {format, alphaMode};
}
inline D2D1_BITMAP_PROPERTIES1 BitmapProperties1(D2D1_BITMAP_OPTIONS options = D2D1_BITMAP_OPTIONS_NONE,
                                                 D2D1_PIXEL_FORMAT pixelFormat = PixelFormat(), FLOAT dpiX = 96.0f,
                                                 FLOAT dpiY = 96.0f) {
  return {pixelFormat, dpiX, dpiY, options, nullptr};
}
inline D2D1_RENDER_TARGET_PROPERTIES RenderTargetProperties(
    D2D1_RENDER_TARGET_TYPE type = D2D1_RENDER_TARGET_TYPE_DEFAULT, D2D1_PIXEL_FORMAT pixelFormat = PixelFormat(),
    FLOAT dpiX = 0.0f, FLOAT dpiY = 0.0f, D2D1_RENDER_TARGET_USAGE usage = D2D1_RENDER_TARGET_USAGE_NONE,
    D2D1_FEATURE_LEVEL minLevel = D2D1_FEATURE_LEVEL_DEFAULT) {
  return {type, pixelFormat, dpiX, dpiY, usage, minLevel};
}
inline D2D1_HWND_RENDER_TARGET_PROPERTIES HwndRenderTargetProperties(
    HWND hwnd, D2D1_SIZE_U pixelSize = SizeU(), D2D1_PRESENT_OPTIONS presentOptions = D2D1_PRESENT_OPTIONS_NONE) {
  return {hwnd, pixelSize, presentOptions};
}
inline D2D1_MATRIX_3X2_F IdentityMatrix() { return {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}; }
// a then b.
inline D2D1_MATRIX_3X2_F Multiply(const D2D1_MATRIX_3X2_F& a, const D2D1_MATRIX_3X2_F& b) {
  return {a._11 * b._11 + a._12 * b._21,         a._11 * b._12 + a._12 * b._22,
          a._21 * b._11 + a._22 * b._21,         a._21 * b._12 + a._22 * b._22,
          a._31 * b._11 + a._32 * b._21 + b._31, a._31 * b._12 + a._32 * b._22 + b._32};
}
// Scaling about a centre, and a translation.
inline D2D1_MATRIX_3X2_F ScaleMatrix(FLOAT x, FLOAT y, D2D1_POINT_2F centre = {0.0f, 0.0f}) {
  return {x, 0.0f, 0.0f, y, centre.x - x * centre.x, centre.y - y * centre.y};
}
inline D2D1_MATRIX_3X2_F TranslationMatrix(FLOAT x, FLOAT y) { return {1.0f, 0.0f, 0.0f, 1.0f, x, y}; }
}  // namespace D2D1

// A clockwise rotation by the angle in degrees about the centre.
GDIP_API void D2D1MakeRotateMatrix(FLOAT angle, D2D1_POINT_2F center, D2D1_MATRIX_3X2_F* matrix);

namespace plat::gdi {
// The pixels the context's last DrawBitmap read (the bitmap surface's own
// memory), null before any: tests show bitmaps are drawn without a copy.
GDIP_API const void* LastDrawnPixelsForTesting(ID2D1DeviceContext* context);
// How many scaled copies of large bitmaps drawn smaller have been made in
// the process: a copy is kept for repaints at the same size.
GDIP_API long ScaledBitmapCopiesForTesting();
}  // namespace plat::gdi
