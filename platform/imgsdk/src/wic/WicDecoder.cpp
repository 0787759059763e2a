// Decoders of the imaging component: decoder infos from the SDK's loaders,
// the file's decoder behind the SDK's header check, its frames and
// embedded previews, and the metadata query reader over the frame's EXIF.
#include "wic/WicDecoder.h"

#include <exiv2/exiv2.hpp>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "codec/LoaderChoice.h"
#include "codec/PictureWriter.h"
#include "codec/Previews.h"
#include "colour/ColourProfile.h"
#include "imgsdk/ImagingCodec.h"
#include "wic/WicSource.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

// All bytes zero means VT_EMPTY with null pointers, a state PropVariantClear can take without
// freeing anything.
void PropVariantInit(PROPVARIANT* pv) {
  if (pv) std::memset(pv, 0, sizeof *pv);
}

HRESULT PropVariantClear(PROPVARIANT* pv) {
  if (!pv) return S_OK;
  // These are the types whose data DecoderQueryValue puts on the heap with calloc, hence
  // std::free. Plain numbers own nothing and fall to the default. A new heap type there needs its
  // case here.
  switch (pv->vt) {
    case VT_LPSTR: std::free(pv->pszVal); break;
    case VT_BLOB: std::free(pv->blob.pBlobData); break;
    case VT_VECTOR | VT_UI2: std::free(pv->caui.pElems); break;
    case VT_VECTOR | VT_UI4: std::free(pv->caul.pElems); break;
    case VT_VECTOR | VT_UI8: std::free(pv->cauh.pElems); break;
    default: break;
  }
  // Emptying the value drops the freed pointer, so clearing it a second time does nothing.
  PropVariantInit(pv);
  return S_OK;
}

namespace plat::img::wic {

namespace {

// ---- decoder infos

class DecoderInfoObject final : public IWICBitmapDecoderInfo {
 public:
  DecoderInfoObject(std::u16string name, std::u16string extensions)
      : m_name(std::move(name)), m_extensions(std::move(extensions)) {}
  HRESULT GetFriendlyName(UINT cch, WCHAR* buffer, UINT* actual) override {
    return CopyText(m_name, cch, buffer, actual);
  }
  HRESULT GetFileExtensions(UINT cch, WCHAR* buffer, UINT* actual) override {
    return CopyText(m_extensions, cch, buffer, actual);
  }

 private:
  std::u16string m_name, m_extensions;
};

// Whether ".JPG" is one of the comma-separated extensions.
bool DecoderListsExtension(const CString& list, const std::u16string& upperExtension) {
  // Entries are compared whole and case-sensitively: in ".JPG,.PNG" the extension ".PNG" matches
  // but ".PN" and ".png" do not. The list is thus expected in upper case, like the extension.
  const std::u16string_view all(list.GetString());
  size_t at = 0;
  // After a trailing comma, at equals the size; substr still allows that and gives an empty entry.
  // Empty entries are skipped, so a file without an extension matches nothing.
  while (at <= all.size()) {
    const size_t comma = all.find(u',', at);
    const std::u16string_view one = all.substr(at, comma == std::u16string_view::npos ? all.npos : comma - at);
    if (!one.empty() && one == upperExtension) return true;
    if (comma == std::u16string_view::npos) break;
    at = comma + 1;
  }
  return false;
}

// ---- frames and previews

class DecoderFrameObject final : public IWICBitmapFrameDecode, public WicSource {
 public:
  // The image must already be in its normalised form, as DecoderNewFrame hands it over, because
  // the pixel format is derived from its band count. The frame is ready at once and has no
  // separate initialise step.
  DecoderFrameObject(codec::ImageRef image, std::vector<BYTE> exif, std::vector<BYTE> icc)
      : m_image(std::move(image)), m_exif(std::move(exif)), m_icc(std::move(icc)) {
    SetFormat(NaturalFormat(vips_image_get_bands(m_image.get())));
    m_ready = true;
  }
  HRESULT GetSize(UINT* w, UINT* h) override { return SourceSize(w, h); }
  HRESULT GetPixelFormat(WICPixelFormatGUID* f) override { return SourceFormat(f); }
  HRESULT GetResolution(double* x, double* y) override { return FrameResolution(x, y); }
  HRESULT CopyPixels(const WICRect* r, UINT s, UINT n, BYTE* b) override { return SourceCopyPixels(r, s, n, b); }
  HRESULT GetMetadataQueryReader(IWICMetadataQueryReader** reader) override {
    return MakeQueryReader(m_exif, reader);
  }
  HRESULT GetColorContexts(UINT count, IWICColorContext** contexts, UINT* actual) override;

