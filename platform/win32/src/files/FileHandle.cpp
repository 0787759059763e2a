// Win32 file handles over file descriptors, and the sharing layer below them
// (see FileSharing.h for its design).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "posix/Fd.h"
#include "posix/FileLock.h"
#include "win32/FileApi.h"
#include "files/FolderHandle.h"
#include "files/FileObject.h"
#include "files/FileSharing.h"
#include "files/FileTimes.h"
#include "win32/HandleObject.h"
#include "win32/Paths.h"
#include "processes/PipeIo.h"
#include "win32/TextConv.h"
#include "win32/Volume.h"
#include "volumes/VolumeInternal.h"
#include "win32/WinError.h"
#include "kernel/Fail.h"

namespace plat::detail {
namespace {

// The share bytes: the last 4 GiB below the largest offset, which no file
// reaches and no other locking scheme uses.
constexpr off_t kShareBase = 0x7FFFFFFF00000000LL;
enum ShareByte : int { kHasRead, kHasWrite, kHasDelete, kDeniesRead, kDeniesWrite, kDeniesDelete };

// Opens by name, checked afterwards, are tried again this often when the
// name has come to hold another file meanwhile.
constexpr int kReopenAttempts = 8;

// A set of share bytes, bit b for ShareByte b.
using ShareBytes = unsigned;

// Calls step(first, count) for each run of adjacent bytes in the set, in
// order, while it returns true: one lock call covers a run as well as one
// call a byte would (the kernel keeps adjacent locks of one description as
// one anyway). False when a step did.
template <typename Step>
bool EachRun(ShareBytes bytes, Step step) {
  while (bytes) {
    const int first = __builtin_ctz(bytes);
    const int count = __builtin_ctz(~(bytes >> first));
    if (!step(first, count)) return false;
    bytes &= ~(((1u << count) - 1) << first);
  }
  return true;
}

// The access bits and the share-mode bits line up with the share bytes: an
// access bit b stands for byte kHas* b, and its "denies" byte lies 3 above.
static_assert(kShareReadAccess == 1 << kHasRead && kShareWriteAccess == 1 << kHasWrite &&
              kShareDeleteAccess == 1 << kHasDelete);
static_assert(FILE_SHARE_READ == 1 << kHasRead && FILE_SHARE_WRITE == 1 << kHasWrite &&
              FILE_SHARE_DELETE == 1 << kHasDelete);
static_assert(kDeniesRead == kHasRead + 3 && kDeniesWrite == kHasWrite + 3 && kDeniesDelete == kHasDelete + 3);

// The bytes that another open holding any of them makes an open with this
// access and share mode conflict with: "denies" of each access it takes, "has"
// of each access it does not share.
ShareBytes ConflictingBytes(unsigned access, DWORD shareMode) { return ((access & 7u) << 3) | (~shareMode & 7u); }

// The bytes an open with this access and share mode holds: "has" of each
// access it takes, "denies" of each access it does not share.
ShareBytes HeldBytes(unsigned access, DWORD shareMode) { return (access & 7u) | ((~shareMode & 7u) << 3); }

}  // namespace

// Holders keep the guard for a few system calls only; a guard that stays
// taken for two seconds is not one of ours (see FileSharing.h). Tests that
// hold it themselves set a longer wait (SetShareGuardWaitForTesting).
std::atomic<DWORD> g_shareGuardWaitSetByTests{0};

std::chrono::steady_clock::duration ShareGuardWait() {
  const DWORD forTesting = g_shareGuardWaitSetByTests.load(std::memory_order_relaxed);
  if (forTesting) return std::chrono::milliseconds(forTesting);
  return std::chrono::seconds(2);
}

ShareGuard::ShareGuard(int fd) : m_lock(fd, ShareGuardWait()) {}

void ShareGuard::EndWithClose() { m_lock.EndWithClose(); }

bool ShareCompatible(int fd, unsigned access, DWORD shareMode) {
  const ShareBytes bytes = ConflictingBytes(access, shareMode);
  const auto free = [fd](int first, int count) { return !posix::ByteLockedElsewhere(fd, kShareBase + first, count); };
  // Most sets are one run (a call by name asks one byte): no loop then.
  if (bytes && (bytes & (bytes + (bytes & -bytes))) == 0) {
    const int first = __builtin_ctz(bytes);
    return free(first, __builtin_ctz(~(bytes >> first)));
  }
  return EachRun(bytes, free);
}

bool RegisterShare(int lockFd, unsigned access, DWORD shareMode) {
  return EachRun(HeldBytes(access, shareMode),
                 [&](int first, int count) { return posix::LockByteShared(lockFd, kShareBase + first, count); });
}

PathShareCheck::PathShareCheck(const std::string& posix, bool followLinks) {
  // The action that follows goes by the name: the file checked must be the
  // one the name holds once the guard is taken, not one that a delete
  // meanwhile removed (and a new opener replaced).
  for (int attempt = 0; attempt < kReopenAttempts; ++attempt) {
    posix::UniqueFd fd(::open(posix.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW)));
    if (!fd) {
      m_missing = errno == ENOENT;
      return;
    }
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    m_guard.emplace(fd.Get());
    struct stat now;
    const int r = followLinks ? ::stat(posix.c_str(), &now) : ::lstat(posix.c_str(), &now);
    if (r == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
      m_fd = std::move(fd);
      m_status = st;
      return;
    }
    // Removed while the guard was awaited: nothing by that name was checked.
    const bool missing = r != 0 && errno == ENOENT;
    m_guard.reset();  // before its descriptor closes
    if (r != 0) {
      m_missing = missing;
      return;
    }
  }
  m_unsettled = true;
}

