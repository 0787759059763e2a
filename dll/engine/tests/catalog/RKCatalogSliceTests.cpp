// A scan's slice of new files: the folders and the header its adds change
// are stored once, before the slice's transaction commits. What the commit
// leaves must be the rows a store a file leaves; a slice that rolls back or
// whose store fails leaves the rows and memory as they were; an id handed
// out and committed is never handed out again after a reopen, also when the
// next slice never reached its commit.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "dll/engine/tests/support/CatalogChangesSupport.h"
#include "dll/engine/tests/support/CatalogTestSupport.h"
#include "engine/core/RKURI.h"
#include "sq/RKSQLite.h"

namespace catalogtest {
namespace {

using SliceRows = std::map<UINT, std::vector<BYTE>>;

// Every row of a catalogue table as the file holds it.
SliceRows SliceTableRows(CRKSQLite& db, const char16_t* table) {
  CRKBlobStore store;
  EXPECT_EQ(store.Attach(table, false, &db), 0) << Utf8(table);
  SliceRows rows;
  CRKSQLite::CStatement statement(&db);
  CRKMemFile file(false, 4096, 4096);
  UINT oid = 0;
  for (bool first = true; store.Iterate(first, statement, oid, file); first = false) {
    const BYTE* bytes = file.GetBuffer();
    rows[oid].assign(bytes, bytes + static_cast<size_t>(file.GetFileSize()));
  }
  statement.Finalize();
  store.Close();
  return rows;
}

struct SliceSnapshot {
  SliceRows header, folders, files;
  bool operator==(const SliceSnapshot& other) const {
    return header == other.header && folders == other.folders && files == other.files;
  }
};

SliceSnapshot SliceSnapshotOf(CRKSQLite& db) {
  return {SliceTableRows(db, u"b4trkc1"), SliceTableRows(db, u"b4trkc2"), SliceTableRows(db, u"b4trkc3")};
}

UINT SliceStoredLastFile(CRKSQLite& db) {
  const SliceRows header = SliceTableRows(db, u"b4trkc1");
  auto it = header.find(1);
  if (it == header.end() || it->second.size() != CRKCatalog::kHeaderSize) return 0;
  UINT last = 0;
  std::memcpy(&last, it->second.data() + 10, sizeof(last));
  return last;
}

// A new catalogue of two folders on disk, "shots" and "more", with their
// last writes at fixed times.
class CatalogSlice : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"shots", "more", "moved"}) std::filesystem::create_directory(disk_.Posix(name));
    SetFolderTime("shots", 1614834367);
    SetFolderTime("more", 1614920767);
    SetFolderTime("moved", 1615007167);
    db_ = std::make_unique<CatalogDatabase>();
    db_->CreateFile().Catalog().Create();
    ASSERT_EQ(Catalog().AddFolder(CRKFolder5(Location("shots"), Catalog().GenerateFolderOID(), 0)), 10001u);
    ASSERT_EQ(Catalog().AddFolder(CRKFolder5(Location("more"), Catalog().GenerateFolderOID(), 0)), 10001u);
  }

  void SetFolderTime(const char* name, long long seconds) {
    std::filesystem::last_write_time(
        disk_.Posix(name), std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(seconds))));
  }
  CRKURI Location(const char* name) const {
    return CRKURI(disk_.Win(std::u16string(name, name + std::char_traits<char>::length(name))), true);
  }
  CRKCatalog& Catalog() { return db_->Engine().Catalog(); }
  CRKSQLite& DB() { return db_->Engine().DB(); }

  // A new file of the name added to the folder with a new id; the id.
  UINT Add(UINT folder, const char16_t* name) {
    const UINT oid = Catalog().GenerateFileOID();
    EXPECT_NE(oid, 0u);
    CRKCatFile5 file(name, oid, folder);
    file.Properties().Size = 1000 + oid;
    EXPECT_EQ(Catalog().AddFile(folder, file), 10001u) << Utf8(name);
    return oid;
  }
  // The adds of a scan's folders: three into the first, two into the second.
  void AddFiles() {
    Add(1, u"a.jpg");
    Add(1, u"b.jpg");
    Add(2, u"c.jpg");
    Add(1, u"d.jpg");
    Add(2, u"e.jpg");
  }

  // The steps in one committed transaction on a new catalogue, once with
  // every store made at once and once inside a slice: the rows the commits
  // leave are the same, and memory is what the file holds. The rows.
  SliceSnapshot RunBoth(const std::function<void()>& steps) {
    auto run = [&](bool sliced) {
      SetUp();
      CSQLiteTransaction transaction(&DB(), false, u"test", __LINE__);
      EXPECT_TRUE(transaction.BeginTrans());
      std::unique_ptr<CRKCatalogSlice> slice(sliced ? new CRKCatalogSlice(&Catalog()) : nullptr);
      steps();
      if (slice) EXPECT_EQ(slice->Write(), 10001u);
      EXPECT_TRUE(transaction.Commit());
      return SliceSnapshotOf(DB());
    };
    const SliceSnapshot perFile = run(false);
    const SliceSnapshot sliced = run(true);
    EXPECT_TRUE(sliced == perFile);
    EXPECT_TRUE(CatalogMatchesReopened(Catalog(), db_->Path()));
    return sliced;
  }

  testsupport::TestFolder disk_;
  std::unique_ptr<CatalogDatabase> db_;
};

}  // namespace

