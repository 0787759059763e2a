#pragma once
// A test that needs a session bus of its own (a D-Bus signal it listens
// for, say) runs in a new process of the test program started under
// dbus-run-session, which gives that process a private session bus
// (DBUS_SESSION_BUS_ADDRESS) and ends the bus with it:
//
//   TEST(Suite, Name) {
//     if (!testsupport::InSessionBusProcess()) return;
//     ... the test ...
//   }
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "testsupport/FreshProcess.h"

namespace testsupport {

inline constexpr char kSessionBusProcessMark[] = "ORVIDA_SESSION_BUS_PROCESS";

// True in the new process, which runs the test; false in the first one,
// which has waited for it and failed the test if it failed.
inline bool InSessionBusProcess() {
  if (::getenv(kSessionBusProcessMark)) return true;
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  // dbus-run-session runs the program by its path: /proc/self/exe would name itself.
  char self[PATH_MAX] = {};
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  EXPECT_GT(length, 0);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv(kSessionBusProcessMark, "1", 1);
    ::setenv(kFreshProcessMark, "1", 1);
    ::unsetenv("GTEST_TOTAL_SHARDS");
    ::unsetenv("GTEST_SHARD_INDEX");
    ::unsetenv("GTEST_SHARD_STATUS_FILE");
    ::execl("/usr/bin/dbus-run-session", "dbus-run-session", "--", self, filter.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the test failed under dbus-run-session (its output is above); status " << status;
  return false;
}

}  // namespace testsupport
