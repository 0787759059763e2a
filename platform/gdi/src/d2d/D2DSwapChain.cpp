// The DXGI adapter and factory of the software device, and swap chains over
// a window's surface: two buffers, of which Present makes the back one the
// window's surface (no copy) and takes the one shown until then as the next
// back buffer.
#include <algorithm>
#include <mutex>

#include "d2d/D2DObjects.h"
#include "gdi/WinGdi.h"
#include "objects/GdiObjects.h"

namespace plat::gdi::d2d {

namespace {

// The chain's back buffer, shared by its buffer surface and the bitmaps made
// over that surface, so they follow each Present.
struct SwapBackBuffer final : SurfaceSource {
  // Guards the pointer below, not the pixels it leads to.
  std::mutex lock;
  std::shared_ptr<Bitmap> bitmap;
  cairo_surface_t* CurrentSurface() override {
    std::lock_guard guard(lock);
    return bitmap ? bitmap->surface : nullptr;
  }
  // The returned reference keeps the bitmap alive across a Present. While it is held, Present1
  // also sees a use count above 1 and does not take that bitmap back for drawing.
  std::shared_ptr<Bitmap> Get() {
    std::lock_guard guard(lock);
    return bitmap;
  }
};

// The surface of whichever bitmap is the back buffer at the time of the call, with at most one GDI
// DC open on it.
class SwapSurfaceObject final : public IDXGISurface1, public DeviceBound {
 public:
  SwapSurfaceObject(std::shared_ptr<DeviceState> state, std::shared_ptr<SwapBackBuffer> back, bool gdi)
      : DeviceBound(std::move(state)), m_back(std::move(back)), m_gdi(gdi) {}
  // Frees a DC that the caller left open; without one, ReleaseDC only returns an error, which is
  // ignored here.
  ~SwapSurfaceObject() override { ReleaseDC(nullptr); }
  const std::shared_ptr<SwapBackBuffer>& Back() const { return m_back; }

  HRESULT GetDesc(DXGI_SURFACE_DESC* desc) override {
    if (!desc) return DXGI_ERROR_INVALID_CALL;
    // Read from the holder at each call, so the size follows ResizeBuffers; without a bitmap it is
    // 0 x 0.
    const std::shared_ptr<Bitmap> bitmap = m_back->Get();
    *desc = {UINT(bitmap ? bitmap->width : 0), UINT(bitmap ? bitmap->height : 0), DXGI_FORMAT_B8G8R8A8_UNORM, {1, 0}};
    return S_OK;
  }
  HRESULT GetDC(BOOL, HDC* hdc) override {
    if (!hdc) return DXGI_ERROR_INVALID_CALL;
    *hdc = nullptr;
    if (Lost()) return DXGI_ERROR_DEVICE_REMOVED;
    // A DC needs a chain made with the GDI-compatible flag, and a second one is refused until
    // ReleaseDC.
    if (!m_gdi || m_dc) return DXGI_ERROR_INVALID_CALL;
    std::shared_ptr<Bitmap> bitmap = m_back->Get();
    if (!bitmap) return DXGI_ERROR_INVALID_CALL;
    // The object table shares ownership of the bitmap under a GDI handle, so ordinary GDI calls
    // draw straight on the back buffer. The bitmap is fixed at this moment: a DC kept over a
    // Present goes on drawing on the old one.
    m_handle = static_cast<HBITMAP>(ObjectTable::Get().Add(std::move(bitmap)));
    m_dc = CreateCompatibleDC(nullptr);
    // Undoes the handle, leaving the object as it was before the call.
    if (!m_dc) {
      DeleteObject(m_handle);
      m_handle = nullptr;
      return E_OUTOFMEMORY;
    }
    m_old = SelectObject(m_dc, m_handle);
    *hdc = m_dc;
    return S_OK;
  }
  HRESULT ReleaseDC(RECT*) override {
    if (!m_dc) return DXGI_ERROR_INVALID_CALL;
    // The DC's first bitmap goes back in before anything is deleted, as GDI does not delete a
    // bitmap that is still selected. Deleting the handle gives up the table's share, not the
    // chain's own.
    SelectObject(m_dc, m_old);
    DeleteDC(m_dc);
    DeleteObject(m_handle);
    m_dc = nullptr;
    m_handle = nullptr;
    m_old = nullptr;
    return S_OK;
  }

