/*
 * Compares the system queries with what the POSIX calls report. The two name functions share one
 * parameterized test that walks the size argument through no buffer, too short, exact and roomy,
 * with each row holding what differs between them. The processor test reads the affinity mask,
 * narrows it to one processor and asks again, while a scope object puts the old mask back.
 */
#include "win32/SystemInfo.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace {

using NameCall = BOOL (*)(LPWSTR, LPDWORD);

struct SystemInfoNameCase {
  const char* name;
  NameCall call;
  std::u16string expected;
  // The two calls report a short buffer with different codes, so each row brings its own.
  DWORD tooSmallError;
  bool successCountsTerminator;  // GetUserNameW does, GetComputerNameW does not
};

std::u16string SystemInfoHostName() {
  struct utsname host {};
  EXPECT_EQ(::uname(&host), 0);
  return plat::FromUtf8(host.nodename);
}

// Looks up the effective user, not the real one. The result is empty without a passwd entry, and
// the name test then skips.
std::u16string SystemInfoUserName() {
  struct passwd* entry = ::getpwuid(::geteuid());
  return entry ? plat::FromUtf8(entry->pw_name) : std::u16string();
}

class SystemInfoNameTest : public ::testing::TestWithParam<SystemInfoNameCase> {};

TEST_P(SystemInfoNameTest, SizeInAndOutAsWindowsCountsIt) {
  const SystemInfoNameCase& c = GetParam();
  if (c.expected.empty()) GTEST_SKIP() << "the effective user has no passwd entry here";
  const DWORD needed = static_cast<DWORD>(c.expected.size()) + 1;

  // Asking with no buffer gives the size needed, terminator included.
  DWORD size = 0;
  SetLastError(0);
  EXPECT_FALSE(c.call(nullptr, &size));
  EXPECT_EQ(GetLastError(), c.tooSmallError);
  EXPECT_EQ(size, needed);

  // One character short: refused, nothing written, the size needed given.
  std::vector<char16_t> buffer(needed + 8, u'#');
  size = needed - 1;
  EXPECT_FALSE(c.call(buffer.data(), &size));
  EXPECT_EQ(GetLastError(), c.tooSmallError);
  EXPECT_EQ(size, needed);
  // The filler is still there, so the refused call did not start a partial copy.
  EXPECT_EQ(buffer[0], u'#');

  // Exactly enough, and more than enough.
  for (DWORD given : {needed, needed + 8}) {
    // Filled again for each size, so that the terminator ending the compared string comes from
    // this call and not from the one before.
    std::fill(buffer.begin(), buffer.end(), u'#');
    size = given;
    ASSERT_TRUE(c.call(buffer.data(), &size)) << given;
    EXPECT_EQ(std::u16string(buffer.data()), c.expected);
    // For a five-letter name needed is 6: the user call leaves 6 in size, the computer call 5.
    EXPECT_EQ(size, c.successCountsTerminator ? needed : needed - 1);
  }

  // No size, or a buffer that is not there for a size that says it is.
  SetLastError(0);
  EXPECT_FALSE(c.call(buffer.data(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A null buffer is a size query only with size 0; with 4 it is a bad argument and gets a
  // different error.
  size = 4;
  EXPECT_FALSE(c.call(nullptr, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

INSTANTIATE_TEST_SUITE_P(Names, SystemInfoNameTest,
                         ::testing::Values(SystemInfoNameCase{"Computer", &GetComputerNameW, SystemInfoHostName(),
                                                              ERROR_BUFFER_OVERFLOW, false},
                                           SystemInfoNameCase{"User", &GetUserNameW, SystemInfoUserName(),
                                                              ERROR_INSUFFICIENT_BUFFER, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Sets the process's (its main thread's) affinity for one scope.
class SystemInfoAffinity {
 public:
  SystemInfoAffinity() { m_saved = ::sched_getaffinity(::getpid(), sizeof(m_old), &m_old) == 0; }
  // Runs also when a failed ASSERT leaves the test early, so later tests in this process get the
  // full mask back. Without a saved mask there is nothing to restore.
  ~SystemInfoAffinity() {
    if (m_saved) ::sched_setaffinity(::getpid(), sizeof(m_old), &m_old);
  }
  // A copy would restore the mask a second time, at the end of its own scope.
  SystemInfoAffinity(const SystemInfoAffinity&) = delete;
  SystemInfoAffinity& operator=(const SystemInfoAffinity&) = delete;
  const cpu_set_t& Old() const { return m_old; }
  bool Saved() const { return m_saved; }

 private:
  cpu_set_t m_old;
  bool m_saved = false;
};

TEST(SystemInfo, ProcessorsFollowTheAffinityMask) {
  SystemInfoAffinity affinity;
  ASSERT_TRUE(affinity.Saved());
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  EXPECT_EQ(info.dwNumberOfProcessors, static_cast<DWORD>(CPU_COUNT(&affinity.Old())));
  EXPECT_EQ(info.dwPageSize, static_cast<DWORD>(::sysconf(_SC_PAGESIZE)));
  EXPECT_EQ(info.dwAllocationGranularity, info.dwPageSize);
  EXPECT_NE(info.dwActiveProcessorMask, DWORD_PTR(0));
#if defined(__x86_64__)
  EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
#endif

  // Down to the one (highest) processor the process may use.
  int last = -1;
  // Keeps the last set bit, so processors 0, 2 and 5 give 5.
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &affinity.Old())) last = cpu;
  ASSERT_GE(last, 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(last, &one);
  ASSERT_EQ(::sched_setaffinity(::getpid(), sizeof(one), &one), 0);
  GetSystemInfo(&info);
  EXPECT_EQ(info.dwNumberOfProcessors, 1u);
  // The mask has one bit for each processor up to 63, and a shift by 64 or more would be
  // undefined.
  if (last < 64) {
    EXPECT_EQ(info.dwActiveProcessorMask, DWORD_PTR(1) << last);
  }
}

}  // namespace