PathShareCheck::~PathShareCheck() {
  // The descriptor is the check's own, opened close-on-exec, and closes
  // right after: its close lets go of the guard. (A child being started at
  // that moment shares the description until its exec closes it, and
  // another checker of the file waits that much longer.)
  if (m_guard && m_fd) m_guard->EndWithClose();
}

posix::UniqueFd PathShareCheck::TakeCheckedFile(struct stat* status) {
  m_guard.reset();  // before its descriptor leaves
  if (status) *status = m_status;
  return std::move(m_fd);
}

bool PathShareCheck::Conflicts(unsigned access, DWORD shareMode) const {
  if (m_unsettled) return true;
  return m_fd && !ShareCompatible(m_fd.Get(), access, shareMode);
}

bool FileObject::Close() {
  int err = 0;
  if (lockFd >= 0 && lockFd != fd && ::close(lockFd) != 0 && errno != EINTR) err = errno;
  lockFd = -1;
  // The descriptor is gone even when close reports an error (EINTR included).
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) err = errno;
  fd = -1;
  if (const DWORD lost = flushError.load()) {
    SetLastError(lost);
    return false;
  }
  if (err) {
    SetLastErrorFromErrno(err);
    return false;
  }
  return true;
}

}  // namespace plat::detail

namespace {

using namespace plat;
using namespace plat::detail;

std::mutex g_attachmentLock;


HANDLE FailHandle(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

// The access a desired-access mask grants, in the sharing layer's terms.
unsigned AccessOf(DWORD desired) {
  unsigned a = 0;
  if (desired & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA)) a |= kShareReadAccess;
  if (desired & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) a |= kShareWriteAccess;
  if (desired & (DELETE | GENERIC_ALL)) a |= kShareDeleteAccess;
  return a;
}

// A read-only descriptor of the same file, for the locks of a handle that
// cannot read: reopened through /proc (the very file, whatever became of its
// name), else by name when it still names the same file. -1 when neither works.
int ReadOnlyTwin(int fd, std::u16string_view name) {
  std::string proc = "/proc/self/fd/" + std::to_string(fd);
  int twin = ::open(proc.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (twin >= 0 || errno != ENOENT) return twin;
  std::optional<std::string> posix = ToPosixPath(name);
  if (!posix) return -1;
  posix::UniqueFd named(::open(posix->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!named) return -1;
  struct stat a, b;
  if (::fstat(fd, &a) != 0 || ::fstat(named.Get(), &b) != 0 || a.st_dev != b.st_dev || a.st_ino != b.st_ino)
    return -1;
  return named.Release();
}

// Whether the name still leads to the open file. Linux lets a name be
// unlinked or given to another file between the open by name and the sharing
// check, by a delete that found no opener registered yet; a handle to a file
// the name no longer holds would share with nobody.
bool StillNamed(int fd, std::u16string_view name) {
  struct stat a, b;
  if (::fstat(fd, &a) != 0) return true;
  if (a.st_nlink == 0) return false;
  std::optional<std::string> posix = ToPosixPath(name);
  if (!posix) return true;
  if (::stat(posix->c_str(), &b) != 0) return errno != ENOENT && errno != ENOTDIR;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Cuts the file to 0 bytes; a handle without write access uses a writable twin.
DWORD TruncateToZero(int fd, bool canWrite) {
  if (canWrite) return ::ftruncate(fd, 0) == 0 ? ERROR_SUCCESS : Win32ErrorFromErrno(errno);
  std::string proc = "/proc/self/fd/" + std::to_string(fd);
  posix::UniqueFd w(::open(proc.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK));
  if (!w) return Win32ErrorFromErrno(errno);
  return ::ftruncate(w.Get(), 0) == 0 ? ERROR_SUCCESS : Win32ErrorFromErrno(errno);
}

// A write that found no room, or a file grown past what its file system
// takes, is a full disk to Windows.
DWORD WriteError(int err) { return (err == ENOSPC || err == EFBIG) ? ERROR_DISK_FULL : Win32ErrorFromErrno(err); }

// The new position for a move, checked; the position itself does not change.
bool TargetPosition(const FileObject& f, LONGLONG distance, DWORD method, LONGLONG& target) {
  LONGLONG base;
  switch (method) {
    case FILE_BEGIN: base = 0; break;
    case FILE_CURRENT: {
      off_t cur = ::lseek(f.fd, 0, SEEK_CUR);
      if (cur < 0) return FailWith(Win32ErrorFromErrno(errno));
      base = cur;
      break;
    }
    case FILE_END: {
      struct stat st;
      if (::fstat(f.fd, &st) != 0) return FailWith(Win32ErrorFromErrno(errno));
      base = st.st_size;
      break;
    }
    default: return FailWith(ERROR_INVALID_PARAMETER);
  }
  if (__builtin_add_overflow(base, distance, &target))
    return FailWith(distance < 0 ? ERROR_NEGATIVE_SEEK : ERROR_INVALID_PARAMETER);
  if (target < 0) return FailWith(ERROR_NEGATIVE_SEEK);
  return true;
}

// Set by tests to make flushes fail as a lost write-back does.
std::atomic<bool> g_flushFaultSetByTests{false};

// fsync, or the failure a test asked for.
int FileHandleSync(int fd) {
  if (g_flushFaultSetByTests.load(std::memory_order_relaxed)) {
    errno = EIO;
    return -1;
  }
  return ::fsync(fd);
}

// Set by tests to make reads of files fail as a failing disk does.
std::atomic<bool> g_readFaultSetByTests{false};

bool MoveTo(const FileObject& f, LONGLONG target) {
  if (::lseek(f.fd, static_cast<off_t>(target), SEEK_SET) < 0) return FailWith(Win32ErrorFromErrno(errno));
  return true;
}

}  // namespace

HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
  if (!lpFileName) return FailHandle(ERROR_INVALID_PARAMETER);
  const DWORD disposition = dwCreationDisposition;
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) return FailHandle(ERROR_INVALID_PARAMETER);
  if (dwShareMode & ~DWORD(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))
    return FailHandle(ERROR_INVALID_PARAMETER);
  if (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) return FailHandle(ERROR_NOT_SUPPORTED);
  const unsigned access = AccessOf(dwDesiredAccess);
  const bool canRead = access & kShareReadAccess, canWrite = access & kShareWriteAccess;
  // Windows truncates only for a caller that may write.
  if (disposition == TRUNCATE_EXISTING && !canWrite) return FailHandle(ERROR_INVALID_PARAMETER);
  const bool writesAttributes = canWrite || (dwDesiredAccess & FILE_WRITE_ATTRIBUTES);
  if ((dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) &&
      (disposition == OPEN_EXISTING || disposition == OPEN_ALWAYS)) {
    // A folder opens for its times and attributes; it takes no part in sharing.
    std::u16string norm;
    std::string posix;
    if (MapWindowsPath(std::u16string_view(lpFileName, StrLen(lpFileName)), &norm, &posix) == ERROR_SUCCESS) {
      struct stat st;
      if (::stat(posix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        int dfd = ::open(posix.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd < 0) return FailHandle(Win32ErrorFromErrno(errno));
        auto folder = std::make_shared<FileObject>();
        folder->fd = dfd;
        folder->canWriteAttributes = writesAttributes;
        folder->folder = true;
        folder->overlapped = (dwFlagsAndAttributes & FILE_FLAG_OVERLAPPED) != 0;
        HANDLE h = RegisterHandle(std::move(folder));
        SetLastError(disposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
        return h;
      }
    }
  }
  // Asynchronous I/O is offered for reading a folder's changes only.
  if (dwFlagsAndAttributes & FILE_FLAG_OVERLAPPED) return FailHandle(ERROR_NOT_SUPPORTED);

  int oflags = canRead && canWrite ? O_RDWR : canWrite ? O_WRONLY : O_RDONLY;
  if (canWrite && (dwFlagsAndAttributes & FILE_FLAG_WRITE_THROUGH)) oflags |= O_DSYNC;
  const unsigned mode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  const std::u16string_view name(lpFileName, StrLen(lpFileName));

  // The file is opened without O_TRUNC: truncation waits for the sharing check.
  int fd = -1;
  bool existed = false, truncate = false;
  std::shared_ptr<FileObject> file;
  struct stat st;
  for (int attempt = 0;; ++attempt) {
    fd = -1;
    existed = false;
    switch (disposition) {
      case CREATE_NEW: fd = OpenPosixFile(name, oflags | O_CREAT | O_EXCL, mode); break;
      case CREATE_ALWAYS:
      case OPEN_ALWAYS:
        // Creating exclusively first tells whether the file was there.
        for (int tries = 0; tries < 4; ++tries) {
          fd = OpenPosixFile(name, oflags | O_CREAT | O_EXCL, mode);
          if (fd >= 0 || GetLastError() != ERROR_FILE_EXISTS) break;
          fd = OpenPosixFile(name, oflags, mode);
          if (fd >= 0) {
            existed = true;
            break;
          }
          if (GetLastError() != ERROR_FILE_NOT_FOUND) break;  // else removed meanwhile: create again
        }
        break;
      default:
        fd = OpenPosixFile(name, oflags, 0);
        // An open for attributes only needs no permission to read.
        if (fd < 0 && access == 0 && GetLastError() == ERROR_ACCESS_DENIED) fd = OpenPosixFile(name, O_PATH, 0);
        existed = true;
        break;
    }
    if (fd < 0) return INVALID_HANDLE_VALUE;  // the last error is set

    file = std::make_shared<FileObject>();
    file->fd = fd;
    file->canRead = canRead;
    file->canWrite = canWrite;
    file->canWriteAttributes = writesAttributes;
    if (::fstat(fd, &st) != 0) return FailHandle(Win32ErrorFromErrno(errno));
    truncate = existed && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING);
    // A handle that may not write is refused a read-only file as a writer would be.
    if (truncate && !canWrite && (st.st_mode & S_IWUSR) == 0) return FailHandle(ERROR_ACCESS_DENIED);

    if (S_ISREG(st.st_mode) && (access != 0 || truncate)) {
      if (access != 0) file->lockFd = canRead ? fd : ReadOnlyTwin(fd, name);
      // Without a readable descriptor the open is checked but cannot register.
      const int guardFd = file->lockFd >= 0 ? file->lockFd : fd;
      ShareGuard guard(guardFd);
      if (!StillNamed(fd, name)) {
        if (attempt + 1 < kReopenAttempts) continue;  // open what the name holds now
        return FailHandle(ERROR_SHARING_VIOLATION);
      }
      // Truncating writes the file, whatever access the handle keeps.
      if (!ShareCompatible(guardFd, access | (truncate ? kShareWriteAccess : 0u), dwShareMode))
        return FailHandle(ERROR_SHARING_VIOLATION);
      if (file->lockFd >= 0 && !RegisterShare(file->lockFd, access, dwShareMode))
        return FailHandle(Win32ErrorFromErrno(errno));
      if (truncate) {
        if (DWORD e = TruncateToZero(fd, canWrite)) return FailHandle(e);
      }
    } else if (truncate && S_ISREG(st.st_mode)) {
      if (DWORD e = TruncateToZero(fd, canWrite)) return FailHandle(e);
    }
    break;
  }
  // An overwritten file takes the read-only attribute it was created with.
  if (truncate && disposition == CREATE_ALWAYS && (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) &&
      S_ISREG(st.st_mode))
    ::fchmod(fd, st.st_mode & 07777 & ~mode_t(0222));

  if (S_ISREG(st.st_mode) && (dwFlagsAndAttributes & FILE_FLAG_SEQUENTIAL_SCAN))
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  else if (S_ISREG(st.st_mode) && (dwFlagsAndAttributes & FILE_FLAG_RANDOM_ACCESS))
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);

  HANDLE h = RegisterHandle(std::move(file));
  SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                       : ERROR_SUCCESS);
  return h;
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  auto f = LookupHandleAs<FileObject>(hFile);
  if (!f) return FALSE;
  if (lpOverlapped) return FailWith(ERROR_INVALID_PARAMETER);
  if (!f->canRead) return FailWith(ERROR_ACCESS_DENIED);
  if (nNumberOfBytesToRead && !lpBuffer) return FailWith(ERROR_INVALID_PARAMETER);
  if (f->pipe) {
    DWORD got = 0;
    DWORD e = PipeRead(f->fd, lpBuffer, nNumberOfBytesToRead, &got);
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = got;
    return e ? FailWith(e) : TRUE;
  }
  if (g_readFaultSetByTests.load(std::memory_order_relaxed)) return FailWith(Win32ErrorFromErrno(EIO));
  size_t got = 0;
  int err = 0;
  while (got < nNumberOfBytesToRead) {
    ssize_t n = posix::RetryAfterSignal(
        [&] { return ::read(f->fd, static_cast<char*>(lpBuffer) + got, nNumberOfBytesToRead - got); });
    if (n < 0) {
      err = errno;
      break;
    }
    if (n == 0) break;
    got += size_t(n);
  }
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = static_cast<DWORD>(got);
  if (err) return FailWith(Win32ErrorFromErrno(err));
  return TRUE;
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  auto f = LookupHandleAs<FileObject>(hFile);
  if (!f) return FALSE;
  if (lpOverlapped) return FailWith(ERROR_INVALID_PARAMETER);
  if (!f->canWrite) return FailWith(ERROR_ACCESS_DENIED);
  if (nNumberOfBytesToWrite && !lpBuffer) return FailWith(ERROR_INVALID_PARAMETER);
  if (f->pipe) {
    DWORD done = 0;
    DWORD e = PipeWrite(f->fd, lpBuffer, nNumberOfBytesToWrite, &done);
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
    return e ? FailWith(e) : TRUE;
  }
  size_t done = 0;
  int err = 0;
  // A short write is continued; the next call tells why it was short.
  while (done < nNumberOfBytesToWrite) {
    ssize_t n = posix::RetryAfterSignal(
        [&] { return ::write(f->fd, static_cast<const char*>(lpBuffer) + done, nNumberOfBytesToWrite - done); });
    if (n < 0) {
      err = errno;
      break;
    }
    if (n == 0) {
      err = ENOSPC;
      break;
    }
    done += size_t(n);
  }
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = static_cast<DWORD>(done);
  if (err) return FailWith(WriteError(err));
  return TRUE;
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
  auto f = LookupHandleAs<FileObject>(hFile);
  if (!f) return INVALID_SET_FILE_POINTER;
  LONGLONG distance =
      lpDistanceToMoveHigh
          ? static_cast<LONGLONG>((ULONGLONG(DWORD(*lpDistanceToMoveHigh)) << 32) | DWORD(lDistanceToMove))
          : LONGLONG(lDistanceToMove);
  LONGLONG target;
  if (!TargetPosition(*f, distance, dwMoveMethod, target)) return INVALID_SET_FILE_POINTER;
  // Without the high half the caller could not learn a position beyond 32 bits.
  if (!lpDistanceToMoveHigh && target > LONGLONG(0xFFFFFFFFu)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (!MoveTo(*f, target)) return INVALID_SET_FILE_POINTER;
  if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = static_cast<LONG>(target >> 32);
  DWORD low = static_cast<DWORD>(target);
  if (low == INVALID_SET_FILE_POINTER) SetLastError(NO_ERROR);
  return low;
}

BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                      DWORD dwMoveMethod) {
  auto f = LookupHandleAs<FileObject>(hFile);
  if (!f) return FALSE;
  LONGLONG target;
  if (!TargetPosition(*f, liDistanceToMove.QuadPart, dwMoveMethod, target) || !MoveTo(*f, target)) return FALSE;
  if (lpNewFilePointer) lpNewFilePointer->QuadPart = target;
  return TRUE;
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(hFile, &size)) return INVALID_FILE_SIZE;
  if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(ULONGLONG(size.QuadPart) >> 32);
  DWORD low = static_cast<DWORD>(size.QuadPart);
  if (low == INVALID_FILE_SIZE) SetLastError(NO_ERROR);
  return low;
}