TEST_F(CatalogSlice, AddsOfACommittedSliceLeaveTheRowsThatAStoreAFileLeaves) {
  const SliceSnapshot sliced = RunBoth([&] { AddFiles(); });
  EXPECT_EQ(sliced.folders.size(), 2u);
  EXPECT_EQ(sliced.files.size(), 5u);
  EXPECT_EQ(SliceStoredLastFile(DB()), 5u);
  CRKFolder5 folder;
  ASSERT_EQ(Catalog().LookupFolder(1, folder), 10001u);
  EXPECT_EQ(folder.Files(), std::vector<UINT>({1, 2, 4}));
  EXPECT_EQ(folder.Thumbnail(), 1u);
  EXPECT_EQ(COleDateTime(folder.LastUpdate()), COleDateTime(2021, 3, 4, 5, 6, 7));
}

TEST_F(CatalogSlice, ASliceRolledBackLeavesNoFolderStoredAndTheCounterWhereItWas) {
  Add(1, u"kept.jpg");
  const SliceSnapshot before = SliceSnapshotOf(DB());
  {
    CSQLiteTransaction transaction(&DB(), false, u"test", __LINE__);
    ASSERT_TRUE(transaction.BeginTrans());
    CRKCatalogSlice slice(&Catalog());
    AddFiles();
    // Stored into the slice's transaction, then undone with it.
    EXPECT_EQ(slice.Write(), 10001u);
    ASSERT_TRUE(transaction.Rollback());
  }
  EXPECT_TRUE(SliceSnapshotOf(DB()) == before);
  EXPECT_EQ(SliceStoredLastFile(DB()), 1u);
  // Memory was put back with the rows: the folders list the kept file only.
  CRKFolder5 folder;
  ASSERT_EQ(Catalog().LookupFolder(1, folder), 10001u);
  EXPECT_EQ(folder.Files(), std::vector<UINT>({1}));
  EXPECT_TRUE(CatalogMatchesReopened(Catalog(), db_->Path(), false));

  // A slice that ends without its Write, its transaction rolled back after.
  {
    CSQLiteTransaction transaction(&DB(), false, u"test", __LINE__);
    ASSERT_TRUE(transaction.BeginTrans());
    {
      CRKCatalogSlice slice(&Catalog());
      AddFiles();
    }
    ASSERT_TRUE(transaction.Rollback());
  }
  EXPECT_TRUE(SliceSnapshotOf(DB()) == before);
  EXPECT_TRUE(CatalogMatchesReopened(Catalog(), db_->Path(), false));
  // The ids handed out are not handed out again while the catalogue is open.
  EXPECT_EQ(Catalog().GenerateFileOID(), 12u);
}

TEST_F(CatalogSlice, AFolderStoreOfTheSliceThatFailsIsItsWritesResultAndLeavesTheRows) {
  Add(2, u"kept.jpg");
  const SliceSnapshot before = SliceSnapshotOf(DB());
  {
    CSQLiteTransaction transaction(&DB(), false, u"test", __LINE__);
    ASSERT_TRUE(transaction.BeginTrans());
    CRKCatalogSlice slice(&Catalog());
    AddFiles();
    FailingWrites failing(DB(), kChangesFolderTable, 2);
    EXPECT_EQ(slice.Write(), FailingWrites::Code());
  }
  EXPECT_TRUE(SliceSnapshotOf(DB()) == before);
  EXPECT_EQ(SliceStoredLastFile(DB()), 1u);
  EXPECT_TRUE(CatalogMatchesReopened(Catalog(), db_->Path(), false));
  CRKFolder5 folder;
  ASSERT_EQ(Catalog().LookupFolder(2, folder), 10001u);
  EXPECT_EQ(folder.Files(), std::vector<UINT>({1}));
  EXPECT_FALSE(Catalog().FileExists(2));
}

