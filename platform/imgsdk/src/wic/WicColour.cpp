// Colour contexts (an ICC profile, or the EXIF colour space that stands for
// one) and the colour transformer between two of them, over LittleCMS.
#include <lcms2.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "colour/ColourProfile.h"
#include "wic/WicSource.h"
#include "wic/WicTransforms.h"

namespace plat::img::wic {

namespace {

// The profile an EXIF colour space stands for: sRGB (1), or Adobe RGB
// (1998) (2): D65, its primaries and a gamma of 563/256.
std::vector<BYTE> ColourExifProfile(UINT space) {
  // Builds the profile in LittleCMS and returns it as ICC bytes, so a context made from an EXIF
  // value can be read like one made from a real profile. An empty vector means the profile could
  // not be made or saved. Any value but 1 takes the Adobe RGB branch; InitializeFromExifColorSpace
  // lets just 1 and 2 through.
  cmsHPROFILE profile = nullptr;
  if (space == 1) {
    profile = cmsCreate_sRGBProfile();
  } else {
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
    // One curve, a gamma of 563/256 = 2.19921875, serves all three channels. The profile keeps its
    // own copies, so the curve is freed once below, whether or not the profile was made.
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    profile = gamma ? cmsCreateRGBProfile(&white, &primaries, curves) : nullptr;
    if (gamma) cmsFreeToneCurve(gamma);
    if (profile) {
      cmsMLU* text = cmsMLUalloc(nullptr, 1);
      cmsMLUsetASCII(text, "en", "US", "Adobe RGB (1998)");
      cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
      cmsMLUfree(text);
    }
  }
  if (!profile) return {};
  const colour::ProfileRef owned(profile);
  cmsUInt32Number size = 0;
  if (!cmsSaveProfileToMem(profile, nullptr, &size) || size == 0) return {};
  std::vector<BYTE> bytes(size);
  if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) return {};
  bytes.resize(size);
  return bytes;
}

// A context is set once: both Initialize methods refuse a second success with
// WINCODEC_ERR_WRONGSTATE. m_profile holds ICC bytes for either kind, and m_type stays
// WICColorContextUninitialized until those bytes are there.
class ColourContextObject final : public IWICColorContext {
 public:
  HRESULT InitializeFromMemory(const BYTE* bytes, UINT size) override {
    // Opening the profile is a test here: the handle is let go at once and the bytes are kept. It
    // runs before the state check, so bad bytes give E_INVALIDARG even on a context already set.
    if (!bytes || size == 0 || !colour::OpenProfile(bytes, size)) return E_INVALIDARG;
    if (m_type != WICColorContextUninitialized) return WINCODEC_ERR_WRONGSTATE;
    m_profile.assign(bytes, bytes + size);
    m_type = WICColorContextProfile;
    return S_OK;
  }
  HRESULT InitializeFromExifColorSpace(UINT value) override {
    if (value != 1 && value != 2) return E_INVALIDARG;
    if (m_type != WICColorContextUninitialized) return WINCODEC_ERR_WRONGSTATE;
    m_profile = ColourExifProfile(value);
    // m_type is still unset here, so a context whose profile could not be built stays
    // uninitialised and can be tried again.
    if (m_profile.empty()) return E_FAIL;
    m_space = value;
    m_type = WICColorContextExifColorSpace;
    return S_OK;
  }
  HRESULT GetType(WICColorContextType* type) override {
    if (!type) return E_INVALIDARG;
    *type = m_type;
    return S_OK;
  }
  HRESULT GetProfileBytes(UINT size, BYTE* buffer, UINT* actual) override {
    if (!actual) return E_INVALIDARG;
    if (m_type == WICColorContextUninitialized) return WINCODEC_ERR_NOTINITIALIZED;
    *actual = UINT(m_profile.size());
    // The size is already in *actual, so a caller can ask without a buffer, allocate and call
    // again, as ColourProfileBytes does.
    if (size == 0 || !buffer) return S_OK;
    if (size < m_profile.size()) return WINCODEC_ERR_INSUFFICIENTBUFFER;
    std::memcpy(buffer, m_profile.data(), m_profile.size());
    return S_OK;
  }
  HRESULT GetExifColorSpace(UINT* value) override {
    if (!value) return E_INVALIDARG;
    *value = m_space;
    return m_type == WICColorContextExifColorSpace ? S_OK : WINCODEC_ERR_NOTINITIALIZED;
  }

