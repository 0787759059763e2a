// What the SDK tells of a file without loading its picture, and of itself.
#include <algorithm>

#include "codec/LoaderChoice.h"
#include "codec/Previews.h"
#include "codec/RawLoad.h"
#include "codec/VipsEngine.h"
#include "imgsdk/ImagingCodec.h"
#include "win32/TextConv.h"

namespace plat::img {

namespace {

// The text for FileInfo's first slot. Kinds without a case, Unknown among them, give an empty
// text; GetFileInfo returns before this call when the kind is Unknown.
const char16_t* QueryFormatName(codec::FileKind kind) {
  switch (kind) {
    case codec::FileKind::JPEG: return u"JPEG";
    case codec::FileKind::PNG: return u"PNG";
    case codec::FileKind::GIF: return u"GIF";
    case codec::FileKind::TIFF: return u"TIFF";
    case codec::FileKind::WebP: return u"WebP";
    case codec::FileKind::HEIF: return u"HEIF";
    case codec::FileKind::JPEG2000: return u"JPEG 2000";
    case codec::FileKind::PSD: return u"PSD";
    case codec::FileKind::BMP: return u"BMP";
    case codec::FileKind::TGA: return u"TGA";
    case codec::FileKind::Raw: return u"Camera RAW";
    case codec::FileKind::Generic: return u"Generic";
    default: return u"";
  }
}

// Works from the format code that FormatCodeOf gives, not from the file's kind, so one kind can
// have several answers: a TIFF with compression 5 arrives as kFormatTIFFLZW and reads "LZW". Codes
// without a case, such as kFormatWebP or kFormatTIFFOther, give an empty text.
const char16_t* QueryCompressionName(int format) {
  switch (format) {
    case kFormatJPEG: return u"JPEG baseline";
    case kFormatJPEGProgressive: return u"JPEG progressive";
    case kFormatPNG: return u"Deflate";
    case kFormatTIFF: return u"None";
    case kFormatTIFFCCITT: return u"CCITT";
    case kFormatTIFFJPEG: return u"JPEG";
    case kFormatTIFFLZW: return u"LZW";
    case kFormatTIFFPackBits: return u"PackBits";
    case kFormatTIFFDeflate: return u"Deflate";
    case kFormatGIF:
    case kFormatGIFInterlaced: return u"LZW";
    case kFormatTGARLE: return u"RLE";
    default: return u"";
  }
}

CString QueryText(VipsImage* image, const char* name) {
  const char* text = nullptr;
  // The typeof test comes first so that an absent field is passed over without libvips recording
  // an error. The text found belongs to the image, so it is converted into a string of its own
  // before returning.
  if (!vips_image_get_typeof(image, name) || vips_image_get_string(image, name, &text) || !text) return CString();
  return CString(plat::FromUtf8(text).c_str());
}

// The loaders the header check hands files to, in the order of their
// kinds, with the extensions it knows for each (the generic ones aside).
struct QueryLoader {
  codec::FileKind kind;
  const char16_t* name;
  // Upper case with the leading dot, the same form as LoadSource::upperExtension and the
  // registered generic extensions, so the lists can be compared directly.
  std::vector<const char*> extensions;
};

// Built once, on the first call, and constant afterwards, so callers may keep references into it
// and read it from several threads without a lock. The Generic entry has no extensions here
// because its list can grow at run time; GetLoaders fills it in.
const std::vector<QueryLoader>& QueryLoaders() {
  static const std::vector<QueryLoader> loaders = {
      {codec::FileKind::JPEG, u"JPEG (jpegload)", {".JPG", ".JPEG", ".JPE"}},
      {codec::FileKind::PNG, u"PNG (pngload)", {".PNG"}},
      {codec::FileKind::GIF, u"GIF (gifload)", {".GIF"}},
      {codec::FileKind::TIFF, u"TIFF (tiffload)", {".TIF", ".TIFF"}},
      {codec::FileKind::WebP, u"WebP (webpload)", {".WEBP"}},
      {codec::FileKind::HEIF, u"HEIF (heifload)", {".HEIC", ".HEIF", ".AVIF"}},
      {codec::FileKind::JPEG2000, u"JPEG 2000 (jp2kload)", {".JP2", ".J2K", ".JPX"}},
      {codec::FileKind::PSD, u"PSD (magickload)", {".PSD"}},
      {codec::FileKind::BMP, u"BMP (magickload)", {".BMP"}},
      {codec::FileKind::TGA, u"TGA (magickload)", {".TGA"}},
      {codec::FileKind::Raw,
       u"Camera RAW (libraw)",
       {".DNG", ".CR2", ".CR3", ".CRW", ".NEF", ".NRW", ".ARW", ".SRF", ".SR2", ".ORF", ".RW2", ".RAF", ".PEF", ".SRW",
        ".RWL", ".KDC", ".DCR", ".MRW", ".3FR", ".ERF", ".MEF", ".MOS", ".IIQ", ".X3F"}},
      {codec::FileKind::Generic, u"Generic (the codec engine's trusted loaders)", {}},
  };
  return loaders;
}

const char16_t* QueryLoaderName(codec::FileKind kind) {
  for (const QueryLoader& loader : QueryLoaders())
    if (loader.kind == kind) return loader.name;
  return u"";
}

}  // namespace

// The five texts: format name, compression, colour space (libvips'
// interpretation), the file's own description (TIFF's ImageDescription, a
// PNG's or GIF's comment), the codec's loader ("jpegload", "libraw").
int GetFileInfo(const CString& path, int page, FileInfo& info) {
  // Cleared before anything can fail, so no values of an earlier file remain. A failure after the
  // kind is known still leaves the format name in place: the return value, not the texts, tells
  // whether the info is complete.
  info = FileInfo{};
  CString error;
  codec::LoadSource source;
  if (!codec::SourceOfPath(path, source, error) || !codec::EnsureVips()) return 0;
  const codec::FileKind kind = codec::KindOf(source, error);
  if (kind == codec::FileKind::Unknown) return 0;
  info.texts[0] = QueryFormatName(kind);
  // LoaderName has no libvips loader for this kind, so the size comes from the RAW reader and the
  // other values are fixed. The page argument plays no part, and the compression and description
  // texts stay empty.
  if (kind == codec::FileKind::Raw) {
    int width = 0, height = 0;
    if (!codec::ReadRawSize(source, width, height, error)) return 0;
    info.format = kFormatCameraRAW;
    info.width = ULONG(width);
    info.height = ULONG(height);
    info.bitsPerPixel = 48;
    info.pages = 1;
    info.texts[2] = u"srgb";
    info.texts[4] = u"libraw";
    return 1;
  }
  // The kind found above picks the loader, and a page that cannot be opened makes the whole query
  // fail. The reference is held to the end of the function because the bare image pointer below
  // relies on it.
  const codec::ImageRef header = codec::OpenWithLoader(kind, source, page, error);
  if (!header) return 0;
  VipsImage* image = header.get();
  info.format = codec::FormatCodeOf(kind, source, page, image);
  info.width = ULONG(vips_image_get_width(image));
  info.height = ULONG(vips_image_get_height(image));
  // Only unsigned 16-bit samples count as 16 bits; every other sample format counts as 8. With at
  // most four bands counted, three 8-bit bands give 24, and five 16-bit bands give 64 rather than
  // 80.
  const int sampleBits = vips_image_get_format(image) == VIPS_FORMAT_USHORT ? 16 : 8;
  info.bitsPerPixel = sampleBits * std::min(vips_image_get_bands(image), 4);
  info.pages = ULONG(std::max(vips_image_get_n_pages(image), 1));
  info.texts[1] = QueryCompressionName(info.format);
  info.texts[2] = plat::FromUtf8(vips_enum_nick(VIPS_TYPE_INTERPRETATION, vips_image_get_interpretation(image))).c_str();
  // The first description that is not empty wins, so a PNG or GIF comment is looked up only when
  // the fields before it gave nothing.
  info.texts[3] = QueryText(image, "image-description");
  if (info.texts[3].IsEmpty()) info.texts[3] = QueryText(image, "png-comment-0-comment");
  if (info.texts[3].IsEmpty()) info.texts[3] = QueryText(image, "gif-comment");
  info.texts[4] = QueryText(image, VIPS_META_LOADER);
  return 1;
}

// flag: kept for callers; the file's header decides.
bool IsSupportedFile(const CString& path, bool /*flag*/) {
  CString error;
  codec::LoadSource source;
  return codec::SourceOfPath(path, source, error) && codec::KindOf(source, error) != codec::FileKind::Unknown;
}

std::vector<CString> GetSupportedExtensions() {
  std::vector<CString> out;
  for (const QueryLoader& loader : QueryLoaders())
    for (const char* ext : loader.extensions) out.emplace_back(plat::FromUtf8(ext).c_str());
  for (const std::string& ext : codec::GenericExtensions()) {
    const CString generic(plat::FromUtf8(ext).c_str());
    // A registered extension that a built-in loader already has is not listed twice: adding ".TIF"
    // as a generic type leaves one ".TIF" in the result.
    if (std::find(out.begin(), out.end(), generic) == out.end()) out.push_back(generic);
  }
  // The list ends with an empty entry, so its size is one more than the number of extensions.
  out.emplace_back();
  return out;
}

std::vector<LoaderInfo> GetLoaders() {
  std::vector<LoaderInfo> out;
  for (const QueryLoader& loader : QueryLoaders()) {
    std::vector<std::string> extensions(loader.extensions.begin(), loader.extensions.end());
    // The registered list is taken whole, without GetSupportedExtensions' check for duplicates: a
    // registered ".TIF" appears under both TIFF and Generic. The texts are joined without spaces,
    // as in ".JPG,.JPEG,.JPE".
    if (loader.kind == codec::FileKind::Generic) extensions = codec::GenericExtensions();
    CString joined;
    for (const std::string& ext : extensions) {
      if (!joined.IsEmpty()) joined += u",";
      joined += plat::FromUtf8(ext).c_str();
    }
    out.push_back({CString(loader.name), joined});
  }
  return out;
}

// Gives the descriptive name from the table, such as "JPEG (jpegload)", where GetFileInfo's last
// text is the bare name libvips recorded. On failure the loader text stays empty and the error is
// the one from the path or kind step.
int GetFileLoader(const CString& path, CString& loader, CString& error) {
  loader.Empty();
  error.Empty();
  codec::LoadSource source;
  if (!codec::SourceOfPath(path, source, error)) return 0;
  const codec::FileKind kind = codec::KindOf(source, error);
  if (kind == codec::FileKind::Unknown) return 0;
  loader = QueryLoaderName(kind);
  return 1;
}

int GetEmbeddedPreviewSizes(const CString& path, std::vector<std::pair<ULONG, ULONG>>& sizes, CString& error) {
  sizes.clear();
  error.Empty();
  codec::LoadSource source;
  if (!codec::SourceOfPath(path, source, error)) return 0;
  if (!codec::ListPreviewSizes(source.posixPath, sizes, error)) return 0;
  // A file read without trouble but without previews is also reported as 0, with a text of its
  // own, so a result of 1 guarantees at least one size.
  if (!sizes.empty()) return 1;
  error = u"the file holds no embedded preview";
  return 0;
}

int AddGenericFileType(const std::string& extension) {
  std::string ext;
  // Every dot is dropped and one is put in front, so "xyz" and ".xyz" register the same type, and
  // "a.b" becomes ".ab". An extension of dots alone is refused. Registering a type again changes
  // nothing and still returns 1.
  for (char c : extension)
    if (c != '.') ext += c;
  if (ext.empty()) return 0;
  codec::AddGenericExtension("." + ext);
  return 1;
}

// The codec engine's version (libvips' major and minor numbers).
void GetVersion(short& major, short& minor) {
  major = short(vips_version(0));
  minor = short(vips_version(1));
}

}  // namespace plat::img