TEST_F(CatalogSlice, AnIdCommittedIsNeverHandedOutAgainAfterAReopen) {
  {
    CSQLiteTransaction transaction(&DB(), false, u"test", __LINE__);
    ASSERT_TRUE(transaction.BeginTrans());
    CRKCatalogSlice slice(&Catalog());
    AddFiles();
    ASSERT_EQ(slice.Write(), 10001u);
    ASSERT_TRUE(transaction.Commit());
    // The next slice of the same scan ends with the database closed
    // before its Write and its commit, as when the program stops.
    ASSERT_TRUE(transaction.BeginTrans());
    Add(2, u"lost.jpg");
    Add(1, u"lost too.jpg");
    DB().Close();
  }
  db_->Reconnect().Catalog().Open();
  EXPECT_EQ(SliceStoredLastFile(DB()), 5u);
  EXPECT_EQ(Catalog().NumberOfFiles(), 5u);
  EXPECT_EQ(Catalog().GenerateFileOID(), 6u);

  // A slice whose transaction committed without its Write still leaves
  // its counter stored: the slice stores what it kept as it ends.
  {
    CSQLiteTransaction transaction(&DB(), false, u"test", __LINE__);
    ASSERT_TRUE(transaction.BeginTrans());
    CRKCatalogSlice slice(&Catalog());
    Add(1, u"f.jpg");
    ASSERT_TRUE(transaction.Commit());
  }
  EXPECT_EQ(SliceStoredLastFile(DB()), 7u);
  EXPECT_TRUE(CatalogMatchesReopened(Catalog(), db_->Path()));
  db_->Reconnect().Catalog().Open();
  EXPECT_EQ(Catalog().GenerateFileOID(), 8u);
}

TEST_F(CatalogSlice, AScopeUndoneInsideTheSliceTakesBackItsChangesToAFolderKeptBefore) {
  // The folder is kept from the first add on; the undone scope adds a file
  // to it and updates one of its files, as a copy's steps do before a later
  // step of the copy fails. With a file of another folder updated there too,
  // and both kinds of slice.
  const auto steps = [&] {
    const UINT first = Add(1, u"a.jpg");
    Add(2, u"other.jpg");
    {
      CSQLiteTransaction scope(&DB(), false, u"test", __LINE__);
      ASSERT_TRUE(scope.BeginTrans());
      Add(1, u"b.jpg");
      CRKCatFile5 file;
      ASSERT_EQ(Catalog().LookupFile(first, file), 10001u);
      file.Properties().Size = 7;
      ASSERT_EQ(Catalog().UpdateFile(file), 10001u);
      ASSERT_TRUE(scope.Rollback());
    }
    Add(1, u"c.jpg");
  };
  const SliceSnapshot sliced = RunBoth(steps);
  CRKFolder5 folder;
  ASSERT_EQ(Catalog().LookupFolder(1, folder), 10001u);
  EXPECT_EQ(folder.Files(), std::vector<UINT>({1, 4}));
  EXPECT_EQ(COleDateTime(folder.LastUpdate()), COleDateTime(2021, 3, 4, 5, 6, 7));
  EXPECT_EQ(SliceStoredLastFile(DB()), 4u);

  // A slice whose files arrive on disk leaves the time due: the same rows.
  SetUp();
  CSQLiteTransaction transaction(&DB(), false, u"test", __LINE__);
  ASSERT_TRUE(transaction.BeginTrans());
  {
    CRKCatalogSlice slice(&Catalog(), true);
    steps();
    EXPECT_EQ(slice.Write(), 10001u);
  }
  ASSERT_TRUE(transaction.Commit());
  EXPECT_TRUE(SliceSnapshotOf(DB()) == sliced);
  EXPECT_TRUE(CatalogMatchesReopened(Catalog(), db_->Path()));
}

TEST_F(CatalogSlice, AFolderMovedInsideTheSliceTakesTheTimeOfItsNewPlace) {
  const SliceSnapshot perFile = RunBoth([&] {
    Add(1, u"a.jpg");
    EXPECT_EQ(Catalog().RenameFolder(1, Location("moved"), u"", u""), 10001u);
    Add(1, u"b.jpg");
  });
  CRKFolder5 folder;
  ASSERT_EQ(Catalog().LookupFolder(1, folder), 10001u);
  // 2021-03-06 05:06:07 UTC, the last write of "moved".
  EXPECT_EQ(COleDateTime(folder.LastUpdate()), COleDateTime(2021, 3, 6, 5, 6, 7));
  EXPECT_EQ(perFile.folders.size(), 2u);
}

