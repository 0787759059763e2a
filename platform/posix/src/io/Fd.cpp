#include "posix/Fd.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

namespace posix {

void UniqueFd::Reset(int fd) {
  if (m_fd >= 0 && m_fd != fd) ::close(m_fd);
  m_fd = fd;
}

ssize_t ReadFull(int fd, void* buffer, size_t length) {
  size_t got = 0;
  while (got < length) {
    const ssize_t n = RetryAfterSignal([&] { return ::read(fd, static_cast<char*>(buffer) + got, length - got); });
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

ssize_t PreadFull(int fd, void* buffer, size_t length, off_t offset) {
  size_t got = 0;
  while (got < length) {
    const ssize_t n = RetryAfterSignal(
        [&] { return ::pread(fd, static_cast<char*>(buffer) + got, length - got, offset + static_cast<off_t>(got)); });
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

ssize_t WriteWithoutSigpipe(int fd, const void* buffer, size_t length) {
  sigset_t pipeSet, pending, old;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  sigpending(&pending);
  const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  const ssize_t n = RetryAfterSignal([&] { return ::write(fd, buffer, length); });
  const int err = errno;
  // Take back the signal this write raised: also when the reader went while
  // the write waited, which ends it short with a count and the signal.
  sigset_t after;
  sigpending(&after);
  if (!alreadyPending && sigismember(&after, SIGPIPE) == 1) {
    timespec zero = {};
    RetryAfterSignal([&] { return ::sigtimedwait(&pipeSet, nullptr, &zero); });
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = err;
  return n;
}

bool WriteAll(int fd, const void* buffer, size_t length) {
  size_t done = 0;
  while (done < length) {
    const ssize_t n =
        RetryAfterSignal([&] { return ::write(fd, static_cast<const char*>(buffer) + done, length - done); });
    if (n < 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool ReadToEnd(int fd, std::string& out) {
  char chunk[65536];
  for (;;) {
    const ssize_t n = ReadFull(fd, chunk, sizeof chunk);
    if (n < 0) return false;
    out.append(chunk, static_cast<size_t>(n));
    if (static_cast<size_t>(n) < sizeof chunk) return true;
  }
}

std::string CaptureStandardError(void (*fn)(void*), void* context) {
  int ends[2];
  // Not blocking: a writer that filled the pipe must not wait for a reader that comes only after it.
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    fn(context);
    return {};
  }
  UniqueFd readEnd(ends[0]), writeEnd(ends[1]);
  UniqueFd saved(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3));
  if (!saved) {
    fn(context);
    return {};
  }
  std::fflush(stderr);
  RetryAfterSignal([&] { return ::dup2(writeEnd.Get(), STDERR_FILENO); });
  fn(context);
  std::fflush(stderr);
  RetryAfterSignal([&] { return ::dup2(saved.Get(), STDERR_FILENO); });
  writeEnd.Reset();
  std::string text;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = RetryAfterSignal([&] { return ::read(readEnd.Get(), buffer, sizeof buffer); })) > 0)
    text.append(buffer, size_t(got));
  return text;
}

}  // namespace posix
