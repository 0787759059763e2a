// Renaming, deleting, copying and moving folders on disk and in the
// catalogue, on real trees of small files: each case checked on disk, in the
// catalogue (memory equals what a fresh opening reads) and in the protocol.
// Each test runs in a process of its own, with its own trash.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "dll/engine/tests/support/FileOpTestSupport.h"
#include "engine/catalog/RKFolder5.h"
#include "sq/RKSQLite.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileFaults.h"
#include "testsupport/FreshProcess.h"
#include "win32/FileApi.h"

namespace {

using FolderOpTestsProtocol = CRKEngine5::CRKEngine5FileOpProtocol;
using FolderOpTestsStrings = std::vector<std::string>;

std::string FolderOpTestId(UINT id) { return std::to_string(id); }

// Returns the folder's Windows path from the catalogue as UTF-8, ending in a backslash as the
// expectations below show. A result other than 10001 becomes "(none)", so a dropped record and a
// moved one can both be checked with a plain string comparison.
std::string FolderOpTestFolderPath(fileoptest::FileOpDatabase& db, UINT folder) {
  CRKFolder5 record;
  if (db.Engine().GetFolder(folder, &record) != 10001u) return "(none)";
  return fileoptest::U8(CString(record.URI().WindowsPath().c_str()));
}

// A tree in "src": a.jpg and sub/c.jpg catalogued, b.jpg and the folder
// "loose" (with d.jpg) only on disk.
struct FolderOpTestTree {
  // The order matters: src must exist before its id can be given as the parent of sub, and the
  // directory loose is made before d.jpg goes into it. Files added with folder 0 get no catalogue
  // record, so their ids are not kept.
  explicit FolderOpTestTree(fileoptest::FileOpDatabase& db) {
    src = db.AddFolder("src");
    sub = db.AddFolder("src/sub", src);
    a = db.AddFile(src, "src/a.jpg", "a");
    c = db.AddFile(sub, "src/sub/c.jpg", "c");
    db.AddFile(0, "src/b.jpg", "b");
    std::filesystem::create_directories(db.Folder().Posix("src/loose"));
    db.AddFile(0, "src/loose/d.jpg", "d");
  }
  UINT src = 0, sub = 0, a = 0, c = 0;
};

TEST(FolderOps, RenameRefusesRootsSameAndTakenNamesAndTakesACaseOnlyChange) {
  // The body runs only where this call returns true. Elsewhere the test ends here, before a
  // database is set up.
  if (!testsupport::InFreshProcess()) return;
  fileoptest::FileOpDatabase db;
  FolderOpTestTree tree(db);
  db.AddFolder("taken");
  const UINT root = db.AddFolderAt(u"C:\\");
  fileoptest::RecordingUI ui(&db.Engine());
  FolderOpTestsProtocol protocol;
  struct Case {
    UINT folder;
    const char16_t* name;
    DWORD result;
  };
  // A drive root gives 16000 and the unchanged name gives 16004. A name taken by a sibling, a name
  // with a path in it and an empty name share 16011. The rows run on one tree, so a refusal that
  // still renamed something would upset the later rows and the checks after the loop.
  for (const Case& c : {Case{root, u"x", 16000u}, Case{tree.src, u"src", 16004u}, Case{tree.src, u"taken", 16011u},
                        Case{tree.src, u"..\\elsewhere", 16011u}, Case{tree.src, u"", 16011u}}) {
    SCOPED_TRACE(fileoptest::U8(c.name));
    EXPECT_EQ(db.Engine().FileOpRenameFolder(c.folder, c.name, &ui, 0, 0, &protocol), c.result);
  }
  EXPECT_TRUE(protocol.Entries().empty());
  EXPECT_TRUE(db.Folder().Exists("src/a.jpg"));

  // The new name differs from the old one only in case, so it must count neither as the same name
  // (16004) nor as taken by the folder itself (16011).
  EXPECT_EQ(db.Engine().FileOpRenameFolder(tree.src, u"Src", &ui, 0, 0, &protocol), 10001u);
  // The directory listing shows the spelling on disk. One "Src" and no "src" prove that the folder
  // was renamed and that no second one was made beside it.
  const FolderOpTestsStrings names = db.Folder().Entries();
  EXPECT_EQ(std::count(names.begin(), names.end(), "Src"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "src"), 0);
  EXPECT_EQ(db.Engine().FileOpRenameFolder(tree.src, u"renamed", &ui, 0, 0, &protocol), 10001u);
  // The uncatalogued b.jpg and loose come along, because a rename takes the directory as a whole.
  EXPECT_EQ(db.Disk("renamed"), (FolderOpTestsStrings{"a.jpg", "b.jpg", "loose", "sub"}));
  // An entry reads kind, folder id, old name, ">" and new name, with nothing after the last colon
  // here. The second entry starts from "Src\", which shows that the catalogue had taken over the
  // case-only change. The five refusals added no entry.
  EXPECT_EQ(fileoptest::ProtocolText(protocol), (FolderOpTestsStrings{"5:" + FolderOpTestId(tree.src) + ":src\\>Src\\:",
                                             "5:" + FolderOpTestId(tree.src) + ":Src\\>renamed\\:"}));
  // The file ids stay as they were, and c.jpg follows although only its grandparent folder was
  // renamed.
  EXPECT_EQ(db.CatalogueAsStored(), (FolderOpTestsStrings{FolderOpTestId(tree.a) + "=renamed\\a.jpg",
                                             FolderOpTestId(tree.c) + "=renamed\\sub\\c.jpg"}));
  EXPECT_TRUE(ui.calls.empty());
}

TEST(FolderOps, DeleteSendsTheTreeToTheTrashAndDropsItsRecords) {
  if (!testsupport::InFreshProcess()) return;
  fileoptest::FileOpDatabase db;
  FolderOpTestTree tree(db);
  // A folder beside the tree, with a file of its own, shows that the delete drops no records
  // outside src.
  const UINT other = db.AddFolder("other");
  const UINT kept = db.AddFile(other, "other/k.jpg");
  fileoptest::RecordingUI ui(&db.Engine());
  FolderOpTestsProtocol protocol;
  EXPECT_EQ(db.Engine().FileOpDeleteFolder(tree.src, &ui, 0, 0, &protocol), 10001u);
  EXPECT_FALSE(db.Folder().Exists("src"));
  // One item in the trash means the folder went there whole, not file by file. The protocol
  // likewise has a single entry, with "-" where a rename has the new name.
  EXPECT_EQ(db.Trashed(), FolderOpTestsStrings{"src"});
  EXPECT_EQ(fileoptest::ProtocolText(protocol), FolderOpTestsStrings{"6:" + FolderOpTestId(tree.src) + ":src\\>-:"});
  EXPECT_EQ(db.CatalogueAsStored(), FolderOpTestsStrings{FolderOpTestId(kept) + "=other\\k.jpg"});
  EXPECT_EQ(FolderOpTestFolderPath(db, tree.sub), "(none)");
  // The id has left the catalogue, so a second delete finds no folder and reports 10020.
  EXPECT_EQ(db.Engine().FileOpDeleteFolder(tree.src, &ui, 0, 0, &protocol), 10020u);
}

TEST(FolderOps, ACopySkipsWhatTheCatalogueDoesNotHold) {
  if (!testsupport::InFreshProcess()) return;
  fileoptest::FileOpDatabase db;
  FolderOpTestTree tree(db);
  const UINT dst = db.AddFolder("dst");
  fileoptest::RecordingUI ui(&db.Engine());
  FolderOpTestsProtocol protocol;
  // The target is given by id here, with no path. The second copy below does the reverse: id 0 and
  // a path.
  EXPECT_EQ(db.Engine().FileOpCopyFolder(tree.src, dst, nullptr, &ui, 0, 0, &protocol), 10001u);
  EXPECT_EQ(db.Disk("dst/src"), (FolderOpTestsStrings{"a.jpg", "sub"}));
  EXPECT_EQ(db.Disk("dst/src/sub"), FolderOpTestsStrings{"c.jpg"});
  EXPECT_EQ(db.Disk("src"), (FolderOpTestsStrings{"a.jpg", "b.jpg", "loose", "sub"}));
  // The batch counts four steps: the folders src and sub and the files a.jpg and c.jpg. They match
  // the four protocol entries below; b.jpg, loose and d.jpg are not counted.
  EXPECT_EQ(ui.calls, (FolderOpTestsStrings{"BatchBegin 4", "BatchEnd"}));
  const FolderOpTestsStrings entries = fileoptest::ProtocolText(protocol);
  ASSERT_EQ(entries.size(), 4u);
  // The new folder's id is not known beforehand, so it is cut out: "9:57:src\>-:" gives "9:" plus
  // the rest from the second colon, which is "9::src\>-:". The order of the entries shows each
  // folder being made before the file that goes into it.
  EXPECT_EQ(entries[0].substr(0, 2) + entries[0].substr(entries[0].find(':', 2)), "9::src\\>-:");
  // A file's entry carries the id of the source file. What follows the last colon is cut off
  // before the comparison: "4:12:a.jpg>a.jpg:57" becomes "4:12:a.jpg>a.jpg".
  EXPECT_EQ(entries[1].substr(0, entries[1].rfind(':')), "4:" + FolderOpTestId(tree.a) + ":a.jpg>a.jpg");
  EXPECT_EQ(entries[2].substr(0, 2) + entries[2].substr(entries[2].find(':', 2)), "9::sub\\>-:");
  EXPECT_EQ(entries[3].substr(0, entries[3].rfind(':')), "4:" + FolderOpTestId(tree.c) + ":c.jpg>c.jpg");
  const FolderOpTestsStrings stored = db.CatalogueAsStored();
  // Two originals and two copies. The copies come after the originals and have new ids, so their
  // lines are compared from the "=" on.
  ASSERT_EQ(stored.size(), 4u);
  EXPECT_EQ(stored[2].substr(stored[2].find('=')), "=dst\\src\\a.jpg");
  EXPECT_EQ(stored[3].substr(stored[3].find('=')), "=dst\\src\\sub\\c.jpg");

  // By path into a folder outside the catalogue: the copies' folders join it, so the copies stay catalogued.
  std::filesystem::create_directories(db.Folder().Posix("elsewhere"));
  fileoptest::RecordingUI again(&db.Engine());
  EXPECT_EQ(db.Engine().FileOpCopyFolder(tree.src, 0, db.Win("elsewhere"), &again, 0, 0, nullptr), 10001u);
  EXPECT_EQ(db.Disk("elsewhere/src"), (FolderOpTestsStrings{"a.jpg", "sub"}));
  const FolderOpTestsStrings copied = db.CatalogueAsStored();
  // The second copy adds two records to the four from before, so its files are at positions 4 and
  // 5.
  ASSERT_EQ(copied.size(), 6u);
  EXPECT_EQ(copied[4].substr(copied[4].find('=')), "=elsewhere\\src\\a.jpg");
  EXPECT_EQ(copied[5].substr(copied[5].find('=')), "=elsewhere\\src\\sub\\c.jpg");
}

TEST(FolderOps, AMoveOnOneVolumeTakesTheFolderWhole) {
  if (!testsupport::InFreshProcess()) return;
  fileoptest::FileOpDatabase db;
  FolderOpTestTree tree(db);
  const UINT dst = db.AddFolder("dst");
  fileoptest::RecordingUI ui(&db.Engine());
  FolderOpTestsProtocol protocol;
  // Into itself or below itself, by id or by path: refused, nothing moves.
  EXPECT_EQ(db.Engine().FileOpMoveFolder(tree.src, tree.src, nullptr, &ui, 0, 0, &protocol), 16011u);
  // sub lies below src, so a check that compared only the two ids would let this through.
  EXPECT_EQ(db.Engine().FileOpMoveFolder(tree.src, tree.sub, nullptr, &ui, 0, 0, &protocol), 16011u);
  // The path is written in another case and names a folder without a catalogue record. The refusal
  // therefore has to compare paths regardless of case, as there is no id to compare.
  EXPECT_EQ(db.Engine().FileOpMoveFolder(tree.src, 0, db.Win("SRC\\loose"), &ui, 0, 0, &protocol), 16011u);
  EXPECT_EQ(db.Disk("src"), (FolderOpTestsStrings{"a.jpg", "b.jpg", "loose", "sub"}));
  EXPECT_TRUE(protocol.Entries().empty());
  EXPECT_EQ(db.Engine().FileOpMoveFolder(tree.src, dst, nullptr, &ui, 0, 0, &protocol), 10001u);
  EXPECT_FALSE(db.Folder().Exists("src"));
  // In contrast to the copy, b.jpg and loose arrive too: on one volume the directory itself is
  // moved.
  EXPECT_EQ(db.Disk("dst/src"), (FolderOpTestsStrings{"a.jpg", "b.jpg", "loose", "sub"}));
  // One entry covers the whole tree. After the last colon stands the id of the folder moved into.
  EXPECT_EQ(fileoptest::ProtocolText(protocol),
            FolderOpTestsStrings{"7:" + FolderOpTestId(tree.src) + ":src\\>src\\:" + FolderOpTestId(dst)});
  EXPECT_TRUE(ui.calls.empty());  // a move begins no batch
  EXPECT_EQ(db.CatalogueAsStored(), (FolderOpTestsStrings{FolderOpTestId(tree.a) + "=dst\\src\\a.jpg",
                                             FolderOpTestId(tree.c) + "=dst\\src\\sub\\c.jpg"}));
  // sub keeps its id and its record follows the parent to the new path, although the protocol has
  // no entry for it.
  EXPECT_EQ(FolderOpTestFolderPath(db, tree.sub), fileoptest::U8(db.Win("dst\\src\\sub\\")));
}

TEST(FolderOps, AMoveIntoASameNamedFolderMergesFileByFileAndLeavesWhatItDidNotMove) {
  if (!testsupport::InFreshProcess()) return;
  fileoptest::FileOpDatabase db;
  FolderOpTestTree tree(db);
  const UINT dst = db.AddFolder("dst");
  // The target already holds a folder named src with a file in it, so the source directory cannot
  // simply take that place and its contents must be merged one by one.
  const UINT there = db.AddFolder("dst/src", dst);
  const UINT x = db.AddFile(there, "dst/src/x.jpg", "x");
  fileoptest::RecordingUI ui(&db.Engine());
  FolderOpTestsProtocol protocol;
  EXPECT_EQ(db.Engine().FileOpMoveFolder(tree.src, dst, nullptr, &ui, 0, 0, &protocol), 10001u);
  EXPECT_EQ(db.Disk("dst/src"), (FolderOpTestsStrings{"a.jpg", "sub", "x.jpg"}));
  EXPECT_EQ(db.Disk("dst/src/sub"), FolderOpTestsStrings{"c.jpg"});
  // The files and the folder outside the catalogue stay where they were; the
  // emptied sub-folder goes, and nothing goes to the trash.
  EXPECT_EQ(db.Disk("src"), (FolderOpTestsStrings{"b.jpg", "loose"}));
  EXPECT_EQ(db.Folder().Read("src/loose/d.jpg"), "d");
  EXPECT_TRUE(db.Trashed().empty());
  // The moved files keep their ids, and x.jpg, which was there before, keeps its record and its
  // place.
  EXPECT_EQ(db.CatalogueAsStored(), (FolderOpTestsStrings{FolderOpTestId(tree.a) + "=dst\\src\\a.jpg",
                                             FolderOpTestId(tree.c) + "=dst\\src\\sub\\c.jpg",
                                             FolderOpTestId(x) + "=dst\\src\\x.jpg"}));
  // src still holds b.jpg and loose on disk, so its record stays at the old path. sub was emptied
  // and removed, and its record went with it.
  EXPECT_EQ(FolderOpTestFolderPath(db, tree.src), fileoptest::U8(db.Win("src\\")));
  EXPECT_EQ(FolderOpTestFolderPath(db, tree.sub), "(none)");
  const FolderOpTestsStrings entries = fileoptest::ProtocolText(protocol);
  // There is no entry for a new src, since dst/src was there already; only sub had to be made.
  ASSERT_EQ(entries.size(), 3u);
  // In a file's move entry the last number is the folder the file came from, whereas a folder's
  // move entry ends with the folder it went to.
  EXPECT_EQ(entries[0], "3:" + FolderOpTestId(tree.a) + ":a.jpg>a.jpg:" + FolderOpTestId(tree.src));
  EXPECT_EQ(entries[1].substr(0, 2) + entries[1].substr(entries[1].find(':', 2)), "9::sub\\>-:");
  // The entry still names the old sub as the source, although that folder's record is gone by the
  // end of the move.
  EXPECT_EQ(entries[2], "3:" + FolderOpTestId(tree.c) + ":c.jpg>c.jpg:" + FolderOpTestId(tree.sub));
}

TEST(FolderOps, ASlowMoveToASecondVolumeKeepsEveryFileNotYetMovedWhenACopyFails) {
  if (!testsupport::InFreshProcess()) return;
  fileoptest::FileOpDatabase db;
  const auto base = testsupport::OtherFileSystem(db.Folder().Posix());
  // The slow path needs two file systems. Without a second one the test is skipped, not failed.
  if (!base) GTEST_SKIP() << "no second file system";
  testsupport::TestFolder other(*base);
  const UINT src = db.AddFolder("src");
  // 204,800 bytes, well past the 65,536 given to the copy fault below, while small.jpg with its
  // single byte stays under it.
  const std::string big(200 * 1024, 'b');
  const UINT small = db.AddFile(src, "src/small.jpg", "s");
  const UINT large = db.AddFile(src, "src/large.jpg", big);
  const UINT target = db.AddFolderAt(CString(other.Win().c_str()));
  fileoptest::RecordingUI ui(&db.Engine());
  {
    // The small file arrives; the large one fails halfway and stays.
    plat::FileCopyFaultForTesting fault(64 * 1024);
    // (The code is the last file's: 10010 when the large one came last.)
    const DWORD result = db.Engine().FileOpMoveFolder(src, target, nullptr, &ui, 0, 0, nullptr);
    EXPECT_TRUE(result == 10010u || result == 10001u) << result;
  }
  // The one failure is reported once, with the id and name of the large file. The small file
  // causes no call, whichever of the two came first.
  EXPECT_EQ(ui.calls, FolderOpTestsStrings{"ReportError 4 " + FolderOpTestId(large) + " - 0 large.jpg"});
  EXPECT_EQ(db.Folder().Read("src/large.jpg"), big);
  EXPECT_EQ(other.Read("src/small.jpg"), "s");
  EXPECT_FALSE(db.Folder().Exists("src/small.jpg"));
  // The half-written copy must not remain under the final name, where it could pass for the moved
  // file.
  EXPECT_FALSE(std::filesystem::exists(other.Posix("src/large.jpg")));
  const FolderOpTestsStrings stored = db.CatalogueAsStored();
  EXPECT_EQ(stored[1], FolderOpTestId(large) + "=src\\large.jpg");
  // The source folder keeps its record as long as large.jpg is still in it.
  EXPECT_EQ(FolderOpTestFolderPath(db, src), fileoptest::U8(db.Win("src\\")));

  // Again without the fault: the rest arrives and the emptied source goes.
  EXPECT_EQ(db.Engine().FileOpMoveFolder(src, target, nullptr, &ui, 0, 0, nullptr), 10001u);
  EXPECT_EQ(other.Read("src/large.jpg"), big);
  EXPECT_FALSE(db.Folder().Exists("src"));
  EXPECT_EQ(FolderOpTestFolderPath(db, src), "(none)");
  CRKCatFile5 record;
  // The record is found under its old id, so moving to another volume keeps the file's identity
  // and changes only its folder.
  ASSERT_EQ(db.Engine().Catalog().LookupFile(small, record), 10001u);
  const UINT arrived = record.Properties().FolderId;
  EXPECT_EQ(FolderOpTestFolderPath(db, arrived), fileoptest::U8(CString(other.Win(u"src\\").c_str())));
  ASSERT_EQ(db.Engine().Catalog().LookupFile(large, record), 10001u);
  // Both files share one folder record, so the second run did not catalogue the target folder
  // again.
  EXPECT_EQ(record.Properties().FolderId, arrived);
  db.CatalogueAsStored();
}

// A process killed while it moves 2,000 catalogued files to another file
// system leaves each file whole in its source folder or its target folder
// (or in both), and every file the reopened catalogue holds lies whole where
// the catalogue says. The move runs in a process of the test program of its
// own (ORVIDA_FILEOP_KILL_DB names the database, ORVIDA_FILEOP_KILL_TARGET
// the target folder), killed as soon as the first file has arrived.
TEST(FolderOps, AMoveToAnotherFileSystemKilledMidwayLosesNoFileAndKeepsTheCatalogueTrue) {
  // The same test body plays two parts. In the process started below the variable is set and this
  // branch does the move; the check comes first so that this process does not set up a database of
  // its own.
  if (const char* database = ::getenv("ORVIDA_FILEOP_KILL_DB")) {
    CTZLLogfile log;
    VXFileSystem fs;
    CRKEngine5 engine(&log, nullptr, &fs);
    engine.VXPGetProperty(CRKEngine5::eOptETPath)->SetString(u"no-tool");
    ASSERT_EQ(engine.Open(CString(plat::FromUtf8(database).c_str()), nullptr, 0, false, true, false), 10001u);
    std::vector<UINT> files;
    // The catalogue holds just the files the parent added to src, so the list is the complete set
    // to move.
    engine.Catalog().GetFiles(files);
    fileoptest::RecordingUI ui(&engine);
    // The result is not checked, because this process is meant to be killed during the call. The
    // close below is reached only if the move ends sooner.
    engine.FileOpMoveFiles(files, CString(plat::FromUtf8(::getenv("ORVIDA_FILEOP_KILL_TARGET")).c_str()), &ui, 0, 0,
                           nullptr, nullptr);
    engine.Close(nullptr, 0);
    return;
  }
  if (!testsupport::InFreshProcess()) return;
  fileoptest::FileOpDatabase db;
  const auto base = testsupport::OtherFileSystem(db.Folder().Posix());
  if (!base) GTEST_SKIP() << "no second file system";
  testsupport::TestFolder other(*base);
  // The large number keeps the move going after the first arrival. The checks below also hold if
  // it finishes before the signal.
  constexpr int kFiles = 2000;
  // Text and length both depend on the index, so a file that was cut short or swapped with another
  // shows up. File 100, for example, has 8 characters of text and 4096 + 3 times 'c', 4,107 bytes
  // in all.
  const auto content = [](int i) { return "file " + std::to_string(i) + std::string(4096 + i % 97, 'c'); };
  const auto name = [](int i) { return "IMG_" + std::to_string(i) + ".jpg"; };
  const UINT src = db.AddFolder("src");
  for (int i = 0; i < kFiles; ++i) db.AddFile(src, "src/" + name(i), content(i));
  std::filesystem::create_directories(other.Posix("dst"));
  const CString target(other.Win(u"dst").c_str());
  db.AddFolderAt(target);
  // The database is closed before the fork, since a SQLite connection must not be carried into a
  // child process. The child opens the file itself.
  db.Close();

  // Pushes out buffered output first, so that it appears before anything the second process writes
  // to the same stream.
  std::fflush(nullptr);
  // The filter is built from the running test's own name, so the child runs this test alone, and
  // renaming the test needs no change here.
  const std::string filter = std::string("--gtest_filter=") +
                             ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "." +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name();
  const std::string databaseUtf8 = plat::ToUtf8(std::u16string(db.Path().GetString()));
  const std::string targetUtf8 = plat::ToUtf8(std::u16string(target.GetString()));
  // The child sets the two variables, drops the sharding variables so that a shard cannot leave
  // this test out, and starts the test program afresh. It reaches _exit(127) only when execl
  // fails, and so never runs on into the parent's checks.
  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv("ORVIDA_FILEOP_KILL_DB", databaseUtf8.c_str(), 1);
    ::setenv("ORVIDA_FILEOP_KILL_TARGET", targetUtf8.c_str(), 1);
    ::unsetenv("GTEST_TOTAL_SHARDS");
    ::unsetenv("GTEST_SHARD_INDEX");
    ::execl("/proc/self/exe", "killed-move", filter.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // A failed fork gives -1, and kill with -1 would signal every process this one may signal, so
  // the test has to stop here.
  ASSERT_GT(child, 0);
  // The first file arrived under its own name (a copy in the making has another).
  const auto arrived = [&] {
    for (const auto& entry : std::filesystem::directory_iterator(other.Posix("dst")))
      if (entry.path().filename().string().rfind("IMG_", 0) == 0) return true;
    return false;
  };
  // An expectation, not an assertion: even if nothing arrives in time, the child must still be
  // killed and waited for.
  EXPECT_TRUE(testsupport::Eventually(arrived));
  ::kill(child, SIGKILL);
  int status = 0;
  // Once this returns the child has ended and writes no more, so the files read below no longer
  // change.
  ASSERT_EQ(::waitpid(child, &status, 0), child);

  // A missing file gives nullopt and an empty file an empty string, so a file cut to nothing is
  // not mistaken for an absent one.
  const auto read = [](const std::string& path) -> std::optional<std::string> {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  int atSource = 0, atTarget = 0;
  for (int i = 0; i < kFiles; ++i) {
    const auto source = read(db.Folder().Posix("src/" + name(i)));
    const auto moved = read(other.Posix("dst/" + name(i)));
    // Both copies may exist if the kill came after a file had arrived but before its source was
    // removed. What must not happen is that neither exists.
    EXPECT_TRUE(source || moved) << name(i);
    if (source) EXPECT_EQ(*source, content(i)) << name(i);
    if (moved) EXPECT_EQ(*moved, content(i)) << name(i);
    atSource += source ? 1 : 0;
    atTarget += moved ? 1 : 0;
  }
  EXPECT_GT(atTarget, 0);

  db.Reopen();
  std::vector<UINT> files;
  db.Engine().Catalog().GetFiles(files);
  // No record was lost or doubled by the interrupted move.
  EXPECT_EQ(files.size(), static_cast<size_t>(kFiles));
  for (UINT file : files) {
    CRKURI location;
    ASSERT_EQ(db.Engine().Catalog().GetFileURI(file, location), 10001u);
    const std::string path = plat::ToPosixPath(location.WindowsPath()).value_or("");
    const auto held = read(path);
    ASSERT_TRUE(held) << path;
    const std::string fileName = std::filesystem::path(path).filename().string();
    // Takes the index back out of the name: "IMG_17.jpg" without its first four characters is
    // "17.jpg", and stoi stops at the dot and gives 17.
    const int i = std::stoi(fileName.substr(4));
    EXPECT_EQ(*held, content(i)) << path;
  }
  db.CatalogueAsStored();
}

// A rename and a delete whose transaction cannot begin (another connection
// holds the write lock) touch nothing on disk and report 10000; a read-only
// database refuses every folder operation with 10501.
TEST(FolderOps, ATransactionThatCannotBeginRenamesAndDeletesNothing) {
  if (!testsupport::InFreshProcess()) return;
  catalogtest::CatalogDatabase file;
  const testsupport::TestFolder& dummy = file.Folder();
  std::filesystem::create_directories(dummy.Posix("files"));
  std::filesystem::create_directories(dummy.Posix("dst"));
  dummy.Write("files/a.jpg", "a");
  // This test builds no FileOpDatabase object, so the call is made directly, before the engine is
  // asked to delete.
  fileoptest::FileOpDatabase::TrashHome();
  {
    CRKEngine5& engine = file.CreateFile();
    testsupport::CatalogTables tables(engine.DB());
    VXFileSystem::SVolumeInfo info;
    // The folder records below carry the serial number of the volume the files really lie on.
    ASSERT_TRUE(VXFileSystem::GetVolumeInfoStatic(CString(dummy.Win(u"files\\").c_str()), info));
    for (UINT id : {1u, 2u}) {
      CRKFolder5 folder(CRKURI(dummy.Win(id == 1 ? u"files" : u"dst") + u"\\", true), id, 0);
      folder.MediaSerial().Format(u"%lu", info.m_dwSerialNumber);
      // Folder 1 lists file 1, and the file's record put in below belongs to folder 1. Folder 2
      // stays empty as the target for the copy and the move.
      if (id == 1) folder.InsertFileAt(folder.Files().size(), 1);
      EXPECT_EQ(tables.Put(folder), 0);
    }
    EXPECT_EQ(tables.Put(CRKCatFile5(CString(u"a.jpg"), 1, 1)), 0);
    testsupport::PutSpecialGroups(tables);
    EXPECT_EQ(tables.PutHeader(1, 2, 3), 0);
  }
  // Both rounds use the same tree, so the second also depends on the first having changed nothing.
  for (bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly);
    CRKEngine5& engine = file.Reconnect(readOnly, 1);
    engine.Catalog().Open();
    std::optional<CRKSQLite> writer;
    if (!readOnly) {
      writer.emplace();
      ASSERT_EQ(writer->Open(file.Path().c_str(), 1, false, true, true, 1), 0);
      // IMMEDIATE takes SQLite's write lock at once. A plain BEGIN would take none until its first
      // write, and the engine's own transaction could then begin.
      ASSERT_EQ(writer->Execute(u"BEGIN IMMEDIATE"), 0);
    }
    fileoptest::RecordingUI ui(&engine);
    EXPECT_EQ(engine.FileOpRenameFolder(1, u"renamed", &ui, 0, 0, nullptr), readOnly ? 10501u : 10000u);
    EXPECT_EQ(engine.FileOpDeleteFolder(1, &ui, 0, 0, nullptr), readOnly ? 10501u : 10000u);
    if (readOnly) {
      EXPECT_EQ(engine.FileOpCopyFolder(1, 2, nullptr, &ui, 0, 0, nullptr), 10501u);
      EXPECT_EQ(engine.FileOpMoveFolder(1, 2, nullptr, &ui, 0, 0, nullptr), 10501u);
    }
    // The lock is released before the next round connects again.
    if (writer) {
      writer->Execute(u"ROLLBACK");
      writer->Close();
    }
    EXPECT_EQ(dummy.Read("files/a.jpg"), "a");
    EXPECT_FALSE(dummy.Exists("renamed"));
    EXPECT_TRUE(std::filesystem::is_empty(dummy.Posix("dst")));
    EXPECT_TRUE(ui.calls.empty());
  }
}

}  // namespace
