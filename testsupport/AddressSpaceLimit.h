#pragma once
// Lets this process map only a little more than it has mapped now (1 GiB
// more): a reader that allocates for what a damaged length or count claims
// fails at once instead of taking the machine's memory. For a test that runs
// in a process of its own (FreshProcess.h): the limit stays with the process.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>

namespace testsupport {

inline void LimitAddressSpace() {
  std::ifstream statm("/proc/self/statm");
  unsigned long long pages = 0;
  statm >> pages;
  ASSERT_GT(pages, 0u);
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages) * 4096 + (1ull << 30);
  ASSERT_EQ(::setrlimit(RLIMIT_AS, &limit), 0);
}

}  // namespace testsupport
