// Anonymous pipes over pipe2: their ends as file handles, and cancellable
// synchronous pipe I/O.
//
// A thread that blocks on a pipe waits in poll on the pipe and on its own
// wake-up descriptor (an eventfd made on first use); CancelSynchronousIo
// signals that descriptor while the thread is marked as waiting. The pipe
// descriptors stay blocking, as the child's ends must be: a read waits for
// data first and then reads what is there, a write waits for room and then
// writes at most PIPE_BUF bytes, which a pipe with room takes at once.
#include "win32/Pipe.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "files/FileObject.h"
#include "posix/Fd.h"
#include "processes/PipeIo.h"
#include "win32/HandleObject.h"
#include "win32/Sync.h"
#include "win32/WinError.h"

namespace plat::detail {
namespace {

struct IoSlot {
  int wakeFd = -1;
  bool waiting = false;    // blocked in a pipe call now
  bool cancelled = false;  // CancelSynchronousIo came while waiting
};

struct IoRegistry {
  std::mutex mutex;
  std::unordered_map<DWORD, IoSlot*> slots;
};

IoRegistry& IoSlots() {
  // Never destroyed: threads may end while the process exits.
  static IoRegistry* registry = new IoRegistry;
  return *registry;
}

// The calling thread's slot, entered in the registry for its lifetime.
struct ThreadIo {
  IoSlot slot;
  DWORD id = 0;
  bool ready = false;
  ~ThreadIo() {
    if (!ready) return;
    {
      IoRegistry& r = IoSlots();
      std::lock_guard<std::mutex> lock(r.mutex);
      r.slots.erase(id);
    }
    ::close(slot.wakeFd);
  }
};

IoSlot* CurrentSlot() {
  thread_local ThreadIo io;
  if (!io.ready) {
    int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) return nullptr;
    io.slot.wakeFd = fd;
    io.id = GetCurrentThreadId();
    IoRegistry& r = IoSlots();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.slots[io.id] = &io.slot;
    io.ready = true;
  }
  return &io.slot;
}

void DrainWake(int wakeFd) {
  uint64_t value;
  while (::read(wakeFd, &value, sizeof value) > 0) {
  }
}

// Waits until the pipe shows one of the events (or an error or hang-up),
// the time passes (-1: no limit) or the wait is cancelled. ERROR_SUCCESS
// with the pipe's events in revents, ERROR_TIMEOUT, ERROR_OPERATION_ABORTED
// or another Win32 error.
DWORD WaitPipe(int fd, short events, int timeoutMs, short& revents) {
  revents = 0;
  IoSlot* slot = CurrentSlot();
  if (!slot) return ERROR_NOT_ENOUGH_MEMORY;
  IoRegistry& r = IoSlots();
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    slot->waiting = true;
    slot->cancelled = false;
  }
  pollfd fds[2] = {{fd, events, 0}, {slot->wakeFd, POLLIN, 0}};
  const int n = posix::RetryAfterSignal([&] { return ::poll(fds, 2, timeoutMs); });
  const int err = errno;
  bool cancelled;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    slot->waiting = false;
    cancelled = slot->cancelled;
    slot->cancelled = false;
  }
  // A cancel that came with the end of the wait leaves nothing behind for the next call.
  DrainWake(slot->wakeFd);
  if (cancelled) return ERROR_OPERATION_ABORTED;
  if (n < 0) return Win32ErrorFromErrno(err);
  if (n == 0) return ERROR_TIMEOUT;
  if (fds[0].revents & POLLNVAL) return ERROR_INVALID_HANDLE;
  revents = fds[0].revents;
  return ERROR_SUCCESS;
}

// Writes with SIGPIPE held back: a closed reader is reported as EPIPE only.
ssize_t WriteWithoutSigpipe(int fd, const void* data, size_t size, int& err) {
  const ssize_t n = posix::WriteWithoutSigpipe(fd, data, size);
  err = n < 0 ? errno : 0;
  return n;
}

int BytesWaiting(int fd) {
  int count = 0;
  if (::ioctl(fd, FIONREAD, &count) != 0) return -1;
  return count;
}

}  // namespace

HANDLE RegisterPipeEnd(int fd, bool readEnd) {
  auto end = std::make_shared<FileObject>();
  end->fd = fd;
  end->canRead = readEnd;
  end->canWrite = !readEnd;
  end->pipe = true;
  return RegisterHandle(std::move(end));
}

int DescriptorOfHandle(HANDLE handle) {
  auto f = LookupHandleAs<FileObject>(handle);
  return f ? f->fd : -1;
}

