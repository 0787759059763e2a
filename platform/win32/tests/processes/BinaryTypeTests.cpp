// GetBinaryTypeW over files the test writes: ELF programs and scripts the
// user may run are programs; text, folders, files without the right to run
// and missing files are not, each with its error.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "win32/Paths.h"
#include "win32/Process.h"
#include "win32/WinError.h"

// The cases come in pairs that differ in one thing, contents or mode, so a wrong answer points at
// the check that gave it.
TEST(BinaryType, ProgramsAreTheFilesTheUserMayRunThatAProgramLoaderTakes) {
  testsupport::TestFolder folder;
  folder.Write("script", "#!/bin/sh\nexit 0\n");
  folder.Write("script-not-runnable", "#!/bin/sh\nexit 0\n");
  folder.Write("text-runnable", "Dear reader,\n");
  folder.Write("empty-runnable", "");
  // The copy is a real ELF program, and copy_file carries the mode over as well, so the 0644 set
  // further down is what makes it unfit to run.
  std::filesystem::copy_file(testsupport::OwnProgramPath(), folder.Posix("copy-not-runnable"));
  for (const char* name : {"script", "text-runnable", "empty-runnable"})
    ::chmod(folder.Posix(name).c_str(), 0755);
  // 0644 has no execute bit for owner, group or others, so these two are refused even when the
  // tests run as root.
  for (const char* name : {"script-not-runnable", "copy-not-runnable"}) ::chmod(folder.Posix(name).c_str(), 0644);
  std::filesystem::create_directory(folder.Posix("folder"));
  // typeOrError is read as the expected type when program is true, and as the expected last error
  // when it is false.
  struct Case {
    const char* name;
    std::u16string path;
    bool program;
    DWORD typeOrError;
  } cases[] = {
      {"this test program", plat::ToWindowsPath(testsupport::OwnProgramPath()).value_or(u""), true, SCS_64BIT_BINARY},
      {"a script", folder.Win(u"script"), true, SCS_POSIX_BINARY},
      {"a script without the right to run", folder.Win(u"script-not-runnable"), false, ERROR_BAD_EXE_FORMAT},
      {"a program without the right to run", folder.Win(u"copy-not-runnable"), false, ERROR_BAD_EXE_FORMAT},
      {"text with the right to run", folder.Win(u"text-runnable"), false, ERROR_BAD_EXE_FORMAT},
      {"an empty file with the right to run", folder.Win(u"empty-runnable"), false, ERROR_BAD_EXE_FORMAT},
      {"a folder", folder.Win(u"folder"), false, ERROR_BAD_EXE_FORMAT},
      {"a missing file", folder.Win(u"missing.exe"), false, ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 99 is neither of the expected types, so a call that succeeds without writing the type fails
    // the comparison.
    DWORD type = 99;
    ::SetLastError(0);
    EXPECT_EQ(GetBinaryTypeW(c.path.c_str(), &type) != FALSE, c.program);
    if (c.program)
      EXPECT_EQ(type, c.typeOrError);
    else
      EXPECT_EQ(::GetLastError(), c.typeOrError);
  }
}
