// VXProcessLauncher in the test's own process: the constructor makes the
// named hand-over event (or opens the one that is there) not signalled and
// finds no 32-bit process on 64-bit Windows; DropFiles answers false for a
// shortcut it cannot load or resolve and for a target without a drop
// target, and true once the drag ran, the target's program then started
// with the list; the block it is given is its own in every case (the leak
// check of the test build sees one left behind).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/launcher64/VXProcessLauncher.h"
#include "src/launcher64/tests/ShortcutFiles.h"
#include "testsupport/ArgumentRecorder.h"
#include "testsupport/Eventually.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "ui/DropFiles.h"
#include "win32/Handle.h"
#include "win32/Shell.h"
#include "win32/Sync.h"
#include "win32/WinError.h"

namespace {

class ProcessLauncher : public ::testing::Test {
 protected:
  testsupport::TestFolder dir_;
  // The names of this test's objects are those of a session of its own.
  testsupport::ScopedEnv runtime_{"XDG_RUNTIME_DIR", dir_.Posix().c_str()};
};

}  // namespace

TEST_F(ProcessLauncher, MakesOrOpensTheHandOverEventNotSignalled) {
  {
    VXProcessLauncher launcher;
    ASSERT_NE(launcher.HandOverEvent(), nullptr);
    EXPECT_FALSE(launcher.IsWow64());
    EXPECT_EQ(WaitForSingleObject(launcher.HandOverEvent(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    HANDLE same = CreateEventW(nullptr, TRUE, FALSE, VXProcessLauncher::kHandOverEventName);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Manual reset: a signal stays for every waiter.
    SetEvent(same);
    EXPECT_EQ(WaitForSingleObject(launcher.HandOverEvent(), 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(launcher.HandOverEvent(), 0), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(same);
  }
  // The launcher's handle was the last: the next one makes the event afresh.
  HANDLE fresh = CreateEventW(nullptr, TRUE, FALSE, VXProcessLauncher::kHandOverEventName);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  CloseHandle(fresh);
}

TEST_F(ProcessLauncher, DropFilesRunsTheDragOnlyWithAShortcutToADropTarget) {
  testsupport::WriteArgumentRecorder(dir_);
  dir_.Write("picture.jpg", "picture");
  launchertest::WriteShortcut(dir_.Win(u"Picture.lnk"), dir_.Win(u"picture.jpg"));
  launchertest::WriteShortcut(dir_.Win(u"Recorder.lnk"), dir_.Win(u"recorder"));
  dir_.Write("Broken.lnk", "no shortcut");
  struct Case {
    const char* what;
    std::u16string shortcut;
    bool result;
  };
  const std::vector<Case> cases = {
      {"no shortcut there", dir_.Win(u"Missing.lnk"), false},
      {"a file that is no shortcut", dir_.Win(u"Broken.lnk"), false},
      {"a shortcut to a file without a drop target", dir_.Win(u"Picture.lnk"), false},
      {"a shortcut to a program", dir_.Win(u"Recorder.lnk"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VXProcessLauncher launcher;
    HGLOBAL block = plat::ui::MakeDropFiles({dir_.Win(u"picture.jpg")});
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(launcher.DropFiles(c.shortcut.c_str(), block), c.result);
  }
  ASSERT_TRUE(testsupport::Eventually([&] { return dir_.Exists("args"); }));
  EXPECT_EQ(testsupport::RecordedArguments(dir_), std::vector<std::string>{dir_.Posix("picture.jpg")});
  EXPECT_EQ(dir_.Read("runs"), "run\n");
}

TEST_F(ProcessLauncher, GetDropTargetAsksTheItemsFolder) {
  testsupport::WriteArgumentRecorder(dir_);
  VXProcessLauncher launcher;
  LPITEMIDLIST program = plat::ItemIdListFromPath(dir_.Win(u"recorder"));
  LPITEMIDLIST folder = plat::ItemIdListFromPath(dir_.Win());
  IDropTarget* target = nullptr;
  EXPECT_EQ(launcher.GetDropTarget(program, &target), S_OK);
  ASSERT_NE(target, nullptr);
  target->Release();
  target = nullptr;
  EXPECT_EQ(launcher.GetDropTarget(folder, &target), E_NOINTERFACE);
  EXPECT_EQ(target, nullptr);
  EXPECT_EQ(launcher.GetDropTarget(nullptr, &target), E_INVALIDARG);
  ILFree(program);
  ILFree(folder);
}
