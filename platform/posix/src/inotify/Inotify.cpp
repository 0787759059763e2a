#include "posix/Inotify.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace posix {

bool NextInotifyEvent(const void* data, size_t size, size_t& offset, InotifyEventView& event) {
  const char* bytes = static_cast<const char*>(data);
  if (offset + sizeof(inotify_event) > size) return false;
  // Copied out: a buffer handed in need not be aligned for the header.
  inotify_event header;
  std::memcpy(&header, bytes + offset, sizeof header);
  const char* name = bytes + offset + sizeof(inotify_event);
  if (header.len > size - offset - sizeof(inotify_event)) return false;
  offset += sizeof(inotify_event) + header.len;
  event.wd = header.wd;
  event.mask = header.mask;
  event.cookie = header.cookie;
  // The kernel pads the name with NULs to an aligned length.
  event.name = header.len ? std::string_view(name, ::strnlen(name, header.len)) : std::string_view();
  return true;
}

std::vector<InotifyEvent> ParseInotifyEvents(const void* data, size_t size) {
  std::vector<InotifyEvent> events;
  size_t offset = 0;
  for (InotifyEventView view; NextInotifyEvent(data, size, offset, view);)
    events.push_back({view.wd, view.mask, view.cookie, std::string(view.name)});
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
