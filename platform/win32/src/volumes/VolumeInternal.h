#pragma once
// The mount table and the devices behind it, for the volume functions and
// the device monitor. Internal to the platform layer.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "win32/WinTypes.h"

namespace plat::detail {

struct MountEntry {
  std::string target;   // the mount point, POSIX, no trailing slash ("/" for the root)
  std::string source;   // /dev/sdb1, server:/export, //nas/photos, tmpfs, ...
  std::string fsType;   // ext4, vfat, nfs4, fuse.sshfs, ...
  std::string options;  // the per-mount options (rw, ro, noatime, ...)
  unsigned major = 0;
  unsigned minor = 0;
  bool readOnly = false;
};

// The entries of a table in mountinfo form, in the table's order; empty
// when it cannot be read. An empty file name reads the kernel's table.
std::vector<MountEntry> ReadMountTable(const std::string& file);

// The mount that holds a POSIX path. Found from the names first, so that a
// path on a network mount is never touched; for a local mount the device of
// the path decides where names and devices disagree (a symbolic link into
// another mount).
std::optional<MountEntry> MountOfPath(const std::string& posix);

// The file system types whose data lives on another machine.
bool IsNetworkFileSystem(const std::string& fsType);

// What udev knows of the block device behind a mount.
struct DeviceFacts {
  std::string uuid;
  std::string label;
  std::string fsType;
  bool removable = false;
  bool cdrom = false;
};
DeviceFacts FactsOfDevice(unsigned major, unsigned minor);

// The 32-bit serial number of a mounted volume: the FAT or exFAT serial
// where the UUID is one, the low half of an NTFS serial, else a value folded
// from the UUID; a network share is known by its source; otherwise the
// device number folded to 32 bits.
DWORD SerialOfMount(const MountEntry& mount);
// The same for the volume of a device number (as stat gives it).
DWORD SerialOfDevice(dev_t device);

}  // namespace plat::detail