 protected:
  HRESULT MakeImage(codec::ImageRef& out) override {
    // The out handle takes over one reference, so another is added first; otherwise m_image and
    // out would both release the same one.
    g_object_ref(m_image.get());
    out.reset(m_image.get());
    return S_OK;
  }

 private:
  // Gives dots per inch: 10 pixels per millimetre become 254. A value of 1 or less on an axis
  // counts as unset and gives 96, each axis by itself.
  HRESULT FrameResolution(double* x, double* y) {
    if (!x || !y) return E_INVALIDARG;
    // libvips keeps pixels per millimetre, 1 when the file says nothing.
    const double xres = vips_image_get_xres(m_image.get()), yres = vips_image_get_yres(m_image.get());
    *x = xres > 1.0 ? xres * 25.4 : 96.0;
    *y = yres > 1.0 ? yres * 25.4 : 96.0;
    return S_OK;
  }
  // 1 sRGB, 2 Adobe RGB, 0 when the EXIF names no space a context can hold.
  UINT ExifSpace() const {
    // The optional colour space is looked for first and wins. Failing that, the EXIF field must be
    // a single unsigned short of 1 to mean sRGB; any other type or value gives 0, and no context
    // is offered.
    if (colour::ExifReportsOptionalColorSpace(m_exif)) return 2;
    PROPVARIANT value;
    PropVariantInit(&value);
    const HRESULT hr = ReadExifField(m_exif, u"/ifd/exif/{ushort=40961}", &value);
    const UINT space = SUCCEEDED(hr) && value.vt == VT_UI2 && value.uiVal == 1 ? 1 : 0;
    // A field with several values comes back as an allocated array, so the value is cleared even
    // when it is not used.
    PropVariantClear(&value);
    return space;
  }

  codec::ImageRef m_image;
  std::vector<BYTE> m_exif, m_icc;
};

HRESULT DecoderFrameObject::GetColorContexts(UINT count, IWICColorContext** contexts, UINT* actual) {
  if (!actual) return E_INVALIDARG;
  // An ICC profile takes precedence, and the EXIF is parsed just when there is none. At most one
  // context is reported.
  const UINT space = m_icc.empty() ? ExifSpace() : 0;
  *actual = (!m_icc.empty() || space) ? 1 : 0;
  // A count of 0 asks how many contexts there are. With a larger count the first one is filled and
  // the others are left alone; it must be uninitialised, or its Initialize call fails.
  if (count == 0 || *actual == 0) return S_OK;
  if (!contexts || !contexts[0]) return E_INVALIDARG;
  if (!m_icc.empty()) return contexts[0]->InitializeFromMemory(m_icc.data(), UINT(m_icc.size()));
  return contexts[0]->InitializeFromExifColorSpace(space);
}

// The header image opened by CreateDecoder answers the page count and the picture size. GetFrame
// opens the source anew for each request, so frames do not depend on one another or on this
// object's image.
class DecoderObject final : public IWICBitmapDecoder {
 public:
  DecoderObject(codec::FileKind kind, codec::LoadSource source, codec::ImageRef header, IWICBitmapDecoderInfo* info)
      : m_kind(kind), m_source(std::move(source)), m_header(std::move(header)), m_info(info) {}
  HRESULT GetDecoderInfo(IWICBitmapDecoderInfo** out) override {
    if (!out) return E_INVALIDARG;
    *out = m_info.GetInterfacePtr();
    // The caller gets a reference of its own, beside the one m_info holds.
    if (*out) (*out)->AddRef();
    return *out ? S_OK : WINCODEC_ERR_COMPONENTNOTFOUND;
  }
  HRESULT GetFrameCount(UINT* count) override {
    if (!count) return E_INVALIDARG;
    *count = UINT(std::max(vips_image_get_n_pages(m_header.get()), 1));
    return S_OK;
  }
  HRESULT GetFrame(UINT index, IWICBitmapFrameDecode** frame) override;
  HRESULT GetPreview(IWICBitmapSource** preview) override;
  // Contexts are offered by the frames; the decoder itself reports none.
  HRESULT GetColorContexts(UINT, IWICColorContext**, UINT* actual) override {
    if (!actual) return E_INVALIDARG;
    *actual = 0;
    return S_OK;
  }

