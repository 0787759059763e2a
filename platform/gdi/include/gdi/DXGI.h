#pragma once
// The DXGI subset the display cache and its windows call: the device's
// DXGI face, its frame latency, its adapter and factory, swap chains over a
// window's surface, and the results of a lost device (D3D11.h makes the
// device).
//
// A swap chain holds its back buffer; Present makes that buffer the surface
// the window shows (the widget shows its memory, no copy) and the surface
// shown until then the next back buffer, and has the window shown again
// without a WM_PAINT. With DXGI_SWAP_CHAIN_FLAG_GDI_COMPATIBLE the buffer's
// IDXGISurface1::GetDC gives a GDI DC drawing on the same Cairo surface.
//
// Error rule: calls answer an HRESULT; once the device is lost every call
// answers DXGI_ERROR_DEVICE_REMOVED.
#include "com/ComPtr.h"
#include "gdi/GdiExport.h"
#include "win32/Geometry.h"
#include "win32/WinTypes.h"

struct HDC__;
typedef HDC__* HDC;

#define DXGI_ERROR_INVALID_CALL ((HRESULT)0x887A0001L)
#define DXGI_ERROR_DEVICE_REMOVED ((HRESULT)0x887A0005L)
#define DXGI_ERROR_DEVICE_HUNG ((HRESULT)0x887A0006L)
#define DXGI_ERROR_DEVICE_RESET ((HRESULT)0x887A0007L)
#define DXGI_ERROR_DRIVER_INTERNAL_ERROR ((HRESULT)0x887A0020L)

enum DXGI_FORMAT { DXGI_FORMAT_UNKNOWN = 0, DXGI_FORMAT_B8G8R8A8_UNORM = 87 };

class IDXGIAdapter;
class IDXGIFactory2;
class IDXGIOutput;

#define DXGI_USAGE_RENDER_TARGET_OUTPUT 0x00000020UL
#define DXGI_SWAP_CHAIN_FLAG_GDI_COMPATIBLE 4
#define DXGI_PRESENT_TEST 0x00000001UL

struct DXGI_SAMPLE_DESC {
  UINT Count, Quality;
};
enum DXGI_SCALING { DXGI_SCALING_STRETCH = 0, DXGI_SCALING_NONE = 1, DXGI_SCALING_ASPECT_RATIO_STRETCH = 2 };
enum DXGI_SWAP_EFFECT {
  DXGI_SWAP_EFFECT_DISCARD = 0,
  DXGI_SWAP_EFFECT_SEQUENTIAL = 1,
  DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL = 3,
  DXGI_SWAP_EFFECT_FLIP_DISCARD = 4,
};
enum DXGI_ALPHA_MODE {
  DXGI_ALPHA_MODE_UNSPECIFIED = 0,
  DXGI_ALPHA_MODE_PREMULTIPLIED = 1,
  DXGI_ALPHA_MODE_STRAIGHT = 2,
  DXGI_ALPHA_MODE_IGNORE = 3,
};
// Width and height 0: the window's client size.
struct DXGI_SWAP_CHAIN_DESC1 {
  UINT Width, Height;
  DXGI_FORMAT Format;
  BOOL Stereo;
  DXGI_SAMPLE_DESC SampleDesc;
  UINT BufferUsage;
  UINT BufferCount;
  DXGI_SCALING Scaling;
  DXGI_SWAP_EFFECT SwapEffect;
  DXGI_ALPHA_MODE AlphaMode;
  UINT Flags;
};
// Dirty rectangles and scrolling are hints; the whole buffer is shown.
struct DXGI_PRESENT_PARAMETERS {
  UINT DirtyRectsCount;
  RECT* pDirtyRects;
  RECT* pScrollRect;
  POINT* pScrollOffset;
};
struct DXGI_SURFACE_DESC {
  UINT Width, Height;
  DXGI_FORMAT Format;
  DXGI_SAMPLE_DESC SampleDesc;
};

class GDIP_API IDXGIObject : public virtual IUnknown {};

class GDIP_API IDXGIAdapter : public IDXGIObject {
 public:
  // The factory that made the adapter (one for the software adapter).
  virtual HRESULT GetParent(IDXGIFactory2** factory) = 0;
};

class GDIP_API IDXGIDevice : public IDXGIObject {
 public:
  virtual HRESULT GetAdapter(IDXGIAdapter** adapter) = 0;
};

class GDIP_API IDXGISurface : public IDXGIObject {
 public:
  virtual HRESULT GetDesc(DXGI_SURFACE_DESC* desc) = 0;
};

class GDIP_API IDXGISurface1 : public IDXGISurface {
 public:
  // A DC drawing on the surface (a GDI-compatible swap chain's buffer only;
  // DXGI_ERROR_INVALID_CALL otherwise or while a DC is out). discard: the
  // surface's pixels need not be kept (they are kept all the same).
  virtual HRESULT GetDC(BOOL discard, HDC* hdc) = 0;
  // Ends the DC of GetDC; the dirty rectangle (null: all) is a hint.
  virtual HRESULT ReleaseDC(RECT* dirtyRect) = 0;
};

class GDIP_API IDXGISwapChain1 : public IDXGIObject {
 public:
  // Buffer 0, the back buffer: one surface object for the chain's life,
  // drawing on whichever buffer is the back buffer at the time.
  virtual HRESULT GetBuffer(UINT buffer, IDXGISurface** surface) = 0;
  virtual HRESULT Present(UINT syncInterval, UINT flags) = 0;
  // DXGI_PRESENT_TEST shows nothing and answers whether the chain could.
  virtual HRESULT Present1(UINT syncInterval, UINT flags, const DXGI_PRESENT_PARAMETERS* parameters) = 0;
  // Width and height 0: the window's client size; count 0 and format
  // unknown keep theirs.
  virtual HRESULT ResizeBuffers(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT format, UINT flags) = 0;
  virtual HRESULT GetDesc1(DXGI_SWAP_CHAIN_DESC1* desc) = 0;
  virtual HRESULT GetHwnd(HWND* hwnd) = 0;
};

class GDIP_API IDXGIFactory2 : public IDXGIObject {
 public:
  // device: a Direct3D device of D3D11CreateDevice. B8G8R8A8 (or unknown)
  // only, one sample, 2 to 16 buffers; DXGI_ERROR_INVALID_CALL otherwise or
  // for a dead window.
  virtual HRESULT CreateSwapChainForHwnd(IUnknown* device, HWND hwnd, const DXGI_SWAP_CHAIN_DESC1* desc,
                                         const void* fullscreenDesc, IDXGIOutput* restrictToOutput,
                                         IDXGISwapChain1** swapChain) = 0;
};

class GDIP_API IDXGIDevice1 : public IDXGIDevice {
 public:
  // 1 to 16 frames; 0 restores the default of 3.
  virtual HRESULT SetMaximumFrameLatency(UINT MaxLatency) = 0;
  virtual HRESULT GetMaximumFrameLatency(UINT* pMaxLatency) = 0;
};

typedef _com_ptr_t<IDXGIDevice> IDXGIDevicePtr;
typedef _com_ptr_t<IDXGIDevice1> IDXGIDevice1Ptr;
typedef _com_ptr_t<IDXGIAdapter> IDXGIAdapterPtr;
typedef _com_ptr_t<IDXGIFactory2> IDXGIFactory2Ptr;
typedef _com_ptr_t<IDXGISurface> IDXGISurfacePtr;
typedef _com_ptr_t<IDXGISurface1> IDXGISurface1Ptr;
typedef _com_ptr_t<IDXGISwapChain1> IDXGISwapChain1Ptr;
