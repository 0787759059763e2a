// VXProcessLauncher::Launch against a program that records how it was
// started (testsupport/ArgumentRecorder.h), reached through a shortcut of
// the shell's link object:
// - three files (one with blanks, one beyond ASCII) reach the program once,
//   exactly and in their order, through the drop in this process;
// - without files the program starts in the shortcut's working folder with
//   the shortcut's own arguments; a shortcut that cannot be loaded starts
//   nothing;
// - the forced hand-over: a stand-in for RKPL5 is started with the
//   shortcut and the block's size, the named mapping holds exactly that
//   many bytes as the DROPFILES block, and the launch is true once the
//   event comes; false after the wait when RKPL5 is missing; the real RKPL5
//   takes the list over and drops it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "src/launcher64/VXProcessLauncher.h"
#include "src/launcher64/tests/ShortcutFiles.h"
#include "testsupport/ArgumentRecorder.h"
#include "testsupport/Eventually.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "win32/FileMapping.h"
#include "win32/Handle.h"
#include "win32/Paths.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"

namespace {

class ProcessLauncherLaunch : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::WriteArgumentRecorder(dir_); }
  void TearDown() override {
    VXProcessLauncher::ForceHandOverForTesting(false);
    VXProcessLauncher::SetHandOverWaitForTesting(0);
  }
  CString Win(const char16_t* name) const { return CString(dir_.Win(name).c_str()); }
  std::vector<std::string> WaitForArguments() {
    EXPECT_TRUE(testsupport::Eventually([&] { return dir_.Exists("args"); }));
    return dir_.Exists("args") ? testsupport::RecordedArguments(dir_) : std::vector<std::string>{};
  }

  testsupport::TestFolder dir_;
  // The named objects of this test are those of a session of its own.
  testsupport::ScopedEnv runtime_{"XDG_RUNTIME_DIR", dir_.Posix().c_str()};
};

TEST_F(ProcessLauncherLaunch, ThreeFilesReachTheProgramOnceExactly) {
  dir_.Write("a.jpg", "a");
  dir_.Write("with blanks  here.jpg", "b");
  dir_.Write("Grüße ☃.jpg", "c");
  launchertest::WriteShortcut(dir_.Win(u"Recorder.lnk"), dir_.Win(u"recorder"));
  const std::vector<CString> files = {Win(u"a.jpg"), Win(u"with blanks  here.jpg"), Win(u"Grüße ☃.jpg")};
  VXProcessLauncher launcher;
  EXPECT_TRUE(launcher.Launch(Win(u"missing-RKPL5"), Win(u"Recorder.lnk"), files));
  EXPECT_EQ(WaitForArguments(), (std::vector<std::string>{dir_.Posix("a.jpg"), dir_.Posix("with blanks  here.jpg"),
                                                           dir_.Posix("Grüße ☃.jpg")}));
  EXPECT_EQ(dir_.Read("runs"), "run\n");
}

TEST_F(ProcessLauncherLaunch, WithoutFilesTheProgramStartsInTheShortcutsFolder) {
  std::filesystem::create_directory(dir_.Posix("work place"));
  launchertest::WriteShortcut(dir_.Win(u"Recorder.lnk"), dir_.Win(u"recorder"), dir_.Win(u"work place"),
                              u"--open \"two words\"");
  VXProcessLauncher launcher;
  EXPECT_TRUE(launcher.Launch(Win(u"missing-RKPL5"), Win(u"Recorder.lnk"), {}));
  EXPECT_EQ(WaitForArguments(), (std::vector<std::string>{"--open", "two words"}));
  EXPECT_EQ(dir_.Read("cwd"), dir_.Posix("work place") + "\n");

  dir_.Write("Broken.lnk", "no shortcut");
  VXProcessLauncher other;
  EXPECT_FALSE(other.Launch(Win(u"missing-RKPL5"), Win(u"Broken.lnk"), {}));
  EXPECT_FALSE(other.Launch(Win(u"missing-RKPL5"), Win(u"Missing.lnk"), {}));
  EXPECT_EQ(dir_.Read("runs"), "run\n");
}

