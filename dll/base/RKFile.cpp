/*
 * Moves bytes between callers and a disk handle through one 64 KiB buffer, which holds either
 * pending output or input read ahead, as m_ioMode says. Write and Read fill or drain it, then open
 * a window of raw pointers into it for the typed operators; Settle folds the moved pointers back
 * before a method relies on lengths or positions. m_osPos mirrors the handle's file pointer, and
 * the stream's own position is derived from it. A change of direction has a fixed order: pending
 * bytes are sent before a read, and unread bytes are given back before a write. The path helpers
 * and text functions at the end keep no stream state of their own.
 */
#include "base/RKFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/CCITT32.h"
#include "base/RKException.h"
#include "base/RKFileSystem.h"
#include "base/TextUnits.h"
#include "base/VXCharConvert.h"
#include "base/WFile.h"
#include "win32/Crt.h"
#include "win32/CrtFile.h"
#include "win32/DbgHelp.h"
#include "win32/FileApi.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace {
// Bytes held back for one write or read ahead of the caller.
constexpr UINT kIoSize = 64 * 1024;
}  // namespace

// Defined here rather than in the header because m_file is a unique_ptr to CWFile, which the
// header only declares; creating and destroying it needs the complete type.
CRKFile::CRKFile() = default;

// During destruction the virtual call resolves to CRKFile::Close, so an override in a derived
// class is not reached from here.
CRKFile::~CRKFile() {
  try {
    Close();
  } catch (...) {
    // A destructor cannot report a failed flush; the handle still closes
    // below and a temporary file is still removed.
    const bool erase = m_deleteOnClose && !m_name.empty();
    m_file.reset();
    if (erase) CRKFileSystem::EraseFile(m_name);
  }
}

void CRKFile::StampLastWrite() { m_lastWrite = ::_time64(nullptr); }

__int64 CRKFile::LastWrite() const {
  Settle();  // values put through the window count as written now
  return m_lastWrite;
}

// While a window is open, m_ioLen and m_ioPos still hold the values from when it was opened, and
// only m_put or m_get has moved. This turns the pointers back into those counts. With m_ioLen 100
// and two 4-byte values put, m_put stands at offset 108 and m_ioLen becomes 108.
void CRKFile::SyncWindow() {
  if (m_putEnd) {
    BYTE* pending = m_io.get() + m_ioLen;
    // An opened window that took no value is not a write, so the time stamp is left alone.
    if (m_put != pending) StampLastWrite();
    m_ioLen = static_cast<UINT>(m_put - m_io.get());
  }
  if (m_getEnd) m_ioPos = static_cast<UINT>(m_get - m_io.get());
  CloseWindow();
}

// Zeroing m_osPos assumes a handle that stands at the start of its file. Pending bytes are
// forgotten here, so they must have been sent, or given up, before this is called.
void CRKFile::ResetIo() {
  CloseWindow();
  m_ioMode = eIoNone;
  m_ioLen = 0;
  m_ioPos = 0;
  m_osPos = 0;
  m_sizeCache = -1;
}

// Allocated on first use, so a stream that does only large unscrambled transfers never pays for
// it. Close and Abort release it.
BYTE* CRKFile::IoBuffer() {
  if (!m_io) m_io.reset(new BYTE[kIoSize]);
  return m_io.get();
}

// ---------------------------------------------------------------------------
// Opening and closing

bool CRKFile::Create(const std::u16string& path, DWORD shareMode, DWORD flagsAndAttributes) {
  try {
    Create(path, false, shareMode, flagsAndAttributes);
    return true;
  } catch (...) {
    return false;
  }
}

void CRKFile::Create(const std::u16string& path, bool scrambled, DWORD shareMode, DWORD flagsAndAttributes) {
  CreateWith(path, scrambled, shareMode, CREATE_ALWAYS, flagsAndAttributes);
}

void CRKFile::CreateNew(const std::u16string& path, DWORD shareMode, DWORD flagsAndAttributes) {
  CreateWith(path, false, shareMode, CREATE_NEW, flagsAndAttributes);
}

void CRKFile::CreatePrivate(const std::u16string& path, DWORD shareMode) {
  Close();
  if (!::DeleteFileW(path.c_str())) {
    const DWORD err = ::GetLastError();
    if (err != ERROR_FILE_NOT_FOUND) RKTHROW(RKERR_FILE_CREATE, err);
  }
  // The file layer's creation takes no mode; the crash layer's makes the
  // file exclusively with mode 0600 and without following a link, and the
  // handle then opens what it made.
  plat::CrashFilePath mapped;
  if (!plat::PrepareCrashFilePath(path, mapped)) RKTHROW(RKERR_FILE_CREATE, ::GetLastError());
  const int made = plat::CreateCrashFile(mapped);
  if (made < 0) RKTHROW(RKERR_FILE_CREATE, ERROR_ACCESS_DENIED);
  plat::CloseCrashFile(made);
  // OPEN_EXISTING keeps the file just made, with its mode; if it has vanished in between, this
  // fails instead of creating another one.
  CreateWith(path, false, shareMode, OPEN_EXISTING, 0);
}

