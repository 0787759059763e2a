#pragma once
// Descriptors and the calls on them that every platform layer needs: an owner
// that closes, a retry of calls a signal interrupts, and reads and writes of
// whole buffers.
//
// Error rule: functions that can fail return -1 (or false) and leave the
// reason in errno, as the system calls they wrap do; none throws.
#include <cerrno>
#include <cstddef>
#include <string>
#include <sys/types.h>
#include <utility>

namespace posix {

// Owns one descriptor and closes it when it goes. Closing ignores errors:
// on Linux the descriptor is gone after close whatever it reports.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : m_fd(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : m_fd(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  int Get() const { return m_fd; }
  bool Valid() const { return m_fd >= 0; }
  explicit operator bool() const { return Valid(); }
  // Gives the descriptor up without closing it.
  int Release() { return std::exchange(m_fd, -1); }
  // Closes the descriptor held and takes the given one.
  void Reset(int fd = -1);

 private:
  int m_fd = -1;
};

// Calls fn again for as long as it fails with EINTR, and returns what it
// returned last: `RetryAfterSignal([&] { return ::read(fd, p, n); })`.
template <typename Fn>
auto RetryAfterSignal(Fn&& fn) -> decltype(fn()) {
  decltype(fn()) result;
  do {
    result = fn();
  } while (result == -1 && errno == EINTR);
  return result;
}

// Reads until the buffer is full or the end of the data; returns the count
// read (short only at the end), or -1.
ssize_t ReadFull(int fd, void* buffer, size_t length);
// The same at an offset, leaving the file position alone.
ssize_t PreadFull(int fd, void* buffer, size_t length, off_t offset);
// Writes the whole buffer, resuming after short writes; false on failure.
bool WriteAll(int fd, const void* buffer, size_t length);
// One write(2) with SIGPIPE held back: a closed reader is reported as -1
// with EPIPE only, never by the signal, which would end the caller.
ssize_t WriteWithoutSigpipe(int fd, const void* buffer, size_t length);
// Reads from the position to the end of the data, appending to out; false on
// failure (out then holds what was read before it).
bool ReadToEnd(int fd, std::string& out);

// Runs fn with the process's standard error (descriptor 2) going into a pipe
// of its own and back to where it went before, and gives what was written
// there meanwhile: for a library that writes its reasons there itself. Up to
// what a pipe holds (64 KB) is kept, more is dropped; fn runs as well when
// no pipe can be had, and nothing is kept.
std::string CaptureStandardError(void (*fn)(void*), void* context);

}  // namespace posix
