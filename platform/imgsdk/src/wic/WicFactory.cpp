// The imaging factory and its enumerator of decoder infos, registered with
// CoCreateInstance when the imaging library loads.
#include <atomic>
#include <vector>

#include "wic/WicDecoder.h"
#include "wic/WicTransforms.h"
#include "win32/ShellLink.h"

namespace plat::img::wic {

namespace {

// Serves the imaging component through one COM factory object. A static initializer registers
// FactoryMake for the factory's class id; FactoryMake builds a FactoryObject through
// CreateWicImagingFactory, and that object forwards its calls to the component's maker functions.
// Decoder infos come back as an enumerator that walks its own list with a cursor. The one piece of
// shared state is an atomic pointer to the HBITMAP reader, which SetHBitmapPixelsReader must fill
// before bitmaps can be made from an HBITMAP.
class FactoryEnumObject final : public IEnumUnknown {
 public:
  explicit FactoryEnumObject(std::vector<IWICBitmapDecoderInfoPtr> items) : m_items(std::move(items)) {}
  HRESULT Next(ULONG count, IUnknown** out, ULONG* fetched) override {
    // A caller asking for several items must pass fetched, since S_FALSE alone does not say how
    // many slots were filled.
    if (!out || (count > 1 && !fetched)) return E_INVALIDARG;
    ULONG got = 0;
    // The cursor survives between calls: with 5 items, Next(3) gives 3 and S_OK, and a second
    // Next(3) gives 2 and S_FALSE.
    for (; got < count && m_at < m_items.size(); ++got, ++m_at) {
      IUnknown* item = m_items[m_at].GetInterfacePtr();
      // The list keeps its own reference, so the caller gets one of its own to release.
      if (item) item->AddRef();
      out[got] = item;
    }
    if (fetched) *fetched = got;
    return got == count ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    m_at = 0;
    return S_OK;
  }

 private:
  std::vector<IWICBitmapDecoderInfoPtr> m_items;
  size_t m_at = 0;
};

// A function-local static is built on first use, so the reader can be stored even from another
// file's static initializer.
std::atomic<HBitmapPixelsReader>& FactoryHBitmapReader() {
  static std::atomic<HBitmapPixelsReader> reader{nullptr};
  return reader;
}

HRESULT FactoryBitmapFromHBitmap(HBITMAP bitmap, WICBitmapAlphaChannelOption option, IWICBitmap** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  // Loaded once, so the pointer tested for null is the very one called below.
  const HBitmapPixelsReader reader = FactoryHBitmapReader().load();
  if (!reader) return WINCODEC_ERR_UNSUPPORTEDOPERATION;
  UINT width = 0, height = 0;
  std::vector<BYTE> pixels;
  // The reader must fill at least 4 bytes per pixel; the product is taken in size_t so that it
  // does not wrap at 32 bits.
  if (!bitmap || !reader(bitmap, width, height, pixels) || pixels.size() < size_t(width) * height * 4)
    return E_INVALIDARG;
  // The option only says how to read the fourth byte: pre-multiplied alpha, straight alpha, or
  // padding for other values.
  const WICPixelFormatGUID& format = option == WICBitmapUsePremultipliedAlpha ? GUID_WICPixelFormat32bppPBGRA
                                     : option == WICBitmapUseAlpha            ? GUID_WICPixelFormat32bppBGRA
                                                                              : GUID_WICPixelFormat32bppBGR;
  return CreateMemoryBitmap(width, height, format, width * 4, UINT(pixels.size()), pixels.data(), out);
}

class FactoryObject final : public IWICImagingFactory {
 public:
  HRESULT CreateDecoderFromFilename(LPCWSTR path, const GUID*, DWORD, WICDecodeOptions,
                                    IWICBitmapDecoder** out) override {
    return CreateDecoder(path, out);
  }
  HRESULT CreateComponentEnumerator(DWORD types, DWORD, IEnumUnknown** out) override {
    if (!out) return E_INVALIDARG;
    std::vector<IWICBitmapDecoderInfoPtr> items;
    // Other component types yield an empty enumerator with S_OK, not an error.
    if (types & WICDecoder) items = DecoderInfos();
    auto* object = new FactoryEnumObject(std::move(items));
    object->AddRef();
    *out = object;
    return S_OK;
  }
  HRESULT CreateFormatConverter(IWICFormatConverter** out) override { return CreateConverter(out); }
  HRESULT CreateBitmapScaler(IWICBitmapScaler** out) override { return CreateScaler(out); }
  HRESULT CreateBitmapFlipRotator(IWICBitmapFlipRotator** out) override { return CreateFlipRotator(out); }
  HRESULT CreateBitmapClipper(IWICBitmapClipper** out) override { return CreateClipper(out); }
  HRESULT CreateColorContext(IWICColorContext** out) override { return CreateColourContext(out); }
  HRESULT CreateColorTransformer(IWICColorTransform** out) override { return CreateColourTransformer(out); }
  HRESULT CreateBitmapFromMemory(UINT width, UINT height, REFWICPixelFormatGUID format, UINT stride, UINT bytes,
                                 const BYTE* pixels, IWICBitmap** out) override {
    return CreateMemoryBitmap(width, height, format, stride, bytes, pixels, out);
  }
  HRESULT CreateBitmapFromHBITMAP(HBITMAP bitmap, HPALETTE, WICBitmapAlphaChannelOption option,
                                  IWICBitmap** out) override {
    return FactoryBitmapFromHBitmap(bitmap, option, out);
  }
};

HRESULT FactoryMake(REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!(riid == IID_IWICImagingFactory) && !(riid == IID_IUnknown)) return E_NOINTERFACE;
  IWICImagingFactory* factory = nullptr;
  const HRESULT hr = CreateWicImagingFactory(&factory);
  // The pointer leaves as void*, so it must first be cast to exactly the interface asked for. The
  // reference taken in CreateWicImagingFactory passes to the caller.
  if (SUCCEEDED(hr)) *ppv = riid == IID_IUnknown ? static_cast<void*>(static_cast<IUnknown*>(factory)) : factory;
  return hr;
}

// The factory is there for CoCreateInstance as soon as the library is.
const bool g_factoryRegistered = [] {
  plat::RegisterComClass(CLSID_WICImagingFactory, FactoryMake);
  return true;
}();

}  // namespace

}  // namespace plat::img::wic

namespace plat::img {

// Storing null makes CreateBitmapFromHBITMAP answer WINCODEC_ERR_UNSUPPORTEDOPERATION again.
void SetHBitmapPixelsReader(HBitmapPixelsReader reader) { wic::FactoryHBitmapReader().store(reader); }

HRESULT CreateWicImagingFactory(IWICImagingFactory** factory) {
  if (!factory) return E_INVALIDARG;
  auto* object = new wic::FactoryObject;
  object->AddRef();
  *factory = object;
  return S_OK;
}

}  // namespace plat::img
