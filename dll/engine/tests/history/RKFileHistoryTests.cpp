// The file history on a real database, read back on a connection of its
// own: buffered events stored by the lazy writer once the database is free
// and the update queue idle, immediate ones at once, the rows a repeat
// replaces, what destruction stores, and events that come while the
// writer is not woken for each of them.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "dll/engine/tests/support/EngineObjectTestSupport.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "testsupport/Eventually.h"
#include "testsupport/ScopedEnv.h"
#include "win32/Sync.h"

namespace {

using FileHistoryDatabase = engineobjecttest::EngineDatabase;
using FileHistoryRows = std::vector<std::string>;

// The rows once there are as many as expected (or the wait has given up).
FileHistoryRows FileHistoryWaitForRows(FileHistoryDatabase& db, size_t count) {
  FileHistoryRows rows;
  testsupport::Eventually([&] {
    rows = db.HistoryRows();
    return rows.size() >= count;
  });
  return rows;
}

void FileHistoryQueueBusy(CRKEngine5& engine, bool busy) {
  engine.UpdateQueue().SetEmptyForTesting(!busy);
  engine.UpdateQueue().Enable(busy);
}

TEST(FileHistory, BufferedEventsWaitForAnIdleQueueAndAFreeDatabase) {
  FileHistoryDatabase db;
  CRKEngine5& engine = db.Engine();
  engine.SetWritableForTesting(true);
  engine.SetApplicationUIIdleTime(60000);
  ASSERT_EQ(engine.OpenFileHistoryForTesting(), 10001u);
  FileHistoryQueueBusy(engine, true);

  const CRKFileHistoryEvent updated(1, CRKFileHistoryEvent::eUpdated);
  ASSERT_TRUE(engine.FileHistory()->AppendHistory(&updated, false));
  // The writer yields to the busy queue.
  CRKFileHistLazyWriterDelegate& writer = engine.FileHistory()->Writer();
  ASSERT_TRUE(testsupport::Eventually([&] { return writer.QueueYieldsForTesting() >= 1; }));
  EXPECT_TRUE(db.HistoryRows().empty());
  EXPECT_EQ(engine.FileHistory()->Writer().PendingForTesting(), 1u);

  // The queue idle, but another connection holds the database.
  CRKSQLite other;
  ASSERT_EQ(other.Open(db.Path().c_str(), 1, false, true, true, 10), 0);
  {
    CSQLiteTransaction blocker(&other, false, u"blocker", __LINE__);
    ASSERT_TRUE(blocker.BeginTrans());
    FileHistoryQueueBusy(engine, false);
    const CRKFileHistoryEvent moved(2, CRKFileHistoryEvent::eMoved);
    ASSERT_TRUE(engine.FileHistory()->AppendHistory(&moved, false));
    ASSERT_TRUE(testsupport::Eventually([&] { return writer.DatabaseWaitsForTesting() >= 1; }));
    EXPECT_TRUE(db.HistoryRows().empty());
    blocker.Rollback();
  }
  other.Close();
  EXPECT_EQ(FileHistoryWaitForRows(db, 2), (FileHistoryRows{"1|2", "2|20"}));
  EXPECT_EQ(engine.FileHistory()->Writer().PendingForTesting(), 0u);
}

TEST(FileHistory, ImmediateEventsAreWrittenAtOnceAndRepeatsReplaceEarlierRows) {
  FileHistoryDatabase db;
  CRKEngine5& engine = db.Engine();
  engine.SetWritableForTesting(true);
  ASSERT_EQ(engine.OpenFileHistoryForTesting(), 10001u);
  FileHistoryQueueBusy(engine, true);
  CRKFileHistory& history = *engine.FileHistory();

  const CRKFileHistoryEvent added(1, CRKFileHistoryEvent::eAdded);
  ASSERT_TRUE(history.AppendHistory(&added, true));
  EXPECT_EQ(db.HistoryRows(), FileHistoryRows{"1|1"});
  // 'Added' exists once per file; another type within 10 s replaces its repeat;
  // user-defined events are never replaced.
  CRKFileHistoryEvent later = added;
  later.Data().ts = later.Data().ts + COleDateTimeSpan(2, 0, 0, 0);
  const CRKFileHistoryEvent updated(1, CRKFileHistoryEvent::eUpdated);
  const CRKFileHistoryEvent user(1, CRKFileHistoryEvent::eUserDefined, 0, 0, u"note", u"title");
  for (const CRKFileHistoryEvent* event : {&std::as_const(later), &updated, &updated, &user, &user})
    ASSERT_TRUE(history.AppendHistory(event, true));
  EXPECT_EQ(db.HistoryRows(), (FileHistoryRows{"1|1", "1|2", "1|1000", "1|1000"}));

  // File 0 is accepted and not stored; a file the catalogue lacks is not stored.
  const CRKFileHistoryEvent none(0, CRKFileHistoryEvent::eUpdated);
  const CRKFileHistoryEvent unknown(77, CRKFileHistoryEvent::eUpdated);
  EXPECT_TRUE(history.AppendHistory(&none, true));
  EXPECT_TRUE(history.InnerAppendHistory(&unknown));
  EXPECT_EQ(db.HistoryRows().size(), 4u);
  // The row a writer stores announces itself.
  db.Queue().Forget();
  const CRKFileHistoryEvent copied(2, CRKFileHistoryEvent::eCopied);
  ASSERT_TRUE(history.AppendHistory(&copied, true));
  EXPECT_EQ(db.Queue().Seen(), (std::vector<engineobjecttest::PriorityQueue::SSeen>{{10000, 900, 2, 100}}));
}

TEST(FileHistory, NothingIsKeptWhenTheDatabaseCannotBeWritten) {
  FileHistoryDatabase db;
  CRKEngine5& engine = db.Engine();
  ASSERT_EQ(engine.OpenFileHistoryForTesting(), 10001u);
  // Without the semaphore's writable mark.
  const CRKFileHistoryEvent event(1, CRKFileHistoryEvent::eUpdated);
  EXPECT_FALSE(engine.FileHistory()->AppendHistory(&event, false));
  EXPECT_FALSE(engine.FileHistory()->AppendHistory(&event, true));
  EXPECT_FALSE(engine.FileHistory()->AppendHistory({1, 2}, CRKFileHistoryEvent::eUpdated));
  EXPECT_EQ(engine.FileHistory()->Writer().PendingForTesting(), 0u);
  db.Destroy();
  EXPECT_TRUE(db.HistoryRows().empty());

  FileHistoryDatabase readOnly(true);
  readOnly.Engine().SetWritableForTesting(true);
  ASSERT_EQ(readOnly.Engine().OpenFileHistoryForTesting(), 10001u);
  EXPECT_FALSE(readOnly.Engine().FileHistory()->AppendHistory(&event, false));
}

// A list of files buffers an event of each, in the list's order, behind
// what waits already; on a scan slice's thread the slice keeps them.
TEST(FileHistory, AListOfFilesBuffersAnEventOfEachInItsOrder) {
  FileHistoryDatabase db;
  CRKEngine5& engine = db.Engine();
  engine.SetWritableForTesting(true);
  ASSERT_EQ(engine.OpenFileHistoryForTesting(), 10001u);
  FileHistoryQueueBusy(engine, true);
  CRKFileHistory& history = *engine.FileHistory();
  const CRKFileHistoryEvent moved(2, CRKFileHistoryEvent::eMoved);
  ASSERT_TRUE(history.AppendHistory(&moved, false));
  EXPECT_TRUE(history.AppendHistory(std::vector<UINT>{}, CRKFileHistoryEvent::eMetadataChanged));
  ASSERT_TRUE(history.AppendHistory({3, 1, 2}, CRKFileHistoryEvent::eMetadataChanged));
  EXPECT_EQ(history.Writer().PendingForTesting(), 4u);
  {
    CRKFileHistorySlice slice(&history);
    ASSERT_TRUE(slice.Active());
    ASSERT_TRUE(history.AppendHistory({4, 5}, CRKFileHistoryEvent::eMetadataChanged));
    EXPECT_EQ(slice.KeptForTesting(), 2u);
    EXPECT_EQ(history.Writer().PendingForTesting(), 4u);
    slice.Abandon();
  }
  FileHistoryQueueBusy(engine, false);
  // The writer looks again now rather than at the end of its yield to the queue.
  ::SetEvent(history.Writer().WakeEvent());
  EXPECT_EQ(FileHistoryWaitForRows(db, 4), (FileHistoryRows{"2|20", "3|60", "1|60", "2|60"}));
}

TEST(FileHistory, DestructionWritesWhatIsBuffered) {
  FileHistoryDatabase db;
  CRKEngine5& engine = db.Engine();
  engine.SetWritableForTesting(true);
  ASSERT_EQ(engine.OpenFileHistoryForTesting(), 10001u);
  FileHistoryQueueBusy(engine, true);
  for (UINT file : {1u, 2u, 3u}) {
    const CRKFileHistoryEvent event(file, CRKFileHistoryEvent::eRenamed);
    ASSERT_TRUE(engine.FileHistory()->AppendHistory(&event, false));
  }
  EXPECT_TRUE(db.HistoryRows().empty());
  db.Destroy();
  EXPECT_EQ(db.HistoryRows(), (FileHistoryRows{"1|22", "2|22", "3|22"}));
}

// A writable engine with its history open and the update queue idle.
CRKEngine5& FileHistoryOpenIdle(FileHistoryDatabase& db) {
  CRKEngine5& engine = db.Engine();
  engine.SetWritableForTesting(true);
  engine.SetApplicationUIIdleTime(60000);
  EXPECT_EQ(engine.OpenFileHistoryForTesting(), 10001u);
  FileHistoryQueueBusy(engine, false);
  return engine;
}

// "file|title" of every row in row order.
FileHistoryRows FileHistoryTitles(FileHistoryDatabase& db) {
  CRKSQLite other;
  EXPECT_EQ(other.Open(db.Path().c_str(), 1, true, true, true, 10), 0);
  FileHistoryRows rows =
      engineobjecttest::ColumnTexts(other, u"SELECT oid || '|' || title FROM filehist ORDER BY rowid");
  other.Close();
  return rows;
}

// The writer is not woken for every event while they pour in: those that
// come up to the moment of Close still land, each once and in order.
TEST(FileHistory, EventsAppendedRightBeforeCloseAllLandInOrder) {
  FileHistoryDatabase db;
  CRKEngine5& engine = FileHistoryOpenIdle(db);
  FileHistoryRows expected;
  for (int i = 0; i < 500; ++i) {
    const std::u16string title = plat::FromUtf8(std::to_string(i));
    const CRKFileHistoryEvent event(1 + i % 4, CRKFileHistoryEvent::eUserDefined, 0, 0, nullptr, title.c_str());
    ASSERT_TRUE(engine.FileHistory()->AppendHistory(&event, false));
    expected.push_back(std::to_string(1 + i % 4) + "|" + std::to_string(i));
  }
  engine.FileHistory()->Close();
  EXPECT_EQ(engine.FileHistory()->Writer().PendingForTesting(), 0u);
  EXPECT_EQ(FileHistoryTitles(db), expected);
}

// An event that comes while the writer stores a batch comes after the
// writer last looked at the buffer, and wakes it again: it is stored
// without a Close, though nothing else comes after it.
TEST(FileHistoryThreads, AnEventAppendedDuringAWriteOutIsStoredWithoutAnotherOne) {
  FileHistoryDatabase db;
  CRKEngine5& engine = FileHistoryOpenIdle(db);
  CRKFileHistLazyWriterDelegate& writer = engine.FileHistory()->Writer();
  std::mutex lateLock;
  std::thread late;
  writer.SetWrittenHookForTesting([&](size_t) {
    std::lock_guard<std::mutex> hold(lateLock);
    if (late.joinable()) return;
    // The writer holds the buffer: the append waits until the batch is out.
    late = std::thread([&engine] {
      const CRKFileHistoryEvent second(2, CRKFileHistoryEvent::eMoved);
      engine.FileHistory()->AppendHistory(&second, false);
    });
  });
  const CRKFileHistoryEvent first(1, CRKFileHistoryEvent::eMoved);
  ASSERT_TRUE(engine.FileHistory()->AppendHistory(&first, false));
  EXPECT_EQ(FileHistoryWaitForRows(db, 2), (FileHistoryRows{"1|20", "2|20"}));
  {
    std::lock_guard<std::mutex> hold(lateLock);
    late.join();
  }
  writer.SetWrittenHookForTesting(nullptr);
}

// A hold keeps back the wake-ups of its own thread's appends only: another
// thread's event is stored meanwhile, a flush on the holding thread stores
// what it appended, and the end of the outermost hold wakes the writer for
// the rest, which nothing else would wake it for.
TEST(FileHistoryThreads, AWakeHoldWakesTheWriterOnceItsOutermostEnds) {
  FileHistoryDatabase db;
  CRKEngine5& engine = FileHistoryOpenIdle(db);
  CRKFileHistory& history = *engine.FileHistory();
  const auto append = [&](UINT file) {
    const CRKFileHistoryEvent event(file, CRKFileHistoryEvent::eMoved);
    ASSERT_TRUE(history.AppendHistory(&event, false));
  };
  {
    CRKFileHistoryWakeHold hold(&history);
    std::thread other([&] { append(1); });
    other.join();
    EXPECT_EQ(FileHistoryWaitForRows(db, 1), (FileHistoryRows{"1|20"}));
    append(2);
    history.Flush(false);
    EXPECT_EQ(db.HistoryRows(), (FileHistoryRows{"1|20", "2|20"}));
    append(3);
    {
      CRKFileHistoryWakeHold inner(&history);
      append(4);
    }
  }
  EXPECT_EQ(FileHistoryWaitForRows(db, 4), (FileHistoryRows{"1|20", "2|20", "3|20", "4|20"}));
  EXPECT_EQ(history.Writer().PendingForTesting(), 0u);
}

// Appends from many threads while the writer runs: every event is stored once.
TEST(FileHistoryThreads, AppendsFromManyThreadsAreAllStored) {
  // With TZ unset the C library rebuilds its zone name on every tzset,
  // under a lock the thread checker cannot see; a fixed zone keeps it still.
  testsupport::ScopedTimeZone zone("Europe/Berlin");
  FileHistoryDatabase db;
  CRKEngine5& engine = db.Engine();
  engine.SetWritableForTesting(true);
  engine.SetApplicationUIIdleTime(60000);
  ASSERT_EQ(engine.OpenFileHistoryForTesting(), 10001u);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&engine, t] {
      for (int i = 0; i < 25; ++i) {
        const CRKFileHistoryEvent event(1 + (t + i) % 4, CRKFileHistoryEvent::eUserDefined);
        engine.FileHistory()->AppendHistory(&event, false);
        engine.SetApplicationUIIdleTime(static_cast<DWORD>(i * 100));
      }
    });
  for (std::thread& thread : threads) thread.join();
  db.Destroy();
  EXPECT_EQ(db.HistoryRows().size(), 100u);
}

}  // namespace
