/*
 * Finds out what kind a file or block of memory is and opens it with the libvips loader for that
 * kind. SourceOfPath makes a source from a path, KindOf recognises its header or falls back to the
 * registered extensions, OpenWithLoader runs the loader, and FormatCodeOf refines the kind into a
 * format code. The registered extensions, behind a mutex, and the atomic record of libraries used
 * are shared by the whole process. Nothing here starts libvips, so callers must do that before
 * opening a source.
 */
#include "codec/LoaderChoice.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <set>

#include "imgsdk/ImagingCodec.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace plat::img::codec {

namespace {

struct ChoiceGenericTypes {
  std::mutex lock;
  // Kept in upper case, since IsGenericExtension looks for an exact match. Hold the lock for each
  // access.
  std::set<std::string> extensions;
};

// A local static is constructed on first use, so a type can be registered even while other globals
// are still being initialised.
ChoiceGenericTypes& TheGenericTypes() {
  static ChoiceGenericTypes types;
  return types;
}

// Bits set by NoteLibraryUsed. This is only a record: no library handle depends on it.
std::atomic<ULONG> g_choiceLoadedLibraries{0};

// Changes ASCII letters only, whatever the locale, so the bytes of other UTF-8 characters in an
// extension stay intact.
std::string ChoiceUpper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

// The class names libvips gives the loader of each kind (file and buffer forms start so).
const char* ChoiceClassPrefix(FileKind kind) {
  switch (kind) {
    case FileKind::JPEG: return "VipsForeignLoadJpeg";
    case FileKind::PNG: return "VipsForeignLoadPng";
    case FileKind::GIF: return "VipsForeignLoadNsgif";
    case FileKind::TIFF: return "VipsForeignLoadTiff";
    case FileKind::WebP: return "VipsForeignLoadWebp";
    case FileKind::HEIF: return "VipsForeignLoadHeif";
    case FileKind::JPEG2000: return "VipsForeignLoadJp2k";
    case FileKind::PSD:
    case FileKind::BMP:
    case FileKind::TGA: return "VipsForeignLoadMagick";
    default: return nullptr;
  }
}

bool ChoiceIsUntrusted(const char* loader) {
  const GType type = vips_type_find("VipsOperation", loader);
  // A loader whose type cannot be found is refused like one that libvips marks as untrusted.
  if (!type) return true;
  // The flags live in the class structure, which is certain to exist only while a reference is
  // held, so they are read before the unref.
  auto* klass = static_cast<VipsOperationClass*>(g_type_class_ref(type));
  const bool untrusted = (klass->flags & VIPS_OPERATION_UNTRUSTED) != 0;
  g_type_class_unref(klass);
  return untrusted;
}

}  // namespace

bool SourceOfPath(const CString& path, LoadSource& source, CString& error) {
  const std::optional<std::string> posix = plat::ToPosixPath(path.GetString());
  if (!posix || posix->empty()) {
    error = u"the file's path cannot be used";
    return false;
  }
  // The source is replaced only once the path has proved usable; on failure the caller's source is
  // unchanged.
  source = LoadSource{};
  source.posixPath = *posix;
  // The last dot counts only after the last slash: "/a.b/file" has no extension, while "/a/x.jpeg"
  // gives ".JPEG". Without the comparison, a dot in a folder's name would be taken for the file's
  // extension.
  const size_t slash = posix->rfind('/'), dot = posix->rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    source.upperExtension = ChoiceUpper(posix->substr(dot));
  return true;
}

FileKind KindOf(const LoadSource& source, CString& error) {
  BYTE head[kHeaderBytes] = {};
  size_t got = 0;
  if (source.IsMemory()) {
    got = std::min(source.bytes, kHeaderBytes);
    if (got) std::memcpy(head, source.data, got);
  } else {
    const FileSource file(source.posixPath);
    if (!file.IsOpen()) {
      error = u"the file cannot be opened";
      return FileKind::Unknown;
    }
    got = size_t(std::min<uint64_t>(file.Size(), kHeaderBytes));
    // A failed read counts as an empty header, not as an error, so the extension can still decide
    // the kind below.
    if (!file.ReadAt(0, head, got)) got = 0;
  }
  FileKind kind = RecogniseHeader(head, got, source.upperExtension);
  // Registered extensions are tried only after the header was not recognised, so registering one
  // cannot take a file away from its built-in loader.
  if (kind == FileKind::Unknown && IsGenericExtension(source.upperExtension)) kind = FileKind::Generic;
  if (kind == FileKind::Unknown) error = u"the file's format is not supported";
  return kind;
}

bool WithinPixelLimit(const SessionSettings& settings, uint64_t width, uint64_t height, CString& error) {
  // A picture exactly at the limit passes: with a limit of 100, 10 x 10 loads and 10 x 11 is
  // refused.
  if (width * height <= settings.maxLoadPixels) return true;
  const std::string text = "the picture's " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels are more than a load may take (" + std::to_string(settings.maxLoadPixels) + ")";
  // The message is pure ASCII, so widening it byte by byte gives correct UTF-16.
  error = CString(std::u16string(text.begin(), text.end()).c_str());
  return false;
}

