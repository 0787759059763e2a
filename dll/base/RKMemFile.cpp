#include "base/RKMemFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "base/BitVector.h"
#include "base/CCITT32.h"
#include "base/RKException.h"
#include "base/VXBlob.h"
#include "win32/WinError.h"

namespace {
constexpr UINT kMinInitialSize = 4096;
constexpr UINT kMinGrowthStep = 1024;
constexpr UINT kDefaultGrowthStep = 65536;
// A growth step read from a stream is kept within reason: a damaged value must
// not make the next write allocate gigabytes.
constexpr UINT kMaxLoadedGrowthStep = 64u << 20;
// Sizes are 32-bit: a memory file holds less than 4 GiB.
constexpr size_t kMaxSize = 0xFFFFFFFFu;

size_t ClampedGrowth(size_t needed, UINT growthStep) { return std::min(kMaxSize, needed + growthStep); }
}  // namespace

CRKMemFile::CRKMemFile() { m_name = u"MEMFILE"; }

CRKMemFile::CRKMemFile(bool scrambled, UINT initialSize, UINT growthStep) {
  Create(std::u16string(), scrambled, initialSize, growthStep);
}

CRKMemFile::CRKMemFile(const CRKMemFile& other) : CRKFile() {
  m_growthStep = 4096;
  *this = other;
}

CRKMemFile& CRKMemFile::operator=(const CRKMemFile& other) {
  if (this == &other) return *this;
  other.Settle();
  Close();
  if (other.m_buffer) {
    // The whole allocation, not only the written part.
    Reallocate(other.m_allocated);
    std::memcpy(m_buffer.get(), other.m_buffer.get(), other.m_allocated);
    m_written = other.m_written;
    m_readable = other.m_readable;
    m_pos = 0;
  }
  m_growthStep = other.m_growthStep;
  m_name = other.m_name;
  m_readOnly = other.m_readOnly;
  m_scrambled = other.m_scrambled;
  m_deleteOnClose = other.m_deleteOnClose;
  m_checkSum = other.m_checkSum;
  m_checkSumActive = other.m_checkSumActive;
  return *this;
}

CRKMemFile::~CRKMemFile() { Close(); }

void CRKMemFile::ThrowNotOpen() { RKTHROW(RKERR_FILE_NOTOPEN, 0); }

void CRKMemFile::SyncWindow() {
  if (m_putEnd) {
    m_pos = static_cast<size_t>(m_put - m_buffer.get());
    if (m_pos > m_written) m_written = m_pos;
    if (m_written > m_readable) m_readable = m_written;
  }
  if (m_getEnd) m_pos = static_cast<size_t>(m_get - m_buffer.get());
  CloseWindow();
}

// The window is the buffer itself, where its bytes are plain ones.
void CRKMemFile::OpenPutWindow() {
  if (m_scrambled || m_checkSumActive) return;
  m_put = m_buffer.get() + m_pos;
  m_putEnd = m_buffer.get() + m_allocated;
}

void CRKMemFile::OpenGetWindow() {
  if (m_scrambled || m_checkSumActive) return;
  m_get = m_buffer.get() + m_pos;
  m_getEnd = m_buffer.get() + m_readable;
}

void CRKMemFile::FreeBytes::operator()(BYTE* p) const { std::free(p); }

// Makes the allocation n bytes: the old contents as far as they fit, then
// zeros. Growth extends the block in place where the allocator can.
void CRKMemFile::Reallocate(size_t bytes) {
  if (bytes > kMaxSize) throw std::bad_alloc();
  const size_t kept = m_buffer ? std::min(bytes, m_allocated) : 0;
  void* p =
      m_buffer ? std::realloc(m_buffer.get(), std::max<size_t>(bytes, 1)) : std::malloc(std::max<size_t>(bytes, 1));
  if (p == nullptr) throw std::bad_alloc();
  (void)m_buffer.release();
  m_buffer.reset(static_cast<BYTE*>(p));
  std::memset(m_buffer.get() + kept, 0, bytes - kept);
  m_allocated = bytes;
}

// ---------------------------------------------------------------------------
// Opening and closing

void CRKMemFile::Create(const std::u16string& /*path*/, bool scrambled, UINT initialSize, UINT growthStep) {
  Close();
  m_readOnly = false;
  m_name = u"MEMFILE";
  m_scrambled = scrambled;
  m_deleteOnClose = false;
  m_growthStep = std::max(growthStep, kMinGrowthStep);
  Reallocate(std::max(initialSize, kMinInitialSize));
  m_pos = m_written = m_readable = 0;
}

bool CRKMemFile::Create(const std::u16string& path, DWORD /*shareMode*/, DWORD /*flagsAndAttributes*/) {
  try {
    Create(path, false, kMinInitialSize, kDefaultGrowthStep);
    return true;
  } catch (...) {
    return false;
  }
}

