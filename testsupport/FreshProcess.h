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

#include <initializer_list>
#include <string>

namespace testsupport {

inline constexpr char kFreshProcessMark[] = "ORVIDA_FRESH_PROCESS";

// Whether this is the new process of InFreshProcess, before the test asks
// (for a fixture whose set-up differs there).
inline bool IsFreshProcess() {
  const char* mark = ::getenv(kFreshProcessMark);
  return mark && *mark;
}

// True in the new process, which runs the test; false in the first one,
// which has waited for it and failed the test if it failed. The new process
// writes to the same output, so its failures read as the test's own; it
// starts without the environment variables named in `without`.
inline bool InFreshProcess(std::initializer_list<const char*> without = {}) {
  if (IsFreshProcess()) return true;
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv(kFreshProcessMark, "1", 1);
    // A shard of a sharded run would run nothing of a filter of one test.
    ::unsetenv("GTEST_TOTAL_SHARDS");
    ::unsetenv("GTEST_SHARD_INDEX");
    ::unsetenv("GTEST_SHARD_STATUS_FILE");
    for (const char* name : without) ::unsetenv(name);
    ::execl("/proc/self/exe", "fresh-test-process", filter.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the test failed in its own process (its output is above); status " << status;
  return false;
}

}  // namespace testsupport
