/*
 * Stores a picture as padded byte rows for 8, 24 and 32 bits or as unpadded 16-bit samples for 16
 * and 48, and converts between these and Windows DIBs. Allocate fixes size, depth and buffers, and
 * the other methods depend on the limits it enforces. Pixel and MaskAt present every depth in one
 * form, on which the conversions build. BitmapInfo and, for 16-bit samples, ReadRows write into
 * m_derived although they are const, so calls on one picture must not overlap between threads.
 */
#include "store/PixelStore.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace plat::img::store {

// The weights add up to 1000 and the 500 rounds to nearest, so white stays 255. Pure red gives
// (76245 + 500) / 1000 = 76.
BYTE Luminance8(BYTE r, BYTE g, BYTE b) {
  return static_cast<BYTE>((299u * r + 587u * g + 114u * b + 500u) / 1000u);
}

// The largest sum is 65535 * 1000 + 500, which fits in 32 unsigned bits.
WORD Luminance16(WORD r, WORD g, WORD b) {
  return static_cast<WORD>((299u * r + 587u * g + 114u * b + 500u) / 1000u);
}

// Rounds a row up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
// units, 16 bytes. A width of 0 gives 0.
std::optional<uint64_t> DibStride(int width, int bitsPerPixel) {
  if (width < 0 || width > kMaxSide || bitsPerPixel <= 0) return std::nullopt;
  uint64_t bits = 0;
  if (__builtin_mul_overflow(uint64_t(width), uint64_t(bitsPerPixel), &bits)) return std::nullopt;
  return (bits + 31) / 32 * 4;
}

// Both products are checked for overflow before the comparison with the limit, since a wrapped
// product could look small enough. A size equal to the limit is accepted.
std::optional<uint64_t> CheckedBytes(int width, int height, uint64_t bytesPerPixel) {
  if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) return std::nullopt;
  uint64_t pixels = 0, bytes = 0;
  if (__builtin_mul_overflow(uint64_t(width), uint64_t(height), &pixels) ||
      __builtin_mul_overflow(pixels, bytesPerPixel, &bytes) || bytes > kMaxBufferBytes)
    return std::nullopt;
  return bytes;
}

