// The sources that change another source: the format converter, the
// scaler, the flip-rotator and the clipper; and bitmaps over memory.
#include "wic/WicTransforms.h"

#include <cmath>

#include "wic/WicPixels.h"
#include "wic/WicSource.h"

namespace plat::img::wic {

namespace {

// The pixel formats without alpha: a source in one of them hands its image
// on without the alpha band it may still carry.
bool TransformsFormatIgnoresAlpha(const WICPixelFormatGUID& format) {
  return format == GUID_WICPixelFormat32bppBGR || format == GUID_WICPixelFormat24bppBGR ||
         format == GUID_WICPixelFormat8bppGray;
}

// The source's image as the format it reports says: without alpha where the format has none.
HRESULT TransformsSourceImage(IWICBitmapSource* source, codec::ImageRef& out) {
  HRESULT hr = ImageOfSource(source, out);
  if (FAILED(hr)) return hr;
  WICPixelFormatGUID format{};
  hr = source->GetPixelFormat(&format);
  if (FAILED(hr)) return hr;
  // Alpha is the last band of 2 or 4, so keeping bands - 1 from band 0 leaves grey or RGB.
  const int bands = vips_image_get_bands(out.get());
  if (!TransformsFormatIgnoresAlpha(format) || (bands != 2 && bands != 4)) return S_OK;
  VipsImage* opaque = nullptr;
  // Dropping it here matters to the scaler, which would otherwise weight colours by an alpha the
  // format says is not there.
  if (vips_extract_band(out.get(), &opaque, 0, "n", bands - 1, nullptr)) return VipsFailure();
  out.reset(opaque);
  return S_OK;
}

// Brings an image to exactly width x height (the resamplers round sizes).
HRESULT TransformsExactSize(codec::ImageRef& image, int width, int height) {
  const int w = vips_image_get_width(image.get()), h = vips_image_get_height(image.get());
  if (w == width && h == height) return S_OK;
  VipsImage* out = nullptr;
  // A surplus is cut off at the right and bottom. If either side falls short, vips_embed repeats
  // the edge pixels there: an image of 99 x 50 brought to 100 x 50 gets its last column twice.
  if (w >= width && h >= height) {
    if (vips_extract_area(image.get(), &out, 0, 0, width, height, nullptr)) return VipsFailure();
  } else if (vips_embed(image.get(), &out, 0, 0, width, height, "extend", VIPS_EXTEND_COPY, nullptr)) {
    return VipsFailure();
  }
  image.reset(out);
  // The new image has the exact size, so this second call ends at the comparison above.
  return TransformsExactSize(image, width, height);
}

// The kernels of the interpolation modes (Fant reduces, see Scale).
VipsKernel TransformsKernel(WICBitmapInterpolationMode mode) {
  switch (mode) {
    case WICBitmapInterpolationModeNearestNeighbor: return VIPS_KERNEL_NEAREST;
    case WICBitmapInterpolationModeCubic: return VIPS_KERNEL_CUBIC;
    case WICBitmapInterpolationModeHighQualityCubic: return VIPS_KERNEL_LANCZOS3;
    // Linear lands here, and so does Fant when at least one side grows.
    default: return VIPS_KERNEL_LINEAR;
  }
}

// Resamples with colours weighted by their alpha, so transparent pixels
// lend no colour to their neighbours.
HRESULT TransformsScale(codec::ImageRef& image, int width, int height, WICBitmapInterpolationMode mode) {
  const int w = vips_image_get_width(image.get()), h = vips_image_get_height(image.get());
  // Read before any step replaces the image; the same answer decides on undoing the
  // pre-multiplication at the end.
  const bool alpha = vips_image_get_bands(image.get()) == 2 || vips_image_get_bands(image.get()) == 4;
  VipsImage* out = nullptr;
  if (alpha) {
    if (vips_premultiply(image.get(), &out, nullptr)) return VipsFailure();
    // Letting go of the earlier image is fine: a libvips operation holds references to its inputs.
    image.reset(out);
  }
  const double hscale = double(width) / w, vscale = double(height) / h;
  int failed = 0;
  // Fant is an averaging reduction, so it is used when neither side grows. vips_reduce takes
  // shrink factors while vips_resize takes scales: 400 to 100 pixels is hscale 0.25 and a factor
  // of 4.
  if (mode == WICBitmapInterpolationModeFant && hscale <= 1.0 && vscale <= 1.0)
    failed = vips_reduce(image.get(), &out, 1.0 / hscale, 1.0 / vscale, nullptr);
  else
    failed = vips_resize(image.get(), &out, hscale, "vscale", vscale, "kernel", TransformsKernel(mode), nullptr);
  if (failed) return VipsFailure();
  image.reset(out);
  if (alpha) {
    if (vips_unpremultiply(image.get(), &out, nullptr)) return VipsFailure();
    image.reset(out);
  }
  // Pre-multiplying and its reverse work in floating point, but WritePixelRow reads bytes, so the
  // samples must be 8-bit again before the image is handed on.
  if (vips_image_get_format(image.get()) != VIPS_FORMAT_UCHAR) {
    if (vips_cast_uchar(image.get(), &out, nullptr)) return VipsFailure();
    image.reset(out);
  }
  return TransformsExactSize(image, width, height);
}

// The part every transform shares: the source it reads and its GetSize,
// GetPixelFormat and CopyPixels.
template <typename Interface>
class TransformsBase : public Interface, public WicSource {
 public:
  // A transform's own methods merely forward to WicSource, which calls back into MakeImage when
  // the pixels or the size are first needed.
  HRESULT GetSize(UINT* w, UINT* h) override { return SourceSize(w, h); }
  HRESULT GetPixelFormat(WICPixelFormatGUID* f) override { return SourceFormat(f); }
  // The source's resolution is passed on unchanged, by the scaler too, although its pixel count
  // differs.
  HRESULT GetResolution(double* x, double* y) override {
    if (!x || !y) return E_INVALIDARG;
    if (!m_source) return WINCODEC_ERR_NOTINITIALIZED;
    return m_source->GetResolution(x, y);
  }
  HRESULT CopyPixels(const WICRect* r, UINT s, UINT n, BYTE* b) override { return SourceCopyPixels(r, s, n, b); }

