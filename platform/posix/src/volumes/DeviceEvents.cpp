#include "posix/DeviceEvents.h"

#include <libmount.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <map>
#include <thread>
#include <vector>

#include "posix/Fd.h"
#include "posix/MountTable.h"

struct posix::MountMonitor::Impl {
  Callback callback;
  std::string file;  // empty: the kernel's table
  UniqueFd stopFd;
  UniqueFd inotifyFd;  // the table file's folder (file case)
  int watchFd = -1;    // libmount's monitor descriptor, or inotifyFd
  libmnt_monitor* monitor = nullptr;
  std::string fileName;  // the table's name in its folder (file case)
  std::map<std::string, MountEntry> last;
  std::thread thread;
  bool running = false;

  static std::map<std::string, MountEntry> ByTarget(const std::vector<MountEntry>& table) {
    std::map<std::string, MountEntry> out;
    for (const MountEntry& e : table) out[e.target] = e;  // the last mount on a target covers the others
    return out;
  }

  void Send(MountChange change, const std::string& target) {
    try {
      callback(change, target);
    } catch (...) {
    }
  }

  void Compare() {
    std::map<std::string, MountEntry> now = ByTarget(ReadMountTable(file));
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
    for (const std::string& t : gone) Send(MountChange::kRemoved, t);
    for (const std::string& t : come) Send(MountChange::kArrived, t);
    if (changed) Send(MountChange::kChanged, {});
  }

  bool Open() {
    stopFd.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!stopFd) return false;
    if (file.empty()) {
      monitor = mnt_new_monitor();
      if (!monitor || mnt_monitor_enable_kernel(monitor, 1) != 0) return false;
      watchFd = mnt_monitor_get_fd(monitor);
      return watchFd >= 0;
    }
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : file.substr(0, slash));
    fileName = slash == std::string::npos ? file : file.substr(slash + 1);
    inotifyFd.Reset(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    if (!inotifyFd) return false;
    watchFd = inotifyFd.Get();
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
    pollfd fds[2] = {{stopFd.Get(), POLLIN, 0}, {watchFd, POLLIN, 0}};
    for (;;) {
      if (RetryAfterSignal([&] { return ::poll(fds, 2, -1); }) < 0) return;
      if (fds[0].revents) return;
      if (fds[1].revents && Drain()) Compare();
    }
  }

  void Close() {
    if (monitor) {
      mnt_unref_monitor(monitor);  // closes its descriptor
      monitor = nullptr;
    }
    inotifyFd.Reset();
    watchFd = -1;
    stopFd.Reset();
  }
};

posix::MountMonitor::MountMonitor(std::string file, Callback callback) : impl_(std::make_unique<Impl>()) {
  impl_->callback = std::move(callback);
  impl_->file = std::move(file);
  if (!impl_->Open()) {
    impl_->Close();
    return;
  }
  impl_->last = Impl::ByTarget(ReadMountTable(impl_->file));
  try {
    impl_->thread = std::thread([impl = impl_.get()] { impl->Run(); });
    impl_->running = true;
  } catch (...) {
    impl_->Close();
  }
}

posix::MountMonitor::~MountMonitor() {
  if (impl_->running) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(impl_->stopFd.Get(), &one, sizeof(one));
    impl_->thread.join();
  }
  impl_->Close();
}

bool posix::MountMonitor::Running() const { return impl_->running; }
