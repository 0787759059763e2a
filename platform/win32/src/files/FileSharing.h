#pragma once
// Internal to the platform library: Windows share modes over Linux
// open-file-description locks.
//
// Every open that takes part in sharing holds shared (read) locks on single
// bytes at fixed offsets far beyond any real data (and beyond the lock bytes
// of SQLite, which sit at 1 GiB): one byte each for "has read access", "has
// write access", "has delete access", "denies read", "denies write" and
// "denies delete". Another open conflicts when it would need a byte that
// someone holds: read access against "denies read", a share mode without
// FILE_SHARE_READ against "has read access", and so on. Whether anyone holds
// a byte is asked with F_OFD_GETLK for a write lock, which answers for every
// other open file description, in this process as in others. Shared locks
// never conflict with each other, so any number of compatible opens coexist,
// and the kernel drops them when the description is closed (also when a
// process dies).
//
// Checking and registering are two steps; a short-lived flock(LOCK_EX) on
// the file makes them one across processes and threads. On Linux flock locks
// and fcntl locks are separate, so the guard never collides with the share
// bytes. (Network file systems that emulate flock by fcntl locks would make
// it collide; the guard therefore waits a bounded time and then goes on
// without it, leaving only the narrow race it exists to close.)
//
// An open by name takes the guard only after the open, when a delete may
// already have removed the name; it then makes sure the name still holds its
// file and opens again if not.
//
// Locking needs a descriptor opened for reading; a write-only handle keeps a
// second, read-only descriptor of the same file for its locks.
#include <sys/stat.h>

#include <optional>
#include <string>

#include "posix/Fd.h"
#include "posix/FileLock.h"
#include "win32/WinTypes.h"

namespace plat::detail {

// The access an open takes part in sharing with.
enum ShareAccess : unsigned { kShareReadAccess = 1, kShareWriteAccess = 2, kShareDeleteAccess = 4 };

// Holds flock(LOCK_EX) on a descriptor for one scope (see above).
class ShareGuard {
 public:
  explicit ShareGuard(int fd);
  // Its descriptor closes right after, which ends the lock (posix::ScopedFlock::EndWithClose).
  void EndWithClose();

 private:
  posix::ScopedFlock m_lock;
};

// True when an open with the access (ShareAccess bits) and the share mode
// (FILE_SHARE_* bits) is compatible with every open of the file that
// descriptors other than fd's own description hold. fd may have any access.
bool ShareCompatible(int fd, unsigned access, DWORD shareMode);

// Takes the share bytes of an open on lockFd (opened for reading). False
// with errno set when the kernel refuses a lock.
bool RegisterShare(int lockFd, unsigned access, DWORD shareMode);

// For calls that act on a file by its name (delete, move, copy): opens the
// file briefly (read-only) and holds the guard while it lives, so that the
// check and the action that follows are one step for every opener; the file
// checked is the one the name holds once the guard is taken. Files
// that cannot be opened that way (no read permission, not a regular file,
// a symbolic link unless followLinks) are not checked.
class PathShareCheck {
 public:
  explicit PathShareCheck(const std::string& posix, bool followLinks = false);
  ~PathShareCheck();
  PathShareCheck(const PathShareCheck&) = delete;
  PathShareCheck& operator=(const PathShareCheck&) = delete;

  // Whether an open with this access and share mode would be refused now.
  // True as well when the name kept changing under the check, so that no
  // action goes ahead on a file nobody could check.
  bool Conflicts(unsigned access, DWORD shareMode) const;
  // The name held no file when the check looked; an action by name must not
  // go ahead then, since a file that appears meanwhile was never checked.
  bool Missing() const { return m_missing; }
  // The file checked, open for reading as the check opened it (O_RDONLY |
  // O_NONBLOCK, no other status flag), for an action that reads it to go on
  // without opening the name again; empty when nothing was checked. status
  // (when given) receives the descriptor's fstat. The guard ends first.
  posix::UniqueFd TakeCheckedFile(struct stat* status = nullptr);

 private:
  // Declared before the guard, so that the guard goes before the descriptor closes.
  posix::UniqueFd m_fd;
  struct stat m_status {};  // of m_fd
  bool m_unsettled = false;
  bool m_missing = false;
  std::optional<ShareGuard> m_guard;
};

}  // namespace plat::detail