 private:
  std::shared_ptr<SwapBackBuffer> m_back;
  bool m_gdi;
  HDC m_dc = nullptr;
  HBITMAP m_handle = nullptr;
  HGDIOBJ m_old = nullptr;
};

// The chain itself holds just the back buffer; the other one is the window's current surface. The
// buffer count in the description is only recorded and makes no further buffers.
class SwapChainObject final : public IDXGISwapChain1, public DeviceBound {
 public:
  SwapChainObject(std::shared_ptr<DeviceState> state, HWND hwnd, const DXGI_SWAP_CHAIN_DESC1& desc)
      : DeviceBound(std::move(state)), m_hwnd(hwnd), m_desc(desc), m_back(std::make_shared<SwapBackBuffer>()) {
    // The caller may have asked for an unknown format; GetDesc1 then reports the one really used.
    m_desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  }
  // Makes the back buffer of the size (0: the client's); false when it cannot.
  bool MakeBuffers(UINT width, UINT height) {
    RECT client{};
    if (!GetClientRect(m_hwnd, &client)) return false;
    // Each side falls back by itself: width 0 and height 200 over a 640 x 480 client give 640 x
    // 200.
    const int w = width ? int(width) : client.right, h = height ? int(height) : client.bottom;
    std::shared_ptr<Bitmap> bitmap = MakeDeviceBitmap(std::max(w, 1), std::max(h, 1));
    if (!bitmap) return false;
    // Only the bitmap inside the shared holder is replaced, so surfaces and device bitmaps handed
    // out earlier move to the new buffer by themselves.
    std::lock_guard guard(m_back->lock);
    m_back->bitmap = std::move(bitmap);
    m_desc.Width = UINT(w);
    m_desc.Height = UINT(h);
    return true;
  }

  HRESULT GetBuffer(UINT buffer, IDXGISurface** surface) override {
    if (!surface) return DXGI_ERROR_INVALID_CALL;
    *surface = nullptr;
    if (Lost()) return DXGI_ERROR_DEVICE_REMOVED;
    // Buffer 0 is the back buffer, the only one that can be reached.
    if (buffer != 0) return DXGI_ERROR_INVALID_CALL;
    // Made at the first call and handed out again afterwards, so that all callers share one
    // surface and its single DC.
    if (!m_surface)
      m_surface = _com_ptr_t<IDXGISurface1>(static_cast<IDXGISurface1*>(
          new SwapSurfaceObject(State(), m_back, (m_desc.Flags & DXGI_SWAP_CHAIN_FLAG_GDI_COMPATIBLE) != 0)));
    *surface = m_surface.GetInterfacePtr();
    (*surface)->AddRef();
    return S_OK;
  }
  HRESULT Present(UINT syncInterval, UINT flags) override { return Present1(syncInterval, flags, nullptr); }
  // The sync interval and the present parameters are not used: the call does not wait for a
  // refresh, and the whole client area counts as changed.
  HRESULT Present1(UINT, UINT flags, const DXGI_PRESENT_PARAMETERS*) override {
    if (Lost()) return DXGI_ERROR_DEVICE_REMOVED;
    if (!IsWindow(m_hwnd)) return DXGI_ERROR_INVALID_CALL;
    // A test stops after the checks for a lost device and a dead window, and shows nothing.
    if (flags & DXGI_PRESENT_TEST) return S_OK;
    std::shared_ptr<Bitmap> shown = m_back->Get();
    if (!shown) return DXGI_ERROR_INVALID_CALL;
    std::shared_ptr<Bitmap> previous;
    // The window takes the drawn buffer and gives back the one it showed. If the window shows W
    // and A is the back buffer, the first Present leaves A shown and W next; the second swaps them
    // again, sizes and references permitting.
    if (!ExchangeWindowSurface(m_hwnd, shown, &previous)) return DXGI_ERROR_INVALID_CALL;
    // The surface shown until now is the next back buffer when it is of the
    // buffers' size and no DC draws on it; else a new one is made.
    if (!previous || previous->width != shown->width || previous->height != shown->height || previous.use_count() > 1)
      previous = MakeDeviceBitmap(shown->width, shown->height);
    if (!previous) return E_OUTOFMEMORY;
    {
      // The next back buffer holds an older frame or is newly made, so drawing cannot build on the
      // frame just presented.
      std::lock_guard guard(m_back->lock);
      m_back->bitmap = std::move(previous);
    }
    RECT client{};
    GetClientRect(m_hwnd, &client);
    plat::ui::ShowSurfaceChange(m_hwnd, client);
    return S_OK;
  }
  HRESULT ResizeBuffers(UINT count, UINT width, UINT height, DXGI_FORMAT format, UINT flags) override {
    if (Lost()) return DXGI_ERROR_DEVICE_REMOVED;
    if (format != DXGI_FORMAT_UNKNOWN && format != DXGI_FORMAT_B8G8R8A8_UNORM) return DXGI_ERROR_INVALID_CALL;
    // A count of zero keeps the recorded one, while the flags are replaced at every call.
    if (count) m_desc.BufferCount = count;
    m_desc.Flags = flags;
    return MakeBuffers(width, height) ? S_OK : DXGI_ERROR_INVALID_CALL;
  }
  HRESULT GetDesc1(DXGI_SWAP_CHAIN_DESC1* desc) override {
    if (!desc) return DXGI_ERROR_INVALID_CALL;
    *desc = m_desc;
    return S_OK;
  }
  HRESULT GetHwnd(HWND* hwnd) override {
    if (!hwnd) return DXGI_ERROR_INVALID_CALL;
    *hwnd = m_hwnd;
    return S_OK;
  }

