/*
 * Runs one set of buffer-size checks over two Windows name calls, with the expected names taken
 * straight from uname and the passwd database. Each case carries what differs between the calls:
 * the error for a short buffer and how the size is counted on success. The test walks from a size
 * query through a buffer one short to sufficient ones, and ends with bad arguments.
 */
#include "win32/SystemInfo.h"

#include <gtest/gtest.h>
#include <pwd.h>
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
  DWORD tooSmallError;
  bool successCountsTerminator;  // GetUserNameW does, GetComputerNameW does not
};

std::u16string SystemInfoHostName() {
  struct utsname host {};
  EXPECT_EQ(::uname(&host), 0);
  return plat::FromUtf8(host.nodename);
}

// Looks up the effective user, not the real one. Without a passwd entry the result is empty, which
// the test takes as a reason to skip.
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
  // Clears the last error so that a code left by an earlier call cannot satisfy the check below.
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
  EXPECT_EQ(buffer[0], u'#');

  // Exactly enough, and more than enough.
  for (DWORD given : {needed, needed + 8}) {
    std::fill(buffer.begin(), buffer.end(), u'#');
    size = given;
    ASSERT_TRUE(c.call(buffer.data(), &size)) << given;
    EXPECT_EQ(std::u16string(buffer.data()), c.expected);
    // For a name of 4 letters needed is 5: success reports 5 where the terminator counts and 4
    // where it does not, even when 13 were offered.
    EXPECT_EQ(size, c.successCountsTerminator ? needed : needed - 1);
  }

  // No size, or a buffer that is not there for a size that says it is.
  SetLastError(0);
  EXPECT_FALSE(c.call(buffer.data(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A null buffer is a size query when the size is 0, as above, but an invalid argument when the
  // size claims 4 characters.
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