// The earlier file is closed before any member changes, because Close still needs the old name and
// the old delete-on-close flag. If the open fails, m_name already holds the new path and IsOpen
// answers false.
void CRKFile::CreateWith(const std::u16string& path, bool scrambled, DWORD shareMode, DWORD disposition,
                         DWORD flagsAndAttributes) {
  Close();
  m_readOnly = false;
  m_deleteOnClose = false;
  m_name = path;
  m_scrambled = scrambled;
  m_file = std::make_unique<CWFile>();
  ResetIo();
  if (!m_file->Create(path.c_str(), GENERIC_READ | GENERIC_WRITE, shareMode, disposition, flagsAndAttributes)) {
    const DWORD err = ::GetLastError();
    if (err == ERROR_SHARING_VIOLATION) RKTHROW(RKERR_FILE_SHARING, err);
    RKTHROW(RKERR_FILE_CREATE, err);
  }
  // Reading ahead would hide what another writer changes meanwhile.
  m_readAhead = (shareMode & FILE_SHARE_WRITE) == 0;
  StampLastWrite();
}

// The handle's file pointer must be at the start of the file, because ResetIo sets m_osPos to 0
// and nothing here asks the handle for its position.
void CRKFile::CreateNewFrom(HANDLE handle, const std::u16string& path) {
  Close();
  m_readOnly = false;
  m_deleteOnClose = false;
  m_name = path;
  m_scrambled = false;
  m_file = std::make_unique<CWFile>();
  ResetIo();
  m_file->Attach(handle, path.c_str());
  // No one else may write it.
  m_readAhead = true;
  StampLastWrite();
}

void CRKFile::CreateTempFile(bool deleteOnClose) {
  Close();
  m_deleteOnClose = deleteOnClose;
  m_readOnly = false;
  m_scrambled = false;
  m_name = CRKFileSystem::GetTempFileNameW(u"RKT");
  if (m_name.empty()) RKTHROW(RKERR_FILE_TEMPNAME, 0);
  m_file = std::make_unique<CWFile>();
  ResetIo();
  // CREATE_ALWAYS is needed because the reserved name already exists as an empty file; CREATE_NEW
  // would refuse it.
  if (!m_file->Create(m_name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_SEQUENTIAL_SCAN)) {
    const DWORD err = ::GetLastError();
    // The name was reserved by creating an empty file; do not leave it behind.
    CRKFileSystem::EraseFile(m_name);
    RKTHROW(RKERR_FILE_CREATE, err);
  }
  m_readAhead = true;
}

bool CRKFile::Open(const std::u16string& path, bool readOnly, DWORD flagsAndAttributes) {
  try {
    Open(path, readOnly, false, flagsAndAttributes);
    return true;
  } catch (...) {
    return false;
  }
}

void CRKFile::Open(const std::u16string& path, bool readOnly, bool scrambled, DWORD flagsAndAttributes) {
  Close();
  m_readOnly = readOnly;
  m_name = path;
  m_deleteOnClose = false;
  m_scrambled = scrambled;
  m_file = std::make_unique<CWFile>();
  ResetIo();
  const DWORD access = readOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  // A reader admits other readers, while a writer shares the file with no one. A read-only open
  // therefore fails with RKERR_FILE_SHARING while another handle has the file open for writing.
  const DWORD share = readOnly ? FILE_SHARE_READ : 0;
  if (!m_file->Create(path.c_str(), access, share, OPEN_EXISTING, flagsAndAttributes)) {
    const DWORD err = ::GetLastError();
    if (err == ERROR_SHARING_VIOLATION) RKTHROW(RKERR_FILE_SHARING, err);
    RKTHROW(RKERR_FILE_OPEN, err);
  }
  // Neither share mode lets anyone else write.
  m_readAhead = true;
  StampLastWrite();
}

// Two steps: the buffer goes to the system, then FlushFileBuffers forces the system's copy to the
// disk. On a read-only or closed stream only the time stamp changes.
void CRKFile::Flush() {
  Settle();
  if (IsOpen() && !m_readOnly) {
    if (m_ioMode == eIoWrite) SendPending(true);
    if (!::FlushFileBuffers(m_file->Handle())) RKTHROW(RKERR_FILE_WRITE, ::GetLastError());
  }
  StampLastWrite();
}

void CRKFile::Commit() {
  Settle();
  if (IsOpen() && !m_readOnly && m_ioMode == eIoWrite) SendPending(true);
}

// If Flush throws, the handle and the buffer are still in place, so a later Close can try again.
// The buffer is released only after Flush has emptied it, and a temporary file is erased only once
// its handle is closed.
void CRKFile::Close() {
  Settle();
  if (IsOpen()) {
    Flush();
    m_io.reset();
    if (!m_file->Close()) RKTHROW(RKERR_FILE_CLOSE, ::GetLastError());
    if (m_deleteOnClose) CRKFileSystem::EraseFile(m_name);
  }
  m_file.reset();
  ResetIo();
}