TEST_F(CatalogSlice, FoldersWhoseNamesDifferInCaseOnlyKeepTheirOwnTimes) {
  std::filesystem::create_directory(disk_.Posix("SHOTS"));
  SetFolderTime("SHOTS", 1615093567);
  RunBoth([&] {
    ASSERT_EQ(Catalog().AddFolder(CRKFolder5(Location("SHOTS"), Catalog().GenerateFolderOID(), 0)), 10001u);
    Add(1, u"a.jpg");
    Add(3, u"a.jpg");
    Add(1, u"b.jpg");
    Add(3, u"b.jpg");
  });
  CRKFolder5 lower, upper;
  ASSERT_EQ(Catalog().LookupFolder(1, lower), 10001u);
  ASSERT_EQ(Catalog().LookupFolder(3, upper), 10001u);
  EXPECT_EQ(COleDateTime(lower.LastUpdate()), COleDateTime(2021, 3, 4, 5, 6, 7));
  EXPECT_EQ(COleDateTime(upper.LastUpdate()), COleDateTime(2021, 3, 7, 5, 6, 7));
  EXPECT_EQ(upper.Files(), std::vector<UINT>({2, 4}));
}

TEST_F(CatalogSlice, AFolderRemovedInsideTheSliceIsNotStoredAgain) {
  const SliceSnapshot perFile = RunBoth([&] {
    Add(1, u"a.jpg");
    Add(2, u"b.jpg");
    Add(2, u"c.jpg");
    EXPECT_EQ(Catalog().RemoveFolder(2, true), 10001u);
    Add(1, u"d.jpg");
  });
  EXPECT_EQ(perFile.folders.count(2), 0u);
  EXPECT_FALSE(Catalog().FolderExists(2));
  EXPECT_EQ(perFile.files.size(), 2u);
  EXPECT_EQ(SliceStoredLastFile(DB()), 4u);
}

TEST_F(CatalogSlice, AMoveWhoseFileStoreFailsLeavesTheRowsAndRecordsOfTheMovesWithoutIt) {
  // Files go from one folder to the other and one comes back, each a step of
  // one slice whose files arrive, and the store of one file's record fails:
  // the first step of the slice, one whose folders the slice keeps already,
  // the last. Committed, the rows are those of the moves without that one;
  // rolled back, those before the transaction; memory holds what the file
  // holds either way, and the failed file is where it was.
  struct SliceMove {
    const char16_t* name;
    UINT from;
    UINT to;
  };
  const std::vector<SliceMove> moves = {{u"a.jpg", 1, 2}, {u"b.jpg", 1, 2}, {u"c.jpg", 2, 1}, {u"d.jpg", 1, 2}};
  // The moves, the one of the name failing its store or left out.
  const auto run = [&](const SliceMove& which, bool fails, bool commit) -> SliceSnapshot {
    SetUp();
    AddFiles();
    {
      CSQLiteTransaction transaction(&DB(), false, u"test", __LINE__);
      EXPECT_TRUE(transaction.BeginTrans());
      {
        CRKCatalogSlice slice(&Catalog(), true);
        for (const SliceMove& move : moves) {
          const UINT oid = Catalog().LookupFile(CString(move.name), move.from);
          EXPECT_NE(oid, 0u) << Utf8(move.name);
          if (move.name != which.name) {
            EXPECT_EQ(Catalog().MoveFileW(oid, move.to, u""), 10001u) << Utf8(move.name);
          } else if (fails) {
            FailingWrites failing(DB(), kChangesFileTable, oid);
            EXPECT_EQ(Catalog().MoveFileW(oid, move.to, u""), FailingWrites::Code()) << Utf8(move.name);
          }
        }
        EXPECT_EQ(slice.Write(), 10001u);
      }
      if (commit) EXPECT_TRUE(transaction.Commit());
    }
    return SliceSnapshotOf(DB());
  };
  for (const SliceMove& which : moves)
    for (const bool commit : {true, false}) {
      const std::string what = Utf8(which.name) + (commit ? ", committed" : ", rolled back");
      const SliceSnapshot failed = run(which, true, commit);
      EXPECT_TRUE(CatalogMatchesReopened(Catalog(), db_->Path(), commit)) << what;
      EXPECT_NE(Catalog().LookupFile(CString(which.name), which.from), 0u) << what;
      EXPECT_EQ(Catalog().LookupFile(CString(which.name), which.to), 0u) << what;
      EXPECT_TRUE(failed == run(which, false, commit)) << what;
    }
}

}  // namespace catalogtest