 private:
  HWND m_hwnd;
  DXGI_SWAP_CHAIN_DESC1 m_desc;
  std::shared_ptr<SwapBackBuffer> m_back;
  _com_ptr_t<IDXGISurface1> m_surface;
};

class SwapFactoryObject final : public IDXGIFactory2, public DeviceBound {
 public:
  using DeviceBound::DeviceBound;
  HRESULT CreateSwapChainForHwnd(IUnknown* device, HWND hwnd, const DXGI_SWAP_CHAIN_DESC1* desc, const void*,
                                 IDXGIOutput*, IDXGISwapChain1** swapChain) override {
    if (!swapChain) return DXGI_ERROR_INVALID_CALL;
    *swapChain = nullptr;
    // A cross-cast from the interface: any object bound to a device state will do as the device,
    // and null or a foreign object gives null.
    auto* bound = dynamic_cast<DeviceBound*>(device);
    if (!bound || !desc || !IsWindow(hwnd)) return DXGI_ERROR_INVALID_CALL;
    if (bound->Lost()) return DXGI_ERROR_DEVICE_REMOVED;
    // One sample per pixel and 2 to 16 buffers are accepted; an unknown format passes and becomes
    // BGRA in the chain.
    if ((desc->Format != DXGI_FORMAT_UNKNOWN && desc->Format != DXGI_FORMAT_B8G8R8A8_UNORM) ||
        desc->SampleDesc.Count != 1 || desc->BufferCount < 2 || desc->BufferCount > 16)
      return DXGI_ERROR_INVALID_CALL;
    // The chain takes the state of the device passed in, not the factory's, so it is lost together
    // with that device.
    _com_ptr_t<IDXGISwapChain1> made(static_cast<IDXGISwapChain1*>(new SwapChainObject(bound->State(), hwnd, *desc)));
    if (!static_cast<SwapChainObject*>(made.GetInterfacePtr())->MakeBuffers(desc->Width, desc->Height))
      return E_OUTOFMEMORY;
    *swapChain = made.Detach();
    return S_OK;
  }
};

class SwapAdapterObject final : public IDXGIAdapter, public DeviceBound {
 public:
  using DeviceBound::DeviceBound;
  HRESULT GetParent(IDXGIFactory2** factory) override {
    if (!factory) return DXGI_ERROR_INVALID_CALL;
    *factory = nullptr;
    if (Lost()) return DXGI_ERROR_DEVICE_REMOVED;
    // Each call makes a new factory; what the factories have in common is the device state.
    auto* object = new SwapFactoryObject(State());
    object->AddRef();
    *factory = object;
    return S_OK;
  }
};

}  // namespace

HRESULT MakeAdapter(std::shared_ptr<DeviceState> state, IDXGIAdapter** adapter) {
  auto* object = new SwapAdapterObject(std::move(state));
  object->AddRef();
  *adapter = object;
  return S_OK;
}

std::shared_ptr<SurfaceSource> SwapChainSurfaceSource(IDXGISurface* surface, const DeviceState* state) {
  auto* own = dynamic_cast<SwapSurfaceObject*>(surface);
  if (!own || own->State().get() != state) return nullptr;
  // Gives the shared holder rather than its present bitmap, so that a device bitmap made from it
  // finds the new back buffer after each Present.
  return own->Back();
}

}  // namespace plat::gdi::d2d