// A failure to send the pending bytes is swallowed and those bytes are lost with the buffer. The
// name stays readable afterwards.
void CRKFile::Abort() {
  Settle();
  if (IsOpen()) {
    // Every Write of an unbuffered stream had reached the system already, so
    // the buffered bytes are still written; only the flush to the disk is skipped.
    if (m_ioMode == eIoWrite) SendPending(false);
    m_io.reset();
    m_file->Close();
  }
  ResetIo();
  StampLastWrite();
}

// Both tests are needed: m_file is null before the first open and after Close, while a failed open
// leaves an object without a valid handle.
bool CRKFile::IsOpen() const { return m_file && m_file->IsValid(); }

// ---------------------------------------------------------------------------
// The buffer between the stream and the handle

// Sends the pending bytes; a failure is reported as Write reports it. The
// bytes that did not reach the file stay pending, plain, so that every later
// Flush or Close sends them again (or fails again) and none reports them written.
bool CRKFile::SendPending(bool throwOnError) {
  const UINT n = m_ioLen;
  if (n == 0) return true;
  // The buffer holds plain bytes; they are scrambled on their way out.
  if (m_scrambled) Encode(m_io.get(), n);
  // WriteOut advances m_osPos even when it fails, so the distance from this start tells how much
  // arrived.
  const LONGLONG start = m_osPos;
  try {
    WriteOut(m_io.get(), n, true);
  } catch (...) {
    const UINT sent = static_cast<UINT>(m_osPos - start);
    // The unsent tail moves to the front and is unscrambled again, since later writes append plain
    // bytes behind it. With m_osPos 1000 and 100 bytes pending, a write that stops after 40 leaves
    // m_osPos 1040 and m_ioLen 60, so the stream's position is still 1100.
    m_ioLen = n - sent;
    std::memmove(m_io.get(), m_io.get() + sent, m_ioLen);
    if (m_scrambled) Decode(m_io.get(), m_ioLen);
    if (throwOnError) throw;
    return false;
  }
  m_ioLen = 0;
  return true;
}

void CRKFile::WriteOut(const BYTE* data, UINT bytes, bool throwOnError) {
  DWORD written = 0;
  ::SetLastError(0);
  const BOOL ok = ::WriteFile(m_file->Handle(), data, bytes, &written, nullptr);
  // Counted before the result is examined: a partial write has moved the handle, and SendPending
  // relies on this to keep the unsent rest.
  m_osPos += written;
  if (ok && written == bytes) return;
  const DWORD err = ::GetLastError();
  if (!throwOnError) return;
  // A short write counts as a full disk even if the system gave no error. The error was cleared
  // before the call, so err is then 0 and not a leftover from an earlier call.
  if (written < bytes) RKTHROW(RKERR_FILE_DISKFULL, err);
  RKTHROW(err == ERROR_HANDLE_DISK_FULL ? RKERR_FILE_DISKFULL : RKERR_FILE_WRITE, err);
}

UINT CRKFile::ReadDirect(BYTE* buffer, UINT bytes) {
  DWORD got = 0;
  ::SetLastError(0);
  if (!::ReadFile(m_file->Handle(), buffer, bytes, &got, nullptr)) {
    const DWORD err = ::GetLastError();
    // A failed read may still have moved the file pointer, so the position is asked of the handle
    // instead of assumed.
    const LONGLONG pos = m_file->GetPosition();
    if (pos >= 0) m_osPos = pos;
    RKTHROW(RKERR_FILE_READ, err);
  }
  m_osPos += got;
  return got;
}

// Gives back the bytes read ahead: the handle's pointer returns to the
// stream's position.
void CRKFile::DropReadAhead() {
  if (m_ioMode != eIoRead) return;
  const UINT unread = m_ioLen - m_ioPos;
  // After reading ahead 65536 bytes from the start with 10 of them consumed, the handle stands at
  // 65536 and is moved back to 10. The state is cleared only after the seek succeeds, so a failed
  // one leaves the buffered bytes usable.
  if (unread != 0) OsSeek(m_osPos - unread, FILE_BEGIN);
  m_ioMode = eIoNone;
  m_ioLen = m_ioPos = 0;
}

void CRKFile::OsSeek(LONGLONG offset, DWORD method) {
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  LARGE_INTEGER result{};
  ::SetLastError(0);
  if (!::SetFilePointerEx(m_file->Handle(), distance, &result, method)) RKTHROW(RKERR_FILE_SEEK, ::GetLastError());
  // The system's answer is taken over because for FILE_END the resulting position cannot be known
  // from the offset alone.
  m_osPos = result.QuadPart;
}

// Pending output lies behind the handle's pointer and unread input before it. Writing with m_osPos
// 1000 and 20 bytes pending gives 1020; reading with m_osPos 65536, m_ioLen 65536 and m_ioPos 100
// gives 100. An open window must be settled first, or the counts are stale.
LONGLONG CRKFile::LogicalPosition() const {
  switch (m_ioMode) {
    case eIoWrite:
      return m_osPos + m_ioLen;
    case eIoRead:
      return m_osPos - (m_ioLen - m_ioPos);
    default:
      return m_osPos;
  }
}

// ---------------------------------------------------------------------------
// Positioning and size

