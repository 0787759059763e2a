// The ICO reader: directory, entry choice, BMP and PNG entries, stretching.
#include "imagelist/IconFile.h"

#include <cairo.h>

#include <cstring>
#include <vector>

namespace {

// Turns the bytes of an icon file into one picture with a transparency mask. Control runs in one
// direction: the directory is parsed into records, one record is chosen for the size asked for,
// its bytes are bounds-checked and decoded as PNG or BMP, and the result is stretched if its size
// differs. Both decoders give rows top first, with the same 32-bit pixel layout. The functions
// share no state and borrow the caller's bytes, so those must stay valid during the call.
constexpr size_t kIconFileHeader = 6;
constexpr size_t kIconFileRecord = 16;
constexpr uint8_t kIconFilePngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Builds the value from single bytes, low byte first, so p needs no alignment: 0x34, 0x12 gives
// 0x1234. Nothing is bounds-checked here; the caller must have done that.
uint32_t IconFileRead16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t IconFileRead32(const uint8_t* p) { return IconFileRead16(p) | IconFileRead16(p + 2) << 16; }

// One directory record; width and height 0 stand for 256.
struct IconFileEntry {
  int width = 0;
  int height = 0;
  int bits = 0;
  uint32_t bytes = 0;
  uint32_t offset = 0;
};

// The records, or none when the header is not an icon's or the directory
// does not fit into the file.
std::vector<IconFileEntry> IconFileDirectory(const uint8_t* data, size_t size) {
  std::vector<IconFileEntry> entries;
  // The size test must come first, because the two reads after it touch the header.
  if (size < kIconFileHeader || IconFileRead16(data) != 0 || IconFileRead16(data + 2) != 1) return entries;
  const size_t count = IconFileRead16(data + 4);
  // Three records need 6 + 3 * 16 = 54 bytes. The count is at most 65535, so the product cannot
  // overflow.
  if (count == 0 || kIconFileHeader + count * kIconFileRecord > size) return entries;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* r = data + kIconFileHeader + i * kIconFileRecord;
    IconFileEntry e;
    e.width = r[0] ? r[0] : 256;
    e.height = r[1] ? r[1] : 256;
    // This depth only ranks records of equal size; a BMP entry is decoded by the depth in its own
    // header.
    e.bits = static_cast<int>(IconFileRead16(r + 6));
    e.bytes = IconFileRead32(r + 8);
    e.offset = IconFileRead32(r + 12);
    entries.push_back(e);
  }
  return entries;
}

// The exact size (deepest first), else the smallest larger, else the largest.
const IconFileEntry& IconFileChoose(const std::vector<IconFileEntry>& entries, int cx, int cy) {
  // The list must not be empty, since front() is taken below. Comparisons are strict, so the
  // earlier record wins a tie. With 16, 32 and 48 square entries, asking for 24 gives 32 and
  // asking for 64 gives 48.
  const IconFileEntry* exact = nullptr;
  const IconFileEntry* larger = nullptr;
  const IconFileEntry* largest = &entries.front();
  auto area = [](const IconFileEntry& e) { return static_cast<long>(e.width) * e.height; };
  for (const IconFileEntry& e : entries) {
    if (e.width == cx && e.height == cy && (!exact || e.bits > exact->bits)) exact = &e;
    if (e.width >= cx && e.height >= cy && (!larger || area(e) < area(*larger))) larger = &e;
    if (area(e) > area(*largest)) largest = &e;
  }
  return exact ? *exact : larger ? *larger : *largest;
}

// A read position over borrowed bytes, moved forward by IconFileReadPng on each call from Cairo.
struct IconFilePngReader {
  const uint8_t* at;
  size_t left;
};

cairo_status_t IconFileReadPng(void* closure, unsigned char* out, unsigned int length) {
  auto* reader = static_cast<IconFilePngReader*>(closure);
  // Cairo wants exactly the length it names, so a shorter remainder is an error, not a partial
  // read.
  if (length > reader->left) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, reader->at, length);
  reader->at += length;
  reader->left -= length;
  return CAIRO_STATUS_SUCCESS;
}

