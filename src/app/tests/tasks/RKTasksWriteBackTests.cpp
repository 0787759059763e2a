// Pending metadata written back into JPEGs the test makes, through the real
// tool, every file read back with a separate tool call: an interactive
// write-back of 200 files with one read-only on the worker, with its one
// message and application event 20; a cancel after the first progress step,
// which keeps what was written and leaves the rest pending; the empty
// backlog; a script's write-back, which shows nothing; the question of
// the whole backlog's write-back answered No and Yes; and the popup after a
// long write-back while the program is in the background.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "MetabaseEditTestSupport.h"
#include "src/app/application/AppEvent.h"
#include "base/VXProperty.h"
#include "src/app/feedback/RKPopupManager.h"
#include "src/app/feedback/RKPopupOptions.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tasks/RKTasksMetabaseEdit.h"
#include "src/app/tasks/RKTasksWriteBack.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "ui/XTPPopupControl.h"

namespace {

std::vector<UINT> WriteBackIds(UINT n) {
  std::vector<UINT> ids;
  for (UINT id = 1; id <= n; ++id) ids.push_back(id);
  return ids;
}

void WriteBackReadOnly(const std::string& path) {
  std::filesystem::permissions(
      path,
      std::filesystem::perms::owner_write | std::filesystem::perms::group_write | std::filesystem::perms::others_write,
      std::filesystem::perm_options::remove);
}

// The numbers of the application events 20 the frame heard.
struct WriteBackHeard {
  explicit WriteBackHeard(CMainFrame& frame) : frame_(frame) {
    frame.SetAppEventListenerForTesting(CMainFrame::EAppEventPlace::eFolderTree, [this](const SAppEvent& e) {
      if (e.m_nType == 20) numbers.push_back(e.m_nParam);
    });
  }
  ~WriteBackHeard() { frame_.SetAppEventListenerForTesting(CMainFrame::EAppEventPlace::eFolderTree, nullptr); }
  CMainFrame& frame_;
  std::vector<int> numbers;
};

// Files 1..n with a rating each, waiting for write-back.
void WriteBackEdit(mbedittest::Program& program, UINT n) {
  ASSERT_TRUE(program.Store().SetRating(WriteBackIds(n), 4));
  ASSERT_EQ(mbedittest::Pending(program.Engine(), n), WriteBackIds(n));
}

TEST(TaskMetabaseWriteBack, TwoHundredFilesWithOneReadOnlyAreWrittenOnTheWorker) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1");
  constexpr UINT kFiles = 200, kReadOnly = 57;
  mbedittest::Program program(kFiles);
  ASSERT_TRUE(program.ready);
  WriteBackEdit(program, kFiles);
  WriteBackReadOnly(program.db.Posix(kReadOnly));
  WriteBackHeard heard(program.framed.frame);
  int looks = 0;
  CRKTaskMetabaseWriteBackDel::SetPollHookForTesting([&](CRKProgressDialog* dialog, int) {
    if (dialog) ++looks;
  });
  CRKTaskMetabase task(true);
  bool result = false;
  const std::string said = appevents::Said(program.framed.folder, [&] { result = task.WriteBack(WriteBackIds(kFiles), nullptr); });
  CRKTaskMetabaseWriteBackDel::SetPollHookForTesting(nullptr);
  EXPECT_TRUE(result);
  EXPECT_FALSE(task.CanUndo());
  EXPECT_EQ(said, "MessageBox []: 1 not writable -> 1\n") << "the read-only file said once, before writing";
  EXPECT_GT(looks, 0) << "the progress dialog followed the worker";
  EXPECT_EQ(heard.numbers, std::vector<int>{199});
  const std::map<std::string, std::string> ratings = mbedittest::FileRatings(program.db.Folder().Posix("files"));
  for (UINT id = 1; id <= kFiles; ++id) {
    const std::string name = "f" + std::to_string(id) + ".jpg";
    const auto it = ratings.find(name);
    ASSERT_NE(it, ratings.end()) << name;
    EXPECT_EQ(it->second, id == kReadOnly ? "-" : "4") << name;
  }
  EXPECT_EQ(mbedittest::Pending(program.Engine(), kFiles), std::vector<UINT>{kReadOnly});
}

