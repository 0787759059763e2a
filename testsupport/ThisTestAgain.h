#pragma once
// Starts the test program again, running only the current test with the
// variables set, by which its body knows it is the child side (one a test
// may kill at any moment); the child's standard output goes nowhere:
//
//   if (const char* db = ::getenv("MY_TEST_DB")) { RunChildSide(db); ::_exit(0); }
//   const pid_t child = testsupport::StartThisTestAgain({{"MY_TEST_DB", path}});
//
// The child is a fresh exec of the program, so it holds none of the
// parent's threads; the caller collects it with waitpid. -1 when no fork.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

inline pid_t StartThisTestAgain(const std::vector<std::pair<std::string, std::string>>& variables) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    for (const auto& [name, value] : variables) ::setenv(name.c_str(), value.c_str(), 1);
    ::unsetenv("GTEST_TOTAL_SHARDS");
    ::unsetenv("GTEST_SHARD_INDEX");
    if (std::FILE* quiet = std::freopen("/dev/null", "w", stdout)) (void)quiet;
    ::execl("/proc/self/exe", "test-child-side", filter.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return child;
}

}  // namespace testsupport
