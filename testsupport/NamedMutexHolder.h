#pragma once
// A process of the test's that holds a named mutex in the session of a
// runtime folder (where the named objects of a user live) until it is
// killed, as a running program holds its single-instance mutex.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "win32/Sync.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace testsupport {

class NamedMutexHolder {
 public:
  NamedMutexHolder(const std::string& runtimeDir, const char* name) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
      HANDLE held = ::CreateMutexW(nullptr, FALSE, plat::FromUtf8(name).c_str());
      const char made = held && ::GetLastError() == ERROR_SUCCESS ? 'y' : 'n';
      [[maybe_unused]] ssize_t n = ::write(ready[1], &made, 1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char made = 0;
    holding_ = pid_ > 0 && ::read(ready[0], &made, 1) == 1 && made == 'y';
    ::close(ready[0]);
  }
  ~NamedMutexHolder() { Kill(); }
  bool Holding() const { return holding_; }
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool holding_ = false;
};

}  // namespace testsupport