void CRKMemFile::CreateTempFile(bool /*deleteOnClose*/) {}

bool CRKMemFile::Open(const std::u16string& /*path*/, bool /*readOnly*/, DWORD /*flagsAndAttributes*/) {
  return false;
}

void CRKMemFile::Open(const std::u16string& /*path*/, bool /*readOnly*/, bool /*scrambled*/,
                      DWORD /*flagsAndAttributes*/) {
  RKTHROW(RKERR_FILE_OPEN, ERROR_NOT_SUPPORTED);
}

void CRKMemFile::Open(const std::u16string& /*path*/, bool /*readOnly*/, bool /*scrambled*/) {}

void CRKMemFile::Flush() {}

void CRKMemFile::Abort() {}

void CRKMemFile::Close() {
  CloseWindow();
  m_buffer.reset();
  m_allocated = m_pos = m_written = m_readable = 0;
}

void CRKMemFile::Rewind() {
  Settle();
  if (m_buffer) m_pos = 0;
}

// ---------------------------------------------------------------------------
// Positioning and size

void CRKMemFile::Seek(LONGLONG offset, ESeekDir direction) {
  Settle();
  if (!m_buffer) ThrowNotOpen();
  LONGLONG reference = 0;
  if (direction == eSeekCurrent)
    reference = static_cast<LONGLONG>(m_pos);
  else if (direction == eSeekEnd)
    reference = static_cast<LONGLONG>(m_readable);
  LONGLONG target = 0;
  if (direction == eSeekBegin || direction == eSeekCurrent || direction == eSeekEnd) {
    if (__builtin_add_overflow(reference, offset, &target)) target = offset < 0 ? 0 : LONGLONG(kMaxSize) + 1;
  }
  if (target < 0) target = 0;
  if (static_cast<ULONGLONG>(target) >= kMaxSize) throw std::bad_alloc();
  const size_t pos = static_cast<size_t>(target);
  if (pos >= m_allocated) Reallocate(ClampedGrowth(pos, m_growthStep));
  m_pos = pos;
  // Seeking beyond the end extends the file; the bytes in between are zeros.
  m_written = std::max(m_written, m_pos);
  m_readable = std::max(m_readable, m_written);
}

void CRKMemFile::SetEndOfFile() {
  Settle();
  if (!m_buffer) return;
  m_written = m_pos;
  m_readable = m_written;
}

void CRKMemFile::GetFilePosition(LONGLONG& position) {
  Settle();
  if (!m_buffer) ThrowNotOpen();
  position = static_cast<LONGLONG>(m_pos);
}

LONGLONG CRKMemFile::GetFileSize() const {
  Settle();
  if (!m_buffer) ThrowNotOpen();
  return static_cast<LONGLONG>(m_written);
}

ULONGLONG CRKMemFile::BytesLeft() {
  Settle();
  return m_buffer ? m_readable - m_pos : 0;
}

void CRKMemFile::SetSize(UINT bytes) {
  Settle();
  if (!m_buffer || m_allocated != bytes) {
    m_buffer.reset();
    Reallocate(bytes);
  }
  m_pos = 0;
  m_allocated = m_written = m_readable = bytes;
}

BYTE* CRKMemFile::GetBuffer(UINT bytes) {
  Settle();
  if (bytes > m_allocated) Reallocate(bytes);
  if (m_buffer) m_readable = std::max<size_t>(m_readable, bytes);
  return m_buffer.get();
}

void CRKMemFile::Resize(UINT bytes) {
  Settle();
  if (bytes > m_allocated || !m_buffer) Reallocate(bytes);
}

// ---------------------------------------------------------------------------
// Exchange with a blob. The two buffers come from different allocators
// (malloc here, new[] there), so the bytes are copied rather than handed over.

void CRKMemFile::Attach(VXBlob& blob) {
  Attach(blob.Buffer(), blob.Size());
  blob.Clear();
}

void CRKMemFile::Attach(const BYTE* bytes, UINT size) {
  // A buffer that already holds the bytes takes them in place: a walk over a
  // table attaches one blob after another to the same file.
  if (m_buffer && size != 0 && m_allocated >= size) {
    Settle();
    std::memcpy(m_buffer.get(), bytes, size);
    m_written = m_readable = size;
    m_pos = 0;
    m_checkSum = 0;
    m_readOnly = false;
    m_name = u"MEMFILE";
    return;
  }
  // The new buffer first, so a failed allocation leaves both sides as they were.
  CRKMemFile loaded;
  loaded.Reallocate(size);
  if (size != 0) std::memcpy(loaded.m_buffer.get(), bytes, size);
  Settle();
  m_buffer = std::move(loaded.m_buffer);
  m_allocated = m_written = m_readable = size;
  m_pos = 0;
  m_checkSum = 0;
  m_readOnly = false;
  m_name = u"MEMFILE";
}

