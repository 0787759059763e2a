#pragma once
// A test that needs a fresh start of the libraries below it (GIO, say, reads
// the user's folders once per process) runs in a new process of the test
// program, however the test program was started:
//
//   TEST_F(Suite, Name) {
//     if (!testsupport::InFreshProcess()) return;
//     ... the test ...
//   }
//
// The new process comes from the program's fresh-process server
// (FreshProcessServer.h), not from an exec: an exec of a sanitized program
// linked with the toolkit and our libraries pays the loader's relocations and
// every static initialiser again, some 0.4 s a process. The test program's
// main forks the server before anything else runs (before the tests' flags
// are read, while the program has one thread); for each fresh process the
// server forks a copy of itself, which takes the environment, working
// folder, umask, signal mask and ignored signals of the caller, writes into
// the caller's output file, holds none of the server's descriptors, and goes
// on into main with the argv an exec would give. What a fresh process may
// read at its start was read in the server under the program's first
// environment, so:
//  - static initialisers (ours and the test framework's) read nothing that
//    InFreshProcess changes (the fresh-process mark, the shard variables):
//    those are read at run time;
//  - a call that leaves variables out (`without`: a static initialiser may
//    read them), or whose loader or sanitizer options differ from the
//    program's first ones, executes the program as before; so does every
//    call when the server could not start or has gone, and every call while
//    ORVIDA_FRESH_PROCESS_EXEC is set;
//  - the server is the fresh process's parent (its getppid()), and stays a
//    child of the test program, which ends it and waits for it at its exit,
//    so that the fresh processes' processor time counts as the program's;
//    a test that lists the program's children leaves out
//    FreshProcessServerPid().
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "testsupport/FixtureTimer.h"
#include "testsupport/FreshProcessServer.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace testsupport {

// Whether this is the new process of InFreshProcess, before the test asks
// (for a fixture whose set-up differs there).
inline bool IsFreshProcess() {
  const char* mark = ::getenv(kFreshProcessMark);
  return mark && *mark;
}

// The leak check of a fresh process runs as soon as its one test has ended
// and its objects are gone, not at the process's exit: there the check's
// tracer can meet the worker threads of the libraries below (the imaging
// library's thread pools) while they are being torn down, and crash.
class FreshProcessLeakCheck : public ::testing::EmptyTestEventListener {
 public:
  void OnTestEnd(const ::testing::TestInfo&) override {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
  }
};

// How one test ran in a new process of its own.
struct FreshProcessRun {
  bool passed = false;
  int status = 0;
  // What the process wrote, when it failed.
  std::string text;
};

// Runs the test named "Suite.Name" in a new process, which starts without
// the environment variables named in `without`, and waits for it. The new
// process writes into a file of its own, kept only when the test failed
// there, so a failure is not buried among the libraries' chatter of every
// passing test.
inline FreshProcessRun RunTestInFreshProcess(const std::string& testName,
                                             std::initializer_list<const char*> without = {}) {
  const std::string filter = "--gtest_filter=" + testName;
  // The new process's environment is made here: between fork and exec the
  // child of a process with threads may not take the environment's lock.
  // A shard of a sharded run would run nothing of a filter of one test.
  std::vector<std::string> names{kFreshProcessMark, "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX",
                                 "GTEST_SHARD_STATUS_FILE"};
  names.insert(names.end(), without.begin(), without.end());
  std::vector<std::string> kept{std::string(kFreshProcessMark) + "=1"};
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    const std::string_view name = entry.substr(0, entry.find('='));
    if (std::find(names.begin(), names.end(), name) == names.end()) kept.emplace_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& entry : kept) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = kFreshProcessProgram;
  std::string argument = filter;
  char* argv[] = {program.data(), argument.data(), nullptr};
  const char* tmp = ::getenv("TMPDIR");
  const bool served = without.size() == 0;
  // One run of the new process: whether it passed, its status and, when it
  // failed, what it wrote.
  const auto run = [&](int& status, std::string& text) {
    std::string outputPath = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvida-fresh-XXXXXX";
    const int output = ::mkstemp(outputPath.data());
    std::fflush(nullptr);
    status = 0;
    if (!served || !AskFreshProcessServer(filter, envp.data(), output >= 0 ? outputPath : "", status)) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        if (output >= 0) {
          ::dup2(output, STDOUT_FILENO);
          ::dup2(output, STDERR_FILENO);
        }
        ::execve("/proc/self/exe", argv, envp.data());
        ::_exit(127);
      }
      EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    }
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    text.clear();
    if (output >= 0) {
      if (!ok) {
        char buffer[8192];
        ::lseek(output, 0, SEEK_SET);
        for (ssize_t n; (n = ::read(output, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
      }
      ::close(output);
      ::unlink(outputPath.c_str());
    }
    return ok;
  };
  FreshProcessRun result;
  result.passed = run(result.status, result.text);
  // The leak checker's own tracer can crash while it stops the libraries'
  // threads (it says so, and finds nothing): that run tells nothing of the
  // test, which runs once more. A leak it found is a failure as any other.
  if (!result.passed && result.text.find("Tracer caught signal") != std::string::npos &&
      result.text.find("detected memory leaks") == std::string::npos) {
    std::printf("the leak checker's tracer crashed in the test's own process; the test runs once more\n");
    result.passed = run(result.status, result.text);
  }
  return result;
}

// True in the new process, which runs the test; false in the first one,
// which has waited for it and failed the test if it failed (with what the
// new process wrote). The new process starts without the environment
// variables named in `without`.
inline bool InFreshProcess(std::initializer_list<const char*> without = {}) {
  if (IsFreshProcess()) {
    RecordFreshProcessStart();
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProcessLeakCheck);
    return true;
  }
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const FreshProcessRun run = RunTestInFreshProcess(std::string(info->test_suite_name()) + "." + info->name(), without);
  if (!run.passed) {
    std::fwrite(run.text.data(), 1, run.text.size(), stdout);
    std::fflush(stdout);
  }
  EXPECT_TRUE(run.passed) << "the test failed in its own process (its output is above); status " << run.status;
  return false;
}

}  // namespace testsupport