static void PixelStoreGreyTable(std::vector<RGBQUAD>& table) {
  table.resize(256);
  for (int i = 0; i < 256; ++i) table[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
}

// Undoes the widening by 257 in Pixel exactly: 200 * 257 = 51400, and 51400 >> 8 = 200.
static BYTE PixelStoreHigh(WORD v) { return static_cast<BYTE>(v >> 8); }

// Judges by depth and table, not by pixels: 16 bits is always grey, 8 bits only with a full table
// where entry i is the grey i, and 24, 32 or 48 bits never, even if each pixel happens to be grey.
bool Picture::IsGrey() const {
  if (m_bits == 16) return true;
  if (m_bits != 8 || m_table.size() != 256) return false;
  for (int i = 0; i < 256; ++i) {
    const RGBQUAD& q = m_table[i];
    if (q.rgbRed != i || q.rgbGreen != i || q.rgbBlue != i) return false;
  }
  return true;
}

// On failure the picture stays as it was, because the new buffers are locals until all of them
// exist. On success the old pixels, mask and derived data are gone, while the descriptive fields
// such as resolution and profiles are left alone.
bool Picture::Allocate(int width, int height, int bitsPerPixel, CString& error, Clear clear) {
  if (width < 0 || height < 0) {
    error = u"the picture's size is negative";
    return false;
  }
  if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32 && bitsPerPixel != 48) {
    error = u"the depth is not supported";
    return false;
  }
  const bool sixteen = bitsPerPixel == 16 || bitsPerPixel == 48;
  std::optional<uint64_t> bytes;
  std::optional<uint64_t> stride;
  if (sixteen) {
    bytes = CheckedBytes(width, height, uint64_t(bitsPerPixel / 8));
  } else {
    stride = DibStride(width, bitsPerPixel);
    uint64_t total = 0;
    if (stride && height <= kMaxSide && !__builtin_mul_overflow(*stride, uint64_t(height), &total) &&
        total <= kMaxBufferBytes)
      bytes = total;
  }
  if (!bytes || !CheckedBytes(width, height, 1)) {
    error = u"the picture is too large";
    return false;
  }
  try {
    decltype(m_rows) rows;
    decltype(m_samples) samples;
    std::vector<RGBQUAD> table;
    if (clear == Clear::All) {
      if (sixteen)
        samples.assign(size_t(*bytes / 2), 0);
      else
        rows.assign(size_t(*bytes), 0);
    } else if (sixteen) {
      samples.resize(size_t(*bytes / 2));  // sample rows have no padding
    } else {
      rows.resize(size_t(*bytes));
      // With Clear::PaddingOnly the caller must write every pixel itself. For 5 pixels of 24 bits,
      // used is 15 and the stride 16, so the bytes at 15, 31, 47 and so on are cleared.
      const size_t used = size_t(width) * size_t(bitsPerPixel / 8);
      if (const size_t padding = size_t(*stride) - used)
        for (size_t at = used; at < rows.size(); at += size_t(*stride)) std::memset(rows.data() + at, 0, padding);
    }
    if (bitsPerPixel == 8) PixelStoreGreyTable(table);
    // Nothing from here on allocates, so the members change together or not at all.
    m_rows = std::move(rows);
    m_samples = std::move(samples);
    m_table = std::move(table);
  } catch (const std::bad_alloc&) {
    error = u"there is not enough memory for the picture";
    return false;
  }
  m_width = width;
  m_height = height;
  m_bits = bitsPerPixel;
  // Sample pictures have no byte stride and keep 0.
  m_stride = stride ? size_t(*stride) : 0;
  m_mask.clear();
  m_hasMask = false;
  // Headers and rows derived earlier describe the old pixels.
  m_derived = Derived();
  return true;
}

// Widens 8-bit channels by 257, which maps 0 to 0 and 255 to 65535. The coordinates are not
// checked and must lie inside the picture.
Rgb16 Picture::Pixel(int x, int y) const {
  switch (m_bits) {
    case 8: {
      const BYTE index = Row(y)[x];
      // An index beyond a short table reads as black.
      const RGBQUAD q = index < m_table.size() ? m_table[index] : RGBQUAD{};
      return {WORD(q.rgbRed * 257), WORD(q.rgbGreen * 257), WORD(q.rgbBlue * 257)};
    }
    case 24: {
      // Byte rows hold blue, green, red, hence the reversed order; 48-bit samples hold red, green,
      // blue.
      const BYTE* p = Row(y) + size_t(x) * 3;
      return {WORD(p[2] * 257), WORD(p[1] * 257), WORD(p[0] * 257)};
    }
    case 32: {
      const BYTE* p = Row(y) + size_t(x) * 4;
      return {WORD(p[2] * 257), WORD(p[1] * 257), WORD(p[0] * 257)};
    }
    case 16: {
      const WORD v = SampleRow(y)[x];
      return {v, v, v};
    }
    case 48: {
      const WORD* p = SampleRow(y) + size_t(x) * 3;
      return {p[0], p[1], p[2]};
    }
    default:
      return {};
  }
}

// At 32 bits the mask is the fourth byte of the pixel and m_mask is not consulted. Without a mask
// each pixel counts as opaque, 255.
BYTE Picture::MaskAt(int x, int y) const {
  if (m_bits == 32) return Row(y)[size_t(x) * 4 + 3];
  if (m_hasMask) return m_mask[size_t(y) * size_t(m_width) + size_t(x)];
  return 255;
}

std::vector<BYTE> Picture::Mask() const {
  if (!HasMask()) return {};
  if (m_bits != 32) return m_mask;
  std::vector<BYTE> mask(size_t(m_width) * size_t(m_height));
  for (int y = 0; y < m_height; ++y)
    for (int x = 0; x < m_width; ++x) mask[size_t(y) * size_t(m_width) + size_t(x)] = MaskAt(x, y);
  return mask;
}

