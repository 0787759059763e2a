// Changes to folder records on a real catalogue file: adding, replacing,
// renaming (in another case, to a new place, onto a catalogued folder) and
// removing, each step followed by a check that memory equals the file
// opened again; formulas that name folders; the folders' time from disk;
// and stores made to fail by triggers, with the undo steps.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dll/engine/tests/support/CatalogChangesSupport.h"
#include "testsupport/LogFile.h"
#include "testsupport/ScopedEnv.h"
#include "win32/TimeZone.h"

namespace catalogtest {
namespace {

using FoldersIds = std::vector<UINT>;

// The notation that Tree() is compared in: id, colon, location, then ^ for a folder without a
// parent and the ids of its children in braces, in the order the record lists them. A folder
// without children has no braces, so 3:C:/Photos/2019/Summer/ is a leaf whose parent is folder 2.
const std::string kFoldersStart =
    "1:C:/Photos/^{2,4} 2:C:/Photos/2019/{3} 3:C:/Photos/2019/Summer/ 4:C:/Photos/2020/ 5:D:/Photos/^{6} "
    "6:D:/Photos/2019/{7,8} 7:D:/Photos/2019/Summer/ 8:D:/Photos/2019/Beach/";

// Makes a record on medium M1 with serial 100 and no files. The parent id is stored as given,
// without a look at the location; 0 stands for no parent.
CRKFolder5 FoldersNew(UINT id, const char16_t* location, UINT parent) {
  CRKFolder5 folder = testsupport::CatalogFixtureFolder(id, location, u"M1", u"100", {});
  folder.ParentFolder() = parent;
  return folder;
}

}  // namespace

// The steps build on one another: each expected tree is the state the next step starts from, so a
// step put in, taken out or moved changes the strings after it. A step holds its name, the call,
// the code it must return, the tree afterwards and an optional further check. Here 10001 comes
// back from calls that succeed, 10120 from adding an id in use and 10020 from naming a folder that
// does not exist.
TEST_F(CatalogChanges, FolderStepsKeepTheTreeInStep) {
  // Declared outside the steps because two of them share it: the update step fills it and the
  // rename to the identical location compares with it.
  std::string untouched;
  const std::vector<Step> steps = {
      {"add under a parent",
       [](CRKCatalog& c) {
         // Ids 1 to 8 are in use, so the generated id is 9, as the expected tree shows. The new
         // folder goes to the end of its parent's list, giving 4 the children {9}.
         return c.AddFolder(FoldersNew(c.GenerateFolderOID(), u"file://C:/Photos/2020/Winter/", 4));
       },
       10001u,
       "1:C:/Photos/^{2,4} 2:C:/Photos/2019/{3} 3:C:/Photos/2019/Summer/ 4:C:/Photos/2020/{9} 5:D:/Photos/^{6} "
       "6:D:/Photos/2019/{7,8} 7:D:/Photos/2019/Summer/ 8:D:/Photos/2019/Beach/ 9:C:/Photos/2020/Winter/",
       nullptr},
      {"add an id that is taken", [](CRKCatalog& c) { return c.AddFolder(FoldersNew(9, u"file://C:/Other/", 0)); },
       10120u,
       "1:C:/Photos/^{2,4} 2:C:/Photos/2019/{3} 3:C:/Photos/2019/Summer/ 4:C:/Photos/2020/{9} 5:D:/Photos/^{6} "
       "6:D:/Photos/2019/{7,8} 7:D:/Photos/2019/Summer/ 8:D:/Photos/2019/Beach/ 9:C:/Photos/2020/Winter/",
       nullptr},
      // The top-level folder inside it becomes its child; one on the other medium does not.
      {"add the folder that contains a top-level one",
       [](CRKCatalog& c) { return c.AddFolder(FoldersNew(c.GenerateFolderOID(), u"file://C:/", 0)); }, 10001u,
       "1:C:/Photos/{2,4} 2:C:/Photos/2019/{3} 3:C:/Photos/2019/Summer/ 4:C:/Photos/2020/{9} 5:D:/Photos/^{6} "
       "6:D:/Photos/2019/{7,8} 7:D:/Photos/2019/Summer/ 8:D:/Photos/2019/Beach/ 9:C:/Photos/2020/Winter/ "
       "10:C:/^{1}",
       nullptr},
      {"update",
       [&](CRKCatalog& c) {
         // A local copy: setting its comment leaves the catalogue alone until UpdateFolder stores
         // it.
         CRKFolder5 changed = Folder(4);
         changed.Comment() = u"kept";
         return c.UpdateFolder(changed, false);
       },
       10001u,
       "1:C:/Photos/{2,4} 2:C:/Photos/2019/{3} 3:C:/Photos/2019/Summer/ 4:C:/Photos/2020/{9} 5:D:/Photos/^{6} "
       "6:D:/Photos/2019/{7,8} 7:D:/Photos/2019/Summer/ 8:D:/Photos/2019/Beach/ 9:C:/Photos/2020/Winter/ "
       "10:C:/^{1}",
       [&] {
         // Tree() shows no comments, so the stored change has to be checked by itself.
         EXPECT_EQ(Folder(4).Comment(), CString(u"kept"));
         // Taken right before the rename to the identical location, which must leave the record of
         // folder 2 the same byte for byte, something the tree text alone could not prove.
         untouched = MirrorBytes(Folder(2));
       }},
      {"rename to the identical location",
       [](CRKCatalog& c) { return c.RenameFolder(2, CRKURI(u"file://C:/Photos/2019/", true), u"M1", u"100"); }, 10001u,
       "1:C:/Photos/{2,4} 2:C:/Photos/2019/{3} 3:C:/Photos/2019/Summer/ 4:C:/Photos/2020/{9} 5:D:/Photos/^{6} "
       "6:D:/Photos/2019/{7,8} 7:D:/Photos/2019/Summer/ 8:D:/Photos/2019/Beach/ 9:C:/Photos/2020/Winter/ "
       "10:C:/^{1}",
       [&] { EXPECT_EQ(MirrorBytes(Folder(2)), untouched); }},
      {"rename in another case",
       [](CRKCatalog& c) { return c.RenameFolder(2, CRKURI(u"file://C:/PHOTOS/2019/", true), u"M1", u"100"); }, 10001u,
       "1:C:/Photos/{2,4} 2:C:/PHOTOS/2019/{3} 3:C:/Photos/2019/Summer/ 4:C:/Photos/2020/{9} 5:D:/Photos/^{6} "
       "6:D:/Photos/2019/{7,8} 7:D:/Photos/2019/Summer/ 8:D:/Photos/2019/Beach/ 9:C:/Photos/2020/Winter/ "
       "10:C:/^{1}",
       nullptr},
      // A new place: the folder and its sub-folder move under the folder that contains it.
      {"rename to a place not catalogued",
       [](CRKCatalog& c) { return c.RenameFolder(2, CRKURI(u"file://C:/Photos/2020/2019/", true), u"M1", 100u); },
       10001u,
       "1:C:/Photos/{4} 2:C:/Photos/2020/2019/{3} 3:C:/Photos/2020/2019/Summer/ 4:C:/Photos/2020/{9,2} "
       "5:D:/Photos/^{6} 6:D:/Photos/2019/{7,8} 7:D:/Photos/2019/Summer/ 8:D:/Photos/2019/Beach/ "
       "9:C:/Photos/2020/Winter/ 10:C:/^{1}",
       nullptr},
      // Onto a catalogued folder: files and sub-folders join it (Summer merging
      // into Summer, Beach moving in), and the folder goes.
      {"rename onto a catalogued folder",
       [](CRKCatalog& c) { return c.RenameFolder(6, CRKURI(u"file://C:/Photos/2020/2019/", true), u"M1", u"100"); },
       10001u,
       "1:C:/Photos/{4} 2:C:/Photos/2020/2019/{3,8} 3:C:/Photos/2020/2019/Summer/ 4:C:/Photos/2020/{9,2} "
       "5:D:/Photos/^ 8:C:/Photos/2020/2019/Beach/ 9:C:/Photos/2020/Winter/ 10:C:/^{1}",
       [&] {
         // Folder 2 had A.JPG and c.jpg and gains e.JPG from folder 6; folder 3 had d.jpg and
         // gains f.jpg from folder 7. The folders already at the target keep their ids, so 6 and 7
         // vanish, while Beach had no counterpart there and moves with its id 8.
         EXPECT_EQ(Files(), "1[a.jpg,b.jpg] 2[A.JPG,c.jpg,e.JPG] 3[d.jpg,f.jpg] 4[] 5[B.JPG] 8[] 9[] 10[]");
         // The medium passed to the rename also reaches the sub-folder that moved, not just the
         // folder named in the call.
         EXPECT_EQ(Folder(8).MediaID(), CString(u"M1"));
         EXPECT_EQ(Folder(8).MediaSerial(), CString(u"100"));
       }},
      {"remove with sub-folders", [](CRKCatalog& c) { return c.RemoveFolder(2, true); }, 10001u,
       "1:C:/Photos/{4} 4:C:/Photos/2020/{9} 5:D:/Photos/^ 9:C:/Photos/2020/Winter/ 10:C:/^{1}",
       [&] {
         // Folders 3 and 8 went with folder 2, and so did the files A.JPG, c.jpg, e.JPG, d.jpg and
         // f.jpg. Of eight files that leaves three.
         EXPECT_EQ(Files(), "1[a.jpg,b.jpg] 4[] 5[B.JPG] 9[] 10[]");
         EXPECT_EQ(Catalog().NumberOfFiles(), 3u);
         // Groups list file ids of their own, so a removal must take the ids of the removed files
         // out of them as well.
         EXPECT_EQ(GroupFiles(kChangesTrip), (FoldersIds{6}));
         // The formula named the folder removed.
         EXPECT_TRUE(Group(kChangesFormula).StackExpr().empty());
         EXPECT_TRUE(Group(kChangesFormula).InfixExpr().empty());
       }},
      // Its sub-folder stays, as a top-level folder.
      {"remove without sub-folders", [](CRKCatalog& c) { return c.RemoveFolder(4, false); }, 10001u,
       "1:C:/Photos/ 5:D:/Photos/^ 9:C:/Photos/2020/Winter/^ 10:C:/^{1}", nullptr},
      {"rename one that is absent",
       [](CRKCatalog& c) { return c.RenameFolder(77, CRKURI(u"file://C:/X/", true), u"M1", u"100"); }, 10020u,
       "1:C:/Photos/ 5:D:/Photos/^ 9:C:/Photos/2020/Winter/^ 10:C:/^{1}", nullptr},
      {"remove one that is absent", [](CRKCatalog& c) { return c.RemoveFolder(77, true); }, 10020u,
       "1:C:/Photos/ 5:D:/Photos/^ 9:C:/Photos/2020/Winter/^ 10:C:/^{1}", nullptr},
      // No catalogued folder contains the new place: the folder becomes a top-level one.
      {"rename to a place without a catalogued parent",
       [](CRKCatalog& c) { return c.RenameFolder(1, CRKURI(u"file://E:/Elsewhere/", true), u"M1", u"100"); }, 10001u,
       "1:E:/Elsewhere/^ 5:D:/Photos/^ 9:C:/Photos/2020/Winter/^ 10:C:/^", nullptr},
      {"update one that is absent",
       [](CRKCatalog& c) { return c.UpdateFolder(FoldersNew(77, u"file://C:/X/", 0), true); }, 10020u,
       "1:E:/Elsewhere/^ 5:D:/Photos/^ 9:C:/Photos/2020/Winter/^ 10:C:/^", nullptr},
  };
  // Stops here if the fixture differs from the start text, as each later tree would then fail
  // without telling why.
  ASSERT_EQ(Tree(), kFoldersStart);
  RunSteps(steps, [&] { return Tree(); });
}

// A folder may list a file id that has no file record. Removal has to pass over such an id and
// still finish, or the folder could not be got rid of.
TEST_F(CatalogChanges, RemovingAFolderDropsAFileIdThatNamesNoFile) {
  CRKFolder5 dangling = Folder(1);
  // The id without a file comes first, so the removal meets it before the real files 1 and 2. A
  // removal that stopped there would leave file 1 behind, which the check below would show.
  dangling.SetFiles({77, 1, 2});
  // UpdateFolder stores the list without checking that its files exist, which is what lets the
  // test set up this state.
  ASSERT_EQ(Catalog().UpdateFolder(dangling, false), 10001u);
  EXPECT_EQ(Catalog().RemoveFolder(1, true), 10001u);
  EXPECT_FALSE(Catalog().FolderExists(1));
  EXPECT_FALSE(Catalog().FileExists(1));
  EXPECT_EQ(Tree(), "5:D:/Photos/^{6} 6:D:/Photos/2019/{7,8} 7:D:/Photos/2019/Summer/ 8:D:/Photos/2019/Beach/");
  EXPECT_TRUE(MatchesReopened());
}

TEST_F(CatalogChanges, FolderReferencesMoveToTheNewFolderWithItsMedium) {
  // Two operands name folder 2 in each list: only the first one moves.
  CRKGroup5 formula = Group(kChangesFormula);
  // The fixture's formula has one operand, folder 2, in each list. With folder 3 put before it and
  // folder 2 again after it, the ids read 3, 2, 2, and the move to folder 6 must make them 3, 6,
  // 2. The operand in front shows that the search goes by id and not by position.
  CRKGroup5::SExpr other = ChangesFolderOperand(3, CRKGroup5::eExprFolderRecursive);
  CRKGroup5::SExpr second = ChangesFolderOperand(2, CRKGroup5::eExprFolderRecursive);
  for (CRKGroup5::SExprList* list : {&formula.StackExpr(), &formula.InfixExpr()}) {
    list->insert(list->begin(), other);
    list->push_back(second);
  }
  // The changed formula must be in the catalogue first, because MoveFolderReferences works on the
  // stored groups and not on this local copy.
  ASSERT_EQ(Catalog().UpdateGroup(formula), 10001u);

  EXPECT_EQ(Catalog().MoveFolderReferences(2, 6), 10001u);
  const CRKGroup5 moved = Group(kChangesFormula);
  for (const CRKGroup5::SExprList* list : {&moved.StackExpr(), &moved.InfixExpr()}) {
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[0].Id, 3u);
    EXPECT_EQ((*list)[1].Id, 6u);
    // An operand carries the medium and serial of its folder beside the id. They have to change
    // together, here from M1 to M2 and 200, or the operand would pair folder 6 with the medium of
    // folder 2.
    EXPECT_EQ((*list)[1].MediaId, CString(u"M2"));
    EXPECT_EQ((*list)[1].MediaSerial, CString(u"200"));
    // Tells the moved operand from the two added ones, which are eExprFolderRecursive, and shows
    // that the move leaves the type alone.
    EXPECT_EQ((*list)[1].Type, CRKGroup5::eExprFolder);
    EXPECT_EQ((*list)[2].Id, 2u);
    // The second operand for folder 2 keeps its id and its medium.
    EXPECT_EQ((*list)[2].MediaId, CString(u"M1"));
  }
  EXPECT_TRUE(MatchesReopened());