// The memory flag must agree with the source, because the buffer loaders take a "buffer" property
// and the others a "filename", which OpenWithLoader sets accordingly. Generic and Raw give null:
// OpenWithLoader looks up a loader for Generic and refuses Raw.
const char* LoaderName(FileKind kind, bool memory) {
  switch (kind) {
    case FileKind::JPEG: return memory ? "jpegload_buffer" : "jpegload";
    case FileKind::PNG: return memory ? "pngload_buffer" : "pngload";
    case FileKind::GIF: return memory ? "gifload_buffer" : "gifload";
    case FileKind::TIFF: return memory ? "tiffload_buffer" : "tiffload";
    case FileKind::WebP: return memory ? "webpload_buffer" : "webpload";
    case FileKind::HEIF: return memory ? "heifload_buffer" : "heifload";
    case FileKind::JPEG2000: return memory ? "jp2kload_buffer" : "jp2kload";
    case FileKind::PSD:
    case FileKind::BMP:
    case FileKind::TGA: return memory ? "magickload_buffer" : "magickload";
    default: return nullptr;
  }
}

// The kinds for which OpenWithLoader accepts a page above 0. Generic is not among them, but is let
// through there because its loader is not known beforehand.
bool HasPages(FileKind kind) {
  return kind == FileKind::GIF || kind == FileKind::TIFF || kind == FileKind::WebP || kind == FileKind::HEIF ||
         kind == FileKind::JPEG2000 || kind == FileKind::PSD;
}

// Tells whether libvips' own detection agrees with the kind found here. Comparing by prefix lets
// one entry match both the file and the buffer class. Raw and Generic have no prefix and give
// false.
bool VipsPicksLoaderOf(FileKind kind, const LoadSource& source) {
  const char* prefix = ChoiceClassPrefix(kind);
  if (!prefix) return false;
  const char* picked = source.IsMemory() ? vips_foreign_find_load_buffer(source.data, source.bytes)
                                         : vips_foreign_find_load(source.posixPath.c_str());
  // A search that finds nothing leaves a message in libvips' error buffer; cleared here, it cannot
  // turn up in the text of a later failure.
  vips_error_clear();
  return picked && std::string_view(picked).starts_with(prefix);
}

ImageRef OpenWithLoader(FileKind kind, const LoadSource& source, int page, CString& error, bool sequential) {
  const char* loader = LoaderName(kind, source.IsMemory());
  if (kind == FileKind::Generic) {
    loader = source.IsMemory() ? vips_foreign_find_load_buffer(source.data, source.bytes)
                               : vips_foreign_find_load(source.posixPath.c_str());
    // Only Generic files need this check, as their loader is whatever libvips picks; the other
    // kinds use the fixed names of LoaderName.
    if (!loader || ChoiceIsUntrusted(loader)) {
      vips_error_clear();
      error = u"the file's format is not supported";
      return nullptr;
    }
  }
  if (!loader) {
    error = u"the file's format is not supported";
    return nullptr;
  }
  if (page < 0 || (page > 0 && !HasPages(kind) && kind != FileKind::Generic)) {
    error = u"the file has no such page";
    return nullptr;
  }
  VipsOperation* operation = vips_operation_new(loader);
  if (!operation) {
    error = TakeVipsError(u"the file's loader is not available");
    return nullptr;
  }
  // Made without a free function, so libvips never frees the caller's bytes. The operation takes
  // its own reference when the property is set, and ours is dropped after the build.
  VipsBlob* blob = nullptr;
  if (source.IsMemory()) {
    // The bytes outlive the load: every load ends before its call returns.
    blob = vips_blob_new(nullptr, source.data, source.bytes);
    g_object_set(operation, "buffer", blob, nullptr);
  } else {
    g_object_set(operation, "filename", source.posixPath.c_str(), nullptr);
  }
  // A file cut short is to fail, rather than give a picture with its missing part filled in.
  // Sequential access suits a caller that reads the rows once from top to bottom.
  g_object_set(operation, "access", int(sequential ? VIPS_ACCESS_SEQUENTIAL : VIPS_ACCESS_RANDOM), "fail_on", int(VIPS_FAIL_ON_TRUNCATED), nullptr);
  if (page > 0) g_object_set(operation, "page", page, nullptr);
  // The build may exchange the operation for an equal one from the cache, which is why it takes
  // the pointer's address and why the output is read from the operation afterwards.
  const int failed = vips_cache_operation_buildp(&operation);
  VipsImage* out = nullptr;
  // This takes a reference of our own, which ImageRef owns on return. It must come before the
  // outputs are released, or the image could be gone already.
  if (!failed) g_object_get(operation, "out", &out, nullptr);
  vips_object_unref_outputs(VIPS_OBJECT(operation));
  g_object_unref(operation);
  if (blob) vips_area_unref(VIPS_AREA(blob));
  if (failed || !out) {
    error = TakeVipsError(u"the file cannot be read");
    return nullptr;
  }
  NoteLibraryUsed(kind);
  return ImageRef(out);
}

