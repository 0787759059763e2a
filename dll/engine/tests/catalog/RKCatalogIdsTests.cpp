// Id generation: distinct ids from many threads, kept by the header across
// starts; and what generation and changes do while another process holds
// the database's write lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dll/engine/tests/support/CatalogTestSupport.h"
#include "engine/catalog/RKFileTransform5.h"
#include "sq/RKSQLiteTesting.h"
#include "testsupport/SQLiteWriteLock.h"
#include "win32/TextConv.h"

namespace {


TEST(CatalogIdsThreads, ThreadsGenerateDistinctFileIdsThatTheHeaderKeeps) {
  catalogtest::CatalogDatabase db;
  db.CreateFile().Catalog().Create();
  CRKCatalog& catalog = db.Engine().Catalog();
  constexpr int kThreads = 4;
  constexpr int kPerThread = 1000;
  std::vector<std::vector<UINT>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&catalog, &ids, t] {
      for (int i = 0; i < kPerThread; ++i) ids[t].push_back(catalog.GenerateFileOID());
    });
  for (auto& thread : threads) thread.join();
  std::set<UINT> distinct;
  for (const auto& list : ids) distinct.insert(list.begin(), list.end());
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * kPerThread));
  EXPECT_EQ(distinct.count(0), 0u);
  EXPECT_EQ(*distinct.rbegin(), static_cast<UINT>(kThreads * kPerThread));

  db.Reconnect().Catalog().Open();
  EXPECT_EQ(+db.Engine().Catalog().HeaderForTesting().LastFile, static_cast<UINT>(kThreads * kPerThread));
  EXPECT_EQ(db.Engine().Catalog().GenerateFileOID(), static_cast<UINT>(kThreads * kPerThread + 1));
}

TEST(CatalogIds, GenerationGivesZeroAndChangesFailWhileAnotherProcessHoldsTheWriteLock) {
  catalogtest::CatalogDatabase db;
  db.CreateFile().Catalog().Create();
  db.Disconnect();
  CRKCatalog& catalog = db.Reconnect(false, 1).Catalog();
  // Each change waits a tenth of a second for the lock the holder keeps.
  plat::sq::SetBusyTimeForTesting(db.Engine().DB(), 100);
  catalog.Open();
  const UINT lastFile = catalog.HeaderForTesting().LastFile;
  {
    testsupport::SQLiteWriteLock holder(db.Folder().Posix("catalog.db"),
                                        "INSERT INTO b4trkc1 (oid, ts, bdata) VALUES (99, 0, x'00')");
    ASSERT_TRUE(holder.Held());

    EXPECT_EQ(catalog.GenerateFileOID(), 0u);
    EXPECT_EQ(catalog.GenerateFolderOID(), 0u);
    EXPECT_EQ(catalog.GenerateGroupOID(), 0u);
    CRKGroup5 group(4);
    group.Name() = u"Holidays";
    EXPECT_EQ(catalog.AddGroup(group), 10002u);
    EXPECT_FALSE(catalog.GroupExists(4));
    CRKGroup5 builder;
    ASSERT_EQ(catalog.LookupGroup(2, builder), 10001u);
    builder.Description() = u"changed";
    EXPECT_EQ(catalog.UpdateGroup(builder), 10002u);
    // The category tree's changes begin nothing and change nothing either.
    EXPECT_EQ(catalog.MoveGroup(3, 2, u"Moved"), 10002u);
    EXPECT_EQ(catalog.ReorderGroup(3, 2, true), 10002u);
    EXPECT_EQ(catalog.RemoveGroup(3), 10002u);
    EXPECT_EQ(catalog.RemoveGroupChild(2, 3), 10002u);
    CRKGroup5 keywords;
    ASSERT_EQ(catalog.LookupGroup(3, keywords), 10001u);
    EXPECT_EQ(keywords.Parent(), 0u);
    EXPECT_EQ(keywords.SortSequence(), -3);
    EXPECT_EQ(keywords.Name(), CString(u"@Keywords"));
    CRKFileTransform5 turn;
    turn.Rotate(90, true);
    // The engine's one code for a change whose transaction cannot begin.
    EXPECT_EQ(db.Engine().SetFileTransforms(1, &turn, false), 10000u);
    EXPECT_EQ(+catalog.HeaderForTesting().LastFile, lastFile);
  }
  // Once the lock is free, generation goes on from where it stood.
  EXPECT_EQ(catalog.GenerateFileOID(), lastFile + 1);
  CRKGroup5 group(catalog.GenerateGroupOID());
  group.Name() = u"Holidays";
  EXPECT_EQ(catalog.AddGroup(group), 10001u);
}