  // The record member itself: a new folder that is absent, the root, and
  // a reference only in the written list change nothing that counts.
  CRKGroup5 copy = moved;
  // Folder 99 does not exist, so there is no medium to take over: the call returns false and the
  // operand stays at 6.
  EXPECT_FALSE(copy.UpdateFolderReference(Catalog(), 6, 99));
  EXPECT_EQ(copy.StackExpr()[1].Id, 6u);
  // Group 1 is refused even though its stack list now holds an operand that matches folder 2.
  CRKGroup5 root = Group(1);
  root.StackExpr().push_back(ChangesFolderOperand(2));
  EXPECT_FALSE(root.UpdateFolderReference(Catalog(), 2, 6));
  // The stack list of this group is empty. The operand in the infix list is still rewritten to 6,
  // yet the result is false, so the return value reports a change in the stack list and not in the
  // infix list.
  CRKGroup5 writtenOnly(40);
  writtenOnly.InfixExpr().push_back(ChangesFolderOperand(2));
  EXPECT_FALSE(writtenOnly.UpdateFolderReference(Catalog(), 2, 6));
  EXPECT_EQ(writtenOnly.InfixExpr()[0].Id, 6u);
}

TEST_F(CatalogChanges, TouchTakesTheFolderTimeFromDiskInUtc) {
  // A zone far from UTC, so that a local time cannot pass for it.
  const testsupport::ScopedTimeZone zone("Asia/Tokyo");
  const testsupport::TestFolder disk;
  std::filesystem::create_directory(disk.Posix("shot"));
  // 2021-03-04 05:06:07 UTC.
  const auto written = std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(1614834367)));
  // Set after the folder is created, and nothing is put into it afterwards, since a new entry
  // would give the folder a new time.
  std::filesystem::last_write_time(disk.Posix("shot"), written);
  // A bare record that is never added to the catalogue: TouchFolder sets the time on the object it
  // is given.
  CRKFolder5 onDisk(CRKURI(disk.Win(u"shot"), true), 1, 0);
  Catalog().TouchFolder(onDisk);
  // In Tokyo, nine hours ahead, the same moment reads 14:06:07, so a local time would fail here.
  EXPECT_EQ(COleDateTime(onDisk.LastUpdate()), COleDateTime(2021, 3, 4, 5, 6, 7));

  // No such folder is on disk. TouchFolder then falls back to the present time, again in UTC.
  CRKFolder5 nowhere(CRKURI(disk.Win(u"gone"), true), 2, 0);
  SYSTEMTIME utc{};
  GetSystemTime(&utc);
  Catalog().TouchFolder(nowhere);
  // A DATE counts days, so 120.0 / 86400 allows two minutes between the two clock readings. A
  // local time would be off by nine hours, 0.375 of a day, and fail.
  EXPECT_NEAR(nowhere.LastUpdate(), DATE(COleDateTime(utc)), 120.0 / 86400);
}

