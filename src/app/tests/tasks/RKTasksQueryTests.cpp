// The query task on a catalogue the test writes: the checksum search finds
// exactly the files whose checksum and size equal an original's; a query
// made from a list of files holds them (score 100, in order) under key 0
// without running, an empty list leaving an empty result there; a
// non-interactive run that another thread cancels answers false; an
// interactive run works under the busy state. The task never becomes
// undoable.
#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "TasksTestSupport.h"
#include "base/BitVector.h"
#include "dll/engine/tests/query/VisualQueryTestSupport.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryManager.h"
#include "imaging/VXPIP.h"
#include "src/app/tasks/RKTasksQuery.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/Watchdog.h"

namespace {

constexpr UINT kTasksQueryFiles = 9;

// Files 1, 4 and 7 share one checksum and size, 2 and 5 another; 3 has 1's
// checksum with another size; the rest are unique.
void TasksQueryShape(CRKCatFile5& file) {
  auto& p = file.Properties();
  const UINT id = file.Oid();
  p.CRC = 50000 + id;
  p.Size = 7000 + id;
  if (id == 1 || id == 4 || id == 7) p.CRC = 111, p.Size = 2000;
  if (id == 2 || id == 5) p.CRC = 222, p.Size = 3000;
  if (id == 3) p.CRC = 111;
}

CBitVector TasksQuerySet(std::initializer_list<UINT> ids) {
  CBitVector set;
  for (UINT id : ids) set.Set(id, 32);
  return set;
}

std::vector<UINT> TasksQueryMatches(const CRKQuery& query) {
  CBitVector matches;
  query.Result().GetMatches(matches);
  std::vector<UINT> ids;
  matches.Convert(ids);
  return ids;
}

TEST(TaskQuery, TheChecksumSearchFindsExactlyTheFilesOfEqualChecksum) {
  if (!testsupport::InFreshProcess()) return;
  taskstest::Catalogued program(kTasksQueryFiles, TasksQueryShape);
  ASSERT_TRUE(program.ready);
  struct Case {
    const char* what;
    std::vector<UINT> originals;
    std::vector<UINT> matches;  // the other files of equal checksum and size
  };
  const Case cases[] = {
      {"three of one checksum", {1}, {4, 7}},
      {"two of another", {5}, {2}},
      {"a file of its own", {9}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRKQuery query(program.engine->QueryManager());
    query.Flags() = 0;
    CRKTaskQuery task(false);
    CBitVector originals(c.originals);
    ASSERT_TRUE(task.RunQueryCRC(&query, &originals, nullptr));
    EXPECT_EQ(query.Flags(), 5u);
    EXPECT_TRUE(query.GetQuery(CRKQueryBase::eQueryMatch)->Enabled());
    EXPECT_EQ(TasksQueryMatches(query), c.matches);
    EXPECT_FALSE(task.CanUndo());
  }
}

TEST(TaskQuery, AQueryFromFilesHoldsThemUnderKeyZeroWithoutRunning) {
  if (!testsupport::InFreshProcess()) return;
  taskstest::Catalogued program(kTasksQueryFiles);
  ASSERT_TRUE(program.ready);
  using Entry = CRKQueryBase::SResultEntry;
  struct Case {
    const char* what;
    std::vector<UINT> files;
    std::vector<Entry> entries;
  };
  const Case cases[] = {
      {"an empty list", {}, {}},
      {"two files in their order", {6, 2}, {Entry(100.0, 6), Entry(100.0, 2)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRKQuery query(program.engine->QueryManager());
    query.Name() = u"before";
    query.EnableQuery(CRKQueryBase::eQueryMatch, true);
    CRKTaskQuery task(false);
    ASSERT_TRUE(task.QueryFromFiles(c.files, u"Stack of IMG_6.jpg", &query));
    EXPECT_EQ(query.Name(), u"Stack of IMG_6.jpg");
    EXPECT_FALSE(query.GetQuery(CRKQueryBase::eQueryMatch)->Enabled());
    const auto& entries = query.Result().Entries();
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_EQ(entries.begin()->first, 0u);
    EXPECT_EQ(entries.begin()->second, c.entries);
  }
}

// Stores the visual data of a picture of two halves for each file.
void TasksQueryVisualData(CRKQueryManager& manager, std::initializer_list<UINT> files) {
  for (UINT file : files) {
    VXPIP pip;
    visualtest::Draw(pip, 64, 48, [file](int x, int) { return x < 32 ? RGB(255, 0, file * 20) : RGB(0, 0, 255); });
    CRKQueryManager::SVisualQueryData data;
    ASSERT_TRUE(manager.VisualQueryDataCalculate(&pip, data));
    ASSERT_TRUE(manager.VisualQueryDataStore(file, data));
  }
  manager.ClearVQCache(0);
}

TEST(TaskQuery, ARunThatAnotherThreadCancelsAnswersFalse) {
  if (!testsupport::InFreshProcess()) return;
  taskstest::Catalogued program(kTasksQueryFiles);
  ASSERT_TRUE(program.ready);
  CRKQueryManager& manager = *program.engine->QueryManager();
  TasksQueryVisualData(manager, {1, 2, 3, 4});
  CRKQuery query(&manager);
  CRKQueryMatch::SParams params;
  params.Mode = CRKQueryMatch::eModeSimilar;
  const CBitVector originals = TasksQuerySet({1, 2, 3, 4});

  // Uncancelled, the same search succeeds.
  {
    CRKTaskQuery task(false);
    ASSERT_TRUE(task.RunVisualQuery(&query, params, &originals, nullptr));
    EXPECT_FALSE(TasksQueryMatches(query).empty());
  }

  testsupport::Watchdog watchdog("a cancelled query task", 120);
  // The search waits after its first original until the other thread cancelled.
  std::promise<void> reached;
  std::promise<void> cancelled;
  std::future<void> reachedSeen = reached.get_future();
  std::future<void> cancelledSeen = cancelled.get_future();
  CRKQueryManager::VisualSearchOriginalHookForTesting hold(manager, [&](size_t done) {
    if (done != 1) return;
    reached.set_value();
    cancelledSeen.wait();
  });
  std::thread canceller([&] {
    reachedSeen.wait();
    query.Cancel();
    cancelled.set_value();
  });
  // A changed parameter makes the run search again rather than reuse.
  params.MaxResults = 2;
  CRKTaskQuery task(false);
  const bool ok = task.RunVisualQuery(&query, params, &originals, nullptr);
  canceller.join();
  EXPECT_FALSE(ok);
}

TEST(TaskQuery, AnInteractiveRunWorksUnderTheBusyState) {
  if (!testsupport::InFreshProcess()) return;
  taskstest::Catalogued program(kTasksQueryFiles, TasksQueryShape);
  ASSERT_TRUE(program.ready);
  taskstest::HideBusyPane(program.Frame());
  CRKQuery query(program.engine->QueryManager());
  const CBitVector originals = TasksQuerySet({2});
  CRKTaskQuery task(true);
  ASSERT_TRUE(task.RunQueryCRC(&query, &originals, &program.Frame()));
  EXPECT_EQ(TasksQueryMatches(query), (std::vector<UINT>{5}));
  EXPECT_TRUE(taskstest::BusyPaneShown(program.Frame()));
  EXPECT_TRUE(task.Undo());
  EXPECT_FALSE(task.CanUndo());
}

}  // namespace
