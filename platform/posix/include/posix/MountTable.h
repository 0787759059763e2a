#pragma once
// The mount table and the block devices behind its mounts: the kernel's
// table (or a file in its form) through libmount, the devices through udev.
// Paths are POSIX and UTF-8; nothing here throws or sets errno for callers.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace posix {

struct MountEntry {
  std::string target;   // the mount point, no trailing slash ("/" for the root)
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

// The kernel's table as last read, shared and never changed once given out.
// It is read again only after the kernel marked a change of the table (a
// mount, an unmount, a remount or a move in this process's namespace) or
// udev reported a change of a block device since the last reading; asking
// costs one poll of both. The generation counts the readings, so what is
// known of the mounts of one reading is known to hold while it stays.
struct MountTableReading {
  std::vector<MountEntry> entries;
  unsigned long long generation = 0;
};
std::shared_ptr<const MountTableReading> KernelMountTable();
// The next KernelMountTable reads the table again, changed or not.
void ForgetKernelMountTable();

// The mount that holds a path. Found from the names first, so that a path
// on a network mount is never touched; for a local mount the device of the
// path decides where names and devices disagree (a symbolic link into
// another mount). The first form looks in the kernel's table.
std::optional<MountEntry> MountOfPath(const std::string& path);
std::optional<MountEntry> MountOfPath(const std::vector<MountEntry>& table, const std::string& path);

// The file system types whose data lives on another machine.
bool IsNetworkFileSystem(const std::string& fsType);

// What udev knows of the block device behind a mount; all empty and false
// for a mount without one (major 0: tmpfs, network, overlay).
struct DeviceFacts {
  std::string uuid;
  std::string label;
  std::string fsType;
  bool removable = false;
  bool cdrom = false;
};
DeviceFacts FactsOfDevice(unsigned major, unsigned minor);

}  // namespace posix
