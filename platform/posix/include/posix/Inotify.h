#pragma once
// One inotify instance with one reader thread, for every watch of the
// process: the kernel limits instances per user to a small number, while
// watches are plentiful. The reader parses what the kernel writes and hands
// whole events to the client; what the events mean is the client's business.
//
// Error rule: calls that can fail return -1 and leave the reason in errno.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "posix/Fd.h"

namespace posix {

// One event as the kernel reports it; name is the entry's name in the
// watched folder as raw bytes (empty for the folder itself).
struct InotifyEvent {
  int wd = -1;
  uint32_t mask = 0;
  uint32_t cookie = 0;
  std::string name;
};

// The events in a buffer read from an inotify descriptor; an event cut off
// at the end of the buffer is left out.
std::vector<InotifyEvent> ParseInotifyEvents(const void* data, size_t size);

// The same, one event at a time and without a copy: the event at offset,
// its name a view into data; offset moves past it. False at the end or at
// an event cut off there.
struct InotifyEventView {
  int wd = -1;
  uint32_t mask = 0;
  uint32_t cookie = 0;
  std::string_view name;
};
bool NextInotifyEvent(const void* data, size_t size, size_t& offset, InotifyEventView& event);

// What the reader thread calls; each call is made on that thread.
class InotifyClient {
 public:
  virtual ~InotifyClient() = default;
  // First thing on the new thread.
  virtual void ReaderStarted() {}
  // How long the reader waits for events before OnQuiet (-1: for ever).
  virtual int QuietAfterMs() = 0;
  virtual void OnEvents(const std::vector<InotifyEvent>& events) = 0;
  // No event came within QuietAfterMs.
  virtual void OnQuiet() = 0;
};

class Inotify {
 public:
  // The client must outlive the reader thread, which runs until the process ends.
  explicit Inotify(InotifyClient& client) : m_client(client) {}
  Inotify(const Inotify&) = delete;
  Inotify& operator=(const Inotify&) = delete;

  // Creates the instance and starts the reader, once; later calls do nothing.
  // 0, or -1 with errno.
  int Start();
  bool Started() const { return m_fd.Valid(); }
  // The watch descriptor for path, or -1 with errno.
  int AddWatch(const std::string& path, uint32_t mask);
  void RemoveWatch(int wd);

 private:
  void ReaderLoop();

  InotifyClient& m_client;
  UniqueFd m_fd;
};

}  // namespace posix