TEST(TaskMetabaseWriteBack, ACancelAfterTheFirstStepKeepsWhatWasWrittenAndTheRestPending) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1");
  constexpr UINT kFiles = 20;
  mbedittest::Program program(kFiles);
  ASSERT_TRUE(program.ready);
  WriteBackEdit(program, kFiles);
  // The worker waits after its first file until the cancel has reached it,
  // so the cancel comes after exactly one step however busy the machine is.
  CRKTaskMetabaseWriteBackDel::SetProgressHookForTesting([](CRKTaskMetabaseWriteBackDel& worker) {
    if (worker.Done() != 1) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // The deadline only bounds a hang.
    while (!worker.IsKilled() && std::chrono::steady_clock::now() < deadline)
      // Paces the poll of the worker's own kill flag, which has no event to wait on.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  CRKTaskMetabaseWriteBackDel::SetPollHookForTesting([](CRKProgressDialog* dialog, int done) {
    if (dialog && done >= 1) dialog->m_bCancelled = true;
  });
  WriteBackHeard heard(program.framed.frame);
  CRKTaskMetabase task(true);
  appevents::Said(program.framed.folder, [&] { task.WriteBack(WriteBackIds(kFiles), nullptr); });
  CRKTaskMetabaseWriteBackDel::SetProgressHookForTesting(nullptr);
  CRKTaskMetabaseWriteBackDel::SetPollHookForTesting(nullptr);

  const std::map<std::string, std::string> ratings = mbedittest::FileRatings(program.db.Folder().Posix("files"));
  std::vector<UINT> written, unwritten;
  for (UINT id = 1; id <= kFiles; ++id) {
    const auto it = ratings.find("f" + std::to_string(id) + ".jpg");
    ASSERT_NE(it, ratings.end());
    (it->second == "4" ? written : unwritten).push_back(id);
  }
  EXPECT_EQ(written, std::vector<UINT>{1}) << "the file written before the cancel";
  EXPECT_EQ(mbedittest::Pending(program.Engine(), kFiles), unwritten) << "the files not reached stay pending";
  EXPECT_EQ(heard.numbers, std::vector<int>{1});
}

TEST(TaskMetabaseWriteBack, AnEmptyBacklogSaysSoAndAScriptSeesNothing) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1");
  constexpr UINT kFiles = 3;
  mbedittest::Program program(kFiles);
  ASSERT_TRUE(program.ready);
  {
    SCOPED_TRACE("nothing pending");
    CRKTaskMetabase task(true);
    bool result = false;
    const std::string said = appevents::Said(program.framed.folder, [&] { result = task.WriteBackAll(nullptr); });
    EXPECT_TRUE(result);
    EXPECT_EQ(said, "MessageBox []: Nothing to write -> 1\n") << "no question asked";
  }
  WriteBackEdit(program, kFiles);
  WriteBackReadOnly(program.db.Posix(2));
  WriteBackHeard heard(program.framed.frame);
  {
    SCOPED_TRACE("a script's write-back with a read-only file");
    CRKTaskMetabase task(false);
    bool result = false;
    const std::string said =
        appevents::Said(program.framed.folder, [&] { result = task.WriteBack(WriteBackIds(kFiles), nullptr); });
    EXPECT_TRUE(result);
    EXPECT_EQ(said, "");
    EXPECT_EQ(heard.numbers, std::vector<int>{2});
    EXPECT_EQ(mbedittest::Pending(program.Engine(), kFiles), std::vector<UINT>{2});
  }
  {
    SCOPED_TRACE("a script's write-back of everything pending");
    std::filesystem::permissions(program.db.Posix(2), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    CRKTaskMetabase task(false);
    const std::string said = appevents::Said(program.framed.folder, [&] { task.WriteBackAll(nullptr); });
    EXPECT_EQ(said, "");
    EXPECT_EQ(heard.numbers, (std::vector<int>{2, 1}));
    EXPECT_TRUE(mbedittest::Pending(program.Engine(), kFiles).empty());
    EXPECT_EQ(wbtest::WriteBackDatabase::Read(program.db.Posix(2), "XMP-xmp:Rating"), "4");
  }
}

// An exception on the worker is a failure, never the success the store did
// not report; the program goes on.
TEST(TaskMetabaseWriteBack, AnExceptionOnTheWorkerIsAFailure) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1");
  constexpr UINT kFiles = 4;
  mbedittest::Program program(kFiles);
  ASSERT_TRUE(program.ready);
  WriteBackEdit(program, kFiles);
  CRKTaskMetabaseWriteBackDel::SetProgressHookForTesting([](CRKTaskMetabaseWriteBackDel& worker) {
    if (worker.Done() == 1) throw std::runtime_error("the worker fails");
  });
  CRKTaskMetabase task(true);
  bool result = true;
  appevents::Said(program.framed.folder, [&] { result = task.WriteBack(WriteBackIds(kFiles), nullptr); });
  CRKTaskMetabaseWriteBackDel::SetProgressHookForTesting(nullptr);
  EXPECT_FALSE(result);
}

}  // namespace

