#include "codec/FileHeader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat::img::codec {

namespace {

bool HeaderStartsWith(const BYTE* head, size_t bytes, std::string_view mark, size_t at = 0) {
  return bytes >= at + mark.size() && std::memcmp(head + at, mark.data(), mark.size()) == 0;
}

// A TGA header has no magic: its colour-map type, image type and depth must
// be among the values the format defines.
bool HeaderLooksLikeTga(const BYTE* head, size_t bytes) {
  if (bytes < 18) return false;
  const BYTE mapType = head[1], type = head[2], depth = head[16];
  const bool typeKnown = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
  const bool depthKnown = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
  const int width = head[12] | head[13] << 8, height = head[14] | head[15] << 8;
  return mapType <= 1 && typeKnown && depthKnown && width > 0 && height > 0;
}

// Byte readers of one TIFF file's order; a read past the end gives nullopt.
struct TiffReader {
  const ByteSource& bytes;
  uint64_t base = 0;  // where the TIFF header starts
  bool little = true;
  std::optional<uint32_t> U16(uint64_t at) const {
    BYTE b[2];
    if (!bytes.ReadAt(base + at, b, 2)) return std::nullopt;
    return little ? uint32_t(b[0] | b[1] << 8) : uint32_t(b[0] << 8 | b[1]);
  }
  std::optional<uint32_t> U32(uint64_t at) const {
    BYTE b[4];
    if (!bytes.ReadAt(base + at, b, 4)) return std::nullopt;
    const uint32_t a = b[0], c = b[1], d = b[2], e = b[3];
    return little ? (a | c << 8 | d << 16 | e << 24) : (a << 24 | c << 16 | d << 8 | e);
  }
};

std::optional<TiffReader> OpenTiff(const ByteSource& bytes, uint64_t base) {
  BYTE mark[2];
  if (!bytes.ReadAt(base, mark, 2)) return std::nullopt;
  TiffReader reader{bytes, base};
  if (mark[0] == 'I' && mark[1] == 'I')
    reader.little = true;
  else if (mark[0] == 'M' && mark[1] == 'M')
    reader.little = false;
  else
    return std::nullopt;
  if (reader.U16(2) != 42u) return std::nullopt;
  return reader;
}

}  // namespace

bool IsRawExtension(std::string_view ext) {
  static constexpr std::array<std::string_view, 24> kRaw = {
      ".DNG", ".CR2", ".CR3", ".CRW", ".NEF", ".NRW", ".ARW", ".SRF", ".SR2", ".ORF", ".RW2", ".RAF",
      ".PEF", ".SRW", ".RWL", ".KDC", ".DCR", ".MRW", ".3FR", ".ERF", ".MEF", ".MOS", ".IIQ", ".X3F"};
  for (std::string_view raw : kRaw)
    if (raw == ext) return true;
  return false;
}

