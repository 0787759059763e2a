#pragma once
// Real ways to make file operations fail for one scope, and a second file
// system to move files across.
#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

namespace testsupport {

// Writes past a file size are refused as on a full disk (SIGXFSZ is
// ignored meanwhile). The limit is the process's: keep the scope short.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    if (::getrlimit(RLIMIT_FSIZE, &m_old) != 0) return;
    m_oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = m_old;
    small.rlim_cur = bytes;
    m_ok = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~ScopedFileSizeLimit() {
    if (m_ok) ::setrlimit(RLIMIT_FSIZE, &m_old);
    if (m_oldHandler != SIG_ERR) ::signal(SIGXFSZ, m_oldHandler);
  }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
  bool ok() const { return m_ok; }

 private:
  struct rlimit m_old {};
  sighandler_t m_oldHandler = SIG_ERR;
  bool m_ok = false;
};

// Holds the calling thread to the permission bits as any user is held: root's
// power to pass them by (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER)
// leaves the thread's effective set and comes back afterwards. So a folder
// of mode 0555 keeps its entries even in a test that runs as root.
class ScopedPermissionChecks {
 public:
  ScopedPermissionChecks() {
    if (::syscall(SYS_capget, &m_header, m_saved) != 0) return;
    __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
      lowered[cap / 32].effective &= ~(1u << (cap % 32));
    m_lowered = ::syscall(SYS_capset, &m_header, lowered) == 0;
  }
  ~ScopedPermissionChecks() {
    if (m_lowered) ::syscall(SYS_capset, &m_header, m_saved);
  }
  ScopedPermissionChecks(const ScopedPermissionChecks&) = delete;
  ScopedPermissionChecks& operator=(const ScopedPermissionChecks&) = delete;

 private:
  __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct m_saved[2] = {};
  bool m_lowered = false;
};

// /dev/shm when it is a writable file system other than the one of here.
inline std::optional<std::filesystem::path> OtherFileSystem(const std::filesystem::path& here) {
  struct stat a, b;
  if (::stat("/dev/shm", &a) != 0 || ::stat(here.c_str(), &b) != 0 || a.st_dev == b.st_dev ||
      ::access("/dev/shm", W_OK) != 0)
    return std::nullopt;
  return std::filesystem::path("/dev/shm");
}

}  // namespace testsupport
