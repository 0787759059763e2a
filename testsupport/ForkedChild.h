#pragma once
// Runs a piece of a test in a forked child process, for behaviour that needs
// a second process (objects shared by name) or another user:
//
//   testsupport::ChildResult r = testsupport::RunInChild([&](std::string& out) {
//     out = "what the child saw";
//     return 0;  // the child's exit code
//   });
//
// The child runs only the function and ends with _exit (no test framework,
// no exit handlers); what it puts in out comes back through a pipe. It shares
// the parent's open descriptors (and their locks) until it ends.
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace testsupport {

struct ChildResult {
  int exitCode = -1;  // -1 when it did not exit by itself (killed by a signal)
  std::string out;
};

// A child started by StartChild and not collected yet.
struct RunningChild {
  pid_t pid = -1;
  int out = -1;  // the read end of the child's pipe
};

// Forks the child and returns at once; FinishChild collects it. A test that
// waits for the child's doings meanwhile forks on its own thread this way,
// never from a second thread: a fork while another thread holds the
// allocator's lock leaves the child's first allocation waiting for ever.
// The child's output must fit the pipe (a few kilobytes) until collected.
inline RunningChild StartChild(const std::function<int(std::string& out)>& body) {
  RunningChild running;
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return running;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return running;
  }
  if (pid == 0) {
    ::close(pipeFds[0]);
    std::string out;
    const int code = body(out);
    size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = ::write(pipeFds[1], out.data() + done, out.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::_exit(code);
  }
  ::close(pipeFds[1]);
  running.pid = pid;
  running.out = pipeFds[0];
  return running;
}

// Reads the child's output to its end and waits for it.
inline ChildResult FinishChild(RunningChild running) {
  ChildResult result;
  if (running.pid < 0) return result;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(running.out, buffer, sizeof buffer);
    if (n > 0) {
      result.out.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  ::close(running.out);
  int status = 0;
  while (::waitpid(running.pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

inline ChildResult RunInChild(const std::function<int(std::string& out)>& body) {
  return FinishChild(StartChild(body));
}

// In a child run as root: becomes the user "nobody" (its group too, no
// supplementary groups). False when the process is not root or there is no
// such user; a test then skips with a line saying so.
inline bool BecomeNobody() {
  if (::geteuid() != 0) return false;
  const passwd* nobody = ::getpwnam("nobody");
  if (!nobody) return false;
  return ::setgroups(0, nullptr) == 0 && ::setgid(nobody->pw_gid) == 0 && ::setuid(nobody->pw_uid) == 0;
}

// Whether a child can become another user (the test runs as root and "nobody" exists).
inline bool CanBecomeNobody() { return ::geteuid() == 0 && ::getpwnam("nobody") != nullptr; }

}  // namespace testsupport