void CRKFile::Seek(LONGLONG offset, ESeekDir direction) {
  Settle();
  if (!IsOpen()) RKTHROW(RKERR_FILE_NOTOPEN, 0);
  DWORD method;
  switch (direction) {
    case eSeekBegin:
      method = FILE_BEGIN;
      break;
    case eSeekCurrent:
      method = FILE_CURRENT;
      break;
    case eSeekEnd:
      method = FILE_END;
      break;
    default:
      return;  // other directions do not move the position
  }
  if (m_ioMode == eIoRead) {
    // Within the bytes read ahead the position moves without a system call.
    const LONGLONG start = m_osPos - m_ioLen;
    LONGLONG target = 0;
    bool known = true;
    if (method == FILE_BEGIN)
      target = offset;
    else if (method == FILE_CURRENT)
      known = !__builtin_add_overflow(LogicalPosition(), offset, &target);
    else
      known = false;
    // Both ends are included: a target equal to m_osPos just leaves the buffer fully consumed.
    // With bytes 0 to 65535 buffered, a seek to 100 only sets m_ioPos to 100. Seeks from the end
    // always go to the system.
    if (known && target >= start && target <= m_osPos) {
      m_ioPos = static_cast<UINT>(target - start);
      return;
    }
    if (method == FILE_CURRENT) {
      // The handle is ahead of the stream: move from the stream's position.
      if (!known) RKTHROW(RKERR_FILE_SEEK, ERROR_NEGATIVE_SEEK);
      OsSeek(target, FILE_BEGIN);
    } else {
      OsSeek(offset, method);
    }
    // Dropped only after OsSeek returned; if it throws, the buffer and the position still agree.
    m_ioMode = eIoNone;
    m_ioLen = m_ioPos = 0;
    return;
  }
  if (m_ioMode == eIoWrite) SendPending(true);
  m_ioMode = eIoNone;
  OsSeek(offset, method);
}

void CRKFile::SetEndOfFile() {
  Settle();
  if (!IsOpen()) RKTHROW(RKERR_FILE_NOTOPEN, 0);
  // The system cuts or extends the file at the handle's pointer, so that pointer must first stand
  // at the stream's position: pending bytes are sent, and bytes read ahead are given back.
  if (m_ioMode == eIoWrite) SendPending(true);
  DropReadAhead();
  m_ioMode = eIoNone;
  m_sizeCache = -1;
  ::SetLastError(0);
  if (!::SetEndOfFile(m_file->Handle())) RKTHROW(RKERR_FILE_SEEK, ::GetLastError());
}

void CRKFile::GetFilePosition(LONGLONG& position) {
  Settle();
  if (!IsOpen()) RKTHROW(RKERR_FILE_NOTOPEN, 0);
  position = LogicalPosition();
}

LONGLONG CRKFile::GetFileSize() const {
  Settle();
  if (!IsOpen()) RKTHROW(RKERR_FILE_NOTOPEN, 0);
  // The cached size saves a system call for each length check while reading. Write and
  // SetEndOfFile invalidate it.
  if (m_sizeCache >= 0) return m_sizeCache;
  LONGLONG size = m_file->GetLength();
  if (size < 0) RKTHROW(RKERR_FILE_READ, ::GetLastError());
  // Pending bytes may reach past the length on disk. With 100 bytes on disk, m_osPos 90 and 30
  // bytes pending, the size is 120. This value is not cached because it grows as values are put.
  if (m_ioMode == eIoWrite)
    size = std::max(size, m_osPos + static_cast<LONGLONG>(m_ioLen));
  else if (m_readAhead)
    m_sizeCache = size;  // only this stream can change it until it writes
  return size;
}

ULONGLONG CRKFile::BytesLeft() {
  LONGLONG position = 0;
  GetFilePosition(position);
  const LONGLONG size = GetFileSize();
  // A position beyond the end gives 0 instead of a huge unsigned difference.
  return size > position ? static_cast<ULONGLONG>(size - position) : 0;
}

// ---------------------------------------------------------------------------
// Reading and writing

UINT CRKFile::Write(const void* data, UINT bytes) {
  Settle();
  StampLastWrite();
  if (!IsOpen()) RKTHROW(RKERR_FILE_NOTOPEN, 0);
  if (m_readOnly) RKTHROW(RKERR_FILE_READONLY, 0);
  if (bytes == 0) return 0;
  const BYTE* src = static_cast<const BYTE*>(data);
  // Taken over the plain bytes before any scrambling, with the previous value passed in so that
  // consecutive writes chain into one checksum.
  if (m_checkSumActive) m_checkSum = CCCITT32::CalcBlockCRC(src, m_checkSum, bytes);
  m_sizeCache = -1;
  if (m_ioMode != eIoWrite) {
    // Moves the handle back to the stream's position, so the new bytes land there and not behind
    // the data read ahead.
    DropReadAhead();
    m_ioMode = eIoWrite;
    m_ioLen = 0;
  }
  BYTE* io = IoBuffer();
  // With m_ioLen 65000 there is room for 536 bytes: a write of 536 fills the buffer exactly, while
  // one of 1000 sends the 65000 first and then starts at offset 0.
  if (bytes > kIoSize - m_ioLen) {
    SendPending(true);
    // Sending the pending bytes first keeps the order in the file; data that cannot fit an empty
    // buffer with room to spare then bypasses buffering.
    if (bytes >= kIoSize) {
      if (!m_scrambled) {
        WriteOut(src, bytes, true);
      } else {
        // Scrambled piece by piece through the buffer.
        for (UINT done = 0; done < bytes;) {
          const UINT n = std::min(kIoSize, bytes - done);
          std::memcpy(io, src + done, n);
          Encode(io, n);
          WriteOut(io, n, true);
          done += n;
        }
      }
      StampLastWrite();
      return bytes;
    }
  }
  std::memcpy(io + m_ioLen, src, bytes);
  m_ioLen += bytes;
  // The values that follow go straight into the buffer.
  if (!m_checkSumActive) {
    // The window starts behind the bytes just stored. It stays closed while a checksum runs,
    // because values copied through it would not pass the CRC step above.
    m_put = io + m_ioLen;
    m_putEnd = io + kIoSize;
  }
  return bytes;
}

