// Device arrival and removal from the mount table: libmount's monitor for
// the kernel's table, inotify for a table file that a test writes. Each
// change re-reads the table and compares it with the last one read.
#include <libmount.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <climits>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "win32/Paths.h"
#include "win32/Volume.h"
#include "volumes/VolumeInternal.h"

namespace {

std::mutex g_tableLock;
std::string g_tableFile;

using plat::detail::MountEntry;

// The drive letters whose folder is this mount point.
DWORD UnitMaskOf(const std::string& target) {
  DWORD mask = 0;
  for (const plat::DriveMapping& m : plat::DriveTable()) {
    if (m.windows.size() != 2 || m.windows[1] != u':') continue;
    const char16_t letter = m.windows[0] >= u'a' ? static_cast<char16_t>(m.windows[0] - 32) : m.windows[0];
    if (letter < u'A' || letter > u'Z') continue;
    const std::string folder = m.posix.empty() ? "/" : m.posix;
    if (folder == target) mask |= 1u << (letter - u'A');
  }
  return mask;
}

}  // namespace

void plat::SetMountTableFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_tableLock);
  g_tableFile = path;
}

std::string plat::MountTableFile() {
  std::lock_guard<std::mutex> lock(g_tableLock);
  return g_tableFile;
}

struct plat::DeviceChangeMonitor::Impl {
  Callback callback;
  std::string file;  // empty: the kernel's table
  int stopFd = -1;
  int watchFd = -1;  // libmount's monitor descriptor, or the inotify instance
  libmnt_monitor* monitor = nullptr;
  std::string fileName;  // the table's name in its folder (inotify case)
  std::map<std::string, MountEntry> last;
  std::thread thread;
  bool running = false;

  static std::map<std::string, MountEntry> ByTarget(const std::vector<MountEntry>& table) {
    std::map<std::string, MountEntry> out;
    for (const MountEntry& e : table) out[e.target] = e;  // the last mount on a target covers the others
    return out;
  }

  void Send(UINT type, const std::string& target) {
    DEV_BROADCAST_VOLUME volume{};
    volume.dbcv_size = sizeof(volume);
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    volume.dbcv_unitmask = target.empty() ? 0 : UnitMaskOf(target);
    try {
      callback(type, volume.dbcv_unitmask ? reinterpret_cast<const DEV_BROADCAST_HDR*>(&volume) : nullptr);
    } catch (...) {
    }
  }

  void Compare() {
    std::map<std::string, MountEntry> now = ByTarget(plat::detail::ReadMountTable(file));
    std::vector<std::string> gone, come;
    bool changed = false;
    for (const auto& [target, e] : last) {
      auto it = now.find(target);
      if (it == now.end()) {
        gone.push_back(target);
      } else if (it->second.source != e.source || it->second.major != e.major || it->second.minor != e.minor) {
        gone.push_back(target);
        come.push_back(target);
      } else if (it->second.options != e.options || it->second.fsType != e.fsType) {
        changed = true;
      }
    }
    for (const auto& [target, e] : now)
      if (!last.count(target)) come.push_back(target);
    last = std::move(now);
    for (const std::string& t : gone) Send(DBT_DEVICEREMOVECOMPLETE, t);
    for (const std::string& t : come) Send(DBT_DEVICEARRIVAL, t);
    if (changed) Send(DBT_DEVNODES_CHANGED, {});
  }

  bool Open() {
    stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd < 0) return false;
    if (file.empty()) {
      monitor = mnt_new_monitor();
      if (!monitor || mnt_monitor_enable_kernel(monitor, 1) != 0) return false;
      watchFd = mnt_monitor_get_fd(monitor);
      return watchFd >= 0;
    }
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : file.substr(0, slash));
    fileName = slash == std::string::npos ? file : file.substr(slash + 1);
    watchFd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watchFd < 0) return false;
    return ::inotify_add_watch(watchFd, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE) >= 0;
  }

  // True when the change concerns the table (draining what is pending).
  bool Drain() {
    if (monitor) {
      bool any = false;
      const char* name = nullptr;
      int type = 0;
      while (mnt_monitor_next_change(monitor, &name, &type) == 0) any = true;
      return any;
    }
    bool any = false;
    alignas(inotify_event) char buffer[sizeof(inotify_event) + NAME_MAX + 1];
    for (;;) {
      const ssize_t n = ::read(watchFd, buffer, sizeof(buffer));
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* ev = reinterpret_cast<const inotify_event*>(buffer + at);
        if (ev->len && fileName == ev->name) any = true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      }
    }
    return any;
  }

  void Run() {
    pollfd fds[2] = {{stopFd, POLLIN, 0}, {watchFd, POLLIN, 0}};
    for (;;) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[0].revents) return;
      if (fds[1].revents && Drain()) Compare();
    }
  }

  void Close() {
    if (monitor) {
      mnt_unref_monitor(monitor);  // closes its descriptor
      monitor = nullptr;
    } else if (watchFd >= 0) {
      ::close(watchFd);
    }
    watchFd = -1;
    if (stopFd >= 0) ::close(stopFd);
    stopFd = -1;
  }
};

plat::DeviceChangeMonitor::DeviceChangeMonitor(Callback callback) : impl_(std::make_unique<Impl>()) {
  impl_->callback = std::move(callback);
  impl_->file = MountTableFile();
  if (!impl_->Open()) {
    impl_->Close();
    return;
  }
  impl_->last = Impl::ByTarget(plat::detail::ReadMountTable(impl_->file));
  try {
    impl_->thread = std::thread([impl = impl_.get()] { impl->Run(); });
    impl_->running = true;
  } catch (...) {
    impl_->Close();
  }
}

plat::DeviceChangeMonitor::~DeviceChangeMonitor() {
  if (impl_->running) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(impl_->stopFd, &one, sizeof(one));
    impl_->thread.join();
  }
  impl_->Close();
}

bool plat::DeviceChangeMonitor::Running() const { return impl_->running; }
