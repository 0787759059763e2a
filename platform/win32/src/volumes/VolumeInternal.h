#pragma once
// Volume serial numbers, for the volume functions and the file identities.
// Internal to the platform layer.
#include <sys/types.h>

#include "posix/MountTable.h"
#include "win32/WinTypes.h"

namespace plat::detail {

// What udev knows of the device behind a mount (nothing for a network
// share) and the mount's 32-bit serial number: the FAT or exFAT serial where
// the UUID is one, the low half of an NTFS serial, else a value folded from
// the UUID; a network share is known by its source; otherwise the device
// number folded to 32 bits. Asked of udev once per mount in each reading of
// the kernel's table (the generation of posix::KernelMountTable), so a
// medium unmounted, replaced or relabelled is asked again.
struct MountFacts {
  posix::DeviceFacts device;
  DWORD serial = 0;
};
MountFacts FactsOfMount(const posix::MountEntry& mount, unsigned long long generation);
// The serial number of the volume of a device number (as stat gives it).
DWORD SerialOfDevice(dev_t device);

}  // namespace plat::detail
