// Volume serial numbers from what the mount table and udev know.
#include <sys/sysmacros.h>

#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "win32/Volume.h"
#include "text/NarrowCase.h"
#include "volumes/VolumeInternal.h"

namespace plat::detail {

namespace {

bool IsHex(const std::string& s) {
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

DWORD FoldDevice(unsigned long long dev) { return static_cast<DWORD>(dev ^ (dev >> 32)); }

}  // namespace
}  // namespace plat::detail

DWORD plat::VolumeSerialOfUuid(std::string_view uuidText, std::string_view fsTypeText) {
  const std::string uuid = detail::LowerNarrow(std::string(uuidText));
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
  if (IsHex(digits) && digits.size() % 8 == 0) {
    DWORD folded = 0;
    for (size_t i = 0; i < digits.size(); i += 8)
      folded ^= static_cast<DWORD>(std::stoul(digits.substr(i, 8), nullptr, 16));
    if (folded) return folded;
  }
  return detail::Fnv1a(uuid);
}

namespace plat::detail {
namespace {

// udev lookups are kept by device and source for one reading of the mount
// table, so that a file's identity (which asks for the serial of its volume)
// costs no sysfs walk.
struct FactsCache {
  std::mutex lock;
  unsigned long long generation = 0;
  std::map<std::tuple<unsigned, unsigned, std::string>, MountFacts> mounts;
};
FactsCache& Cache() {
  static FactsCache cache;
  return cache;
}

}  // namespace

MountFacts FactsOfMount(const posix::MountEntry& mount, unsigned long long generation) {
  MountFacts facts;
  if (posix::IsNetworkFileSystem(mount.fsType)) {
    facts.serial = Fnv1a(mount.fsType + "|" + mount.source);
    return facts;
  }
  FactsCache& cache = Cache();
  const auto key = std::make_tuple(mount.major, mount.minor, mount.source);
  {
    std::lock_guard<std::mutex> lock(cache.lock);
    if (cache.generation != generation) {
      // A newer reading drops what the older one knew; an older one is not kept.
      if (cache.generation < generation) {
        cache.mounts.clear();
        cache.generation = generation;
      }
    } else if (auto it = cache.mounts.find(key); it != cache.mounts.end()) {
      return it->second;
    }
  }
  facts.device = posix::FactsOfDevice(mount.major, mount.minor);
  facts.serial = facts.device.uuid.empty()
                     ? FoldDevice(::makedev(mount.major, mount.minor))
                     : VolumeSerialOfUuid(facts.device.uuid,
                                          facts.device.fsType.empty() ? mount.fsType : facts.device.fsType);
  std::lock_guard<std::mutex> lock(cache.lock);
  if (cache.generation == generation) cache.mounts[key] = facts;
  return facts;
}

DWORD SerialOfDevice(dev_t device) {
  const std::shared_ptr<const posix::MountTableReading> table = posix::KernelMountTable();
  const posix::MountEntry* found = nullptr;
  for (const posix::MountEntry& e : table->entries)
    if (::makedev(e.major, e.minor) == device) found = &e;
  return found ? FactsOfMount(*found, table->generation).serial : FoldDevice(device);
}

}  // namespace plat::detail
