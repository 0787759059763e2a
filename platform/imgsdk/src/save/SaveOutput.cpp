/*
 * Takes encoded bytes to a file descriptor or a memory vector, at a position the object keeps
 * itself. Writes enter through Write, or through OnWrite when libvips calls back, and pass
 * PutSpliced, which holds back the start of the stream until prepared bytes can go in behind a
 * JPEG's opening markers. Put then does the storing and remembers a failure for good. Flush has to
 * follow the last write, since a very short stream may still be held. JpegMetadataSegments builds
 * JPEG marker segments from EXIF, XMP, ICC and IPTC blocks.
 */
#include "save/SaveOutput.h"

#include <unistd.h>
#include <vips/vips.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace plat::img::save {

namespace {

// The three callbacks get the SaveOutput back as `self`, the user data given when Target connects
// the signals.
gint64 SaveOutputWrite(VipsTargetCustom*, void* data, gint64 length, void* self) {
  return static_cast<SaveOutput*>(self)->OnWrite(data, length);
}
gint64 SaveOutputRead(VipsTargetCustom*, void* data, gint64 length, void* self) {
  return static_cast<SaveOutput*>(self)->OnRead(data, length);
}
gint64 SaveOutputSeek(VipsTargetCustom*, gint64 offset, int whence, void* self) {
  return static_cast<SaveOutput*>(self)->OnSeek(offset, whence);
}

// A marker, its length (which counts itself) and the payload.
void SaveOutputSegment(std::vector<BYTE>& out, BYTE marker, const char* name, size_t nameBytes, const BYTE* data,
                       size_t bytes, const BYTE* prefix = nullptr, size_t prefixBytes = 0) {
  // The two length bytes count themselves but not the marker, so 100 bytes of content give 102,
  // high byte first.
  const size_t length = 2 + nameBytes + prefixBytes + bytes;
  out.push_back(0xFF);
  out.push_back(marker);
  out.push_back(BYTE(length >> 8));
  out.push_back(BYTE(length));
  out.insert(out.end(), name, name + nameBytes);
  if (prefixBytes) out.insert(out.end(), prefix, prefix + prefixBytes);
  out.insert(out.end(), data, data + bytes);
}

bool SaveOutputStartsWith(const std::vector<BYTE>& bytes, const char* text, size_t length) {
  return bytes.size() >= length && std::memcmp(bytes.data(), text, length) == 0;
}

// The 16-bit length ends at 65535 and includes its own 2 bytes, which leaves 65533.
constexpr size_t kSaveOutputMaxPayload = 65533;

}  // namespace

std::vector<BYTE> JpegMetadataSegments(const std::vector<BYTE>& exif, const std::vector<BYTE>& xmp,
                                       const std::vector<BYTE>& icc, const std::vector<BYTE>& iptc) {
  std::vector<BYTE> out;
  // EXIF is kept as the loaders hand it: with its "Exif\0\0" or without.
  static const char kExif[] = "Exif\0\0";
  if (!exif.empty()) {
    // The name is added only when the block lacks it; twice would put the TIFF header in the wrong
    // place.
    const size_t name = SaveOutputStartsWith(exif, kExif, 6) ? 0 : 6;
    if (exif.size() + name <= kSaveOutputMaxPayload)
      SaveOutputSegment(out, 0xE1, kExif, name, exif.data(), exif.size());
  }
  static const char kXmp[] = "http://ns.adobe.com/xap/1.0/";  // with its NUL
  if (!xmp.empty() && xmp.size() + sizeof kXmp <= kSaveOutputMaxPayload)
    SaveOutputSegment(out, 0xE1, kXmp, sizeof kXmp, xmp.data(), xmp.size());
  // ICC: "ICC_PROFILE\0", then the chunk's number and the count, from 1.
  static const char kIcc[] = "ICC_PROFILE";
  // 65533 less the 12 name bytes and 2 numbers is 65519, so a profile of 100000 bytes becomes
  // chunks of 65519 and 34481. Number and count are one byte each, hence a profile needing over
  // 255 chunks is left out whole.
  constexpr size_t kChunk = kSaveOutputMaxPayload - sizeof kIcc - 2;
  const size_t chunks = (icc.size() + kChunk - 1) / kChunk;
  if (!icc.empty() && chunks <= 255) {
    for (size_t i = 0; i < chunks; ++i) {
      const BYTE numbers[2] = {BYTE(i + 1), BYTE(chunks)};
      const size_t start = i * kChunk;
      SaveOutputSegment(out, 0xE2, kIcc, sizeof kIcc, icc.data() + start, std::min(kChunk, icc.size() - start),
                        numbers, 2);
    }
  }
  // IPTC: a Photoshop segment; bare records go in an 8BIM resource 0x0404.
  static const char kPhotoshop[] = "Photoshop 3.0";  // with its NUL
  if (!iptc.empty()) {
    std::vector<BYTE> payload;
    // The name is cut off here because SaveOutputSegment writes it again.
    if (SaveOutputStartsWith(iptc, kPhotoshop, sizeof kPhotoshop)) {
      payload.assign(iptc.begin() + sizeof kPhotoshop, iptc.end());
    } else if (SaveOutputStartsWith(iptc, "8BIM", 4)) {
      payload = iptc;
    } else {
      // The two zeros are an empty resource name padded to even length. The size is big-endian and
      // leaves out the pad byte that odd data gets.
      const BYTE resource[] = {'8', 'B', 'I', 'M', 0x04, 0x04, 0, 0, BYTE(iptc.size() >> 24), BYTE(iptc.size() >> 16),
                               BYTE(iptc.size() >> 8), BYTE(iptc.size())};
      payload.assign(resource, resource + sizeof resource);
      payload.insert(payload.end(), iptc.begin(), iptc.end());
      if (iptc.size() % 2) payload.push_back(0);
    }
    if (payload.size() + sizeof kPhotoshop <= kSaveOutputMaxPayload)
      SaveOutputSegment(out, 0xED, kPhotoshop, sizeof kPhotoshop, payload.data(), payload.size());
  }
  return out;
}

