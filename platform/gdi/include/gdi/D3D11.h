#pragma once
// The Direct3D 11 subset the display cache calls: a device made by
// D3D11CreateDevice and its immediate context. The device is the drawing
// layer's software device (Cairo image surfaces): it offers every feature
// level up to 11_1, and the Direct2D contexts made over it allow bitmaps of
// up to 16384 pixels a side. Asked for IDXGIDevice, the device answers its
// DXGI face (DXGI.h).
//
// Error rule: calls answer an HRESULT. A lost device (LoseDeviceForTesting)
// answers DXGI_ERROR_DEVICE_REMOVED from GetDeviceRemovedReason; its
// Direct2D devices, contexts and bitmaps answer D2DERR_RECREATE_TARGET.
#include "com/ComPtr.h"
#include "gdi/DXGI.h"
#include "gdi/GdiExport.h"
#include "win32/WinTypes.h"

enum D3D_DRIVER_TYPE {
  D3D_DRIVER_TYPE_UNKNOWN = 0,
  D3D_DRIVER_TYPE_HARDWARE = 1,
  D3D_DRIVER_TYPE_REFERENCE = 2,
  D3D_DRIVER_TYPE_NULL = 3,
  D3D_DRIVER_TYPE_SOFTWARE = 4,
  D3D_DRIVER_TYPE_WARP = 5,
};

enum D3D_FEATURE_LEVEL {
  D3D_FEATURE_LEVEL_9_1 = 0x9100,
  D3D_FEATURE_LEVEL_9_2 = 0x9200,
  D3D_FEATURE_LEVEL_9_3 = 0x9300,
  D3D_FEATURE_LEVEL_10_0 = 0xa000,
  D3D_FEATURE_LEVEL_10_1 = 0xa100,
  D3D_FEATURE_LEVEL_11_0 = 0xb000,
  D3D_FEATURE_LEVEL_11_1 = 0xb100,
};

#define D3D11_CREATE_DEVICE_SINGLETHREADED 0x1
#define D3D11_CREATE_DEVICE_DEBUG 0x2
#define D3D11_CREATE_DEVICE_BGRA_SUPPORT 0x20
#define D3D11_SDK_VERSION 7

class GDIP_API ID3D11DeviceContext : public virtual IUnknown {
 public:
  // Drawing is finished when each call returns: nothing waits here.
  virtual void Flush() = 0;
};

class GDIP_API ID3D11Device : public virtual IUnknown {
 public:
  virtual D3D_FEATURE_LEVEL GetFeatureLevel() = 0;
  // S_OK while the device works; the reason it was lost afterwards.
  virtual HRESULT GetDeviceRemovedReason() = 0;
  virtual void GetImmediateContext(ID3D11DeviceContext** ppImmediateContext) = 0;
};

typedef _com_ptr_t<ID3D11Device> ID3D11DevicePtr;
typedef _com_ptr_t<ID3D11DeviceContext> ID3D11DeviceContextPtr;

// pAdapter must be null (the one software adapter) and the driver type one
// of hardware, WARP or software; the first feature level of the list (null:
// 11_0 down to 9_1) is the device's. E_INVALIDARG for an unknown level, an
// adapter, or a list with no entries.
GDIP_API HRESULT D3D11CreateDevice(IDXGIAdapter* pAdapter, D3D_DRIVER_TYPE DriverType, HMODULE Software, UINT Flags,
                                   const D3D_FEATURE_LEVEL* pFeatureLevels, UINT FeatureLevels, UINT SDKVersion,
                                   ID3D11Device** ppDevice, D3D_FEATURE_LEVEL* pFeatureLevel,
                                   ID3D11DeviceContext** ppImmediateContext);

namespace plat::gdi {
// Loses the device of the object (a Direct3D or DXGI device, or a Direct2D
// device, context or bitmap made over one, or a window render target, D2D1.h,
// with its bitmaps): every later call of it answers as a lost device does,
// with the reason given. False for any other object.
GDIP_API bool LoseDeviceForTesting(IUnknown* deviceObject, HRESULT reason = DXGI_ERROR_DEVICE_REMOVED);
}  // namespace plat::gdi