// Each case names a table and the id of the row whose store is refused, then the call, the state
// expected afterwards and an optional check. The row is chosen to stop the call at a certain step:
// when folder 3 is renamed, row 2 is its old parent and row 4 its new one. The expected states all
// derive from the starting catalogue and not from the case before.
TEST_F(CatalogChanges, FolderStoresThatFailUndoTheirSteps) {
  // Files() text of the untouched fixture, the result wherever the undo is complete. Removing a
  // folder with several files is the exception: files already removed stay removed.
  const std::string files = "1[a.jpg,b.jpg] 2[A.JPG,c.jpg] 3[d.jpg] 4[] 5[B.JPG] 6[e.JPG] 7[f.jpg] 8[]";
  const std::vector<FailingStep> cases = {
      {"a new folder", kChangesFolderTable, 9,
       [](CRKCatalog& c) { return c.AddFolder(FoldersNew(9, u"file://C:/Photos/2020/Winter/", 4)); },
       kFoldersStart + " | " + files, [&] { EXPECT_FALSE(Catalog().FolderExists(9)); }},
      {"an update", kChangesFolderTable, 4,
       [&](CRKCatalog& c) {
         // Changes a copy, so that the check afterwards reads what the catalogue holds and not
         // this object.
         CRKFolder5 changed = Folder(4);
         changed.Comment() = u"lost";
         return c.UpdateFolder(changed, false);
       },
       kFoldersStart + " | " + files, [&] { EXPECT_EQ(Folder(4).Comment(), CString()); }},
      // The first file went, the second could not: the folder keeps it.
      {"a file of a folder removed", kChangesFileTable, 4, [](CRKCatalog& c) { return c.RemoveFolder(2, true); },
       kFoldersStart + " | 1[a.jpg,b.jpg] 2[c.jpg] 3[d.jpg] 4[] 5[B.JPG] 6[e.JPG] 7[f.jpg] 8[]", nullptr},
      {"the parent of a folder removed", kChangesFolderTable, 1, [](CRKCatalog& c) { return c.RemoveFolder(4, true); },
       kFoldersStart + " | " + files, nullptr},
      {"a change of case", kChangesFolderTable, 2,
       [](CRKCatalog& c) { return c.RenameFolder(2, CRKURI(u"file://C:/PHOTOS/2019/", true), u"M1", u"100"); },
       kFoldersStart + " | " + files, nullptr},
      {"the old parent of a folder renamed", kChangesFolderTable, 2,
       [](CRKCatalog& c) { return c.RenameFolder(3, CRKURI(u"file://C:/Photos/2020/Summer/", true), u"M1", u"100"); },
       kFoldersStart + " | " + files, nullptr},
      {"the new parent of a folder renamed", kChangesFolderTable, 4,
       [](CRKCatalog& c) { return c.RenameFolder(3, CRKURI(u"file://C:/Photos/2020/Summer/", true), u"M1", u"100"); },
       kFoldersStart + " | " + files, nullptr},
      {"a file merged", kChangesFileTable, 7,
       [](CRKCatalog& c) { return c.RenameFolder(6, CRKURI(u"file://C:/Photos/2019/", true), u"M1", u"100"); },
       kFoldersStart + " | " + files, [&] { EXPECT_EQ(File(7).Properties().FolderId, 6u); }},
      {"the folder merged into", kChangesFolderTable, 2,
       [](CRKCatalog& c) { return c.RenameFolder(6, CRKURI(u"file://C:/Photos/2019/", true), u"M1", u"100"); },
       kFoldersStart + " | " + files, [&] { EXPECT_EQ(File(7).Properties().FolderId, 6u); }},
      {"a formula moved", kChangesGroupTable, kChangesFormula,
       [](CRKCatalog& c) { return c.MoveFolderReferences(2, 6); }, kFoldersStart + " | " + files,
       [&] { EXPECT_EQ(Group(kChangesFormula).StackExpr()[0].Id, 2u); }},
  };
  // Tree and files are compared together because a merge can fail with the folders intact but a
  // file already moved.
  RunFailing(cases, [&] { return Tree() + " | " + Files(); });
}

