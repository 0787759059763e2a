#pragma once
// Running a command-line tool from a test (vipsheader, exiftool, vips...): a
// fixed argument vector, no shell, standard output captured, standard error
// dropped; standard input from a file when one is named. Each run is timed
// as a set-up of the kind "tool <program>" (FixtureTimer.h). An exiftool
// request goes to the test's kept ExifTool when that gives the same answer
// (KeptExifTool.h).
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "testsupport/FixtureTimer.h"
#include "testsupport/KeptExifTool.h"

extern char** environ;

namespace testsupport {

// One run of the tool of its own: its standard output; empty when it could
// not run or failed.
inline std::string ToolOutputOnce(const std::vector<std::string>& arguments, const std::string& inputFile = {}) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (!inputFile.empty()) posix_spawn_file_actions_addopen(&actions, 0, inputFile.c_str(), O_RDONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  std::string out;
  if (spawned == 0) {
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      out.append(buffer, size_t(n));
    }
  }
  ::close(pipeFds[0]);
  if (spawned != 0) return {};
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : std::string();
}

// The tool's standard output; empty when it could not run or failed.
inline std::string ToolOutput(const std::vector<std::string>& arguments, const std::string& inputFile = {}) {
  if (inputFile.empty() && KeptExifToolTakes(arguments)) {
    const auto start = std::chrono::steady_clock::now();
    bool first = false;
    if (std::string kept; KeptExifToolOutput(arguments, kept, &first)) {
      RecordFixtureTime(first ? fixturekind::kKeptExifToolFirst : fixturekind::kKeptExifToolLater,
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      return kept;
    }
  }
  const std::string program = arguments.empty() ? std::string() : arguments.front();
  FixtureTimer timer(fixturekind::kToolPrefix + program.substr(program.rfind('/') + 1));
  return ToolOutputOnce(arguments, inputFile);
}

}  // namespace testsupport
