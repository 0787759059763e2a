// File records stored through the engine with their events, the two pending
// marks of a file, file assignment to categories, and the metadata store's
// set of files with pending write-back, on a real catalogue and store.
#include <gtest/gtest.h>

#include <vector>

#include "base/VXFSFile.h"
#include "base/VXFileSystem.h"
#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "engine/catalog/RKGroup5.h"

namespace {

using FileRecordsSeen = std::vector<catalogtest::SeenEvent>;

// The file, folder and category events (the category cache's own are left out).
FileRecordsSeen FileRecordsEvents(sfvtest::SFVDatabase& db) {
  FileRecordsSeen out;
  for (const catalogtest::SeenEvent& e : db.Events(10000))
    if (e.code == 101 || e.code == 201 || e.code == 235 || e.code == 501) out.push_back(e);
  return out;
}

TEST(EngineFileRecords, SetFileStoresTheRecordAndRaisesTheEventsOfItsKind) {
  sfvtest::SFVDatabase db;
  CRKEngine5& engine = db.Engine();
  CRKCatFile5 record = db.Record(2);
  record.Properties().Width = 640;
  // The kind decides the events. Kinds 1 and 2 report a pending mark through 235, with 0 or 1 as
  // the last value; 64 reports the file through 201 with the kind itself, then its folder 1
  // through 101 with 8.
  const struct {
    UINT kind;
    FileRecordsSeen events;
  } cases[] = {
      {1, {{10000, 235, 2, 0}}},
      {2, {{10000, 235, 2, 1}}},
      {64, {{10000, 201, 2, 64}, {10000, 101, 1, 8}}},
  };
  for (const auto& c : cases) {
    db.Queue().Forget();
    ASSERT_EQ(engine.SetFile(&record, false, c.kind), 10001u);
    EXPECT_EQ(FileRecordsEvents(db), c.events) << c.kind;
  }
  EXPECT_EQ(db.Record(2).Properties().Width, 640u);
  db.Queue().Forget();
  // The folder id 1 exists but file 99 does not. SetFile does not add records, so it fails and
  // raises nothing.
  CRKCatFile5 unknown(CString(u"x.jpg"), 99, 1);
  EXPECT_NE(engine.SetFile(&unknown, false, 64), 10001u);
  EXPECT_TRUE(FileRecordsEvents(db).empty());
}

TEST(EngineFileRecords, PendingMarksAreSetOnceAndClearedWithTheFilesTime) {
  sfvtest::SFVDatabase db;
  CRKEngine5& engine = db.Engine();
  engine.SetFilePending(1, false);
  // The second call finds the mark already set and stores nothing, which is why one event is
  // expected below and not two.
  engine.SetFilePending(1, false);
  EXPECT_TRUE(db.Record(1).GetPending());
  EXPECT_EQ(FileRecordsEvents(db), (FileRecordsSeen{{10000, 235, 1, 0}}));

  db.Queue().Forget();
  engine.SetFilePending(2, true);
  // The metadata mark lives in two places, the record and the store's write-back set, and both
  // must change together. The plain mark set above touches the record.
  EXPECT_TRUE(db.Record(2).GetPendingMetadata());
  EXPECT_TRUE(db.Store().NeedsWriteBackFile(2, u"en"));
  EXPECT_EQ(FileRecordsEvents(db), (FileRecordsSeen{{10000, 235, 2, 1}}));

  // Cleared: the store forgets the file and the record takes the file's time on disk.
  db.Queue().Forget();
  engine.ResetFilePending(2, true);
  CRKCatFile5 record = db.Record(2);
  EXPECT_FALSE(record.GetPendingMetadata());
  EXPECT_FALSE(db.Store().NeedsWriteBackFile(2, u"en"));
  VXFSFile info;
  ASSERT_TRUE(VXFileSystem::GetFileInformationStatic(CString(db.FilePath(2).c_str()), info));
  // Taking over the file's own time exactly keeps the record in step with the file on disk.
  EXPECT_EQ(record.Properties().LastUpdated, info.UTCLastModified().m_dt);
  EXPECT_EQ(FileRecordsEvents(db), (FileRecordsSeen{{10000, 235, 2, 1}}));

  // A clear mark still tells the store, and nothing is stored.
  db.Store().UpdateWriteBackFile(3, true);
  // File 3 is now in the store's set while its record carries no mark, so the reset has only the
  // store to update.
  db.Queue().Forget();
  engine.ResetFilePending(3, true);
  EXPECT_FALSE(db.Store().NeedsWriteBackFile(3, u"en"));
  EXPECT_TRUE(FileRecordsEvents(db).empty());

  // The list forms: unknown files are passed over.
  engine.SetFilePending(std::vector<UINT>{1, 3, 77}, false);
  EXPECT_TRUE(db.Record(3).GetPending());
  engine.ResetFilePending(std::vector<UINT>{1, 3, 77}, false);
  EXPECT_FALSE(db.Record(1).GetPending());
  EXPECT_FALSE(db.Record(3).GetPending());
  engine.SetFilePending(std::vector<UINT>{1, 3}, true);
  EXPECT_TRUE(db.Record(1).GetPendingMetadata());
  EXPECT_TRUE(db.Record(3).GetPendingMetadata());
}

TEST(EngineFileRecords, AssigningFilesStoresTheCategoryUnlessNothingChanged) {
  sfvtest::SFVDatabase db;
  CRKEngine5& engine = db.Engine();
  CRKGroup5 group;
  group.Name() = u"Trip";
  ASSERT_EQ(engine.AddGroup(&group, false), 10001u);
  CRKGroup5 alias;
  alias.Name() = u"Alias";
  // The alias is a category whose Alias field holds the id of the real one.
  alias.Alias() = group.Oid();
  ASSERT_EQ(engine.AddGroup(&alias, false), 10001u);
  // Reads the category from the engine on each call, so the checks see the stored state and not
  // the local record.
  auto files = [&] {
    CRKGroup5 read;
    EXPECT_EQ(engine.GetGroup(group.Oid(), &read), 10001u);
    std::vector<unsigned> out;
    read.Files().Convert(out);
    return out;
  };
  // The id is that of the real category, also when the change was asked for through the alias.
  const FileRecordsSeen changed{{10000, 501, group.Oid(), 2}};

  db.Queue().Forget();
  ASSERT_EQ(engine.AddGroupFiles(alias.Oid(), 1u, false, 0), 10001u);
  EXPECT_EQ(files(), std::vector<unsigned>{1});
  EXPECT_EQ(FileRecordsEvents(db), changed);
  db.Queue().Forget();
  // File 1 is already in the category, so the call succeeds without storing or raising anything.
  EXPECT_EQ(engine.AddGroupFiles(group.Oid(), 1u, false, 0), 10001u);
  EXPECT_TRUE(FileRecordsEvents(db).empty());
  // One new file among the given ones is enough to store the category, and the whole list raises a
  // single event.
  EXPECT_EQ(engine.AddGroupFiles(group.Oid(), std::vector<UINT>{1, 2}, false, 0), 10001u);
  EXPECT_EQ(files(), (std::vector<unsigned>{1, 2}));
  EXPECT_EQ(FileRecordsEvents(db), changed);

  db.Queue().Forget();
  // Removal differs from adding here: file 3 is not in the category, yet the call succeeds and the
  // category's event is raised.
  EXPECT_EQ(engine.RemoveGroupFiles(group.Oid(), 3u, false, 0), 10001u);
  EXPECT_EQ(FileRecordsEvents(db), changed);
  EXPECT_EQ(engine.RemoveGroupFiles(group.Oid(), std::vector<UINT>{1, 2}, false, 0), 10001u);
  EXPECT_TRUE(files().empty());
  // An unknown category gives 10020.
  EXPECT_EQ(engine.AddGroupFiles(12345, 1u, false, 0), 10020u);
}

TEST(EngineFileRecords, TheWriteBackSetIsRebuiltFromBothTablesWhenStale) {
  sfvtest::SFVDatabase db;
  VXMetabase& store = db.Store();
  // The last argument is the row's flags: the row with 2 counts as waiting for write-back, the one
  // with 0 does not.
  db.PutRow(1, sfvtest::kHeadline, u"edited", nullptr, 2);
  db.PutRow(2, sfvtest::kHeadline, u"clean", nullptr, 0);
  // A row in this table counts by being there, even with flags 0. The expected set is therefore
  // file 1 from the one table and file 3 from the other.
  ASSERT_EQ(db.DB().Execute(u"INSERT INTO md_tag_data_wb (oid,tag_oid,lang,flags) VALUES (3,8,NULL,0)"), 0);
  // The rows were written past the store's set in memory, so it has to be marked stale to be read
  // again.
  store.InvalidateWriteBackFileCache();
  std::vector<UINT> files;
  ASSERT_TRUE(store.GetWriteBackFiles(files, nullptr));
  EXPECT_EQ(files, (std::vector<UINT>{1, 3}));
  EXPECT_TRUE(store.WriteBackFileCacheValid());

  // Kept in memory bit by bit until the next invalidation.
  store.UpdateWriteBackFiles({2}, true);
  store.UpdateWriteBackFile(1, false);
  EXPECT_TRUE(store.NeedsWriteBackFile(2, nullptr));
  EXPECT_FALSE(store.NeedsWriteBackFile(1, nullptr));
  // The updates above changed memory and not the tables. Rebuilding undoes them: file 1 is back
  // and file 2 is gone.
  store.InvalidateWriteBackFileCache();
  EXPECT_TRUE(store.NeedsWriteBackFile(1, nullptr));
  EXPECT_FALSE(store.NeedsWriteBackFile(2, nullptr));
  EXPECT_TRUE(store.NeedsWriteBackFile(3, nullptr));
}

}  // namespace