UINT CRKFile::Read(void* buffer, UINT bytes) {
  Settle();
  if (!IsOpen()) RKTHROW(RKERR_FILE_NOTOPEN, 0);
  if (bytes == 0) return 0;
  BYTE* dst = static_cast<BYTE*>(buffer);
  if (m_ioMode == eIoWrite) {
    SendPending(true);
    m_ioMode = eIoNone;
  }
  UINT got = 0;
  if (!m_readAhead) {
    // A single system read without buffering, so the bytes are as current as the file itself.
    got = ReadDirect(dst, bytes);
    if (m_scrambled) Decode(dst, got);
  } else {
    if (m_ioMode != eIoRead) {
      m_ioMode = eIoRead;
      m_ioLen = m_ioPos = 0;
    }
    // Each round first takes what is buffered, then either reads a large rest directly or refills
    // the buffer. A request for 100 bytes with 30 left copies 30, refills, and copies the other
    // 70.
    for (;;) {
      const UINT k = std::min(m_ioLen - m_ioPos, bytes - got);
      if (k != 0) {
        std::memcpy(dst + got, m_io.get() + m_ioPos, k);
        m_ioPos += k;
        got += k;
      }
      if (got == bytes) break;
      const UINT rest = bytes - got;
      if (rest >= kIoSize) {
        // Large reads go straight into the caller's buffer.
        m_ioLen = m_ioPos = 0;
        const UINT r = ReadDirect(dst + got, rest);
        if (m_scrambled) Decode(dst + got, r);
        got += r;
        break;
      }
      // Emptied before the system read: if that throws, the position equals m_osPos and no stale
      // bytes count as unread.
      m_ioLen = m_ioPos = 0;
      BYTE* io = IoBuffer();
      const UINT r = ReadDirect(io, kIoSize);
      if (m_scrambled) Decode(io, r);
      m_ioLen = r;
      if (r == 0) break;
    }
  }
  if (m_checkSumActive)
    m_checkSum = CCCITT32::CalcBlockCRC(dst, m_checkSum, got);
  else if (m_ioMode == eIoRead && m_io) {
    // Covers the bytes still unread, so the extractions that follow are plain copies until too few
    // remain. The buffer can be absent when only large direct reads have taken place.
    m_get = m_io.get() + m_ioPos;
    m_getEnd = m_io.get() + m_ioLen;
  }
  return got;
}

void CRKFile::ReadExact(void* buffer, UINT bytes) {
  // On a short read the bytes that were there have already been copied and consumed; the position
  // is not restored.
  if (Read(buffer, bytes) != bytes) ThrowEndOfFile();
}

void CRKFile::RequireBytes(ULONGLONG bytes) {
  if (bytes > BytesLeft()) ThrowEndOfFile();
}

DWORD CRKFile::ReadCount(UINT minBytesEach) {
  DWORD count = 0;
  *this >> count;
  // The product is taken in 64 bits: a count of 0x40000000 with 8 bytes each needs 8589934592
  // bytes, which would wrap to 0 in 32 bits. The minimum of 1 keeps an element size of 0 from
  // letting every count through.
  RequireBytes(static_cast<ULONGLONG>(count) * std::max<UINT>(minBytesEach, 1));
  return count;
}

void CRKFile::ThrowEndOfFile() { RKTHROW(RKERR_FILE_READ, ERROR_HANDLE_EOF); }

void CRKFile::Encode(BYTE* buffer, UINT bytes) {
  // The multiplication copies the byte into all eight positions of the word. Since each byte is
  // treated alike wherever it lies, data may be scrambled in one piece, unscrambled in others, and
  // read from any position.
  constexpr uint64_t pattern = 0x0101010101010101ull * kScrambleByte;
  UINT i = 0;
  // The copies in and out through memcpy allow a buffer of any alignment. For 70 bytes, two blocks
  // cover 64 and the loop below does the last 6.
  for (; i + 32 <= bytes; i += 32) {
    uint64_t w[4];
    std::memcpy(w, buffer + i, 32);
    w[0] ^= pattern;
    w[1] ^= pattern;
    w[2] ^= pattern;
    w[3] ^= pattern;
    std::memcpy(buffer + i, w, 32);
  }
  for (; i < bytes; ++i) buffer[i] ^= kScrambleByte;
}