namespace {

// The write-back question answered No writes nothing and leaves every file
// pending without event 20; answered Yes, every file is written.
TEST(TaskMetabaseWriteBack, WriteBackAllWritesOnlyWhenTheQuestionIsAnsweredYes) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "7,6");
  constexpr UINT kFiles = 3;
  mbedittest::Program program(kFiles);
  ASSERT_TRUE(program.ready);
  WriteBackEdit(program, kFiles);
  struct Case {
    const char* what;
    int answer;
    const char* rating;  // every file's rating on disk afterwards
    std::vector<UINT> pending;
    std::vector<int> heard;
  };
  const Case cases[] = {
      {"No", IDNO, "-", WriteBackIds(kFiles), {}},
      {"Yes", IDYES, "4", {}, {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBackHeard heard(program.framed.frame);
    CRKTaskMetabase task(true);
    bool result = true;
    const std::string said = appevents::Said(program.framed.folder, [&] { result = task.WriteBackAll(nullptr); });
    EXPECT_FALSE(result) << "true only when there was nothing to write";
    EXPECT_EQ(said, "MessageBox []: Write 3? -> " + std::to_string(c.answer) + "\n");
    EXPECT_EQ(heard.numbers, c.heard);
    EXPECT_EQ(mbedittest::Pending(program.Engine(), kFiles), c.pending);
    const std::map<std::string, std::string> ratings = mbedittest::FileRatings(program.db.Folder().Posix("files"));
    for (UINT id = 1; id <= kFiles; ++id) {
      const auto it = ratings.find("f" + std::to_string(id) + ".jpg");
      ASSERT_NE(it, ratings.end()) << id;
      EXPECT_EQ(it->second, c.rating) << id;
    }
  }
}

// A write-back that took more than 10 s says so in a popup, only while
// another window is in front, popups are on and the caller is interactive.
// The write-back's clock is the test's: it reads the given time at the end.
TEST(TaskMetabaseWriteBack, ALongWriteBackShowsItsPopupOnlyWhileTheProgramIsInTheBackground) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1,1,1,1,1,1,1");
  constexpr UINT kFiles = 2;
  mbedittest::Program program(kFiles);
  ASSERT_TRUE(program.ready);
  CMainFrame& frame = program.framed.frame;
  CRKPopupManager* popups = frame.GetPopupManager();
  ASSERT_NE(popups, nullptr);
  VXProperty* showPopups =
      program.framed.program.App().GetAppSettings()->VXPGetProperty(CAppSettings::ePrefShowPopups);
  ASSERT_NE(showPopups, nullptr);
  CWnd other;
  ASSERT_TRUE(other.CreateEx(0, nullptr, u"Another program", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 100, 100),
                             nullptr, 0));
  struct Case {
    const char* what;
    ULONGLONG took;
    bool frameInFront, popupsOn, interactive;
    bool shows;
  };
  const Case cases[] = {
      {"longer than 10 s in the background", 10001, false, true, true, true},
      {"10 s exactly", 10000, false, true, true, false},
      {"the program in front", 60000, true, true, true, false},
      {"popups switched off", 60000, false, false, true, false},
      {"a script's write-back", 60000, false, true, false, false},
  };
  // A window that is not shown cannot come to the front.
  frame.ShowWindow(SW_SHOW);
  int rating = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new rating each time: storing the one written before changes nothing.
    ASSERT_TRUE(program.Store().SetRating(WriteBackIds(kFiles), ++rating));
    ASSERT_EQ(mbedittest::Pending(program.Engine(), kFiles), WriteBackIds(kFiles));
    showPopups->SetBool(c.popupsOn);
    ::SetForegroundWindow(c.frameInFront ? frame.GetSafeHwnd() : other.GetSafeHwnd());
    ASSERT_EQ(RKIsMainWindowForeground(), c.frameInFront);
    bool started = false;
    CRKTaskMetabaseWriteBackDel::SetClockForTesting([&] {
      const ULONGLONG now = started ? 5000 + c.took : 5000;
      started = true;
      return now;
    });
    CRKTaskMetabase task(c.interactive);
    bool result = false;
    appevents::Said(program.framed.folder, [&] { result = task.WriteBack(WriteBackIds(kFiles), nullptr); });
    CRKTaskMetabaseWriteBackDel::SetClockForTesting(nullptr);
    EXPECT_TRUE(result);
    EXPECT_TRUE(mbedittest::Pending(program.Engine(), kFiles).empty());
    ASSERT_EQ(popups->GetPopupCount(), c.shows ? 1 : 0);
    if (c.shows) {
      const CString markup = popups->GetPopup(0)->GetItem(0)->GetMarkup();
      EXPECT_NE(markup.Find(u">Written back<"), -1) << plat::ToUtf8(std::u16string(markup.GetString()));
      EXPECT_NE(markup.Find(u"Source='191'"), -1);
    }
    popups->CloseAll();
  }
  other.DestroyWindow();
}

}  // namespace
