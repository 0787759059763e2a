/*
 * Finds the mount a path or device number belongs to and derives a 32-bit Windows volume serial
 * for it. The mount table is read through libmount into plain entries in table order, and later
 * entries win wherever two match equally well. For a local mount the serial comes from the UUID
 * udev reports, or from the device number when there is none; a network mount is hashed from its
 * type and source without asking udev. The serial cache is the shared state, guarded by its own
 * lock.
 */
#include <libmount.h>
#include <libudev.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "win32/Volume.h"
#include "volumes/VolumeInternal.h"

namespace plat::detail {

namespace {

const char* Or(const char* s) { return s ? s : ""; }

// Whether `path` lies at or below the folder `target`.
bool Below(const std::string& path, const std::string& target) {
  if (target == "/") return true;
  // The character after the prefix must end a path component: "/mnt/data2" starts with "/mnt/data"
  // but has '2' there, so it is not below it.
  return path.compare(0, target.size(), target) == 0 && (path.size() == target.size() || path[target.size()] == '/');
}

bool IsHex(const std::string& s) {
  // An empty string must fail, since the callers go on to std::stoul, which throws when it finds
  // no digits.
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

DWORD Fnv1a(const std::string& text) {
  DWORD h = 2166136261u;
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

// XORs the upper half into the lower, so a number that fits in 32 bits stays as it is: device 8:1
// gives 0x801.
DWORD FoldDevice(unsigned long long dev) { return static_cast<DWORD>(dev ^ (dev >> 32)); }

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace
}  // namespace plat::detail

DWORD plat::VolumeSerialOfUuid(std::string_view uuidText, std::string_view fsTypeText) {
  // Hex parsing ignores case but the final hash does not, so lowering first gives both spellings
  // of a UUID the same serial.
  const std::string uuid = detail::Lower(std::string(uuidText));
  const std::string fsType(fsTypeText);
  using detail::IsHex;
  // FAT and exFAT: XXXX-XXXX is the serial itself.
  if (uuid.size() == 9 && uuid[4] == '-' && IsHex(uuid.substr(0, 4)) && IsHex(uuid.substr(5)))
    return static_cast<DWORD>(std::stoul(uuid.substr(0, 4) + uuid.substr(5), nullptr, 16));
  std::string digits;
  for (char c : uuid)
    if (c != '-') digits += c;
  // NTFS: a 64-bit serial of which Windows shows the low half.
  if (digits.size() == 16 && IsHex(digits) && (fsType == "ntfs" || fsType == "ntfs3" || fsType == "fuseblk"))
    return static_cast<DWORD>(std::stoul(digits.substr(8), nullptr, 16));
  // Other hex UUIDs are XORed together in words of eight digits: a usual UUID of 32 digits makes
  // four words. IsHex also keeps out the empty string, whose length would pass the modulo test.
  if (IsHex(digits) && digits.size() % 8 == 0) {
    DWORD folded = 0;
    for (size_t i = 0; i < digits.size(); i += 8) folded ^= static_cast<DWORD>(std::stoul(digits.substr(i, 8), nullptr, 16));
    // Words that cancel out, such as two equal halves, would give 0; those go on to the hash
    // below.
    if (folded) return folded;
  }
  return detail::Fnv1a(uuid);
}

namespace plat::detail {
namespace {

// udev lookups are cached by device and source, so that a file's identity
// (which asks for the serial of its volume) costs no sysfs walk.
struct FactsCache {
  std::mutex lock;
  std::map<std::tuple<unsigned, unsigned, std::string>, DWORD> serials;
};
FactsCache& Cache() {
  static FactsCache cache;
  return cache;
}

}  // namespace

// Returns the entries in table order, which MountOfPath relies on to let later mounts win. An
// empty file name means the kernel's own table; a failure to allocate or parse gives an empty
// list.
std::vector<MountEntry> ReadMountTable(const std::string& file) {
  std::vector<MountEntry> out;
  std::unique_ptr<libmnt_table, void (*)(libmnt_table*)> table(mnt_new_table(), mnt_unref_table);
  if (!table) return out;
  const char* name = file.empty() ? "/proc/self/mountinfo" : file.c_str();
  if (mnt_table_parse_file(table.get(), name) != 0) return out;
  libmnt_iter* iter = mnt_new_iter(MNT_ITER_FORWARD);
  if (!iter) return out;
  libmnt_fs* fs = nullptr;
  while (mnt_table_next_fs(table.get(), iter, &fs) == 0) {
    MountEntry e;
    e.target = Or(mnt_fs_get_target(fs));
    // Below expects a '/' right after the target, so "/mnt/" would not match "/mnt/a". The root
    // "/" is left whole.
    if (e.target.size() > 1 && e.target.back() == '/') e.target.pop_back();
    e.source = Or(mnt_fs_get_source(fs));
    e.fsType = Or(mnt_fs_get_fstype(fs));
    e.options = Or(mnt_fs_get_vfs_options(fs));
    const dev_t dev = mnt_fs_get_devno(fs);
    e.major = ::major(dev);
    e.minor = ::minor(dev);
    // libmount answers 0 when the option is present.
    e.readOnly = mnt_fs_get_option(fs, "ro", nullptr, nullptr) == 0;
    out.push_back(std::move(e));
  }
  mnt_free_iter(iter);
  return out;
}

// Compares whole type names, so "fuse.sshfs" counts as network while "fuseblk" does not.
bool IsNetworkFileSystem(const std::string& fsType) {
  static const char* const kinds[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p", "ceph",
                                      "glusterfs", "davfs", "fuse.sshfs", "fuse.davfs2", "fuse.rclone", "fuse.s3fs"};
  for (const char* k : kinds)
    if (fsType == k) return true;
  return false;
}

std::optional<MountEntry> MountOfPath(const std::string& posix) {
  const std::string path = posix.empty() ? "/" : posix;
  const std::vector<MountEntry> table = ReadMountTable({});
  // The last mount of the longest target wins: later mounts cover earlier ones.
  const MountEntry* byName = nullptr;
  for (const MountEntry& e : table)
    if (Below(path, e.target) && (!byName || e.target.size() >= byName->target.size())) byName = &e;
  // Decided before the stat below, which could block on a server that does not answer.
  if (byName && IsNetworkFileSystem(byName->fsType)) return *byName;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 &&
      (!byName || ::makedev(byName->major, byName->minor) != st.st_dev)) {
    // stat follows symbolic links, so the path may really lie on another mount than its name
    // suggests. The last entry with the device stat reports is taken then; if no entry has it, the
    // match by name stands.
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
  struct udev* udev = udev_new();
  if (!udev) return facts;
  struct udev_device* dev = udev_device_new_from_devnum(udev, 'b', ::makedev(major, minor));
  if (dev) {
    // The strings belong to the udev device, so they are copied out before it is released.
    facts.uuid = Or(udev_device_get_property_value(dev, "ID_FS_UUID"));
    facts.label = Or(udev_device_get_property_value(dev, "ID_FS_LABEL"));
    facts.fsType = Or(udev_device_get_property_value(dev, "ID_FS_TYPE"));
    facts.cdrom = std::strcmp(Or(udev_device_get_property_value(dev, "ID_CDROM")), "1") == 0;
    // The removable flag belongs to the disk, the volume is its partition.
    struct udev_device* disk = udev_device_get_parent_with_subsystem_devtype(dev, "block", "disk");
    // A file system on an unpartitioned disk has no parent disk, so its own flag is read. The
    // parent is borrowed from dev and must not be released separately.
    const char* removable = udev_device_get_sysattr_value(disk ? disk : dev, "removable");
    facts.removable = removable && std::strcmp(removable, "1") == 0;
    udev_device_unref(dev);
  }
  udev_unref(udev);
  return facts;
}

DWORD SerialOfMount(const MountEntry& mount) {
  if (IsNetworkFileSystem(mount.fsType)) return Fnv1a(mount.fsType + "|" + mount.source);
  FactsCache& cache = Cache();
  const auto key = std::make_tuple(mount.major, mount.minor, mount.source);
  {
    std::lock_guard<std::mutex> lock(cache.lock);
    auto it = cache.serials.find(key);
    if (it != cache.serials.end()) return it->second;
  }
  // Runs without the lock, so a slow udev lookup does not hold up other threads. Two threads may
  // both look up the same mount; the later one just stores its result over the first.
  const DeviceFacts facts = FactsOfDevice(mount.major, mount.minor);
  const DWORD serial = facts.uuid.empty()
                           ? FoldDevice(::makedev(mount.major, mount.minor))
                           : VolumeSerialOfUuid(facts.uuid, facts.fsType.empty() ? mount.fsType : facts.fsType);
  std::lock_guard<std::mutex> lock(cache.lock);
  cache.serials[key] = serial;
  return serial;
}

// Bind mounts can list one device several times, and the last entry is used. A device in no entry
// still gets a serial, folded from its number.
DWORD SerialOfDevice(dev_t device) {
  const std::vector<MountEntry> table = ReadMountTable({});
  const MountEntry* found = nullptr;
  for (const MountEntry& e : table)
    if (::makedev(e.major, e.minor) == device) found = &e;
  return found ? SerialOfMount(*found) : FoldDevice(device);
}

}  // namespace plat::detail