FileKind RecogniseHeader(const BYTE* head, size_t bytes, std::string_view ext) {
  const bool raw = IsRawExtension(ext);
  if (HeaderStartsWith(head, bytes, "\xFF\xD8\xFF")) return FileKind::JPEG;
  if (HeaderStartsWith(head, bytes, "\x89PNG\r\n\x1A\n")) return FileKind::PNG;
  if (HeaderStartsWith(head, bytes, "GIF87a") || HeaderStartsWith(head, bytes, "GIF89a")) return FileKind::GIF;
  const bool tiff = HeaderStartsWith(head, bytes, std::string_view("II*\0", 4)) ||
                    HeaderStartsWith(head, bytes, std::string_view("MM\0*", 4));
  // Olympus and Panasonic RAW files vary TIFF's mark; they are RAW whatever their extension.
  if (HeaderStartsWith(head, bytes, "IIRO") || HeaderStartsWith(head, bytes, "IIRS") ||
      HeaderStartsWith(head, bytes, std::string_view("IIU\0", 4)) || HeaderStartsWith(head, bytes, "FUJIFILMCCD-RAW") ||
      HeaderStartsWith(head, bytes, "HEAPCCDR", 6))
    return FileKind::Raw;
  if (tiff) return raw ? FileKind::Raw : FileKind::TIFF;
  if (HeaderStartsWith(head, bytes, "RIFF") && HeaderStartsWith(head, bytes, "WEBP", 8)) return FileKind::WebP;
  if (HeaderStartsWith(head, bytes, "ftyp", 4)) {
    if (HeaderStartsWith(head, bytes, "crx ", 8)) return FileKind::Raw;
    for (std::string_view brand : {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1", "avif"})
      if (HeaderStartsWith(head, bytes, brand, 8)) return FileKind::HEIF;
    return FileKind::Unknown;
  }
  if (HeaderStartsWith(head, bytes, std::string_view("\0\0\0\x0CjP  \r\n\x87\n", 12)) ||
      HeaderStartsWith(head, bytes, "\xFF\x4F\xFF\x51"))
    return FileKind::JPEG2000;
  if (HeaderStartsWith(head, bytes, std::string_view("8BPS\0\x01", 6))) return FileKind::PSD;
  if (HeaderStartsWith(head, bytes, "BM") && bytes >= 18) {
    const uint32_t infoSize = head[14] | head[15] << 8 | head[16] << 16 | uint32_t(head[17]) << 24;
    if (infoSize == 12 || infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 64 ||
        infoSize == 108 || infoSize == 124)
      return FileKind::BMP;
  }
  if (ext == ".TGA" && HeaderLooksLikeTga(head, bytes)) return FileKind::TGA;
  return FileKind::Unknown;
}

bool MemorySource::ReadAt(uint64_t at, BYTE* out, size_t n) const {
  if (at > m_bytes || n > m_bytes - at) return false;
  // A read of nothing may come with no buffer, or from a source without bytes.
  if (n == 0) return true;
  std::memcpy(out, m_data + at, n);
  return true;
}

FileSource::FileSource(const std::string& posixPath) : m_fd(::open(posixPath.c_str(), O_RDONLY | O_CLOEXEC)) {
  struct stat info {};
  if (m_fd >= 0 && ::fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode)) {
    m_size = uint64_t(info.st_size);
  } else if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
}

FileSource::~FileSource() {
  if (m_fd >= 0) ::close(m_fd);
}

bool FileSource::ReadAt(uint64_t at, BYTE* out, size_t n) const {
  if (m_fd < 0 || at > m_size || n > m_size - at) return false;
  size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(m_fd, out + done, n - done, off_t(at + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += size_t(got);
  }
  return true;
}

std::optional<TiffFields> ReadTiffFields(const ByteSource& file, int page) {
  const std::optional<TiffReader> tiff = OpenTiff(file, 0);
  if (!tiff || page < 0) return std::nullopt;
  std::optional<uint32_t> ifd = tiff->U32(4);
  // A directory chain that loops or runs past the file ends the walk.
  for (int i = 0; i < page && ifd; ++i) {
    const std::optional<uint32_t> count = tiff->U16(*ifd);
    if (!count) return std::nullopt;
    const std::optional<uint32_t> next = tiff->U32(uint64_t(*ifd) + 2 + uint64_t(*count) * 12);
    if (!next || *next <= *ifd) return std::nullopt;
    ifd = next;
  }
  const std::optional<uint32_t> count = ifd ? tiff->U16(*ifd) : std::nullopt;
  if (!count) return std::nullopt;
  TiffFields fields;
  for (uint32_t i = 0; i < *count; ++i) {
    const uint64_t entry = uint64_t(*ifd) + 2 + uint64_t(i) * 12;
    const std::optional<uint32_t> tag = tiff->U16(entry), type = tiff->U16(entry + 2);
    // SHORT values sit in the first half of the value field.
    const std::optional<uint32_t> value = type == 3u ? tiff->U16(entry + 8) : tiff->U32(entry + 8);
    if (!tag || !value) return std::nullopt;
    if (*tag == 259) fields.compression = int(*value);
    if (*tag == 338) fields.extraSamples = int(*value);
  }
  return fields;
}

uint64_t LeastBytesFor(FileKind kind, uint64_t width, uint64_t height) {
  switch (kind) {
    // An LZW code of w bits names a string no longer than its table (2^w
    // entries, at most 4096): at best 4096 pixels per 12 bits.
    case FileKind::GIF: return (width * height * 12 + 4096 * 8 - 1) / (4096 * 8);
    // Rows of one-bit pixels after a filter byte each; deflate gives at best
    // 258 bytes per match of two one-bit codes.
    case FileKind::PNG: {
      const uint64_t filtered = height * (1 + (width + 7) / 8);
      return (filtered + 1031) / 1032;
    }
    // JPEG's arithmetic coding, TIFF's and WebP's codecs and the run lengths
    // of BMP and TGA have no floor worth checking.
    default: return 0;
  }
}

bool IsGifInterlaced(const ByteSource& file) {
  BYTE screen[13];
  if (!file.ReadAt(0, screen, sizeof screen)) return false;
  uint64_t at = 13;
  if (screen[10] & 0x80) at += uint64_t(3) << ((screen[10] & 7) + 1);
  // Extensions come before the first image descriptor; each is a chain of sub-blocks.
  BYTE b[10];
  while (file.ReadAt(at, b, 1)) {
    if (b[0] == 0x2C) return file.ReadAt(at, b, 10) && (b[9] & 0x40) != 0;
    if (b[0] != 0x21) return false;
    at += 2;
    while (file.ReadAt(at, b, 1) && b[0] != 0) at += uint64_t(b[0]) + 1;
    ++at;
  }
  return false;
}

bool HasJpegEnd(const ByteSource& file) {
  const uint64_t size = file.Size();
  const uint64_t tail = std::min<uint64_t>(size, 65536);
  std::vector<BYTE> bytes(size_t(tail), 0);
  if (!file.ReadAt(size - tail, bytes.data(), bytes.size())) return false;
  for (size_t i = bytes.size(); i >= 2; --i)
    if (bytes[i - 2] == 0xFF && bytes[i - 1] == 0xD9) return true;
  return false;
}

bool SetExifOrientation(std::vector<BYTE>& exif, int orientation) {
  const MemorySource bytes(exif.data(), exif.size());
  const uint64_t base = exif.size() >= 6 && std::memcmp(exif.data(), "Exif\0\0", 6) == 0 ? 6 : 0;
  const std::optional<TiffReader> tiff = OpenTiff(bytes, base);
  const std::optional<uint32_t> ifd = tiff ? tiff->U32(4) : std::nullopt;
  const std::optional<uint32_t> count = ifd ? tiff->U16(*ifd) : std::nullopt;
  if (!count) return false;
  for (uint32_t i = 0; i < *count; ++i) {
    const uint64_t entry = uint64_t(*ifd) + 2 + uint64_t(i) * 12;
    if (tiff->U16(entry) != 0x0112u || tiff->U16(entry + 2) != 3u || !tiff->U16(entry + 8)) continue;
    exif[base + entry + 8] = BYTE(tiff->little ? orientation : 0);
    exif[base + entry + 9] = BYTE(tiff->little ? 0 : orientation);
    return true;
  }
  return false;
}

}  // namespace plat::img::codec