void CRKMemFile::Detach(VXBlob& blob) {
  Settle();
  if (m_buffer)
    blob.Create(static_cast<UINT>(m_written), m_buffer.get());
  else
    blob.Clear();
  Close();
}

// ---------------------------------------------------------------------------
// Reading and writing

UINT CRKMemFile::Write(const void* data, UINT bytes) {
  Settle();
  if (!m_buffer) ThrowNotOpen();
  if (bytes == 0) return 0;
  if (m_allocated - m_pos <= bytes) {
    if (m_pos + bytes > kMaxSize) throw std::bad_alloc();
    // Data taken from this buffer (GetBuffer) must survive the move.
    const uintptr_t src = reinterpret_cast<uintptr_t>(data);
    const uintptr_t base = reinterpret_cast<uintptr_t>(m_buffer.get());
    const bool inside = src >= base && src < base + m_allocated;
    Reallocate(ClampedGrowth(m_pos + bytes, m_growthStep));
    if (inside) data = m_buffer.get() + (src - base);
  }
  if (m_checkSumActive) m_checkSum = CCCITT32::CalcBlockCRC(data, m_checkSum, bytes);
  BYTE* dst = m_buffer.get() + m_pos;
  std::memmove(dst, data, bytes);
  if (m_scrambled) Encode(dst, bytes);
  m_pos += bytes;
  if (m_pos > m_written) {
    m_written = m_pos;
    if (m_written > m_readable) m_readable = m_written;
  }
  OpenPutWindow();
  return bytes;
}

UINT CRKMemFile::Read(void* buffer, UINT bytes) {
  Settle();
  if (!m_buffer) ThrowNotOpen();
  const UINT count = static_cast<UINT>(std::min<size_t>(bytes, m_readable - m_pos));
  if (count == 0) return 0;
  BYTE* dst = static_cast<BYTE*>(buffer);
  std::memcpy(dst, m_buffer.get() + m_pos, count);
  m_pos += count;
  if (m_scrambled) Decode(dst, count);
  if (m_checkSumActive) m_checkSum = CCCITT32::CalcBlockCRC(dst, m_checkSum, count);
  OpenGetWindow();
  return count;
}

void CRKMemFile::LoadBitVector(CBitVector& v) {
  unsigned int n = 0;
  *this >> n;
  if (n == 0) {
    v.Clear();
    return;
  }
  RequireBytes(n);  // settles the window too
  if (!m_scrambled && !m_checkSumActive) {
    // Straight from the buffer, without an intermediate copy.
    v.AssignMemBlock(m_buffer.get() + m_pos, n, 0);
    m_pos += n;
    return;
  }
  std::unique_ptr<BYTE[]> bytes(new BYTE[n]);
  ReadExact(bytes.get(), n);
  v.AssignMemBlock(bytes.get(), n, 0);
}

// ---------------------------------------------------------------------------
// A memory file as a value in another stream

CRKFile& operator<<(CRKFile& stream, const CRKMemFile& file) {
  file.Settle();
  const UINT used = static_cast<UINT>(file.m_buffer ? file.m_written : 0);
  stream << static_cast<unsigned short>(1) << static_cast<unsigned int>(file.m_growthStep) << file.m_scrambled << used;
  if (used != 0) {
    if (&stream == &file) {
      // Writing into itself may move the buffer under the source.
      const std::vector<BYTE> copy(file.m_buffer.get(), file.m_buffer.get() + used);
      stream.Write(copy.data(), used);
    } else {
      stream.Write(file.m_buffer.get(), used);
    }
  }
  return stream;
}

CRKFile& operator>>(CRKFile& stream, CRKMemFile& file) {
  unsigned short version = 0;
  unsigned int growthStep = 0;
  bool scrambled = false;
  unsigned int size = 0;
  stream >> version >> growthStep >> scrambled >> size;
  stream.RequireBytes(size);
  CRKMemFile loaded;
  loaded.SetSize(size);
  if (size != 0) stream.ReadExact(loaded.m_buffer.get(), size);
  // Complete: only now does the memory file change (its window, should it be
  // the stream itself, closes before its buffer goes).
  file.Settle();
  file.m_checkSum = 0;
  file.m_growthStep = std::clamp(growthStep, kMinGrowthStep, kMaxLoadedGrowthStep);
  file.m_scrambled = scrambled;
  file.m_buffer = std::move(loaded.m_buffer);
  file.m_allocated = file.m_written = file.m_readable = size;
  file.m_pos = 0;
  file.m_name = u"MEMFILE";
  return stream;
}