// A record added under an id its caller chose (a copy, an import, a repair)
// moves the counter of its kind past that id: the ids given out afterwards,
// also after the next start, never name it, so nothing is overwritten or refused.
TEST(CatalogIds, IdsChosenByTheCallerAreNeverGivenOutAgain) {
  constexpr UINT kChosen = 7;
  const struct {
    const char* kind;
    std::function<DWORD(CRKCatalog&, UINT, const char16_t*)> add;
    std::function<UINT(CRKCatalog&)> generate;
    std::function<CString(CRKCatalog&, UINT)> name;
  } kinds[] = {
      {"file",
       [](CRKCatalog& c, UINT id, const char16_t* name) { return c.AddFile(1, CRKCatFile5(name, id, 1)); },
       [](CRKCatalog& c) { return c.GenerateFileOID(); },
       [](CRKCatalog& c, UINT id) {
         CRKCatFile5 file;
         return c.LookupFile(id, file) == 10001u ? file.Properties().Name : CString(u"<none>");
       }},
      {"folder",
       [](CRKCatalog& c, UINT id, const char16_t* name) {
         return c.AddFolder(CRKFolder5(CRKURI(std::u16string(u"file://Q:/") + name + u"/", true), id, 0));
       },
       [](CRKCatalog& c) { return c.GenerateFolderOID(); },
       [](CRKCatalog& c, UINT id) {
         CRKFolder5 folder;
         return c.LookupFolder(id, folder) == 10001u ? CString(folder.URI().LastName().c_str()) : CString(u"<none>");
       }},
      {"category",
       [](CRKCatalog& c, UINT id, const char16_t* name) {
         CRKGroup5 group(id);
         group.Name() = name;
         return c.AddGroup(group);
       },
       [](CRKCatalog& c) { return c.GenerateGroupOID(); },
       [](CRKCatalog& c, UINT id) {
         CRKGroup5 group;
         return c.LookupGroup(id, group) == 10001u ? group.Name() : CString(u"<none>");
       }},
  };
  for (const auto& k : kinds) {
    catalogtest::CatalogDatabase db;
    db.CreateFile().Catalog().Create();
    ASSERT_EQ(db.Engine().Catalog().AddFolder(CRKFolder5(CRKURI(u"file://C:/Photos/", true), 1, 0)), 10001u);
    CRKCatalog& catalog = db.Engine().Catalog();
    // The folder above took id 1 by choice as well.
    ASSERT_EQ(k.add(catalog, kChosen, u"chosen"), 10001u) << k.kind;
    for (int start = 0; start < 2; ++start) {
      CRKCatalog& current = db.Engine().Catalog();
      for (int i = 0; i < 8; ++i) {
        const UINT id = k.generate(current);
        EXPECT_GT(id, kChosen) << k.kind << " start " << start;
        const std::u16string name = u"new" + plat::FromUtf8(std::to_string(start * 10 + i));
        EXPECT_EQ(k.add(current, id, name.c_str()), 10001u) << k.kind << " id " << id;
      }
      EXPECT_EQ(k.name(current, kChosen), CString(u"chosen")) << k.kind << " start " << start;
      db.Reconnect().Catalog().Open();
    }
  }
}


