// The process's times: its processor times agree with getrusage around
// the call and grow with work done, its start agrees with the age ps
// reports, its exit time is 0; only the current process, with all four
// times asked for. The process's age in milliseconds agrees with ps and is
// a child's own: a child started later is younger.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "testsupport/Eventually.h"
#include "testsupport/ToolOutput.h"
#include "win32/Memory.h"
#include "win32/ProcessAge.h"
#include "win32/TimeZone.h"
#include "win32/WinError.h"

namespace {

unsigned long long ProcessTimesTestValue(const FILETIME& time) {
  return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The rusage figures in 100-nanosecond units.
unsigned long long ProcessTimesTestUnits(const timeval& time) {
  return static_cast<unsigned long long>(time.tv_sec) * 10000000ULL + static_cast<unsigned long long>(time.tv_usec) * 10;
}

struct ProcessTimesTestTimes {
  FILETIME creation{}, exit{}, kernel{}, user{};
};

ProcessTimesTestTimes ProcessTimesTestNow() {
  ProcessTimesTestTimes t;
  EXPECT_TRUE(GetProcessTimes(GetCurrentProcess(), &t.creation, &t.exit, &t.kernel, &t.user));
  return t;
}

TEST(ProcessTimes, TheTimesFollowTheKernelsOwnCounters) {
  // The kernel counts in clock ticks: its figure may lag getrusage's by one.
  const unsigned long long tick = 10000000ULL / static_cast<unsigned long long>(::sysconf(_SC_CLK_TCK));
  rusage before{}, after{};
  ::getrusage(RUSAGE_SELF, &before);
  const ProcessTimesTestTimes times = ProcessTimesTestNow();
  ::getrusage(RUSAGE_SELF, &after);
  const unsigned long long user = ProcessTimesTestValue(times.user), kernel = ProcessTimesTestValue(times.kernel);
  EXPECT_LE(user, ProcessTimesTestUnits(after.ru_utime) + tick);
  EXPECT_GE(user + 2 * tick, ProcessTimesTestUnits(before.ru_utime));
  EXPECT_LE(kernel, ProcessTimesTestUnits(after.ru_stime) + tick);
  EXPECT_GE(kernel + 2 * tick, ProcessTimesTestUnits(before.ru_stime));
  EXPECT_EQ(ProcessTimesTestValue(times.exit), 0u);

  // Work in user mode shows in the user time.
  volatile unsigned long long sum = 0;
  EXPECT_TRUE(testsupport::Eventually([&] {
    for (int i = 0; i < 1000000; ++i) sum = sum + static_cast<unsigned long long>(i);
    return ProcessTimesTestValue(ProcessTimesTestNow().user) >= user + 5 * tick;
  }));

  // The start is as long ago as ps says the process has run (whole seconds).
  const std::string age =
      testsupport::ToolOutput({"ps", "-o", "etimes=", "-p", std::to_string(::getpid())});
  ASSERT_FALSE(age.empty());
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const double ran = static_cast<double>(ProcessTimesTestValue(now) - ProcessTimesTestValue(times.creation)) / 1e7;
  EXPECT_NEAR(ran, std::atof(age.c_str()), 2.0) << age;
}

TEST(ProcessTimes, OnlyTheCurrentProcessAndAllFourTimes) {
  FILETIME a{}, b{}, c{}, d{};
  EXPECT_FALSE(GetProcessTimes(nullptr, &a, &b, &c, &d));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(GetProcessTimes(GetCurrentProcess(), &a, &b, nullptr, &d));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(GetProcessTimes(GetCurrentProcess(), &a, &b, &c, &d));
}

TEST(ProcessTimes, TheAgeCountsFromTheProcessesOwnStart) {
  ASSERT_TRUE(testsupport::Eventually([] { return plat::ProcessAgeMilliseconds() >= 300; }));
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    const ULONGLONG age = plat::ProcessAgeMilliseconds();
    ::_exit(::write(pipe[1], &age, sizeof age) == sizeof age ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  ::close(pipe[1]);
  ULONGLONG childAge = 0;
  const bool read = ::read(pipe[0], &childAge, sizeof childAge) == sizeof childAge;
  ::close(pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  const ULONGLONG age = plat::ProcessAgeMilliseconds();
  ASSERT_TRUE(read);
  EXPECT_LT(childAge, age) << "the child started after this process";

  const std::string ps = testsupport::ToolOutput({"ps", "-o", "etimes=", "-p", std::to_string(::getpid())});
  ASSERT_FALSE(ps.empty());
  EXPECT_NEAR(static_cast<double>(age) / 1000.0, std::atof(ps.c_str()), 2.0) << ps;
}

}  // namespace