 private:
  codec::FileKind m_kind;
  codec::LoadSource m_source;
  codec::ImageRef m_header;
  IWICBitmapDecoderInfoPtr m_info;
};

HRESULT DecoderNewFrame(codec::ImageRef image, IWICBitmapFrameDecode** frame) {
  // Both blocks are taken from the image as it was opened, before NormaliseForStore gets to work
  // on it, so the frame reports the file's own metadata.
  std::vector<BYTE> exif = ExifOf(image.get()), icc = IccOf(image.get());
  CString error;
  if (!codec::NormaliseForStore(image, false, error)) return WINCODEC_ERR_BADIMAGE;
  auto* object = new DecoderFrameObject(std::move(image), std::move(exif), std::move(icc));
  object->AddRef();
  *frame = object;
  return S_OK;
}

HRESULT DecoderObject::GetFrame(UINT index, IWICBitmapFrameDecode** frame) {
  if (!frame) return E_INVALIDARG;
  *frame = nullptr;
  UINT count = 0;
  GetFrameCount(&count);
  // Indexes start at 0: a file of 3 pages takes 0 to 2. GetFrameCount reports at least 1, so index
  // 0 gets past this check for any file.
  if (index >= count) return WINCODEC_ERR_FRAMEMISSING;
  CString error;
  // Random access: callers read a frame more than once (a histogram, then
  // the bitmap) and turn it, which reads rows out of order.
  codec::ImageRef image = codec::OpenWithLoader(m_kind, m_source, int(index), error, false);
  if (!image) return WINCODEC_ERR_BADIMAGE;
  return DecoderNewFrame(std::move(image), frame);
}

HRESULT DecoderObject::GetPreview(IWICBitmapSource** preview) {
  if (!preview) return E_INVALIDARG;
  *preview = nullptr;
  std::vector<std::pair<ULONG, ULONG>> sizes;
  CString error;
  // A file whose previews cannot be listed and one that has none give the same answer, so a caller
  // can fall back to the frame itself.
  if (!codec::ListPreviewSizes(m_source.posixPath, sizes, error) || sizes.empty())
    return WINCODEC_ERR_UNSUPPORTEDOPERATION;
  const int width = vips_image_get_width(m_header.get()), height = vips_image_get_height(m_header.get());
  std::vector<BYTE> jpeg;
  // The size asked for is the last one on the list; the picture's own width and height go along
  // with it.
  if (!codec::FindCoveringPreview(m_source.posixPath, int(sizes.back().first), int(sizes.back().second), width, height,
                                  jpeg))
    return WINCODEC_ERR_UNSUPPORTEDOPERATION;
  // The path is empty because the source is the buffer in memory. It points into jpeg, which must
  // stay alive and unchanged while the image is being read.
  const codec::LoadSource bytes{std::string(), jpeg.data(), jpeg.size(), ".JPG"};
  // The preview's bytes meet the same header check as any file.
  if (codec::KindOf(bytes, error) != codec::FileKind::JPEG) return WINCODEC_ERR_BADIMAGE;
  codec::ImageRef opened = codec::OpenWithLoader(codec::FileKind::JPEG, bytes, 0, error, false);
  if (!opened) return WINCODEC_ERR_BADIMAGE;
  // The bytes go with this call: the preview is decoded now.
  VipsImage* copy = vips_image_copy_memory(opened.get());
  if (!copy) return VipsFailure();
  IWICBitmapFrameDecode* frame = nullptr;
  const HRESULT hr = DecoderNewFrame(codec::ImageRef(copy), &frame);
  // The reference DecoderNewFrame took passes to the caller. On failure *preview stays null.
  if (SUCCEEDED(hr)) *preview = frame;
  return hr;
}

// ---- the metadata query reader

class DecoderQueryReader final : public IWICMetadataQueryReader {
 public:
  explicit DecoderQueryReader(std::vector<BYTE> exif) : m_exif(std::move(exif)) {}
  HRESULT GetMetadataByName(LPCWSTR name, PROPVARIANT* value) override {
    return ReadExifField(m_exif, name, value);
  }

