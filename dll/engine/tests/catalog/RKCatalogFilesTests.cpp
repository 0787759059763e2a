// Changes to file records on a real catalogue file: each step checked
// against the folders' file lists and the categories, and followed by a
// check that memory equals the file opened again; stores made to fail by
// triggers, with the undo steps and (for moves) memory rolled back with
// the database; two threads moving, copying and renaming at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <latch>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "dll/engine/tests/support/CatalogChangesSupport.h"
#include "sq/RKSQLite.h"
#include "testsupport/ScopedEnv.h"
#include "win32/TimeZone.h"

namespace catalogtest {
namespace {

using FilesIds = std::vector<UINT>;

const std::string kFilesStart = "1[a.jpg,b.jpg] 2[A.JPG,c.jpg] 3[d.jpg] 4[] 5[B.JPG] 6[e.JPG] 7[f.jpg] 8[]";

CRKFolder5 FilesPageFolder(UINT id, const char16_t* location, const char16_t* medium, const char16_t* serial) {
  return testsupport::CatalogFixtureFolder(id, location, medium, serial, {});
}

std::string FilesPageLocation(const std::u16string& location) {
  const std::string text = Utf8(location);
  return text.rfind("file://", 0) == 0 ? text.substr(7) : text;
}

// The page as LookupPage reads it, each record as "id:location@folder/serial"
// without "file://" ("id:-" when it has no place); every entry checked
// against LookupFiles, LocateFiles and the file's own record with its
// folder's location as a walk of every folder gives it.
std::string FilesPageView(CRKCatalog& catalog, const std::vector<UINT>& page) {
  std::vector<CRKCatFile5> files{ChangesFile(77, u"stale.jpg", 1, 1)};
  std::vector<CRKCatalog::SFileLocation> places(3);
  EXPECT_EQ(catalog.LookupPage(page, files, places), 10001u);
  std::vector<CRKCatFile5> records;
  EXPECT_EQ(catalog.LookupFiles(page, records), 10001u);
  std::vector<CRKCatalog::SFileLocation> located;
  catalog.LocateFiles(page, located);
  std::unordered_map<UINT, std::u16string> folders;
  catalog.FolderLocations(folders);
  EXPECT_EQ(places.size(), files.size());
  EXPECT_EQ(records.size(), files.size());
  EXPECT_EQ(located.size(), page.size());
  std::string view;
  size_t next = 0;
  for (size_t i = 0; i < page.size() && i < located.size(); ++i) {
    SCOPED_TRACE(page[i]);
    CRKCatFile5 alone;
    const bool exists = catalog.LookupFile(page[i], alone) == 10001u;
    const auto folder = exists ? folders.find(alone.Properties().FolderId) : folders.end();
    EXPECT_EQ(located[i].found, folder != folders.end());
    if (folder != folders.end()) {
      EXPECT_EQ(Utf8(located[i].location.AsString()),
                Utf8(CRKURI(folder->second + alone.Properties().Name.GetString(), false).AsString()));
    }
    if (!exists) continue;
    if (next >= files.size() || next >= places.size() || next >= records.size()) {
      ADD_FAILURE() << "no record read";
      break;
    }
    for (const CRKCatFile5* read : {&files[next], &records[next]}) {
      EXPECT_EQ(read->Oid(), page[i]);
      EXPECT_EQ(Utf8(read->Properties().Name.GetString()), Utf8(alone.Properties().Name.GetString()));
      EXPECT_EQ(std::memcmp(static_cast<const CRKCatFile5::SBlock*>(&read->Properties()),
                            static_cast<const CRKCatFile5::SBlock*>(&alone.Properties()), CRKCatFile5::kBlockSize),
                0);
    }
    const CRKCatalog::SFileLocation& place = places[next++];
    EXPECT_EQ(place.found, located[i].found);
    EXPECT_EQ(Utf8(place.location.AsString()), Utf8(located[i].location.AsString()));
    EXPECT_EQ(place.folderId, located[i].folderId);
    const auto folderText = [](const CRKCatalog::SFileLocation& at) {
      return at.folderLocation ? Utf8(at.folderLocation->AsString()) : std::string("-");
    };
    EXPECT_EQ(folderText(place), folderText(located[i]));
    EXPECT_EQ(place.folderSerial, located[i].folderSerial);
    view += (view.empty() ? "" : " ") + std::to_string(page[i]) + ":";
    if (!place.found) {
      view += "-";
      continue;
    }
    view += FilesPageLocation(place.location.AsString()) + "@" + std::to_string(place.folderId) + "/" +
            std::to_string(place.folderSerial);
  }
  EXPECT_EQ(next, files.size());
  return view;
}

}  // namespace

TEST_F(CatalogChanges, FileStepsKeepFoldersAndCategoriesInStep) {
  UINT added = 0;
  UINT copied = 0;
  const std::vector<Step> steps = {
      {"add",
       [&](CRKCatalog& c) {
         added = c.GenerateFileOID();
         return c.AddFile(4, ChangesFile(added, u"g.jpg", 0, 900));
       },
       10001u, "1[a.jpg,b.jpg] 2[A.JPG,c.jpg] 3[d.jpg] 4[g.jpg] 5[B.JPG] 6[e.JPG] 7[f.jpg] 8[]",
       [&] {
         EXPECT_EQ(added, 9u);
         EXPECT_EQ(File(added).Properties().FolderId, 4u);
         // The first file of a folder without one becomes its thumbnail.
         EXPECT_EQ(Folder(4).Thumbnail(), added);
       }},
      {"add to a folder that is absent", [&](CRKCatalog& c) { return c.AddFile(99, ChangesFile(50, u"x.jpg", 99, 1)); },
       10020u, "1[a.jpg,b.jpg] 2[A.JPG,c.jpg] 3[d.jpg] 4[g.jpg] 5[B.JPG] 6[e.JPG] 7[f.jpg] 8[]",
       [&] { EXPECT_FALSE(Catalog().FileExists(50)); }},
      {"update", [&](CRKCatalog& c) { return c.UpdateFile(ChangesFile(added, u"g.jpg", 4, 1234)); }, 10001u,
       "1[a.jpg,b.jpg] 2[A.JPG,c.jpg] 3[d.jpg] 4[g.jpg] 5[B.JPG] 6[e.JPG] 7[f.jpg] 8[]",
       [&] { EXPECT_EQ(File(added).Properties().Size, 1234u); }},
      {"update one that is absent", [&](CRKCatalog& c) { return c.UpdateFile(ChangesFile(50, u"x", 4, 1)); }, 10020u,
       "1[a.jpg,b.jpg] 2[A.JPG,c.jpg] 3[d.jpg] 4[g.jpg] 5[B.JPG] 6[e.JPG] 7[f.jpg] 8[]", nullptr},
      {"rename", [&](CRKCatalog& c) { return c.RenameFile(added, u"G2.jpg"); }, 10001u,
       "1[a.jpg,b.jpg] 2[A.JPG,c.jpg] 3[d.jpg] 4[G2.jpg] 5[B.JPG] 6[e.JPG] 7[f.jpg] 8[]", nullptr},
      {"rename one that is absent", [&](CRKCatalog& c) { return c.RenameFile(50, u"x.jpg"); }, 10020u,
       "1[a.jpg,b.jpg] 2[A.JPG,c.jpg] 3[d.jpg] 4[G2.jpg] 5[B.JPG] 6[e.JPG] 7[f.jpg] 8[]", nullptr},
      // The target holds B.JPG: that file leaves the catalogue and its category first.
      {"move onto a name that differs in case", [&](CRKCatalog& c) { return c.MoveFileW(2, 5, u""); }, 10001u,
       "1[a.jpg] 2[A.JPG,c.jpg] 3[d.jpg] 4[G2.jpg] 5[b.jpg] 6[e.JPG] 7[f.jpg] 8[]",
       [&] {
         EXPECT_FALSE(Catalog().FileExists(6));
         EXPECT_EQ(GroupFiles(kChangesTrip), (FilesIds{3}));
         EXPECT_EQ(Folder(5).Thumbnail(), 2u);
         EXPECT_EQ(Folder(1).Thumbnail(), 1u);
       }},
      {"move with a new name onto a file of that name", [&](CRKCatalog& c) { return c.MoveFileW(3, 6, u"E.jpg"); },
       10001u, "1[a.jpg] 2[c.jpg] 3[d.jpg] 4[G2.jpg] 5[b.jpg] 6[E.jpg] 7[f.jpg] 8[]",
       [&] {
         EXPECT_FALSE(Catalog().FileExists(7));
         // The file moved keeps its categories.
         EXPECT_EQ(GroupFiles(kChangesTrip), (FilesIds{3}));
       }},
      {"move into a folder that is not catalogued", [&](CRKCatalog& c) { return c.MoveFileW(4, 99, u""); }, 10020u,
       "1[a.jpg] 2[c.jpg] 3[d.jpg] 4[G2.jpg] 5[b.jpg] 6[E.jpg] 7[f.jpg] 8[]", nullptr},
      {"move one that is absent", [&](CRKCatalog& c) { return c.MoveFileW(50, 1, u""); }, 10020u,
       "1[a.jpg] 2[c.jpg] 3[d.jpg] 4[G2.jpg] 5[b.jpg] 6[E.jpg] 7[f.jpg] 8[]", nullptr},
      {"copy under a new id", [&](CRKCatalog& c) { return c.CopyFileW(5, 1, copied, u""); }, 10001u,
       "1[a.jpg,d.jpg] 2[c.jpg] 3[d.jpg] 4[G2.jpg] 5[b.jpg] 6[E.jpg] 7[f.jpg] 8[]",
       [&] {
         EXPECT_EQ(copied, 10u);
         EXPECT_EQ(File(copied).Properties().Size, 500u);
       }},
      {"copy onto a file of that name",
       [&](CRKCatalog& c) {
         UINT over = 0;
         const DWORD result = c.CopyFileW(8, 1, over, u"D.JPG");
         EXPECT_EQ(over, copied);
         return result;
       },
       10001u, "1[a.jpg,D.JPG] 2[c.jpg] 3[d.jpg] 4[G2.jpg] 5[b.jpg] 6[E.jpg] 7[f.jpg] 8[]",
       [&] {
         EXPECT_EQ(File(copied).Properties().Size, 800u);
         EXPECT_EQ(File(copied).Properties().FolderId, 1u);
         EXPECT_EQ(Catalog().NumberOfFiles(), 8u);
       }},
      {"copy into a folder that is absent",
       [&](CRKCatalog& c) {
         UINT none = 77;
         const DWORD result = c.CopyFileW(5, 99, none, u"");
         EXPECT_EQ(none, 0u);
         return result;
       },
       10020u, "1[a.jpg,D.JPG] 2[c.jpg] 3[d.jpg] 4[G2.jpg] 5[b.jpg] 6[E.jpg] 7[f.jpg] 8[]", nullptr},
      {"remove", [&](CRKCatalog& c) { return c.RemoveFile(3); }, 10001u,
       "1[a.jpg,D.JPG] 2[c.jpg] 3[d.jpg] 4[G2.jpg] 5[b.jpg] 6[] 7[f.jpg] 8[]",
       [&] {
         EXPECT_EQ(GroupFiles(kChangesTrip), (FilesIds{}));
         EXPECT_EQ(Folder(6).Thumbnail(), 0u);
       }},
      {"remove one that is absent", [&](CRKCatalog& c) { return c.RemoveFile(3); }, 10020u,
       "1[a.jpg,D.JPG] 2[c.jpg] 3[d.jpg] 4[G2.jpg] 5[b.jpg] 6[] 7[f.jpg] 8[]", nullptr},
      // A record already catalogued is replaced and leaves the folder it was in.
      {"add a record that is catalogued in another folder",
       [&](CRKCatalog& c) { return c.AddFile(8, ChangesFile(5, u"d.jpg", 0, 555)); }, 10001u,
       "1[a.jpg,D.JPG] 2[c.jpg] 3[] 4[G2.jpg] 5[b.jpg] 6[] 7[f.jpg] 8[d.jpg]",
       [&] {
         EXPECT_EQ(File(5).Properties().Size, 555u);
         EXPECT_EQ(Folder(3).Thumbnail(), 0u);
       }},
  };
  ASSERT_EQ(Files(), kFilesStart);
  ASSERT_TRUE(MatchesReopened());
  RunSteps(steps, [&] { return Files(); });
}

TEST_F(CatalogChanges, FileChangesStampTheFolderInUtc) {
  // A zone far from UTC, so that a local time cannot pass for it.
  const testsupport::ScopedTimeZone zone("Asia/Tokyo");
  // The folders lie nowhere on disk: their time is now, in UTC.
  SYSTEMTIME utc{};
  GetSystemTime(&utc);
  const DATE now = COleDateTime(utc);
  ASSERT_EQ(Catalog().RenameFile(1, u"z.jpg"), 10001u);
  ASSERT_EQ(Catalog().MoveFileW(3, 4, u""), 10001u);
  for (const UINT folder : {1u, 2u, 4u}) EXPECT_NEAR(Folder(folder).LastUpdate(), now, 120.0 / 86400) << folder;
  EXPECT_EQ(Folder(3).LastUpdate(), 0.0);
}

TEST_F(CatalogChanges, FileStoresThatFailUndoTheirSteps) {
  const std::vector<FailingStep> cases = {
      {"a new record that cannot be stored", kChangesFileTable, 9,
       [](CRKCatalog& c) { return c.AddFile(4, ChangesFile(9, u"g.jpg", 0, 1)); }, kFilesStart,
       [&] { EXPECT_FALSE(Catalog().FileExists(9)); }},
      // The file was stored, its folder not: it goes again.
      {"a folder that cannot take the new file", kChangesFolderTable, 1,
       [](CRKCatalog& c) { return c.AddFile(1, ChangesFile(9, u"g.jpg", 0, 1)); }, kFilesStart, nullptr},
      {"an update", kChangesFileTable, 1, [](CRKCatalog& c) { return c.UpdateFile(ChangesFile(1, u"new.jpg", 1, 5)); },
       kFilesStart, [&] { EXPECT_EQ(File(1).Properties().Size, 100u); }},
      {"an update whose folder cannot be stamped", kChangesFolderTable, 1,
       [](CRKCatalog& c) { return c.UpdateFile(ChangesFile(1, u"new.jpg", 1, 5)); }, kFilesStart, nullptr},
      {"a rename", kChangesFileTable, 1, [](CRKCatalog& c) { return c.RenameFile(1, u"new.jpg"); }, kFilesStart,
       nullptr},
      // The file has left its folder (stored); the category that cannot be stored keeps it.
      {"a removal from a category", kChangesGroupTable, kChangesTrip, [](CRKCatalog& c) { return c.RemoveFile(3); },
       "1[a.jpg,b.jpg] 2[c.jpg] 3[d.jpg] 4[] 5[B.JPG] 6[e.JPG] 7[f.jpg] 8[]",
       [&] {
         EXPECT_TRUE(Catalog().FileExists(3));
         EXPECT_EQ(GroupFiles(kChangesTrip), (FilesIds{3, 6}));
       }},
      {"a removal from the folder", kChangesFolderTable, 2, [](CRKCatalog& c) { return c.RemoveFile(3); }, kFilesStart,
       [&] {
         EXPECT_EQ(GroupFiles(kChangesTrip), (FilesIds{3, 6}));
       }},
      // A record that stays goes back into its folder and categories.
      {"a removal whose record cannot be deleted", kChangesFileTable, 3, [](CRKCatalog& c) { return c.RemoveFile(3); },
       kFilesStart,
       [&] {
         EXPECT_EQ(GroupFiles(kChangesTrip), (FilesIds{3, 6}));
       }},
      {"a copy over a record that cannot be stored", kChangesFileTable, 6,
       [](CRKCatalog& c) {
         UINT over = 1;
         const DWORD result = c.CopyFileW(1, 5, over, u"b.jpg");
         EXPECT_EQ(over, 0u);
         return result;
       },
       kFilesStart, [&] { EXPECT_EQ(File(6).Properties().Size, 600u); }},
  };
  RunFailing(cases, [&] { return Files(); });
}

// Whatever store of a move fails, the database is rolled back and memory
// is put back to equal it: the file in its folder, the file it would have
// replaced back in the catalogue and its category.
TEST_F(CatalogChanges, FailedMoveRollsBackMemoryWithTheDatabase) {
  struct Case {
    const char* what;
    const char16_t* table;
    UINT oid;
  };
  const Case cases[] = {
      {"the target folder", kChangesFolderTable, 5},
      {"the file", kChangesFileTable, 2},
      {"the folder left", kChangesFolderTable, 1},
      {"the removal of the same-named file", kChangesFileTable, 6},
      {"the category of the same-named file", kChangesGroupTable, kChangesTrip},
  };
  for (const Case& c : cases) {
    Build();
    const auto before = MirrorRecords(Catalog());
    {
      FailingWrites failing(DB(), c.table, c.oid);
      EXPECT_EQ(Catalog().MoveFileW(2, 5, u""), FailingWrites::Code()) << c.what;
    }
    EXPECT_EQ(Files(), kFilesStart) << c.what;
    EXPECT_EQ(GroupFiles(kChangesTrip), (FilesIds{3, 6})) << c.what;
    const auto after = MirrorRecords(Catalog());
    EXPECT_TRUE(
        before.size() == after.size() &&
        std::equal(before.begin(), before.end(), after.begin(),
                   [](const auto& x, const auto& y) { return x.first == y.first && x.second.bytes == y.second.bytes; }))
        << c.what;
    EXPECT_TRUE(MatchesReopened()) << c.what;
    // And the move goes through once nothing stops it.
    EXPECT_EQ(Catalog().MoveFileW(2, 5, u""), 10001u) << c.what;
    EXPECT_EQ(Files(), "1[a.jpg] 2[A.JPG,c.jpg] 3[d.jpg] 4[] 5[b.jpg] 6[e.JPG] 7[f.jpg] 8[]") << c.what;
  }
}

TEST_F(CatalogChanges, ChangesThatCannotBeginTheirTransactionChangeNothing) {
  // Another connection holds the write lock: every change answers 10002.
  HoldWriteLockElsewhere();
  UINT copied = 0;
  const std::function<DWORD()> changes[] = {
      [&] { return Catalog().AddFile(1, ChangesFile(9, u"g.jpg", 0, 1)); },
      [&] { return Catalog().UpdateFile(ChangesFile(1, u"x.jpg", 1, 1)); },
      [&] { return Catalog().RemoveFile(1); },
      [&] { return Catalog().RenameFile(1, u"x.jpg"); },
      [&] { return Catalog().MoveFileW(1, 4, u""); },
      [&] { return Catalog().CopyFileW(1, 4, copied, u""); },
  };
  for (size_t i = 0; i < std::size(changes); ++i) EXPECT_EQ(changes[i](), 10002u) << i;
  EXPECT_EQ(Files(), kFilesStart);
}

// The set of all files after each change equals the records' ids, in the
// size of the same file opened again: ids far beyond the others and between
// them, out of order, removed from the end and the middle, and changes undone.
TEST_F(CatalogChanges, TheSetOfAllFilesFollowsEveryChange) {
  auto ids = [&] {
    CBitVector all;
    Catalog().GetFiles(all);
    std::vector<UINT> members;
    all.Convert(members);
    return MirrorIds(members) + " in " + std::to_string(all.Size());
  };
  UINT copied = 0;
  const std::vector<Step> steps = {
      {"a file far beyond the others", [](CRKCatalog& c) { return c.AddFile(4, ChangesFile(5000, u"far.jpg", 0, 1)); },
       10001u, "1,2,3,4,5,6,7,8,5000 in 6025", nullptr},
      {"a file between", [](CRKCatalog& c) { return c.AddFile(4, ChangesFile(1500, u"mid.jpg", 0, 1)); }, 10001u,
       "1,2,3,4,5,6,7,8,1500,5000 in 6025", nullptr},
      {"the far one removed", [](CRKCatalog& c) { return c.RemoveFile(5000); }, 10001u,
       "1,2,3,4,5,6,7,8,1500 in 2525", nullptr},
      {"a copy under a new id", [&](CRKCatalog& c) { return c.CopyFileW(1, 8, copied, u""); }, 10001u,
       "1,2,3,4,5,6,7,8,1500,5001 in 6026", nullptr},
      {"a move onto a file of that name, which goes", [](CRKCatalog& c) { return c.MoveFileW(2, 5, u""); }, 10001u,
       "1,2,3,4,5,7,8,1500,5001 in 6026", nullptr},
      {"a file in the middle removed", [](CRKCatalog& c) { return c.RemoveFile(4); }, 10001u,
       "1,2,3,5,7,8,1500,5001 in 6026", nullptr},
      {"a file whose store fails",
       [](CRKCatalog& c) {
         FailingWrites failing(c.GetEngine()->DB(), kChangesFileTable, 7000);
         return c.AddFile(4, ChangesFile(7000, u"no.jpg", 0, 1));
       },
       FailingWrites::Code(), "1,2,3,5,7,8,1500,5001 in 6026", nullptr},
      {"a move rolled back",
       [](CRKCatalog& c) {
         FailingWrites failing(c.GetEngine()->DB(), kChangesFolderTable, 5);
         return c.MoveFileW(3, 5, u"");
       },
       FailingWrites::Code(), "1,2,3,5,7,8,1500,5001 in 6026", nullptr},
      {"the catalogue opened again",
       [&](CRKCatalog&) {
         Database().Reconnect().Catalog().Open();
         return 10001u;
       },
       10001u,
       "1,2,3,5,7,8,1500,5001 in 6026", nullptr},
      {"the last ones removed",
       [](CRKCatalog& c) {
         const DWORD first = c.RemoveFile(5001);
         return first == 10001u ? c.RemoveFile(1500) : first;
       },
       10001u, "1,2,3,5,7,8 in 1026", nullptr},
  };
  ASSERT_EQ(ids(), "1,2,3,4,5,6,7,8 in 1026");
  RunSteps(steps, ids);
}

// A page's records and locations, read under one taking of the lock, hold
// what each file's own look-up gives, in the page's order: repeats kept, an
// unknown id left out of the records and not found among the locations,
// files of one folder sharing its location.
TEST_F(CatalogChanges, APageOfRecordsAndLocationsReadsAsEachFileAlone) {
  const std::vector<UINT> page = {5, 1, 99, 3, 2, 1, 8, 4};
  std::vector<CRKCatFile5> records{ChangesFile(77, u"stale.jpg", 1, 1)};
  ASSERT_EQ(Catalog().LookupFiles(page, records), 10001u);
  std::vector<UINT> found;
  for (UINT id : page)
    if (Catalog().FileExists(id)) found.push_back(id);
  ASSERT_EQ(records.size(), found.size());
  for (size_t i = 0; i < found.size(); ++i) {
    SCOPED_TRACE(found[i]);
    const CRKCatFile5 alone = File(found[i]);
    EXPECT_EQ(records[i].Oid(), found[i]);
    EXPECT_EQ(Utf8(records[i].Properties().Name.GetString()), Utf8(alone.Properties().Name.GetString()));
    EXPECT_EQ(std::memcmp(static_cast<const CRKCatFile5::SBlock*>(&records[i].Properties()),
                          static_cast<const CRKCatFile5::SBlock*>(&alone.Properties()), CRKCatFile5::kBlockSize),
              0);
  }

  std::vector<CRKCatalog::SFileLocation> locations;
  Catalog().LocateFiles(page, locations);
  ASSERT_EQ(locations.size(), page.size());
  for (size_t i = 0; i < page.size(); ++i) {
    SCOPED_TRACE(page[i]);
    CRKURI location;
    const bool exists = Catalog().GetFileURI(page[i], location) == 10001u;
    ASSERT_EQ(locations[i].found, exists);
    if (!exists) continue;
    EXPECT_EQ(Utf8(locations[i].location.AsString()), Utf8(location.AsString()));
    const CRKFolder5 folder = Folder(File(page[i]).Properties().FolderId);
    EXPECT_EQ(locations[i].folderId, folder.Oid());
    ASSERT_TRUE(locations[i].folderLocation);
    EXPECT_EQ(locations[i].folderLocation->AsString(), folder.URI().AsString());
    EXPECT_EQ(locations[i].folderSerial, folder.MediaSerialDW());
  }
}

// A page read again after each change of the folders (added, a file moved
// in, renamed, its medium changed, moved under another, removed, its id
// taken again, merged into another, added in a transaction rolled back, the
// catalogue opened again) reads as each of its files alone: folders are
// looked up by id the same way whatever changed since the last page, and
// unknown ids (none, past every record) are left out.
TEST_F(CatalogChanges, APageReadsAsItsFilesAloneThroughEveryFolderChange) {
  const std::vector<UINT> page = {1, 5, 7, 8, 20, 21, 99, 0, 4000000000u};
  const std::string start =
      "1:C:/Photos/a.jpg@1/100 5:C:/Photos/2019/Summer/d.jpg@3/100 7:D:/Photos/2019/e.JPG@6/200 "
      "8:D:/Photos/2019/Summer/f.jpg@7/200";
  const std::string moved = "1:C:/Photos/a.jpg@1/100 7:C:/Photos/2020/2019/e.JPG@6/100 ";
  const std::vector<Step> steps = {
      {"a folder added with a file",
       [](CRKCatalog& c) {
         const DWORD added = c.AddFolder(FilesPageFolder(9, u"file://C:/Photos/2021/", u"M1", u"100"));
         return added == 10001u ? c.AddFile(9, ChangesFile(20, u"n.jpg", 0, 2000)) : added;
       },
       10001u, start + " 20:C:/Photos/2021/n.jpg@9/100", nullptr},
      {"a file moved into it", [](CRKCatalog& c) { return c.MoveFileW(5, 9, u""); }, 10001u,
       "1:C:/Photos/a.jpg@1/100 5:C:/Photos/2021/d.jpg@9/100 7:D:/Photos/2019/e.JPG@6/200 "
       "8:D:/Photos/2019/Summer/f.jpg@7/200 20:C:/Photos/2021/n.jpg@9/100",
       nullptr},
      {"the folder renamed",
       [](CRKCatalog& c) { return c.RenameFolder(9, CRKURI(u"file://C:/Photos/2022/", true), u"M1", u"100"); },
       10001u,
       "1:C:/Photos/a.jpg@1/100 5:C:/Photos/2022/d.jpg@9/100 7:D:/Photos/2019/e.JPG@6/200 "
       "8:D:/Photos/2019/Summer/f.jpg@7/200 20:C:/Photos/2022/n.jpg@9/100",
       nullptr},
      {"the folder's medium changed",
       [](CRKCatalog& c) { return c.RenameFolder(9, CRKURI(u"file://C:/Photos/2022/", true), u"M3", u"300"); },
       10001u,
       "1:C:/Photos/a.jpg@1/100 5:C:/Photos/2022/d.jpg@9/300 7:D:/Photos/2019/e.JPG@6/200 "
       "8:D:/Photos/2019/Summer/f.jpg@7/200 20:C:/Photos/2022/n.jpg@9/300",
       nullptr},
      {"a folder moved under another with its sub-folder",
       [](CRKCatalog& c) { return c.RenameFolder(6, CRKURI(u"file://C:/Photos/2020/2019/", true), u"M1", u"100"); },
       10001u,
       "1:C:/Photos/a.jpg@1/100 5:C:/Photos/2022/d.jpg@9/300 7:C:/Photos/2020/2019/e.JPG@6/100 "
       "8:C:/Photos/2020/2019/Summer/f.jpg@7/100 20:C:/Photos/2022/n.jpg@9/300",
       nullptr},
      {"the folder removed with its files", [](CRKCatalog& c) { return c.RemoveFolder(9, true); }, 10001u,
       moved + "8:C:/Photos/2020/2019/Summer/f.jpg@7/100", nullptr},
      {"its id taken by a folder elsewhere",
       [](CRKCatalog& c) {
         const DWORD added = c.AddFolder(FilesPageFolder(9, u"file://E:/Again/", u"M2", u"200"));
         return added == 10001u ? c.AddFile(9, ChangesFile(21, u"r.jpg", 0, 1)) : added;
       },
       10001u, moved + "8:C:/Photos/2020/2019/Summer/f.jpg@7/100 21:E:/Again/r.jpg@9/200", nullptr},
      {"a folder merged into another",
       [](CRKCatalog& c) { return c.RenameFolder(7, CRKURI(u"file://C:/Photos/2019/Summer/", true), u"M1", u"100"); },
       10001u, moved + "8:C:/Photos/2019/Summer/f.jpg@3/100 21:E:/Again/r.jpg@9/200",
       [&] { EXPECT_FALSE(Catalog().FolderExists(7)); }},
      {"a folder and its file added in a transaction rolled back",
       [&](CRKCatalog& c) {
         CSQLiteTransaction transaction(&DB(), false, u"test", __LINE__);
         EXPECT_TRUE(transaction.BeginTrans());
         // Ids given out before: a rollback leaves the counters past new ones.
         const DWORD added = c.AddFolder(FilesPageFolder(7, u"file://E:/Gone/", u"M2", u"200"));
         if (added != 10001u) return added;
         const DWORD file = c.AddFile(7, ChangesFile(5, u"g.jpg", 0, 1));
         EXPECT_EQ(FilesPageView(c, {5, 21}), "5:E:/Gone/g.jpg@7/200 21:E:/Again/r.jpg@9/200");
         return file;
       },
       10001u, moved + "8:C:/Photos/2019/Summer/f.jpg@3/100 21:E:/Again/r.jpg@9/200",
       [&] { EXPECT_FALSE(Catalog().FolderExists(7)); }},
      {"the catalogue opened again",
       [](CRKCatalog& c) {
         c.Open();
         return 10001u;
       },
       10001u, moved + "8:C:/Photos/2019/Summer/f.jpg@3/100 21:E:/Again/r.jpg@9/200", nullptr},
  };
  ASSERT_EQ(FilesPageView(Catalog(), page), start);
  RunSteps(steps, [&] { return FilesPageView(Catalog(), page); });
}

// Records read by id after enough look-ups for the catalogue to keep them by
// id follow the same changes: an added id is found, a removed one (moved
// onto, stored in vain, taken back, the file opened again) is not.
TEST_F(CatalogChanges, RecordsReadByIdFollowEveryChange) {
  const std::vector<UINT> asked = {1, 2, 3, 4, 5, 6, 7, 8, 1500, 5000, 5001, 7000};
  auto records = [&] {
    std::vector<CRKCatFile5> files;
    for (int round = 0; round < 200; ++round) Catalog().LookupFiles(asked, files);
    std::string view;
    for (const CRKCatFile5& file : files)
      view += (view.empty() ? "" : " ") + std::to_string(file.Oid()) + ":" + std::to_string(file.Properties().Size);
    return view;
  };
  UINT copied = 0;
  const std::vector<Step> steps = {
      {"a file far beyond the others", [](CRKCatalog& c) { return c.AddFile(4, ChangesFile(5000, u"far.jpg", 0, 1)); },
       10001u, "1:100 2:200 3:300 4:400 5:500 6:600 7:700 8:800 5000:1", nullptr},
      {"a file between", [](CRKCatalog& c) { return c.AddFile(4, ChangesFile(1500, u"mid.jpg", 0, 2)); }, 10001u,
       "1:100 2:200 3:300 4:400 5:500 6:600 7:700 8:800 1500:2 5000:1", nullptr},
      {"the far one removed", [](CRKCatalog& c) { return c.RemoveFile(5000); }, 10001u,
       "1:100 2:200 3:300 4:400 5:500 6:600 7:700 8:800 1500:2", nullptr},
      {"a copy under a new id", [&](CRKCatalog& c) { return c.CopyFileW(1, 8, copied, u""); }, 10001u,
       "1:100 2:200 3:300 4:400 5:500 6:600 7:700 8:800 1500:2 5001:100", nullptr},
      {"a move onto a file of that name, which goes", [](CRKCatalog& c) { return c.MoveFileW(2, 5, u""); }, 10001u,
       "1:100 2:200 3:300 4:400 5:500 7:700 8:800 1500:2 5001:100", nullptr},
      {"a file whose store fails",
       [](CRKCatalog& c) {
         FailingWrites failing(c.GetEngine()->DB(), kChangesFileTable, 7000);
         return c.AddFile(4, ChangesFile(7000, u"no.jpg", 0, 3));
       },
       FailingWrites::Code(), "1:100 2:200 3:300 4:400 5:500 7:700 8:800 1500:2 5001:100", nullptr},
      {"a move rolled back",
       [](CRKCatalog& c) {
         FailingWrites failing(c.GetEngine()->DB(), kChangesFolderTable, 5);
         return c.MoveFileW(3, 5, u"");
       },
       FailingWrites::Code(), "1:100 2:200 3:300 4:400 5:500 7:700 8:800 1500:2 5001:100", nullptr},
      {"the catalogue opened again",
       [&](CRKCatalog&) {
         Database().Reconnect().Catalog().Open();
         return 10001u;
       },
       10001u, "1:100 2:200 3:300 4:400 5:500 7:700 8:800 1500:2 5001:100", nullptr},
      {"the last ones removed",
       [](CRKCatalog& c) {
         const DWORD first = c.RemoveFile(5001);
         return first == 10001u ? c.RemoveFile(1500) : first;
       },
       10001u, "1:100 2:200 3:300 4:400 5:500 7:700 8:800", nullptr},
  };
  ASSERT_EQ(records(), "1:100 2:200 3:300 4:400 5:500 6:600 7:700 8:800");
  RunSteps(steps, records);
}

// Two threads, let go at once, each make a fixed number of moves, copies and
// renames in the files of four folders; every file then lies in exactly one
// folder list, the one its record names, and memory equals the file opened again.
class CatalogChangesThreads : public CatalogChanges {};

TEST_F(CatalogChangesThreads, EveryFileEndsInExactlyOneFolder) {
  constexpr int kChangesPerWorker = 1500;
  std::latch start(2);
  std::atomic<int> unexpected{0};
  std::atomic<int> done{0};
  auto worker = [&](unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<UINT> folderPick(1, 4);
    std::uniform_int_distribution<int> action(0, 9);
    start.arrive_and_wait();
    for (int change = 0; change < kChangesPerWorker; ++change) {
      std::vector<UINT> files;
      Catalog().GetFiles(files);
      if (files.empty()) break;
      const UINT file = files[random() % files.size()];
      const UINT folder = folderPick(random);
      CString name;
      name.Format(u"n%d.jpg", static_cast<int>(random() % 6));
      DWORD result = 10001u;
      const int what = action(random);
      if (what < 6) {
        result = Catalog().MoveFileW(file, folder, what < 3 ? CString() : name);
      } else if (what < 8) {
        UINT copy = 0;
        if (files.size() < 60) result = Catalog().CopyFileW(file, folder, copy, name);
      } else {
        result = Catalog().RenameFile(file, name);
      }
      // The other thread may have removed the file meanwhile.
      if (result != 10001u && result != 10020u) ++unexpected;
      if (result == 10001u) ++done;
    }
  };
  std::thread first(worker, 1u);
  std::thread second(worker, 2u);
  first.join();
  second.join();
  EXPECT_EQ(unexpected.load(), 0);
  EXPECT_GT(done.load(), 0);

  std::vector<UINT> files;
  Catalog().GetFiles(files);
  std::vector<UINT> folders;
  Catalog().GetFolders(folders);
  std::map<UINT, int> listed;
  for (UINT id : folders) {
    const CRKFolder5 folder = Folder(id);
    for (UINT file : folder.Files()) {
      ++listed[file];
      EXPECT_EQ(File(file).Properties().FolderId, id) << file;
    }
  }
  for (UINT file : files) EXPECT_EQ(listed[file], 1) << file;
  EXPECT_EQ(listed.size(), files.size());
  EXPECT_TRUE(MatchesReopened());
}

// Pages read by three threads while a fourth renames a folder with its
// sub-folder back and forth and adds and removes a folder with a file: each
// page shows the catalogue between two changes, never a record without its
// place nor folders of two renames at once.
TEST_F(CatalogChangesThreads, PagesReadWhileFoldersChangeShowOneStateOrTheOther) {
  constexpr int kWriterRounds = 40;
  constexpr int kPagesPerReader = 400;
  const std::vector<UINT> page = {3, 5, 20, 4, 1};
  std::set<std::string> states;
  for (const char* year : {"2019", "1999"})
    for (const bool nine : {false, true}) {
      const std::string at = std::string("C:/Photos/") + year + "/";
      states.insert("3:" + at + "A.JPG@2/100 5:" + at + "Summer/d.jpg@3/100" +
                    (nine ? " 20:E:/Nine/n.jpg@9/200" : "") + " 4:" + at + "c.jpg@2/100 1:C:/Photos/a.jpg@1/100");
    }
  ASSERT_EQ(states.count(FilesPageView(Catalog(), page)), 1u) << FilesPageView(Catalog(), page);
  std::latch start(4);
  std::atomic<int> failed{0};
  std::thread writer([&] {
    start.arrive_and_wait();
    for (int round = 0; round < kWriterRounds; ++round) {
      const DWORD results[] = {
          Catalog().RenameFolder(2, CRKURI(u"file://C:/Photos/1999/", true), u"M1", u"100"),
          Catalog().AddFolder(FilesPageFolder(9, u"file://E:/Nine/", u"M2", u"200")),
          Catalog().AddFile(9, ChangesFile(20, u"n.jpg", 0, 2000)),
          Catalog().RemoveFolder(9, true),
          Catalog().RenameFolder(2, CRKURI(u"file://C:/Photos/2019/", true), u"M1", u"100"),
      };
      for (DWORD result : results)
        if (result != 10001u) ++failed;
    }
  });
  std::mutex seenLock;
  std::vector<std::string> torn;
  auto reader = [&] {
    start.arrive_and_wait();
    for (int read = 0; read < kPagesPerReader; ++read) {
      std::vector<CRKCatFile5> files;
      std::vector<CRKCatalog::SFileLocation> places;
      Catalog().LookupPage(page, files, places);
      std::string view;
      for (size_t i = 0; i < files.size() && i < places.size(); ++i)
        view += (view.empty() ? "" : " ") + std::to_string(files[i].Oid()) + ":" +
                (places[i].found ? FilesPageLocation(places[i].location.AsString()) + "@" +
                                       std::to_string(places[i].folderId) + "/" +
                                       std::to_string(places[i].folderSerial)
                                 : "-");
      if (states.count(view)) continue;
      std::lock_guard<std::mutex> hold(seenLock);
      torn.push_back(view);
    }
  };
  std::thread readers[] = {std::thread(reader), std::thread(reader), std::thread(reader)};
  writer.join();
  for (std::thread& one : readers) one.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_TRUE(torn.empty()) << torn.size() << " torn pages, the first: " << torn.front();
  EXPECT_EQ(FilesPageView(Catalog(), page),
            "3:C:/Photos/2019/A.JPG@2/100 5:C:/Photos/2019/Summer/d.jpg@3/100 4:C:/Photos/2019/c.jpg@2/100 "
            "1:C:/Photos/a.jpg@1/100");
  EXPECT_TRUE(MatchesReopened());
}

}  // namespace catalogtest