// A PNG entry: Cairo decodes it from the entry's bytes only; the colours
// come back without their pre-multiplication, transparent where alpha is 0.
std::optional<plat::gdi::MaskedPixels> IconFilePng(const uint8_t* bytes, size_t size, const IconFileEntry& e) {
  IconFilePngReader reader{bytes, size};
  // Cairo hands back a surface object even on failure. Its status is therefore what gets tested,
  // and the destroy call below runs on both paths.
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(IconFileReadPng, &reader);
  std::optional<plat::gdi::MaskedPixels> out;
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
      cairo_image_surface_get_width(surface) == e.width && cairo_image_surface_get_height(surface) == e.height) {
    // Without an alpha channel the top byte of a pixel is undefined, so such a picture is taken as
    // opaque.
    const bool alpha = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
    cairo_surface_flush(surface);
    const uint8_t* rows = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    plat::gdi::MaskedPixels p;
    p.width = e.width;
    p.height = e.height;
    p.pixels.resize(static_cast<size_t>(e.width) * e.height);
    p.mask.resize(p.pixels.size());
    for (int y = 0; y < e.height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(rows + static_cast<ptrdiff_t>(y) * stride);
      for (int x = 0; x < e.width; ++x) {
        const uint32_t v = row[x];
        const uint32_t a = alpha ? v >> 24 : 255;
        // Undoes the pre-multiplication with rounding: c = 64 at a = 128 gives (16320 + 64) / 128
        // = 128. Alpha 0 would divide by zero and yields 0 instead.
        auto straight = [a](uint32_t c) { return a ? (c * 255 + a / 2) / a : 0; };
        const size_t at = static_cast<size_t>(y) * e.width + x;
        p.pixels[at] = a << 24 | straight((v >> 16) & 0xFF) << 16 | straight((v >> 8) & 0xFF) << 8 | straight(v & 0xFF);
        p.mask[at] = a == 0;
      }
    }
    out = std::move(p);
  }
  cairo_surface_destroy(surface);
  return out;
}

// The colour of a BMP entry's pixel x of a row; a palette index beyond the
// colours the entry holds reads as black.
uint32_t IconFileBmpPixel(const uint8_t* row, int x, int bits, const uint8_t* palette, uint64_t colours) {
  // Only 32-bit pixels keep their top byte; the other depths return it as 0.
  if (bits == 32) return IconFileRead32(row + static_cast<size_t>(x) * 4);
  if (bits == 24) {
    const uint8_t* p = row + static_cast<size_t>(x) * 3;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
  }
  const int perByte = 8 / bits;
  const uint8_t byte = row[x / perByte];
  // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 shifts by 4 and x = 1 by 0. Only
  // depths 1, 4 and 8 may get here.
  const int shift = 8 - bits * (x % perByte + 1);
  const uint32_t index = (byte >> shift) & ((1u << bits) - 1);
  if (index >= colours) return 0;
  return IconFileRead32(palette + index * 4) & 0xFFFFFF;
}

