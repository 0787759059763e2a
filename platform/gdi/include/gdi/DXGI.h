#pragma once
// The DXGI subset the display cache calls: the device's DXGI face, its
// frame latency, and the results of a lost device (D3D11.h makes the
// device). Swap chains are not offered here.
//
// Error rule: calls answer an HRESULT; once the device is lost every call
// answers DXGI_ERROR_DEVICE_REMOVED.
#include "com/ComPtr.h"
#include "gdi/GdiExport.h"
#include "win32/WinTypes.h"

#define DXGI_ERROR_INVALID_CALL ((HRESULT)0x887A0001L)
#define DXGI_ERROR_DEVICE_REMOVED ((HRESULT)0x887A0005L)
#define DXGI_ERROR_DEVICE_HUNG ((HRESULT)0x887A0006L)
#define DXGI_ERROR_DEVICE_RESET ((HRESULT)0x887A0007L)
#define DXGI_ERROR_DRIVER_INTERNAL_ERROR ((HRESULT)0x887A0020L)

enum DXGI_FORMAT { DXGI_FORMAT_UNKNOWN = 0, DXGI_FORMAT_B8G8R8A8_UNORM = 87 };

class IDXGIAdapter;

class GDIP_API IDXGIDevice : public virtual IUnknown {};

class GDIP_API IDXGIDevice1 : public IDXGIDevice {
 public:
  // 1 to 16 frames; 0 restores the default of 3.
  virtual HRESULT SetMaximumFrameLatency(UINT MaxLatency) = 0;
  virtual HRESULT GetMaximumFrameLatency(UINT* pMaxLatency) = 0;
};

typedef _com_ptr_t<IDXGIDevice> IDXGIDevicePtr;
typedef _com_ptr_t<IDXGIDevice1> IDXGIDevice1Ptr;
