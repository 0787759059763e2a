// The conventions every task operation shares, on a catalogue the test
// writes: the catch-all answers the operation's failure for each kind of
// exception and logs it under the caller's source name; the transaction
// keeps or drops its rows by its auto-commit flag and what was called; the
// queue pause disables the update queue for its block and leaves it as it
// found it; a task takes the application's engine and its title's text.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "TasksTestSupport.h"
#include "base/RKException.h"
#include "src/app/tasks/RKTaskBase.h"
#include "src/app/tasks/RKTaskIds.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/LogFile.h"
#include "testsupport/TestFolder.h"

namespace {

UINT TaskBaseRows(CRKEngine5& engine) {
  std::vector<UINT> values;
  CRKSQLite::CStatement statement(&engine.DB());
  if (statement.Prepare(u"SELECT v FROM task_base_test") == 0) statement.ExecuteAndFetch(values);
  return static_cast<UINT>(values.size());
}

}  // namespace

TEST(TaskBase, TheCatchAllAnswersFailureForEveryKindAndNamesTheCaller) {
  testsupport::TestFolder folder;
  CTZLLogfile log;
  ASSERT_TRUE(log.Open(folder.Win(u"log.txt").c_str(), 10));
  struct Case {
    const char* name;
    void (*raise)();
    const char* logged;
  };
  const Case cases[] = {
      {"an engine exception", [] { throw CRKException(10020, 0, u"Elsewhere.cpp", 1, true); }, "10020"},
      {"a framework exception", [] { throw CFileException(); }, "CException"},
      {"anything else", [] { throw std::runtime_error("other"); }, "..."},
  };
  size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DWORD result = RKTaskRun(&log, u"CRKTaskTest::Operation", u"TaskSource.cpp", 7, DWORD{10002}, [&]() -> DWORD {
      c.raise();
      return 10001;
    });
    EXPECT_EQ(result, 10002u);
    log.Flush();
    const std::string all = testsupport::LogFileAsUtf8(folder.Posix("log.txt"));
    // Only what this case added: the error line names the caller's source and line.
    const std::string text = all.substr(std::min(seen, all.size()));
    seen = all.size();
    EXPECT_NE(text.find(c.logged), std::string::npos) << text;
    EXPECT_NE(text.find("TaskSource.cpp(7)"), std::string::npos) << text;
  }
  EXPECT_TRUE(RKTaskRun(&log, u"CRKTaskTest::Operation", u"TaskSource.cpp", 7, false, [] { return true; }));
  log.Close();
}

TEST(TaskBase, TheTransactionAndTheQueuePauseEndAsTheyPromise) {
  if (!testsupport::InFreshProcess()) return;
  taskstest::Catalogued program(3);
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = *program.engine;
  ASSERT_EQ(engine.DB().Execute(u"CREATE TABLE task_base_test (v INTEGER)"), 0);
  struct Case {
    const char* name;
    bool autoCommit;
    int end;  // 0 nothing called, 1 Commit, 2 Rollback
    UINT kept;
  };
  const Case cases[] = {
      {"auto-commit, nothing called", true, 0, 1},
      {"auto-commit, rolled back", true, 2, 0},
      {"no auto-commit, nothing called", false, 0, 0},
      {"no auto-commit, committed", false, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(engine.DB().Execute(u"DELETE FROM task_base_test"), 0);
    {
      CRKTaskTransaction transaction(&engine, c.autoCommit, u"TaskBaseTests", __LINE__);
      ASSERT_TRUE(transaction.Begin());
      ASSERT_EQ(engine.DB().Execute(u"INSERT INTO task_base_test (v) VALUES (1)"), 0);
      if (c.end == 1) EXPECT_TRUE(transaction.Commit());
      if (c.end == 2) EXPECT_TRUE(transaction.Rollback());
    }
    EXPECT_EQ(TaskBaseRows(engine), c.kept);
  }

  CRKEngineUpdateQueue& queue = engine.UpdateQueue();
  for (bool enabled : {true, false}) {
    SCOPED_TRACE(enabled ? "an enabled queue" : "a disabled queue");
    queue.Enable(enabled);
    {
      CRKTaskQueuePause pause(&engine, true);
      EXPECT_FALSE(queue.IsEnableSet());
    }
    EXPECT_EQ(queue.IsEnableSet(), enabled);
  }
  queue.Enable(false);

  CRKTaskBase task(rktask::kIdDatabase, u"VXR_TASKMAN_RELATIONS", false);
  EXPECT_EQ(task.Engine(), &engine);
  EXPECT_EQ(std::u16string(task.Name().GetString()), u"Maintenance");
  EXPECT_EQ(std::u16string(task.ID().GetString()), rktask::kIdDatabase);
  EXPECT_FALSE(task.CanUndo());
  EXPECT_EQ(task.GetMemorySize(), task.VXTask::GetMemorySize() + 44);
}