 protected:
  // The source is taken once: a second Initialize is a wrong state, as on Windows.
  HRESULT TakeSource(IWICBitmapSource* source) {
    if (!source) return E_INVALIDARG;
    // m_ready is set by Initialize as its last step, not here. An Initialize that fails after this
    // call can therefore be tried again, and replaces the source.
    if (m_ready) return WINCODEC_ERR_WRONGSTATE;
    m_source = source;
    return S_OK;
  }
  // Kept because MakeImage reads it long after Initialize has returned.
  IWICBitmapSourcePtr m_source;
};

// Does no pixel work of its own. It hands on the source's straight image and records the target
// format, and WritePixelRow converts when CopyPixels runs. A following transform therefore still
// sees full RGB after a converter to grey; just an alpha that the target format lacks is removed
// there, by TransformsSourceImage.
class ConverterObject final : public TransformsBase<IWICFormatConverter> {
 public:
  HRESULT Initialize(IWICBitmapSource* source, REFWICPixelFormatGUID format, WICBitmapDitherType, IWICPalette*,
                     double, WICBitmapPaletteType) override {
    // Checked before the source is taken, so the converter stays uninitialized. The dither,
    // palette and threshold arguments are not used.
    if (!LayoutOf(format)) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
    const HRESULT hr = TakeSource(source);
    if (FAILED(hr)) return hr;
    SetFormat(format);
    m_ready = true;
    return S_OK;
  }

 protected:
  HRESULT MakeImage(codec::ImageRef& out) override { return TransformsSourceImage(m_source, out); }
};

class ScalerObject final : public TransformsBase<IWICBitmapScaler> {
 public:
  HRESULT Initialize(IWICBitmapSource* source, UINT width, UINT height, WICBitmapInterpolationMode mode) override {
    // libvips sizes are int, so larger values could not be stored in m_width and m_height.
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return E_INVALIDARG;
    // A range check that relies on the modes being numbered without gaps from nearest neighbour to
    // high-quality cubic.
    if (mode < WICBitmapInterpolationModeNearestNeighbor || mode > WICBitmapInterpolationModeHighQualityCubic)
      return E_INVALIDARG;
    HRESULT hr = TakeSource(source);
    if (FAILED(hr)) return hr;
    WICPixelFormatGUID format{};
    // Scaling keeps the source's format; CopyPixels converts the scaled image back into it,
    // pre-multiplied if it was so.
    hr = source->GetPixelFormat(&format);
    if (FAILED(hr)) return hr;
    SetFormat(format);
    m_width = int(width);
    m_height = int(height);
    m_mode = mode;
    m_ready = true;
    return S_OK;
  }