// A folder added above several top-level folders takes them all as its
// children; when its row refuses the list that names them, they all stay
// top-level, in memory as in the file, and the new folder keeps no child.
TEST_F(CatalogChanges, AFolderAddedAboveTopLevelFoldersTakesThemAllOrNone) {
  // Folders 2 to 8 read the same in both outcomes. Folder 5 stays top-level even when the children
  // are taken, as D:/Photos/ does not lie below C:/.
  const std::string rest =
      "2:C:/Photos/2019/{3} 3:C:/Photos/2019/Summer/ 4:C:/Photos/2020/ 5:D:/Photos/^{6} "
      "6:D:/Photos/2019/{7,8} 7:D:/Photos/2019/Summer/ 8:D:/Photos/2019/Beach/";
  for (const bool refused : {false, true}) {
    // Starts each round from the fixture again, so that ids 9 and 10 are free in the second one.
    Build();
    // A second top-level folder below C:/, beside folder 1, so that taking all of them differs
    // from taking just the first.
    ASSERT_EQ(Catalog().AddFolder(FoldersNew(9, u"file://C:/Other/", 0)), 10001u);
    // The trigger acts on updates of row 10 and not on its insertion. The new folder is therefore
    // stored, and the later store that lists its children is the one refused. A TEMP trigger
    // belongs to this connection and is not written to the catalogue file.
    if (refused)
      ASSERT_EQ(DB().Execute(u"CREATE TEMP TRIGGER folders_refuse_children BEFORE UPDATE ON main.b4trkc2 "
                             u"WHEN NEW.oid = 10 BEGIN SELECT RAISE(ABORT, 'injected'); END"),
                0);
    // Succeeds in both rounds: a refused list of children does not undo the adding of the folder
    // itself.
    EXPECT_EQ(Catalog().AddFolder(FoldersNew(10, u"file://C:/", 0)), 10001u);
    if (refused) {
      ASSERT_EQ(DB().Execute(u"DROP TRIGGER temp.folders_refuse_children"), 0);
      // With the list refused, 1 and 9 keep their ^ and 10 has no braces. Had a child been given
      // its parent while 10 did not list it, the two sides of the link would disagree.
      EXPECT_EQ(Tree(), "1:C:/Photos/^{2,4} " + rest + " 9:C:/Other/^ 10:C:/^");
    } else {
      EXPECT_EQ(Tree(), "1:C:/Photos/{2,4} " + rest + " 9:C:/Other/ 10:C:/^{1,9}");
    }
    EXPECT_TRUE(MatchesReopened()) << (refused ? "refused" : "stored");
  }
}