// ---------------------------------------------------------------------------
// Text output

void CRKFile::WriteString(const CString& text) {
  Write(text.GetString(), static_cast<UINT>(text.GetLength()) * 2);
}

void CRKFile::WriteString(const std::u16string& text) {
  Write(text.data(), static_cast<UINT>(text.size() * 2));
}

void CRKFile::WriteString(const char16_t* text) {
  Write(text, static_cast<UINT>(plat::StrLen(text) * 2));
}

void CRKFile::WriteString(const std::string& bytes) { Write(bytes.data(), static_cast<UINT>(bytes.size())); }

// The line end is in UTF-16LE whatever encoding the file has, so it fits only after text written
// as UTF-16LE units.
void CRKFile::WriteCRLF() {
  static const BYTE crlf[4] = {0x0D, 0x00, 0x0A, 0x00};
  Write(crlf, 4);
}

// Overwrites the first bytes of the file and leaves the position behind the mark, ready for the
// text. ANSI has no mark: the position still moves to the start and the answer is true.
bool CRKFile::WriteEncodingBOM(EFileEncoding encoding) {
  if (!IsOpen() || m_readOnly) return false;
  Seek(0, eSeekBegin);
  static const BYTE utf8[] = {0xEF, 0xBB, 0xBF};
  static const BYTE utf16le[] = {0xFF, 0xFE};
  static const BYTE utf16be[] = {0xFE, 0xFF};
  static const BYTE utf32le[] = {0xFF, 0xFE, 0x00, 0x00};
  static const BYTE utf32be[] = {0x00, 0x00, 0xFE, 0xFF};
  switch (encoding) {
    case eEncodingUTF8:
      Write(utf8, sizeof utf8);
      break;
    case eEncodingUTF16LE:
      Write(utf16le, sizeof utf16le);
      break;
    case eEncodingUTF16BE:
      Write(utf16be, sizeof utf16be);
      break;
    case eEncodingUTF32LE:
      Write(utf32le, sizeof utf32le);
      break;
    case eEncodingUTF32BE:
      Write(utf32be, sizeof utf32be);
      break;
    default:
      break;
  }
  return true;
}

bool CRKFile::GetEncoding(EFileEncoding& encoding, int& bomBytes, EFileEncoding defaultEncoding) {
  encoding = defaultEncoding;
  bomBytes = 0;
  if (!IsOpen()) return false;
  LONGLONG position = 0;
  GetFilePosition(position);
  Seek(0, eSeekBegin);
  const LONGLONG size = GetFileSize();
  bool matched = false;
  // A file that is nothing but its mark is an empty text of that encoding:
  // an exported empty list is the UTF-8 mark alone.
  if (size >= 3) {
    BYTE b[4] = {};
    const UINT got = Read(b, size >= 4 ? 4 : 3);
    if (got >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
      encoding = eEncodingUTF8;
      bomBytes = 3;
      matched = true;
    } else if (got == 4) {
      // The four-byte marks are tested before the two-byte ones because FF FE 00 00 begins with
      // the UTF-16LE mark FF FE. As a consequence, UTF-16LE text whose first character is U+0000
      // is taken for UTF-32LE.
      if (b[0] == 0x00 && b[1] == 0x00 && b[2] == 0xFE && b[3] == 0xFF) {
        encoding = eEncodingUTF32BE;
        bomBytes = 4;
        matched = true;
      } else if (b[0] == 0xFF && b[1] == 0xFE && b[2] == 0x00 && b[3] == 0x00) {
        encoding = eEncodingUTF32LE;
        bomBytes = 4;
        matched = true;
      }
    }
  }
  // Reached also by files of two or three bytes: FF FE 41 fails the tests above and is recognised
  // here as UTF-16LE.
  if (!matched && size >= 2) {
    Seek(0, eSeekBegin);
    BYTE b[2];
    if (Read(b, 2) == 2) {
      if (b[0] == 0xFE && b[1] == 0xFF) {
        encoding = eEncodingUTF16BE;
        bomBytes = 2;
      } else if (b[0] == 0xFF && b[1] == 0xFE) {
        encoding = eEncodingUTF16LE;
        bomBytes = 2;
      }
    }
  }
  Seek(position, eSeekBegin);
  return true;
}

// ---------------------------------------------------------------------------
// Checksum

void CRKFile::BeginCheckSum() {
  Settle();  // from here on every byte passes through Write and Read
  m_checkSum = 0;
  m_checkSumActive = true;
}

DWORD CRKFile::EndCheckSum() {
  m_checkSumActive = false;
  return m_checkSum;
}

DWORD CRKFile::WriteCheckSum() {
  // Switched off first so that the four bytes of the checksum do not enter the checksum. They are
  // laid out low byte first: 0x12345678 is stored as 78 56 34 12.
  m_checkSumActive = false;
  const DWORD value = m_checkSum;
  const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                         static_cast<BYTE>(value >> 24)};
  Write(bytes, 4);
  return value;
}