 private:
  WICColorContextType m_type = WICColorContextUninitialized;
  std::vector<BYTE> m_profile;
  UINT m_space = 0;
};

// A null context, one not initialised and a failed read all come back empty, which Initialize
// reports as WINCODEC_ERR_NOTINITIALIZED.
std::vector<BYTE> ColourProfileBytes(IWICColorContext* context) {
  UINT size = 0;
  if (!context || FAILED(context->GetProfileBytes(0, nullptr, &size)) || size == 0) return {};
  std::vector<BYTE> bytes(size);
  if (FAILED(context->GetProfileBytes(size, bytes.data(), &size))) return {};
  return bytes;
}

struct ColourCmsTransformCloser {
  void operator()(void* transform) const noexcept { cmsDeleteTransform(transform); }
};
using ColourTransformHandle = std::unique_ptr<std::remove_pointer_t<cmsHTRANSFORM>, ColourCmsTransformCloser>;

class ColourTransformerObject final : public IWICColorTransform, public WicSource {
 public:
  HRESULT Initialize(IWICBitmapSource* source, IWICColorContext* from, IWICColorContext* to,
                     REFWICPixelFormatGUID format) override;
  HRESULT GetSize(UINT* w, UINT* h) override { return SourceSize(w, h); }
  HRESULT GetPixelFormat(WICPixelFormatGUID* f) override { return SourceFormat(f); }
  HRESULT GetResolution(double* x, double* y) override {
    if (!x || !y) return E_INVALIDARG;
    if (!m_source) return WINCODEC_ERR_NOTINITIALIZED;
    return m_source->GetResolution(x, y);
  }
  HRESULT CopyPixels(const WICRect* r, UINT s, UINT n, BYTE* b) override { return SourceCopyPixels(r, s, n, b); }

 protected:
  HRESULT MakeImage(codec::ImageRef& out) override;

