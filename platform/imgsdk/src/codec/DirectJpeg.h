#pragma once
// Thumbnail-sized JPEGs decoded and encoded by libturbojpeg alone. Building
// a libvips pipeline for a picture of a few thousand pixels costs far more
// than its pixels; these paths give the same pixels, record values and
// bytes as the libvips loader and saver for the JPEGs they accept, and
// decline every other one, which then takes the libvips path as before.
//
// Both use the calling thread's own libturbojpeg handles, kept for the
// thread's life. Nothing here reports progress or sets a session's text:
// the callers do, as on their libvips paths.
#include <optional>
#include <vector>

#include "store/PixelStore.h"
#include "win32/WinTypes.h"

namespace plat::img::codec {

// Pictures up to this many pixels are computed in the calling thread, in
// one piece (the libvips paths too: see PictureWriter.cpp).
inline constexpr long long kInlinePixels = 256LL * 256LL;

// What the markers before the first scan say, for a JPEG the direct decoder
// takes: baseline, extended or progressive Huffman coding of 8-bit grey or
// three-component pixels; at most a JFIF segment with a density in inches
// or centimetres and comments besides the tables. Anything that carries
// metadata (EXIF, XMP, ICC, IPTC, Adobe), arithmetic coding, lossless or
// 12-bit samples, or damage before the scan is declined.
struct DirectJpegHeader {
  int width = 0, height = 0;
  bool grey = false;
  bool progressive = false;
  double xres = 0, yres = 0;  // pixels per millimetre, as libvips' loader reads them
};
std::optional<DirectJpegHeader> ReadDirectJpegHeader(const BYTE* data, size_t bytes);

// Decodes the JPEG the header was read from into the picture: 8 bits grey
// or 24 bits, upright (such a file has no orientation). False on any
// decoder warning or error; the picture is then to be dropped.
bool DecodeDirectJpeg(const BYTE* data, size_t bytes, const DirectJpegHeader& header, store::Picture& picture);

// Whether the encoder takes the picture: 8-bit grey, 24 or 32 bits (the
// fourth bytes left out, as a JPEG has no alpha), at most kInlinePixels.
bool CanEncodeDirectJpeg(const store::Picture& picture);
// The picture as JPEG bytes without metadata segments, byte for byte what
// libvips' saver writes with "strip": quality 1 to 100, 4:4:4 when
// fullChroma, else 4:2:0 (grey has one component). False when the encoder
// fails or its environment settings would change its output.
bool EncodeDirectJpeg(const store::Picture& picture, int quality, bool fullChroma, bool progressive,
                      std::vector<BYTE>& out);

// Whether the direct paths are on (they are unless a test turned them off).
bool DirectJpegEnabled();

}  // namespace plat::img::codec
