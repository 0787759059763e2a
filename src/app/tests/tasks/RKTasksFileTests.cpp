// The file task on real folders and a real catalogue the test writes:
// delete with an offline file first, in the middle or none; delete the
// rejected files inside and outside a scope; copy and move with the two
// stack settings; rename and its undo (name on disk and in the catalogue
// back, the history since the rename gone); read-only and its undo (each
// file's own earlier state); relocation and its undo. An undo never
// overwrites a file the user put at the old name since, and a transaction
// that cannot begin is a failure that empties the stacks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FileTasksTestSupport.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/history/RKFileHistory.h"
#include "sq/RKSQLiteTesting.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tasks/RKTasksFile.h"
#include "testsupport/FileBytes.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"

namespace {


// Gives the whole content, so a test can tell which file lies at a name after a rename or an undo,
// not merely that some file does.
std::string FileTasksRead(const filetaskstest::Program& program, const std::string& relative) {
  return testsupport::FileBytes(program.db.Folder().Posix(relative));
}

// Looks at the owner's write bit alone: mode 0444 gives true, 0644 gives false. A failing stat
// also gives false, so a missing file counts as not read-only; a test that expects false should
// know by other means that the file exists.
bool FileTasksReadOnly(const filetaskstest::Program& program, const std::string& relative) {
  struct stat st {};
  return ::stat(program.db.Folder().Posix(relative).c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

}  // namespace

TEST(FileTask, DeleteStopsAtAnOfflineFirstFileAndOtherwiseHandsTheWholeListOver) {
  if (!testsupport::InFreshProcess()) return;
  // One answer for each of the two cases that expect the offline message. The answers are used up
  // in the order the boxes appear, so a new case that asks needs its own answer at the matching
  // place.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1");
  filetaskstest::Program program;
  ASSERT_TRUE(program.ready);
  struct Case {
    const char* name;
    std::vector<std::string> files;  // "-" before a name: catalogued, not on disk
    std::vector<std::string> disk;   // what the folder holds afterwards
    const char* said;
  };
  // The place of the offline file decides. In front, it stops the run and a.jpg and b.jpg stay; in
  // the middle, the message still comes but both online files go. The empty list is a success that
  // says nothing.
  const Case cases[] = {
      {"offline first", {"-off.jpg", "a.jpg", "b.jpg"}, {"a.jpg", "b.jpg"}, "VXR_MSG_FILEOP_CANT_DELETE_OFFLINE"},
      {"offline in the middle", {"a.jpg", "-off.jpg", "b.jpg"}, {}, "VXR_MSG_FILEOP_CANT_DELETE_OFFLINE"},
      {"none offline", {"a.jpg", "b.jpg"}, {}, nullptr},
      {"an empty list", {}, {}, nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case works in a folder of its own, del1 to del4, so the listing of that folder
    // afterwards holds nothing left over from an earlier case.
    const std::string dir = "del" + std::to_string(++n);
    const UINT folder = program.db.AddFolder(dir);
    std::vector<UINT> ids;
    std::vector<UINT> online;
    for (std::string name : c.files) {
      const bool offline = name[0] == '-';
      if (offline) name = name.substr(1);
      // The file is catalogued first and removed from disk afterwards, which leaves a record
      // without a file. The id goes into the list handed to the task either way, but only ids with
      // a file on disk go into the second list, whose records are checked at the end.
      ids.push_back(program.db.AddFile(folder, dir + "/" + name));
      if (offline)
        std::filesystem::remove(program.db.Folder().Posix(dir + "/" + name));
      else
        online.push_back(ids.back());
    }
    CRKTaskFile task(true);
    DWORD code = 0;
    const std::string said = program.Said([&] { code = task.DeleteFiles(ids, nullptr, true, true); });
    // The code is 10001 even where the offline first file stopped the deletion, so a caller can't
    // tell the two outcomes apart by it. The message and the folder's content are what separate
    // them.
    EXPECT_EQ(code, 10001u);
    // Compares two truths: whether the text was found and whether one was expected. For a case
    // without a message the search is for "MessageBox", which must then be absent, so any box at
    // all fails the case.
    EXPECT_EQ(said.find(c.said ? c.said : "MessageBox") != std::string::npos, c.said != nullptr) << said;
    EXPECT_EQ(program.Disk(dir), c.disk);
    EXPECT_FALSE(task.CanUndo());
    // An empty folder is taken as the sign that the online files were deleted, and their records
    // must have gone too. In the first case the folder still holds two files, so both records must
    // still exist.
    const bool deleted = c.disk.empty();
    for (UINT id : online) EXPECT_EQ(program.Engine().FileExists(id), !deleted) << id;
  }
}

// The four blocks run on one catalogue and build on each other: the first changes nothing, the
// second takes r1, the third r2 and r3, and the fourth finds no rejects. Reordering them changes
// what each one meets.
TEST(FileTask, DeleteRejectsAsksForTheScopeAndDeletesOnlyWhatWasChosen) {
  if (!testsupport::InFreshProcess()) return;
  // One answer per block, in order: 2 cancels the scope question, 1001 chooses the rejects inside
  // the scope, 1 confirms deleting all, and the last 1 closes the notice that there are none.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "2,1001,1,1");
  filetaskstest::Program program;
  ASSERT_TRUE(program.ready);
  const UINT folder = program.db.AddFolder("pics");
  const UINT r1 = program.db.AddFile(folder, "pics/r1.jpg");
  const UINT r2 = program.db.AddFile(folder, "pics/r2.jpg");
  const UINT r3 = program.db.AddFile(folder, "pics/r3.jpg");
  const UINT kept = program.db.AddFile(folder, "pics/kept.jpg");
  // The rejects collection as a rating of -1 fills it (the catalogue has no metadata tool's tags).
  ASSERT_TRUE(program.Engine().CollectionManager().CollectionAddFiles(CRKTaskFile::kCollectionRejects, {r1, r2, r3},
                                                                      true));
  // The scope mixes one reject with a file that is none. A deletion that took the scope itself
  // instead of its overlap with the rejects would remove kept.jpg as well.
  const std::vector<UINT> scope{r1, kept};
  {
    SCOPED_TRACE("cancelled at the scope question");
    CRKTaskFile task(true);
    DWORD code = 0;
    const std::string said = program.Said([&] { code = task.DeleteRejects(nullptr, &scope); });
    EXPECT_EQ(code, 10010u);
    // The box counts the rejects inside the scope against all rejects: r1 is the one, and r1, r2
    // and r3 are the three. The number after the arrow is the answer given.
    EXPECT_EQ(said, "MessageBox []: Scope 1 of 3 -> 2\n");
    EXPECT_EQ(program.Disk("pics"), (std::vector<std::string>{"kept.jpg", "r1.jpg", "r2.jpg", "r3.jpg"}));
  }
  {
    SCOPED_TRACE("only those inside the scope");
    CRKTaskFile task(true);
    EXPECT_EQ(task.DeleteRejects(nullptr, &scope), 10001u);
    EXPECT_EQ(program.Disk("pics"), (std::vector<std::string>{"kept.jpg", "r2.jpg", "r3.jpg"}));
    EXPECT_FALSE(program.Engine().FileExists(r1));
  }
  {
    SCOPED_TRACE("without a scope: all of them");
    CRKTaskFile task(true);
    DWORD code = 0;
    // With a null scope there is nothing to choose between, so another question is put, one that
    // asks about all rejects. By now these are r2 and r3, since the block before took r1.
    const std::string said = program.Said([&] { code = task.DeleteRejects(nullptr, nullptr); });
    EXPECT_EQ(code, 10001u);
    EXPECT_EQ(said, "MessageBox []: VXR_MSG_FILEOP_DELETE_REJECTS_ALL -> 1\n");
    EXPECT_EQ(program.Disk("pics"), std::vector<std::string>{"kept.jpg"});
    EXPECT_TRUE(program.Engine().FileExists(kept));
  }
  {
    SCOPED_TRACE("none left");
    CRKTaskFile task(true);
    DWORD code = 0;
    const std::string said = program.Said([&] { code = task.DeleteRejects(nullptr, nullptr); });
    // Finding nothing to delete returns the same 10010 as cancelling the scope question did; only
    // the message tells them apart.
    EXPECT_EQ(code, 10010u);
    EXPECT_EQ(said, "MessageBox []: VXR_MSG_FILEOP_DELETE_REJECTS_NOFILES -> 1\n");
  }
}

TEST(FileTask, CopyAndMoveFollowTheStackSettings) {
  if (!testsupport::InFreshProcess()) return;
  // Used up by the three cases that ask about stacking: 2 cancels, 6 is yes and 7 is no. The cases
  // set to never or always must not ask, or they would take an answer meant for another.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "2,6,7");
  filetaskstest::Program program;
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = program.Engine();
  CRKRelationManager& relations = engine.RelationManager();
  CAppSettings& settings = *program.framed.program.App().GetAppSettings();
  VXProperty& choice = *settings.VXPGetProperty(CAppSettings::ePrefAutoStackCopies);
  const UINT folder = program.db.AddFolder("src");
  const UINT top = program.db.AddFile(folder, "src/top.jpg");
  const UINT element = program.db.AddFile(folder, "src/element.jpg");
  const UINT single = program.db.AddFile(folder, "src/single.jpg");
  UINT stack = 0;
  ASSERT_TRUE(relations.StackStackFiles({top, element}, top, &stack));
  // The stack is set to not expanded before anything moves. The first case then names only top.jpg
  // and expects element.jpg to come along with it.
  ASSERT_TRUE(relations.StackExpand(stack, eRelationStack, false));
  struct Case {
    const char* name;
    bool copy;
    bool wholeStacks;
    DWORD stackChoice;  // 0 never, 1 ask, 2 always
    DWORD code;
    std::vector<std::string> target;
    int stackedCopies;  // -1: not looked at
  };
  // The order matters. The first case moves the stack to dst1, and the copies after it take
  // top.jpg from there. With whole stacks off, copying top.jpg brings that one file, although it
  // still belongs to the stack.
  const Case cases[] = {
      {"move with whole stacks", false, true, 0, 10001, {"element.jpg", "top.jpg"}, -1},
      {"copy, the stack question cancelled", true, false, 1, 10010, {}, -1},
      {"copy, the copies stacked", true, false, 1, 10001, {"top.jpg"}, 1},
      {"copy, the copies not stacked", true, false, 1, 10001, {"top.jpg"}, 0},
      {"copy, always stacked without asking", true, false, 2, 10001, {"top.jpg"}, 1},
      {"move one file without whole stacks", false, false, 0, 10001, {"single.jpg"}, -1},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = "dst" + std::to_string(++n);
    const UINT target = program.db.AddFolder(dir);
    settings.VXPGetProperty(CAppSettings::ePrefMoveCopyStacks)->SetBool(c.wholeStacks);
    VXProperty::SStringChoiceItem item;
    // The choice is set as number and text together, for example 1 and "1", so that both halves of
    // the stored item agree. It is set anew for each case because the property keeps its value
    // between them.
    item.Data = c.stackChoice;
    item.Text.Format(u"%u", c.stackChoice);
    choice.SetStringChoice(item);
    CRKTaskFile task(true);
    // The first letter of the case's name takes part in the choice: a move without whole stacks
    // uses single.jpg, everything else top.jpg. Renaming a case can therefore change which file it
    // works on.
    const std::vector<UINT> files{c.name[0] == 'm' && !c.wholeStacks ? single : top};
    const DWORD code = c.copy ? task.CopyFilesToFolder(files, target, nullptr, false)
                              : task.MoveFilesToFolder(files, target, nullptr, false);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(program.Disk(dir), c.target);
    EXPECT_FALSE(task.CanUndo());
    // Stacked means that the copy carries the very stack id of its source, not just some stack.
    // The folder must hold exactly one file first, because the status is read from the first entry
    // of the list.
    if (c.stackedCopies >= 0) {
      std::vector<UINT> copies;
      ASSERT_EQ(engine.GetFolderFiles(target, copies, false), 10001u);
      ASSERT_EQ(copies.size(), 1u);
      ULONG status = 0, color = 0;
      UINT copyStack = 0;
      relations.StackGetFileStatus(copies.front(), status, copyStack, color);
      EXPECT_EQ(copyStack == stack, c.stackedCopies == 1) << status;
    }
    // A move takes the files' records along.
    if (!c.copy)
      for (UINT id : files) EXPECT_EQ(engine.GetFileFolder(id), target);
  }
  // The loop checks only the files it named, and element.jpg was never among them. Its folder must
  // still equal that of top.jpg at the end, which also shows that the copies in between left the
  // originals where they were.
  EXPECT_EQ(engine.GetFileFolder(element), engine.GetFileFolder(top)) << "the stack moved whole";
}

TEST(FileTask, RenameUndoGivesTheNameBackOnDiskAndInTheCatalogueAndDropsTheHistorySinceTheRename) {
  if (!testsupport::InFreshProcess()) return;
  filetaskstest::Program program;
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = program.Engine();
  if (!engine.FileHistory()) ASSERT_EQ(engine.OpenFileHistoryForTesting(), 10001u);
  const UINT folder = program.db.AddFolder("pics");
  const UINT file = program.db.AddFile(folder, "pics/a.jpg", "mine");
  CRKFileHistory& history = *engine.FileHistory();
  // Flushes first, so that events not yet written are counted as well, then adds one for each
  // event of the renamed type. Events of other types don't disturb the comparison.
  auto renames = [&] {
    history.Flush(false);
    std::vector<CRKFileHistoryEvent> events;
    EXPECT_TRUE(history.GetHistory(file, events, false, nullptr));
    int count = 0;
    for (CRKFileHistoryEvent& e : events) count += e.Data().type == CRKFileHistoryEvent::eRenamed;
    return count;
  };
  const int before = renames();
  // Created with new because it goes to the task manager further down; after the Add the test
  // neither deletes it nor touches it again.
  auto* task = new CRKTaskFile(false);
  ASSERT_EQ(task->RenameFile(file, u"b.jpg", nullptr), 10001u);
  EXPECT_TRUE(task->CanUndo());
  EXPECT_EQ(program.Disk("pics"), std::vector<std::string>{"b.jpg"});
  // A catalogue line is the file's id, an equals sign and the path with a backslash, such as
  // "1=pics\b.jpg". The id stays the same across the rename; only the name changes.
  EXPECT_EQ(program.Catalogue(), std::vector<std::string>{std::to_string(file) + "=pics\\b.jpg"});
  EXPECT_GT(renames(), before) << "the rename wrote history";
  program.Manager().Add(task);
  ASSERT_TRUE(program.Manager().Undo());
  EXPECT_EQ(program.Disk("pics"), std::vector<std::string>{"a.jpg"});
  EXPECT_EQ(FileTasksRead(program, "pics/a.jpg"), "mine");
  EXPECT_EQ(program.db.CatalogueAsStored(), std::vector<std::string>{std::to_string(file) + "=pics\\a.jpg"});
  // The history is fetched from the engine again instead of using the reference taken before the
  // undo. The counting lambda holds that earlier reference, so its loop is repeated here on the
  // new one.
  CRKFileHistory& reopened = *program.Engine().FileHistory();
  std::vector<CRKFileHistoryEvent> events;
  ASSERT_TRUE(reopened.GetHistory(file, events, false, nullptr));
  int after = 0;
  for (CRKFileHistoryEvent& e : events) after += e.Data().type == CRKFileHistoryEvent::eRenamed;
  // Equal to the count before the rename, not one more: the event of the rename is gone, and the
  // undo, itself a renaming on disk, has left none of its own.
  EXPECT_EQ(after, before);
}

TEST(FileTask, RenameUndoKeepsAFileTheUserPutAtTheOldNameAndFails) {
  if (!testsupport::InFreshProcess()) return;
  filetaskstest::Program program;
  ASSERT_TRUE(program.ready);
  const UINT folder = program.db.AddFolder("pics");
  const UINT file = program.db.AddFile(folder, "pics/a.jpg", "renamed one");
  auto* task = new CRKTaskFile(false);
  ASSERT_EQ(task->RenameFile(file, u"b.jpg", nullptr), 10001u);
  // Puts a different file at the old name after the rename. The two contents differ, so the checks
  // below can show that neither file was lost or swapped.
  program.db.Folder().Write("pics/a.jpg", "the user's new file");
  program.Manager().Add(task);
  EXPECT_FALSE(program.Manager().Undo());
  EXPECT_EQ(FileTasksRead(program, "pics/a.jpg"), "the user's new file");
  EXPECT_EQ(FileTasksRead(program, "pics/b.jpg"), "renamed one");
  EXPECT_EQ(program.Catalogue(), std::vector<std::string>{std::to_string(file) + "=pics\\b.jpg"});
  // A failed undo leaves nothing to repeat: the task is dropped from the undo queue and does not
  // turn up in the redo queue either.
  EXPECT_EQ(program.Manager().UndoQueueLength(), 0u);
  EXPECT_EQ(program.Manager().RedoQueueLength(), 0u);
}

TEST(FileTask, ReadOnlyUndoGivesEachFileItsOwnEarlierState) {
  if (!testsupport::InFreshProcess()) return;
  filetaskstest::Program program;
  ASSERT_TRUE(program.ready);
  const UINT folder = program.db.AddFolder("pics");
  const UINT locked = program.db.AddFile(folder, "pics/locked.jpg");
  const UINT open = program.db.AddFile(folder, "pics/open.jpg");
  ::chmod(program.db.Folder().Posix("pics/locked.jpg").c_str(), 0444);
  auto* task = new CRKTaskFile(false);
  // The unknown id 999 does not make the call fail; it is passed over, and the two real files are
  // set. One of them was read-only already, yet it gets a record too.
  ASSERT_TRUE(task->SetReadOnly({locked, open, 999}, true));
  EXPECT_TRUE(FileTasksReadOnly(program, "pics/locked.jpg"));
  EXPECT_TRUE(FileTasksReadOnly(program, "pics/open.jpg"));
  ASSERT_EQ(task->ReadOnlyRecords().size(), 2u) << "the unknown file has no record";
  program.Manager().Add(task);
  ASSERT_TRUE(program.Manager().Undo());
  // An undo that simply cleared the flag everywhere would fail here: locked.jpg was read-only
  // before the task and has to stay so, while open.jpg becomes writable again.
  EXPECT_TRUE(FileTasksReadOnly(program, "pics/locked.jpg"));
  EXPECT_FALSE(FileTasksReadOnly(program, "pics/open.jpg"));
  ::chmod(program.db.Folder().Posix("pics/locked.jpg").c_str(), 0644);
}

TEST(FileTask, RelocationMovesOnlyTheRecordRefusesATakenNameAndIsUndone) {
  if (!testsupport::InFreshProcess()) return;
  filetaskstest::Program program;
  ASSERT_TRUE(program.ready);
  const UINT pics = program.db.AddFolder("pics");
  const UINT other = program.db.AddFolder("other");
  const UINT file = program.db.AddFile(pics, "pics/a.jpg");
  program.db.AddFile(other, "other/Taken.jpg");
  // Relies on the second file added getting the id right after the first. This line has to stay
  // unchanged in each later comparison, as the record that is in the way.
  const std::string taken = std::to_string(file + 1) + "=other\\Taken.jpg";
  struct Case {
    const char* name;
    UINT folder;
    const char16_t* newName;
    DWORD code;
  };
  // Names are compared without regard to case, so A.JPG collides with the file's own a.jpg and
  // taken.jpg with Taken.jpg, even on a disk that would keep such names apart. Both refusals give
  // 10124 and leave the catalogue as it was.
  const Case refused[] = {{"its own folder and name, another case", pics, u"A.JPG", 10124},
                          {"a name the folder holds, another case", other, u"taken.jpg", 10124}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    CRKTaskFile task(false);
    EXPECT_EQ(task.Relocate(file, c.folder, c.newName), c.code);
    EXPECT_FALSE(task.CanUndo());
    EXPECT_EQ(program.Catalogue(), (std::vector<std::string>{std::to_string(file) + "=pics\\a.jpg", taken}));
  }
  // The user moved and renamed the file outside the program.
  std::filesystem::rename(program.db.Folder().Posix("pics/a.jpg"), program.db.Folder().Posix("other/c.jpg"));
  auto* task = new CRKTaskFile(false);
  ASSERT_EQ(task->Relocate(file, other, u"c.jpg"), 10001u);
  EXPECT_EQ(program.Catalogue(), (std::vector<std::string>{std::to_string(file) + "=other\\c.jpg", taken}));
  // The expected names are in byte order, where capitals come before small letters: Taken.jpg
  // stands ahead of c.jpg.
  EXPECT_EQ(program.Disk("other"), (std::vector<std::string>{"Taken.jpg", "c.jpg"})) << "the disk is not touched";
  program.Manager().Add(task);
  ASSERT_TRUE(program.Manager().Undo());
  EXPECT_EQ(program.db.CatalogueAsStored(),
            (std::vector<std::string>{std::to_string(file) + "=pics\\a.jpg", taken}));
}

TEST(FileTask, ATransactionThatCannotBeginIsAFailureAndEmptiesTheStacks) {
  if (!testsupport::InFreshProcess()) return;
  filetaskstest::Program program;
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = program.Engine();
  const UINT pics = program.db.AddFolder("pics");
  const UINT other = program.db.AddFolder("other");
  const UINT file = program.db.AddFile(pics, "pics/a.jpg");
  const UINT second = program.db.AddFile(pics, "pics/b.jpg");
  // This rename succeeds and goes on the undo stack before anything is locked, so the failure
  // below comes from the undo's own transaction and not from the rename.
  auto* renamed = new CRKTaskFile(false);
  ASSERT_EQ(renamed->RenameFile(file, u"r.jpg", nullptr), 10001u);
  program.Manager().Add(renamed);
  {
    // A second connection holds the catalogue for writing beyond the engine's busy time.
    CRKSQLite blocker;
    ASSERT_EQ(blocker.Open(program.db.Path().GetString(), 1, false, true, true, 1), 0);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without a write of its own. From here
    // until the rollback no other connection can begin a writing transaction.
    ASSERT_EQ(blocker.Execute(u"BEGIN IMMEDIATE"), 0);
    // The engine waits a fifth of a second for the lock, not the program's fifteen.
    const DWORD busy = plat::sq::SetBusyTimeForTesting(engine.DB(), 200);
    EXPECT_FALSE(program.Manager().Undo());
    plat::sq::SetBusyTimeForTesting(engine.DB(), busy);
    EXPECT_EQ(program.Manager().UndoQueueLength(), 0u);
    EXPECT_EQ(program.Manager().RedoQueueLength(), 0u);
    // The file still has its new name on disk. Had the undo renamed it before asking for the
    // transaction, disk and catalogue would disagree after this failure.
    EXPECT_EQ(program.Disk("pics"), (std::vector<std::string>{"b.jpg", "r.jpg"})) << "nothing renamed back";
    EXPECT_EQ(blocker.Execute(u"ROLLBACK"), 0);
    blocker.Close();
  }
  {
    // A reading scope of the engine's own connection refuses every write scope at once.
    CSQLiteTransaction reading(&engine.DB(), false, u"a reader of the test", __LINE__);
    // Here the obstacle sits in the engine's own connection, so no waiting time is involved. Both
    // tasks below must report the refusal to their caller and leave the record of b.jpg alone.
    ASSERT_TRUE(reading.BeginTrans(false, true));
    {
      SCOPED_TRACE("relocation");
      CRKTaskFile task(false);
      EXPECT_EQ(task.Relocate(second, other, nullptr), 17201u);
      EXPECT_FALSE(task.CanUndo());
    }
    {
      SCOPED_TRACE("removal from the catalogue");
      CRKTaskFile task(false);
      EXPECT_FALSE(task.RemoveFromDB({second}, nullptr));
    }
    // Ends the reading scope, so that the same removal can succeed below. That second try shows
    // the earlier refusal came from the open scope and not from the file.
    reading.Rollback();
  }
  EXPECT_TRUE(engine.FileExists(second));
  CRKTaskFile task(false);
  EXPECT_TRUE(task.RemoveFromDB({second}, nullptr));
  EXPECT_FALSE(engine.FileExists(second));
  EXPECT_TRUE(program.db.Folder().Exists("pics/b.jpg")) << "the disk keeps the file";
}

TEST(FileTask, TheDialogFormsStopBeforeTheirMissingDialogs) {
  if (!testsupport::InFreshProcess()) return;
  // Only the two cases on the raw file put a question, and they take these answers in turn: 2
  // keeps the buddy's name, 1 goes on to the dialog.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "2,1");
  filetaskstest::Program program;
  ASSERT_TRUE(program.ready);
  program.db.AddRawBuddyRule();
  const UINT folder = program.db.AddFolder("pics");
  const UINT raw = program.db.AddFile(folder, "pics/IMG_1.cr2");
  program.db.AddFile(folder, "pics/IMG_1.jpg");
  const UINT plain = program.db.AddFile(folder, "pics/other.png");
  const UINT offline = program.db.AddFile(folder, "pics/gone.png");
  std::filesystem::remove(program.db.Folder().Posix("pics/gone.png"));
  struct Case {
    const char* name;
    UINT file;
    DWORD code;
    const char* said;
  };
  // Each case gets one step further. The offline file is refused before any question, the first
  // raw case ends at the question, and the last two reach the missing dialog, which gives the same
  // 10010 as a cancelled command.
  const Case cases[] = {
      {"offline", offline, 10208, ""},
      {"buddies kept at the question", raw, 16013, "MessageBox []: VXR_MSG_RENAME_BUDDY_FILE -> 2\n"},
      {"buddies to rename too: the dialog is missing", raw, 10010, "MessageBox []: VXR_MSG_RENAME_BUDDY_FILE -> 1\n"},
      {"no buddies: the dialog is missing", plain, 10010, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRKTaskFile task(true);
    DWORD code = 0;
    EXPECT_EQ(program.Said([&] { code = task.RenameFileDlg(c.file, nullptr); }), c.said);
    EXPECT_EQ(code, c.code);
    EXPECT_FALSE(task.CanUndo());
  }
  CRKTaskFile task(true);
  // This form takes no folder or name and answers with a bool. Without its dialog it must return
  // false and leave the files as they were, which the listing below confirms; gone.png is absent
  // because the test removed it.
  EXPECT_FALSE(task.Relocate(plain, nullptr));
  EXPECT_EQ(program.Disk("pics"), (std::vector<std::string>{"IMG_1.cr2", "IMG_1.jpg", "other.png"}));
}
