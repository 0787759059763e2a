// The software Direct3D device with its DXGI face and immediate context,
// the Direct2D factory and device, the rotation matrix, and the hook that
// loses a device.
#include <cmath>

#include "d2d/D2DObjects.h"
#include "objects/GdiObjects.h"

namespace plat::gdi::d2d {

namespace {

// Carries no state beyond the shared DeviceState, and Flush has no queue of its own to submit.
class DevicesImmediateContext final : public ID3D11DeviceContext, public DeviceBound {
 public:
  using DeviceBound::DeviceBound;
  void Flush() override {}
};

// The root of a device family: it creates the DeviceState that its immediate context, adapter and
// Direct2D devices share. Marking that one state as lost therefore reaches all of them.
class DevicesD3DDevice final : public ID3D11Device, public IDXGIDevice1, public DeviceBound {
 public:
  // The base is initialised first, so State() is ready when the immediate context is made. That
  // context gets the state and not this device, which avoids a reference cycle.
  DevicesD3DDevice(D3D_FEATURE_LEVEL level)
      : DeviceBound(std::make_shared<DeviceState>()), m_level(level), m_context(new DevicesImmediateContext(State())) {}
  D3D_FEATURE_LEVEL GetFeatureLevel() override { return m_level; }
  HRESULT GetDeviceRemovedReason() override { return State()->lostReason.load(); }
  void GetImmediateContext(ID3D11DeviceContext** context) override {
    if (!context) return;
    *context = m_context.GetInterfacePtr();
    (*context)->AddRef();
  }
  HRESULT GetAdapter(IDXGIAdapter** adapter) override {
    if (!adapter) return DXGI_ERROR_INVALID_CALL;
    *adapter = nullptr;
    if (Lost()) return DXGI_ERROR_DEVICE_REMOVED;
    return MakeAdapter(State(), adapter);
  }
  HRESULT SetMaximumFrameLatency(UINT latency) override {
    if (Lost()) return DXGI_ERROR_DEVICE_REMOVED;
    if (latency > 16) return DXGI_ERROR_INVALID_CALL;
    // Zero asks for the default of 3. Values up to 16 are stored as given, and 17 or more are
    // refused above without changing the old value.
    m_latency = latency == 0 ? 3 : latency;
    return S_OK;
  }
  HRESULT GetMaximumFrameLatency(UINT* latency) override {
    if (Lost()) return DXGI_ERROR_DEVICE_REMOVED;
    if (!latency) return DXGI_ERROR_INVALID_CALL;
    *latency = m_latency;
    return S_OK;
  }

 private:
  D3D_FEATURE_LEVEL m_level;
  _com_ptr_t<ID3D11DeviceContext> m_context;
  UINT m_latency = 3;
};

// Tied to the Direct3D device only through the shared state; it holds a reference to the factory
// but none to that device.
class DevicesD2DDevice final : public ID2D1Device, public DeviceBound {
 public:
  DevicesD2DDevice(std::shared_ptr<DeviceState> state, ID2D1Factory* factory)
      : DeviceBound(std::move(state)), m_factory(factory) {}
  void GetFactory(ID2D1Factory** factory) override { HandOutFactory(m_factory, factory); }
  HRESULT CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS options, ID2D1DeviceContext** context) override {
    if (!context) return E_INVALIDARG;
    *context = nullptr;
    if (Lost()) return D2DERR_RECREATE_TARGET;
    // Any bit other than the multithreading one is refused. That option is accepted but not passed
    // on, so it changes nothing in the context made.
    if (options & ~D2D1_DEVICE_CONTEXT_OPTIONS_ENABLE_MULTITHREADED_OPTIMIZATIONS) return E_INVALIDARG;
    return MakeDeviceContext(State(), this, m_factory, context);
  }

 private:
  _com_ptr_t<ID2D1Factory> m_factory;
};

class DevicesFactory final : public ID2D1Factory1 {
 public:
  void GetDesktopDpi(FLOAT* dpiX, FLOAT* dpiY) override {
    const FLOAT dpi = FLOAT(ScreenResolution());
    if (dpiX) *dpiX = dpi;
    if (dpiY) *dpiY = dpi;
  }
  HRESULT CreateHwndRenderTarget(const D2D1_RENDER_TARGET_PROPERTIES* properties,
                                 const D2D1_HWND_RENDER_TARGET_PROPERTIES* window,
                                 ID2D1HwndRenderTarget** target) override {
    return MakeHwndRenderTarget(this, properties, window, target);
  }
  // Takes only this library's own Direct3D device, since the shared state has to be read from it;
  // null or a foreign device is an invalid argument. A lost device answers with the DXGI error
  // here, not the Direct2D one.
  HRESULT CreateDevice(IDXGIDevice* dxgiDevice, ID2D1Device** device) override {
    if (!device) return E_INVALIDARG;
    *device = nullptr;
    auto* own = dynamic_cast<DevicesD3DDevice*>(dxgiDevice);
    if (!own) return E_INVALIDARG;
    if (own->Lost()) return DXGI_ERROR_DEVICE_REMOVED;
    auto* object = new DevicesD2DDevice(own->State(), this);
    object->AddRef();
    *device = object;
    return S_OK;
  }
};

bool DevicesKnownLevel(D3D_FEATURE_LEVEL level) {
  switch (level) {
    case D3D_FEATURE_LEVEL_9_1:
    case D3D_FEATURE_LEVEL_9_2:
    case D3D_FEATURE_LEVEL_9_3:
    case D3D_FEATURE_LEVEL_10_0:
    case D3D_FEATURE_LEVEL_10_1:
    case D3D_FEATURE_LEVEL_11_0:
    case D3D_FEATURE_LEVEL_11_1: return true;
    default: return false;
  }
}

}  // namespace

