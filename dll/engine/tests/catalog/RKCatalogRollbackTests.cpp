// Memory after a change that fails part of the way: each change of file,
// folder and category records, through the catalogue and through the
// engine, run once to count its writes and then once for each write made to
// fail; after every run the catalogue in memory must equal the file opened
// again, whether the change committed what it stored or its transaction
// rolled back.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "dll/engine/tests/support/CatalogChangesSupport.h"
#include "engine/core/RKURI.h"

namespace catalogtest {
namespace {

// Each catalogue change runs on a freshly built fixture, and memory is then compared with the
// database file opened again. The first test runs a change once to count its writes, then once
// more for each write with that write failing. The second nests savepoints inside one transaction
// and ends it both ways, by commit and by rollback. Changes report 10001 for success. Because
// every run starts from Build, the fixed ids and names in the cases hold whatever an earlier run
// did.
struct RollbackCase {
  const char* what;
  // The counting run demands 10001 from this; the runs with a failing write ignore what it
  // returns.
  std::function<DWORD(CRKEngine5&)> change;
};

// Starts from the catalogue's own record, so the update that follows differs from it in the name
// alone.
CRKGroup5 RollbackRenamed(CRKEngine5& engine, UINT id, const char16_t* name) {
  CRKGroup5 group;
  engine.Catalog().LookupGroup(id, group);
  group.Name() = name;
  return group;
}

// Gives the folder the same medium, M1 and 100, that the renames below pass; a case on another
// medium must set both again.
CRKFolder5 RollbackFolder(UINT id, const char16_t* location, UINT parent) {
  CRKFolder5 folder(CRKURI(location, true), id, parent);
  folder.MediaID() = u"M1";
  folder.MediaSerial() = u"100";
  return folder;
}

}  // namespace

// A change that makes three writes is run four times: once with none failing, then with write 1, 2
// and 3 failing in turn. The count is taken anew for each case, so a change that comes to write
// more or fewer rows needs no edit here.
TEST_F(CatalogChanges, EveryChangeFailingAtEachOfItsWritesLeavesMemoryAsTheFile) {
  const std::vector<RollbackCase> cases = {
      {"a category replaced", [](CRKEngine5& e) { return e.Catalog().UpdateGroup(RollbackRenamed(e, 4, u"Tour")); }},
      {"a category with its sub-category removed",
       [](CRKEngine5& e) {
         // The sub-category is added inside the change, not beforehand, so the writes of the add
         // are counted and made to fail too.
         CRKGroup5 child =
             testsupport::CatalogFixtureGroup(e.Catalog().GenerateGroupOID(), u"Day one", 0, 0, kChangesTrip);
         const DWORD added = e.Catalog().AddGroup(child);
         // A failed add ends the change with its own code, and the removal is not tried.
         return added != 10001u ? added : e.Catalog().RemoveGroup(kChangesTrip);
       }},
      {"two categories removed through the engine", [](CRKEngine5& e) { return e.RemoveGroups({4, 5}); }},
      {"a category moved under another", [](CRKEngine5& e) { return e.Catalog().MoveGroup(5, 4, u"Moved"); }},
      {"a file's categories copied onto another",
       [](CRKEngine5& e) { return e.Catalog().CopyFileGroups(3, 1, false, false, false); }},
      {"a file removed", [](CRKEngine5& e) { return e.Catalog().RemoveFile(3); }},
      {"a file moved onto a file of its name", [](CRKEngine5& e) { return e.Catalog().MoveFileW(1, 2, u"c.jpg"); }},
      {"a folder's first file moved to an empty folder",
       [](CRKEngine5& e) { return e.Catalog().MoveFileW(3, 4, u""); }},
      {"a file moved in its folder under a new name",
       [](CRKEngine5& e) { return e.Catalog().MoveFileW(1, 1, u"z.jpg"); }},
      {"a file moved in its folder onto a file of its name",
       [](CRKEngine5& e) { return e.Catalog().MoveFileW(1, 1, u"b.jpg"); }},
      {"moves inside a transaction that commits whatever they did",
       [](CRKEngine5& e) {
         CSQLiteTransaction transaction(&e.DB(), false, u"test", __LINE__);
         // 0 is not the success code, so a transaction that does not begin fails the counting run.
         if (!transaction.BeginTrans()) return 0u;
         const DWORD first = e.Catalog().MoveFileW(3, 4, u"");
         const DWORD second = e.Catalog().MoveFileW(1, 2, u"c.jpg");
         // File 2 is already in folder 1, so this only renames it. With all three moves done,
         // folder 1 holds y.jpg, folder 2 c.jpg and folder 4 A.JPG.
         const DWORD third = e.Catalog().MoveFileW(2, 1, u"y.jpg");
         // Commits even when a move above failed, so the moves that succeeded are stored and the
         // failed one must have left nothing behind in memory.
         transaction.Commit();
         return first != 10001u ? first : second != 10001u ? second : third;
       }},
      {"moves in a slice: one at a time, in a folder, onto a file of its name",
       [](CRKEngine5& e) {
         CSQLiteTransaction transaction(&e.DB(), false, u"test", __LINE__);
         if (!transaction.BeginTrans()) return 0u;
         DWORD result = 10001u;
         {
           // The inner block ends the slice before the transaction commits, since a slice still
           // stores what it kept when it ends.
           CRKCatalogSlice slice(&e.Catalog(), true);
           // The order matters: file 4 brings c.jpg into folder 4 before file 1 arrives there
           // under that name. With every move done, folder 1 holds y.jpg and d.jpg, folder 4 holds
           // A.JPG and c.jpg, and folders 2 and 3 are empty.
           for (const auto& [file, folder, name] : std::vector<std::tuple<UINT, UINT, const char16_t*>>{
                    {3, 4, u""}, {4, 4, u""}, {2, 1, u"y.jpg"}, {1, 4, u"c.jpg"}, {5, 1, u""}}) {
             const DWORD moved = e.Catalog().MoveFileW(file, folder, name);
             // Keeps the first failure but goes on with the remaining moves, so they run on the
             // state a failed move left.
             if (result == 10001u) result = moved;
           }
           // As a move of files does: a slice whose Write fails rolls its transaction back.
           const DWORD written = slice.Write();
           if (written != 10001u) transaction.Rollback();
           if (result == 10001u) result = written;
         }
         transaction.Commit();
         return result;
       }},
      {"a folder removed with its sub-folders", [](CRKEngine5& e) { return e.Catalog().RemoveFolder(2, true); }},
      {"a folder removed, its sub-folders kept", [](CRKEngine5& e) { return e.Catalog().RemoveFolder(6, false); }},
      {"a folder renamed in another case",
       [](CRKEngine5& e) {
         return e.Catalog().RenameFolder(2, CRKURI(u"file://C:/PHOTOS/2019/", true), u"M1", u"100");
       }},
      {"a folder moved to a place not catalogued",
       [](CRKEngine5& e) {
         // The new place lies below folder 4, which is C:/Photos/2020/.
         return e.Catalog().RenameFolder(2, CRKURI(u"file://C:/Photos/2020/2019/", true), u"M1", u"100");
       }},
      {"a folder merged into a catalogued one",
       [](CRKEngine5& e) {
         // This is the location of folder 2, so folder 6 has to be joined with it.
         return e.Catalog().RenameFolder(6, CRKURI(u"file://C:/Photos/2019/", true), u"M1", u"100");
       }},
      {"folder references moved", [](CRKEngine5& e) { return e.Catalog().MoveFolderReferences(2, 4); }},
      {"a folder added below a catalogued one",
       [](CRKEngine5& e) { return e.Catalog().AddFolder(RollbackFolder(9, u"file://C:/Photos/2020/Trip/", 4)); }},
      {"a folder added around parentless folders",
       [](CRKEngine5& e) {
         CRKFolder5 drive = RollbackFolder(9, u"file://D:/", 0);
         drive.MediaID() = u"M2";
         drive.MediaSerial() = u"200";
         return e.Catalog().AddFolder(drive);
       }},
  };
  for (const RollbackCase& c : cases) {
    // The counting run changes the catalogue for good, so each run needs its own build.
    Build();
    int writes = 0;
    {
      // With 0 no write fails and the object only counts.
      FailingNthWrite counting(DB(), 0);
      EXPECT_EQ(c.change(Database().Engine()), 10001u) << c.what;
      writes = counting.Count();
    }
    // With a count of zero the loop below would check nothing and the case would pass unnoticed.
    EXPECT_GT(writes, 0) << c.what;
    for (int n = 1; n <= writes; ++n) {
      Build();
      {
        // The block disarms the failure before memory is compared with the file.
        FailingNthWrite failing(DB(), n);
        // The result is not checked, since a change may report the failure or commit part of its
        // work; only agreement between memory and file counts.
        c.change(Database().Engine());
      }
      EXPECT_TRUE(MatchesReopened()) << c.what << ", write " << n << " of " << writes << " failing";
    }
  }
}

// Rows written twice in one transaction, in scopes that are kept and undone:
// each scope undone must leave memory as the rows it leaves, and the whole
// transaction rolled back as it began. A scope that writes a row the
// transaction wrote before notes what was written; one undone takes its
// writes back from the rows, so the scope after it must not note them.
TEST_F(CatalogChanges, RowsWrittenAgainInScopesKeptAndUndoneLeaveMemoryAsTheFile) {
  // Reads the record as memory holds it at that moment, so a wrongly restored record would be
  // carried into the next write.
  const auto sized = [](CRKEngine5& e, UINT id, ULONGLONG size) {
    CRKCatFile5 file;
    EXPECT_EQ(e.Catalog().LookupFile(id, file), 10001u);
    file.Properties().Size = size;
    EXPECT_EQ(e.Catalog().UpdateFile(file), 10001u) << "file " << id << " of size " << size;
  };
  // A savepoint around the steps, released or undone.
  const auto scope = [](CRKEngine5& e, bool undone, const std::function<void()>& steps) {
    CSQLiteTransaction savepoint(&e.DB(), false, u"test", __LINE__);
    ASSERT_TRUE(savepoint.BeginTrans());
    steps();
    // A failed ASSERT leaves only this lambda; the steps after the scope still run.
    ASSERT_TRUE(undone ? savepoint.Rollback() : savepoint.Commit());
  };
  struct Case {
    const char* what;
    bool slice;  // the steps run in a slice that keeps the folders, as a copy or move of many files does
    std::function<void(CRKEngine5&)> steps;
    ULONGLONG size;  // file 1's size after the commit
    // What Files() gives after the commit: each folder's id with its file names in brackets. A run
    // rolled back is compared with the untouched listing instead.
    const char* files;
  };
  const char* const kept = "1[a.jpg,b.jpg] 2[A.JPG,c.jpg] 3[d.jpg] 4[] 5[B.JPG] 6[e.JPG] 7[f.jpg] 8[]";
  const char* const moved = "1[b.jpg] 2[A.JPG,c.jpg] 3[d.jpg] 4[a.jpg] 5[B.JPG] 6[e.JPG] 7[f.jpg] 8[]";
  const std::vector<Case> cases = {
      {"written, then again in a scope undone", false,
       [&](CRKEngine5& e) {
         sized(e, 1, 7);
         scope(e, true, [&] { sized(e, 1, 8); });
       },
       7, kept},
      {"written, then in two scopes undone one after the other", false,
       [&](CRKEngine5& e) {
         sized(e, 1, 7);
         scope(e, true, [&] { sized(e, 1, 8); });
         // Must return file 1 to 7 once more; 8 would mean the first undone scope had left its
         // write noted.
         scope(e, true, [&] { sized(e, 1, 9); });
       },
       7, kept},
      {"nested scopes: one kept, then one undone inside the same outer scope", false,
       [&](CRKEngine5& e) {
         scope(e, false, [&] {
           sized(e, 1, 7);
           scope(e, false, [&] { sized(e, 1, 8); });
           // File 1 was written twice before this scope and file 2 not at all, so undoing it must
           // bring back 8 for one and the built size for the other.
           scope(e, true, [&] {
             sized(e, 1, 9);
             sized(e, 2, 9);
           });
         });
       },
       8, kept},
      {"an undone scope that writes the row twice", false,
       [&](CRKEngine5& e) {
         sized(e, 1, 7);
         scope(e, true, [&] {
           sized(e, 1, 8);
           // Keeping the inner scope only hands its write to the outer one, whose undoing drops
           // both 8 and 9 and leaves 7.
           scope(e, false, [&] { sized(e, 1, 9); });
         });
         scope(e, false, [&] { sized(e, 1, 10); });
       },
       10, kept},
      {"a move, then the moved file written in a scope undone", false,
       [&](CRKEngine5& e) {
         EXPECT_EQ(e.Catalog().MoveFileW(1, 4, u""), 10001u);
         // The undone write must leave the record as the move stored it: in folder 4, with size
         // 100.
         scope(e, true, [&] { sized(e, 1, 8); });
       },
       100, moved},
      {"a move undone, then the file written", false,
       [&](CRKEngine5& e) {
         sized(e, 1, 7);
         scope(e, true, [&] { EXPECT_EQ(e.Catalog().MoveFileW(1, 4, u""), 10001u); });
         scope(e, true, [&] { sized(e, 1, 8); });
       },
       7, kept},
      {"a copy, then its new file written in a scope undone", false,
       [&](CRKEngine5& e) {
         UINT copied = 0;
         EXPECT_EQ(e.Catalog().CopyFileW(1, 4, copied, u""), 10001u);
         scope(e, true, [&] { sized(e, copied, 8); });
       },
       100, "1[a.jpg,b.jpg] 2[A.JPG,c.jpg] 3[d.jpg] 4[a.jpg] 5[B.JPG] 6[e.JPG] 7[f.jpg] 8[]"},
      {"a copy onto a file of its name, then that file written in a scope undone", false,
       [&](CRKEngine5& e) {
         UINT copied = 0;
         // The copy takes the place of b.jpg in folder 1, so the listing of names stays as built.
         EXPECT_EQ(e.Catalog().CopyFileW(3, 1, copied, u"b.jpg"), 10001u);
         scope(e, true, [&] { sized(e, copied, 8); });
       },
       100, kept},
      {"moves in a slice, one of them undone", true,
       [&](CRKEngine5& e) {
         EXPECT_EQ(e.Catalog().MoveFileW(1, 4, u""), 10001u);
         // Undoing this must put b.jpg back in folder 1 while a.jpg, moved earlier in the same
         // slice, stays in folder 4.
         scope(e, true, [&] { EXPECT_EQ(e.Catalog().MoveFileW(2, 4, u""), 10001u); });
         scope(e, false, [&] { sized(e, 1, 7); });
         scope(e, true, [&] { sized(e, 1, 8); });
       },
       7, moved},
      {"copies in a slice, one of them undone", true,
       [&](CRKEngine5& e) {
         UINT copied = 0;
         EXPECT_EQ(e.Catalog().CopyFileW(1, 4, copied, u""), 10001u);
         scope(e, true, [&] {
           UINT again = 0;
           // Folder 4 was already changed by the first copy; the undoing must take out b.jpg
           // alone.
           EXPECT_EQ(e.Catalog().CopyFileW(2, 4, again, u""), 10001u);
         });
         scope(e, true, [&] { sized(e, copied, 8); });
       },
       100, "1[a.jpg,b.jpg] 2[A.JPG,c.jpg] 3[d.jpg] 4[a.jpg] 5[B.JPG] 6[e.JPG] 7[f.jpg] 8[]"},
  };
  for (const Case& c : cases)
    for (const bool commit : {true, false}) {
      Build();
      CRKEngine5& engine = Database().Engine();
      {
        // When the case is not committed, leaving this block ends the transaction and rolls it
        // back.
        CSQLiteTransaction transaction(&DB(), false, u"test", __LINE__);
        ASSERT_TRUE(transaction.BeginTrans());
        {
          // Declared inside the transaction's block, so the slice is gone before the commit.
          std::optional<CRKCatalogSlice> slice;
          if (c.slice) slice.emplace(&Catalog(), true);
          c.steps(engine);
          // Write comes before the commit so that the folders the slice held back are stored in
          // the same transaction.
          if (slice) EXPECT_EQ(slice->Write(), 10001u) << c.what;
        }
        if (commit) EXPECT_TRUE(transaction.Commit()) << c.what;
      }
      const std::string what = std::string(c.what) + (commit ? ", committed" : ", rolled back");
      // 100 is the size file 1 is built with.
      EXPECT_EQ(File(1).Properties().Size, commit ? c.size : 100u) << what;
      EXPECT_EQ(Files(), commit ? c.files : kept) << what;
      // Memory keeps its id counters past ids a rolled-back copy handed out.
      EXPECT_TRUE(CatalogMatchesReopened(Catalog(), Database().Path(), commit)) << what;
    }
}

}  // namespace catalogtest
