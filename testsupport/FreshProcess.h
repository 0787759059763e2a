#pragma once
// A test that needs a fresh start of the libraries below it (GIO, say, reads
// the user's folders once per process) runs in a new process of the test
// program, however the test program was started:
//
//   TEST_F(Suite, Name) {
//     if (!testsupport::InFreshProcess()) return;
//     ... the test ...
//   }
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

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace testsupport {

inline constexpr char kFreshProcessMark[] = "ORVIDA_FRESH_PROCESS";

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

// True in the new process, which runs the test; false in the first one,
// which has waited for it and failed the test if it failed. The new process
// writes into a file of its own, which the first one copies to its output
// only when the test failed there, so a failure is not buried among the
// libraries' chatter of every passing test; it starts without the
// environment variables named in `without`.
inline bool InFreshProcess(std::initializer_list<const char*> without = {}) {
  if (IsFreshProcess()) {
    RecordFreshProcessStart();
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProcessLeakCheck);
    return true;
  }
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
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
  std::string program = "fresh-test-process";
  std::string argument = filter;
  char* argv[] = {program.data(), argument.data(), nullptr};
  const char* tmp = ::getenv("TMPDIR");
  // One run of the new process: whether it passed, its status and, when it
  // failed, what it wrote.
  const auto run = [&](int& status, std::string& text) {
    std::string outputPath = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvida-fresh-XXXXXX";
    const int output = ::mkstemp(outputPath.data());
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (output >= 0) {
        ::dup2(output, STDOUT_FILENO);
        ::dup2(output, STDERR_FILENO);
      }
      ::execve("/proc/self/exe", argv, envp.data());
      ::_exit(127);
    }
    status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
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
  int status = 0;
  std::string text;
  bool passed = run(status, text);
  // The leak checker's own tracer can crash while it stops the libraries'
  // threads (it says so, and finds nothing): that run tells nothing of the
  // test, which runs once more. A leak it found is a failure as any other.
  if (!passed && text.find("Tracer caught signal") != std::string::npos &&
      text.find("detected memory leaks") == std::string::npos) {
    std::printf("the leak checker's tracer crashed in the test's own process; the test runs once more\n");
    passed = run(status, text);
  }
  if (!passed) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
  EXPECT_TRUE(passed) << "the test failed in its own process (its output is above); status " << status;
  return false;
}

}  // namespace testsupport