 protected:
  HRESULT MakeImage(codec::ImageRef& out) override {
    HRESULT hr = TransformsSourceImage(m_source, out);
    // Works on out in place, and does so after any meaningless alpha has been removed. Pixels are
    // still computed later, when CopyPixels sinks the image.
    if (SUCCEEDED(hr)) hr = TransformsScale(out, m_width, m_height, m_mode);
    return hr;
  }

 private:
  int m_width = 0, m_height = 0;
  WICBitmapInterpolationMode m_mode = WICBitmapInterpolationModeFant;
};

class FlipRotatorObject final : public TransformsBase<IWICBitmapFlipRotator> {
 public:
  HRESULT Initialize(IWICBitmapSource* source, WICBitmapTransformOptions options) override {
    // The low two bits count quarter turns, and the two flip flags may be added. Any other bit is
    // refused.
    if (options & ~(0x3 | WICBitmapTransformFlipHorizontal | WICBitmapTransformFlipVertical)) return E_INVALIDARG;
    HRESULT hr = TakeSource(source);
    if (FAILED(hr)) return hr;
    WICPixelFormatGUID format{};
    hr = source->GetPixelFormat(&format);
    if (FAILED(hr)) return hr;
    SetFormat(format);
    m_options = options;
    m_ready = true;
    return S_OK;
  }

 protected:
  HRESULT MakeImage(codec::ImageRef& out) override {
    const HRESULT hr = TransformsSourceImage(m_source, out);
    if (FAILED(hr)) return hr;
    static constexpr VipsAngle kAngles[] = {VIPS_ANGLE_D0, VIPS_ANGLE_D90, VIPS_ANGLE_D180, VIPS_ANGLE_D270};
    VipsImage* next = nullptr;
    // The turn comes before the flips, and the order shows: a quarter turn clockwise then a
    // horizontal flip leaves the top left pixel at the top left, while the flip first would send
    // it to the bottom right.
    if ((m_options & 0x3) != 0) {
      if (vips_rot(out.get(), &next, kAngles[m_options & 0x3], nullptr)) return VipsFailure();
      out.reset(next);
    }
    if (m_options & WICBitmapTransformFlipHorizontal) {
      if (vips_flip(out.get(), &next, VIPS_DIRECTION_HORIZONTAL, nullptr)) return VipsFailure();
      out.reset(next);
    }
    // Both flips may be set; together they equal a half turn, and their order does not matter.
    if (m_options & WICBitmapTransformFlipVertical) {
      if (vips_flip(out.get(), &next, VIPS_DIRECTION_VERTICAL, nullptr)) return VipsFailure();
      out.reset(next);
    }
    return S_OK;
  }

 private:
  int m_options = 0;
};

class ClipperObject final : public TransformsBase<IWICBitmapClipper> {
 public:
  HRESULT Initialize(IWICBitmapSource* source, const WICRect* rect) override {
    if (!rect || !source) return E_INVALIDARG;
    UINT width = 0, height = 0;
    // For one of our own sources this already makes its image, so the clipper reports an upstream
    // failure at Initialize.
    HRESULT hr = source->GetSize(&width, &height);
    if (FAILED(hr)) return hr;
    // Sums in 64 bits cannot overflow. An empty rectangle is refused, unlike in CopyPixels,
    // because an image needs at least one pixel.
    if (rect->X < 0 || rect->Y < 0 || rect->Width <= 0 || rect->Height <= 0 ||
        int64_t(rect->X) + rect->Width > int64_t(width) || int64_t(rect->Y) + rect->Height > int64_t(height))
      return E_INVALIDARG;
    hr = TakeSource(source);
    if (FAILED(hr)) return hr;
    WICPixelFormatGUID format{};
    hr = source->GetPixelFormat(&format);
    if (FAILED(hr)) return hr;
    SetFormat(format);
    // Copied, so the caller's rectangle need not outlive the call. The source's size was checked
    // above, and MakeImage relies on it.
    m_rect = *rect;
    m_ready = true;
    return S_OK;
  }

