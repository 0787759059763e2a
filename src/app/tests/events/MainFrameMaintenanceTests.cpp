// The main frame's maintenance commands on real database files on the
// offscreen platform, their messages answered through the program's answer
// list: compacting a database of 100,000 files with deleted rows shrinks
// the file, keeps it sound, stores the duration and the file count and
// opens it again; free space of the file's size plus 32 MiB lets it run and
// one byte less refuses it with the space needed; a cancel ends it with the
// file as it was; a repair runs on another database and
// refuses the open one by its path and through a link before opening
// anything; the diagnosis keeps the engine's database while the interface
// goes and comes back, and opens it again after a failure; the converter
// and pack-and-go start the programs of the program folder, pack-and-go
// closing the frame without its questions, and one that is missing is said
// with the system's reason, the frame kept; the backup says it is not there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AppEventsTestSupport.h"
#include "base/RKException.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "src/app/dialogs/DlgDBDiag.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/mainframe/CompactDel.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileBytes.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "testsupport/ScopedEnv.h"
#include "ui/AfxDlgs.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace {

namespace fs = std::filesystem;

std::string MainFrameMaintenanceMessages() {
  std::string messages;
  for (const char* id : {"VXR_MSG_DB_COMPACT_FAILED", "VXR_MSG_DB_REPAIR_INFO", "VXR_MSG_DB_REPAIR_OPENDB",
                         "VXR_MSG_DB_REPAIR_SUCCESS", "VXR_MSG_DB_REPAIR_FAIL", "VXR_MSG_NOTIMPLEMENTED",
                         "VXR_MSG_DB_TIMELINE_REBUILD", "VXR_MSG_PACKANDGO_CLOSE"})
    messages += std::string("<msg resid=\"") + id + "\"><m xml:lang=\"x-default\"><cap>" + id + "</cap></m></msg>";
  messages += "<msg resid=\"VXR_MSG_DB_COMPACT_DISKSPACE\"><m xml:lang=\"x-default\">"
              "<cap>VXR_MSG_DB_COMPACT_DISKSPACE {0} MiB on {1}</cap></m></msg>";
  messages += "<msg resid=\"VXR_MSG_PROGRAM_START_FAILED\"><m xml:lang=\"x-default\">"
              "<cap>{0} could not be started, {2}: {1}</cap></m></msg>";
  return messages;
}

std::string MainFrameMaintenanceFile(const std::string& path) {
  return testsupport::FileBytes(path);
}

// The program with the test's engine and a database of that many files
// written beside it, open in the frame.
struct Maintained {
  explicit Maintained(UINT files = 20)
      : framed(appevents::String("VXR_FILEDIALOG_MASK_DB", "Databases (*.rkd5)|*.rkd5||"),
               MainFrameMaintenanceMessages()) {
    engine = appevents::ProgramEngine(&log, &fs, framed.folder);
    framed.program.App().LendEngineForTesting(engine.get());
    VXSettingsStore::DBIDInstance()->Attach(VXSettingsStore::Instance()->GetConnection(), u"settings");
    ready = framed.ready && engine->Create(Path(), nullptr, 0, CRKEngine5::SCreateInfo()) == 10001u;
    CRKSQLite db;
    ready = ready && db.Open(Path().GetString(), 1, false, true, true, 10) == 0 &&
            testsupport::WriteCatalogFixture(db, files, 20, 0);
    db.Close();
    ready = ready && framed.frame.LoadDatabase(Path(), false, false, false);
  }
  ~Maintained() {
    for (int p = 0; p < static_cast<int>(appevents::Place::eCount); ++p)
      framed.frame.SetAppEventListenerForTesting(static_cast<appevents::Place>(p), nullptr);
    framed.frame.CloseDatabase(false);
    framed.frame.DestroyWindow();
    framed.program.App().LendEngineForTesting(nullptr);
  }
  CString Path() const { return CString(framed.folder.Win(u"db.rkd5").c_str()); }
  std::string Posix() const { return framed.folder.Posix("db.rkd5"); }
  std::string Said(UINT command) {
    return appevents::Said(framed.folder, [&] { framed.frame.SendMessage(WM_COMMAND, command); });
  }
  // Runs the call once, when the database has been closed (the engine's too).
  void WhenClosed(std::function<void()> call) {
    auto once = std::make_shared<bool>(false);
    framed.frame.SetAppEventListenerForTesting(appevents::Place::eFolderTree, [this, call, once](const SAppEvent& e) {
      if (e.m_nType != eAppEventDatabaseClosed || engine->IsOpen() || *once) return;
      *once = true;
      call();
    });
  }
  // Rows of a table written and dropped again: free pages that a compaction gives back.
  bool LeaveDeletedRows() {
    CRKSQLite db;
    const bool done = db.Open(Path().GetString(), 1, false, true, true, 10) == 0 &&
                      db.Execute(u"CREATE TABLE dropped(data BLOB)") == 0 &&
                      db.Execute(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                                 u"INSERT INTO dropped SELECT randomblob(4000) FROM n") == 0 &&
                      db.Execute(u"DROP TABLE dropped") == 0;
    db.Close();
    return done;
  }
  bool OpenAndShown() { return engine->IsOpen() && framed.frame.IsDatabaseViewShown() && framed.frame.IsDatabaseReady(); }
  int Stored(const char16_t* format) {
    CString key;
    key.Format(format, engine->GetUniqueIDString().GetString());
    return VXSettingsStore::Instance()->GetInt32UM(key, -1);
  }

