// Win32 file functions over POSIX, on Windows paths mapped by Paths.h.
#include "win32/FileApi.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "posix/Fd.h"
#include "win32/Crt.h"
#include "files/FileSharing.h"
#include "files/FileTimes.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"
#include "kernel/Fail.h"
#include "files/MappedPath.h"
#include "files/PathError.h"
#include "files/PrivateFolder.h"

using plat::detail::BaseName;
using plat::detail::DirName;
using plat::detail::ErrnoForWin32;
using plat::detail::FailWith;
using plat::detail::IsReadOnly;
using plat::detail::MapArg;
using plat::detail::PathError;
using plat::detail::View;

namespace plat {
namespace {

// The last component of a normalised Windows path (empty for a root or a folder form).
std::u16string_view LastComponent(std::u16string_view norm) { return norm.substr(norm.rfind(u'\\') + 1); }

bool IsFolder(const std::string& posix) {
  struct stat st;
  return ::stat(posix.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// lstat(2) of a mapped path, answered from what its mapping found when it
// looked (nothing of the call came between): 0, or -1 with errno set.
int LstatMapped(const std::string& posix, const detail::MappedEntry* seen, struct stat& st) {
  if (seen && seen->state == detail::MappedEntry::kPresent) {
    st = seen->status;
    return 0;
  }
  if (seen && seen->state == detail::MappedEntry::kMissing) {
    errno = ENOENT;
    return -1;
  }
  return ::lstat(posix.c_str(), &st);
}

// IsFolder(DirName(posix)) for a mapped path, from its mapping's look at the folder when it took one.
bool FolderOfMappedIsFolder(const std::string& posix, const detail::MappedEntry* seen) {
  if (const DWORD missing = detail::MappedMissingError(seen)) return missing == ERROR_FILE_NOT_FOUND;
  return IsFolder(DirName(posix));
}

// Sets the last error and errno; returns -1.
int FailOpen(DWORD e) {
  SetLastError(e);
  errno = ErrnoForWin32(e);
  return -1;
}

int OpenMapped(const std::u16string& norm, const std::string& posix, int flags, mode_t mode) {
  bool writes = (flags & O_ACCMODE) != O_RDONLY || (flags & O_TRUNC);
  bool exclusive = (flags & O_CREAT) && (flags & O_EXCL);
  if (writes && !exclusive) {
    // Linux lets the owner (and root) write a file without write
    // permission; Windows refuses to write a read-only file.
    struct stat st;
    if (::stat(posix.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || IsReadOnly(st)))
      return FailOpen(ERROR_ACCESS_DENIED);
  }
  // O_NONBLOCK so that opening a FIFO cannot hang; refused below anyway.
  posix::UniqueFd fd(::open(posix.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode));
  if (!fd) {
    int err = errno;
    if (err == EEXIST && exclusive) return FailOpen(ERROR_FILE_EXISTS);
    return FailOpen(PathError(err, norm));
  }
  struct stat st;
  if (::fstat(fd.Get(), &st) != 0 || S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
    return FailOpen(ERROR_ACCESS_DENIED);
  if (!(flags & O_NONBLOCK)) ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
  return fd.Release();
}

// ---- The private temporary folder ----

}  // namespace

// $TMPDIR (when absolute) or /tmp, plus orvida-<uid>: created 0700, and
// refused when it is a link, not a folder, someone else's, or cannot be made private.
DWORD PrivateTempFolder(std::string& out) {
  const char* env = std::getenv("TMPDIR");
  std::string base = (env && env[0] == '/') ? env : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (base == "/") base.clear();
  uid_t uid = ::geteuid();
  std::string dir = base + "/orvida-" + std::to_string(uid);
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    return errno == ENOENT ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno);
  posix::UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return (errno == ELOOP || errno == ENOTDIR) ? ERROR_ACCESS_DENIED : Win32ErrorFromErrno(errno);
  struct stat st;
  if (::fstat(fd.Get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid) return ERROR_ACCESS_DENIED;
  if ((st.st_mode & 07777) != 0700 && ::fchmod(fd.Get(), 0700) != 0) return ERROR_ACCESS_DENIED;
  out = std::move(dir);
  return ERROR_SUCCESS;
}

namespace {

std::u16string Hex(UINT n) {
  static const char16_t digits[] = u"0123456789ABCDEF";
  std::u16string s;
  do {
    s.insert(s.begin(), digits[n & 0xF]);
    n >>= 4;
  } while (n);
  return s;
}

// Where a search for a free temporary name starts (1 to 0xFFFF): different
// for each call and each process, so that callers seldom meet.
UINT TempNameStart() {
  static std::atomic<UINT> s_calls{0};
  auto ns = std::chrono::steady_clock::now().time_since_epoch().count();
  UINT n = static_cast<UINT>((ns ^ (ns >> 16) ^ (ns >> 32)) + s_calls.fetch_add(1) * 0x9E37u + ::getpid()) & 0xFFFF;
  return n == 0 ? 1 : n;
}

UINT NextTempName(UINT n) { return n == 0xFFFF ? 1 : n + 1; }

// Upper case of each code unit: enough to see which generated names a folder
// already holds under another case (the exclusive create is the real guard).
std::u16string UpperKey(std::u16string_view s) {
  std::u16string k(s);
  for (auto& c : k) c = towupper(c);
  return k;
}

// ---- Copying ----

// The bytes a copy may write before it fails (tests only); ~0 for no limit.
std::atomic<ULONGLONG> g_copyFaultAfterBytes{~0ull};

// Copies the rest of in to out: copy_file_range where the file systems
// allow it, else read and write. size: the source's size when the copy
// began, which (as Windows copies the size it finds at the start) ends a
// copy that reached it without a call more to see the end. in may be open
// with O_NONBLOCK, which copy_file_range of a regular file does not heed;
// it is cleared before plain reads, which some file systems hand on.
DWORD CopyContent(int in, int out, off_t size) {
  const ULONGLONG limit = g_copyFaultAfterBytes.load(std::memory_order_relaxed);
  // A limit takes the plain road, which can stop at any byte.
  bool useRange = limit == ~0ull;
  ULONGLONG written = 0;
  off_t copied = 0;
  while (useRange) {
    ssize_t n = posix::RetryAfterSignal([&] { return ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0); });
    if (n > 0) {
      copied += n;
      if (size > 0 && copied >= size) return ERROR_SUCCESS;
      continue;
    }
    if (n == 0) {
      // Some file systems report 0 for files they cannot copy this way.
      if (copied == 0 && size > 0) {
        useRange = false;
        break;
      }
      return ERROR_SUCCESS;
    }
    if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EPERM ||
        errno == ETXTBSY) {
      useRange = false;
      break;
    }
    return Win32ErrorFromErrno(errno);
  }
  // O_NONBLOCK is the only status flag the source's open set.
  ::fcntl(in, F_SETFL, 0);
  // Left unfilled, and no larger than the file needs: a small file's copy
  // neither clears nor maps a buffer of the largest size.
  const size_t bufSize = std::clamp<size_t>(size > 0 ? size_t(size) : 0, 4096, size_t(1) << 17);
  const std::unique_ptr<char[]> buf = std::make_unique_for_overwrite<char[]>(bufSize);
  for (;;) {
    ssize_t n = posix::RetryAfterSignal([&] { return ::read(in, buf.get(), bufSize); });
    if (n < 0) return Win32ErrorFromErrno(errno);
    if (n == 0) return ERROR_SUCCESS;
    size_t chunk = size_t(n);
    const bool faults = limit != ~0ull && written + chunk > limit;
    if (faults) chunk = size_t(limit - written);
    if (chunk > 0 && !posix::WriteAll(out, buf.get(), chunk)) return Win32ErrorFromErrno(errno);
    written += chunk;
    if (faults) return ERROR_DISK_FULL;
    if (size > 0 && copied + off_t(written) >= size) return ERROR_SUCCESS;
  }
}

// Whether linkat(2) gives an unnamed file a name from its descriptor alone
// (AT_EMPTY_PATH): kernels before 6.10 allow that only to a caller with
// CAP_DAC_READ_SEARCH. Once refused, /proc is the only road.
std::atomic<bool> g_emptyPathLinkRefused{false};

// Names the unnamed file open on fd as path, never replacing a name that is
// taken: 0, or -1 with errno set (EEXIST for a taken name). The descriptor
// itself saves the walk through /proc/self/fd where the kernel allows it.
int LinkUnnamed(int fd, const std::string& path) {
  if (!g_emptyPathLinkRefused.load(std::memory_order_relaxed)) {
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return 0;
    // A refused empty path reads as ENOENT, as does a target folder gone meanwhile.
    if (errno != ENOENT) return -1;
  }
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const int r = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
  if (r == 0) g_emptyPathLinkRefused.store(true, std::memory_order_relaxed);
  return r;
}

void SyncFolder(const std::string& dir) {
  posix::UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) ::fsync(fd.Get());
}

// Puts tmp in place of dst without replacing anything: ERROR_FILE_EXISTS when dst exists.
DWORD RenameNoReplace(const std::string& tmp, const std::string& dst) {
  if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0) return ERROR_SUCCESS;
  if (errno == EEXIST) return ERROR_FILE_EXISTS;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return Win32ErrorFromErrno(errno);
  // The file system lacks the flag: a hard link never replaces either.
  if (::link(tmp.c_str(), dst.c_str()) == 0) {
    ::unlink(tmp.c_str());
    return ERROR_SUCCESS;
  }
  if (errno == EEXIST) return ERROR_FILE_EXISTS;
  struct stat st;
  if (::lstat(dst.c_str(), &st) == 0) return ERROR_FILE_EXISTS;
  if (::rename(tmp.c_str(), dst.c_str()) == 0) return ERROR_SUCCESS;
  return Win32ErrorFromErrno(errno);
}

// A time as a FILETIME holds it (100 ns steps); false for the zero FILETIME,
// which SetFileTime leaves as it is.
bool WindowsTime(const struct timespec& t, struct timespec& out) {
  const FILETIME ft = detail::FileTimeOf(t.tv_sec, t.tv_nsec);
  if (detail::FileTimeValue(ft) == 0) return false;
  out = detail::TimespecOf(ft);
  return true;
}

// How a copy leaves CopyPosix.
struct CopyOptions {
  bool failIfExists = false;
  // The copy and its folder are flushed before it returns.
  bool durable = true;
  // The copy takes the source's last access and last write times as the
  // source has them once it is read, at the precision of a FILETIME, and a
  // read-only copy loses the write bits of all: what SetFileTime on the
  // copy (read-only cleared for it, then set again) gave after the copy.
  bool windowsTimes = false;
};

// The source of a copy as a share check opened it (O_RDONLY | O_NONBLOCK,
// as CopyPosix opens one itself), with its fstat.
struct CheckedSource {
  posix::UniqueFd fd;
  struct stat status {};
};

// The copy of CopyFileW between POSIX paths (norms are for the error numbers).
// checked: the source as a share check opened it, else its fd is empty.
DWORD CopyPosix(const std::string& src, const std::u16string& srcNorm, const std::string& dst,
                const std::u16string& dstNorm, const CopyOptions& options,
                const detail::MappedEntry* dstSeen = nullptr, CheckedSource checked = {}) {
  const bool failIfExists = options.failIfExists;
  const bool durable = options.durable;
  struct stat ss;
  posix::UniqueFd in;
  if (checked.fd) {
    in = std::move(checked.fd);
    ss = checked.status;
  } else {
    in = posix::UniqueFd(::open(src.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (in.Get() < 0) return PathError(errno, srcNorm);
    if (::fstat(in.Get(), &ss) != 0) return Win32ErrorFromErrno(errno);
  }
  if (!S_ISREG(ss.st_mode)) return ERROR_ACCESS_DENIED;

  struct stat ds;
  if (LstatMapped(dst, dstSeen, ds) == 0) {
    if (failIfExists) return ERROR_FILE_EXISTS;
    struct stat target;
    if (::stat(dst.c_str(), &target) == 0) {
      if (target.st_dev == ss.st_dev && target.st_ino == ss.st_ino) return ERROR_SHARING_VIOLATION;
      if (S_ISDIR(target.st_mode) || IsReadOnly(target)) return ERROR_ACCESS_DENIED;
    }
  } else if (errno == ENOENT) {
    if (!FolderOfMappedIsFolder(dst, dstSeen)) return ERROR_PATH_NOT_FOUND;
  } else {
    return PathError(errno, dstNorm);
  }

  std::string dir = DirName(dst);
  // Writes the whole copy into out: content, mode, times, and the flush asked for.
  const auto fill = [&](int out) -> DWORD {
    DWORD e = CopyContent(in.Get(), out, ss.st_size);
    mode_t mode = ss.st_mode & 0777;
    if (options.windowsTimes && !(mode & S_IWUSR)) mode &= ~mode_t(0222);
    if (e == ERROR_SUCCESS && ::fchmod(out, mode) != 0) e = Win32ErrorFromErrno(errno);
    if (e == ERROR_SUCCESS) {
      struct timespec times[2];
      times[0].tv_sec = 0;
      times[0].tv_nsec = UTIME_OMIT;
      times[1] = ss.st_mtim;
      struct stat read;
      if (options.windowsTimes && ::fstat(in.Get(), &read) == 0) {
        WindowsTime(read.st_atim, times[0]);
        WindowsTime(read.st_mtim, times[1]);
      }
      if (::futimens(out, times) != 0) e = Win32ErrorFromErrno(errno);
    }
    if (e == ERROR_SUCCESS && durable && ::fsync(out) != 0) e = Win32ErrorFromErrno(errno);
    return e;
  };

  if (failIfExists) {
    // Written into an unnamed file of the target's folder and linked in at
    // its name once whole: the link refuses a taken name as the exclusive
    // rename did, and a copy cut short (a crash included) leaves no name
    // behind. Where the folder's file system makes no unnamed files, or the
    // link can be made neither from the descriptor nor through /proc, a
    // named temporary file does the same.
    posix::UniqueFd unnamed(::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (unnamed) {
      if (DWORD e = fill(unnamed.Get())) return e;
      if (LinkUnnamed(unnamed.Get(), dst) == 0) {
        if (::close(unnamed.Release()) != 0) {
          const DWORD e = Win32ErrorFromErrno(errno);
          ::unlink(dst.c_str());
          return e;
        }
        if (durable) SyncFolder(dir);
        return ERROR_SUCCESS;
      }
      if (errno == EEXIST) return ERROR_FILE_EXISTS;
      if (::lseek(in.Get(), 0, SEEK_SET) != 0) return Win32ErrorFromErrno(errno);
    }
  }

  std::string tmp = (dir == "/" ? std::string() : dir) + "/.orvida-copy-XXXXXX";
  posix::UniqueFd out(::mkostemp(tmp.data(), O_CLOEXEC));
  if (out.Get() < 0) return Win32ErrorFromErrno(errno);
  DWORD e = fill(out.Get());
  if (e == ERROR_SUCCESS && ::close(out.Release()) != 0) e = Win32ErrorFromErrno(errno);
  if (e == ERROR_SUCCESS) {
    if (failIfExists) {
      e = RenameNoReplace(tmp, dst);
    } else if (::rename(tmp.c_str(), dst.c_str()) != 0) {
      e = Win32ErrorFromErrno(errno);
    }
  }
  if (e != ERROR_SUCCESS) {
    ::unlink(tmp.c_str());
    return e;
  }
  if (durable) SyncFolder(dir);
  return ERROR_SUCCESS;
}

// Makes a link like the one at src in place of dst: it is made in a fresh
// folder beside dst and renamed into place, so a replaced target stays until
// the new link is there. ERROR_FILE_EXISTS when dst exists and !replace.
DWORD CopyLink(const std::string& src, const std::string& dst, bool replace) {
  std::vector<char> target(4096);
  ssize_t n = ::readlink(src.c_str(), target.data(), target.size() - 1);
  if (n < 0) return Win32ErrorFromErrno(errno);
  target[size_t(n)] = 0;
  std::string dir = DirName(dst);
  std::string side = (dir == "/" ? std::string() : dir) + "/.orvida-copy-XXXXXX";
  if (!::mkdtemp(side.data())) return Win32ErrorFromErrno(errno);
  const std::string link = side + "/link";
  DWORD e = ::symlink(target.data(), link.c_str()) == 0 ? ERROR_SUCCESS : Win32ErrorFromErrno(errno);
  if (e == ERROR_SUCCESS) {
    if (!replace)
      e = RenameNoReplace(link, dst);
    else if (::rename(link.c_str(), dst.c_str()) != 0)
      e = Win32ErrorFromErrno(errno);
  }
  ::unlink(link.c_str());  // still there when it did not move
  ::rmdir(side.c_str());
  return e;
}

// A move between file systems: files are copied and the source removed;
// folders do not move. replace: an existing target is replaced.
DWORD MoveAcrossDevices(const std::string& src, const std::u16string& srcNorm, const struct stat& ss,
                        const std::string& dst, const std::u16string& dstNorm, bool replace,
                        const detail::MappedEntry* dstSeen = nullptr) {
  if (S_ISDIR(ss.st_mode)) return ERROR_NOT_SAME_DEVICE;
  // The copy is made aside and renamed into place, so a replaced target
  // stays whole until the new one is complete.
  DWORD e = S_ISLNK(ss.st_mode) ? CopyLink(src, dst, replace)
                                : CopyPosix(src, srcNorm, dst, dstNorm, CopyOptions{!replace, true, false}, dstSeen);
  if (e == ERROR_FILE_EXISTS) e = ERROR_ALREADY_EXISTS;
  if (e != ERROR_SUCCESS) return e;
  // As Windows: once the copy is in place the move has succeeded, and a
  // source that cannot be removed stays beside it. Removing the copy instead
  // would lose the target it replaced.
  ::unlink(src.c_str());
  return ERROR_SUCCESS;
}

DWORD StatFolderVolume(LPCWSTR path, struct statvfs& vfs) {
  std::u16string norm;
  std::string posix;
  if (!path) {
    if (DWORD e = MapWindowsPath(CurrentFolder(), &norm, &posix)) return e;
  } else if (DWORD e = MapWindowsPath(View(path), &norm, &posix)) {
    return e;
  }
  struct stat st;
  if (::stat(posix.c_str(), &st) != 0)
    return (errno == ENOENT || errno == ENOTDIR) ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno);
  if (!S_ISDIR(st.st_mode)) return ERROR_DIRECTORY;
  if (::statvfs(posix.c_str(), &vfs) != 0) return Win32ErrorFromErrno(errno);
  return ERROR_SUCCESS;
}

// Creates a new file "RKT<hex>.tmp" for writing in folder (in folder form),
// under the rules of any path there: GetTempFileNameW's 260 characters would
// refuse a deep folder that the target itself lies in. INVALID_HANDLE_VALUE
// with the last error set when none can be made.
HANDLE CreateAsideFile(const std::u16string& folder, std::u16string& name) {
  UINT n = TempNameStart();
  for (UINT tries = 0; tries < 0xFFFF; ++tries, n = NextTempName(n)) {
    name = folder + u"RKT" + Hex(n) + u".tmp";
    // A name taken under another case is found by the mapping and refused too.
    const HANDLE file =
        ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  ::SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

// The permission bits of the file being replaced, given to its new copy
// before anything is written to it: a private file (mode 0600) must not be
// readable by others for a moment, nor stay so after the rename. The owner
// keeps writing: a read-only target refuses the rename anyway, and the
// temporary file must stay deletable.
void KeepAsideTargetMode(const std::u16string& target, const std::u16string& temp) {
  std::string targetPosix, tempPosix;
  struct stat st {};
  if (MapWindowsPath(target, nullptr, &targetPosix) != 0 || ::stat(targetPosix.c_str(), &st) != 0) return;
  if (MapWindowsPath(temp, nullptr, &tempPosix) == 0) ::chmod(tempPosix.c_str(), (st.st_mode & 07777) | S_IWUSR);
}

}  // namespace

int OpenPosixFile(std::u16string_view path, int flags, unsigned mode) {
  std::u16string norm;
  std::string posix;
  if (DWORD e = MapWindowsPath(path, &norm, &posix)) return FailOpen(e);
  return OpenMapped(norm, posix, flags, static_cast<mode_t>(mode));
}

DWORD WriteFileAside(std::u16string_view target, bool (*write)(HANDLE file, void* context), void* context) {
  const std::u16string full = NormalizeWindowsPath(target);
  const size_t separator = full.rfind(u'\\');
  if (separator == std::u16string::npos || separator + 1 == full.size()) return ERROR_INVALID_NAME;
  // In the target's folder, so that the rename replaces it in one step.
  std::u16string temp;
  const HANDLE created = CreateAsideFile(full.substr(0, separator + 1), temp);
  if (created == INVALID_HANDLE_VALUE) return ::GetLastError();
  KeepAsideTargetMode(full, temp);
  // Closes and removes the temporary file unless it took the target's place.
  struct Aside {
    const std::u16string& path;
    HANDLE file;
    bool placed = false;
    ~Aside() {
      if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
      if (!placed) ::DeleteFileW(path.c_str());
    }
  } aside{temp, created};
  ::SetLastError(ERROR_SUCCESS);
  if (!write(aside.file, context)) {
    const DWORD e = ::GetLastError();
    return e == ERROR_SUCCESS ? ERROR_WRITE_FAULT : e;
  }
  if (!::FlushFileBuffers(aside.file)) return ::GetLastError();
  if (!::CloseHandle(std::exchange(aside.file, INVALID_HANDLE_VALUE))) return ::GetLastError();
  if (!::MoveFileExW(temp.c_str(), full.c_str(), MOVEFILE_REPLACE_EXISTING)) return ::GetLastError();
  aside.placed = true;
  return ERROR_SUCCESS;
}

DWORD WriteFileAside(std::u16string_view target, const void* data, size_t length) {
  return WriteFileAside(target, [&](HANDLE file) {
    const char* bytes = static_cast<const char*>(data);
    // One call a gigabyte keeps DWORD counts.
    for (size_t done = 0; done < length;) {
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(length - done, size_t{1} << 30));
      DWORD put = 0;
      if (!::WriteFile(file, bytes + done, chunk, &put, nullptr) || put == 0) return false;
      done += put;
    }
    return true;
  });
}

}  // namespace plat

void plat::FailFileCopyAfterBytesForTesting(ULONGLONG bytes) {
  g_copyFaultAfterBytes.store(bytes, std::memory_order_relaxed);
}

void plat::LinkCopiesThroughProcForTesting(bool viaProc) {
  g_emptyPathLinkRefused.store(viaProc, std::memory_order_relaxed);
}

using namespace plat;

DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
  std::string dir;
  if (DWORD e = PrivateTempFolder(dir)) {
    SetLastError(e);
    return 0;
  }
  std::optional<std::u16string> win = ToWindowsPath(dir);
  if (!win) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  if (win->back() != u'\\') *win += u'\\';
  DWORD len = static_cast<DWORD>(win->size());
  if (!lpBuffer || nBufferLength <= len) return len + 1;
  win->copy(lpBuffer, win->size());
  lpBuffer[len] = 0;
  return len;
}

UINT GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName) {
  if (!lpPathName || !lpTempFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string folder(View(lpPathName));
  if (folder.empty() || (folder.back() != u'\\' && folder.back() != u'/')) folder += u'\\';
  std::u16string prefix = lpPrefixString ? std::u16string(View(lpPrefixString).substr(0, 3)) : std::u16string();
  // Room for four digits, ".tmp" and the terminator.
  if (folder.size() + prefix.size() + 4 + 4 + 1 > MAX_PATH) {
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return 0;
  }
  auto write = [&](UINT n) {
    std::u16string name = folder + prefix + Hex(n) + u".tmp";
    name.copy(lpTempFileName, name.size());
    lpTempFileName[name.size()] = 0;
  };
  UINT unique = uUnique & 0xFFFF;
  if (unique != 0) {
    write(unique);
    return unique;
  }

  std::u16string folderNorm;
  std::string folderPosix;
  if (DWORD e = MapWindowsPath(folder, &folderNorm, &folderPosix)) {
    SetLastError(e == ERROR_INVALID_NAME ? e : ERROR_DIRECTORY);
    return 0;
  }
  // A prefix with a character no name may hold (or a separator) is refused.
  if (prefix.find_first_of(u"\\/") != std::u16string::npos ||
      MapWindowsPath(folder + prefix + u"1.tmp", nullptr, nullptr) == ERROR_INVALID_NAME) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::unordered_set<std::u16string> taken;  // names held under another case
  if (DIR* d = ::opendir(folderPosix.c_str())) {
    while (dirent* e = ::readdir(d)) taken.insert(UpperKey(WindowsNameOf(e->d_name)));
    ::closedir(d);
  } else {
    SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_DIRECTORY);
    return 0;
  }

  UINT n = TempNameStart();
  std::string base = folderPosix == "/" ? std::string() : folderPosix;
  for (UINT tries = 0; tries < 0xFFFF; ++tries, n = NextTempName(n)) {
    std::u16string name = prefix + Hex(n) + u".tmp";
    if (taken.count(UpperKey(name))) continue;
    std::string posix = base + '/' + PosixNameOf(name);
    int fd = ::open(posix.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      write(n);
      return n;
    }
    if (errno == EEXIST) continue;
    SetLastError((errno == ENOENT || errno == ENOTDIR) ? ERROR_DIRECTORY : Win32ErrorFromErrno(errno));
    return 0;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

BOOL DeleteFileW(LPCWSTR lpFileName) {
  std::u16string norm;
  std::string posix;
  detail::MappedEntry seen;
  if (!MapArg(lpFileName, norm, posix, &seen)) return FALSE;
  struct stat st;
  if (LstatMapped(posix, &seen, st) != 0) return FailWith(PathError(errno, norm, &seen));
  if (S_ISDIR(st.st_mode)) return FailWith(ERROR_ACCESS_DENIED);
  if (!S_ISLNK(st.st_mode) && IsReadOnly(st)) return FailWith(ERROR_ACCESS_DENIED);
  // Linux would unlink an open file; Windows refuses while an open denies deleting.
  detail::PathShareCheck share(posix);
  if (share.Missing()) return FailWith(PathError(ENOENT, norm));  // removed meanwhile
  if (share.Conflicts(detail::kShareDeleteAccess, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))
    return FailWith(ERROR_SHARING_VIOLATION);
  if (::unlink(posix.c_str()) != 0) return FailWith(PathError(errno, norm));
  return TRUE;
}

namespace {

BOOL CopyMapped(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists, bool durable,
                bool windowsTimes = false) {
  std::u16string srcNorm, dstNorm;
  std::string src, dst;
  detail::MappedEntry srcSeen, dstSeen;
  dstSeen.likelyMissing = true;
  if (!MapArg(lpExistingFileName, srcNorm, src, &srcSeen) || !MapArg(lpNewFileName, dstNorm, dst, &dstSeen))
    return FALSE;
  // A source the mapping found missing is not opened to be found missing again.
  if (const DWORD missing = detail::MappedMissingError(&srcSeen)) return FailWith(missing);
  CheckedSource checkedSource;
  {
    // Windows reads the source and writes the target through opens of its
    // own, which the share modes of other opens can refuse. The copy reads
    // the very file checked, through the check's descriptor.
    constexpr DWORD kAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    detail::PathShareCheck source(src, true);
    if (source.Conflicts(detail::kShareReadAccess, kAll)) return FailWith(ERROR_SHARING_VIOLATION);
    checkedSource.fd = source.TakeCheckedFile(&checkedSource.status);
  }
  if (!bFailIfExists) {
    detail::PathShareCheck target(dst, true);
    if (target.Conflicts(detail::kShareWriteAccess | detail::kShareDeleteAccess,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))
      return FailWith(ERROR_SHARING_VIOLATION);
  }
  // (The share checks above open only the source, and the target only when it exists.)
  if (DWORD e = CopyPosix(src, srcNorm, dst, dstNorm, CopyOptions{bFailIfExists != FALSE, durable, windowsTimes},
                          &dstSeen, std::move(checkedSource)))
    return FailWith(e);
  return TRUE;
}

}  // namespace

BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
  return CopyMapped(lpExistingFileName, lpNewFileName, bFailIfExists, true);
}

BOOL CopyFileUnflushed(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
  return CopyMapped(lpExistingFileName, lpNewFileName, bFailIfExists, false);
}

BOOL CopyFileWithTimes(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists, BOOL bFlush) {
  return CopyMapped(lpExistingFileName, lpNewFileName, bFailIfExists, bFlush != FALSE, true);
}

BOOL FlushFolder(LPCWSTR lpFolder) {
  std::u16string norm;
  std::string mapped;
  if (!MapArg(lpFolder, norm, mapped)) return FALSE;
  posix::UniqueFd fd(::open(mapped.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) {
    struct stat st;
    return FailWith(::stat(mapped.c_str(), &st) == 0 ? ERROR_DIRECTORY : PathError(errno, norm));
  }
  if (::fsync(fd.Get()) != 0) return FailWith(Win32ErrorFromErrno(errno));
  return TRUE;
}

BOOL FlushFileSystemOf(LPCWSTR lpPath) {
  std::u16string norm;
  std::string mapped;
  if (!MapArg(lpPath, norm, mapped)) return FALSE;
  posix::UniqueFd fd(::open(mapped.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return FailWith(PathError(errno, norm));
  if (::syncfs(fd.Get()) != 0) return FailWith(Win32ErrorFromErrno(errno));
  return TRUE;
}

namespace {

// MoveFileExW between mapped paths.
// A target that another mover places between the look at it and the
// rename is replaced when asked (once more through the replacing road, the
// source's guard let go first, since a second guard on it would wait).
// srcSeen, dstSeen: what the mapping of each found, or null to look again.
DWORD MovePosix(const std::u16string& srcNorm, const std::string& src, const std::u16string& dstNorm,
                const std::string& dst, DWORD flags, int attempt = 0, const detail::MappedEntry* srcSeen = nullptr,
                const detail::MappedEntry* dstSeen = nullptr) {
  constexpr DWORD kAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const bool replace = flags & MOVEFILE_REPLACE_EXISTING;
  const bool copyAllowed = flags & MOVEFILE_COPY_ALLOWED;
  struct stat ss;
  if (LstatMapped(src, srcSeen, ss) != 0) return PathError(errno, srcNorm, srcSeen);
  std::u16string_view target = dstNorm;
  if (target.size() > 3 && target.back() == u'\\') target.remove_suffix(1);
  const std::u16string_view newName = LastComponent(target);
  if (newName.empty()) return ERROR_ALREADY_EXISTS;  // a drive root

  // A rename is a delete of the old name to Windows: an open without
  // FILE_SHARE_DELETE keeps the file where it is.
  std::optional<detail::PathShareCheck> srcShare;
  if (S_ISREG(ss.st_mode)) {
    srcShare.emplace(src);
    if (srcShare->Conflicts(detail::kShareDeleteAccess, kAll)) return ERROR_SHARING_VIOLATION;
  }

  struct stat ds;
  if (LstatMapped(dst, dstSeen, ds) == 0) {
    // The target exists. It may be the source itself under another case
    // (the mapping resolved "A.JPG" onto "a.jpg"): then rename to the new
    // exact name.
    struct stat sd, dd;
    bool sameFile = ss.st_dev == ds.st_dev && ss.st_ino == ds.st_ino;
    bool sameFolder = ::stat(DirName(src).c_str(), &sd) == 0 && ::stat(DirName(dst).c_str(), &dd) == 0 &&
                      sd.st_dev == dd.st_dev && sd.st_ino == dd.st_ino;
    if (sameFile && sameFolder && _wcsicmp(WindowsNameOf(BaseName(src)).c_str(), std::u16string(newName).c_str()) == 0) {
      std::string dir = DirName(src);
      std::string renamed = (dir == "/" ? std::string() : dir) + '/' + PosixNameOf(newName);
      if (renamed == src) return ERROR_SUCCESS;
      if (::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, renamed.c_str(), RENAME_NOREPLACE) == 0) return ERROR_SUCCESS;
      if (errno == EEXIST) return ERROR_ALREADY_EXISTS;
      if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return Win32ErrorFromErrno(errno);
      struct stat rs;
      if (::lstat(renamed.c_str(), &rs) == 0) return ERROR_ALREADY_EXISTS;
      if (::rename(src.c_str(), renamed.c_str()) != 0) return Win32ErrorFromErrno(errno);
      return ERROR_SUCCESS;
    }
    // Anything else is a different file, replaced only when asked.
    if (!replace) return ERROR_ALREADY_EXISTS;
    if (S_ISDIR(ss.st_mode) || S_ISDIR(ds.st_mode)) return ERROR_ACCESS_DENIED;
    if (!S_ISLNK(ds.st_mode) && IsReadOnly(ds)) return ERROR_ACCESS_DENIED;
    std::optional<detail::PathShareCheck> dstShare;
    // (The same file is checked already, and a second guard on it would wait for the first.)
    if (S_ISREG(ds.st_mode) && !sameFile) {
      dstShare.emplace(dst);
      if (dstShare->Conflicts(detail::kShareDeleteAccess, kAll)) return ERROR_SHARING_VIOLATION;
    }
    if (sameFile) {
      // Two names of one file (a hard link): rename(2) would keep both and
      // report success; the move is complete once the old name is gone.
      if (::unlink(src.c_str()) != 0) return PathError(errno, srcNorm);
      return ERROR_SUCCESS;
    }
    // rename(2) replaces the target atomically.
    if (::rename(src.c_str(), dst.c_str()) == 0) return ERROR_SUCCESS;
    int err = errno;
    if (err != EXDEV) return PathError(err, srcNorm);
    if (!copyAllowed) return ERROR_NOT_SAME_DEVICE;
    // A copy may take long: other openers need not wait for the guards.
    dstShare.reset();
    srcShare.reset();
    return MoveAcrossDevices(src, srcNorm, ss, dst, dstNorm, true);
  } else if (errno != ENOENT) {
    return PathError(errno, dstNorm);
  }
  if (!FolderOfMappedIsFolder(dst, dstSeen)) return ERROR_PATH_NOT_FOUND;

  const auto placedMeanwhile = [&]() -> DWORD {
    if (!replace || attempt >= 3) return static_cast<DWORD>(ERROR_ALREADY_EXISTS);
    srcShare.reset();
    return MovePosix(srcNorm, src, dstNorm, dst, flags, attempt + 1);
  };
  if (::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0) return ERROR_SUCCESS;
  int err = errno;
  if (err == EEXIST) return placedMeanwhile();
  if (err == EINVAL || err == ENOSYS || err == EOPNOTSUPP) {
    // The file system may lack RENAME_NOREPLACE (EINVAL is also a folder
    // moved into itself, which the plain rename refuses as well).
    struct stat again;
    if (::lstat(dst.c_str(), &again) == 0) return placedMeanwhile();
    if (::rename(src.c_str(), dst.c_str()) == 0) return ERROR_SUCCESS;
    err = errno;
  }
  if (err == EXDEV) {
    if (!copyAllowed) return ERROR_NOT_SAME_DEVICE;
    srcShare.reset();
    return MoveAcrossDevices(src, srcNorm, ss, dst, dstNorm, false, dstSeen);
  }
  return PathError(err, srcNorm);
}

}  // namespace

BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
  constexpr DWORD kOffered =
      MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH | MOVEFILE_FAIL_IF_NOT_TRACKABLE;
  if (dwFlags & ~kOffered) return FailWith(ERROR_INVALID_PARAMETER);
  std::u16string srcNorm, dstNorm;
  std::string src, dst;
  detail::MappedEntry srcSeen, dstSeen;
  dstSeen.likelyMissing = true;
  if (!MapArg(lpExistingFileName, srcNorm, src, &srcSeen) || !MapArg(lpNewFileName, dstNorm, dst, &dstSeen))
    return FALSE;
  if (DWORD e = MovePosix(srcNorm, src, dstNorm, dst, dwFlags, 0, &srcSeen, &dstSeen)) return FailWith(e);
  if (dwFlags & MOVEFILE_WRITE_THROUGH) {
    SyncFolder(DirName(dst));
    if (DirName(src) != DirName(dst)) SyncFolder(DirName(src));
  }
  return TRUE;
}

BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
  return MoveFileExW(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

DWORD GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR* lpFilePart) {
  if (!lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string full = NormalizeWindowsPath(View(lpFileName));
  if (full.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  DWORD len = static_cast<DWORD>(full.size());
  if (!lpBuffer || nBufferLength <= len) return len + 1;
  full.copy(lpBuffer, full.size());
  lpBuffer[len] = 0;
  if (lpFilePart) {
    size_t sep = full.rfind(u'\\');
    *lpFilePart = (sep + 1 < full.size()) ? lpBuffer + sep + 1 : nullptr;
  }
  return len;
}

DWORD GetFileAttributesW(LPCWSTR lpFileName) {
  std::u16string norm;
  std::string posix;
  detail::MappedEntry seen;
  if (!MapArg(lpFileName, norm, posix, &seen)) return INVALID_FILE_ATTRIBUTES;
  // Most names asked for were just looked at by the mapping: a missing one
  // (or one whose folder is missing) is not looked for again, and the
  // mapping's lstat of one found tells its attributes.
  if (const DWORD missing = detail::MappedMissingError(&seen)) {
    SetLastError(missing);
    return INVALID_FILE_ATTRIBUTES;
  }
  detail::FileStatus status;
  if (!detail::StatusOfMapped(seen, BaseName(posix), status) &&
      !detail::StatusOfPath(posix, BaseName(posix), status)) {
    SetLastError(PathError(errno, norm));
    return INVALID_FILE_ATTRIBUTES;
  }
  return status.attributes;
}

BOOL GetDiskFreeSpaceExW(LPCWSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                         PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes) {
  struct statvfs vfs;
  if (DWORD e = StatFolderVolume(lpDirectoryName, vfs)) return FailWith(e);
  ULONGLONG unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  if (lpFreeBytesAvailableToCaller) lpFreeBytesAvailableToCaller->QuadPart = ULONGLONG(vfs.f_bavail) * unit;
  if (lpTotalNumberOfBytes) lpTotalNumberOfBytes->QuadPart = ULONGLONG(vfs.f_blocks) * unit;
  if (lpTotalNumberOfFreeBytes) lpTotalNumberOfFreeBytes->QuadPart = ULONGLONG(vfs.f_bfree) * unit;
  return TRUE;
}

BOOL GetDiskFreeSpaceW(LPCWSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                       LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters) {
  struct statvfs vfs;
  if (DWORD e = StatFolderVolume(lpRootPathName, vfs)) return FailWith(e);
  ULONGLONG unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  ULONGLONG sectorsPerCluster = unit / 512 ? unit / 512 : 1;
  ULONGLONG cluster = sectorsPerCluster * 512;
  auto cap = [](ULONGLONG v) { return static_cast<DWORD>(v > 0xFFFFFFFFull ? 0xFFFFFFFFull : v); };
  if (lpSectorsPerCluster) *lpSectorsPerCluster = cap(sectorsPerCluster);
  if (lpBytesPerSector) *lpBytesPerSector = 512;
  if (lpNumberOfFreeClusters) *lpNumberOfFreeClusters = cap(ULONGLONG(vfs.f_bavail) * unit / cluster);
  if (lpTotalNumberOfClusters) *lpTotalNumberOfClusters = cap(ULONGLONG(vfs.f_blocks) * unit / cluster);
  return TRUE;
}