BOOL GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
  auto f = LookupHandleAs<FileObject>(hFile);
  if (!f) return FALSE;
  if (!lpFileSize) return FailWith(ERROR_INVALID_PARAMETER);
  struct stat st;
  if (::fstat(f->fd, &st) != 0) return FailWith(Win32ErrorFromErrno(errno));
  lpFileSize->QuadPart = S_ISREG(st.st_mode) ? st.st_size : 0;
  return TRUE;
}

BOOL SetEndOfFile(HANDLE hFile) {
  auto f = LookupHandleAs<FileObject>(hFile);
  if (!f) return FALSE;
  if (!f->canWrite) return FailWith(ERROR_ACCESS_DENIED);
  off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
  if (pos < 0) return FailWith(Win32ErrorFromErrno(errno));
  if (::ftruncate(f->fd, pos) != 0) return FailWith(WriteError(errno));
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE hFile) {
  auto f = LookupHandleAs<FileObject>(hFile);
  if (!f) return FALSE;
  if (!f->canWrite) return FailWith(ERROR_ACCESS_DENIED);
  if (f->pipe) {
    DWORD e = PipeFlush(f->fd);
    return e ? FailWith(e) : TRUE;
  }
  // A later fsync would succeed over the data a failed one lost.
  if (const DWORD lost = f->flushError.load()) return FailWith(lost);
  // EINVAL and EROFS: a device or file system that has nothing to sync.
  if (FileHandleSync(f->fd) != 0 && errno != EINVAL && errno != EROFS) {
    const DWORD e = Win32ErrorFromErrno(errno);
    f->flushError.store(e);
    return FailWith(e);
  }
  return TRUE;
}

