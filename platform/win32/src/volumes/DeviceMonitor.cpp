// Device arrival and removal as WM_DEVICECHANGE reports them, from the
// mount table's changes (posix/DeviceEvents.h).
#include <optional>
#include <string>

#include "posix/DeviceEvents.h"
#include "win32/Paths.h"
#include "win32/Volume.h"

namespace {

// The drive letters whose folder is this mount point.
DWORD UnitMaskOf(const std::string& target) {
  DWORD mask = 0;
  for (const plat::DriveMapping& m : plat::DriveTable()) {
    if (m.windows.size() != 2 || m.windows[1] != u':') continue;
    // Folds lower case to upper: 'd' (100) becomes 'D' (68). Characters outside A to Z are dropped
    // by the next check.
    const char16_t letter = m.windows[0] >= u'a' ? static_cast<char16_t>(m.windows[0] - 32) : m.windows[0];
    if (letter < u'A' || letter > u'Z') continue;
    // An empty folder stands for the root, so it has to be spelled "/" to match the target
    // exactly.
    const std::string folder = m.posix.empty() ? "/" : m.posix;
    // Bit 0 is A, so D sets 1 << 3 = 8. Letters sharing one folder add up in the mask.
    if (folder == target) mask |= 1u << (letter - u'A');
  }
  return mask;
}

UINT EventOf(posix::MountChange change) {
  switch (change) {
    case posix::MountChange::kArrived: return DBT_DEVICEARRIVAL;
    case posix::MountChange::kRemoved: return DBT_DEVICEREMOVECOMPLETE;
    case posix::MountChange::kChanged: break;
  }
  return DBT_DEVNODES_CHANGED;
}

}  // namespace

struct plat::DeviceChangeMonitor::Impl {
  Callback callback;
  std::optional<posix::MountMonitor> monitor;  // goes first, so no change arrives after the callback

  void Send(posix::MountChange change, const std::string& target) {
    DEV_BROADCAST_VOLUME volume{};
    volume.dbcv_size = sizeof(volume);
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    volume.dbcv_unitmask = target.empty() ? 0 : UnitMaskOf(target);
    try {
      // The header points into a local variable, so the callback must copy what it wants to keep.
      // Without a matching drive letter it gets null.
      callback(EventOf(change), volume.dbcv_unitmask ? reinterpret_cast<const DEV_BROADCAST_HDR*>(&volume) : nullptr);
    } catch (...) {
    }
  }
};

plat::DeviceChangeMonitor::DeviceChangeMonitor(Callback callback) : impl_(std::make_unique<Impl>()) {
  // Set before the monitor exists, since a change may call Send as soon as it does.
  impl_->callback = std::move(callback);
  impl_->monitor.emplace(MountTableFile(), [impl = impl_.get()](posix::MountChange change, const std::string& target) {
    impl->Send(change, target);
  });
}

// Defaulted here, where Impl is a complete type that can be destroyed.
plat::DeviceChangeMonitor::~DeviceChangeMonitor() = default;

bool plat::DeviceChangeMonitor::Running() const { return impl_->monitor->Running(); }
