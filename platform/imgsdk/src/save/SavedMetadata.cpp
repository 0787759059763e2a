/*
 * Puts a picture's stored EXIF, IPTC and XMP into an image that is already encoded, either a file
 * on disk or a byte vector. Both overloads open the output with Exiv2 and share one routine that
 * swaps the blocks in and rewrites the image. The file form is finished at that point, while the
 * memory form still has to copy the result back out. Exiv2's exceptions end here as false with an
 * error text.
 */
#include "save/SavedMetadata.h"

#include <cstring>

#include <exiv2/exiv2.hpp>

#include "codec/Previews.h"
#include "imgsdk/ImagingCodec.h"
#include "meta/MetaState.h"

namespace plat::img::save {

namespace {

// The store's EXIF, IPTC and XMP in place of what the encoder wrote; a part
// the store holds but Exiv2 cannot read fails rather than going missing.
bool SavedMetadataApply(Exiv2::Image& image, const store::Picture& picture, CString& error) {
  // The encoder's own structures (the profile among them) stay unless replaced.
  image.readMetadata();
  if (!picture.exif.empty()) {
    Exiv2::ExifData exif;
    Exiv2::ByteOrder order = Exiv2::littleEndian;
    if (!meta::DecodeExifBlock(picture.exif, exif, order)) {
      error = u"the picture's EXIF cannot be read to be saved";
      return false;
    }
    image.setExifData(exif);
  }
  if (!picture.iptc.empty()) {
    Exiv2::IptcData iptc;
    if (!meta::DecodeIptcBlock(picture.iptc, iptc)) {
      error = u"the picture's IPTC cannot be read to be saved";
      return false;
    }
    image.setIptcData(iptc);
  }
  if (!picture.xmp.empty()) {
    const std::string packet(picture.xmp.begin(), picture.xmp.end());
    // The test is on the type Exiv2 detected in the encoded bytes, as no format code reaches this
    // function.
    if (image.imageType() == Exiv2::ImageType::psd) {
      // Exiv2's PSD writer writes nothing from a raw packet: it gets the
      // parsed properties, serialised anew.
      Exiv2::XmpData xmp;
      if (Exiv2::XmpParser::decode(xmp, packet) != 0) {
        error = u"the picture's XMP cannot be read to be saved";
        return false;
      }
      image.setXmpData(xmp);
    } else {
      // The packet goes in as it is.
      image.setXmpPacket(packet);
      // Without this flag Exiv2 would serialise its parsed properties and the stored packet's own
      // text would be lost.
      image.writeXmpFromPacket(true);
    }
  }
  // The setters above change only the image object, so a part that fails to decode returns before
  // the output is touched.
  image.writeMetadata();
  return true;
}

// The ICC profile does not count: a picture with nothing but a profile leaves the encoder's output
// unopened.
bool SavedMetadataHasAny(const store::Picture& picture) {
  return !picture.exif.empty() || !picture.iptc.empty() || !picture.xmp.empty();
}

}  // namespace

bool TakesSavedMetadata(int code) {
  switch (code) {
    case kFormatPNG:
    case kFormatPNGInterlaced:
    case kFormatTIFF:
    case kFormatTIFFLZW:
    case kFormatTIFFPackBits:
    case kFormatTIFFDeflate:
    case kFormatJPEG2000:
    case kFormatPSD:
      return true;
    default:
      return false;
  }
}

bool WriteSavedMetadata(const store::Picture& picture, const std::string& posixPath, CString& error) {
  if (!SavedMetadataHasAny(picture)) return true;
  codec::EnsureExiv2();
  try {
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(posixPath, false);
    if (image.get() && SavedMetadataApply(*image, picture, error)) return true;
    // A reason already given for an unreadable part is kept; this text covers an image that did
    // not open.
    if (error.IsEmpty()) error = u"the picture's metadata cannot be written";
  } catch (const std::exception&) {
    error = u"the picture's metadata cannot be written";
  }
  return false;
}

bool WriteSavedMetadata(const store::Picture& picture, std::vector<BYTE>& encoded, CString& error) {
  if (!SavedMetadataHasAny(picture)) return true;
  codec::EnsureExiv2();
  try {
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(encoded.data(), long(encoded.size()));
    if (image.get() && SavedMetadataApply(*image, picture, error)) {
      Exiv2::BasicIo& io = image->io();
      // The rewritten image is in Exiv2's io, not in the vector; opening it again starts the read
      // at the first byte.
      if (io.open() == 0) {
        std::vector<BYTE> out(size_t(io.size()));
        const bool whole = io.read(out.data(), long(out.size())) == long(out.size());
        io.close();
        if (whole) {
          // Replaced only after a full read, so a short one leaves the encoder's bytes in place
          // and reports failure.
          encoded = std::move(out);
          return true;
        }
      }
    }
    if (error.IsEmpty()) error = u"the picture's metadata cannot be written";
  } catch (const std::exception&) {
    error = u"the picture's metadata cannot be written";
  }
  return false;
}

}  // namespace plat::img::save
