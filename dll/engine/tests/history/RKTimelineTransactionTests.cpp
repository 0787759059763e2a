// The timeline inside a caller's transaction: many adds store the bytes and
// give the events that adding each file in a transaction of its own gives;
// a transaction that rolls back (by the caller, or because a day held for
// its commit cannot be written) leaves the tree and the rows as they were;
// a move that fails inside it reads the rows again without losing the days
// still held back; an update of a file no node holds stores and tells what
// its add does; a scan of real files in slices stores what a rebuild of the
// same catalogue stores.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "dll/engine/tests/support/ScanTestSupport.h"
#include "dll/engine/tests/support/TimelineTestSupport.h"
#include "engine/history/RKTimeline.h"
#include "sq/RKSQLite.h"
#include "win32/OleDateTime.h"

namespace {

namespace tt = timelinetest;
using TransactionEvents = std::vector<std::pair<UINT, UINT>>;

// Many files of one day, weeks across month ends, years in no order, a leap day.
std::vector<tt::FileDate> TransactionDates(int count) {
  std::vector<tt::FileDate> dates;
  for (int i = 0; i < count; ++i) {
    if (i % 4 == 0) {
      dates.push_back({2016, 2, 29});
    } else {
      const COleDateTime day(DATE(COleDateTime(2019 - i % 5, 1, 1, 12, 0, 0)) + (i * 37) % 365);
      dates.push_back({day.GetYear(), day.GetMonth(), day.GetDay()});
    }
  }
  return dates;
}

// Each file from first to last added, all in one transaction of the caller.
void TransactionAddAll(tt::TimelineDatabase& db, CRKTimeline& timeline, UINT first, UINT last, bool commit) {
  CSQLiteTransaction outer(&db.DB(), false, u"test", __LINE__);
  ASSERT_TRUE(outer.BeginTrans());
  for (UINT id = first; id <= last; ++id) ASSERT_EQ(timeline.OnFileAdd(id), 10001u) << id;
  if (commit)
    ASSERT_TRUE(outer.Commit());
  else
    ASSERT_TRUE(outer.Rollback());
}

TEST(RKTimelineTransaction, ManyAddsInOneTransactionStoreTheBytesAndEventsOfAddsOneAtATime) {
  const std::vector<tt::FileDate> dates = TransactionDates(300);
  const UINT files = static_cast<UINT>(dates.size());

  tt::TimelineDatabase single(dates);
  tt::TreeTimeline alone(&single.Engine());
  alone.Data().timelineId = 1;
  for (UINT id = 1; id <= files; ++id) ASSERT_EQ(alone.OnFileAdd(id), 10001u) << id;
  const std::vector<std::string> rows = tt::StoredRows(single.DB());
  ASSERT_GT(rows.size(), 100u);
  const TransactionEvents events = single.TakeEvents();

  tt::TimelineDatabase many(dates);
  tt::TreeTimeline together(&many.Engine());
  together.Data().timelineId = 1;
  TransactionAddAll(many, together, 1, files, true);
  EXPECT_EQ(tt::StoredRows(many.DB()), rows);
  EXPECT_EQ(many.TakeEvents(), events);
  EXPECT_EQ(tt::MemoryText(together), tt::TableText(many.DB()));
  EXPECT_EQ(tt::MemoryText(together), many.ReopenedText());
  EXPECT_EQ(tt::MemoryText(together), tt::MemoryText(alone));

  // Inside a scope nested in the caller's, the days still wait for the outermost commit.
  tt::TimelineDatabase nested(dates);
  tt::TreeTimeline inner(&nested.Engine());
  inner.Data().timelineId = 1;
  {
    CSQLiteTransaction outer(&nested.DB(), false, u"test", __LINE__);
    ASSERT_TRUE(outer.BeginTrans());
    for (UINT id = 1; id <= files; ++id) {
      CSQLiteTransaction scope(&nested.DB(), false, u"test", __LINE__);
      ASSERT_TRUE(scope.BeginTrans());
      ASSERT_EQ(inner.OnFileAdd(id), 10001u) << id;
      ASSERT_TRUE(scope.Commit());
    }
    ASSERT_TRUE(outer.Commit());
  }
  EXPECT_EQ(tt::StoredRows(nested.DB()), rows);
  EXPECT_EQ(nested.TakeEvents(), events);
}

// The files' changes of one transaction, through the adds or the updates
// of the files no node holds yet; a file moved and one left on its day between them.
void TransactionChangeAll(tt::TimelineDatabase& db, CRKTimeline& timeline, UINT files, bool updates) {
  CSQLiteTransaction outer(&db.DB(), false, u"test", __LINE__);
  ASSERT_TRUE(outer.BeginTrans());
  for (UINT id = 41; id <= files; ++id) {
    if (id == 80) {
      db.Redate(5, {2021, 8, 9});
      ASSERT_EQ(timeline.OnFileUpdate(5, 0), 10001u);
      ASSERT_EQ(timeline.OnFileUpdate(6, 256), 10001u);
    }
    ASSERT_EQ(updates ? timeline.OnFileUpdate(id, id % 2 ? 0u : 256u) : timeline.OnFileAdd(id), 10001u) << id;
  }
  ASSERT_TRUE(outer.Commit());
}

TEST(RKTimelineTransaction, UpdatesOfFilesNoNodeHoldsStoreTheBytesAndEventsOfAdds) {
  const std::vector<tt::FileDate> dates = TransactionDates(120);
  const UINT files = static_cast<UINT>(dates.size());
  std::vector<std::string> rows[2];
  TransactionEvents events[2];
  std::string trees[2];
  for (const bool updates : {false, true}) {
    tt::TimelineDatabase db(dates);
    tt::TreeTimeline timeline(&db.Engine());
    timeline.Data().timelineId = 1;
    TransactionAddAll(db, timeline, 1, 40, true);
    db.TakeEvents();
    TransactionChangeAll(db, timeline, files, updates);
    for (UINT id = 1; id <= files; ++id) EXPECT_NE(timeline.GetFileNode(id), nullptr) << id << updates;
    rows[updates] = tt::StoredRows(db.DB());
    events[updates] = db.TakeEvents();
    trees[updates] = tt::MemoryText(timeline);
    EXPECT_EQ(trees[updates], tt::TableText(db.DB())) << updates;
    EXPECT_EQ(trees[updates], db.ReopenedText()) << updates;
  }
  EXPECT_EQ(rows[1], rows[0]);
  EXPECT_EQ(events[1], events[0]);
  EXPECT_EQ(trees[1], trees[0]);
  EXPECT_FALSE(events[0].empty());
}

TEST(RKTimelineTransaction, ARolledBackTransactionLeavesTheTreeAndTheRowsAsTheyWere) {
  std::vector<tt::FileDate> dates = TransactionDates(120);
  dates.push_back({2015, 3, 15});  // alone on its day, its month, its year
  const UINT files = static_cast<UINT>(dates.size());
  tt::TimelineDatabase db(dates);
  tt::TreeTimeline timeline(&db.Engine());
  timeline.Data().timelineId = 1;
  TransactionAddAll(db, timeline, 1, 40, true);
  ASSERT_EQ(timeline.OnFileAdd(files), 10001u);
  const std::string tree = tt::MemoryText(timeline);
  const std::vector<std::string> rows = tt::StoredRows(db.DB());
  ASSERT_EQ(tree, tt::TableText(db.DB()));

  // New days, weeks and years, more files on known days, a file taken out
  // with every level above it, then the caller rolls back.
  {
    CSQLiteTransaction outer(&db.DB(), false, u"test", __LINE__);
    ASSERT_TRUE(outer.BeginTrans());
    for (UINT id = 41; id < files; ++id) ASSERT_EQ(timeline.OnFileAdd(id), 10001u) << id;
    ASSERT_EQ(timeline.OnFileRemove(files), 10001u);
    ASSERT_EQ(timeline.OnFileRemove(5), 10001u);
    ASSERT_EQ(timeline.GetFileNode(files), nullptr);
    ASSERT_NE(tt::MemoryText(timeline), tree);
    ASSERT_TRUE(outer.Rollback());
  }
  EXPECT_EQ(tt::MemoryText(timeline), tree);
  EXPECT_EQ(tt::StoredRows(db.DB()), rows);
  ASSERT_NE(timeline.GetFileNode(files), nullptr);
  EXPECT_NE(timeline.GetFileNode(5), nullptr);
  EXPECT_EQ(timeline.GetFileNode(41), nullptr);

  // The ids the rollback freed are handed out again and meet no stale node:
  // the same adds committed store what adding them one at a time stores.
  TransactionAddAll(db, timeline, 41, files - 1, true);
  EXPECT_EQ(tt::MemoryText(timeline), tt::TableText(db.DB()));
  EXPECT_EQ(tt::MemoryText(timeline), db.ReopenedText());
  tt::TimelineDatabase single(dates);
  tt::TreeTimeline alone(&single.Engine());
  alone.Data().timelineId = 1;
  for (UINT id = 1; id <= 40; ++id) ASSERT_EQ(alone.OnFileAdd(id), 10001u) << id;
  ASSERT_EQ(alone.OnFileAdd(files), 10001u);
  for (UINT id = 41; id < files; ++id) ASSERT_EQ(alone.OnFileAdd(id), 10001u) << id;
  EXPECT_EQ(tt::StoredRows(db.DB()), tt::StoredRows(single.DB()));
}

TEST(RKTimelineTransaction, ADayThatCannotBeWrittenAtTheCommitFailsItAndLeavesTheTreeAsTheRows) {
  const std::vector<tt::FileDate> dates = TransactionDates(60);
  tt::TimelineDatabase db(dates);
  tt::TreeTimeline timeline(&db.Engine());
  timeline.Data().timelineId = 1;
  TransactionAddAll(db, timeline, 1, 20, true);
  const std::string tree = tt::MemoryText(timeline);
  const int rows = tt::CountRows(db.DB());
  // Nodes are still stored, but no row may take more files.
  ASSERT_EQ(db.DB().Execute(u"CREATE TRIGGER tl_nofiles BEFORE UPDATE ON timeline WHEN length(NEW.bdata) > "
                            u"(SELECT length(bdata) FROM timeline WHERE oid = NEW.oid) "
                            u"BEGIN SELECT RAISE(ABORT, 'refused'); END"),
            0);
  {
    CSQLiteTransaction outer(&db.DB(), false, u"test", __LINE__);
    ASSERT_TRUE(outer.BeginTrans());
    for (UINT id = 21; id <= 60; ++id) ASSERT_EQ(timeline.OnFileAdd(id), 10001u) << id;
    EXPECT_FALSE(outer.Commit());
  }
  EXPECT_FALSE(db.DB().GetInstance()->IsInTransaction());
  EXPECT_EQ(tt::MemoryText(timeline), tree);
  EXPECT_EQ(tt::TableText(db.DB()), tree);
  EXPECT_EQ(tt::CountRows(db.DB()), rows);

  // A file added in a transaction of its own fails alike and leaves nothing.
  EXPECT_NE(timeline.OnFileAdd(60), 10001u);
  EXPECT_EQ(tt::MemoryText(timeline), tree);
  EXPECT_EQ(tt::TableText(db.DB()), tree);
  ASSERT_EQ(db.DB().Execute(u"DROP TRIGGER tl_nofiles"), 0);
  TransactionAddAll(db, timeline, 21, 60, true);
  EXPECT_EQ(tt::MemoryText(timeline), tt::TableText(db.DB()));
  EXPECT_EQ(tt::MemoryText(timeline), db.ReopenedText());
}

// Inside the caller's scope an add to a day the tree has stores no row, and
// one that has to make its nodes and fails part way through takes back
// the nodes it stored, rows and tree alike, while the caller's scope goes
// on: for every level whose node cannot be stored.
TEST(RKTimelineTransaction, AnAddThatFailsMakingItsNodesTakesBackTheRowsItStoredAlone) {
  std::vector<tt::FileDate> dates = TransactionDates(40);
  dates.push_back({2011, 6, 1});    // 41: a year the tree does not have, six nodes to make
  dates.push_back({2016, 2, 29});   // 42: the day of file 1
  for (int stored = 0; stored < 6; ++stored) {
    SCOPED_TRACE(testing::Message() << stored << " nodes stored before the refusal");
    tt::TimelineDatabase db(dates);
    tt::TreeTimeline timeline(&db.Engine());
    timeline.Data().timelineId = 1;
    TransactionAddAll(db, timeline, 1, 40, true);
    const int rows = tt::CountRows(db.DB());
    CString refuse;
    refuse.Format(u"CREATE TRIGGER tl_refuse BEFORE INSERT ON timeline WHEN (SELECT count(*) FROM timeline) >= %d "
                  u"BEGIN SELECT RAISE(ABORT, 'refused'); END",
                  rows + stored);
    ASSERT_EQ(db.DB().Execute(refuse.GetString()), 0);
    {
      CSQLiteTransaction outer(&db.DB(), false, u"test", __LINE__);
      ASSERT_TRUE(outer.BeginTrans());
      const std::string before = tt::MemoryText(timeline);
      EXPECT_NE(timeline.OnFileAdd(41), 10001u);
      EXPECT_EQ(timeline.GetFileNode(41), nullptr);
      EXPECT_EQ(tt::MemoryText(timeline), before);
      EXPECT_EQ(tt::CountRows(db.DB()), rows);
      EXPECT_TRUE(db.DB().GetInstance()->IsInTransaction()) << "the caller's scope goes on";
      ASSERT_EQ(timeline.OnFileAdd(42), 10001u);
      EXPECT_EQ(tt::CountRows(db.DB()), rows);
      ASSERT_EQ(db.DB().Execute(u"DROP TRIGGER tl_refuse"), 0);
      ASSERT_EQ(timeline.OnFileAdd(41), 10001u);
      ASSERT_TRUE(outer.Commit());
    }
    EXPECT_EQ(tt::CountRows(db.DB()), rows + 6);
    EXPECT_EQ(tt::MemoryText(timeline), tt::TableText(db.DB()));
    EXPECT_EQ(tt::MemoryText(timeline), db.ReopenedText());
    EXPECT_NE(timeline.GetFileNode(42), nullptr);
  }
}

TEST(RKTimelineTransaction, AMoveThatFailsInsideTheTransactionKeepsTheDaysHeldBeforeIt) {
  tt::TimelineDatabase db({{2015, 3, 15}, {2015, 3, 15}, {2015, 3, 16}, {2015, 3, 16}});
  tt::TreeTimeline timeline(&db.Engine());
  timeline.Data().timelineId = 1;
  ASSERT_EQ(timeline.OnFileAdd(1), 10001u);
  ASSERT_EQ(timeline.OnFileAdd(3), 10001u);
  {
    CSQLiteTransaction outer(&db.DB(), false, u"test", __LINE__);
    ASSERT_TRUE(outer.BeginTrans());
    ASSERT_EQ(timeline.OnFileAdd(2), 10001u);
    ASSERT_EQ(timeline.OnFileAdd(4), 10001u);
    // File 3 moves to a year not yet in the tree, whose node cannot be stored.
    db.Redate(3, {2020, 6, 1});
    ASSERT_EQ(db.DB().Execute(u"CREATE TRIGGER tl_refuse BEFORE INSERT ON timeline "
                              u"BEGIN SELECT RAISE(ABORT, 'refused'); END"),
              0);
    EXPECT_NE(timeline.OnFileUpdate(3, 0), 10001u);
    ASSERT_EQ(db.DB().Execute(u"DROP TRIGGER tl_refuse"), 0);
    EXPECT_EQ(tt::MemoryText(timeline), tt::TableText(db.DB()));
    ASSERT_TRUE(outer.Commit());
  }
  // File 3 stays where its row has it; the others are on their days.
  for (UINT id : {1u, 2u, 4u}) EXPECT_NE(timeline.GetFileNode(id), nullptr) << id;
  const std::string tree = tt::MemoryText(timeline);
  EXPECT_EQ(tree, tt::TableText(db.DB()));
  EXPECT_EQ(tree, db.ReopenedText());
  EXPECT_NE(tree.find(" 1 2\n"), std::string::npos) << tree;
  EXPECT_NE(tree.find(" 3 4\n"), std::string::npos) << tree;
}

class TimelineScanTest : public scantest::ScanFixture {};

TEST_F(TimelineScanTest, AScanOfManyFilesInSlicesStoresWhatARebuildOfTheCatalogueStores) {
  // More files than one slice of the scan takes, over some forty days.
  constexpr int kFiles = 1100;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "photos/f" + std::to_string(i) + ".jpg";
    WriteJpeg(name);
    SetTime(name, -std::chrono::hours(24 * (i % 41)) - std::chrono::seconds(i));
  }
  ASSERT_EQ(Scan({u"photos"}), 10001u);
  ASSERT_EQ(Engine().GetNumberOfFiles(), static_cast<UINT>(kFiles));
  CRKTimeline& timeline = *Engine().Timeline();
  CBitVector all;
  ASSERT_TRUE(timeline.GetNodeFiles(0, all));
  EXPECT_EQ(all.Count(), static_cast<UINT>(kFiles));
  const std::string tree = tt::MemoryText(timeline);
  EXPECT_EQ(tree, tt::TableText(Engine().DB()));
  const std::vector<std::string> scanned = tt::StoredRows(Engine().DB());
  ASSERT_GT(scanned.size(), 41u);

  ASSERT_TRUE(timeline.RebuildTimeLine(1, 0, 0, 0));
  EXPECT_EQ(tt::StoredRows(Engine().DB()), scanned);
  EXPECT_EQ(tt::MemoryText(timeline), tree);
}

}  // namespace
