// The database task's clearing of the queues on a catalogue the test
// writes, every file pending in both ways, with update-queue rows and
// write-back rows: kind 1 and kind 2, each with and without a file list,
// and both in one call, as a table of the rows and state bits left. The
// update queue's workers are stopped during the work and started again on
// every way out, an exception between the stop and the start included; a
// transaction that cannot begin clears nothing and answers false, with the
// error message for an interactive task and none for a script's, whose
// work never shows the busy state. Undo changes nothing and answers true.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "TasksTestSupport.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "src/app/tasks/RKTasksDataBase.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"

namespace {

constexpr UINT kTasksDbFiles = 6;
const std::vector<UINT> kTasksDbAll = {1, 2, 3, 4, 5, 6};
// The files with pending write-back rows.
const std::vector<UINT> kTasksDbWriteBack = {2, 4, 6};

// Every file pending for core work with a core entry each, a metadata-read
// entry for 1 and 3; files 2, 4, 6 pending for write-back with their rows.
void TasksDbFill(CRKEngine5& engine) {
  CRKEngineUpdateQueue& queue = engine.UpdateQueue();
  queue.RemoveEntry(0, CRKEngineUpdateQueue::eAll);
  ASSERT_EQ(queue.AddEntries(kTasksDbAll, CRKEngineUpdateQueue::eCore, 16, 0), 10001u);
  ASSERT_EQ(queue.AddEntries({1, 3}, CRKEngineUpdateQueue::eMeta, 0, 0), 10001u);
  engine.SetFilePending(kTasksDbAll, false);
  engine.SetFilePending(kTasksDbWriteBack, true);
  ASSERT_EQ(engine.DB().Execute(u"DELETE FROM md_tag_data_wb"), 0);
  for (UINT id : kTasksDbWriteBack) {
    CString sql;
    sql.Format(u"INSERT INTO md_tag_data_wb (oid,tag_oid,lang,flags) VALUES (%u,(SELECT MIN(oid) FROM md_tag),NULL,1)", id);
    ASSERT_EQ(engine.DB().Execute(sql.GetString()), 0);
  }
  engine.Metabase().InvalidateWriteBackFileCache();
}

// The bits TasksDbFill leaves.
std::vector<UINT> TasksDbFilled() { return {1024, 3072, 1024, 3072, 1024, 3072}; }

std::set<UINT> TasksDbQueued(CRKEngine5& engine) {
  std::set<UINT> files;
  for (const auto& [file, type, flags] : taskstest::QueueRows(engine)) files.insert(file);
  return files;
}

std::set<UINT> TasksDbWriteBackRows(CRKEngine5& engine) {
  std::vector<UINT> ids;
  CRKSQLite::CStatement statement(&engine.DB());
  if (statement.Prepare(u"SELECT DISTINCT oid FROM md_tag_data_wb") == 0) statement.ExecuteAndFetch(ids);
  return {ids.begin(), ids.end()};
}

std::vector<UINT> TasksDbBits(CRKEngine5& engine) {
  std::vector<UINT> bits;
  for (UINT id : kTasksDbAll) bits.push_back(taskstest::PendingBits(engine, id));
  return bits;
}

struct TasksDbCase {
  const char* name;
  DWORD kinds;
  std::vector<UINT> files;
  std::set<UINT> queued;     // files with update-queue rows left
  std::set<UINT> writeBack;  // files with write-back rows left
  std::vector<UINT> bits;    // the state bits of files 1..6 afterwards
};

}  // namespace