BOOL GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation) {
  if (!lpFileInformation) return FailWith(ERROR_INVALID_PARAMETER);
  auto f = LookupHandleAs<FileObject>(hFile);
  if (!f) return FALSE;
  FileStatus st;
  struct stat raw;
  if (!StatusOfFd(f->fd, st) || ::fstat(f->fd, &raw) != 0) return FailWith(Win32ErrorFromErrno(errno));
  BY_HANDLE_FILE_INFORMATION& info = *lpFileInformation;
  info.dwFileAttributes = st.attributes;
  info.ftCreationTime = st.creation;
  info.ftLastAccessTime = st.lastAccess;
  info.ftLastWriteTime = st.lastWrite;
  info.dwVolumeSerialNumber = SerialOfDevice(raw.st_dev);
  info.nFileSizeHigh = static_cast<DWORD>(st.size >> 32);
  info.nFileSizeLow = static_cast<DWORD>(st.size);
  info.nNumberOfLinks = static_cast<DWORD>(raw.st_nlink);
  info.nFileIndexHigh = static_cast<DWORD>(static_cast<unsigned long long>(raw.st_ino) >> 32);
  info.nFileIndexLow = static_cast<DWORD>(raw.st_ino);
  return TRUE;
}

BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime, LPFILETIME lpLastWriteTime) {
  auto f = LookupHandleAs<FileObject>(hFile);
  if (!f) return FALSE;
  FileStatus st;
  if (!StatusOfFd(f->fd, st)) return FailWith(Win32ErrorFromErrno(errno));
  if (lpCreationTime) *lpCreationTime = st.creation;
  if (lpLastAccessTime) *lpLastAccessTime = st.lastAccess;
  if (lpLastWriteTime) *lpLastWriteTime = st.lastWrite;
  return TRUE;
}

