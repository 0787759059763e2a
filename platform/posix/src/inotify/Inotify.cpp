#include "posix/Inotify.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace posix {

std::vector<InotifyEvent> ParseInotifyEvents(const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  std::vector<InotifyEvent> events;
  size_t offset = 0;
  while (offset + sizeof(inotify_event) <= size) {
    // Copied out: a buffer handed in need not be aligned for the header.
    inotify_event header;
    std::memcpy(&header, bytes + offset, sizeof header);
    const char* name = bytes + offset + sizeof(inotify_event);
    offset += sizeof(inotify_event) + header.len;
    if (offset > size) break;
    InotifyEvent& ev = events.emplace_back();
    ev.wd = header.wd;
    ev.mask = header.mask;
    ev.cookie = header.cookie;
    // The kernel pads the name with NULs to an aligned length.
    if (header.len) ev.name.assign(name, ::strnlen(name, header.len));
  }
  return events;
}

int Inotify::Start() {
  if (m_fd.Valid()) return 0;
  m_fd.Reset(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
  if (!m_fd.Valid()) return -1;
  std::thread([this] { ReaderLoop(); }).detach();
  return 0;
}

int Inotify::AddWatch(const std::string& path, uint32_t mask) {
  return ::inotify_add_watch(m_fd.Get(), path.c_str(), mask);
}

void Inotify::RemoveWatch(int wd) { ::inotify_rm_watch(m_fd.Get(), wd); }

void Inotify::ReaderLoop() {
  m_client.ReaderStarted();
  alignas(inotify_event) static char buffer[64 * 1024];
  for (;;) {
    pollfd p{m_fd.Get(), POLLIN, 0};
    const int r = ::poll(&p, 1, m_client.QuietAfterMs());
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) {
      m_client.OnQuiet();
      continue;
    }
    const ssize_t n = ::read(m_fd.Get(), buffer, sizeof buffer);
    if (n <= 0) continue;
    m_client.OnEvents(ParseInotifyEvents(buffer, size_t(n)));
  }
}

}  // namespace posix