TEST(TaskDatabase, ClearQueuesLeavesTheRowsAndBitsOfEachKind) {
  if (!testsupport::InFreshProcess()) return;
  constexpr UINT B = 1024 | 2048, P = 1024, M = 2048;
  const std::vector<TasksDbCase> cases = {
      {"kind 1 for two files", 1, {1, 2}, {3, 4, 5, 6}, {2, 4, 6}, {0, M, P, B, P, B}},
      {"kind 1 for every file", 1, {}, {}, {2, 4, 6}, {0, M, 0, M, 0, M}},
      {"kind 2 for a file with write-back and one without", 2, {2, 3}, {1, 2, 3, 4, 5, 6}, {4, 6},
       {P, P, P, B, P, B}},
      {"kind 2 for every file with write-back", 2, {}, {1, 2, 3, 4, 5, 6}, {}, {P, P, P, P, P, P}},
      {"both kinds for one file", 3, {4}, {1, 2, 3, 5, 6}, {2, 6}, {P, B, P, 0, P, B}},
      {"both kinds for every file", 3, {}, {}, {}, {0, 0, 0, 0, 0, 0}},
  };
  taskstest::Catalogued program(kTasksDbFiles);
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = *program.engine;
  for (const TasksDbCase& c : cases) {
    SCOPED_TRACE(c.name);
    TasksDbFill(engine);
    ASSERT_EQ(TasksDbBits(engine), (std::vector<UINT>{P, B, P, B, P, B}));
    taskstest::HideBusyPane(program.Frame());
    CRKTaskDatabase task(false);
    int busyInside = -1;
    task.SetAfterQueueStopForTesting([&] { busyInside = program.Frame().GetBusyCount(); });
    EXPECT_TRUE(task.ClearQueues(c.kinds, c.files));
    EXPECT_EQ(busyInside, 0) << "a script's task shows no busy state";
    EXPECT_GT(engine.UpdateQueue().WorkerCountOf(CRKEngineUpdateQueue::eCore), 0u) << "the queue runs again";
    EXPECT_EQ(TasksDbQueued(engine), c.queued);
    EXPECT_EQ(TasksDbWriteBackRows(engine), c.writeBack);
    EXPECT_EQ(TasksDbBits(engine), c.bits);
    EXPECT_TRUE(task.Undo());
    EXPECT_EQ(TasksDbBits(engine), c.bits) << "undo changes nothing";
    EXPECT_FALSE(taskstest::BusyPaneShown(program.Frame())) << "neither the work nor its undo was busy";
  }
}

TEST(TaskDatabase, TheQueueRunsAgainAfterEveryFailure) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1");
  taskstest::Catalogued program(kTasksDbFiles);
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = *program.engine;
  CRKEngineUpdateQueue& queue = engine.UpdateQueue();
  TasksDbFill(engine);
  const std::set<UINT> queued = TasksDbQueued(engine);
  {
    SCOPED_TRACE("an exception between the stop and the start");
    CRKTaskDatabase task(false);
    DWORD workersInside = 99;
    task.SetAfterQueueStopForTesting([&] {
      workersInside = queue.WorkerCountOf(CRKEngineUpdateQueue::eCore);
      throw std::runtime_error("injected");
    });
    std::string said;
    bool result = true;
    said = appevents::Said(program.framed.folder, [&] { result = task.ClearQueues(3, {}); });
    EXPECT_FALSE(result);
    EXPECT_EQ(workersInside, 0u) << "the workers were stopped";
    EXPECT_GT(queue.WorkerCountOf(CRKEngineUpdateQueue::eCore), 0u);
    EXPECT_EQ(said, "") << "a script's task shows no message";
    EXPECT_EQ(TasksDbQueued(engine), queued);
    EXPECT_EQ(TasksDbBits(engine), TasksDbFilled());
  }
  {
    SCOPED_TRACE("a transaction that cannot begin, for an interactive task");
    CSQLiteTransaction reading(&engine.DB(), false, u"a reader of the test", __LINE__);
    ASSERT_TRUE(reading.BeginTrans(false, true));
    CRKTaskDatabase task(true);
    int busyInside = -1;
    task.SetAfterQueueStopForTesting([&] { busyInside = program.Frame().GetBusyCount(); });
    bool result = true;
    const std::string said = appevents::Said(program.framed.folder, [&] { result = task.ClearQueues(3, {}); });
    reading.Rollback();
    EXPECT_FALSE(result);
    EXPECT_EQ(busyInside, 1);
    EXPECT_EQ(said, "MessageBox []: The operation failed -> 1\n");
    EXPECT_GT(queue.WorkerCountOf(CRKEngineUpdateQueue::eCore), 0u);
    EXPECT_EQ(TasksDbQueued(engine), queued);
    EXPECT_EQ(TasksDbBits(engine), TasksDbFilled());
  }
  EXPECT_EQ(program.Frame().GetBusyCount(), 0);
}