DWORD PipeRead(int fd, void* buffer, DWORD count, DWORD* got) {
  *got = 0;
  if (count == 0) return ERROR_SUCCESS;
  for (;;) {
    short revents = 0;
    DWORD e = WaitPipe(fd, POLLIN, -1, revents);
    if (e) return e;
    ssize_t n = ::read(fd, buffer, count);
    if (n > 0) {
      *got = static_cast<DWORD>(n);
      return ERROR_SUCCESS;
    }
    if (n == 0) return ERROR_BROKEN_PIPE;  // every write end is closed
    if (errno == EINTR || errno == EAGAIN) continue;
    return Win32ErrorFromErrno(errno);
  }
}

DWORD PipeWrite(int fd, const void* buffer, DWORD count, DWORD* done) {
  *done = 0;
  const char* data = static_cast<const char*>(buffer);
  while (*done < count) {
    short revents = 0;
    DWORD e = WaitPipe(fd, POLLOUT, -1, revents);
    if (e) return e;
    if (revents & (POLLERR | POLLHUP)) return ERROR_NO_DATA;
    const size_t chunk = std::min<size_t>(count - *done, PIPE_BUF);
    int err = 0;
    ssize_t n = WriteWithoutSigpipe(fd, data + *done, chunk, err);
    if (n < 0) {
      if (err == EAGAIN) continue;
      return err == EPIPE ? ERROR_NO_DATA : Win32ErrorFromErrno(err);
    }
    *done += static_cast<DWORD>(n);
  }
  return ERROR_SUCCESS;
}

DWORD PipeFlush(int fd) {
  // The reader gives no sign when it takes data, so the flush looks again
  // and again: first after pauses from 10 us doubling to about 1 ms (a
  // reader that waits for the data takes it within microseconds, and a
  // round trip of a line should not cost a whole poll period), then every
  // 2 ms in a wait that CancelSynchronousIo can end.
  long pauseNs = 10000;
  for (;;) {
    const int waiting = BytesWaiting(fd);
    if (waiting < 0) return Win32ErrorFromErrno(errno);
    if (waiting == 0) return ERROR_SUCCESS;
    if (pauseNs <= 1000000) {
      pollfd gone = {fd, 0, 0};
      if (::poll(&gone, 1, 0) > 0 && (gone.revents & POLLERR)) return ERROR_NO_DATA;
      timespec pause = {0, pauseNs};
      ::nanosleep(&pause, nullptr);
      pauseNs *= 2;
      continue;
    }
    short revents = 0;
    DWORD e = WaitPipe(fd, 0, 2, revents);
    if (e == ERROR_TIMEOUT) continue;
    if (e) return e;
    if (revents & POLLERR) return ERROR_NO_DATA;  // the reader is gone; the data never will be read
  }
}

bool CancelThreadIo(DWORD threadId) {
  IoRegistry& r = IoSlots();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.slots.find(threadId);
  if (it == r.slots.end() || !it->second->waiting) return false;
  it->second->cancelled = true;
  const uint64_t one = 1;
  ssize_t ignored = ::write(it->second->wakeFd, &one, sizeof one);
  (void)ignored;
  return true;
}

}  // namespace plat::detail

BOOL CreatePipe(PHANDLE hReadPipe, PHANDLE hWritePipe, LPSECURITY_ATTRIBUTES, DWORD) {
  if (!hReadPipe || !hWritePipe) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    plat::SetLastErrorFromErrno();
    return FALSE;
  }
  *hReadPipe = plat::detail::RegisterPipeEnd(fds[0], true);
  *hWritePipe = plat::detail::RegisterPipeEnd(fds[1], false);
  return TRUE;
}

BOOL PeekNamedPipe(HANDLE hNamedPipe, LPVOID lpBuffer, DWORD nBufferSize, LPDWORD lpBytesRead,
                   LPDWORD lpTotalBytesAvail, LPDWORD lpBytesLeftThisMessage) {
  // The descriptor stays valid while the handle's object is held.
  std::shared_ptr<plat::HandleObject> keep = plat::LookupHandle(hNamedPipe);
  if (!keep) return FALSE;
  const int fd = plat::detail::DescriptorOfHandle(hNamedPipe);
  if (fd < 0) return FALSE;
  if (lpBuffer && nBufferSize) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  const int waiting = plat::detail::BytesWaiting(fd);
  if (waiting < 0) {
    plat::SetLastErrorFromErrno();
    return FALSE;
  }
  if (waiting == 0) {
    pollfd p = {fd, POLLIN, 0};
    if (::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP)) {
      SetLastError(ERROR_BROKEN_PIPE);
      return FALSE;
    }
  }
  if (lpBytesRead) *lpBytesRead = 0;
  if (lpTotalBytesAvail) *lpTotalBytesAvail = static_cast<DWORD>(waiting);
  if (lpBytesLeftThisMessage) *lpBytesLeftThisMessage = 0;
  return TRUE;
}

BOOL CancelSynchronousIo(HANDLE hThread) {
  const DWORD id = GetThreadId(hThread);
  if (id == 0) return FALSE;  // ERROR_INVALID_HANDLE is set
  if (!plat::detail::CancelThreadIo(id)) {
    SetLastError(ERROR_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}
