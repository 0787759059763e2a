#pragma once
// Mounts that come, go and change, heard from the mount table: libmount's
// monitor for the kernel's table, inotify for a table file in its form.
// Each change re-reads the table and compares it with the last one read.
#include <functional>
#include <memory>
#include <string>

namespace posix {

enum class MountChange {
  kArrived,  // a new mount point, or one whose source or device changed (after its kRemoved)
  kRemoved,  // a mount point gone, or one whose source or device changed
  kChanged,  // some mount's options or type changed; once per reading, with no target
};

class MountMonitor {
 public:
  // Called on the monitor's own thread: each reading gives its removals
  // first, then its arrivals, then kChanged. An exception it throws is
  // dropped. It may not destroy the monitor.
  using Callback = std::function<void(MountChange change, const std::string& target)>;
  // Watches the kernel's table (empty file name) or the named file.
  MountMonitor(std::string file, Callback callback);
  // Stops the thread and waits for it.
  ~MountMonitor();
  MountMonitor(const MountMonitor&) = delete;
  MountMonitor& operator=(const MountMonitor&) = delete;
  // False when the table could not be watched (no changes come).
  bool Running() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace posix