TEST_F(CatalogChanges, FolderChangesThatCannotBeginTheirTransactionChangeNothing) {
  // Must come before the changes: they then cannot start writing and return 10002.
  HoldWriteLockElsewhere();
  // Kept as callables so that they run in the loop below, where a failure is reported with its
  // index.
  const std::function<DWORD()> changes[] = {
      [&] { return Catalog().AddFolder(FoldersNew(9, u"file://C:/X/", 0)); },
      [&] { return Catalog().UpdateFolder(Folder(1), true); },
      [&] { return Catalog().RemoveFolder(1, true); },
      [&] { return Catalog().RenameFolder(2, CRKURI(u"file://C:/Y/", true), u"M1", u"100"); },
      [&] { return Catalog().MoveFolderReferences(2, 6); },
  };
  for (size_t i = 0; i < std::size(changes); ++i) EXPECT_EQ(changes[i](), 10002u) << i;
  EXPECT_EQ(Tree(), kFoldersStart);
}

// Folder records that go round, as damage or a fault elsewhere may leave
// them: 1 C:/Loop/ and its child 2 C:/Loop/Inner/ each name the other as
// parent and child (2 also holds 3 C:/Loop/Inner/Leaf/); 4 C:/Self/ is its
// own parent and child, before its child 5 C:/Self/Sub/. Folder n holds the
// file n. The walks list each folder once and the removals end, the cycle
// logged each time.
TEST(CatalogFolderCycles, WalksAndRemovalsPassOverTheCycleAndLogIt) {
  CatalogDatabase db;
  {
    // The rows are written straight into the tables, before a catalogue reads them. The scope ends
    // the use of this engine and its tables before the reconnect below.
    CRKEngine5& engine = db.CreateFile();
    testsupport::CatalogTables tables(engine.DB());
    ASSERT_EQ(tables.PutHeader(5, 5, 3), 0);
    testsupport::PutSpecialGroups(tables);
    const struct {
      UINT id;
      const char16_t* location;
      UINT parent;
      std::vector<UINT> children;
    } folders[] = {{1, u"file://C:/Loop/", 2, {2}},
                   {2, u"file://C:/Loop/Inner/", 1, {1, 3}},
                   {3, u"file://C:/Loop/Inner/Leaf/", 2, {}},
                   {4, u"file://C:/Self/", 4, {4, 5}},
                   {5, u"file://C:/Self/Sub/", 4, {}}};
    for (const auto& f : folders) {
      CRKFolder5 folder = testsupport::CatalogFixtureFolder(f.id, f.location, u"M1", u"100", {f.id});
      folder.ParentFolder() = f.parent;
      // Parents and children are set separately, which is what allows links that form a cycle.
      folder.Children() = f.children;
      ASSERT_EQ(tables.Put(folder), 0);
      // File n gets the size 10 * n, so a total shows which files were counted: files 1, 2 and 3
      // make 60.
      ASSERT_EQ(tables.Put(ChangesFile(f.id, u"a.jpg", f.id, 10 * f.id)), 0);
    }
  }
  CRKEngine5& engine = db.Reconnect();
  testsupport::TestFolder logs;
  // The log is open before the catalogue is, so that no message about the cycle is missed.
  ASSERT_TRUE(engine.Log()->Open(logs.Win(u"cycles.log"), 100));
  CRKCatalog& catalog = engine.Catalog();
  catalog.Open();

  // The start folder is not part of its own result, even if a folder below lists it: from 2 the
  // walk goes to 1, passes over 2 there, and goes on to 3, giving {1, 3}.
  const auto children = [&](UINT id) {
    std::vector<UINT> out;
    EXPECT_EQ(catalog.GetFolderChildren(id, out, true), 10001u) << id;
    return out;
  };
  // Unlike the children, the files include those of the start folder itself.
  const auto files = [&](UINT id) {
    std::vector<UINT> out;
    EXPECT_EQ(catalog.GetFolderFiles(id, out, true), 10001u) << id;
    return out;
  };
  // The pattern matches any location, so the result is limited by the start folder alone, which is
  // left out of it.
  const auto found = [&](UINT id) {
    std::vector<UINT> out;
    EXPECT_EQ(catalog.FindFoldersRegEx(u".", out, true, id), 10001u) << id;
    return out;
  };
  const struct {
    const char* what;
    std::function<std::vector<UINT>()> call;
    std::vector<UINT> expected;
  } cases[] = {
      {"children below 1", [&] { return children(1); }, {2, 3}},
      {"children below 2", [&] { return children(2); }, {1, 3}},
      {"children below 4", [&] { return children(4); }, {5}},
      {"files below 1", [&] { return files(1); }, {1, 2, 3}},
      {"files below 4", [&] { return files(4); }, {4, 5}},
      {"folders found below 1", [&] { return found(1); }, {2, 3}},
      {"files of the folders found", [&] {
         // The pattern occurs in C:/Self/ and C:/Self/Sub/. The call marks the files of the
         // folders found, not the folders; the ids agree because folder n holds file n.
         CBitVector bits;
         EXPECT_EQ(catalog.RegExFolder(u"Self", bits, true), 10001u);
         std::vector<UINT> out;
         bits.Convert(out);
         return out;
       },
       {4, 5}},
      {"files counted below 1", [&] {
         // Count and size travel in one vector to fit the table. Meeting folder 1 a second time
         // would give 4 files and 70 instead of 3 and 60.
         ULONGLONG size = 0;
         UINT count = 0;
         EXPECT_EQ(catalog.CalculateFileSize(1, true, size, count), 10001u);
         return std::vector<UINT>{count, static_cast<UINT>(size)};
       },
       {3, 60}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.call(), c.expected) << c.what;

  // Folder 4 lists itself before 5, so the removal must pass over that entry and still reach 5.
  EXPECT_EQ(catalog.RemoveFolder(4, true), 10001u);
  std::vector<UINT> left;
  catalog.GetFolders(left);
  EXPECT_EQ(left, (std::vector<UINT>{1, 2, 3}));
  // Goes from 1 to 2, which lists 1 again and then 3. The entry for 1 is skipped and 3 still goes,
  // leaving no folder.
  EXPECT_EQ(catalog.RemoveFolder(1, true), 10001u);
  // The vector still holds 1, 2 and 3 from the call before; GetFolders replaces its content, so it
  // must come back empty.
  catalog.GetFolders(left);
  EXPECT_TRUE(left.empty());
  EXPECT_EQ(catalog.NumberOfFiles(), 0u);
  EXPECT_TRUE(CatalogMatchesReopened(catalog, db.Path()));
  // Closed before the file is read, so that what was logged is in it.
  engine.Log()->Close();
  const std::string log = testsupport::LogTextOf(logs.Read("cycles.log"));
  // From the walk that starts at 2 and comes back to it through 1. The two messages checked next
  // come from the removals of 4 and of 1.
  EXPECT_NE(log.find("Folder 2 is met twice in the tree below folder 2"), std::string::npos) << log;
  EXPECT_NE(log.find("Folder 4 lists folder 4, whose removal is under way"), std::string::npos);
  EXPECT_NE(log.find("Folder 2 lists folder 1, whose removal is under way"), std::string::npos);
}

}  // namespace catalogtest
