#include "posix/MountTable.h"

#include <fcntl.h>
#include <libmount.h>
#include <libudev.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <mutex>

#include "posix/Fd.h"

namespace posix {

namespace {

const char* OrEmpty(const char* s) { return s ? s : ""; }

// libudev sets up hidden process-wide state (its hash key) on first use
// without a lock, so its callers take turns.
std::mutex g_udevTurns;

// What tells that the last reading of the kernel's table may no longer hold:
// the table's own file, which the kernel marks (POLLPRI) at every change of
// the namespace's mounts, and udev's announcements of block devices (a label
// written, a medium changed in its drive).
struct TableWatch {
  UniqueFd table;
  std::unique_ptr<struct udev, struct udev* (*)(struct udev*)> udev{nullptr, udev_unref};
  std::unique_ptr<struct udev_monitor, struct udev_monitor* (*)(struct udev_monitor*)> devices{nullptr,
                                                                                              udev_monitor_unref};

  // Opened before the first reading, so that a change during it is heard.
  void Open() {
    table.Reset(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
    const std::lock_guard<std::mutex> turn(g_udevTurns);
    udev.reset(udev_new());
    if (!udev) return;
    devices.reset(udev_monitor_new_from_netlink(udev.get(), "udev"));
    if (devices && (udev_monitor_filter_add_match_subsystem_devtype(devices.get(), "block", nullptr) < 0 ||
                    udev_monitor_enable_receiving(devices.get()) < 0))
      devices.reset();
  }

  // Whether anything changed since the last asking (which it consumes).
  // Without the table's file nothing can be trusted; without udev's
  // announcements, devices are taken to keep what udev knew of them.
  bool Changed() {
    if (!table) return true;
    pollfd fds[2] = {{table.Get(), POLLPRI, 0}, {devices ? udev_monitor_get_fd(devices.get()) : -1, POLLIN, 0}};
    if (RetryAfterSignal([&] { return ::poll(fds, 2, 0); }) < 0) return true;
    bool changed = (fds[0].revents & (POLLPRI | POLLERR | POLLNVAL)) != 0;
    if (fds[1].revents) {
      changed = true;
      char discard[8192];
      while (RetryAfterSignal([&] { return ::recv(fds[1].fd, discard, sizeof(discard), MSG_DONTWAIT); }) > 0) {
      }
    }
    return changed;
  }
};

struct KernelTable {
  std::mutex lock;
  TableWatch watch;
  // The process that opened the watch: a child forked without a new program
  // would share its descriptors, and with them the marks it takes.
  pid_t opener = 0;
  std::shared_ptr<const MountTableReading> last;
  unsigned long long readings = 0;
};

KernelTable& Kernel() {
  static KernelTable* kernel = new KernelTable;  // asked until the process ends
  return *kernel;
}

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

std::shared_ptr<const MountTableReading> KernelMountTable() {
  KernelTable& kernel = Kernel();
  const std::lock_guard<std::mutex> lock(kernel.lock);
  if (kernel.opener != ::getpid()) {
    kernel.watch = TableWatch();
    kernel.watch.Open();
    kernel.opener = ::getpid();
    kernel.last.reset();
  }
  // The change is taken before the reading, so one during it is heard next time.
  if (kernel.watch.Changed() || !kernel.last) {
    auto reading = std::make_shared<MountTableReading>();
    reading->entries = ReadMountTable({});
    reading->generation = ++kernel.readings;
    kernel.last = std::move(reading);
  }
  return kernel.last;
}

void ForgetKernelMountTable() {
  KernelTable& kernel = Kernel();
  const std::lock_guard<std::mutex> lock(kernel.lock);
  kernel.last.reset();
}

std::optional<MountEntry> MountOfPath(const std::string& posixPath) {
  return MountOfPath(KernelMountTable()->entries, posixPath);
}

std::optional<MountEntry> MountOfPath(const std::vector<MountEntry>& table, const std::string& posixPath) {
  const std::string path = posixPath.empty() ? "/" : posixPath;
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
  const std::lock_guard<std::mutex> turn(g_udevTurns);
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
