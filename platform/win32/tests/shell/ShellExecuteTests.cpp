// The shell's "open" of a file: the desktop's default application started
// with the file as one argument (names that a shell would split or expand
// arrive as they are), relative names against the folder given, and the
// failures Windows answers for a missing file, a missing folder, a type
// without a program and a verb other than "open".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/PathTestSupport.h"
#include "testsupport/DesktopHandler.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "win32/Shell.h"
#include "win32/WinError.h"

namespace {

namespace fs = std::filesystem;

class ShellExecute : public pathtest::TempFolderTest {};

INT_PTR ShellExecuteCode(HINSTANCE result) { return reinterpret_cast<INT_PTR>(result); }

}  // namespace

TEST_F(ShellExecute, OpenStartsTheDefaultApplicationWithTheFileAsItsOneArgument) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder desktopDir;
  testsupport::DesktopTextHandler desktop(desktopDir);
  const std::string name = "it's a log & $HOME; `x` (1).txt";
  pathtest::WriteText(P(name), "text");
  pathtest::WriteText(P("in folder.txt"), "text");
  struct Case {
    const char16_t* verb;
    std::u16string file;
    std::u16string folder;
    std::string opened;
  };
  const Case cases[] = {
      {u"open", W(std::u16string(plat::FromUtf8(name))), u"", P(name)},
      {nullptr, u"in folder.txt", W(), P("in folder.txt")},
      {u"OPEN", u"..\\" + plat::FromUtf8(fs::path(P()).filename().string()) + u"\\in folder.txt", W(), P("in folder.txt")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.file));
    desktop.Forget();
    const HINSTANCE result =
        ShellExecuteW(nullptr, c.verb, c.file.c_str(), u"ignored", c.folder.empty() ? nullptr : c.folder.c_str(), 1);
    ASSERT_GT(ShellExecuteCode(result), 32);
    ASSERT_TRUE(testsupport::Eventually([&] { return desktop.Opened(); }));
    EXPECT_EQ(desktop.OpenedFile(), c.opened);
  }
}

TEST_F(ShellExecute, FailuresAnswerTheShellsCodes) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder desktopDir;
  testsupport::DesktopTextHandler desktop(desktopDir);
  pathtest::WriteText(P("a.txt"), "text");
  pathtest::WriteText(P("b.png"), "no program opens pictures here");
  struct Case {
    const char16_t* verb;
    std::u16string file;
    std::u16string folder;
    INT_PTR code;
    DWORD lastError;
  };
  const Case cases[] = {
      {u"open", W(u"missing.txt"), u"", SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
      {u"open", u"", u"", SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
      {u"open", u"a.txt", W(u"no such folder"), SE_ERR_PNF, ERROR_PATH_NOT_FOUND},
      {u"open", W(u"b.png"), u"", SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
      {u"print", W(u"a.txt"), u"", SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.file) + " " + plat::ToUtf8(c.verb));
    ::SetLastError(0);
    EXPECT_EQ(ShellExecuteCode(ShellExecuteW(nullptr, c.verb, c.file.c_str(), nullptr,
                                             c.folder.empty() ? nullptr : c.folder.c_str(), 1)),
              c.code);
    EXPECT_EQ(::GetLastError(), c.lastError);
  }
}