  appevents::Framed framed;
  CTZLLogfile log;
  VXFileSystem fs;
  std::unique_ptr<CRKEngine5> engine;
  bool ready = false;
};

std::string MainFrameMaintenanceIntegrity(const std::string& posix) {
  CRKSQLite db;
  if (db.Open(plat::FromUtf8(posix).c_str(), 1, true, true, true, 5) != 0) return "not opened";
  CRKSQLite::CStatement check(&db);
  if (check.Prepare(u"PRAGMA integrity_check") != 0 || check.Execute(true) != 100) return "not checked";
  return plat::ToUtf8(check.GetString(0).view());
}

}  // namespace

TEST(MainFrameMaintenance, CompactingShrinksADatabaseOf100000FilesKeepsItSoundAndOpensItAgain) {
  if (!testsupport::InFreshProcess()) return;
  Maintained maintained(100000);
  ASSERT_TRUE(maintained.ready);
  std::uintmax_t before = 0;
  bool deleted = false;
  maintained.WhenClosed([&] {
    deleted = maintained.LeaveDeletedRows();
    before = fs::file_size(maintained.Posix());
  });
  const std::string said = maintained.Said(CMainFrame::kCmdDbCompact);
  EXPECT_EQ(said, "");
  ASSERT_TRUE(deleted);
  maintained.framed.frame.CloseDatabase(false);
  EXPECT_LT(fs::file_size(maintained.Posix()), before - 2000u * 4000u);
  EXPECT_EQ(MainFrameMaintenanceIntegrity(maintained.Posix()), "ok");
  ASSERT_TRUE(maintained.framed.frame.LoadDatabase(maintained.Path(), false, false, false));
  EXPECT_EQ(maintained.Stored(u"app.dbcompact.%s.files"), 100000);
  EXPECT_GE(maintained.Stored(u"app.dbcompact.%s.dur"), 0);
  EXPECT_EQ(maintained.framed.frame.GetBusyCount(), 0);
}

TEST(MainFrameMaintenance, CompactingNeedsTheFilesSizeAnd32MiBFreeAndAlwaysOpensTheDatabaseAgain) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1");
  if (!testsupport::InFreshProcess()) return;
  Maintained maintained;
  ASSERT_TRUE(maintained.ready);
  struct Case {
    const char* name;
    long long spare;  // free bytes beside size + 32 MiB
    bool runs;
  } cases[] = {{"one byte less", -1, false}, {"exactly enough", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uintmax_t size = 0;
    maintained.WhenClosed([&] {
      size = fs::file_size(maintained.Posix());
      maintained.fs.SetDiskFreeBytesForTesting(true, size + 0x2000000 + c.spare);
    });
    const std::string said = maintained.Said(CMainFrame::kCmdDbCompact);
    maintained.fs.SetDiskFreeBytesForTesting(false, 0);
    if (c.runs) {
      EXPECT_EQ(said, "");
      EXPECT_EQ(maintained.Stored(u"app.dbcompact.%s.files"), 20);
    } else {
      const std::string needed = std::to_string((size + 0x2000000) >> 20);
      // The drive is named by its mount point.
      EXPECT_NE(said.find(": VXR_MSG_DB_COMPACT_DISKSPACE " + needed + " MiB on / -> 1\n"), std::string::npos)
          << said;
      // Nothing was stored for a compaction that did not run.
      EXPECT_EQ(maintained.Stored(u"app.dbcompact.%s.files"), -1);
    }
    EXPECT_TRUE(maintained.OpenAndShown());
    EXPECT_EQ(maintained.framed.frame.GetBusyCount(), 0);
  }
}

