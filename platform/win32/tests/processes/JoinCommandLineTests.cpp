// JoinCommandLine is the exact inverse of SplitCommandLine: every argument,
// whatever it holds, comes back from the split and reaches a program
// started with the line as it was; what a line cannot carry is refused.
#include <gtest/gtest.h>

#include "testsupport/ArgumentRecorder.h"
#include "testsupport/TestFolder.h"
#include "testsupport/WaitLimit.h"
#include "win32/Handle.h"
#include "win32/Process.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"

TEST(JoinCommandLine, SplitGivesEveryArgumentBack) {
  const std::vector<std::vector<std::u16string>> cases = {
      {u"/usr/bin/prog"},
      {u"C:\\Program Files\\p", u"", u" ", u"plain"},
      {u"p", u"a\"b", u"\"", u"\"\"", u"a\\\"b", u"\\\\\""},
      {u"p", u"ends\\", u"ends\\\\", u"C:\\dir\\", u"\\\\server\\share"},
      {u"p", u"tab\there", u"%s 1000", u"$(rm -rf x)", u"'single' `back`", u"a b\\ c"},
  };
  for (const auto& arguments : cases) {
    std::u16string line;
    ASSERT_TRUE(plat::JoinCommandLine(arguments, line));
    EXPECT_EQ(plat::SplitCommandLine(line), arguments);
  }
}

TEST(JoinCommandLine, AProgramNameWithoutEscapesMustNotNeedThem) {
  std::u16string line = u"left over";
  EXPECT_FALSE(plat::JoinCommandLine({}, line));
  EXPECT_TRUE(line.empty());
  EXPECT_FALSE(plat::JoinCommandLine({u""}, line));
  EXPECT_FALSE(plat::JoinCommandLine({u"a\"b", u"x"}, line));
}

TEST(JoinCommandLine, AnArgumentHoldingANulIsRefused) {
  std::u16string line = u"left over";
  EXPECT_FALSE(plat::JoinCommandLine({u"p", std::u16string(u"a\0b", 3)}, line));
  EXPECT_TRUE(line.empty());
}

// The whole way a start takes: joined, handed to CreateProcessW, split
// there and given to a real program, which records what it got.
TEST(JoinCommandLine, AProgramStartedWithTheLineGetsEveryArgumentAsItIs) {
  testsupport::TestFolder dir;
  testsupport::WriteArgumentRecorder(dir);
  std::vector<std::u16string> arguments = {dir.Win(u"recorder"), u"-x", u"--", u"", u"line\nbreak", u"a \"b\" c",
                                           u"ends\\", u"\\\\\"", u"tab\there", u"\r\n"};
  for (const std::string& name : testsupport::AwkwardFileNames()) arguments.push_back(plat::FromUtf8(name));
  std::u16string line;
  ASSERT_TRUE(plat::JoinCommandLine(arguments, line));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
  CloseHandle(process.hThread);
  EXPECT_EQ(WaitForSingleObject(process.hProcess, testsupport::kHangMilliseconds), static_cast<DWORD>(WAIT_OBJECT_0));
  CloseHandle(process.hProcess);
  ASSERT_TRUE(dir.Exists("argv"));
  std::vector<std::string> expected;
  for (size_t k = 1; k < arguments.size(); ++k) expected.push_back(plat::ToUtf8(arguments[k]));
  EXPECT_EQ(testsupport::RecordedArgv(dir), expected);
}
