#pragma once
// File handles for tests: an owner that closes them, and a child process
// that opens a file and holds it while a test looks on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "testsupport/Eventually.h"
#include "win32/FileApi.h"
#include "win32/WinError.h"

namespace handletest {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;

// Owns a handle (or INVALID_HANDLE_VALUE) and keeps the last error of its opening.
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h), error_(GetLastError()) {}
  ~ScopedHandle() { Close(); }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  DWORD error() const { return error_; }  // the last error right after opening
  void Close() {
    if (h_ != INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CloseHandle(h_));
    }
    h_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE h_;
  DWORD error_;
};

inline HANDLE Open(const std::u16string& path, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING,
                   DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  return CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

// A child process that opens a file, reports the outcome and holds the
// handle until the holder is destroyed. The child ends with _exit, so no
// test machinery runs in it, and closes every descriptor it inherited, so
// that handles of the parent are not kept open by it.
class ChildHolder {
 public:
  ChildHolder(const std::u16string& path, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING) {
    int result[2], control[2];
    if (::pipe2(result, O_CLOEXEC) != 0 || ::pipe2(control, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe";
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      for (int fd = 3; fd < 4096; ++fd)
        if (fd != result[1] && fd != control[0]) ::close(fd);
      HANDLE h = Open(path, access, share, disposition);
      DWORD e = h == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
      ssize_t ignored = ::write(result[1], &e, sizeof e);
      (void)ignored;
      char c;
      while (::read(control[0], &c, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(result[1]);
    ::close(control[0]);
    control_ = control[1];
    if (pid_ < 0) {
      ADD_FAILURE() << "fork";
      ::close(result[0]);
      return;
    }
    if (::read(result[0], &error_, sizeof error_) != sizeof error_) ADD_FAILURE() << "no report from the child";
    ::close(result[0]);
  }
  ~ChildHolder() { Release(); }
  ChildHolder(const ChildHolder&) = delete;
  ChildHolder& operator=(const ChildHolder&) = delete;

  bool ok() const { return error_ == ERROR_SUCCESS; }
  DWORD error() const { return error_; }
  // Lets the child close its handle and end; waits for it.
  void Release() {
    if (control_ >= 0) ::close(control_);
    control_ = -1;
    if (pid_ > 0) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int control_ = -1;
  DWORD error_ = 0xFFFFFFFF;
};

// How many descriptors of this process lead to the path.
inline int DescriptorsOf(const std::string& path) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(e.path(), ec) == path) ++n;
  }
  return n;
}

// Waits until this process has that many descriptors of the path: another
// thread has opened it (and waits, say, for the sharing guard the test holds).
inline bool WaitForDescriptors(const std::string& path, int count) {
  return testsupport::Eventually([&] { return DescriptorsOf(path) >= count; });
}

}  // namespace handletest
