// Runs a test program on an X server of its own and exits with the
// program's status. Xvfb chooses a free display itself (-displayfd), so
// programs started side by side never share one, as xvfb-run's guess of a
// free display number now and then makes two of them do (and a clipboard
// test then reads the other's clipboard).
//
// Usage: orvida_under_xvfb PROGRAM [ARGUMENT...]
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testsupport/XvfbServer.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: orvida_under_xvfb PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  testsupport::XvfbServer server("1280x1024x24", testsupport::XvfbServer::kBare);
  if (server.Display().empty()) {
    std::fprintf(stderr, "orvida_under_xvfb: Xvfb did not start\n");
    return 1;
  }
  ::setenv("DISPLAY", server.Display().c_str(), 1);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execvp(argv[1], argv + 1);
    std::perror(argv[1]);
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return 1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
