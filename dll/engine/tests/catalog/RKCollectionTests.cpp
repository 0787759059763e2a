#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "base/VXNLS.h"
#include "dll/engine/tests/support/CollectionTestSupport.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "testsupport/ScopedEnv.h"

namespace {


std::vector<catalogtest::SeenEvent> CollectionEvents(catalogtest::RecordingQueue& queue) {
  std::vector<catalogtest::SeenEvent> events;
  for (const catalogtest::SeenEvent& e : queue.Seen())
    if (e.group == 600 || (e.group == 10000 && e.code == 400)) events.push_back(e);
  return events;
}

TEST(RKCollection, InvalidationRaisesOnceUnlessDynamicAndNeverWhenStatic) {
  collectiontest::CollectionDatabase db;
  CRKCollectionManager& manager = db.Manager();
  manager.CollectionSetNeedsRecalc(71, false);
  db.Queue().Forget();
  manager.InvalidateCollection(71, false, false);
  manager.InvalidateCollection(71, false, false);
  manager.InvalidateCollection(11000, false, false);
  manager.InvalidateCollection(11000, false, false);
  manager.InvalidateCollection(2, false, false);
  EXPECT_EQ(CollectionEvents(db.Queue()),
            (std::vector<catalogtest::SeenEvent>{{600, 3, 71, 0}, {600, 3, 11000, 0}, {600, 3, 11000, 0}}));
  EXPECT_FALSE(manager.GetCollection(2, true)->NeedsRecalc());

  // Recursion reaches every child, in order.
  for (int id = 70; id <= 77; ++id) manager.CollectionSetNeedsRecalc(id, false);
  db.Queue().Forget();
  manager.InvalidateCollection(70, false, true);
  std::vector<catalogtest::SeenEvent> expected;
  for (UINT id = 70; id <= 77; ++id) expected.push_back({600, 3, id, 0});
  EXPECT_EQ(CollectionEvents(db.Queue()), expected);
}

TEST(RKCollection, ACalculationThatChangesTheSetRaisesItsEvents) {
  collectiontest::CollectionDatabase db;
  CRKCollectionManager& manager = db.Manager();
  db.Queue().Forget();
  EXPECT_EQ(collectiontest::Oids(manager, 34), (std::vector<UINT>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(CollectionEvents(db.Queue()),
            (std::vector<catalogtest::SeenEvent>{{600, 1, 0, 0}, {10000, 400, 34, 0}, {600, 2, 0, 0}}));
  EXPECT_FALSE(manager.GetCollection(34, true)->NeedsRecalc());
  EXPECT_FALSE(manager.GetCollection(34, true)->Data().NeverCalculated);

  // The same set again: no change event.
  manager.InvalidateCollection(34, false, false);
  db.Queue().Forget();
  EXPECT_EQ(collectiontest::Oids(manager, 34).size(), 6u);
  EXPECT_EQ(CollectionEvents(db.Queue()), (std::vector<catalogtest::SeenEvent>{{600, 1, 0, 0}, {600, 2, 0, 0}}));
}

TEST(RKCollection, BackgroundWorkDefersCalculationExceptForNewAndPendingSets) {
  const char* states[] = {"busy", "paused"};
  for (const char* state : states) {
    SCOPED_TRACE(state);
    collectiontest::CollectionDatabase db;
    CRKCollectionManager& manager = db.Manager();
    EXPECT_EQ(collectiontest::Oids(manager, 34).size(), 6u);
    CRKEngineUpdateQueue& queue = db.Engine().UpdateQueue();
    if (std::string(state) == "busy") {
      queue.Enable(true);
      queue.SetEmptyForTesting(false);
      ASSERT_TRUE(queue.Busy());
    } else {
      queue.Pause(60000);
      ASSERT_TRUE(queue.Paused());
    }
    manager.SetCollectionOids(31, std::vector<UINT>{1, 2}, true);
    manager.SetCollectionOids(51, std::vector<UINT>{3}, true);
    EXPECT_TRUE(manager.GetCollection(34, true)->NeedsRecalc());
    // Calculated before: the old set, still stale.
    EXPECT_EQ(collectiontest::Oids(manager, 34).size(), 6u);
    EXPECT_TRUE(manager.GetCollection(34, true)->NeedsRecalc());
    CBitVector direct;
    manager.GetCollection(34, true)->GetOids(direct);
    EXPECT_EQ(direct.Count(), 6u);
    // Never calculated: calculated all the same.
    CBitVector pins;
    manager.GetCollection(54, true)->GetOids(pins);
    std::vector<UINT> pinIds;
    pins.Convert(pinIds);
    EXPECT_EQ(pinIds, (std::vector<UINT>{1, 2, 4, 5, 6}));
    // And so through the manager's lookups.
    EXPECT_EQ(collectiontest::Oids(manager, 13).size(), 6u);
    EXPECT_FALSE(manager.GetCollection(13, true)->NeedsRecalc());
    // The pending write-back set always is (the tables are missing: empty, fresh).
    manager.GetCollection(5, true)->GetOids(direct);
    EXPECT_FALSE(manager.GetCollection(5, true)->NeedsRecalc());

    queue.SetEmptyForTesting(true);
    queue.Pause(0);
    EXPECT_EQ(collectiontest::Oids(manager, 34), (std::vector<UINT>{3, 4, 5, 6}));
  }
}

TEST(RKCollection, TheNoneSetsLeaveOutTheFilesOfTheirMembers) {
  collectiontest::CollectionDatabase db;
  CRKCollectionManager& manager = db.Manager();
  manager.SetCollectionOids(31, std::vector<UINT>{1}, true);
  manager.SetCollectionOids(33, std::vector<UINT>{2, 3}, true);
  manager.SetCollectionOids(51, std::vector<UINT>{6}, true);
  manager.SetCollectionOids(53, std::vector<UINT>{6, 5}, true);
  manager.SetCollectionOids(12, std::vector<UINT>{4}, true);
  EXPECT_EQ(collectiontest::Oids(manager, 13), (std::vector<UINT>{1, 2, 3, 5, 6}));
  EXPECT_EQ(collectiontest::Oids(manager, 34), (std::vector<UINT>{4, 5, 6}));
  EXPECT_EQ(collectiontest::Oids(manager, 54), (std::vector<UINT>{1, 2, 3, 4}));
  // A store of a member marks its none set stale.
  manager.CollectionAddFile(52, 1, true);
  EXPECT_TRUE(manager.GetCollection(54, true)->NeedsRecalc());
  EXPECT_EQ(collectiontest::Oids(manager, 54), (std::vector<UINT>{2, 3, 4}));
}

TEST(RKCollection, AnotherConnectionsWriteLockLeavesTheCollectionStale) {
  collectiontest::CollectionDatabase db;
  CRKCollectionManager& manager = db.Manager();
  CRKCollection* none = manager.GetCollection(34, true);
  db.Queue().Forget();
  {
    collectiontest::CollectionWriteLock holder(db.Path());
    CBitVector oids;
    none->GetOids(oids);
    EXPECT_TRUE(oids.IsEmpty());
    EXPECT_TRUE(none->NeedsRecalc());
    EXPECT_EQ(CollectionEvents(db.Queue()), (std::vector<catalogtest::SeenEvent>{{600, 2, 0, 0}}));
  }
  std::vector<UINT> after;
  none->GetOids(after);
  EXPECT_EQ(after.size(), 6u);
  EXPECT_FALSE(none->NeedsRecalc());
}

TEST(RKCollection, ThePendingWriteBackSetHoldsTheMarkedFilesOfTheStoresLanguage) {
  collectiontest::CollectionDatabase db;
  db.Exec(
      u"CREATE TABLE md_tag_data (oid INTEGER, tag_oid INTEGER, tdata TEXT, rdata TEXT, lang TEXT, flags "
      u"INTEGER);CREATE TABLE md_tag_data_wb (oid INTEGER, tag_oid INTEGER, lang TEXT, flags INTEGER);"
      u"INSERT INTO md_tag_data VALUES (1,7,'a','',NULL,1),(2,7,'b','','',0),(3,7,'c','',NULL,4),"
      u"(4,7,'d','','de',2);INSERT INTO md_tag_data_wb VALUES (5,7,NULL,0),(6,7,'de',0);");
  db.Engine().Metabase();
  EXPECT_EQ(collectiontest::Oids(db.Manager(), 5), (std::vector<UINT>{1, 3, 5}));
}

// The date collections under a zone with daylight saving time, at set clock times.
class RKCollectionFileHist : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* zone = std::getenv("TZ");
    hadZone_ = zone != nullptr;
    if (zone) oldZone_ = zone;
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
  }
  void TearDown() override {
    CRKCollection::SetClockForTesting(nullptr);
    if (hadZone_)
      ::setenv("TZ", oldZone_.c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  bool hadZone_ = false;
  std::string oldZone_;
};

struct SHistRow {
  UINT oid;
  int type;
  COleDateTime time;
  bool utc = false;  // the time is already UTC
};

void CollectionCreateHistory(collectiontest::CollectionDatabase& db) {
  db.Exec(
      u"CREATE TABLE IF NOT EXISTS filehist (oid INTEGER, ts REAL, type INT, userid TEXT, oid2 INTEGER, flags "
      u"INTEGER, title TEXT, tdata TEXT, bdata BLOB);CREATE INDEX IF NOT EXISTS idx_filehist_oid ON filehist (oid);");
}

// The row with its local time stored as UTC, the way the history stores it.
void CollectionAddHistory(collectiontest::CollectionDatabase& db, const SHistRow& r) {
  CRKSQLite::CStatement statement(&db.Engine().DB());
  ASSERT_EQ(statement.Prepare(u"INSERT INTO filehist (oid, ts, type) VALUES (?1, ?2, ?3)"), 0);
  statement.BindInt(1, r.oid);
  statement.BindDouble(2, static_cast<DATE>(r.utc ? r.time : VXNLS::LocalDateTimeToUTC(r.time)));
  statement.BindInt(3, r.type);
  ASSERT_EQ(statement.Execute(), 0);
}

struct SHistCase {
  const char* what;
  COleDateTime now;
  int id;
  std::vector<UINT> oids;
};

TEST_F(RKCollectionFileHist, RangesFollowTheLocalCalendar) {
  collectiontest::CollectionDatabase db;
  CollectionCreateHistory(db);
  // Local times, stored as UTC the way the history stores them.
  const SHistRow rows[] = {
      {1, 1, {2026, 12, 20, 0, 0, 0}},    // Sunday, first second
      {2, 1, {2026, 12, 20, 23, 59, 59}}, // Sunday, last second
      {3, 1, {2026, 12, 14, 0, 0, 0}},    // the Monday of that week
      {4, 1, {2026, 12, 13, 23, 59, 59}}, // the Sunday before
      {5, 1, {2026, 12, 7, 0, 0, 0}},     // the Monday of the week before
      {6, 1, {2026, 12, 1, 0, 0, 0}},     // first of December
      {7, 1, {2026, 11, 30, 23, 59, 59}}, // last of November
      {8, 1, {2026, 9, 21, 23, 59, 58}},  // one second before 90 days back from the Sunday's end
      {9, 1, {2026, 9, 21, 23, 59, 59}},
      {10, 2, {2026, 12, 20, 12, 0, 0}},  // updated, not added
      {11, 100, {2026, 12, 19, 12, 0, 0}},
      {12, 1, {2025, 12, 31, 23, 59, 59}}, // for January
      {13, 1, {2026, 1, 1, 0, 0, 0}},
      {14, 1, {2026, 3, 29, 1, 30, 0}},    // the night the clocks go forward
      {15, 1, {2026, 3, 29, 3, 30, 0}},
      {16, 1, {2026, 3, 28, 23, 30, 0}},
      {17, 1, {2026, 3, 29, 21, 30, 0}, true},  // 23:30 summer time
      {18, 1, {2026, 3, 29, 22, 30, 0}, true},  // 00:30 the next day
  };
  for (const SHistRow& r : rows) CollectionAddHistory(db, r);
  const COleDateTime sunday(2026, 12, 20, 15, 0, 0);
  const COleDateTime january(2026, 1, 5, 10, 0, 0);
  const COleDateTime dstDay(2026, 3, 29, 12, 0, 0);
  const SHistCase cases[] = {
      {"today on a Sunday", sunday, 71, {1, 2}},
      {"yesterday", sunday, 72, {}},
      {"this week from Monday", sunday, 73, {1, 2, 3}},
      {"last week", sunday, 74, {3, 4, 5}},
      {"this month in December", sunday, 75, {1, 2, 3, 4, 5, 6}},
      {"last month", sunday, 76, {7}},
      {"three months", sunday, 77, {1, 2, 3, 4, 5, 6, 7, 9}},
      {"updated today", sunday, 91, {10}},
      {"viewed yesterday", sunday, 112, {11}},
      // Kinds with no history in the range.
      {"viewed today", sunday, 111, {}},
      {"updated yesterday", sunday, 92, {}},
      {"updated last week", sunday, 94, {}},
      {"last month in January", january, 76, {12}},
      {"this month in January", january, 75, {13}},
      {"today across the change", dstDay, 71, {14, 15, 17}},
      {"yesterday before the change", dstDay, 72, {16}},
  };
  CRKCollectionManager& manager = db.Manager();
  for (const SHistCase& c : cases) {
    const COleDateTime now = c.now;
    CRKCollection::SetClockForTesting([now] { return now; });
    manager.InvalidateCollection(c.id, false, false);
    EXPECT_EQ(collectiontest::Oids(manager, c.id), c.oids) << c.what;
  }
  // A range whose history goes is empty at its next calculation.
  CRKCollection::SetClockForTesting([sunday] { return sunday; });
  db.Exec(u"DELETE FROM filehist WHERE type = 2");
  manager.InvalidateCollection(91, false, false);
  EXPECT_EQ(collectiontest::Oids(manager, 91), std::vector<UINT>{});
  db.Exec(u"INSERT INTO filehist (oid, ts, type) SELECT oid, ts, 2 FROM filehist WHERE oid = 1");
  manager.InvalidateCollection(91, false, false);
  EXPECT_EQ(collectiontest::Oids(manager, 91), std::vector<UINT>{1});
}

// History of every kind around the edges of the ranges, the local times read
// in the zone of the fixture.
void CollectionFillHistoryAroundEdges(collectiontest::CollectionDatabase& db) {
  CollectionCreateHistory(db);
  const COleDateTime times[] = {
      {2026, 12, 20, 0, 0, 0},   {2026, 12, 20, 23, 59, 59}, {2026, 12, 21, 0, 0, 0},   {2026, 12, 19, 23, 59, 59},
      {2026, 12, 14, 0, 0, 0},   {2026, 12, 13, 23, 59, 59}, {2026, 12, 7, 0, 0, 0},    {2026, 12, 6, 23, 59, 59},
      {2026, 12, 1, 0, 0, 0},    {2026, 11, 30, 23, 59, 59}, {2026, 11, 1, 0, 0, 0},    {2026, 10, 31, 23, 59, 59},
      {2026, 9, 21, 23, 59, 58}, {2026, 9, 21, 23, 59, 59},  {2026, 9, 22, 12, 0, 0},   {2025, 12, 31, 23, 59, 59},
      {2026, 1, 1, 0, 0, 0},     {2026, 3, 29, 1, 30, 0},    {2026, 3, 29, 3, 30, 0},   {2026, 3, 28, 23, 30, 0},
      {2026, 10, 25, 2, 30, 0},  {2026, 10, 25, 0, 0, 0},    {2026, 10, 24, 23, 59, 59}, {2026, 12, 28, 0, 0, 0},
  };
  UINT oid = 1;
  for (const COleDateTime& time : times) {
    for (const int type : {1, 2, 100, 7}) {
      // Not every kind has every time, so that the kinds' sets differ.
      if ((oid + static_cast<UINT>(type)) % 3 == 0) {
        ++oid;
        continue;
      }
      CollectionAddHistory(db, {oid++, type, time});
    }
  }
}

struct SDateSetsSeen {
  std::vector<std::vector<UINT>> sets;
  std::vector<catalogtest::SeenEvent> events;
};

// Every date set made stale, then each read in turn inside one transaction,
// with or without a batch, and what the readings raised.
SDateSetsSeen CollectionReadDateSets(collectiontest::CollectionDatabase& db, bool batched) {
  CRKCollectionManager& manager = db.Manager();
  for (const int root : {70, 90, 110}) manager.InvalidateCollection(root, false, true);
  db.Queue().Forget();
  SDateSetsSeen seen;
  {
    CSQLiteTransaction transaction(&db.Engine().DB(), false, u"test", __LINE__);
    EXPECT_TRUE(transaction.BeginTrans(false, false));
    std::optional<CRKCollection::CDateSetBatch> batch;
    if (batched) batch.emplace(manager);
    for (const int base : {70, 90, 110})
      for (int id = base + 1; id <= base + 7; ++id) {
        EXPECT_TRUE(manager.GetCollection(id, true)->NeedsRecalc()) << id;
        seen.sets.push_back(collectiontest::Oids(manager, id));
      }
    batch.reset();
    EXPECT_TRUE(transaction.Commit());
  }
  seen.events = db.Queue().Seen();
  return seen;
}

TEST_F(RKCollectionFileHist, DateSetsFilledTogetherAreTheSetsFilledOneByOne) {
  collectiontest::CollectionDatabase db;
  CollectionFillHistoryAroundEdges(db);
  const char* const zones[] = {"Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "Pacific/Kiritimati"};
  const COleDateTime clocks[] = {
      {2026, 12, 20, 15, 0, 0},  {2026, 12, 20, 23, 59, 59}, {2026, 12, 21, 0, 0, 0}, {2026, 1, 5, 10, 0, 0},
      {2026, 3, 29, 12, 0, 0},   {2026, 3, 1, 0, 0, 0},      {2026, 10, 25, 1, 0, 0}, {2026, 12, 27, 23, 59, 59},
  };
  for (const char* zone : zones) {
    testsupport::ScopedTimeZone scopedZone(zone);
    COleDateTime before(2000, 1, 1, 12, 0, 0);
    for (const COleDateTime& now : clocks) {
      const std::string what = std::string(zone) + " " + catalogtest::Utf8(VXNLS::FormatDateTimeISO8601(now).GetString());
      // Each way starts from the sets of the clock before, so that both change the same sets.
      auto readAt = [&](bool batched) {
        CRKCollection::SetClockForTesting([before] { return before; });
        CollectionReadDateSets(db, false);
        CRKCollection::SetClockForTesting([now] { return now; });
        return CollectionReadDateSets(db, batched);
      };
      const SDateSetsSeen alone = readAt(false);
      const SDateSetsSeen together = readAt(true);
      before = now;
      EXPECT_EQ(together.sets, alone.sets) << what;
      EXPECT_EQ(together.events, alone.events) << what;
      // Again: now the sets change nothing, and the events say so alike.
      EXPECT_EQ(CollectionReadDateSets(db, true).events, CollectionReadDateSets(db, false).events) << what;
    }
  }
  // The cases reach into most sets.
  CRKCollection::SetClockForTesting([] { return COleDateTime(2026, 12, 20, 15, 0, 0); });
  size_t filled = 0;
  for (const std::vector<UINT>& set : CollectionReadDateSets(db, true).sets) filled += set.empty() ? 0 : 1;
  EXPECT_GE(filled, 15u);
}

struct SDateSetStep {
  const char* zone;
  COleDateTime now;
  int id;
  std::vector<UINT> oids;
};

TEST_F(RKCollectionFileHist, DateSetsFollowAChangeOfZoneOrOfTheLocalDay) {
  collectiontest::CollectionDatabase db;
  CollectionCreateHistory(db);
  // Berlin's local times (UTC+1 in December).
  const SHistRow rows[] = {
      {1, 1, {2026, 12, 20, 0, 0, 0}},      {2, 1, {2026, 12, 20, 23, 59, 59}}, {3, 1, {2026, 12, 14, 0, 0, 0}},
      {4, 2, {2026, 12, 20, 12, 0, 0}},     {5, 1, {2026, 12, 21, 0, 0, 0}},
  };
  for (const SHistRow& r : rows) CollectionAddHistory(db, r);
  const COleDateTime sunday(2026, 12, 20, 15, 0, 0);
  const COleDateTime lastSecond(2026, 12, 20, 23, 59, 59);
  const COleDateTime monday(2026, 12, 21, 0, 0, 0);
  const SDateSetStep steps[] = {
      {"Europe/Berlin", sunday, 71, {1, 2}},
      // New York is six hours behind: Berlin's first second of Sunday is Saturday evening there.
      {"America/New_York", sunday, 71, {2, 5}},
      {"America/New_York", sunday, 72, {1}},
      {"America/New_York", sunday, 91, {4}},
      {"Europe/Berlin", sunday, 71, {1, 2}},
      {"Europe/Berlin", sunday, 72, {}},
      {"Europe/Berlin", lastSecond, 71, {1, 2}},
      {"Europe/Berlin", monday, 71, {5}},
      {"Europe/Berlin", monday, 72, {1, 2}},
      // A week's range ends with the next Monday's first second.
      {"Europe/Berlin", monday, 74, {1, 2, 3, 5}},
      {"Europe/Berlin", lastSecond, 72, {}},
      // UTC: Berlin's midnight is 23:00 the evening before.
      {"UTC", monday, 71, {}},
      {"UTC", lastSecond, 71, {2, 5}},
  };
  CRKCollectionManager& manager = db.Manager();
  for (const SDateSetStep& step : steps) {
    testsupport::ScopedTimeZone zone(step.zone);
    const COleDateTime now = step.now;
    CRKCollection::SetClockForTesting([now] { return now; });
    manager.InvalidateCollection(step.id, false, false);
    EXPECT_EQ(collectiontest::Oids(manager, step.id), step.oids)
        << step.zone << " " << catalogtest::Utf8(VXNLS::FormatDateTimeISO8601(now).GetString()) << " " << step.id;
  }
}

}  // namespace