// ---------------------------------------------------------------------------
// Static helpers

bool CRKFile::FileExists(const std::u16string& path) { return ::_waccess(path.c_str(), 0) == 0; }

bool CRKFile::SetReadOnly(const std::u16string& path, bool readOnly) {
  return ::_wchmod(path.c_str(), readOnly ? _S_IREAD : (_S_IREAD | _S_IWRITE)) == 0;
}

bool CRKFile::DeleteFileW(const std::u16string& path, bool keepReadOnly) {
  // The result is ignored on purpose of the answer: only the removal below decides what the caller
  // gets.
  if (!keepReadOnly) SetReadOnly(path, false);
  return ::_wremove(path.c_str()) == 0;
}

bool CRKFile::CopyFileW(const std::u16string& source, const std::u16string& target, bool failIfExists) {
  // The platform writes the copy aside and renames it into place, so an
  // existing target survives a copy that fails half-way.
  return ::CopyFileW(source.c_str(), target.c_str(), failIfExists ? TRUE : FALSE) != FALSE;
}

bool CRKFile::RenameFile(const std::u16string& source, const std::u16string& target, bool failIfExists) {
  if (failIfExists) return ::_wrename(source.c_str(), target.c_str()) == 0;
  // Replaces the target in one step: it is never gone while the source is not yet in its place.
  return ::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != FALSE;
}

bool CRKFile::IsFileReadOnly(const std::u16string& path) {
  // Mode 0 asks for existence and mode 2 for write permission, so a missing file answers false
  // rather than read-only.
  return ::_waccess(path.c_str(), 0) == 0 && ::_waccess(path.c_str(), 2) != 0;
}

bool CRKFile::GetFileCRC(const std::u16string& path, DWORD& crc) {
  crc = 0;
  try {
    CWFile file;
    if (!file.Create(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                     FILE_FLAG_SEQUENTIAL_SCAN))
      return false;
    constexpr DWORD kBlock = 65536;
    std::unique_ptr<BYTE[]> block(new BYTE[kBlock]);
    // Starts from 0 like BeginCheckSum and carries the value from block to block, so the block
    // size does not affect the result. The bytes are taken as they lie on disk: for a scrambled
    // file this is the checksum of the scrambled bytes. An empty file gives 0.
    DWORD value = 0;
    for (;;) {
      DWORD got = 0;
      // A read that fails part-way gives no checksum: it would not be the file's.
      if (!::ReadFile(file.Handle(), block.get(), kBlock, &got, nullptr)) return false;
      if (got == 0) break;
      value = CCCITT32::CalcBlockCRC(block.get(), value, got);
    }
    file.Close();
    crc = value;
    return true;
  } catch (...) {
    crc = 0;
    return false;
  }
}

namespace {

// Code units of a UTF-16 file; the bytes are padded with zeros to whole units.
std::u16string DecodeUtf16(const BYTE* p, size_t n, bool bigEndian) {
  // Rounded up so that an odd last byte still makes a unit: 41 00 42 in little-endian order
  // becomes U+0041 U+0042.
  std::u16string text((n + 1) / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    const BYTE b0 = p[2 * i];
    const BYTE b1 = 2 * i + 1 < n ? p[2 * i + 1] : 0;
    text[i] = bigEndian ? static_cast<char16_t>((b0 << 8) | b1) : static_cast<char16_t>((b1 << 8) | b0);
  }
  return text;
}

// Code points of a UTF-32 file; what is no Unicode scalar value becomes U+FFFD.
std::u16string DecodeUtf32(const BYTE* p, size_t n, bool bigEndian) {
  std::u16string text;
  text.reserve((n + 3) / 4);
  for (size_t i = 0; i < n; i += 4) {
    BYTE b[4] = {0, 0, 0, 0};
    for (size_t k = 0; k < 4 && i + k < n; ++k) b[k] = p[i + k];
    const uint32_t cp = bigEndian ? (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3]
                                  : (uint32_t(b[3]) << 24) | (uint32_t(b[2]) << 16) | (uint32_t(b[1]) << 8) | b[0];
    // A zero code point ends the text, and anything behind it is ignored.
    if (cp == 0) break;
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      // Code points above U+FFFF become a surrogate pair. For U+1F600 the offset is 0xF600: its
      // upper bits 0x3D give D83D and its lower ten bits 0x200 give DE00.
      text += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else if (cp < 0x10000 && (cp < 0xD800 || cp > 0xDFFF)) {
      text += static_cast<char16_t>(cp);
    } else {
      text += u'\xFFFD';
    }
  }
  return text;
}

// UTF-16 text as UTF-16BE, UTF-32LE or UTF-32BE bytes; a lone surrogate is
// written as U+FFFD in UTF-32.
std::string EncodeWide(std::u16string_view text, CRKFile::EFileEncoding encoding) {
  std::string out;
  auto put = [&out](uint32_t v, int bytes, bool bigEndian) {
    for (int k = 0; k < bytes; ++k) {
      // The shift picks the byte due at place k: 0x20AC in two big-endian bytes uses shifts 8 and
      // 0 and gives 20 AC; in four little-endian bytes it gives AC 20 00 00.
      const int shift = bigEndian ? 8 * (bytes - 1 - k) : 8 * k;
      out += static_cast<char>((v >> shift) & 0xFF);
    }
  };
  if (encoding == CRKFile::eEncodingUTF16BE) {
    for (char16_t c : text) put(c, 2, true);
    return out;
  }
  // Every encoding other than UTF-16BE and UTF-32BE comes out as UTF-32LE, so callers must pass
  // only the three encodings this function is meant for.
  const bool bigEndian = encoding == CRKFile::eEncodingUTF32BE;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Joins a pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600. The extra step of i skips the low half just used.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    put(cp, 4, bigEndian);
  }
  return out;
}

}  // namespace