// A BMP entry: the header's width must be the record's and its height twice
// it (colours, then mask); palette, colour and mask rows must all lie inside.
std::optional<plat::gdi::MaskedPixels> IconFileBmp(const uint8_t* bytes, size_t size, const IconFileEntry& e) {
  // The fixed header fields read below all lie within these 40 bytes.
  if (size < 40) return std::nullopt;
  // Held in 64 bits so that the offsets summed from it below cannot wrap.
  const uint64_t headerSize = IconFileRead32(bytes);
  const int32_t width = static_cast<int32_t>(IconFileRead32(bytes + 4));
  const int32_t height = static_cast<int32_t>(IconFileRead32(bytes + 8));
  const uint32_t planes = IconFileRead16(bytes + 12), bits = IconFileRead16(bytes + 14);
  const uint32_t compression = IconFileRead32(bytes + 16), used = IconFileRead32(bytes + 32);
  if (headerSize < 40 || width != e.width || height != 2 * e.height || planes != 1 || compression != 0) return std::nullopt;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;
  // Deeper entries may still carry a table of biClrUsed colours before their rows.
  const uint64_t colours = bits <= 8 ? (used ? used : 1u << bits) : used;
  if (bits <= 8 && colours > (1u << bits)) return std::nullopt;
  // Rows are padded to whole 4-byte units. A 17-pixel row at 4 bits has 68 bits and takes 12
  // bytes; its mask row takes 4.
  const uint64_t xorStride = ((uint64_t(width) * bits + 31) / 32) * 4, andStride = ((uint64_t(width) + 31) / 32) * 4;
  // For 16 x 16 at 4 bits with a 40-byte header and 16 colours, colour rows start at 40 + 64 = 104
  // and mask rows at 104 + 128 = 232.
  const uint64_t paletteAt = headerSize, xorAt = paletteAt + colours * 4, andAt = xorAt + xorStride * e.height;
  // The parts follow one another, so testing the end of the last covers them all; here 232 + 64 =
  // 296 bytes are needed.
  if (andAt + andStride * e.height > size) return std::nullopt;
  plat::gdi::MaskedPixels p;
  p.width = e.width;
  p.height = e.height;
  p.pixels.resize(static_cast<size_t>(e.width) * e.height);
  p.mask.resize(p.pixels.size());
  for (int y = 0; y < e.height; ++y) {
    // Rows are stored bottom-up.
    const uint8_t* colourRow = bytes + xorAt + xorStride * static_cast<uint64_t>(e.height - 1 - y);
    const uint8_t* maskRow = bytes + andAt + andStride * static_cast<uint64_t>(e.height - 1 - y);
    for (int x = 0; x < e.width; ++x) {
      const size_t at = static_cast<size_t>(y) * e.width + x;
      p.pixels[at] = IconFileBmpPixel(colourRow, x, static_cast<int>(bits), bytes + paletteAt, colours);
      // The highest bit is the leftmost pixel: x = 10 reads bit 5 of byte 1.
      p.mask[at] = (maskRow[x / 8] >> (7 - x % 8)) & 1;
    }
  }
  return p;
}

std::optional<plat::gdi::MaskedPixels> IconFileEntryPicture(const uint8_t* data, size_t size, const IconFileEntry& e) {
  // Subtracting after the offset test avoids a sum that might wrap. In 100 bytes, offset 90 with
  // length 20 fails because 20 > 10.
  if (e.offset > size || e.bytes > size - e.offset) return std::nullopt;
  const uint8_t* bytes = data + e.offset;
  // The content decides the format, not the record. An entry too short for the signature goes to
  // the BMP reader, which refuses it.
  if (e.bytes >= sizeof kIconFilePngSignature && std::memcmp(bytes, kIconFilePngSignature, sizeof kIconFilePngSignature) == 0)
    return IconFilePng(bytes, e.bytes, e);
  return IconFileBmp(bytes, e.bytes, e);
}

}  // namespace

std::optional<plat::gdi::MaskedPixels> plat::gdi::ReadIconFile(const uint8_t* data, size_t size, int cx, int cy) {
  if (!data || cx < 0 || cy < 0) return std::nullopt;
  const std::vector<IconFileEntry> entries = IconFileDirectory(data, size);
  if (entries.empty()) return std::nullopt;
  // A zero in either direction replaces both. The choice below still looks at every record, so a
  // deeper one of the same size can win over the first.
  if (cx == 0 || cy == 0) {
    cx = entries.front().width;
    cy = entries.front().height;
  }
  auto picture = IconFileEntryPicture(data, size, IconFileChoose(entries, cx, cy));
  if (!picture || (picture->width == cx && picture->height == cy)) return picture;
  return plat::gdi::StretchMaskedPixels(*picture, cx, cy);
}
