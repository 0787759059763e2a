#pragma once
// Another process that takes a file semaphore and holds it until told to
// unlock, or until it is killed. Made before the test starts threads of its
// own where it can: the child is forked.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "base/VXFileSemaphore.h"
#include "win32/WinString.h"

namespace testsupport {

class FileSemaphoreHolder {
 public:
  FileSemaphoreHolder(const std::u16string& path, VXFileSemaphore::ELockMode mode,
                      const std::u16string& extension = std::u16string()) {
    if (::pipe(m_ready) != 0 || ::pipe(m_go) != 0) return;
    m_pid = ::fork();
    if (m_pid == 0) {
      // A forked child shares the parent's open files, and with them the
      // parent's locks; a program started anew would not, so the child keeps
      // only its two pipe ends (as descriptors 3 and 4).
      ::dup2(m_ready[1], 3);
      ::dup2(m_go[0], 4);
      ::close_range(5, ~0u, 0);
      VXFileSemaphore semaphore;
      const char result = static_cast<char>(semaphore.LockFile(CString(path.c_str()), mode, CString(extension.c_str())));
      ssize_t ignored = ::write(3, &result, 1);
      char c;
      ignored = ::read(4, &c, 1);  // until the parent writes or closes its end
      (void)ignored;
      semaphore.UnlockFile();
      ::_exit(0);
    }
    ::close(m_ready[1]);
    ::close(m_go[0]);
    char result = 0;
    if (m_pid > 0 && ::read(m_ready[0], &result, 1) == 1) m_result = result;
    ::close(m_ready[0]);
  }
  ~FileSemaphoreHolder() { Unlock(); }

  int Result() const { return m_result; }
  // Lets the child unlock and end, and waits for it.
  void Unlock() { End(false); }
  void Kill() { End(true); }

 private:
  void End(bool kill) {
    if (m_pid <= 0) return;
    if (kill) ::kill(m_pid, SIGKILL);
    ::close(m_go[1]);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }

  pid_t m_pid = -1;
  int m_ready[2] = {-1, -1};
  int m_go[2] = {-1, -1};
  int m_result = -1;
};

}  // namespace testsupport
