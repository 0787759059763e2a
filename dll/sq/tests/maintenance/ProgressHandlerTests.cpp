/*
 * Checks that a handler set through a wrapper is called while a statement runs and can stop it,
 * and that the end of the wrapper takes it out again. The first tests pass a counting record: its
 * calls tell whether the handler was in force, and its stopAt decides when it interrupts. The last
 * two use the event callback, called directly and then under statements on worker threads. A
 * handler belongs to the calling thread's handle, so a wrapper is set on the thread that runs the
 * statement.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "connection/SqTestDatabase.h"
#include "maintenance/MaintenanceTestSupport.h"
#include "sq/RKSQLite.h"
#include "testsupport/TestFolder.h"
#include "win32/Handle.h"
#include "win32/Sync.h"

using namespace sqtest;
using namespace sqmaint;

namespace {

// SQLite's SQLITE_INTERRUPT, the result of a statement its handler stopped.
constexpr int kInterrupted = 9;

TEST(ProgressHandler, InterruptsALongStatementWhenTheHandlerAnswersNonZero) {
  testsupport::TestFolder dir;
  CRKSQLite db;
  CreateWithTable(db, dir.Win(u"p.db"));
  HandlerCalls record;
  record.stopAt = 5;
  {
    CRKSQLite::CProgressHandlerWrapper wrapper(&db, Counting(record), true);
    EXPECT_TRUE(wrapper.IsSet());
    CString error;
    EXPECT_EQ(db.Execute(kLongStatement, true, &error), kInterrupted);
    // Calls 1 to 4 answer 0 and call 5 answers 1. The statement ends there, so no sixth call is
    // counted.
    EXPECT_EQ(record.calls, 5);
    EXPECT_FALSE(error.IsEmpty());
  }
  // The wrapper has ended: statements run to their end, unobserved.
  EXPECT_EQ(Query(db, kShortStatement), 2000);
  EXPECT_EQ(record.calls, 5);
  EXPECT_FALSE(db.HasError()) << "an interrupt is no damage";
}

// A newer handler replaces the older one instead of joining it, so at most one of the three
// records counts in any run.
TEST(ProgressHandler, NestedWrappersPutBackWhatWasInForceWhicheverOrderTheyEnd) {
  testsupport::TestFolder dir;
  CRKSQLite db;
  CreateWithTable(db, dir.Win(u"n.db"));
  HandlerCalls outer, inner, third;
  auto calls = [&] { return std::to_string(outer.calls) + "/" + std::to_string(inner.calls) + "/" +
                            std::to_string(third.calls); };
  // Clears the counts first, so the checks after it see this run alone. With stopAt left at 0 no
  // record interrupts, and the query reaches 2000.
  auto run = [&] {
    outer.calls = inner.calls = third.calls = 0;
    EXPECT_EQ(Query(db, kShortStatement), 2000);
  };
  CRKSQLite::CProgressHandlerWrapper a(&db, Counting(outer), true);
  run();
  EXPECT_GT(outer.calls, 0);
  EXPECT_EQ(inner.calls + third.calls, 0);
  {
    CRKSQLite::CProgressHandlerWrapper b(&db, Counting(inner), true);
    run();
    EXPECT_EQ(outer.calls, 0) << calls();
    EXPECT_GT(inner.calls, 0) << calls();
    {
      // The handler in force when this one is set is b's. Since b is taken off first, the end of c
      // must bring back a's handler and not b's.
      CRKSQLite::CProgressHandlerWrapper c(&db, Counting(third), true);
      // The middle one taken off first: the newest stays in force ...
      b.RestoreHandler();
      EXPECT_FALSE(b.IsSet());
      run();
      EXPECT_EQ(outer.calls + inner.calls, 0) << calls();
      EXPECT_GT(third.calls, 0) << calls();
    }
    // ... and after it the one that was there before both.
    run();
    EXPECT_GT(outer.calls, 0) << calls();
    EXPECT_EQ(inner.calls + third.calls, 0) << calls();
  }
  // The destructor of b has now run after its explicit RestoreHandler; this second end must leave
  // a's handler in force.
  run();
  EXPECT_GT(outer.calls, 0) << calls();
  a.RestoreHandler();
  run();
  EXPECT_EQ(calls(), "0/0/0");
}

TEST(ProgressHandler, SetLaterOrNotAtAllAndOnlyOnTheCallingThreadsHandle) {
  testsupport::TestFolder dir;
  CRKSQLite db;
  CreateWithTable(db, dir.Win(u"l.db"));
  HandlerCalls record;
  // The very first call interrupts, so a query that still returns 2000 shows that the handler was
  // not in force.
  record.stopAt = 1;
  CRKSQLite::CProgressHandlerWrapper later(&db, Counting(record), false);
  EXPECT_FALSE(later.IsSet());
  EXPECT_EQ(Query(db, kShortStatement), 2000);
  EXPECT_EQ(record.calls, 0);

  CRKSQLite::CProgressHandlerWrapper none(&db, static_cast<const CRKSQLite::SPHData*>(nullptr), true);
  EXPECT_FALSE(none.SetHandler()) << "no record, no handler";
  // A record without a function leaves the wrapper unset, even though true asks for it to be set
  // at once.
  CRKSQLite::CProgressHandlerWrapper noFunction(&db, CRKSQLite::SPHData{}, true);
  EXPECT_FALSE(noFunction.IsSet());

  EXPECT_TRUE(later.SetHandler());
  EXPECT_TRUE(later.SetHandler()) << "setting twice is setting once";
  // Another thread's handle has no handler of this one.
  std::thread other([&] { EXPECT_EQ(Query(db, kShortStatement), 2000); });
  other.join();
  EXPECT_EQ(record.calls, 0);
  EXPECT_EQ(db.Execute(kShortStatement, true), kInterrupted);
  EXPECT_EQ(record.calls, 1);
  // One restore undoes both SetHandler calls, and a second one changes nothing.
  later.RestoreHandler();
  later.RestoreHandler();
  EXPECT_EQ(Query(db, kShortStatement), 2000);
}

TEST(ProgressHandler, AWrapperOutlivingItsHandleEndsHarmlessly) {
  testsupport::TestFolder dir;
  const std::u16string path = dir.Win(u"c.db");
  CRKSQLite db;
  CreateWithTable(db, path);
  HandlerCalls record;
  record.stopAt = 1;
  auto wrapper = std::make_unique<CRKSQLite::CProgressHandlerWrapper>(&db, Counting(record), true);
  // The handle the wrapper was set on goes away here while the wrapper lives on.
  db.Close();
  ASSERT_EQ(db.Open(path.c_str(), kSyncFull, false, true, true, 5), 0);
  // The new handle has no handler, and the old wrapper's end leaves it alone.
  CRKSQLite::CProgressHandlerWrapper fresh(&db, Counting(record), true);
  // The old wrapper ends while fresh is in force on the new handle. If it took that handler off,
  // the statement below would run to its end instead of returning 9. Both share one record, but no
  // statement ran under the old one, so the single call is fresh's.
  wrapper.reset();
  EXPECT_EQ(db.Execute(kShortStatement, true), kInterrupted);
  EXPECT_EQ(record.calls, 1);
}

TEST(ProgressHandler, EventMonitorCallbackAnswersWhetherTheEventIsSet) {
  // The second argument chooses manual reset. Such an event stays signaled until it is reset,
  // while an automatic one is reset by the wait that finds it set, so asking it once uses up the
  // signal.
  HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE automatic = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ASSERT_TRUE(manual && automatic);
  EXPECT_EQ(CRKSQLite::EventMonitorCallback(reinterpret_cast<DWORD_PTR>(manual)), 0);
  SetEvent(manual);
  SetEvent(automatic);
  EXPECT_NE(CRKSQLite::EventMonitorCallback(reinterpret_cast<DWORD_PTR>(manual)), 0);
  EXPECT_NE(CRKSQLite::EventMonitorCallback(reinterpret_cast<DWORD_PTR>(manual)), 0) << "a manual one stays set";
  EXPECT_NE(CRKSQLite::EventMonitorCallback(reinterpret_cast<DWORD_PTR>(automatic)), 0);
  EXPECT_EQ(CRKSQLite::EventMonitorCallback(reinterpret_cast<DWORD_PTR>(automatic)), 0) << "the signal is taken";
  // No event counts as not set, so a zero value never interrupts.
  EXPECT_EQ(CRKSQLite::EventMonitorCallback(0), 0);
  CloseHandle(manual);
  CloseHandle(automatic);
}

// Each worker runs the long statement under the event monitor with its own
// event; setting one worker's event from this thread stops that worker.
TEST(ProgressHandlerThreads, SettingTheEventFromAnotherThreadStopsTheStatement) {
  testsupport::TestFolder dir;
  CRKSQLite db;
  CreateWithTable(db, dir.Win(u"e.db"));
  struct Worker {
    HANDLE cancel = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Stays -1 unless Execute returns, so a statement that never ran can't pass for an interrupted
    // one.
    int result = -1;
    std::thread thread;
  } workers[2];
  for (Worker& w : workers) {
    ASSERT_TRUE(w.cancel && w.ready);
    w.thread = std::thread([&db, &w] {
      CRKSQLite::CProgressHandlerWrapper monitor(
          &db, {CRKSQLite::EventMonitorCallback, reinterpret_cast<DWORD_PTR>(w.cancel), 100}, true);
      // Signaled once the monitor is in force. The cancel may still come before the statement
      // starts: the event is manual, so it stays set until the handler asks.
      SetEvent(w.ready);
      w.result = db.Execute(kLongStatement, true);
      db.RemoveInstance(GetCurrentThreadId());
    });
  }
  for (Worker& w : workers) {
    ASSERT_EQ(WaitForSingleObject(w.ready, 60000), WAIT_OBJECT_0);
    SetEvent(w.cancel);
    // The join comes before the result is read and the events are closed, as the thread uses all
    // of them.
    w.thread.join();
    EXPECT_EQ(w.result, kInterrupted);
    CloseHandle(w.cancel);
    CloseHandle(w.ready);
  }
}

}  // namespace