// Expects width * height bytes without row padding, in the row order that Mask returns. They must
// not point into m_mask, since assign may not read from the vector it fills.
void Picture::SetMask(const BYTE* bytes) {
  const size_t count = size_t(m_width) * size_t(m_height);
  if (m_bits == 32) {
    for (int y = 0; y < m_height; ++y) {
      BYTE* row = Row(y);
      for (int x = 0; x < m_width; ++x) row[size_t(x) * 4 + 3] = bytes[size_t(y) * size_t(m_width) + size_t(x)];
    }
    return;
  }
  m_mask.assign(bytes, bytes + count);
  m_hasMask = true;
}

// Affects only the separate mask; the fourth bytes of a 32-bit picture keep their values. clear
// alone would hold on to the memory, so a shrink is requested as well.
void Picture::DropMask() {
  m_mask.clear();
  m_mask.shrink_to_fit();
  m_hasMask = false;
}

// Copies what describes the picture, not its pixels, table or mask.
void Picture::CopyRecord(const Picture& from) {
  resolutionX = from.resolutionX;
  resolutionY = from.resolutionY;
  originalWidth = from.originalWidth;
  originalHeight = from.originalHeight;
  format = from.format;
  infoWord = from.infoWord;
  gamma = from.gamma;
  colorTemperature = from.colorTemperature;
  associatedAlpha = from.associatedAlpha;
  optionalColorSpace = from.optionalColorSpace;
  icc = from.icc;
  exif = from.exif;
  iptc = from.iptc;
  xmp = from.xmp;
  transparentColour = from.transparentColour;
}

// Asking for 8 bits always yields grey, even from an 8-bit picture with a colour table, because
// Blank supplies a grey table and the pixels become luminances.
std::optional<Picture> Picture::Converted(int bitsPerPixel, CString& error,
                                          const std::function<bool(int)>& progress) const {
  // Every pixel is written below; an aborted conversion drops `out`.
  std::optional<Picture> blank = Blank(bitsPerPixel, error);
  if (!blank) return std::nullopt;
  Picture& out = *blank;
  // Taken once before the loops, since IsGrey may walk the whole table.
  const bool grey = IsGrey();
  for (int y = 0; y < m_height; ++y) {
    if (progress && !progress(y)) {
      error = u"the operation was aborted";
      return std::nullopt;
    }
    for (int x = 0; x < m_width; ++x) {
      const Rgb16 p = Pixel(x, y);
      switch (bitsPerPixel) {
        case 8:
          // Grey pixels have equal channels and need no weighting. Colour channels are cut to 8
          // bits first and weighted afterwards.
          out.Row(y)[x] =
              grey ? PixelStoreHigh(p.r) : Luminance8(PixelStoreHigh(p.r), PixelStoreHigh(p.g), PixelStoreHigh(p.b));
          break;
        case 16:
          out.SampleRow(y)[x] = grey ? p.r : Luminance16(p.r, p.g, p.b);
          break;
        case 24:
        case 32: {
          const size_t step = bitsPerPixel / 8;
          BYTE* q = out.Row(y) + size_t(x) * step;
          q[0] = PixelStoreHigh(p.b);
          q[1] = PixelStoreHigh(p.g);
          q[2] = PixelStoreHigh(p.r);
          // Only 32 bits takes the mask here; for the other depths Blank has already set it apart.
          if (step == 4) q[3] = MaskAt(x, y);
          break;
        }
        case 48: {
          WORD* q = out.SampleRow(y) + size_t(x) * 3;
          q[0] = p.r;
          q[1] = p.g;
          q[2] = p.b;
          break;
        }
      }
    }
  }
  return blank;
}

// The pixels of the result are not set, so the caller has to write each one. A mask is carried
// over except at 32 bits, where it belongs in the pixels the caller writes.
std::optional<Picture> Picture::Blank(int bitsPerPixel, CString& error) const {
  Picture out;
  if (!out.Allocate(m_width, m_height, bitsPerPixel, error, Clear::PaddingOnly)) return std::nullopt;
  out.CopyRecord(*this);
  if (bitsPerPixel != 32 && HasMask()) out.SetMaskApart(Mask());
  return out;
}