// A cancel reaches the worker through its flag: the compaction stops at its
// next progress answer and leaves the file as it was. (Once the compacted
// pages are being written back, SQLite asks no more and the compaction
// completes: the file is whole either way.)
TEST(MainFrameMaintenance, ACancelledCompactionWorkerLeavesTheFileAsItWas) {
  if (!testsupport::InFreshProcess()) return;
  Maintained maintained;
  ASSERT_TRUE(maintained.ready);
  maintained.framed.frame.CloseDatabase(false);
  ASSERT_TRUE(maintained.LeaveDeletedRows());
  const std::string before = MainFrameMaintenanceFile(maintained.Posix());
  EXPECT_EQ(CCompactDel::ProgressCallback(0), 0);
  CCompactDel worker(maintained.Path());
  worker.m_bCancel = true;
  ASSERT_NE(worker.BeginInvoke(THREAD_PRIORITY_BELOW_NORMAL), nullptr);
  ASSERT_TRUE(worker.AsynchResult().Wait(INFINITE));
  ASSERT_TRUE(worker.WaitForThreadEnd(INFINITE));
  EXPECT_FALSE(worker.m_bResult);
  EXPECT_EQ(plat::ToUtf8(worker.m_strError.view()), "interrupted");
  EXPECT_TRUE(MainFrameMaintenanceFile(maintained.Posix()) == before) << "the file changed";
  EXPECT_EQ(MainFrameMaintenanceIntegrity(maintained.Posix()), "ok");

  CCompactDel whole(maintained.Path());
  ASSERT_NE(whole.BeginInvoke(THREAD_PRIORITY_BELOW_NORMAL), nullptr);
  ASSERT_TRUE(whole.AsynchResult().Wait(INFINITE));
  ASSERT_TRUE(whole.WaitForThreadEnd(INFINITE));
  EXPECT_TRUE(whole.m_bResult) << plat::ToUtf8(whole.m_strError.view());
  EXPECT_LT(fs::file_size(maintained.Posix()), before.size());
}

namespace {

// Answers the next file dialog with the path, typed as the user would.
struct MainFrameMaintenanceChooser {
  explicit MainFrameMaintenanceChooser(const std::string& posix) : typed(plat::FromUtf8(posix)) {
    script.step = [this] { return answered || (answered = plat::ui::AnswerFileDialogForTesting(typed, true)); };
    script.Start();
  }
  std::u16string typed;
  bool answered = false;
  testsupport::ModalScript script;
};

}  // namespace

