// Named shared-memory objects of the user. Opening, the check for a left
// name and the removal of the last one all run under one lock of the user
// (a byte lock on a guard object that is never removed), so that nobody
// removes a name between its making and its maker's lock, or opens one that
// is being removed.
#include "kernel/NamedSegment.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "posix/Fd.h"
#include "posix/FileLock.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace plat {
namespace {

// A process opens or lets go of a name in a moment; the guard is never held longer.
constexpr auto kNamedSegmentGuardWait = std::chrono::seconds(10);

// Windows keeps the names of a session apart from another session's: here a
// session is the user's runtime folder (XDG_RUNTIME_DIR), whose path picks
// the names' namespace; without one the user's names are one namespace.
std::string NamedSegmentPrefix() {
  std::string prefix = "/orvida-" + std::to_string(::geteuid()) + "-";
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return prefix;
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const char* c = runtime; *c; ++c) hash = (hash ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
  static const char digits[] = "0123456789abcdef";
  for (int shift = 60; shift >= 0; shift -= 4) prefix += digits[(hash >> shift) & 0xF];
  return prefix + "-";
}

// Ours and private; otherwise another user could have made the name first.
bool NamedSegmentIsPrivate(int fd, struct stat& st) {
  return ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// The user's guard, opened afresh for each use: a lock belongs to its open
// description, so two threads of one process exclude each other only so.
posix::UniqueFd OpenNamedSegmentGuard(DWORD& error) {
  const std::string path = NamedSegmentPrefix() + "guard";
  posix::UniqueFd fd(::shm_open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  struct stat st;
  if (!fd) {
    error = Win32ErrorFromErrno(errno);
  } else if (!NamedSegmentIsPrivate(fd.Get(), st)) {
    error = ERROR_ACCESS_DENIED;
    fd.Reset();
  }
  return fd;
}

}  // namespace

std::string EscapeObjectName(const std::string& utf8) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : utf8) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
        c == '_') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 0xF];
    }
  }
  return out;
}

std::string NamedSegmentPosixName(const char* kind, const std::u16string& name) {
  return NamedSegmentPrefix() + kind + "-" + EscapeObjectName(ToUtf8(name));
}

NamedSegment::~NamedSegment() { Release(); }

DWORD NamedSegment::Open(const char* kind, const std::u16string& name, size_t size, Mode mode, bool& created,
                         const std::function<bool(int fd)>& prepare) {
  Release();
  created = false;
  if (name.empty() || name.find(u'\\') != std::u16string::npos) return ERROR_INVALID_NAME;
  const std::string posixName = NamedSegmentPosixName(kind, name);
  if (posixName.size() > NAME_MAX) return ERROR_FILENAME_EXCED_RANGE;
  DWORD error = 0;
  posix::UniqueFd guard = OpenNamedSegmentGuard(error);
  if (!guard) return error;
  posix::ScopedFlock held(guard.Get(), kNamedSegmentGuardWait);
  if (!held.Held()) return ERROR_TIMEOUT;

  posix::UniqueFd fd(::shm_open(posixName.c_str(), O_RDWR | O_CLOEXEC, 0600));
  struct stat st;
  if (fd) {
    if (!NamedSegmentIsPrivate(fd.Get(), st)) return ERROR_ACCESS_DENIED;
    if (posix::LockByteExclusive(fd.Get(), 0)) {
      // Nobody holds it: what a process that died left behind.
      ::shm_unlink(posixName.c_str());
      fd.Reset();
    } else if (!posix::LockByteShared(fd.Get(), 0)) {
      return Win32ErrorFromErrno(errno);
    }
  } else if (errno != ENOENT) {
    return errno == EACCES ? ERROR_ACCESS_DENIED : Win32ErrorFromErrno(errno);
  }
  if (!fd) {
    if (mode == Mode::OpenOnly) return ERROR_FILE_NOT_FOUND;
    if (size == 0) return ERROR_INVALID_PARAMETER;
    fd = posix::UniqueFd(::shm_open(posixName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd) return Win32ErrorFromErrno(errno);
    if (::fchmod(fd.Get(), 0600) != 0 || ::ftruncate(fd.Get(), static_cast<off_t>(size)) != 0 ||
        (prepare && !prepare(fd.Get())) || !posix::LockByteShared(fd.Get(), 0) || ::fstat(fd.Get(), &st) != 0) {
      const DWORD e = errno == ENOSPC ? static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY) : Win32ErrorFromErrno(errno);
      ::shm_unlink(posixName.c_str());
      return e;
    }
    created = true;
  }
  fd_ = fd.Release();
  posixName_ = posixName;
  size_ = static_cast<size_t>(st.st_size);
  return 0;
}

void NamedSegment::Release() {
  if (fd_ < 0) return;
  DWORD error = 0;
  posix::UniqueFd guard = OpenNamedSegmentGuard(error);
  if (guard) {
    posix::ScopedFlock held(guard.Get(), kNamedSegmentGuardWait);
    // Taking it exclusively works only when no other open holds it: the last one removes the name.
    if (held.Held() && posix::LockByteExclusive(fd_, 0)) ::shm_unlink(posixName_.c_str());
  }
  ::close(fd_);
  fd_ = -1;
  posixName_.clear();
  size_ = 0;
}

}  // namespace plat