SaveOutput::SaveOutput(int descriptor) : m_fd(descriptor) {}

// Made on first use: our own writers and the direct JPEG encoder need none.
VipsTarget* SaveOutput::Target() {
  if (m_target) return m_target;
  m_target = VIPS_TARGET(vips_target_custom_new());
  if (!m_target) return nullptr;
  // The handlers keep the plain address of this object, so it must stay in place while the target
  // is in use.
  g_signal_connect(m_target, "write", G_CALLBACK(SaveOutputWrite), this);
  g_signal_connect(m_target, "read", G_CALLBACK(SaveOutputRead), this);
  g_signal_connect(m_target, "seek", G_CALLBACK(SaveOutputSeek), this);
  return m_target;
}

// The vector is borrowed, emptied at once, and must outlive this object.
SaveOutput::SaveOutput(std::vector<BYTE>& memory) : SaveOutput(-1) {
  m_memory = &memory;
  m_memory->clear();
}

SaveOutput::~SaveOutput() {
  if (m_target) g_object_unref(m_target);
}

bool SaveOutput::Put(const BYTE* data, size_t bytes) {
  if (m_failed) return false;
  if (bytes == 0) return true;
  if (m_failPartWay) {
    // Half of the first write lands, as when a disc fills mid-file.
    m_failPartWay = false;
    // The flag is already down, so this inner call stores normally: 1000 bytes asked, 500 land.
    // errno is set afterwards because the inner write may change it.
    Put(data, std::max<size_t>(1, bytes / 2));
    m_failed = true;
    errno = EIO;
    return false;
  }
  if (m_memory) {
    // Grows only when the write passes the end, so after a seek back old bytes are overwritten in
    // place; a gap left by a seek forward is filled with zeros.
    if (m_memory->size() < m_position + bytes) m_memory->resize(size_t(m_position + bytes));
    std::memcpy(m_memory->data() + m_position, data, bytes);
    m_position += bytes;
    return true;
  }
  while (bytes > 0) {
    // A write may be short, so the loop goes on with the rest; an interrupted call is repeated.
    const ssize_t n = ::pwrite(m_fd, data, bytes, off_t(m_position));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      m_failed = true;
      return false;
    }
    data += n;
    bytes -= size_t(n);
    m_position += uint64_t(n);
  }
  return true;
}

bool SaveOutput::PutSpliced(const BYTE* data, size_t bytes) {
  if (m_spliceState != 0) return Put(data, bytes);
  m_head.insert(m_head.end(), data, data + bytes);
  // SOI, then the JFIF segment when the encoder wrote one.
  if (m_head.size() < 6) return true;
  // A split of 0 means no JPEG start, and the bytes go out unchanged.
  size_t split = 0;
  if (m_head[0] == 0xFF && m_head[1] == 0xD8) {
    split = 2;
    if (m_head[2] == 0xFF && m_head[3] == 0xE0) {
      // The segment length leaves out SOI and the marker, 4 bytes: a length of 16 splits at 20.
      // Until all 20 have arrived the bytes stay held.
      split = 4 + (size_t(m_head[4]) << 8 | m_head[5]);
      if (m_head.size() < split) return true;
    }
  }
  m_spliceState = 1;
  if (split == 0) return Put(m_head.data(), m_head.size());
  return Put(m_head.data(), split) && Put(m_splice.data(), m_splice.size()) &&
         Put(m_head.data() + split, m_head.size() - split);
}

bool SaveOutput::Write(const void* data, size_t bytes) { return PutSpliced(static_cast<const BYTE*>(data), bytes); }

bool SaveOutput::Flush() {
  // Once the head has gone out, only the outcome is left to report. Otherwise the held bytes are
  // written without the splice.
  if (m_spliceState != 0) return !m_failed;
  m_spliceState = 1;
  return Put(m_head.data(), m_head.size());
}

int64_t SaveOutput::OnWrite(const void* data, int64_t length) {
  if (length < 0 || !Write(data, size_t(length))) return -1;
  return length;
}

int64_t SaveOutput::OnRead(void* data, int64_t length) {
  if (length < 0) return -1;
  if (m_memory) {
    // At or past the end this gives 0, which reads as end of file.
    const uint64_t left = m_position < m_memory->size() ? m_memory->size() - m_position : 0;
    const size_t n = size_t(std::min<uint64_t>(left, uint64_t(length)));
    std::memcpy(data, m_memory->data() + m_position, n);
    m_position += n;
    return int64_t(n);
  }
  for (;;) {
    const ssize_t n = ::pread(m_fd, data, size_t(length), off_t(m_position));
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) m_position += uint64_t(n);
    return n;
  }
}

int64_t SaveOutput::OnSeek(int64_t offset, int whence) {
  uint64_t end = 0;
  if (m_memory) {
    end = m_memory->size();
  } else {
    // This moves the descriptor's own offset, which does no harm as pread and pwrite are given
    // m_position.
    const off_t size = ::lseek(m_fd, 0, SEEK_END);
    if (size < 0) return -1;
    end = uint64_t(size);
  }
  const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(m_position) : int64_t(end);
  // A target before the start is refused and the position kept; one past the end is accepted.
  if (base + offset < 0) return -1;
  m_position = uint64_t(base + offset);
  return int64_t(m_position);
}

}  // namespace plat::img::save
