// The timeline's stored rows load behind the engine's opening: a caller that
// asks for the timeline during the load waits and gets the whole tree, files
// added while it runs end in the same tree and rows as without the loader,
// and a Close during the load stops it and leaves the rows as they were.
// Each test holds the loader before its first row until the test's callers
// are where it wants them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "dll/engine/tests/support/EngineFilesTestSupport.h"
#include "dll/engine/tests/support/TimelineTestSupport.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKTimeline.h"
#include "testsupport/Eventually.h"
#include "win32/OleDateTime.h"

namespace {

// Holds the next opening's loader before its first row until Release (or
// until the condition given holds); the timeline is the engine's, which
// every opening reuses.
class TimelineLoadHold {
 public:
  explicit TimelineLoadHold(std::function<bool(CRKTimeline&)> until = {}) : m_until(std::move(until)) {}
  ~TimelineLoadHold() { Release(); }

  void Install(CRKEngine5& engine) {
    engine.CreateTimelineForTesting();
    m_timeline = engine.Timeline();
    m_timeline->SetLoadHookForTesting([this] {
      m_begun.store(true);
      m_timedOut = !testsupport::Eventually([this] { return m_released.load() || (m_until && m_until(*m_timeline)); });
    });
  }
  void Release() { m_released.store(true); }
  bool Begun() const { return m_begun.load(); }
  bool TimedOut() const { return m_timedOut; }
  CRKTimeline& Timeline() { return *m_timeline; }

 private:
  std::function<bool(CRKTimeline&)> m_until;
  CRKTimeline* m_timeline = nullptr;
  std::atomic<bool> m_begun{false};
  std::atomic<bool> m_released{false};
  bool m_timedOut = false;  // read only after the load ended
};

COleDateTime TimelineLoadDay(int i) { return COleDateTime(2016, 5, 1 + i % 3, 10, i, 0); }

// Files of three days, added through the engine as a scan adds them.
void TimelineLoadAddFiles(filestest::FilesDatabase& db) {
  for (int i = 0; i < 6; ++i) {
    const CString name = CString(u"new") + CString(std::to_string(i).c_str()) + CString(u".jpg");
    CRKCatFile5 file(name, 0, db.Files());
    file.Properties().DateTime = static_cast<DATE>(TimelineLoadDay(i));
    file.Properties().StateFlags |= CRKCatFile5::eStateDateTime;
    ASSERT_EQ(db.Engine().AddFile(&file), 10001u) << i;
  }
}

TEST(RKTimelineLoadThreads, ACallerAskingDuringTheLoadGetsTheWholeTree) {
  filestest::FilesDatabase db;
  const std::string tree = timelinetest::MemoryText(*db.Engine().Timeline());
  ASSERT_NE(tree, "");
  TimelineLoadHold hold;
  // The opening answers while its loader is held.
  db.Reopen([&](CRKEngine5& engine) { hold.Install(engine); });
  ASSERT_TRUE(testsupport::Eventually([&] { return hold.Begun(); }));
  std::vector<UINT> ids;
  std::string seen;
  std::thread reader([&] {
    CRKTimeline* timeline = db.Engine().Timeline();
    timeline->GetNodeChildren(0, ids, true);
    seen = timelinetest::MemoryText(*timeline);
  });
  ASSERT_TRUE(testsupport::Eventually([&] { return hold.Timeline().LoadWaitersForTesting() == 1; }));
  hold.Release();
  reader.join();
  EXPECT_FALSE(hold.TimedOut());
  EXPECT_EQ(seen, tree);
  EXPECT_EQ(ids.size(), db.Engine().Timeline()->Data().nodesById.size());
}

TEST(RKTimelineLoadThreads, FilesAddedDuringTheLoadEndAsWithoutTheLoader) {
  // Without a loader: the same files added once the tree is whole.
  filestest::FilesDatabase plain;
  ASSERT_NE(plain.Engine().Timeline(), nullptr);
  TimelineLoadAddFiles(plain);
  const std::string plainTree = timelinetest::MemoryText(*plain.Engine().Timeline());
  const std::vector<std::string> plainRows = timelinetest::StoredRows(plain.Engine().DB());

  filestest::FilesDatabase db;
  TimelineLoadHold hold;
  db.Reopen([&](CRKEngine5& engine) { hold.Install(engine); });
  ASSERT_TRUE(testsupport::Eventually([&] { return hold.Begun(); }));
  std::thread adder([&] { TimelineLoadAddFiles(db); });
  ASSERT_TRUE(testsupport::Eventually([&] { return hold.Timeline().LoadWaitersForTesting() == 1; }));
  hold.Release();
  adder.join();
  EXPECT_FALSE(hold.TimedOut());
  EXPECT_EQ(timelinetest::MemoryText(*db.Engine().Timeline()), plainTree);
  EXPECT_EQ(timelinetest::StoredRows(db.Engine().DB()), plainRows);
  db.Reopen();
  EXPECT_EQ(timelinetest::MemoryText(*db.Engine().Timeline()), plainTree);
}

TEST(RKTimelineLoadThreads, CloseDuringTheLoadStopsItAndKeepsTheRows) {
  filestest::FilesDatabase db;
  const std::string tree = timelinetest::MemoryText(*db.Engine().Timeline());
  const std::vector<std::string> rows = timelinetest::StoredRows(db.Engine().DB());
  // Let go only once the Close has asked the load to stop.
  TimelineLoadHold hold([](CRKTimeline& timeline) { return timeline.LoadStoppingForTesting(); });
  db.Reopen([&](CRKEngine5& engine) { hold.Install(engine); });
  ASSERT_TRUE(testsupport::Eventually([&] { return hold.Begun(); }));
  CRKTimeline& timeline = hold.Timeline();
  ASSERT_EQ(db.Engine().Close(nullptr, 0), 10001u);
  EXPECT_FALSE(hold.TimedOut());
  // Nothing of the stopped load stays in memory.
  EXPECT_TRUE(timeline.Root()->Children().empty());
  EXPECT_TRUE(timeline.Data().nodesById.empty());
  // The same engine opens again, its loader no longer held.
  hold.Release();
  db.Reopen();
  EXPECT_EQ(timelinetest::StoredRows(db.Engine().DB()), rows);
  EXPECT_EQ(timelinetest::MemoryText(*db.Engine().Timeline()), tree);
}

// With a rollback journal a writer can lock the loader out, so the opening
// loads the rows itself: the tree is whole when Open returns, the loader held
// for ever notwithstanding.
TEST(RKTimelineLoadThreads, WithARollbackJournalTheOpeningLoadsTheRowsItself) {
  filestest::FilesDatabase db;
  CRKTimeline* timeline = db.Engine().Timeline();
  const std::string tree = timelinetest::MemoryText(*timeline);
  ASSERT_NE(tree, "");
  // The connection's answer for a file on a remote volume (other handles of
  // the open engine keep the file from changing its journal here).
  ASSERT_TRUE(timeline->WritesAheadOfLog());
  timeline->AssumeRollbackJournalForTesting();
  TimelineLoadHold hold;
  hold.Install(db.Engine());
  ASSERT_EQ(timeline->Open(1, true), 10001u);
  EXPECT_EQ(timelinetest::MemoryText(*timeline), tree);
  EXPECT_FALSE(hold.Begun());
}

}  // namespace