bool CRKFile::ReadTextFile(const char16_t* path, CString& text, ULONG maxBytes, bool defaultUTF8) {
  text.Empty();
  if (path == nullptr || !FileExists(path)) return false;
  try {
    CRKFile file;
    file.Open(path, true, false, 0);
    EFileEncoding encoding = eEncodingANSI;
    int bomBytes = 0;
    file.GetEncoding(encoding, bomBytes, defaultUTF8 ? eEncodingUTF8 : eEncodingANSI);
    const LONGLONG fileSize = file.GetFileSize();
    UINT size = static_cast<UINT>(std::min<LONGLONG>(fileSize, 0xFFFFFFF0));
    // The sum is formed in 64 bits so that a large maxBytes cannot wrap. With maxBytes 10 and a
    // 3-byte mark, a 100-byte file is read up to byte 13, while a 12-byte file is read whole.
    if (maxBytes != 0 && static_cast<ULONGLONG>(maxBytes) + bomBytes <= size) size = maxBytes + bomBytes;
    std::vector<BYTE> bytes(static_cast<size_t>(size) + 4, 0);
    file.Seek(0, eSeekBegin);
    const UINT got = file.Read(bytes.data(), size);
    // Guards the subtraction below in case fewer bytes arrive than the mark was long.
    const size_t start = std::min<size_t>(static_cast<size_t>(bomBytes), got);
    const BYTE* body = bytes.data() + start;
    const size_t n = got - start;
    const std::string_view narrow(reinterpret_cast<const char*>(body), n);
    // When there is no zero byte, find answers npos and the minimum selects the whole range. Only
    // the single-byte and UTF-8 cases use this cut, since zero bytes are ordinary inside UTF-16
    // and UTF-32.
    const std::string_view upToNul = narrow.substr(0, std::min(narrow.find('\0'), narrow.size()));
    std::u16string wide;
    switch (encoding) {
      case eEncodingUTF8:
        wide = plat::FromUtf8(upToNul);
        break;
      case eEncodingUTF16LE:
        wide = DecodeUtf16(body, n, false);
        break;
      case eEncodingUTF16BE:
        wide = DecodeUtf16(body, n, true);
        break;
      case eEncodingUTF32LE:
        wide = DecodeUtf32(body, n, false);
        break;
      case eEncodingUTF32BE:
        wide = DecodeUtf32(body, n, true);
        break;
      default:
        wide = plat::FromCodePage(upToNul, CP_THREAD_ACP);
        break;
    }
    text = CString(rklib::detail::CutAtNul(std::move(wide)));
    file.Close();
    return true;
  } catch (...) {
    text.Empty();
    return false;
  }
}

// The target is emptied when it is created, before the text is converted, so an answer of false
// can leave it empty or incomplete. An encoding outside the enumeration writes nothing and still
// answers true.
bool CRKFile::WriteTextFile(const char16_t* path, const CString& text, EFileEncoding encoding, bool writeBOM) {
  if (path == nullptr) return false;
  try {
    CRKFile file;
    file.Create(path, false, FILE_SHARE_READ, 0);
    switch (encoding) {
      case eEncodingANSI: {
        // The text ends at the first zero byte, matching how ReadTextFile reads ANSI back.
        // writeBOM has no effect here because ANSI has no mark.
        std::string bytes = plat::ToCodePage(text.view(), CP_THREAD_ACP);
        const size_t nul = bytes.find('\0');
        if (nul != std::string::npos) bytes.resize(nul);
        file.WriteString(bytes);
        break;
      }
      case eEncodingUTF8:
        if (writeBOM) file.WriteEncodingBOM(encoding);
        file.WriteString(VXCharConvert::ToUTF8(text));
        break;
      case eEncodingUTF16LE:
        if (writeBOM) file.WriteEncodingBOM(encoding);
        // The units go out as they lie in memory, which is UTF-16LE on a little-endian machine, so
        // no conversion is needed.
        file.WriteString(text);
        break;
      case eEncodingUTF16BE:
      case eEncodingUTF32LE:
      case eEncodingUTF32BE:
        if (writeBOM) file.WriteEncodingBOM(encoding);
        file.WriteString(EncodeWide(text.view(), encoding));
        break;
      default:
        break;
    }
    // Closed explicitly because most data may still be in the buffer: a failure to send it throws
    // here and gives false, whereas the destructor would swallow it.
    file.Close();
    return true;
  } catch (...) {
    return false;
  }
}
