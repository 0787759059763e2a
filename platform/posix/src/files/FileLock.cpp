/*
 * Wraps two kinds of advisory lock: byte-range locks tied to an open file description, and a
 * whole-file flock held for a scope. The byte calls try once and return at once, while ScopedFlock
 * retries until its wait runs out.
 */
#include "posix/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <thread>

namespace posix {
namespace {

struct flock OneByte(short type, off_t offset, off_t length = 1) {
  struct flock l = {};
  l.l_type = type;
  l.l_whence = SEEK_SET;
  l.l_start = offset;
  l.l_len = length;
  return l;
}

}  // namespace

bool ByteLockedElsewhere(int fd, off_t offset, off_t length) {
  struct flock l = OneByte(F_WRLCK, offset, length);
  // The kernel overwrites l with a conflicting lock, or sets its type to F_UNLCK when there is
  // none; a failed query also gives false.
  if (::fcntl(fd, F_OFD_GETLK, &l) != 0) return false;
  return l.l_type != F_UNLCK;
}

bool LockByteShared(int fd, off_t offset, off_t length) {
  struct flock l = OneByte(F_RDLCK, offset, length);
  return ::fcntl(fd, F_OFD_SETLK, &l) == 0;
}

bool LockByteExclusive(int fd, off_t offset) {
  struct flock l = OneByte(F_WRLCK, offset);
  return ::fcntl(fd, F_OFD_SETLK, &l) == 0;
}

bool UnlockByte(int fd, off_t offset) {
  struct flock l = OneByte(F_UNLCK, offset);
  return ::fcntl(fd, F_OFD_SETLK, &l) == 0;
}

ScopedFlock::ScopedFlock(int fd, std::chrono::steady_clock::duration wait) : m_fd(fd) {
  if (fd < 0) return;
  // The clock is read only once the lock is found taken, which it seldom is.
  std::optional<std::chrono::steady_clock::time_point> deadline;
  auto pause = std::chrono::microseconds(20);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      m_held = true;
      return;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return;
    const auto now = std::chrono::steady_clock::now();
    if (!deadline) deadline = now + wait;
    // A zero wait ends here after one attempt. Otherwise the pauses double, 20, 40, 80
    // microseconds and so on, capped at 2000.
    if (now >= *deadline) return;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(2000));
  }
}

ScopedFlock::~ScopedFlock() {
  if (m_held) ::flock(m_fd, LOCK_UN);
}

}  // namespace posix