// A chosen id whose record is removed again stays given out: the removal
// leaves the header's counter past it in the file, so the next start does
// not hand the id out again, whatever kind of record held it.
TEST(CatalogIds, AChosenIdStaysGivenOutAfterItsRecordIsRemoved) {
  constexpr UINT kChosen = 9;
  const struct {
    const char* kind;
    std::function<DWORD(CRKCatalog&)> add;
    std::function<DWORD(CRKCatalog&)> remove;
    std::function<UINT(CRKCatalog&)> generate;
  } kinds[] = {
      {"file", [](CRKCatalog& c) { return c.AddFile(1, CRKCatFile5(u"chosen.jpg", kChosen, 1)); },
       [](CRKCatalog& c) { return c.RemoveFile(kChosen); }, [](CRKCatalog& c) { return c.GenerateFileOID(); }},
      {"folder",
       [](CRKCatalog& c) { return c.AddFolder(CRKFolder5(CRKURI(u"file://Q:/chosen/", true), kChosen, 0)); },
       [](CRKCatalog& c) { return c.RemoveFolder(kChosen, true); },
       [](CRKCatalog& c) { return c.GenerateFolderOID(); }},
      {"category",
       [](CRKCatalog& c) {
         CRKGroup5 group(kChosen);
         group.Name() = u"chosen";
         return c.AddGroup(group);
       },
       [](CRKCatalog& c) { return c.RemoveGroup(kChosen); }, [](CRKCatalog& c) { return c.GenerateGroupOID(); }},
  };
  for (const auto& k : kinds) {
    catalogtest::CatalogDatabase db;
    db.CreateFile().Catalog().Create();
    ASSERT_EQ(db.Engine().Catalog().AddFolder(CRKFolder5(CRKURI(u"file://C:/Photos/", true), 1, 0)), 10001u);
    ASSERT_EQ(k.add(db.Engine().Catalog()), 10001u) << k.kind;
    ASSERT_EQ(k.remove(db.Engine().Catalog()), 10001u) << k.kind;
    db.Reconnect().Catalog().Open();
    EXPECT_GT(k.generate(db.Engine().Catalog()), kChosen) << k.kind;
  }
}

// A new catalogue holding one folder, under the id kIdsChosen its caller chose.
constexpr UINT kIdsChosen = 9;

CRKCatalog& IdsCatalogWithChosenFolder(catalogtest::CatalogDatabase& db) {
  db.CreateFile().Catalog().Create();
  CRKCatalog& catalog = db.Engine().Catalog();
  EXPECT_EQ(catalog.AddFolder(CRKFolder5(CRKURI(u"file://Q:/chosen/", true), kIdsChosen, 0)), 10001u);
  return catalog;
}

// The removal reads the counter from the header row itself: a savepoint
// rolled back inside the same transaction has taken back the header that a
// new id stored, and the removal stores it again with the counter past the
// chosen id.
TEST(CatalogIds, ARemovalAfterASavepointTookTheStoredCounterBackStoresItAgain) {
  catalogtest::CatalogDatabase db;
  CRKCatalog& catalog = IdsCatalogWithChosenFolder(db);
  {
    CSQLiteTransaction outer(&db.Engine().DB(), true, u"outer", __LINE__);
    ASSERT_TRUE(outer.BeginTrans(false, false));
    {
      CSQLiteTransaction inner(&db.Engine().DB(), false, u"inner", __LINE__);
      ASSERT_TRUE(inner.BeginTrans(false, false));
      EXPECT_EQ(catalog.GenerateFolderOID(), kIdsChosen + 1);
    }
    ASSERT_EQ(catalog.RemoveFolder(kIdsChosen, true), 10001u);
    ASSERT_TRUE(outer.Commit());
  }
  db.Reconnect().Catalog().Open();
  EXPECT_FALSE(db.Engine().Catalog().FolderExists(kIdsChosen));
  EXPECT_GT(db.Engine().Catalog().GenerateFolderOID(), kIdsChosen);
}

// A removal whose header row cannot be written removes nothing: the row of
// the chosen id stays, in the file and in memory, and keeps the id given out.
TEST(CatalogIds, ARemovalWhoseHeaderRowIsRefusedKeepsTheRecord) {
  catalogtest::CatalogDatabase db;
  CRKCatalog& catalog = IdsCatalogWithChosenFolder(db);
  ASSERT_EQ(db.Engine().DB().Execute(u"CREATE TRIGGER ids_refuse_header BEFORE UPDATE ON b4trkc1 "
                                     u"BEGIN SELECT RAISE(ABORT, 'refused'); END"),
            0);
  EXPECT_NE(catalog.RemoveFolder(kIdsChosen, true), 10001u);
  EXPECT_TRUE(catalog.FolderExists(kIdsChosen));
  ASSERT_EQ(db.Engine().DB().Execute(u"DROP TRIGGER ids_refuse_header"), 0);
  db.Reconnect().Catalog().Open();
  EXPECT_TRUE(db.Engine().Catalog().FolderExists(kIdsChosen));
  EXPECT_GT(db.Engine().Catalog().GenerateFolderOID(), kIdsChosen);
}

}  // namespace
