// HtmlHelpW: an existing help file goes to the desktop's opener (a stand-in
// opener on PATH records what it was given) and the topic is said on
// standard error; a missing file or another command starts nothing; an
// awkward name is the opener's one argument.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "testsupport/ArgumentRecorder.h"
#include "testsupport/Eventually.h"
#include "testsupport/ForkedChild.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "win32/HtmlHelp.h"
#include "win32/Paths.h"
#include "win32/WinError.h"

namespace {

class HtmlHelp : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_.Posix("bin"));
    dir_.Write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + dir_.Posix("opened.txt") + "\"\n");
    ::chmod(dir_.Posix("bin/xdg-open").c_str(), 0755);
    dir_.Write("orvida.chm", "help");
    path_.emplace("PATH", (dir_.Posix("bin") + ":/usr/bin:/bin").c_str());
  }
  // Runs the call in a child whose standard error is a file: its last error and what it said.
  std::string Call(const std::u16string& file, UINT command, DWORD_PTR data, DWORD& error) {
    const std::string errFile = dir_.Posix("err.txt");
    testsupport::ChildResult child = testsupport::RunInChild([&](std::string& out) {
      const int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(fd, 2);
      const HWND window = HtmlHelpW(nullptr, file.c_str(), command, data);
      out = std::to_string(GetLastError());
      return window == nullptr ? 0 : 1;
    });
    EXPECT_EQ(child.exitCode, 0);
    error = static_cast<DWORD>(std::stoul(child.out.empty() ? "0" : child.out));
    return dir_.Read("err.txt");
  }
  testsupport::TestFolder dir_;
  std::optional<testsupport::ScopedEnv> path_;
};

}  // namespace

TEST_F(HtmlHelp, TheFileGoesToTheOpenerAndTheContextIsSaid) {
  DWORD error = 1;
  const std::string said = Call(dir_.Win(u"orvida.chm"), HH_HELP_CONTEXT, 252707200, error);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_NE(said.find("HtmlHelp: "), std::string::npos) << said;
  EXPECT_NE(said.find("orvida.chm context 252707200\n"), std::string::npos) << said;
  ASSERT_TRUE(testsupport::Eventually([&] { return dir_.Exists("opened.txt"); }));
  EXPECT_TRUE(testsupport::Eventually([&] { return dir_.Read("opened.txt") == dir_.Posix("orvida.chm") + "\n"; }))
      << dir_.Read("opened.txt");
}

TEST_F(HtmlHelp, AMissingFileOrAnotherCommandStartsNothing) {
  struct Case {
    const char* name;
    std::u16string file;
    UINT command;
    DWORD error;
  };
  for (const Case& c : {Case{"missing file", dir_.Win(u"none.chm"), HH_HELP_CONTEXT, ERROR_FILE_NOT_FOUND},
                        Case{"a folder", dir_.Win(u"bin"), HH_DISPLAY_TOPIC, ERROR_FILE_NOT_FOUND},
                        Case{"the index command", dir_.Win(u"orvida.chm"), 0x0002, ERROR_NOT_SUPPORTED}}) {
    DWORD error = 0;
    EXPECT_EQ(Call(c.file, c.command, 1, error), "") << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
  // The opener then sees only the one file it is given afterwards.
  DWORD error = 1;
  Call(dir_.Win(u"orvida.chm"), HH_DISPLAY_TOPIC, 0, error);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_TRUE(testsupport::Eventually([&] { return dir_.Exists("opened.txt"); }));
  EXPECT_TRUE(testsupport::Eventually([&] { return dir_.Read("opened.txt") == dir_.Posix("orvida.chm") + "\n"; }))
      << dir_.Read("opened.txt");
}

// A help file whose name reads as an option or holds a line break, blanks
// or quotes reaches the opener as its one argument, an absolute path.
TEST_F(HtmlHelp, AnAwkwardNameIsTheOpenersOneArgument) {
  dir_.Write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + dir_.Posix("argv.tmp") + "' && mv '" +
                                 dir_.Posix("argv.tmp") + "' '" + dir_.Posix("argv") + "'\n");
  for (const std::string& name : testsupport::AwkwardFileNames()) {
    SCOPED_TRACE(name);
    dir_.Write(name, "help");
    DWORD error = 1;
    Call(plat::ToWindowsPath(dir_.Posix(name)).value_or(u""), HH_DISPLAY_TOPIC, 0, error);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_TRUE(testsupport::Eventually([&] { return dir_.Exists("argv"); }));
    EXPECT_EQ(dir_.Read("argv"), dir_.Posix(name) + std::string(1, '\0'));
    std::filesystem::remove(dir_.Posix("argv"));
  }
}