// The depth a DIB shows for a stored depth: 16-bit grey is read as 8 bits and 48-bit colour as 24.
static int PixelStoreReadBits(int bits) { return bits == 16 ? 8 : bits == 48 ? 24 : bits; }

void Picture::FillHeader(BITMAPINFOHEADER& header, int bits, uint64_t stride) const {
  // Pixels per inch to pixels per metre, rounded.
  auto perMetre = [](WORD perInch) { return LONG((uint32_t(perInch) * 10000u + 127u) / 254u); };
  header = BITMAPINFOHEADER{};
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = m_width;
  // A positive height means that the bottom row comes first, which is why ReadRows and PackedDib
  // turn the rows over.
  header.biHeight = m_height;
  header.biPlanes = 1;
  header.biBitCount = WORD(bits);
  header.biCompression = BI_RGB;
  header.biSizeImage = DWORD(stride * uint64_t(m_height));
  // 96 per inch gives (960000 + 127) / 254 = 3780 per metre.
  header.biXPelsPerMeter = perMetre(resolutionX);
  header.biYPelsPerMeter = perMetre(resolutionY);
  header.biClrUsed = bits == 8 ? 256 : 0;
  header.biClrImportant = 0;
}

// Always writes 256 entries, as FillHeader announces for 8 bits. Entries missing from a short
// table become black, as Pixel reads them.
static void PixelStorePutTable(BYTE* at, const std::vector<RGBQUAD>& table, bool grey) {
  std::vector<RGBQUAD> greyTable;
  if (grey) PixelStoreGreyTable(greyTable);
  const std::vector<RGBQUAD>& use = grey ? greyTable : table;
  for (size_t i = 0; i < 256; ++i) {
    const RGBQUAD q = i < use.size() ? use[i] : RGBQUAD{};
    std::memcpy(at + i * sizeof(RGBQUAD), &q, sizeof q);
  }
}

// The pointer holds until the next BitmapInfo or Allocate on this picture.
const BITMAPINFO* Picture::BitmapInfo() const {
  const int bits = PixelStoreReadBits(m_bits);
  const size_t tableBytes = bits == 8 ? 256 * sizeof(RGBQUAD) : 0;
  // BITMAPINFO includes one table entry, so without a table the header alone, 40 bytes, would be
  // shorter than the 44 of the type returned.
  m_derived.info.resize(std::max(sizeof(BITMAPINFOHEADER) + tableBytes, sizeof(BITMAPINFO)));
  BITMAPINFOHEADER header;
  FillHeader(header, bits, *DibStride(m_width, bits));
  std::memcpy(m_derived.info.data(), &header, sizeof header);
  if (tableBytes) PixelStorePutTable(m_derived.info.data() + sizeof header, m_table, m_bits == 16);
  return reinterpret_cast<const BITMAPINFO*>(m_derived.info.data());
}

// Byte depths return the store itself without copying; sample depths are rebuilt on each call,
// which overwrites what the previous call returned.
const BYTE* Picture::ReadRows() const {
  if (!HasSixteenBitSamples()) return m_rows.data();
  const int bits = PixelStoreReadBits(m_bits);
  const size_t stride = size_t(*DibStride(m_width, bits));
  m_derived.rows.resize(stride * size_t(m_height));
  for (int y = 0; y < m_height; ++y) {
    // Row 0 goes to the end: with a height of 3 it lands in row 2 of the buffer.
    BYTE* row = m_derived.rows.data() + size_t(m_height - 1 - y) * stride;
    const WORD* in = SampleRow(y);
    if (m_bits == 16) {
      for (int x = 0; x < m_width; ++x) row[x] = PixelStoreHigh(in[x]);
    } else {
      for (int x = 0; x < m_width; ++x) {
        // Swaps red and blue, as the samples start with red and DIB pixels with blue.
        row[size_t(x) * 3] = PixelStoreHigh(in[size_t(x) * 3 + 2]);
        row[size_t(x) * 3 + 1] = PixelStoreHigh(in[size_t(x) * 3 + 1]);
        row[size_t(x) * 3 + 2] = PixelStoreHigh(in[size_t(x) * 3]);
      }
    }
  }
  return m_derived.rows.data();
}

