#include "posix/MountTable.h"

#include <libmount.h>
#include <libudev.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace posix {

namespace {

const char* OrEmpty(const char* s) { return s ? s : ""; }

// Whether `path` lies at or below the folder `target`.
bool IsAtOrBelow(const std::string& path, const std::string& target) {
  if (target == "/") return true;
  return path.compare(0, target.size(), target) == 0 && (path.size() == target.size() || path[target.size()] == '/');
}

}  // namespace

std::vector<MountEntry> ReadMountTable(const std::string& file) {
  std::vector<MountEntry> out;
  std::unique_ptr<libmnt_table, void (*)(libmnt_table*)> table(mnt_new_table(), mnt_unref_table);
  if (!table) return out;
  const char* name = file.empty() ? "/proc/self/mountinfo" : file.c_str();
  if (mnt_table_parse_file(table.get(), name) != 0) return out;
  std::unique_ptr<libmnt_iter, void (*)(libmnt_iter*)> iter(mnt_new_iter(MNT_ITER_FORWARD), mnt_free_iter);
  if (!iter) return out;
  libmnt_fs* fs = nullptr;
  while (mnt_table_next_fs(table.get(), iter.get(), &fs) == 0) {
    MountEntry e;
    e.target = OrEmpty(mnt_fs_get_target(fs));
    if (e.target.size() > 1 && e.target.back() == '/') e.target.pop_back();
    e.source = OrEmpty(mnt_fs_get_source(fs));
    e.fsType = OrEmpty(mnt_fs_get_fstype(fs));
    e.options = OrEmpty(mnt_fs_get_vfs_options(fs));
    const dev_t dev = mnt_fs_get_devno(fs);
    e.major = ::major(dev);
    e.minor = ::minor(dev);
    e.readOnly = mnt_fs_get_option(fs, "ro", nullptr, nullptr) == 0;
    out.push_back(std::move(e));
  }
  return out;
}

bool IsNetworkFileSystem(const std::string& fsType) {
  static const char* const kinds[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p", "ceph",
                                      "glusterfs", "davfs", "fuse.sshfs", "fuse.davfs2", "fuse.rclone", "fuse.s3fs"};
  for (const char* k : kinds)
    if (fsType == k) return true;
  return false;
}

std::optional<MountEntry> MountOfPath(const std::string& posixPath) {
  const std::string path = posixPath.empty() ? "/" : posixPath;
  const std::vector<MountEntry> table = ReadMountTable({});
  // The last mount of the longest target wins: later mounts cover earlier ones.
  const MountEntry* byName = nullptr;
  for (const MountEntry& e : table)
    if (IsAtOrBelow(path, e.target) && (!byName || e.target.size() >= byName->target.size())) byName = &e;
  if (byName && IsNetworkFileSystem(byName->fsType)) return *byName;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 &&
      (!byName || ::makedev(byName->major, byName->minor) != st.st_dev)) {
    const MountEntry* byDevice = nullptr;
    for (const MountEntry& e : table)
      if (::makedev(e.major, e.minor) == st.st_dev) byDevice = &e;
    if (byDevice) return *byDevice;
  }
  if (byName) return *byName;
  return std::nullopt;
}

DeviceFacts FactsOfDevice(unsigned major, unsigned minor) {
  DeviceFacts facts;
  if (major == 0) return facts;  // no block device behind it (tmpfs, network, overlay)
  // libudev sets up hidden process-wide state (its hash key) on first use
  // without a lock, so its callers take turns.
  static std::mutex udevTurns;
  const std::lock_guard<std::mutex> turn(udevTurns);
  std::unique_ptr<struct udev, struct udev* (*)(struct udev*)> udev(udev_new(), udev_unref);
  if (!udev) return facts;
  std::unique_ptr<struct udev_device, struct udev_device* (*)(struct udev_device*)> dev(
      udev_device_new_from_devnum(udev.get(), 'b', ::makedev(major, minor)), udev_device_unref);
  if (!dev) return facts;
  facts.uuid = OrEmpty(udev_device_get_property_value(dev.get(), "ID_FS_UUID"));
  facts.label = OrEmpty(udev_device_get_property_value(dev.get(), "ID_FS_LABEL"));
  facts.fsType = OrEmpty(udev_device_get_property_value(dev.get(), "ID_FS_TYPE"));
  facts.cdrom = std::strcmp(OrEmpty(udev_device_get_property_value(dev.get(), "ID_CDROM")), "1") == 0;
  // The removable flag belongs to the disk, the volume is its partition
  // (the parent is owned by the device).
  struct udev_device* disk = udev_device_get_parent_with_subsystem_devtype(dev.get(), "block", "disk");
  const char* removable = udev_device_get_sysattr_value(disk ? disk : dev.get(), "removable");
  facts.removable = removable && std::strcmp(removable, "1") == 0;
  return facts;
}

}  // namespace posix
