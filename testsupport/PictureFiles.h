#pragma once
// Picture files written by the tests themselves, byte for byte: PNG files
// (8-bit RGBA, stored without compression) and ICO files of BMP entries
// (32, 24 or 8 bits with their AND masks) and PNG entries. The bytes come
// back as a vector, so a test can cut or patch them into lying files (the
// offsets of the directory's fields are named below).
//
// Pixels are 0xAARRGGBB values, top row first, as the drawing layer keeps
// them; an ICO entry's mask marks transparent pixels.
#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

// A picture of width x height pixels.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  std::vector<bool> transparent;  // empty: every pixel opaque

  static Picture Filled(int width, int height, uint32_t pixel) {
    Picture p{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, pixel), {}};
    return p;
  }
  uint32_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  bool IsTransparent(int x, int y) const {
    return !transparent.empty() && transparent[static_cast<size_t>(y) * width + x];
  }
};

namespace picturefiles {

inline void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
inline void PutBig32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

inline uint32_t Crc32(const uint8_t* data, size_t size) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

inline void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
  PutBig32(out, static_cast<uint32_t>(body.size()));
  std::vector<uint8_t> typed(type, type + 4);
  typed.insert(typed.end(), body.begin(), body.end());
  out.insert(out.end(), typed.begin(), typed.end());
  PutBig32(out, Crc32(typed.data(), typed.size()));
}

// A zlib stream of stored (uncompressed) deflate blocks.
inline std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out = {0x78, 0x01};
  out.reserve(data.size() + 5 * (data.size() / 65535 + 1) + 6);
  size_t at = 0;
  do {
    const size_t n = std::min<size_t>(65535, data.size() - at);
    out.push_back(at + n == data.size() ? 1 : 0);
    Put16(out, static_cast<uint32_t>(n));
    Put16(out, static_cast<uint32_t>(~n & 0xFFFF));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < data.size());
  // The sums reduced once per 5,552 bytes, the longest run that cannot
  // overflow 32 bits.
  uint32_t a = 1, b = 0;
  for (size_t from = 0; from < data.size(); from += 5552) {
    const size_t to = std::min(data.size(), from + 5552);
    for (size_t i = from; i < to; ++i) {
      a += data[i];
      b += a;
    }
    a %= 65521;
    b %= 65521;
  }
  PutBig32(out, (b << 16) | a);
  return out;
}

}  // namespace picturefiles

// The picture as a PNG file; transparent pixels get alpha 0.
inline std::vector<uint8_t> PngBytes(const Picture& picture) {
  using namespace picturefiles;
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> header;
  PutBig32(header, static_cast<uint32_t>(picture.width));
  PutBig32(header, static_cast<uint32_t>(picture.height));
  header.insert(header.end(), {8, 6, 0, 0, 0});
  PutChunk(out, "IHDR", header);
  // Written in place, not appended byte by byte: a 256 x 256 entry of a
  // resource file's icon comes in most tests' set-up of a sanitised build.
  const size_t stride = static_cast<size_t>(picture.width) * 4 + 1;
  std::vector<uint8_t> rows(stride * static_cast<size_t>(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    uint8_t* row = rows.data() + stride * static_cast<size_t>(y);
    row[0] = 0;
    for (int x = 0; x < picture.width; ++x) {
      const uint32_t p = picture.pixels[static_cast<size_t>(y) * picture.width + x];
      uint8_t* at = row + 1 + static_cast<size_t>(x) * 4;
      at[0] = static_cast<uint8_t>(p >> 16);
      at[1] = static_cast<uint8_t>(p >> 8);
      at[2] = static_cast<uint8_t>(p);
      at[3] = picture.IsTransparent(x, y) ? 0 : static_cast<uint8_t>(p >> 24);
    }
  }
  PutChunk(out, "IDAT", StoredZlib(rows));
  PutChunk(out, "IEND", {});
  return out;
}

// One entry of an ICO file: a BMP entry of that depth (32 or 24 bits, or 8,
// 4 or 1 with a colour table of the colours in order of first use, as many
// as the depth can index) or a PNG entry.
struct IcoEntry {
  Picture picture;
  int bits = 32;
  bool png = false;
};

// Where the fields of an ICO file lie: the entry count, and per entry (0 first)
// its directory record's width, height, byte count and offset.
struct IcoLayout {
  static constexpr size_t kCount = 4;
  static size_t Width(size_t entry) { return 6 + 16 * entry; }
  static size_t Height(size_t entry) { return 7 + 16 * entry; }
  static size_t Bytes(size_t entry) { return 14 + 16 * entry; }
  static size_t Offset(size_t entry) { return 18 + 16 * entry; }
};

namespace picturefiles {

// The BMP form of an icon entry: header (height doubled), colour table,
// colour rows and AND-mask rows, both bottom-up.
inline std::vector<uint8_t> IcoBmpEntry(const IcoEntry& entry) {
  const Picture& p = entry.picture;
  std::vector<uint32_t> palette;
  std::vector<uint8_t> indexes;
  if (entry.bits <= 8) {
    for (uint32_t pixel : p.pixels) {
      size_t k = 0;
      while (k < palette.size() && palette[k] != (pixel & 0xFFFFFF)) ++k;
      if (k == palette.size()) palette.push_back(pixel & 0xFFFFFF);
      indexes.push_back(static_cast<uint8_t>(k));
    }
  }
  std::vector<uint8_t> out;
  const uint32_t xorStride = ((static_cast<uint32_t>(p.width) * entry.bits + 31) / 32) * 4;
  const uint32_t andStride = ((static_cast<uint32_t>(p.width) + 31) / 32) * 4;
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(p.width));
  Put32(out, static_cast<uint32_t>(p.height * 2));
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(entry.bits));
  Put32(out, 0);
  Put32(out, (xorStride + andStride) * p.height);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, static_cast<uint32_t>(palette.size()));
  Put32(out, 0);
  for (uint32_t colour : palette) Put32(out, colour);
  for (int y = p.height - 1; y >= 0; --y) {
    const size_t start = out.size();
    if (entry.bits <= 8) out.resize(start + xorStride, 0);
    for (int x = 0; x < p.width; ++x) {
      const size_t at = static_cast<size_t>(y) * p.width + x;
      const uint32_t pixel = p.pixels[at];
      if (entry.bits <= 8) {
        // Pixels packed from the high bits of each byte down.
        const int perByte = 8 / entry.bits;
        out[start + static_cast<size_t>(x / perByte)] |=
            static_cast<uint8_t>(indexes[at] << (8 - entry.bits * (x % perByte + 1)));
      } else if (entry.bits == 24) {
        out.insert(out.end(), {uint8_t(pixel), uint8_t(pixel >> 8), uint8_t(pixel >> 16)});
      } else {
        Put32(out, pixel);
      }
    }
    out.resize(start + xorStride, 0);
  }
  for (int y = p.height - 1; y >= 0; --y) {
    std::vector<uint8_t> row(andStride, 0);
    for (int x = 0; x < p.width; ++x)
      if (p.IsTransparent(x, y)) row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

}  // namespace picturefiles