 private:
  IWICBitmapSourcePtr m_source;
  // Both transforms (with and without alpha) are made at Initialize, so a
  // pair of profiles that cannot convert fails there and the caller keeps
  // its source; none when the two profiles are the same bytes.
  ColourTransformHandle m_rgb, m_rgba;
};

HRESULT ColourTransformerObject::Initialize(IWICBitmapSource* source, IWICColorContext* from, IWICColorContext* to,
                                            REFWICPixelFormatGUID format) {
  if (!source || !from || !to) return E_INVALIDARG;
  if (m_ready) return WINCODEC_ERR_WRONGSTATE;
  if (!(format == GUID_WICPixelFormat32bppBGRA || format == GUID_WICPixelFormat32bppPBGRA ||
        format == GUID_WICPixelFormat24bppBGR))
    return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  const std::vector<BYTE> fromBytes = ColourProfileBytes(from), toBytes = ColourProfileBytes(to);
  if (fromBytes.empty() || toBytes.empty()) return WINCODEC_ERR_NOTINITIALIZED;
  if (fromBytes != toBytes) {
    const colour::ProfileRef fromProfile = colour::OpenProfile(fromBytes.data(), fromBytes.size());
    const colour::ProfileRef toProfile = colour::OpenProfile(toBytes.data(), toBytes.size());
    // The transforms below read and write three colour bytes per pixel, so a grey or CMYK profile
    // on either side is refused even if it opens.
    if (!fromProfile || !toProfile || cmsGetColorSpace(fromProfile.get()) != cmsSigRgbData ||
        cmsGetColorSpace(toProfile.get()) != cmsSigRgbData)
      return WINCODEC_ERR_UNSUPPORTEDOPERATION;
    m_rgb.reset(cmsCreateTransform(fromProfile.get(), TYPE_RGB_8, toProfile.get(), TYPE_RGB_8, INTENT_PERCEPTUAL, 0));
    // The flag makes LittleCMS carry the alpha byte over; without it, extra channels take no part
    // in the transform.
    m_rgba.reset(cmsCreateTransform(fromProfile.get(), TYPE_RGBA_8, toProfile.get(), TYPE_RGBA_8, INTENT_PERCEPTUAL,
                                    cmsFLAGS_COPY_ALPHA));
    if (!m_rgb || !m_rgba) return WINCODEC_ERR_UNSUPPORTEDOPERATION;
  }
  m_source = source;
  SetFormat(format);
  m_ready = true;
  return S_OK;
}

HRESULT ColourTransformerObject::MakeImage(codec::ImageRef& out) {
  HRESULT hr = ImageOfSource(m_source, out);
  // No transform means that both profiles had the same bytes, so the source's image goes out
  // unchanged.
  if (FAILED(hr) || !m_rgb) return hr;
  VipsImage* next = nullptr;
  // A grey image has to become RGB before a transform can read it: one band becomes three, and
  // grey with alpha becomes four. The band count is read again afterwards because it picks the
  // transform.
  if (vips_image_get_bands(out.get()) <= 2) {
    if (vips_colourspace(out.get(), &next, VIPS_INTERPRETATION_sRGB, nullptr)) return VipsFailure();
    out.reset(next);
  }
  const int bands = vips_image_get_bands(out.get());
  size_t size = 0;
  // This runs the whole pipeline into a new buffer that belongs to this call, so the transform can
  // overwrite it in place. It must be released with g_free.
  void* raw = vips_image_write_to_memory(out.get(), &size);
  if (!raw) return VipsFailure();
  const std::unique_ptr<BYTE, decltype(&g_free)> pixels(static_cast<BYTE*>(raw), &g_free);
  const int width = vips_image_get_width(out.get()), height = vips_image_get_height(out.get());
  cmsHTRANSFORM transform = bands == 4 ? m_rgba.get() : m_rgb.get();
  // Bands of rows on every core; LittleCMS transforms are safe to share.
  const int workers = int(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 8));
  std::vector<std::thread> threads;
  const size_t row = size_t(width) * bands;
  // Each band ends where the next begins, so no row is missed or done twice: 10 rows over 4
  // workers give 0-2, 2-5, 5-7 and 7-10, the end excluded. With fewer rows than workers some bands
  // are empty. An unknown core count (0) is raised to one worker.
  for (int i = 0; i < workers; ++i) {
    const int top = height * i / workers, bottom = height * (i + 1) / workers;
    threads.emplace_back([=, &pixels] {
      for (int y = top; y < bottom; ++y)
        cmsDoTransform(transform, pixels.get() + row * y, pixels.get() + row * y, cmsUInt32Number(width));
    });
  }
  // The threads write into pixels, so all must finish before the buffer is read below and freed on
  // return.
  for (std::thread& t : threads) t.join();
  // The copy gives the image memory of its own, since pixels is freed when this call ends.
  VipsImage* image = vips_image_new_from_memory_copy(pixels.get(), size, width, height, bands, VIPS_FORMAT_UCHAR);
  if (!image) return E_OUTOFMEMORY;
  image->Type = VIPS_INTERPRETATION_sRGB;
  out.reset(image);
  return S_OK;
}

}  // namespace

HRESULT CreateColourContext(IWICColorContext** out) {
  if (!out) return E_INVALIDARG;
  auto* object = new ColourContextObject;
  object->AddRef();
  *out = object;
  return S_OK;
}

HRESULT CreateColourTransformer(IWICColorTransform** out) {
  if (!out) return E_INVALIDARG;
  // MakeImage calls libvips directly, so the library has to be up before a transformer exists.
  if (!codec::EnsureVips()) return E_FAIL;
  auto* object = new ColourTransformerObject;
  object->AddRef();
  *out = object;
  return S_OK;
}

}  // namespace plat::img::wic