TEST_F(ProcessLauncherLaunch, TheHandOverWritesExactlyTheBlockAndWaitsForTheEvent) {
  VXProcessLauncher::ForceHandOverForTesting(true);
  // One path of 8 characters: the header, 9 units, the closing NUL.
  const CString path(u"C:\\a.jpg");
  ASSERT_EQ(VXProcessLauncher::FileListBytes({path}), 40u);
  bool result = false;
  std::thread launch([&] {
    VXProcessLauncher launcher;
    result = launcher.Launch(Win(u"recorder"), Win(u"Target.lnk"), {path});
  });
  // The recorder stands in for RKPL5: it shows its command line and leaves
  // the event to the test.
  const std::vector<std::string> arguments = WaitForArguments();
  EXPECT_EQ(arguments, (std::vector<std::string>{plat::ToUtf8(dir_.Win(u"Target.lnk")), "40"}));
  HANDLE mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, VXProcessLauncher::kFileListMappingName);
  ASSERT_NE(mapping, nullptr);
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 40);
  ASSERT_NE(view, nullptr);
  std::vector<BYTE> expected(40, 0);
  expected[0] = 20;
  expected[16] = 1;
  for (int i = 0; i < 8; ++i) expected[20 + 2 * i] = static_cast<BYTE>(path[i]);
  EXPECT_EQ(std::memcmp(view, expected.data(), 40), 0);
  UnmapViewOfFile(view);
  // Not one byte more.
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 41), nullptr);
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, VXProcessLauncher::kHandOverEventName);
  ASSERT_NE(event, nullptr);
  SetEvent(event);
  launch.join();
  EXPECT_TRUE(result);
  CloseHandle(event);
  CloseHandle(mapping);
}

// The shortcut's path is RKPL5's one first argument whatever it holds: a
// name that reads as an option, a line break (its Windows form), blanks, or
// double quotes that a command line joined by hand would split at.
TEST_F(ProcessLauncherLaunch, TheHandOverGivesTheShortcutAsOneArgumentWhateverItsName) {
  VXProcessLauncher::ForceHandOverForTesting(true);
  const std::vector<std::u16string> shortcuts = {
      dir_.Win(u"-n.lnk"), plat::ToWindowsPath(dir_.Posix("line\nbreak.lnk")).value_or(u""),
      dir_.Win(u"two  blanks.lnk"), dir_.Win(u"say \"cheese\" 7.lnk"), dir_.Win(u"ends\\\" x \\")};
  for (const std::u16string& shortcut : shortcuts) {
    SCOPED_TRACE(plat::ToUtf8(shortcut));
    bool result = false;
    std::thread launch([&] {
      VXProcessLauncher launcher;
      result = launcher.Launch(Win(u"recorder"), CString(shortcut.c_str()), {CString(u"C:\\a.jpg")});
    });
    EXPECT_TRUE(testsupport::Eventually([&] { return dir_.Exists("argv"); }));
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, VXProcessLauncher::kHandOverEventName);
    ASSERT_NE(event, nullptr);
    SetEvent(event);
    launch.join();
    CloseHandle(event);
    EXPECT_TRUE(result);
    EXPECT_EQ(testsupport::RecordedArgv(dir_), (std::vector<std::string>{plat::ToUtf8(shortcut), "40"}));
    std::filesystem::remove(dir_.Posix("argv"));
  }
}

TEST_F(ProcessLauncherLaunch, AMissingLauncherFailsAfterTheWait) {
  VXProcessLauncher::ForceHandOverForTesting(true);
  VXProcessLauncher::SetHandOverWaitForTesting(300);
  VXProcessLauncher launcher;
  EXPECT_FALSE(launcher.Launch(Win(u"missing-RKPL5"), Win(u"Target.lnk"), {Win(u"a.jpg")}));
}

TEST_F(ProcessLauncherLaunch, RKPL5TakesTheListOverAndDropsIt) {
  VXProcessLauncher::ForceHandOverForTesting(true);
  dir_.Write("picture one.jpg", "p");
  launchertest::WriteShortcut(dir_.Win(u"Recorder.lnk"), dir_.Win(u"recorder"));
  const std::u16string rkpl5 = plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/RKPL5").value_or(u"");
  VXProcessLauncher launcher;
  EXPECT_TRUE(launcher.Launch(CString(rkpl5.c_str()), Win(u"Recorder.lnk"), {Win(u"picture one.jpg")}));
  EXPECT_EQ(WaitForArguments(), std::vector<std::string>{dir_.Posix("picture one.jpg")});
}

}  // namespace
