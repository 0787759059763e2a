#pragma once
// Locks on files: open-file-description byte locks (F_OFD_*), which belong
// to the open file description rather than to the process, so that two opens
// in one process see each other's locks; and an exclusive flock held for a
// scope with a bounded wait.
//
// Error rule: calls that can fail return false and leave the reason in errno.
#include <sys/types.h>

#include <chrono>

namespace posix {

// Whether another open file description holds a lock on the byte at offset,
// or on any of the length bytes from there (asked as for a write lock, which
// any lock conflicts with). A file system that cannot tell answers no.
bool ByteLockedElsewhere(int fd, off_t offset, off_t length = 1);

// Takes a shared (read) lock on the byte at offset (and the length bytes
// from there) for fd's description, without waiting. fd must be open for
// reading.
bool LockByteShared(int fd, off_t offset, off_t length = 1);

// Takes an exclusive (write) lock on the byte at offset for fd's
// description, without waiting; a shared one of the same description is
// turned into it. fd must be open for writing.
bool LockByteExclusive(int fd, off_t offset);
// Lets go of fd's description's lock on the byte at offset.
bool UnlockByte(int fd, off_t offset);

// Holds flock(LOCK_EX) on a descriptor for one scope. It waits at most the
// time given (pausing between tries) and then goes on without the lock;
// Held() tells which.
class ScopedFlock {
 public:
  ScopedFlock(int fd, std::chrono::steady_clock::duration wait);
  ~ScopedFlock();
  ScopedFlock(const ScopedFlock&) = delete;
  ScopedFlock& operator=(const ScopedFlock&) = delete;

  bool Held() const { return m_held; }
  // The descriptor is closed right after the scope, and no other descriptor
  // shares its open file description: the close lets go of the lock, and the
  // scope makes no call of its own for it.
  void EndWithClose() { m_held = false; }

 private:
  int m_fd;
  bool m_held = false;
};

}  // namespace posix
