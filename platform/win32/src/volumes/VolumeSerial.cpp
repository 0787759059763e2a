// Volume serial numbers from what the mount table and udev know.
#include <sys/sysmacros.h>

#include <cctype>
#include <map>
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

DWORD SerialOfMount(const posix::MountEntry& mount) {
  if (posix::IsNetworkFileSystem(mount.fsType)) return Fnv1a(mount.fsType + "|" + mount.source);
  FactsCache& cache = Cache();
  const auto key = std::make_tuple(mount.major, mount.minor, mount.source);
  {
    std::lock_guard<std::mutex> lock(cache.lock);
    auto it = cache.serials.find(key);
    if (it != cache.serials.end()) return it->second;
  }
  const posix::DeviceFacts facts = posix::FactsOfDevice(mount.major, mount.minor);
  const DWORD serial = facts.uuid.empty()
                           ? FoldDevice(::makedev(mount.major, mount.minor))
                           : VolumeSerialOfUuid(facts.uuid, facts.fsType.empty() ? mount.fsType : facts.fsType);
  std::lock_guard<std::mutex> lock(cache.lock);
  cache.serials[key] = serial;
  return serial;
}

DWORD SerialOfDevice(dev_t device) {
  const std::vector<posix::MountEntry> table = posix::ReadMountTable({});
  const posix::MountEntry* found = nullptr;
  for (const posix::MountEntry& e : table)
    if (::makedev(e.major, e.minor) == device) found = &e;
  return found ? SerialOfMount(*found) : FoldDevice(device);
}

}  // namespace plat::detail