// Shared by the classes that expose their factory. The caller gets its own reference, or null if
// there is no factory.
void HandOutFactory(ID2D1Factory* factory, ID2D1Factory** out) {
  if (!out) return;
  *out = factory;
  if (factory) factory->AddRef();
}

}  // namespace plat::gdi::d2d

// Makes the software device, whichever of the three accepted driver types is named. Outputs are
// nulled first, so a failed call leaves no stale pointers. An explicit adapter is refused.
HRESULT D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, HMODULE, UINT, const D3D_FEATURE_LEVEL* levels,
                          UINT levelCount, UINT, ID3D11Device** device, D3D_FEATURE_LEVEL* level,
                          ID3D11DeviceContext** context) {
  if (device) *device = nullptr;
  if (context) *context = nullptr;
  if (adapter) return E_INVALIDARG;
  if (driverType != D3D_DRIVER_TYPE_HARDWARE && driverType != D3D_DRIVER_TYPE_WARP &&
      driverType != D3D_DRIVER_TYPE_SOFTWARE)
    return E_INVALIDARG;
  if (levels && levelCount == 0) return E_INVALIDARG;
  // The whole list is checked, although only its first entry is used: an unknown level anywhere
  // fails the call.
  for (UINT i = 0; levels && i < levelCount; ++i)
    if (!plat::gdi::d2d::DevicesKnownLevel(levels[i])) return E_INVALIDARG;
  // The first level wins, not the highest: a list of 9_3 and 11_0 gives 9_3. Without a list the
  // level is 11_0.
  const D3D_FEATURE_LEVEL chosen = levels ? levels[0] : D3D_FEATURE_LEVEL_11_0;
  if (level) *level = chosen;
  // With no place for a device or context this is only a query: the level has been filled in and
  // nothing is created.
  if (!device && !context) return S_FALSE;
  _com_ptr_t<ID3D11Device> made(static_cast<ID3D11Device*>(new plat::gdi::d2d::DevicesD3DDevice(chosen)));
  // Must come before Detach, which empties the pointer. If only the context is wanted, the device
  // is released on return and the context lives on with its share of the state.
  if (context) made->GetImmediateContext(context);
  if (device) *device = made.Detach();
  return S_OK;
}

HRESULT D2D1CreateFactory(D2D1_FACTORY_TYPE type, REFIID riid, const D2D1_FACTORY_OPTIONS*, void** factory) {
  if (!factory) return E_INVALIDARG;
  *factory = nullptr;
  if (type != D2D1_FACTORY_TYPE_SINGLE_THREADED && type != D2D1_FACTORY_TYPE_MULTI_THREADED) return E_INVALIDARG;
  if (!(riid == IID_ID2D1Factory) && !(riid == IID_ID2D1Factory1)) return E_NOINTERFACE;
  auto* object = new plat::gdi::d2d::DevicesFactory;
  object->AddRef();
  // Either interface is the same object here; each pointer is of its own type.
  if (riid == IID_ID2D1Factory1)
    *factory = static_cast<ID2D1Factory1*>(object);
  else
    *factory = static_cast<ID2D1Factory*>(object);
  return S_OK;
}

// Rotates about the center by an angle in degrees. The last two values move the center back to
// where it was: 90 degrees about (10, 0) gives offsets of 10 and -10, so (10, 0) stays put and
// (11, 0) goes to (10, 1), which is clockwise with y pointing down.
void D2D1MakeRotateMatrix(FLOAT angle, D2D1_POINT_2F center, D2D1_MATRIX_3X2_F* matrix) {
  if (!matrix) return;
  const double radians = double(angle) * M_PI / 180.0;
  const FLOAT c = FLOAT(std::cos(radians)), s = FLOAT(std::sin(radians));
  *matrix = {c, s, -s, c, center.x - center.x * c + center.y * s, center.y - center.x * s - center.y * c};
}

// Works from any object bound to a device, and the loss applies to everything sharing its state.
// Success codes are refused, because the reason stored must be a failure; null or unbound objects
// return false.
bool plat::gdi::LoseDeviceForTesting(IUnknown* deviceObject, HRESULT reason) {
  auto* bound = dynamic_cast<plat::gdi::d2d::DeviceBound*>(deviceObject);
  if (!bound || SUCCEEDED(reason)) return false;
  bound->State()->lostReason.store(reason);
  return true;
}
