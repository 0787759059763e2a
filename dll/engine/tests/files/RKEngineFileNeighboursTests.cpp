// What the file members ask of their neighbours: the file history's copy and
// purge, the attribute database's copy and removal, the query manager's
// visual-query copy and cache upkeep, the cache manager's previews, and the
// time stamps of the last cache update.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll/engine/tests/support/EngineFilesTestSupport.h"
#include "engine/history/RKFileHistory.h"
#include "engine/query/RKQueryManager.h"

namespace {

// "type" of each history row of the file, in row order, read by another connection.
std::vector<int> NeighboursHistory(filestest::FilesDatabase& db, UINT file) {
  // Rows still waiting in the history's writer are invisible to a second connection, which sees
  // only committed data, so they are flushed before it opens.
  db.Engine().FileHistory()->Flush(false);
  CRKSQLite other;
  EXPECT_EQ(other.Open(db.Path().GetString(), 1, true, true, true, 5), 0);
  CRKSQLite::CStatement statement(&other);
  EXPECT_EQ(statement.Prepare(u"SELECT type FROM filehist WHERE oid = ?1 ORDER BY rowid"), 0);
  statement.BindInt(1, file);
  std::vector<int> types;
  while (statement.Step() == 100) types.push_back(static_cast<int>(statement.GetInt(0)));
  // SQLite wants a connection's statements finalized before the connection is closed.
  statement.Finalize();
  other.Close();
  return types;
}

TEST(EngineFileNeighbours, HistoryIsPurgedByKindOfEventAndCopiedWhole) {
  // Each file starts with one row of type 1; the test adds 2 and 1000. Bit 1 drops type 2, bit 2
  // drops type 1000, so 3 leaves just the first row, and 4 drops everything. With no bit set the
  // purge does nothing and answers false.
  const struct {
    ULONG flags;
    bool result;
    std::vector<int> left;
  } cases[] = {
      {0, false, {1, 2, 1000}},   {1, true, {1, 1000}}, {3, true, {1}},
      {2, true, {1, 2}},          {4, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    // A purge destroys rows, so each case starts from a database of its own.
    filestest::FilesDatabase db;
    CRKFileHistory& history = *db.Engine().FileHistory();
    const UINT a = db.Id(u"a.jpg", db.Files());
    const UINT b = db.Id(u"b.jpg", db.Files());
    db.GiveHistory(a, 2);
    db.GiveHistory(a, 1000);
    EXPECT_EQ(history.PurgeHistory(a, c.flags, nullptr), c.result);
    EXPECT_EQ(NeighboursHistory(db, a), c.left);
    // The copy replaces the target's history and does not append to it. Appending would give b a
    // second row of type 1 in the first case, and would leave its own row standing in the last
    // one, where a has nothing to copy.
    ASSERT_TRUE(history.CopyHistory(a, b));
    EXPECT_EQ(NeighboursHistory(db, b), c.left);
  }
}

TEST(EngineFileNeighbours, HistoryFromADateOnIsPurgedAlone) {
  filestest::FilesDatabase db;
  CRKFileHistory& history = *db.Engine().FileHistory();
  const UINT a = db.Id(u"a.jpg", db.Files());
  const COleDateTime tomorrow = COleDateTime::GetCurrentTime() + COleDateTimeSpan(1, 0, 0, 0);
  // With bit 8 the date becomes a lower bound. The row was written today, before the bound of
  // tomorrow, so it survives and the call still answers true.
  ASSERT_TRUE(history.PurgeHistory({a}, 4 | 8, &tomorrow));
  EXPECT_EQ(NeighboursHistory(db, a), std::vector<int>{1});
  // Without bit 8 the same date is ignored and the row goes.
  ASSERT_TRUE(history.PurgeHistory({a}, 4, &tomorrow));
  EXPECT_TRUE(NeighboursHistory(db, a).empty());
}

TEST(EngineFileNeighbours, AttributeValuesAreCopiedWholeAndGoWithTheFile) {
  filestest::FilesDatabase db;
  VXSimpleDB& attributes = db.Engine().SimpleDB();
  const UINT a = db.Id(u"a.jpg", db.Files());
  const UINT b = db.Id(u"b.jpg", db.Files());
  db.GiveAttribute(a, u"from a");
  // The target gets a value of its own, so that the read below can tell replacing from adding.
  db.GiveAttribute(b, u"from b");
  // The history's writer announces its rows when it commits them, which
  // would otherwise fall among the copy's events.
  db.Engine().FileHistory()->Flush(false);
  db.Queue().Forget();
  ASSERT_TRUE(attributes.DataCopy(a, b, 0, 7));
  EXPECT_EQ(db.Queue().Seen(), (std::vector<catalogtest::SeenEvent>{{5700, 320, b, 0}, {5700, 300, b, 0}}));
  CRKSQLite::CStatement read(&db.Engine().DB());
  ASSERT_EQ(read.Prepare(u"SELECT val FROM vxsdb_data WHERE obj_oid = ?1"), 0);
  read.BindInt(1, b);
  // Step answers 100 for a row and 101 at the end. One row holding a's text, then the end, means
  // b's former value is gone.
  ASSERT_EQ(read.Step(), 100);
  EXPECT_EQ(read.GetString(0), u"from a");
  EXPECT_EQ(read.Step(), 101);
  read.Finalize();
  // This hook drops the attribute values alone: a keeps its file and history rows, and the values
  // copied to b do not depend on a.
  attributes.OnFileRemove(a);
  EXPECT_EQ(db.Stored(a), (std::vector<std::string>{"file", "history"}));
  EXPECT_EQ(db.Stored(b), (std::vector<std::string>{"file", "history", "attribute"}));
}

TEST(EngineFileNeighbours, PreviewsAreCopiedAndRemovedInTheCacheFolder) {
  filestest::FilesDatabase db;
  CRKCacheManager& cache = *db.Engine().CacheManager();
  const UINT a = db.Id(u"a.jpg", db.Files());
  const UINT b = db.Id(u"b.jpg", db.Files());
  // Without a source preview there is nothing to copy, and the call answers false.
  EXPECT_FALSE(cache.CopyCacheImage(a, b));
  db.GiveCacheImage(a);
  db.GiveCacheImage(b);  // its sub-folder; the copy makes none
  ASSERT_EQ(cache.RemoveCacheImage(b), 10001u);
  EXPECT_FALSE(db.HasCacheImage(b));
  db.Queue().Forget();
  ASSERT_TRUE(cache.CopyCacheImage(a, b));
  EXPECT_TRUE(db.HasCacheImage(b));
  EXPECT_EQ(cache.CreationCount(), 1);
  ASSERT_EQ(cache.RemoveCacheImage(a), 10001u);
  // Removing a preview that is already gone counts as success, so callers need not test for it
  // first.
  EXPECT_EQ(cache.RemoveCacheImage(a), 10001u);
  EXPECT_FALSE(db.HasCacheImage(a));
  cache.RemoveCacheImage(std::vector<UINT>{b});
  EXPECT_FALSE(db.HasCacheImage(b));
  EXPECT_TRUE(cache.StatsDirty());
}

TEST(EngineFileNeighbours, ARemovedFileLeavesTheQueryCaches) {
  filestest::FilesDatabase db;
  CRKQueryManager& queries = *db.Engine().QueryManager();
  const UINT a = db.Id(u"a.jpg", db.Files());
  const UINT b = db.Id(u"b.jpg", db.Files());
  CRKQueryManager::SGrouping grouping;
  grouping.Groups.resize(1);
  grouping.Groups[0].Files.Set(a, 32);
  grouping.Groups[0].Files.Set(b, 32);
  queries.SetGroupingForTesting(u"key", grouping);
  queries.SetGPSForTesting(a, {1.0, 2.0, 3.0, true});
  // Marked fresh only after the caches are filled, so the staleness checked below comes from the
  // calls that follow.
  queries.SetCachesFreshForTesting();
  db.GiveVisualQuery(a);
  ASSERT_EQ(queries.VisualQueryDataCopy(a, b), 10001u);
  EXPECT_EQ(db.Stored(b), (std::vector<std::string>{"file", "history", "visual"}));
  db.Queue().Forget();
  queries.OnFileRemove(a);
  EXPECT_EQ(queries.GPSEntriesForTesting(), 0u);
  EXPECT_TRUE(queries.IsCheckSumCacheStale());
  // The first event names the removed file; the second carries no id. The visual query that a
  // owned is gone too, while its file and history rows are left for others to remove.
  EXPECT_EQ(db.Queue().Seen(), (std::vector<catalogtest::SeenEvent>{{5300, 51, a, 0}, {5300, 6, 0, 0}}));
  EXPECT_EQ(db.Stored(a), (std::vector<std::string>{"file", "history"}));
}

TEST(EngineFileNeighbours, OneCallStampsEveryFileWithOneTime) {
  filestest::FilesDatabase db;
  CRKEngine5& engine = db.Engine();
  const UINT a = db.Id(u"a.jpg", db.Files());
  const UINT b = db.Id(u"b.jpg", db.Files());
  // The unknown id 999 stands between two real ones to show that it is passed over and does not
  // end the loop before b.
  engine.UpdateFileLastCacheUpdate(std::vector<UINT>{a, 999, b});
  CRKCatFile5 first, second;
  ASSERT_EQ(engine.GetFile(a, &first), 10001u);
  ASSERT_EQ(engine.GetFile(b, &second), 10001u);
  const DATE stampA = first.Properties().LastCacheUpdate;
  const DATE stampB = second.Properties().LastCacheUpdate;
  // Two stamps that were never set would also be equal, so one must be shown to be set.
  EXPECT_NE(stampA, 0.0);
  // Exact equality of the two doubles holds because the time is taken once per call, not once per
  // file.
  EXPECT_EQ(stampA, stampB);
  db.Queue().Forget();
  engine.UpdateFileLastCacheUpdate(a);
  EXPECT_EQ(db.Events({201}), (filestest::Seen{{10000, 201, a, 256}}));
}

}  // namespace
