#pragma once
// The file system's compression flag (FS_COMPR_FL) as the kernel reports it,
// read beside the layer that sets it: ext4 and btrfs keep it, tmpfs refuses it.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace testsupport {

// The flag of the file at the POSIX path; nullopt when its file system has no flags.
inline std::optional<bool> CompressionFlag(const std::string& posix) {
  const int fd = ::open(posix.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  int flags = 0;
  const bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  ::close(fd);
  if (!ok) return std::nullopt;
  return (flags & FS_COMPR_FL) != 0;
}

// Whether the file system of the POSIX folder keeps the flag, probed on a file of its own.
inline bool KeepsCompressionFlag(const std::string& folder) {
  const std::string probe = folder + "/compression-flag-probe";
  const int fd = ::open(probe.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  int flags = 0;
  bool kept = false;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    flags |= FS_COMPR_FL;
    kept = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
           (flags & FS_COMPR_FL) != 0;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return kept;
}

}  // namespace testsupport