BOOL SetFileTime(HANDLE hFile, const FILETIME*, const FILETIME* lpLastAccessTime, const FILETIME* lpLastWriteTime) {
  auto f = LookupHandleAs<FileObject>(hFile);
  if (!f) return FALSE;
  if (!f->canWriteAttributes) return FailWith(ERROR_ACCESS_DENIED);
  auto given = [](const FILETIME* t) { return t && (t->dwLowDateTime || t->dwHighDateTime); };
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = 0;
  times[0].tv_nsec = times[1].tv_nsec = UTIME_OMIT;
  if (given(lpLastAccessTime)) times[0] = TimespecOf(*lpLastAccessTime);
  if (given(lpLastWriteTime)) times[1] = TimespecOf(*lpLastWriteTime);
  if (times[0].tv_nsec == UTIME_OMIT && times[1].tv_nsec == UTIME_OMIT) return TRUE;
  if (::futimens(f->fd, times) != 0) return FailWith(errno == EPERM ? ERROR_ACCESS_DENIED : Win32ErrorFromErrno(errno));
  return TRUE;
}

namespace plat::detail {

std::shared_ptr<void> FolderHandleAttachment(HANDLE handle, const FolderAttachmentMaker& make, DWORD* error) {
  auto f = LookupHandleAs<FileObject>(handle);
  if (!f) {
    *error = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  if (!f->folder) {
    *error = ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_attachmentLock);
  if (!f->attachment) {
    f->attachment = make(f->fd, f->overlapped, error);
    if (!f->attachment) return nullptr;
  }
  *error = ERROR_SUCCESS;
  return f->attachment;
}

std::shared_ptr<void> ExistingFolderHandleAttachment(HANDLE handle) {
  auto f = LookupHandleAs<FileObject>(handle);
  if (!f) return nullptr;
  std::lock_guard<std::mutex> lock(g_attachmentLock);
  return f->attachment;
}

}  // namespace plat::detail

void plat::SetShareGuardWaitForTesting(DWORD milliseconds) {
  plat::detail::g_shareGuardWaitSetByTests.store(milliseconds, std::memory_order_relaxed);
}

void plat::FailFileFlushesForTesting(bool fail) { g_flushFaultSetByTests.store(fail, std::memory_order_relaxed); }

void plat::FailFileReadsForTesting(bool fail) { g_readFaultSetByTests.store(fail, std::memory_order_relaxed); }