 private:
  std::vector<BYTE> m_exif;
};

// The EXIF key of a query; false for a query this reader does not know.
bool DecoderQueryKey(std::u16string_view query, uint16_t& tag, std::string& group) {
  // This named query is a second way to ask for tag 274 of the main image directory, the same as
  // "/ifd/{ushort=274}".
  if (query == u"System.Photo.Orientation") {
    tag = 274;
    group = "Image";
    return true;
  }
  // The prefix is optional: "/app1/ifd/{ushort=274}" and "/ifd/{ushort=274}" both give group
  // "Image" and tag 274. The 18 and 13 cut off below are the lengths of the matched prefixes and
  // must change with them.
  if (query.starts_with(u"/app1")) query.remove_prefix(5);
  std::u16string_view rest;
  if (query.starts_with(u"/ifd/exif/{ushort=")) {
    group = "Photo";
    rest = query.substr(18);
  } else if (query.starts_with(u"/ifd/{ushort=")) {
    group = "Image";
    rest = query.substr(13);
  } else {
    return false;
  }
  // At least one digit and the closing brace must be left, so "/ifd/{ushort=}" is refused.
  if (rest.size() < 2 || rest.back() != u'}') return false;
  unsigned value = 0;
  for (char16_t c : rest.substr(0, rest.size() - 1)) {
    // Checking the range before the next digit is added keeps the number from overflowing, however
    // long the query is: it cannot pass 655359.
    if (c < u'0' || c > u'9' || value > 0xFFFF) return false;
    value = value * 10 + unsigned(c - u'0');
  }
  // The loop tests the value before it adds a digit, so a number that gets too large with its last
  // one, such as 70000, is caught here.
  if (value > 0xFFFF) return false;
  tag = uint16_t(value);
  return true;
}

// Uses calloc because PropVariantClear releases with free. At least one element is requested, so
// an empty value does not hang on what calloc does with a size of 0.
template <typename T>
T* DecoderAllocate(size_t count) {
  return static_cast<T*>(std::calloc(std::max<size_t>(count, 1), sizeof(T)));
}

HRESULT DecoderQueryValue(const Exiv2::Exifdatum& datum, PROPVARIANT* out) {
  // One number goes out as a plain value, several as a counted array. The caller has already
  // turned away a field without values. In the array cases vt and the pointer are set before the
  // elements are converted, so if Exiv2 throws midway, ReadExifField can free the array.
  const long count = datum.count();
  switch (datum.typeId()) {
    case Exiv2::unsignedShort:
      if (count == 1) {
        out->vt = VT_UI2;
        out->uiVal = USHORT(datum.toLong(0));
        return S_OK;
      }
      out->vt = VT_VECTOR | VT_UI2;
      out->caui.cElems = ULONG(count);
      out->caui.pElems = DecoderAllocate<USHORT>(size_t(count));
      for (long i = 0; i < count; ++i) out->caui.pElems[i] = USHORT(datum.toLong(i));
      return S_OK;
    case Exiv2::unsignedLong:
      if (count == 1) {
        out->vt = VT_UI4;
        out->ulVal = ULONG(datum.toLong(0));
        return S_OK;
      }
      out->vt = VT_VECTOR | VT_UI4;
      out->caul.cElems = ULONG(count);
      out->caul.pElems = DecoderAllocate<ULONG>(size_t(count));
      for (long i = 0; i < count; ++i) out->caul.pElems[i] = ULONG(datum.toLong(i));
      return S_OK;
    case Exiv2::unsignedRational: {
      const auto rational = [&](long i) {
        const Exiv2::Rational r = datum.toRational(i);
        ULARGE_INTEGER v;
        // A fraction is packed as numerator in the low half and denominator in the high half:
        // 1/125 has LowPart 1 and HighPart 125.
        v.u.LowPart = DWORD(r.first);
        v.u.HighPart = DWORD(r.second);
        return v;
      };
      if (count == 1) {
        out->vt = VT_UI8;
        out->uhVal = rational(0);
        return S_OK;
      }
      out->vt = VT_VECTOR | VT_UI8;
      out->cauh.cElems = ULONG(count);
      out->cauh.pElems = DecoderAllocate<ULARGE_INTEGER>(size_t(count));
      for (long i = 0; i < count; ++i) out->cauh.pElems[i] = rational(i);
      return S_OK;
    }
    case Exiv2::asciiString: {
      const std::string text = datum.toString();
      out->vt = VT_LPSTR;
      // The extra byte is left at zero by DecoderAllocate and ends the string, as the copy below
      // leaves the terminator out.
      out->pszVal = DecoderAllocate<char>(text.size() + 1);
      std::memcpy(out->pszVal, text.c_str(), text.size());
      return S_OK;
    }
    case Exiv2::undefined:
    case Exiv2::unsignedByte: {
      // Byte fields go out as a blob even when they hold a single byte. The byte order passed to
      // copy makes no difference to single bytes.
      const long size = datum.size();
      out->vt = VT_BLOB;
      out->blob.cbSize = ULONG(size);
      out->blob.pBlobData = DecoderAllocate<BYTE>(size_t(size));
      datum.copy(out->blob.pBlobData, Exiv2::littleEndian);
      return S_OK;
    }
    // Signed and floating-point fields, among others, end here with the value still empty, and
    // look to the caller like a missing field.
    default: return WINCODEC_ERR_PROPERTYNOTFOUND;
  }
}

}  // namespace

HRESULT MakeQueryReader(const std::vector<BYTE>& exif, IWICMetadataQueryReader** reader) {
  if (!reader) return E_INVALIDARG;
  auto* object = new DecoderQueryReader(exif);
  object->AddRef();
  *reader = object;
  return S_OK;
}

HRESULT ReadExifField(const std::vector<BYTE>& exif, LPCWSTR name, PROPVARIANT* value) {
  if (!name || !value) return E_INVALIDARG;
  // The value is emptied before anything can fail, because the error paths below call
  // PropVariantClear, which would otherwise free whatever pointer the caller's memory happened to
  // hold.
  PropVariantInit(value);
  uint16_t tag = 0;
  std::string group;
  if (!DecoderQueryKey(name, tag, group)) return WINCODEC_ERR_PROPERTYNOTFOUND;
  // The block may start with the six-byte marker a JPEG segment carries. Exiv2 wants the TIFF
  // header that follows it, and those eight bytes must be there.
  const size_t skip = exif.size() >= 6 && std::memcmp(exif.data(), "Exif\0\0", 6) == 0 ? 6 : 0;
  if (exif.size() < skip + 8) return WINCODEC_ERR_PROPERTYNOTFOUND;
  try {
    codec::EnsureExiv2();
    Exiv2::ExifData data;
    if (Exiv2::ExifParser::decode(data, exif.data() + skip, uint32_t(exif.size() - skip)) == Exiv2::invalidByteOrder)
      return WINCODEC_ERR_PROPERTYNOTFOUND;
    const auto found = data.findKey(Exiv2::ExifKey(tag, group));
    if (found == data.end() || found->count() == 0) return WINCODEC_ERR_PROPERTYNOTFOUND;
    const HRESULT hr = DecoderQueryValue(*found, value);
    if (FAILED(hr)) PropVariantClear(value);
    return hr;
  } catch (const Exiv2::AnyError&) {
    // Exiv2 may throw while parsing, building the key or converting a value. A partly filled value
    // is freed, and no exception leaves through this interface.
    PropVariantClear(value);
    return WINCODEC_ERR_PROPERTYNOTFOUND;
  }
}

// Builds new info objects on each call, one per loader and in the loaders' order.
std::vector<IWICBitmapDecoderInfoPtr> DecoderInfos() {
  std::vector<IWICBitmapDecoderInfoPtr> out;
  for (const LoaderInfo& loader : GetLoaders())
    out.emplace_back(new DecoderInfoObject(loader.name.GetString(), loader.extensions.GetString()));
  return out;
}

HRESULT CreateDecoder(LPCWSTR path, IWICBitmapDecoder** decoder) {
  if (!path || !decoder) return E_INVALIDARG;
  *decoder = nullptr;
  codec::LoadSource source;
  CString error;
  if (!codec::SourceOfPath(CString(path), source, error)) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
  // The extension first: a file no loader lists never reaches one.
  const std::u16string extension = plat::FromUtf8(source.upperExtension);
  IWICBitmapDecoderInfoPtr info;
  for (const LoaderInfo& loader : GetLoaders())
    if (DecoderListsExtension(loader.extensions, extension)) {
      // The first loader that lists the extension supplies the info. It describes the loader by
      // extension alone, while the kind that opens the file comes from KindOf below.
      info = new DecoderInfoObject(loader.name.GetString(), loader.extensions.GetString());
      break;
    }
  if (!info) return WINCODEC_ERR_COMPONENTNOTFOUND;
  struct stat status {};
  // stat follows symbolic links, so a link to a regular file passes. Directories, pipes and
  // devices are refused before any reader opens them.
  if (::stat(source.posixPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  if (!codec::EnsureVips()) return E_FAIL;
  const codec::FileKind kind = codec::KindOf(source, error);
  // A kind without a loader name is refused, unless it is Generic, which goes on to
  // OpenWithLoader.
  if (kind == codec::FileKind::Unknown || (!codec::LoaderName(kind, false) && kind != codec::FileKind::Generic))
    return WINCODEC_ERR_COMPONENTNOTFOUND;
  codec::ImageRef header = codec::OpenWithLoader(kind, source, 0, error);
  if (!header) return WINCODEC_ERR_BADIMAGE;
  const uint64_t width = uint64_t(vips_image_get_width(header.get())), height = uint64_t(vips_image_get_height(header.get()));
  // A file smaller than its pixels could fill, or beyond the SDK's pixel
  // limit, is refused before anything is allocated.
  if (!codec::WithinPixelLimit(SessionSettings{}, width, height, error) ||
      uint64_t(status.st_size) < codec::LeastBytesFor(kind, width, height))
    return WINCODEC_ERR_BADIMAGE;
  // source is moved away here, so the checks that need its path have to come earlier. The header
  // goes along, which spares the decoder from opening the file again for its size and page count.
  auto* object = new DecoderObject(kind, std::move(source), std::move(header), info);
  object->AddRef();
  *decoder = object;
  return S_OK;
}

}  // namespace plat::img::wic
