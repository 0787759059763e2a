// The shared part of every bitmap source: the lazily made image, the pixel
// writer behind CopyPixels, and the helpers of the component's files.
#include "wic/WicSource.h"

#include <algorithm>
#include <cstring>

#include "posix/RaceHandOff.h"
#include "wic/WicPixels.h"

namespace plat::img::wic {

namespace {

// Where the rows of one CopyPixels go, and in which form.
struct SourceCopyTarget {
  const WicPixelLayout* layout;
  BYTE* buffer;
  // Bytes from one row of the buffer to the next, which may be more than the pixels take.
  UINT stride;
};

// Regions are made and written on libvips' worker threads at once; each
// writes its own rows of the buffer.
int SourceCopyRegion(VipsRegion* out, void* seq, void*, void* b, gboolean*) {
  auto* in = static_cast<VipsRegion*>(seq);
  const auto* target = static_cast<const SourceCopyTarget*>(b);
  const plat::RaceHandOffScope handOff(target);
  // The area is in coordinates of the image being sunk. SourceCopyPixels cuts its rectangle out
  // first, so (0, 0) is the first pixel of the buffer.
  const VipsRect area = out->valid;
  // The pixels are computed here, so a decoding or transform error surfaces as -1 and makes
  // vips_sink fail.
  if (vips_region_prepare(in, &area)) return -1;
  const int bands = vips_image_get_bands(in->im);
  for (int y = area.top; y < area.top + area.height; ++y) {
    const auto* from = reinterpret_cast<const BYTE*>(VIPS_REGION_ADDR(in, area.left, y));
    BYTE* to = target->buffer + size_t(y) * target->stride + size_t(area.left) * target->layout->bytes;
    WritePixelRow(*target->layout, from, bands, to, area.width);
  }
  return 0;
}

}  // namespace

HRESULT WicSource::Image(codec::ImageRef& out) {
  // Held while MakeImage runs, so two threads cannot make the image twice. MakeImage must not call
  // Image on its own object: the mutex is not recursive.
  std::lock_guard<std::mutex> guard(m_lock);
  out.reset();
  if (!m_ready) return WINCODEC_ERR_NOTINITIALIZED;
  if (!m_made) {
    // A failure is remembered as well as a success; later calls return the same HRESULT without
    // another try.
    m_madeResult = MakeImage(m_image);
    m_made = true;
    if (FAILED(m_madeResult)) m_image.reset();
  }
  if (FAILED(m_madeResult)) return m_madeResult;
  // m_image keeps its reference and out gets a second one, so the caller's image outlives this
  // source if need be.
  g_object_ref(m_image.get());
  out.reset(m_image.get());
  return S_OK;
}

HRESULT WicSource::SourceSize(UINT* width, UINT* height) {
  if (!width || !height) return E_INVALIDARG;
  *width = *height = 0;
  codec::ImageRef image;
  // Asking for the size makes the image, so an error in making it can already appear here.
  const HRESULT hr = Image(image);
  if (FAILED(hr)) return hr;
  *width = UINT(vips_image_get_width(image.get()));
  *height = UINT(vips_image_get_height(image.get()));
  return S_OK;
}

HRESULT WicSource::SourceFormat(WICPixelFormatGUID* format) {
  if (!format) return E_INVALIDARG;
  // Unlike the size, the format is known from initialization, and no image is made to answer.
  if (!m_ready) return WINCODEC_ERR_NOTINITIALIZED;
  *format = m_format;
  return S_OK;
}

HRESULT WicSource::SourceCopyPixels(const WICRect* rect, UINT stride, UINT bufferSize, BYTE* buffer) {
  if (!buffer) return E_INVALIDARG;
  codec::ImageRef image;
  const HRESULT hr = Image(image);
  if (FAILED(hr)) return hr;
  const int width = vips_image_get_width(image.get()), height = vips_image_get_height(image.get());
  const WICRect whole{0, 0, width, height};
  const WICRect area = rect ? *rect : whole;
  // Subtracting from the image size instead of adding to X keeps huge values from overflowing. A
  // rectangle wider than the image makes the right side negative and is refused too.
  if (area.X < 0 || area.Y < 0 || area.Width < 0 || area.Height < 0 || area.X > width - area.Width ||
      area.Y > height - area.Height)
    return E_INVALIDARG;
  if (area.Width == 0 || area.Height == 0) return S_OK;
  const WicPixelLayout* layout = LayoutOf(Format());
  if (!layout) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  const uint64_t rowBytes = uint64_t(area.Width) * layout->bytes;
  if (stride < rowBytes) return E_INVALIDARG;
  // The last row needs no padding: 10 pixels of 3 bytes in 3 rows at stride 32 need 32 * 2 + 30 =
  // 94 bytes, not 96. The sum is taken in 64 bits.
  if (uint64_t(stride) * (area.Height - 1) + rowBytes > bufferSize) return WINCODEC_ERR_INSUFFICIENTBUFFER;
  VipsImage* part = image.get();
  codec::ImageRef extracted;
  if (area.X != 0 || area.Y != 0 || area.Width != width || area.Height != height) {
    VipsImage* out = nullptr;
    if (vips_extract_area(image.get(), &out, area.X, area.Y, area.Width, area.Height, nullptr)) return VipsFailure();
    // Holds the cut-out image until the sink below is done; part is a plain pointer to it.
    extracted.reset(out);
    part = out;
  }
  SourceCopyTarget target{layout, buffer, stride};
  plat::RaceHandOffRelease(&target);
  // vips_start_one gives each worker its own input region on part, which arrives as seq. The call
  // returns after the workers have finished, so target may live on this stack.
  const int failed = vips_sink(part, vips_start_one, SourceCopyRegion, vips_stop_one, part, &target);
  plat::RaceHandOffAcquire(&target);
  if (failed) return VipsFailure();
  return S_OK;
}

// A cross cast between two unrelated bases of one object, which works because the component's
// sources derive from both. A null source gives null.
WicSource* AsWicSource(IWICBitmapSource* source) { return dynamic_cast<WicSource*>(source); }

HRESULT ImageOfSource(IWICBitmapSource* source, codec::ImageRef& out) {
  out.reset();
  if (!source) return E_INVALIDARG;
  // Our own image is taken straight, before any pre-multiplying or byte swapping, so a chain of
  // sources loses nothing between its links.
  if (WicSource* own = AsWicSource(source)) return own->Image(out);
  UINT width = 0, height = 0;
  WICPixelFormatGUID format{};
  HRESULT hr = source->GetSize(&width, &height);
  if (SUCCEEDED(hr)) hr = source->GetPixelFormat(&format);
  if (FAILED(hr)) return hr;
  const UINT bytes = BytesPerPixel(format);
  if (!bytes) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  std::vector<BYTE> pixels(size_t(width) * height * bytes);
  // A foreign source is read whole and at once, into rows without padding; here the chain stops
  // being lazy.
  hr = source->CopyPixels(nullptr, width * bytes, UINT(pixels.size()), pixels.data());
  if (FAILED(hr)) return hr;
  return ImageFromPixels(width, height, format, width * bytes, pixels.data(), out);
}

UINT BytesPerPixel(const WICPixelFormatGUID& format) {
  const WicPixelLayout* layout = LayoutOf(format);
  return layout ? layout->bytes : 0;
}

WICPixelFormatGUID NaturalFormat(int bands) {
  switch (bands) {
    case 1: return GUID_WICPixelFormat8bppGray;
    case 3: return GUID_WICPixelFormat24bppBGR;
    // Two bands land here as well: no layout holds grey with alpha, so the grey is spread over the
    // three colours and the alpha kept.
    default: return GUID_WICPixelFormat32bppBGRA;
  }
}

HRESULT VipsFailure() {
  // libvips appends its messages to a shared buffer, so text left behind would pile up and mix
  // with later errors.
  vips_error_clear();
  return WINCODEC_ERR_BADIMAGE;
}

namespace {

std::vector<BYTE> SourceBlob(VipsImage* image, const char* name) {
  const void* data = nullptr;
  size_t size = 0;
  // The type is asked first because reading a missing field would count as a libvips error and
  // leave a message.
  if (!image || !vips_image_get_typeof(image, name) || vips_image_get_blob(image, name, &data, &size) || !data)
    return {};
  const auto* bytes = static_cast<const BYTE*>(data);
  // The blob belongs to the image, so its bytes are copied and stay valid after the image is gone.
  return {bytes, bytes + size};
}

}  // namespace

std::vector<BYTE> ExifOf(VipsImage* image) { return SourceBlob(image, VIPS_META_EXIF_NAME); }

std::vector<BYTE> IccOf(VipsImage* image) { return SourceBlob(image, VIPS_META_ICC_NAME); }

HRESULT CopyText(const std::u16string& text, UINT cch, WCHAR* buffer, UINT* actual) {
  const UINT needed = UINT(text.size() + 1);
  // Set before the buffer is looked at, so a caller with too small a buffer still learns the size.
  // For "PNG" it is 4: no buffer gives S_OK, a buffer of 3 gives WINCODEC_ERR_INSUFFICIENTBUFFER.
  if (actual) *actual = needed;
  if (cch == 0 || !buffer) return actual ? S_OK : E_INVALIDARG;
  if (cch < needed) return WINCODEC_ERR_INSUFFICIENTBUFFER;
  std::memcpy(buffer, text.c_str(), needed * sizeof(WCHAR));
  return S_OK;
}

}  // namespace plat::img::wic