 protected:
  HRESULT MakeImage(codec::ImageRef& out) override {
    const HRESULT hr = TransformsSourceImage(m_source, out);
    if (FAILED(hr)) return hr;
    VipsImage* part = nullptr;
    if (vips_extract_area(out.get(), &part, m_rect.X, m_rect.Y, m_rect.Width, m_rect.Height, nullptr))
      return VipsFailure();
    out.reset(part);
    return S_OK;
  }

 private:
  WICRect m_rect{};
};

class MemoryBitmapObject final : public IWICBitmap, public WicSource {
 public:
  // The image is expected in straight samples even when the format is pre-multiplied; CopyPixels
  // multiplies again on the way out. There is no Initialize, so the object is ready at once.
  MemoryBitmapObject(codec::ImageRef image, const WICPixelFormatGUID& format) : m_image(std::move(image)) {
    SetFormat(format);
    m_ready = true;
  }
  HRESULT GetSize(UINT* w, UINT* h) override { return SourceSize(w, h); }
  HRESULT GetPixelFormat(WICPixelFormatGUID* f) override { return SourceFormat(f); }
  HRESULT GetResolution(double* x, double* y) override {
    // Plain pixels carry no resolution, so a fixed 96 dpi is reported on both axes.
    if (!x || !y) return E_INVALIDARG;
    *x = *y = 96.0;
    return S_OK;
  }
  HRESULT CopyPixels(const WICRect* r, UINT s, UINT n, BYTE* b) override { return SourceCopyPixels(r, s, n, b); }

 protected:
  HRESULT MakeImage(codec::ImageRef& out) override {
    // The object keeps its reference in m_image and gives the base class, which caches the image
    // too, one of its own.
    g_object_ref(m_image.get());
    out.reset(m_image.get());
    return S_OK;
  }

 private:
  // Distinct from the private member of the same name in WicSource, which stays empty until Image
  // is first called.
  codec::ImageRef m_image;
};

// Interface is deduced from out, so callers name the object type alone.
template <typename Object, typename Interface>
HRESULT TransformsMake(Interface** out) {
  if (!out) return E_INVALIDARG;
  // libvips must be running before any source makes an image, so an object is not handed out
  // without it.
  if (!codec::EnsureVips()) return E_FAIL;
  auto* object = new Object;
  // This reference belongs to the caller, who ends it with Release.
  object->AddRef();
  *out = object;
  return S_OK;
}

}  // namespace

HRESULT CreateConverter(IWICFormatConverter** out) { return TransformsMake<ConverterObject>(out); }
HRESULT CreateScaler(IWICBitmapScaler** out) { return TransformsMake<ScalerObject>(out); }
HRESULT CreateFlipRotator(IWICBitmapFlipRotator** out) { return TransformsMake<FlipRotatorObject>(out); }
HRESULT CreateClipper(IWICBitmapClipper** out) { return TransformsMake<ClipperObject>(out); }

HRESULT CreateMemoryBitmap(UINT width, UINT height, const WICPixelFormatGUID& format, UINT stride, UINT bytes,
                           const BYTE* pixels, IWICBitmap** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  // Zero marks an unknown format. It is refused before the size check, which needs the real pixel
  // size.
  const UINT pixelBytes = BytesPerPixel(format);
  if (!pixelBytes) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  // Height 0 skips the check because height - 1 would wrap around; ImageFromPixels then refuses
  // it. As in CopyPixels, the last row may lack its padding.
  if (height && uint64_t(stride) * (height - 1) + uint64_t(width) * pixelBytes > bytes) return E_INVALIDARG;
  codec::ImageRef image;
  // Copies the pixels, so the caller may free or change its buffer afterwards.
  const HRESULT hr = ImageFromPixels(width, height, format, stride, pixels, image);
  if (FAILED(hr)) return hr;
  auto* object = new MemoryBitmapObject(std::move(image), format);
  object->AddRef();
  *out = object;
  return S_OK;
}

}  // namespace plat::img::wic