// An ICO file of the entries in order.
inline std::vector<uint8_t> IcoBytes(const std::vector<IcoEntry>& entries) {
  using namespace picturefiles;
  std::vector<uint8_t> out;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(entries.size()));
  std::vector<std::vector<uint8_t>> bodies;
  for (const IcoEntry& e : entries) bodies.push_back(e.png ? PngBytes(e.picture) : IcoBmpEntry(e));
  uint32_t offset = static_cast<uint32_t>(6 + 16 * entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const Picture& p = entries[i].picture;
    out.push_back(static_cast<uint8_t>(p.width >= 256 ? 0 : p.width));
    out.push_back(static_cast<uint8_t>(p.height >= 256 ? 0 : p.height));
    out.push_back(0);
    out.push_back(0);
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(entries[i].bits));
    Put32(out, static_cast<uint32_t>(bodies[i].size()));
    Put32(out, offset);
    offset += static_cast<uint32_t>(bodies[i].size());
  }
  for (const auto& body : bodies) out.insert(out.end(), body.begin(), body.end());
  return out;
}

// An icon of four entries, each of one colour with its top-left pixel
// transparent: 16 x 16 (32-bit BMP), 32 x 32 (24-bit BMP), 48 x 48 (8-bit
// BMP) and 256 x 256 (PNG), the colours in that order.
// Kept per colours: the resource files of many tests carry the same icon, and
// its PNG entry is slow to write in a sanitised build.
inline std::vector<uint8_t> IcoOfFourSizes(const std::array<uint32_t, 4>& colours) {
  static std::mutex lock;
  static std::map<std::array<uint32_t, 4>, std::vector<uint8_t>> made;
  std::lock_guard<std::mutex> hold(lock);
  if (const auto found = made.find(colours); found != made.end()) return found->second;
  std::vector<IcoEntry> entries;
  const int sizes[] = {16, 32, 48, 256}, bits[] = {32, 24, 8, 32};
  for (size_t k = 0; k < 4; ++k) {
    Picture p = Picture::Filled(sizes[k], sizes[k], colours[k]);
    p.transparent.assign(p.pixels.size(), false);
    p.transparent[0] = true;
    entries.push_back({p, bits[k], k == 3});
  }
  return made.emplace(colours, IcoBytes(entries)).first->second;
}

// A strip of count pictures of itemWidth x height side by side, picture i
// filled with colourOf(i).
template <typename ColourOf>
Picture StripPicture(int count, int itemWidth, int height, ColourOf colourOf) {
  Picture p = Picture::Filled(count * itemWidth, height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < count * itemWidth; ++x) p.At(x, y) = colourOf(x / itemWidth);
  return p;
}

// Patches a little-endian field of the file's bytes.
inline void PatchLittleEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int width) {
  for (int k = 0; k < width; ++k) bytes.at(at + static_cast<size_t>(k)) = static_cast<uint8_t>(value >> (8 * k));
}

// Writes the bytes to a POSIX path; false when that fails.
inline bool WriteBytes(const std::string& posixPath, const std::vector<uint8_t>& bytes) {
  std::ofstream out(posixPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace testsupport
