#pragma once
// Where an encoder's bytes go: an open file or the caller's byte vector,
// through one libvips target so that every saver (libvips' and ours) writes
// the same way. A JPEG passes through a splice that puts the picture's own
// metadata segments after the encoder's first segment, byte for byte.
#include <cstdint>
#include <vector>

#include "win32/WinTypes.h"

typedef struct _VipsTarget VipsTarget;

namespace plat::img::save {

// The APP segments of a JPEG: EXIF (APP1), XMP (APP1), ICC (APP2 chunks),
// IPTC (APP13); parts too large for a segment are left out.
std::vector<BYTE> JpegMetadataSegments(const std::vector<BYTE>& exif, const std::vector<BYTE>& xmp,
                                       const std::vector<BYTE>& icc, const std::vector<BYTE>& iptc);

class SaveOutput {
 public:
  // A file open for reading and writing (TIFF's encoder reads back), or memory.
  explicit SaveOutput(int descriptor);
  explicit SaveOutput(std::vector<BYTE>& memory);
  ~SaveOutput();
  SaveOutput(const SaveOutput&) = delete;
  SaveOutput& operator=(const SaveOutput&) = delete;

  // The segments go in after the encoder's SOI and JFIF segment.
  void SpliceJpegSegments(std::vector<BYTE> segments) { m_splice = std::move(segments); m_spliceState = 0; }
  // The first write stores half of its bytes and fails.
  void FailPartWay() { m_failPartWay = true; }

  // Null when libvips could not make it.
  VipsTarget* Target();
  // Writes straight to the destination (our own writers); false on failure.
  bool Write(const void* data, size_t bytes);
  bool Failed() const { return m_failed; }
  // Passes on what a splice still holds (an output too short to have had a segment).
  bool Flush();

  // The engine's callbacks.
  int64_t OnWrite(const void* data, int64_t length);
  int64_t OnRead(void* data, int64_t length);
  int64_t OnSeek(int64_t offset, int whence);

 private:
  bool Put(const BYTE* data, size_t bytes);
  bool PutSpliced(const BYTE* data, size_t bytes);

  int m_fd = -1;
  std::vector<BYTE>* m_memory = nullptr;
  uint64_t m_position = 0;
  VipsTarget* m_target = nullptr;
  bool m_failPartWay = false;
  bool m_failed = false;
  std::vector<BYTE> m_splice;
  int m_spliceState = -1;  // -1 none; 0 collecting the first segments; 1 passed
  std::vector<BYTE> m_head;
};

}  // namespace plat::img::save
