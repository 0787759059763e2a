#pragma once
// Another process that holds every unit of a named semaphore
// (win32_semaphore_child, built beside the test programs) until the holder
// kills it, at the latest when the holder goes.
#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "testsupport/OwnProgram.h"

extern char** environ;

namespace testsupport {

class SemaphoreHolder {
 public:
  // Waits until the child holds the units; Holding() tells whether it does.
  SemaphoreHolder(const std::string& name, long count) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    const std::string program = OwnProgramFolder() + "/win32_semaphore_child";
    const std::string countText = std::to_string(count);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(name.c_str()),
                    const_cast<char*>(countText.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    const int spawned = ::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
      m_pid = -1;
      ::close(fds[0]);
      return;
    }
    char text[8] = {};
    size_t got = 0;
    while (got < 5) {
      const ssize_t n = ::read(fds[0], text + got, 5 - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    ::close(fds[0]);
    m_holding = std::string(text, got) == "held\n";
  }
  ~SemaphoreHolder() { Kill(); }
  SemaphoreHolder(const SemaphoreHolder&) = delete;
  SemaphoreHolder& operator=(const SemaphoreHolder&) = delete;

  bool Holding() const { return m_holding; }
  // Kills the child and waits until it is gone.
  void Kill() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    m_holding = false;
  }

 private:
  pid_t m_pid = -1;
  bool m_holding = false;
};

}  // namespace testsupport