// The image is consulted only for JPEG and may be null, which gives the baseline code. GIF, TIFF
// and TGA are told apart by reading the source's bytes again.
int FormatCodeOf(FileKind kind, const LoadSource& source, int page, VipsImage* image) {
  const auto read = [&](auto&& fn) {
    if (source.IsMemory()) return fn(MemorySource(source.data, source.bytes));
    return fn(FileSource(source.posixPath));
  };
  switch (kind) {
    case FileKind::JPEG: {
      int multiscan = 0;
      if (image && vips_image_get_typeof(image, "jpeg-multiscan")) vips_image_get_int(image, "jpeg-multiscan", &multiscan);
      return multiscan ? kFormatJPEGProgressive : kFormatJPEG;
    }
    case FileKind::PNG: return kFormatPNG;
    case FileKind::GIF:
      return read([](const ByteSource& s) { return IsGifInterlaced(s); }) ? kFormatGIFInterlaced : kFormatGIF;
    case FileKind::TIFF: {
      const std::optional<TiffFields> fields =
          read([&](const ByteSource& s) { return ReadTiffFields(s, std::max(page, 0)); });
      // Fields that cannot be read count as compression 1, so the result is plain kFormatTIFF; a
      // readable but unlisted value gives kFormatTIFFOther.
      switch (fields ? fields->compression : 1) {
        case 1: return kFormatTIFF;
        case 2:
        case 3:
        case 4: return kFormatTIFFCCITT;
        case 5: return kFormatTIFFLZW;
        case 6:
        case 7: return kFormatTIFFJPEG;
        case 8:
        case 32946: return kFormatTIFFDeflate;
        case 32773: return kFormatTIFFPackBits;
        default: return kFormatTIFFOther;
      }
    }
    case FileKind::WebP: return kFormatWebP;
    case FileKind::HEIF: return kFormatHEIF;
    case FileKind::JPEG2000: return kFormatJPEG2000;
    case FileKind::PSD: return kFormatPSD;
    case FileKind::BMP: return kFormatBMP;
    case FileKind::TGA: {
      // The third byte of a TGA header is its image type, and the run-length forms start at 9:
      // type 2 gives kFormatTGA, type 10 kFormatTGARLE. Starting from 0 makes a failed read count
      // as uncompressed.
      BYTE type = 0;
      read([&](const ByteSource& s) { return s.ReadAt(2, &type, 1); });
      return type >= 9 ? kFormatTGARLE : kFormatTGA;
    }
    case FileKind::Raw: return kFormatCameraRAW;
    case FileKind::Generic: return kFormatGeneric;
    default: return kFormatNone;
  }
}

// Folds the case but adds no dot; the caller must supply it, as AddGenericFileType does.
void AddGenericExtension(const std::string& ext) {
  ChoiceGenericTypes& types = TheGenericTypes();
  std::lock_guard<std::mutex> guard(types.lock);
  types.extensions.insert(ChoiceUpper(ext));
}

// The extension must already be in upper case, as LoadSource keeps it. A file without one never
// matches.
bool IsGenericExtension(const std::string& ext) {
  ChoiceGenericTypes& types = TheGenericTypes();
  std::lock_guard<std::mutex> guard(types.lock);
  return !ext.empty() && types.extensions.count(ext) != 0;
}

// Returns a sorted copy made under the lock, so the caller can go through it while other threads
// register types.
std::vector<std::string> GenericExtensions() {
  ChoiceGenericTypes& types = TheGenericTypes();
  std::lock_guard<std::mutex> guard(types.lock);
  return {types.extensions.begin(), types.extensions.end()};
}

void NoteLibraryUsed(FileKind kind) {
  ULONG bit = 0;
  if (kind == FileKind::Raw) bit = 1;
  if (kind == FileKind::HEIF) bit = 2;
  if (kind == FileKind::JPEG2000) bit = 4;
  if (kind == FileKind::Generic) bit = 8;
  // Kinds without a bit leave the record alone. The atomic OR keeps loads on different threads
  // from losing each other's bits: a HEIF and a RAW load together give 3.
  if (bit) g_choiceLoadedLibraries.fetch_or(bit);
}

}  // namespace plat::img::codec

namespace plat::img {

ULONG GetLoadedLibraries() { return codec::g_choiceLoadedLibraries.load(); }

// Clears just the bits in the mask: 2 applied to 3 leaves 1. The next load of that kind sets its
// bit again.
void UnloadLibraries(ULONG mask) {
  // Nothing a running call uses is dropped: libvips' operation cache is off,
  // so only the record of what was loaded goes.
  codec::g_choiceLoadedLibraries.fetch_and(~mask);
}

}  // namespace plat::img
