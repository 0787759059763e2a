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

inline ChildResult RunInChild(const std::function<int(std::string& out)>& body) {
  ChildResult result;
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return result;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return result;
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
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n > 0) {
      result.out.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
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
