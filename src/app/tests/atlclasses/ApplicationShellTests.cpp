// ShellExecute of the Application object with a desktop of the test's own
// (its XDG folders, a default handler for text that records its
// arguments), in a process of its own: "open" of a text file reaches the
// handler; a program is started with Parameters split by the Windows rules
// into its argument vector, never through a shell, in the Directory given;
// the omitted Parameters and Directory arrive as the text "0".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/Application.h"
#include "src/app/tests/atlclasses/ApplicationTestSupport.h"
#include "testsupport/ArgumentRecorder.h"
#include "testsupport/DesktopHandler.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/TestFolder.h"

TEST(ApplicationShell, OpenReachesTheDesktopsHandlerAndProgramsGetTheirArgumentsSplit) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder, programFolder, workFolder;
  testsupport::DesktopTextHandler desktop(folder);
  apptest::RegisteredLibrary library(folder);
  ASSERT_TRUE(library.Registered());
  COrvidaApp app;
  app.CreateApplicationObjectForTesting();
  IDispatch* object = app.GetApplicationObject();
  ASSERT_NE(object, nullptr);
  auto shell = [&](std::vector<_variant_t> args) {
    _variant_t result;
    EXPECT_EQ(apptest::Call(object, u"ShellExecute", std::move(args), &result), S_OK);
    return result.vt == VT_I4 ? result.lVal : -1;
  };

  // A document goes to the desktop's default handler of its type.
  folder.Write("notes.txt", "some notes");
  EXPECT_GT(shell({_variant_t(u"open"), _variant_t(CString(folder.Win(u"notes.txt").c_str()))}), 32);
  ASSERT_TRUE(testsupport::Eventually([&] { return desktop.Opened(); }));
  EXPECT_EQ(desktop.OpenedFile(), folder.Posix("notes.txt"));

  // A program: its parameters split as a Windows command line, in the folder given.
  testsupport::WriteArgumentRecorder(programFolder);
  const CString program(programFolder.Win(u"recorder").c_str());
  EXPECT_GT(shell({_variant_t(u"open"), _variant_t(program), _variant_t(u"a \"b c\""),
                   _variant_t(CString(workFolder.Win().c_str()))}),
            32);
  ASSERT_TRUE(testsupport::Eventually([&] { return programFolder.Exists("args"); }));
  EXPECT_EQ(testsupport::RecordedArguments(programFolder), (std::vector<std::string>{"a", "b c"}));
  EXPECT_EQ(std::filesystem::path(programFolder.Read("cwd").substr(0, programFolder.Read("cwd").size() - 1)),
            std::filesystem::path(workFolder.Posix()));
  // The defaults: the parameters "0" (the folder "0" is none, so the
  // program starts where the program is).
  std::filesystem::remove(programFolder.Posix("args"));
  EXPECT_GT(shell({_variant_t(u"open"), _variant_t(program)}), 32);
  ASSERT_TRUE(testsupport::Eventually([&] { return programFolder.Exists("args"); }));
  EXPECT_EQ(testsupport::RecordedArguments(programFolder), (std::vector<std::string>{"0"}));
  // A missing file is the shell's error number, no error of the member.
  const LONG missing = shell({_variant_t(u"open"), _variant_t(CString(folder.Win(u"gone.txt").c_str()))});
  EXPECT_GE(missing, 0);
  EXPECT_LE(missing, 32);
  app.ReleaseApplicationObjectForTesting();
}