TEST(MainFrameMaintenance, RepairRunsOnAnotherDatabaseAndRefusesTheOpenOneByAnyPath) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1,1,1,2");
  if (!testsupport::InFreshProcess()) return;
  Maintained maintained;
  ASSERT_TRUE(maintained.ready);
  const testsupport::TestFolder& folder = maintained.framed.folder;
  ASSERT_EQ(maintained.engine->Create(CString(folder.Win(u"other.rkd5").c_str()), nullptr, 0, CRKEngine5::SCreateInfo()),
            10001u);
  ASSERT_TRUE(maintained.framed.frame.LoadDatabase(maintained.Path(), false, false, false));
  fs::create_symlink(folder.Posix("db.rkd5"), folder.Posix("link.rkd5"));
  struct Case {
    const char* chosen;
    const char* said;  // every message of the command, in order
  } cases[] = {
      {"other.rkd5", ": VXR_MSG_DB_REPAIR_INFO -> 1\n: VXR_MSG_DB_REPAIR_SUCCESS -> 1\n"},
      {"db.rkd5", ": VXR_MSG_DB_REPAIR_INFO -> 1\n: VXR_MSG_DB_REPAIR_OPENDB -> 1\n"},
      {"link.rkd5", ": VXR_MSG_DB_REPAIR_INFO -> 1\n: VXR_MSG_DB_REPAIR_OPENDB -> 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    MainFrameMaintenanceChooser chooser(folder.Posix(c.chosen));
    const std::string said = maintained.Said(CMainFrame::kCmdDbRepair);
    EXPECT_TRUE(chooser.answered);
    std::string lines;  // without the titles
    for (size_t at = said.find("]: "); at != std::string::npos; at = said.find("]: ", at + 1))
      lines += said.substr(at + 1, said.find('\n', at) - at);
    EXPECT_EQ(lines, c.said) << said;
    EXPECT_TRUE(maintained.OpenAndShown());
    CRKProgressDialog* dialog = maintained.framed.frame.GetProgressDialog();
    EXPECT_TRUE(!dialog || !dialog->GetSafeHwnd());
  }
  // Cancel at the first question ends the command before the file dialog.
  const std::string said = maintained.Said(CMainFrame::kCmdDbRepair);
  EXPECT_NE(said.find(": VXR_MSG_DB_REPAIR_INFO -> 2\n"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_EQ(maintained.framed.program.LogText().find("Repair: Failed"), std::string::npos);
}

TEST(MainFrameMaintenance, TheDiagnosisKeepsTheEnginesDatabaseAndOpensItAgainOnlyAfterAFailure) {
  if (!testsupport::InFreshProcess()) return;
  Maintained maintained;
  ASSERT_TRUE(maintained.ready);
  // Other test programs diagnose at the same time: the log is the test's own.
  CDlgDBDiagDelegate::SetLogFolderForTesting(CString((maintained.framed.folder.Win() + u"\\").c_str()));
  CMainFrame& frame = maintained.framed.frame;
  CRKEngine5& engine = *maintained.engine;
  struct Case {
    const char* name;
    bool throws;
    bool reopened;
  } cases[] = {{"the diagnosis runs", false, false}, {"the diagnosis throws", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.SetOpenedTickForTesting(1);
    bool sawOpenEngineWithoutInterface = false, started = false, examined = false;
    int errors = -1;
    // The dialog's run: OK, the end of the run, then Cancel closes it (or the step throws).
    testsupport::ModalScript script;
    script.step = [&] {
      // Past its initialisation; the script's own messages keep the loop
      // from the idle turn in which a modal dialog is shown.
      CDlgDBDiag* dialog = CDlgDBDiag::RunningForTesting();
      if (!dialog) return false;
      if (!started) {
        sawOpenEngineWithoutInterface = engine.IsOpen() && !frame.IsDatabaseViewShown();
        started = true;
        dialog->SendMessage(WM_COMMAND, IDOK, 0);
        return false;
      }
      if (dialog->IsRunning()) return false;
      examined = dialog->GetWorker()->m_bExamined;
      errors = dialog->GetWorker()->m_nErrors;
      if (c.throws) throw CRKException(10000, 0, u"test", __LINE__, false);
      dialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
      return true;
    };
    script.Start();
    frame.OnDatabaseDiagnosis();
    script.DestroyWindow();
    EXPECT_TRUE(sawOpenEngineWithoutInterface);
    EXPECT_TRUE(examined);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(CDlgDBDiag::RunningForTesting(), nullptr);
    EXPECT_TRUE(maintained.OpenAndShown());
    // Attached again, the engine kept the database it had; opened again, it has a new opening time.
    EXPECT_EQ(engine.OpenedTick() != 1, c.reopened);
    EXPECT_EQ(frame.GetBusyCount(), 0);
  }
}

namespace {

// A program of the test in a companion's place: it notes its arguments in a file beside it.
std::string MainFrameMaintenanceCompanion(const testsupport::TestFolder& folder, const std::string& name) {
  const std::string path = folder.Posix("programs/" + name);
  fs::create_directories(folder.Posix("programs"));
  std::ofstream(path) << "#!/bin/sh\necho \"$0 $#\" > \"$0.started\"\n";
  ::chmod(path.c_str(), 0755);
  return path + ".started";
}

}  // namespace

TEST(MainFrameMaintenance, TheCompanionsStartFromTheProgramFolderAndPackAndGoClosesTheFrameWithoutItsQuestions) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,2,1,1");
  if (!testsupport::InFreshProcess()) return;
  Maintained maintained;
  ASSERT_TRUE(maintained.ready);
  CMainFrame& frame = maintained.framed.frame;
  const testsupport::TestFolder& folder = maintained.framed.folder;
  maintained.framed.program.App().SetProgramFolderForTesting(CString(folder.Win(u"programs\\").c_str()));
  // A companion that is not there is said with the system's reason and
  // logged; pack-and-go that did not start leaves the frame as it was.
  fs::create_directories(folder.Posix("programs"));
  struct Missing {
    UINT command;
    const char* program;
  };
  MSG message;
  for (const Missing& m : {Missing{CMainFrame::kCmdDbConverter, "RKDBConverter5"},
                           Missing{CMainFrame::kCmdDbPackAndGo, "RKPackAndGo5"}}) {
    SCOPED_TRACE(m.program);
    const std::string said = maintained.Said(m.command);
    EXPECT_NE(said.find(std::string(m.program) + " could not be started"), std::string::npos) << said;
    const std::string reason = ": The system cannot find the file specified.";
    EXPECT_NE(said.find(folder.Posix("programs/") + m.program + reason), std::string::npos) << said;
    EXPECT_NE(maintained.framed.program.LogText().find(std::string(m.program) + " could not be started"),
              std::string::npos);
    EXPECT_FALSE(frame.IsSkippingClosePrompts());
    EXPECT_FALSE(::PeekMessageW(&message, frame.m_hWnd, WM_CLOSE, WM_CLOSE, PM_NOREMOVE));
  }

  const std::string converter = MainFrameMaintenanceCompanion(folder, "RKDBConverter5");
  const std::string packAndGo = MainFrameMaintenanceCompanion(folder, "RKPackAndGo5");
  EXPECT_EQ(maintained.Said(CMainFrame::kCmdDbConverter), "");
  ASSERT_TRUE(testsupport::Eventually([&] { return !MainFrameMaintenanceFile(converter).empty(); }));
  EXPECT_EQ(MainFrameMaintenanceFile(converter), folder.Posix("programs/RKDBConverter5") + " 0\n");
  EXPECT_FALSE(frame.IsSkippingClosePrompts());
  EXPECT_FALSE(::PeekMessageW(&message, frame.m_hWnd, WM_CLOSE, WM_CLOSE, PM_NOREMOVE));

  // Pack-and-go asks before the frame closes: Cancel starts nothing and
  // leaves the frame and its database as they were.
  std::string said = maintained.Said(CMainFrame::kCmdDbPackAndGo);
  EXPECT_NE(said.find("VXR_MSG_PACKANDGO_CLOSE -> 2\n"), std::string::npos) << said;
  EXPECT_FALSE(frame.IsSkippingClosePrompts());
  EXPECT_FALSE(::PeekMessageW(&message, frame.m_hWnd, WM_CLOSE, WM_CLOSE, PM_NOREMOVE));
  EXPECT_TRUE(maintained.OpenAndShown());
  EXPECT_FALSE(fs::exists(packAndGo));
  said = maintained.Said(CMainFrame::kCmdDbPackAndGo);
  EXPECT_NE(said.find("VXR_MSG_PACKANDGO_CLOSE -> 1\n"), std::string::npos) << said;
  ASSERT_TRUE(testsupport::Eventually([&] { return !MainFrameMaintenanceFile(packAndGo).empty(); }));
  EXPECT_EQ(MainFrameMaintenanceFile(packAndGo), folder.Posix("programs/RKPackAndGo5") + " 0\n");
  EXPECT_TRUE(frame.IsSkippingClosePrompts());
  EXPECT_TRUE(::PeekMessageW(&message, frame.m_hWnd, WM_CLOSE, WM_CLOSE, PM_REMOVE));
}

TEST(MainFrameMaintenance, TheBackupSaysItIsNotThereAndTheTimelineRebuildReloadsTheDatabase) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,6,7");
  if (!testsupport::InFreshProcess()) return;
  Maintained maintained;
  ASSERT_TRUE(maintained.ready);
  EXPECT_NE(maintained.Said(CMainFrame::kCmdDbBackup).find(": VXR_MSG_NOTIMPLEMENTED -> 1\n"), std::string::npos);
  bool reload = false;
  maintained.framed.frame.SetAppEventListenerForTesting(appevents::Place::eIDPlate, [&](const SAppEvent& e) {
    if (e.m_nType == eAppEventReloadDatabase) reload = true;
  });
  maintained.Said(CMainFrame::kCmdDbRebuildTimeline);
  // The reload comes as a posted event, once the frame's messages run.
  EXPECT_FALSE(reload);
  MSG message;
  ASSERT_TRUE(testsupport::Eventually([&] {
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    return reload;
  }));
  // "No" rebuilds nothing and reloads nothing.
  reload = false;
  maintained.Said(CMainFrame::kCmdDbRebuildTimeline);
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
  EXPECT_FALSE(reload);
  EXPECT_TRUE(maintained.OpenAndShown());
}
