/*
 * Pulls embedded previews and raw metadata blocks out of picture files through Exiv2. Each reader
 * sets Exiv2 up, opens the source, calls readMetadata and then queries the image object, which
 * holds nothing useful before that call. Exceptions they catch become false, an empty block, or
 * fields left as they were. The one state shared between calls is the set-up's once flag and XMP
 * mutex.
 */
#include "codec/Previews.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include <exiv2/exiv2.hpp>

namespace plat::img::codec {

namespace {

// Packets with namespaces of their own register them while they are read,
// from whichever thread reads them.
void PreviewsLockXmp(void* mutex, bool lock) {
  // Exiv2 calls this with the pointer given to XmpParser::initialize, true to enter and false to
  // leave, so the cast must match the type of that mutex.
  if (lock)
    static_cast<std::recursive_mutex*>(mutex)->lock();
  else
    static_cast<std::recursive_mutex*>(mutex)->unlock();
}

// "Exif\0\0" and the TIFF structure, as libvips' loaders hand EXIF.
std::vector<BYTE> PreviewsExifBlock(const Exiv2::Image& image) {
  // No EXIF gives an empty block, not a bare six-byte header, so callers can test it with empty().
  if (image.exifData().empty()) return {};
  Exiv2::Blob blob;
  // A file without a byte order of its own is neither big nor little endian to Exiv2; it is
  // encoded as little endian.
  Exiv2::ExifParser::encode(blob, image.byteOrder() == Exiv2::bigEndian ? Exiv2::bigEndian : Exiv2::littleEndian,
                            image.exifData());
  std::vector<BYTE> exif{'E', 'x', 'i', 'f', 0, 0};
  exif.insert(exif.end(), blob.begin(), blob.end());
  return exif;
}

}  // namespace

void EnsureExiv2() {
  // Both are static because the XMP toolkit keeps the mutex's address after this call returns. The
  // mutex is recursive so that a thread already holding it can enter again.
  static std::once_flag once;
  static std::recursive_mutex xmpLock;
  std::call_once(once, [] {
    // Exiv2's XMP toolkit must be set up once before threads use it.
    Exiv2::XmpParser::initialize(PreviewsLockXmp, &xmpLock);
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
  });
}

bool FindCoveringPreview(const std::string& posixPath, int width, int height, int originalWidth,
                         int originalHeight, std::vector<BYTE>& jpeg) {
  // A negative size would turn into a huge number in the unsigned comparisons below, and a zero
  // original height would divide by zero.
  if (width <= 0 || height <= 0 || originalWidth <= 0 || originalHeight <= 0) return false;
  EnsureExiv2();
  try {
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(posixPath);
    if (!image.get()) return false;
    image->readMetadata();
    Exiv2::PreviewManager manager(*image);
    const Exiv2::PreviewPropertiesList list = manager.getPreviewProperties();
    // For a 6000x4000 original the aspect is 1.5 and the tolerance 0.03: a 1620x1080 preview
    // passes, a 160x120 one (1.33) is skipped.
    const double aspect = double(originalWidth) / double(originalHeight);
    const Exiv2::PreviewProperties* best = nullptr;
    for (const Exiv2::PreviewProperties& properties : list) {
      if (properties.mimeType_ != "image/jpeg" || properties.width_ < uint32_t(width) ||
          properties.height_ < uint32_t(height) || properties.height_ == 0)
        continue;
      // A preview letterboxed into another shape would show bars.
      if (std::fabs(double(properties.width_) / double(properties.height_) - aspect) > 0.02 * aspect) continue;
      // The candidates share nearly one shape, so the width alone ranks them. best points into
      // list, which must stay alive and unchanged until the preview is fetched.
      if (!best || properties.width_ < best->width_) best = &properties;
    }
    if (!best) return false;
    const Exiv2::PreviewImage preview = manager.getPreviewImage(*best);
    jpeg.assign(preview.pData(), preview.pData() + preview.size());
    return !jpeg.empty();
  } catch (const Exiv2::AnyError&) {
    return false;
  } catch (const std::exception&) {
    return false;
  }
}

bool ListPreviewSizes(const std::string& posixPath, std::vector<std::pair<ULONG, ULONG>>& sizes, CString& error) {
  sizes.clear();
  EnsureExiv2();
  try {
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(posixPath);
    if (!image.get()) {
      error = u"the file's metadata cannot be read";
      return false;
    }
    image->readMetadata();
    Exiv2::PreviewManager manager(*image);
    for (const Exiv2::PreviewProperties& properties : manager.getPreviewProperties())
      sizes.emplace_back(ULONG(properties.width_), ULONG(properties.height_));
    // The product is taken in 64 bits, as two 32-bit sides can overflow 32. Previews of equal area
    // keep Exiv2's order.
    std::stable_sort(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) {
      return uint64_t(a.first) * a.second < uint64_t(b.first) * b.second;
    });
    return true;
  } catch (const std::exception&) {
    error = u"the file's metadata cannot be read";
    return false;
  }
}

std::vector<BYTE> ReadExifBlock(const std::string& posixPath) {
  EnsureExiv2();
  try {
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(posixPath);
    if (!image.get()) return {};
    image->readMetadata();
    return PreviewsExifBlock(*image);
  } catch (const std::exception&) {
    return {};
  }
}

void ReadMissingMetadata(const LoadSource& source, std::vector<BYTE>& exif, std::vector<BYTE>& iptc,
                         std::vector<BYTE>& xmp) {
  // Opening and parsing the source again is worthwhile just when a block is missing.
  if (!exif.empty() && !iptc.empty() && !xmp.empty()) return;
  EnsureExiv2();
  try {
    Exiv2::Image::AutoPtr image = source.IsMemory()
                                      ? Exiv2::ImageFactory::open(source.data, long(source.bytes))
                                      : Exiv2::ImageFactory::open(source.posixPath, false);
    if (!image.get()) return;
    image->readMetadata();
    // Blocks are filled one after another, so one that throws leaves the earlier ones in place.
    // Those the loader supplied are not overwritten.
    if (exif.empty()) exif = PreviewsExifBlock(*image);
    if (iptc.empty() && !image->iptcData().empty()) {
      const Exiv2::DataBuf records = Exiv2::IptcParser::encode(image->iptcData());
      iptc.assign(records.pData_, records.pData_ + records.size_);
    }
    if (xmp.empty()) xmp.assign(image->xmpPacket().begin(), image->xmpPacket().end());
  } catch (const std::exception&) {
    // What Exiv2 cannot read stays as the loader left it.
  }
}

}  // namespace plat::img::codec