// Lays out header, table and rows in one block: 10 by 10 at 8 bits takes 40 + 1024 + 12 * 10 =
// 1184 bytes. withAlpha raises the depth to 32 only if there is a mask; a 32-bit picture is given
// with its fourth bytes either way.
bool Picture::PackedDib(bool withAlpha, std::vector<BYTE>& dib, CString& error) const {
  const int bits = withAlpha && HasMask() ? 32 : PixelStoreReadBits(m_bits);
  const std::optional<uint64_t> stride = DibStride(m_width, bits);
  const size_t tableBytes = bits == 8 ? 256 * sizeof(RGBQUAD) : 0;
  uint64_t rowBytes = 0;
  if (!stride || __builtin_mul_overflow(*stride, uint64_t(m_height), &rowBytes) || rowBytes > kMaxBufferBytes) {
    error = u"the picture is too large";
    return false;
  }
  try {
    // Filling with zeros also settles the row padding, which the loops below do not write.
    dib.assign(sizeof(BITMAPINFOHEADER) + tableBytes + size_t(rowBytes), 0);
  } catch (const std::bad_alloc&) {
    error = u"there is not enough memory for the picture";
    return false;
  }
  BITMAPINFOHEADER header;
  FillHeader(header, bits, *stride);
  std::memcpy(dib.data(), &header, sizeof header);
  if (tableBytes) PixelStorePutTable(dib.data() + sizeof header, m_table, m_bits == 16);
  BYTE* rows = dib.data() + sizeof header + tableBytes;
  if (bits == 32 && m_bits == 24) {
    // A picture of 8-bit channels gives its bytes as they are, beside its mask.
    for (int y = 0; y < m_height; ++y) {
      BYTE* row = rows + size_t(m_height - 1 - y) * size_t(*stride);
      const BYTE* from = Row(y);
      const BYTE* mask = m_hasMask ? m_mask.data() + size_t(y) * size_t(m_width) : nullptr;
      for (int x = 0; x < m_width; ++x) {
        BYTE* q = row + size_t(x) * 4;
        q[0] = from[size_t(x) * 3];
        q[1] = from[size_t(x) * 3 + 1];
        q[2] = from[size_t(x) * 3 + 2];
        q[3] = mask ? mask[x] : 255;
      }
    }
  } else if (bits == 32 && m_bits != 32) {
    // For 8, 16 and 48 bits Pixel resolves the table or the samples, and the high bytes go out.
    for (int y = 0; y < m_height; ++y) {
      BYTE* row = rows + size_t(m_height - 1 - y) * size_t(*stride);
      for (int x = 0; x < m_width; ++x) {
        const Rgb16 p = Pixel(x, y);
        BYTE* q = row + size_t(x) * 4;
        q[0] = PixelStoreHigh(p.b);
        q[1] = PixelStoreHigh(p.g);
        q[2] = PixelStoreHigh(p.r);
        q[3] = MaskAt(x, y);
      }
    }
  } else if (rowBytes) {
    // Here bits equals the depth ReadRows delivers, so the strides match and one copy is enough.
    // An empty picture has nothing to copy.
    std::memcpy(rows, ReadRows(), size_t(rowBytes));
  }
  return true;
}

// Counts the contents of the buffers and metadata blobs, not spare capacity or the copies in
// m_derived.
unsigned long long Picture::StoreBytes() const {
  return m_rows.size() + m_samples.size() * sizeof(WORD) + m_mask.size() + m_table.size() * sizeof(RGBQUAD) +
         icc.size() + exif.size() + iptc.size() + xmp.size();
}

}  // namespace plat::img::store
