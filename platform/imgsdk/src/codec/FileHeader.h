#pragma once
// The SDK's own reading of a file's first bytes: which loader may see the
// file, and the few header values libvips does not report (TIFF compression
// and extra samples, GIF interlacing, the EXIF orientation field).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/WinTypes.h"

namespace plat::img::codec {

enum class FileKind { Unknown, JPEG, PNG, GIF, TIFF, WebP, HEIF, JPEG2000, PSD, BMP, TGA, Raw, Generic };

// The bytes a header check reads from the start of a file.
inline constexpr size_t kHeaderBytes = 64;

// The kind the header names. upperExtension (with its dot, upper case) only
// tells headers apart that carry no mark of their own (TGA) or that camera
// RAW formats share with TIFF; an extension added for the generic loader
// counts when the header is not recognised.
FileKind RecogniseHeader(const BYTE* head, size_t bytes, std::string_view upperExtension);
// Extensions of camera RAW files decoded through libraw.
bool IsRawExtension(std::string_view upperExtension);

// Values of one TIFF directory (page counts from 0); nullopt when the bytes
// are not a TIFF file or the directory is missing.
struct TiffFields {
  int compression = 1;
  int extraSamples = 0;  // the first ExtraSamples value: 1 associated, 2 unassociated alpha
};
// Random reads of a file or of bytes in memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t Size() const = 0;
  // false when [at, at + n) is not inside the source.
  virtual bool ReadAt(uint64_t at, BYTE* out, size_t n) const = 0;
};
class MemorySource final : public ByteSource {
 public:
  MemorySource(const BYTE* data, size_t bytes) : m_data(data), m_bytes(bytes) {}
  uint64_t Size() const override { return m_bytes; }
  bool ReadAt(uint64_t at, BYTE* out, size_t n) const override;

 private:
  const BYTE* m_data;
  size_t m_bytes;
};
// A file opened for reading (POSIX path); Size 0 and no reads when it cannot be opened.
class FileSource final : public ByteSource {
 public:
  explicit FileSource(const std::string& posixPath);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  bool IsOpen() const { return m_fd >= 0; }
  uint64_t Size() const override { return m_size; }
  bool ReadAt(uint64_t at, BYTE* out, size_t n) const override;

 private:
  int m_fd = -1;
  uint64_t m_size = 0;
};

std::optional<TiffFields> ReadTiffFields(const ByteSource& file, int page);

// The fewest bytes a file of the kind holds for width x height pixels at its
// format's best compression; 0 where the format sets no useful floor. A file
// smaller than that declares a picture its data cannot fill.
uint64_t LeastBytesFor(FileKind kind, uint64_t width, uint64_t height);

// Whether the first image of a GIF is interlaced.
bool IsGifInterlaced(const ByteSource& file);

// Whether a JPEG's end-of-image marker is in its last 64 KB: a file cut short
// has none (libvips does not notice it when it decodes at a reduced scale).
bool HasJpegEnd(const ByteSource& file);

// Sets the orientation field of EXIF bytes (with or without the "Exif\0\0"
// mark) in place; false when the bytes hold none.
bool SetExifOrientation(std::vector<BYTE>& exif, int orientation);

}  // namespace plat::img::codec
