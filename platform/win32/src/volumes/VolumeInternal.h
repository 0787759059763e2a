#pragma once
// Volume serial numbers, for the volume functions and the file identities.
// Internal to the platform layer.
#include <sys/types.h>

#include "posix/MountTable.h"
#include "win32/WinTypes.h"

namespace plat::detail {

// The 32-bit serial number of a mounted volume: the FAT or exFAT serial
// where the UUID is one, the low half of an NTFS serial, else a value folded
// from the UUID; a network share is known by its source; otherwise the
// device number folded to 32 bits.
DWORD SerialOfMount(const posix::MountEntry& mount);
// The same for the volume of a device number (as stat gives it).
DWORD SerialOfDevice(dev_t device);

}  // namespace plat::detail
