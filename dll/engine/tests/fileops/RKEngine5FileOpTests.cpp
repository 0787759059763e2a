// Renaming, deleting, copying and moving files on disk and in the catalogue,
// with their buddies and sidecars, on real folders of small files: each case
// checked on disk, in the catalogue (memory equals what a fresh opening
// reads), in the protocol and in the prompts of the test's interface. Each
// test runs in a process of its own, with its own trash.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "dll/engine/tests/support/CatalogTestSupport.h"
#include "dll/engine/tests/support/ETToolFixture.h"
#include "dll/engine/tests/support/FileOpTestSupport.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/history/RKFileHistory.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "sq/RKSQLite.h"
#include "sq/RKSQLiteTesting.h"
#include "testsupport/FileFaults.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/SQLiteWriteLock.h"
#include "win32/FileApi.h"

namespace {

using fileoptest::FileOpDatabase;
using fileoptest::ProtocolText;
using fileoptest::RecordingUI;
using FileOpTestsProtocol = CRKEngine5::CRKEngine5FileOpProtocol;
using Strings = std::vector<std::string>;

std::string FileOpTestId(UINT id) { return std::to_string(id); }

// A shoot in "shoot": IMG_1.CR2 (catalogued) with its JPEG buddy (catalogued)
// and sidecar (on disk only).
struct FileOpShoot {
  explicit FileOpShoot(FileOpDatabase& db) {
    db.AddRawBuddyRule();
    folder = db.AddFolder("shoot");
    raw = db.AddFile(folder, "shoot/IMG_1.CR2");
    jpeg = db.AddFile(folder, "shoot/IMG_1.JPG");
    db.AddFile(0, "shoot/IMG_1.xmp", "<x/>");
  }
  UINT folder = 0, raw = 0, jpeg = 0;
};

// "{R}" and "{J}" in a line become the ids of the RAW file and its JPEG.
std::string FileOpTestIds(std::string text, const FileOpShoot& shoot) {
  for (const auto& [mark, id] : {std::pair{std::string("{R}"), shoot.raw}, std::pair{std::string("{J}"), shoot.jpeg}})
    for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), FileOpTestId(id));
  return text;
}
Strings FileOpTestIds(const Strings& lines, const FileOpShoot& shoot) {
  Strings out;
  for (const std::string& line : lines) out.push_back(FileOpTestIds(line, shoot));
  return out;
}

TEST(FileOps, RenameTakesBuddiesAndSidecarAlong) {
  if (!testsupport::InFreshProcess()) return;
  const Strings unchanged{"{R}=shoot\\IMG_1.CR2", "{J}=shoot\\IMG_1.JPG"};
  const struct {
    const char* what;
    const char16_t* newName;
    std::vector<std::string> extra;  // more files in the shoot, not buddies
    DWORD result;
    Strings disk;
    Strings protocol;
    Strings calls;
    Strings catalogue;
  } cases[] = {
      {"a new base name",
       u"Trip_1.CR2",
       {},
       10001,
       {"Trip_1.CR2", "Trip_1.JPG", "Trip_1.xmp"},
       {"12:{J}:IMG_1.JPG>Trip_1.JPG:", "12:0:IMG_1.xmp>Trip_1.xmp:", "1:{R}:IMG_1.CR2>Trip_1.CR2:"},
       {},
       {"{R}=shoot\\Trip_1.CR2", "{J}=shoot\\Trip_1.JPG"}},
      {"a sidecar another file still uses is copied",
       u"Trip_1.CR2",
       {"IMG_1.TIF"},
       10001,
       {"IMG_1.TIF", "IMG_1.xmp", "Trip_1.CR2", "Trip_1.JPG", "Trip_1.xmp"},
       {"12:{J}:IMG_1.JPG>Trip_1.JPG:", "11:0:IMG_1.xmp>Trip_1.xmp:", "1:{R}:IMG_1.CR2>Trip_1.CR2:"},
       {},
       {"{R}=shoot\\Trip_1.CR2", "{J}=shoot\\Trip_1.JPG"}},
      {"only the extension", u"IMG_1.cr3", {}, 10001, {"IMG_1.JPG", "IMG_1.cr3", "IMG_1.xmp"},
       {"1:{R}:IMG_1.CR2>IMG_1.cr3:"}, {}, {"{R}=shoot\\IMG_1.cr3", "{J}=shoot\\IMG_1.JPG"}},
      {"only the case of the name", u"img_1.CR2", {}, 10001, {"IMG_1.JPG", "IMG_1.xmp", "img_1.CR2"},
       {"1:{R}:IMG_1.CR2>img_1.CR2:"}, {}, {"{R}=shoot\\img_1.CR2", "{J}=shoot\\IMG_1.JPG"}},
      {"the new name is taken", u"Other.CR2", {"Other.CR2"}, 16004,
       {"IMG_1.CR2", "IMG_1.JPG", "IMG_1.xmp", "Other.CR2"}, {}, {"ReportError 6 {R} Other.CR2 0 -"}, unchanged},
      {"a name that leaves the folder", u"..\\Trip_1.CR2", {}, 16010, {"IMG_1.CR2", "IMG_1.JPG", "IMG_1.xmp"}, {},
       {"ReportError 5 {R} Trip_1.CR2 0 -"}, unchanged},
      {"a buddy's new name is taken", u"Trip_1.CR2", {"Trip_1.JPG"}, 16013,
       {"IMG_1.CR2", "IMG_1.JPG", "IMG_1.xmp", "Trip_1.JPG"}, {}, {"ReportError 6 0 IMG_1.JPG 0 Trip_1.JPG"},
       unchanged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FileOpDatabase db;
    FileOpShoot shoot(db);
    for (const std::string& name : c.extra) db.AddFile(0, "shoot/" + name);
    RecordingUI ui(&db.Engine());
    FileOpTestsProtocol protocol;
    EXPECT_EQ(db.Engine().FileOpRenameFile(shoot.raw, c.newName, &ui, 0, 0, &protocol), c.result) << db.LogText();
    EXPECT_EQ(db.Disk("shoot"), c.disk);
    EXPECT_EQ(ProtocolText(protocol), FileOpTestIds(c.protocol, shoot));
    EXPECT_EQ(ui.calls, FileOpTestIds(c.calls, shoot));
    EXPECT_EQ(db.CatalogueAsStored(), FileOpTestIds(c.catalogue, shoot));
  }
}

TEST(FileOps, DeleteAsksOnceTakesBuddiesAndLeavesTheFilesInTheTrash) {
  if (!testsupport::InFreshProcess()) return;
  struct Case {
    const char* what;
    bool two;           // the JPEG is given too
    UINT word;          // the answer word before the operation
    bool readOnly;      // the RAW file is read-only
    std::vector<RecordingUI::Answer> answers;
    DWORD result;
    Strings calls;      // R = raw id, J = jpeg id
    Strings disk;
    Strings trashed;
  } const cases[] = {
      {"one file", false, 0, false, {}, 10001, {"ConfirmDeleteFile R"}, {}, {"IMG_1.CR2", "IMG_1.JPG", "IMG_1.xmp"}},
      {"two files", true, 0, false, {}, 10001, {"ConfirmDeleteFiles 2", "BatchBegin 7", "BatchEnd"}, {},
       {"IMG_1.CR2", "IMG_1.JPG", "IMG_1.xmp"}},
      {"the answer no", false, 0, false, {{true, 0x2, false}}, 10010, {"ConfirmDeleteFile R"},
       {"IMG_1.CR2", "IMG_1.JPG", "IMG_1.xmp"}, {}},
      {"a refusal", false, 0, false, {{false, 0x1, false}}, 10010, {"ConfirmDeleteFile R"},
       {"IMG_1.CR2", "IMG_1.JPG", "IMG_1.xmp"}, {}},
      {"an answer for all", false, 0x2001, false, {}, 10001, {}, {}, {"IMG_1.CR2", "IMG_1.JPG", "IMG_1.xmp"}},
      {"no for all", false, 0x2002, false, {}, 10010, {}, {"IMG_1.CR2", "IMG_1.JPG", "IMG_1.xmp"}, {}},
      {"a read-only file", false, 0, true, {}, 10001, {"ConfirmDeleteFile R", "ConfirmDeleteProtectedFile R 8192"}, {},
       {"IMG_1.CR2", "IMG_1.JPG", "IMG_1.xmp"}},
      {"a read-only file kept", false, 0, true, {{}, {true, 0x2, false}}, 10001,
       {"ConfirmDeleteFile R", "ConfirmDeleteProtectedFile R 8192"}, {"IMG_1.CR2", "IMG_1.JPG", "IMG_1.xmp"}, {}},
      {"a read-only file cancelled", false, 0, true, {{}, {false, 0x2, true}}, 10010,
       {"ConfirmDeleteFile R", "ConfirmDeleteProtectedFile R 8192"}, {"IMG_1.CR2", "IMG_1.JPG", "IMG_1.xmp"}, {}},
      {"a read-only file under an answer for all", false, 0x2001, true, {}, 10001, {}, {},
       {"IMG_1.CR2", "IMG_1.JPG", "IMG_1.xmp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileOpDatabase db;
    FileOpShoot shoot(db);
    if (c.readOnly) {
      ASSERT_EQ(::chmod(db.Folder().Posix("shoot/IMG_1.CR2").c_str(), 0444), 0);
    }
    const Strings before = db.Catalogue();
    RecordingUI ui(&db.Engine());
    ui.Flags() = c.word;
    ui.answers.assign(c.answers.begin(), c.answers.end());
    FileOpTestsProtocol protocol;
    std::vector<UINT> files{shoot.raw};
    if (c.two) files.push_back(shoot.jpeg);
    EXPECT_EQ(db.Engine().FileOpDeleteFile(files, &ui, 0, 0, &protocol), c.result);
    Strings calls;
    for (std::string line : c.calls) {
      if (const size_t at = line.find(" R"); at != std::string::npos) line.replace(at + 1, 1, FileOpTestId(shoot.raw));
      calls.push_back(line);
    }
    EXPECT_EQ(ui.calls, calls);
    EXPECT_EQ(db.Disk("shoot"), c.disk);
    Strings trashed;
    for (const std::string& name : c.trashed) trashed.push_back("shoot/" + name);
    EXPECT_EQ(db.Trashed(), trashed);
    const bool deleted = !c.trashed.empty();
    EXPECT_EQ(db.CatalogueAsStored(), deleted ? Strings{} : before);
    std::vector<UINT> oids;
    protocol.GetOids(oids, 0x1);
    EXPECT_EQ(oids, deleted ? (std::vector<UINT>{shoot.raw, shoot.jpeg}) : std::vector<UINT>{});
    if (deleted && !c.two) {
      EXPECT_EQ(ProtocolText(protocol), (Strings{"10:" + FileOpTestId(shoot.jpeg) + ":IMG_1.JPG>-:",
                                                 "2:" + FileOpTestId(shoot.raw) + ":->-:", "10:0:IMG_1.xmp>-:"}));
    }
  }
}

TEST(FileOps, DeleteKeepsASidecarAnotherFileUsesAndCommitsAfterThe12thAndThe23rdFile) {
  if (!testsupport::InFreshProcess()) return;
  FileOpDatabase db;
  const UINT folder = db.AddFolder("many");
  std::vector<UINT> files;
  for (int i = 1; i <= 25; ++i) files.push_back(db.AddFile(folder, "many/f" + std::to_string(i) + ".CR2"));
  db.AddFile(0, "many/f1.xmp", "<x/>");
  db.AddFile(0, "many/f1.TIF");
  // A second connection sees what is committed while the delete runs.
  CRKSQLite other;
  ASSERT_EQ(other.Open(db.Path().GetString(), 1, true, true, true, 5), 0);
  auto committedFiles = [&] {
    CRKSQLite::CStatement statement(&other);
    EXPECT_EQ(statement.Prepare(u"SELECT count(*) FROM b4trkc3"), 0);
    const int count = statement.Execute(true) == 100 ? statement.GetInt(0) : -1;
    statement.Finalize();
    return count;
  };
  const int start = committedFiles();
  RecordingUI ui(&db.Engine());
  std::vector<int> seen;
  ui.onProgress = [&](int, const VXEvent* event) {
    if (event) seen.push_back(start - committedFiles());
  };
  FileOpTestsProtocol protocol;
  EXPECT_EQ(db.Engine().FileOpDeleteFile(files, &ui, 0, 0, &protocol), 10001u);
  // Reported after each file, before its turn to commit.
  std::vector<int> expected;
  for (int i = 1; i <= 25; ++i) expected.push_back(i <= 12 ? 0 : i <= 23 ? 12 : 23);
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(start - committedFiles(), 25);
  other.Close();
  EXPECT_EQ(ui.calls, (Strings{"ConfirmDeleteFiles 25", "BatchBegin 7", "BatchEnd"}));
  EXPECT_EQ(ui.progress.back(), 100);
  EXPECT_EQ(db.Disk("many"), (Strings{"f1.TIF", "f1.xmp"}));
  EXPECT_EQ(db.Trashed().size(), 25u);
  std::vector<UINT> oids;
  protocol.GetOids(oids, 0x1);
  EXPECT_EQ(oids, files);
  EXPECT_EQ(db.CatalogueAsStored(), Strings{});
}

TEST(FileOps, TheReplaceAnswersDecideOverAnExistingTarget) {
  if (!testsupport::InFreshProcess()) return;
  struct Case {
    const char* what;
    bool copy;
    UINT word;
    bool olderSource;  // the source's last write is older than the target's
    Strings target;    // the target folder afterwards
    std::string content;  // of "IMG_1.CR2" there
    bool trashed;
  } const cases[] = {
      {"pass over", true, 0x10, false, {"IMG_1.CR2"}, "old", false},
      {"replace", true, 0x20, false, {"IMG_1.CR2", "IMG_1.JPG", "IMG_1.xmp"}, "new", true},
      {"by time: a newer source is passed over", true, 0x40, false, {"IMG_1.CR2"}, "old", false},
      {"by time: an older source replaces", true, 0x40, true, {"IMG_1.CR2", "IMG_1.JPG", "IMG_1.xmp"}, "new", true},
      {"a unique name", true, 0x80, false, {"IMG_1-1.CR2", "IMG_1-1.JPG", "IMG_1-1.xmp", "IMG_1.CR2"}, "old", false},
      {"move: pass over", false, 0x10, false, {"IMG_1.CR2"}, "old", false},
      {"move: replace", false, 0x20, false, {"IMG_1.CR2", "IMG_1.JPG", "IMG_1.xmp"}, "new", true},
      {"move: a unique name", false, 0x80, false, {"IMG_1-1.CR2", "IMG_1-1.JPG", "IMG_1-1.xmp", "IMG_1.CR2"}, "old",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileOpDatabase db;
    FileOpShoot shoot(db);
    db.Folder().Write("shoot/IMG_1.CR2", "new");
    const UINT target = db.AddFolder("target");
    const UINT existing = db.AddFile(target, "target/IMG_1.CR2", "old");
    struct timespec older[2] = {{1000000000, 0}, {1000000000, 0}}, newer[2] = {{1600000000, 0}, {1600000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, db.Folder().Posix("shoot/IMG_1.CR2").c_str(), c.olderSource ? older : newer, 0), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, db.Folder().Posix("target/IMG_1.CR2").c_str(), c.olderSource ? newer : older, 0),
              0);
    RecordingUI ui(&db.Engine());
    ui.answers = {{true, c.word, false}};
    FileOpTestsProtocol protocol;
    const CString folder = db.Win("target");
    const std::vector<UINT> files{shoot.raw};
    EXPECT_EQ(c.copy ? db.Engine().FileOpCopyFiles(files, folder, &ui, 0, 0, nullptr, &protocol)
                     : db.Engine().FileOpMoveFiles(files, folder, &ui, 0, 0, nullptr, &protocol),
              10001u)
        << db.LogText();
    EXPECT_EQ(ui.calls, Strings{"ConfirmReplaceFile " + FileOpTestId(shoot.raw) + " " + FileOpTestId(existing) +
                                " IMG_1.CR2 0"});
    EXPECT_EQ(db.Disk("target"), c.target);
    EXPECT_EQ(db.Folder().Read("target/IMG_1.CR2"), c.content);
    EXPECT_EQ(db.Trashed(), c.trashed ? Strings{"target/IMG_1.CR2"} : Strings{});
    const bool handled = c.target.size() > 1;
    // The source stays unless it was moved.
    EXPECT_EQ(db.Folder().Exists("shoot/IMG_1.CR2"), c.copy || !handled);
    std::vector<UINT> oids;
    protocol.GetOids(oids, 0x1);
    EXPECT_EQ(oids, handled ? (std::vector<UINT>{shoot.raw, shoot.jpeg}) : std::vector<UINT>{});
    // The catalogue holds what the disk holds: one record per catalogued file at the target.
    const Strings stored = db.CatalogueAsStored();
    int inTarget = 0;
    for (const std::string& line : stored)
      if (line.find("target\\") != std::string::npos) ++inTarget;
    EXPECT_EQ(inTarget, !handled ? 1 : c.word == 0x80 ? 3 : 2);
  }
}

TEST(FileOps, CopiesIntoTheirOwnFolderGetANewNameAndMovesThereDoNothing) {
  if (!testsupport::InFreshProcess()) return;
  FileOpDatabase db;
  FileOpShoot shoot(db);
  RecordingUI ui(&db.Engine());
  FileOpTestsProtocol protocol;
  const CString shootFolder = db.Win("shoot");
  EXPECT_EQ(db.Engine().FileOpCopyFiles({shoot.raw}, shootFolder, &ui, 0, 0x1200, nullptr, &protocol), 10001u);
  EXPECT_EQ(db.Disk("shoot"), (Strings{"IMG_1-1.CR2", "IMG_1-1.JPG", "IMG_1-1.xmp", "IMG_1.CR2", "IMG_1.JPG",
                                       "IMG_1.xmp"}));
  std::vector<UINT> copies;
  protocol.GetOids(copies, 0x2);
  EXPECT_EQ(copies.size(), 2u) << "the copies of the RAW file and its JPEG";
  EXPECT_TRUE(ui.calls.empty());

  // A buddy of another buddy name would not match the copy's name: refused.
  db.AddFile(shoot.folder, "shoot/IMG_1_edit.JPG");
  RecordingUI refusing(&db.Engine());
  EXPECT_EQ(db.Engine().FileOpCopyFiles({shoot.raw}, shootFolder, &refusing, 0, 0x1200, nullptr, nullptr), 10001u);
  EXPECT_EQ(refusing.calls, Strings{"ReportError 3 " + FileOpTestId(shoot.raw) + " IMG_1.CR2 0 -"});
  EXPECT_FALSE(db.Folder().Exists("shoot/IMG_1-2.CR2"));

  // A new name may not lead out of the target folder.
  RecordingUI named(&db.Engine());
  EXPECT_EQ(db.Engine().FileOpCopyFiles({shoot.raw}, db.Win("shoot\\sub"), &named, 0, 0, u"..\\..\\x.CR2", nullptr),
            10000u);
  EXPECT_EQ(named.calls, Strings{"ReportError 2 " + FileOpTestId(shoot.raw) + " - 0 x.CR2"});
  EXPECT_FALSE(db.Folder().Exists("x.CR2"));

  FileOpTestsProtocol none;
  EXPECT_EQ(db.Engine().FileOpMoveFiles({shoot.raw}, shootFolder, &ui, 0, 0, nullptr, &none), 10001u);
  EXPECT_TRUE(none.Entries().empty());
  EXPECT_TRUE(db.Folder().Exists("shoot/IMG_1.CR2"));
  EXPECT_EQ(db.CatalogueAsStored().size(), 5u);
}

TEST(FileOps, ARawAndItsJpegSharingASidecarMoveItOnceAfterBoth) {
  if (!testsupport::InFreshProcess()) return;
  FileOpDatabase db;
  FileOpShoot shoot(db);
  const UINT target = db.AddFolder("target");
  RecordingUI ui(&db.Engine());
  FileOpTestsProtocol protocol;
  EXPECT_EQ(db.Engine().FileOpMoveFiles({shoot.raw, shoot.jpeg}, db.Win("target"), &ui, 0, 0, nullptr, &protocol),
            10001u);
  EXPECT_TRUE(db.Disk("shoot").empty());
  EXPECT_EQ(db.Disk("target"), (Strings{"IMG_1.CR2", "IMG_1.JPG", "IMG_1.xmp"}));
  const std::string from = FileOpTestId(shoot.folder);
  EXPECT_EQ(ProtocolText(protocol),
            (Strings{"3:" + FileOpTestId(shoot.raw) + ":IMG_1.CR2>IMG_1.CR2:" + from,
                     "3:" + FileOpTestId(shoot.jpeg) + ":IMG_1.JPG>IMG_1.JPG:" + from, "13:0:IMG_1.xmp>IMG_1.xmp:"}));
  EXPECT_EQ(ui.calls, (Strings{"BatchBegin 5", "BatchEnd"}));
  EXPECT_EQ(ui.progress, (std::vector<int>{0, 50}));
  EXPECT_EQ(db.CatalogueAsStored(), (Strings{FileOpTestId(shoot.raw) + "=target\\IMG_1.CR2",
                                             FileOpTestId(shoot.jpeg) + "=target\\IMG_1.JPG"}));
  // Both folders' relations are computed again.
  EXPECT_TRUE(db.Engine().UpdateQueue().Pending(shoot.folder, CRKEngineUpdateQueue::eRelMan));
  EXPECT_TRUE(db.Engine().UpdateQueue().Pending(target, CRKEngineUpdateQueue::eRelMan));
}

// Three RAW files with JPEG buddies moved in one operation: each file moved
// in the catalogue raises, in its turn, its folders' changes and its move
// (a RAW file, the one given, its move once more as the operation's own) and
// writes one history entry titled with the path the catalogue had for it. A
// file whose step fails raises and writes nothing, and the files after it
// go on; a buddy's title is its catalogue path, also where the disk names it
// in another case.
TEST(FileOps, AMoveRaisesEachFilesEventsAndHistoryInTurn) {
  if (!testsupport::InFreshProcess()) return;
  enum Fault { eNone, eRawRefused, eJpegRefused, eJpegOtherCase };
  const struct {
    const char* what;
    Fault fault;
  } cases[] = {
      {"every file arrives", eNone},
      {"the second RAW file's row refused", eRawRefused},
      {"the second JPEG's row refused", eJpegRefused},
      {"the second JPEG named in another case on disk", eJpegOtherCase},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FileOpDatabase db;
    db.AddRawBuddyRule();
    const UINT shoot = db.AddFolder("shoot");
    const UINT target = db.AddFolder("target");
    std::vector<UINT> raws, jpegs;
    for (int i = 1; i <= 3; ++i) {
      raws.push_back(db.AddFile(shoot, "shoot/IMG_" + std::to_string(i) + ".CR2"));
      jpegs.push_back(db.AddFile(shoot, "shoot/IMG_" + std::to_string(i) + ".JPG"));
    }
    if (c.fault == eJpegOtherCase)
      std::filesystem::rename(db.Folder().Posix("shoot/IMG_2.JPG"), db.Folder().Posix("shoot/IMG_2.jpg"));
    const UINT refused = c.fault == eRawRefused ? raws[1] : c.fault == eJpegRefused ? jpegs[1] : 0;
    if (refused != 0) {
      const std::u16string when = u" WHEN NEW.oid=" + plat::FromUtf8(std::to_string(refused));
      ASSERT_EQ(db.Engine().DB().Execute(CString((u"CREATE TRIGGER fileop_refuse_insert BEFORE INSERT ON b4trkc3" +
                                                  when + u" BEGIN SELECT RAISE(ABORT, 'refused'); END; " +
                                                  u"CREATE TRIGGER fileop_refuse_update BEFORE UPDATE ON b4trkc3" +
                                                  when + u" BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                                                     .c_str())),
                0);
    }
    catalogtest::RecordingQueue queue;
    db.Engine().SetEventQueue(&queue);
    RecordingUI ui(&db.Engine());
    db.Engine().FileOpMoveFiles(raws, db.Win("target"), &ui, 0, 0, nullptr, nullptr);
    db.Engine().SetEventQueue(nullptr);

    // The files in the order they move; a failed RAW file takes no buddy along.
    std::vector<UINT> moved;
    for (size_t i = 0; i < raws.size(); ++i) {
      if (raws[i] == refused) continue;
      moved.push_back(raws[i]);
      if (jpegs[i] != refused) moved.push_back(jpegs[i]);
    }
    std::vector<catalogtest::SeenEvent> expected;
    for (UINT file : moved) {
      expected.push_back({10000, 101, shoot, 8});
      expected.push_back({10000, 101, target, 8});
      expected.push_back({10000, 203, file, target});
      if (std::find(raws.begin(), raws.end(), file) != raws.end()) expected.push_back({10000, 203, file, target});
    }
    // A folder's new time (101 with 128) follows the clock, not the moves.
    std::vector<catalogtest::SeenEvent> seen;
    for (const catalogtest::SeenEvent& e : queue.Seen())
      if (e.group == 10000 && ((e.code == 101 && e.data2 == 8) || e.code == 203)) seen.push_back(e);
    EXPECT_EQ(seen, expected);

    db.Engine().FileHistory()->Flush(false);
    for (size_t i = 0; i < raws.size(); ++i)
      for (const auto& [file, name] : {std::pair{raws[i], ".CR2"}, std::pair{jpegs[i], ".JPG"}}) {
        std::vector<CRKFileHistoryEvent> events;
        ASSERT_TRUE(db.Engine().FileHistory()->GetHistory(file, events, false, nullptr));
        Strings moves;
        for (const CRKFileHistoryEvent& event : events)
          if (event.Data().type == CRKFileHistoryEvent::eMoved)
            moves.push_back(std::to_string(event.Data().oid2) + " " + fileoptest::U8(event.Data().title));
        const bool went = std::find(moved.begin(), moved.end(), file) != moved.end();
        const std::string title = fileoptest::U8(db.Win("shoot\\IMG_" + std::to_string(i + 1) + name));
        EXPECT_EQ(moves, went ? Strings{std::to_string(file) + " " + title} : Strings{}) << file;
      }
    if (refused != 0)
      ASSERT_EQ(db.Engine().DB().Execute(u"DROP TRIGGER fileop_refuse_insert; DROP TRIGGER fileop_refuse_update;"), 0);
    EXPECT_EQ(db.Disk("target").size(), moved.size());
    const Strings catalogue = db.CatalogueAsStored();
    for (UINT file : moved)
      EXPECT_EQ(std::count_if(
                    catalogue.begin(), catalogue.end(),
                    [&](const std::string& line) { return line.rfind(std::to_string(file) + "=target\\", 0) == 0; }),
                1)
          << file;
  }
}

// A rule whose version pattern names one file: the JPEG (or the given
// extension) of the RAW file's base name. Its definition, as stored.
SRelationDef FileOpTestsNamedBuddyRule(FileOpDatabase& db, const char16_t* extension) {
  SRelationDef def;
  def.Type = eRelationBuddy;
  def.MapType = 10;
  def.Name = u"RAW and one buddy";
  def.MasterPattern = u"\\.cr2$";
  def.VersionPattern = CString(u"^{name}\\.") + extension + u"$";
  def.SearchScope = SRelationDef::eScopeOwnFolder;
  def.Depth = 1;
  def.Flags = SRelationDef::eFlagEnabled;
  EXPECT_TRUE(db.Engine().RelationManager().AddDef(def));
  return def;
}

// The folders whose relations are queued, by their names, in the order of their rows.
Strings FileOpTestsQueuedFolders(FileOpDatabase& db, const std::map<UINT, std::string>& names) {
  Strings out;
  CRKSQLite::CStatement statement(&db.Engine().DB());
  EXPECT_EQ(statement.Prepare(u"SELECT oid FROM updqueue WHERE type = 2 ORDER BY rowid"), 0);
  for (int step = statement.Step(); step == 100; step = statement.Step()) {
    const auto name = names.find(static_cast<UINT>(statement.GetInt(0)));
    out.push_back(name != names.end() ? name->second : "?");
  }
  return out;
}

// Moves out of two folders with a rule that names each buddy: each file's
// buddy goes along and no other file of a similar name does; each folder
// left is queued for its relations once, after its last file (also when a
// file of it failed), so the rows stand as a queueing per file leaves them.
TEST(FileOps, MovesOutOfTwoFoldersTakeTheNamedBuddiesAndQueueEachFolderLeftOnce) {
  if (!testsupport::InFreshProcess()) return;
  const struct {
    const char* what;
    Strings moved;     // "folder/base" of the RAW files of the operation, in order
    const char* gone;  // a RAW file gone from the disk before it
    bool queueing;     // option 70 at 1
    Strings target, one, two;
    Strings queued;
  } cases[] = {
      {"one folder",
       {"one/A", "one/B"},
       nullptr,
       true,
       {"A.CR2", "A.JPG", "B.CR2", "B.JPG"},
       {"A.JPG.old", "AB.JPG", "A_1.JPG"},
       {"C.CR2", "C.JPG"},
       {"target", "one"}},
      {"two folders in turn",
       {"one/A", "two/C", "one/B"},
       nullptr,
       true,
       {"A.CR2", "A.JPG", "B.CR2", "B.JPG", "C.CR2", "C.JPG"},
       {"A.JPG.old", "AB.JPG", "A_1.JPG"},
       {},
       {"target", "two", "one"}},
      {"a file gone midway",
       {"one/A", "two/C", "one/B"},
       "two/C.CR2",
       true,
       {"A.CR2", "A.JPG", "B.CR2", "B.JPG"},
       {"A.JPG.old", "AB.JPG", "A_1.JPG"},
       {"C.JPG"},
       {"target", "two", "one"}},
      {"relations not computed again",
       {"one/A", "two/C"},
       nullptr,
       false,
       {"A.CR2", "A.JPG", "C.CR2", "C.JPG"},
       {"A.JPG.old", "AB.JPG", "A_1.JPG", "B.CR2", "B.JPG"},
       {},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FileOpDatabase db;
    FileOpTestsNamedBuddyRule(db, u"jpg");
    std::map<std::string, UINT> folders{
        {"one", db.AddFolder("one")}, {"two", db.AddFolder("two")}, {"target", db.AddFolder("target")}};
    std::map<std::string, UINT> raws;
    for (const std::string& base : {"one/A", "one/B", "two/C"}) {
      const UINT folder = folders[base.substr(0, 3)];
      raws[base] = db.AddFile(folder, base + ".CR2");
      db.AddFile(folder, base + ".JPG");
    }
    for (const char* other : {"one/AB.JPG", "one/A_1.JPG"}) db.AddFile(folders["one"], other);
    db.AddFile(0, "one/A.JPG.old");
    if (c.gone) std::filesystem::remove(db.Folder().Posix(c.gone));
    db.SetOption(70, c.queueing ? 1 : 0);
    std::vector<UINT> files;
    for (const std::string& base : c.moved) files.push_back(raws[base]);
    RecordingUI ui(&db.Engine());
    db.Engine().FileOpMoveFiles(files, db.Win("target"), &ui, 0, 0, nullptr, nullptr);
    EXPECT_EQ(db.Disk("target"), c.target);
    EXPECT_EQ(db.Disk("one"), c.one);
    EXPECT_EQ(db.Disk("two"), c.two);
    std::map<UINT, std::string> names;
    for (const auto& [name, id] : folders) names[id] = name;
    EXPECT_EQ(FileOpTestsQueuedFolders(db, names), c.queued);
  }
}

// A rule changed between two moves: the second takes the buddies the new rule names.
TEST(FileOps, AMoveAfterABuddyRuleChangedTakesTheNewRulesBuddies) {
  if (!testsupport::InFreshProcess()) return;
  FileOpDatabase db;
  SRelationDef def = FileOpTestsNamedBuddyRule(db, u"jpg");
  const UINT shoot = db.AddFolder("shoot");
  db.AddFolder("target");
  std::vector<UINT> raws;
  for (const std::string base : {"A", "B"}) {
    raws.push_back(db.AddFile(shoot, "shoot/" + base + ".CR2"));
    for (const char* extension : {".JPG", ".TIF"}) db.AddFile(shoot, "shoot/" + base + extension);
  }
  RecordingUI ui(&db.Engine());
  EXPECT_EQ(db.Engine().FileOpMoveFiles({raws[0]}, db.Win("target"), &ui, 0, 0, nullptr, nullptr), 10001u);
  def.VersionPattern = u"^{name}\\.tif$";
  ASSERT_TRUE(db.Engine().RelationManager().UpdateDef(def));
  EXPECT_EQ(db.Engine().FileOpMoveFiles({raws[1]}, db.Win("target"), &ui, 0, 0, nullptr, nullptr), 10001u);
  EXPECT_EQ(db.Disk("target"), (Strings{"A.CR2", "A.JPG", "B.CR2", "B.TIF"}));
  EXPECT_EQ(db.Disk("shoot"), (Strings{"A.TIF", "B.JPG"}));
}

TEST(FileOps, AnAnswerForAllHoldsForTheBatchAndAnAbortStopsIt) {
  if (!testsupport::InFreshProcess()) return;
  FileOpDatabase db;
  const UINT folder = db.AddFolder("shoot");
  std::vector<UINT> files;
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) files.push_back(db.AddFile(folder, std::string("shoot/") + name, "new"));
  const UINT target = db.AddFolder("target");
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) db.AddFile(target, std::string("target/") + name, "old");
  RecordingUI ui(&db.Engine());
  // Replace, for all: asked once, with more files to follow.
  ui.answers = {{true, 0x2020, false}};
  // The third file's turn is cancelled in the progress window.
  ui.onProgress = [&](int percent, const VXEvent* event) {
    if (event && percent >= 66) ui.Cancel();
  };
  FileOpTestsProtocol protocol;
  EXPECT_EQ(db.Engine().FileOpCopyFiles(files, db.Win("target"), &ui, 0, 0, nullptr, &protocol), 10010u);
  EXPECT_EQ(ui.calls, (Strings{"BatchBegin 3", "ConfirmReplaceFile " + FileOpTestId(files[0]) + " " +
                                                   FileOpTestId(files[0] + 3) + " a.jpg 8192",
                               "BatchEnd"}));
  EXPECT_EQ(ui.progress, (std::vector<int>{0, 33, 66}));
  EXPECT_EQ(db.Folder().Read("target/a.jpg"), "new");
  EXPECT_EQ(db.Folder().Read("target/b.jpg"), "new");
  EXPECT_EQ(db.Folder().Read("target/c.jpg"), "old");
  EXPECT_EQ(db.Trashed(), (Strings{"target/a.jpg", "target/b.jpg"}));
  std::vector<UINT> oids;
  protocol.GetOids(oids, 0x1);
  EXPECT_EQ(oids, (std::vector<UINT>{files[0], files[1]}));
  // What was done before the abort stays: the replaced records gave way to the copies.
  EXPECT_EQ(db.CatalogueAsStored().size(), 6u);
}

TEST(FileOps, ABuddyInASubfolderTakesItsFolderIntoTheCatalogueAtTheTarget) {
  if (!testsupport::InFreshProcess()) return;
  FileOpDatabase db;
  db.AddRawBuddyRule(SRelationDef::eScopeOwnFolder | SRelationDef::eScopeSubfolders);
  const UINT shoot = db.AddFolder("shoot");
  const UINT raw = db.AddFile(shoot, "shoot/IMG_1.CR2");
  const UINT jpegs = db.AddFolder("shoot/jpg", shoot);
  const UINT jpeg = db.AddFile(jpegs, "shoot/jpg/IMG_1.JPG");
  db.AddFolder("target");
  RecordingUI ui(&db.Engine());
  FileOpTestsProtocol protocol;
  EXPECT_EQ(db.Engine().FileOpCopyFiles({raw}, db.Win("target"), &ui, 0, 0x1200, nullptr, &protocol), 10001u);
  EXPECT_EQ(db.Disk("target"), (Strings{"IMG_1.CR2", "jpg"}));
  EXPECT_EQ(db.Disk("target/jpg"), Strings{"IMG_1.JPG"});
  const UINT added = db.Engine().GetFolderOid(db.Win("target\\jpg\\"), nullptr, 0);
  EXPECT_NE(added, 0u);
  ASSERT_EQ(protocol.Entries().size(), 3u) << testing::PrintToString(ProtocolText(protocol));
  EXPECT_EQ(ProtocolText(protocol)[0], "9:" + FileOpTestId(added) + ":jpg\\>-:");
  EXPECT_EQ(protocol.Entries()[1].kind, CRKEngine5::eFileOpEntryBuddyCopied);
  EXPECT_EQ(protocol.Entries()[1].id, jpeg);
  EXPECT_EQ(protocol.Entries()[2].kind, CRKEngine5::eFileOpEntryFileCopied);
  std::vector<UINT> copies;
  protocol.GetOids(copies, 0x2);
  ASSERT_EQ(copies.size(), 2u);
  const Strings stored = db.CatalogueAsStored();
  EXPECT_EQ(stored.size(), 4u);
  EXPECT_NE(std::find(stored.begin(), stored.end(), FileOpTestId(copies[1]) + "=target\\jpg\\IMG_1.JPG"),
            stored.end())
      << testing::PrintToString(stored);
}

TEST(FileOps, ACatalogueStepFailingUndoesTheDiskStep) {
  if (!testsupport::InFreshProcess()) return;
  enum Op { eRename, eMove, eCopy };
  for (Op op : {eRename, eMove, eCopy}) {
    SCOPED_TRACE(op);
    FileOpDatabase db;
    const UINT folder = db.AddFolder("shoot");
    const UINT file = db.AddFile(folder, "shoot/a.jpg", "a");
    db.AddFolder("target");
    const Strings before = db.Catalogue();
    // Every change of a file record is refused from here on.
    ASSERT_EQ(db.Engine().DB().Execute(u"CREATE TRIGGER fileop_refuse_insert BEFORE INSERT ON b4trkc3 BEGIN SELECT "
                                       u"RAISE(ABORT, 'refused'); END; CREATE TRIGGER fileop_refuse_update BEFORE "
                                       u"UPDATE ON b4trkc3 BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
              0);
    RecordingUI ui(&db.Engine());
    FileOpTestsProtocol protocol;
    DWORD result = 0;
    if (op == eRename) result = db.Engine().FileOpRenameFile(file, u"b.jpg", &ui, 0, 0, &protocol);
    if (op == eMove) result = db.Engine().FileOpMoveFiles({file}, db.Win("target"), &ui, 0, 0, nullptr, &protocol);
    if (op == eCopy) result = db.Engine().FileOpCopyFiles({file}, db.Win("target"), &ui, 0, 0, nullptr, &protocol);
    EXPECT_NE(result, 10001u);
    EXPECT_EQ(db.Disk("shoot"), Strings{"a.jpg"});
    EXPECT_TRUE(db.Disk("target").empty());
    EXPECT_TRUE(protocol.Entries().empty());
    EXPECT_TRUE(db.Trashed().empty());
    ASSERT_EQ(db.Engine().DB().Execute(u"DROP TRIGGER fileop_refuse_insert; DROP TRIGGER fileop_refuse_update;"), 0);
    EXPECT_EQ(db.CatalogueAsStored(), before);
  }
}

// Six RAW files IMG_1.CR2 ... IMG_6.CR2 in "shoot", each with its JPEG
// buddy, all catalogued; an empty catalogued "target".
struct FileOpSixPairs {
  explicit FileOpSixPairs(FileOpDatabase& db) {
    db.AddRawBuddyRule();
    shoot = db.AddFolder("shoot");
    db.AddFolder("target");
    for (int i = 1; i <= 6; ++i) {
      raws.push_back(db.AddFile(shoot, "shoot/IMG_" + std::to_string(i) + ".CR2"));
      jpegs.push_back(db.AddFile(shoot, "shoot/IMG_" + std::to_string(i) + ".JPG"));
    }
  }
  UINT shoot = 0;
  std::vector<UINT> raws, jpegs;
};

// Six RAW files with their JPEG buddies moved in one operation, whose later
// files have their renames made while the catalogue records the ones
// before: a catalogue step refused for the third RAW file and for the fifth
// JPEG, and the fourth RAW file gone from disk, end as one file after
// another would have ended them.
TEST(FileOps, AMoveOfManyFilesWithFailingStepsEndsAsOneFileAfterAnother) {
  if (!testsupport::InFreshProcess()) return;
  FileOpDatabase db;
  const FileOpSixPairs pairs(db);
  const std::vector<UINT>& raws = pairs.raws;
  const std::vector<UINT>& jpegs = pairs.jpegs;
  ASSERT_TRUE(std::filesystem::remove(db.Folder().Posix("shoot/IMG_4.CR2")));
  CString refuse;
  refuse.Format(u"CREATE TRIGGER fileop_refuse BEFORE UPDATE ON b4trkc3 WHEN NEW.oid IN (%u, %u) BEGIN SELECT "
                u"RAISE(ABORT, 'refused'); END;",
                raws[2], jpegs[4]);
  ASSERT_EQ(db.Engine().DB().Execute(refuse.GetString()), 0);
  RecordingUI ui(&db.Engine());
  FileOpTestsProtocol protocol;
  db.Engine().FileOpMoveFiles(raws, db.Win("target"), &ui, 0, 0, nullptr, &protocol);
  EXPECT_EQ(db.Disk("shoot"), (Strings{"IMG_3.CR2", "IMG_3.JPG", "IMG_4.JPG", "IMG_5.JPG"}));
  EXPECT_EQ(db.Disk("target"), (Strings{"IMG_1.CR2", "IMG_1.JPG", "IMG_2.CR2", "IMG_2.JPG", "IMG_5.CR2", "IMG_6.CR2",
                                        "IMG_6.JPG"}));
  EXPECT_EQ(ui.calls, (Strings{"BatchBegin 5", "ReportError 4 " + FileOpTestId(raws[3]) + " - 0 IMG_4.CR2", "BatchEnd"}));
  EXPECT_EQ(ui.progress, (std::vector<int>{0, 16, 33, 50, 66, 83}));
  std::vector<UINT> moved;
  protocol.GetOids(moved, 0x1);
  std::sort(moved.begin(), moved.end());
  EXPECT_EQ(moved, (std::vector<UINT>{raws[0], jpegs[0], raws[1], jpegs[1], raws[4], raws[5], jpegs[5]}));
  ASSERT_EQ(db.Engine().DB().Execute(u"DROP TRIGGER fileop_refuse;"), 0);
  // Every record names the place its file has on disk; the missing RAW file stays where it was.
  const Strings stored = db.CatalogueAsStored();
  Strings expected;
  for (int i = 0; i < 6; ++i) {
    const std::string n = std::to_string(i + 1);
    const bool rawMoved = i != 2 && i != 3, jpegMoved = i != 2 && i != 3 && i != 4;
    expected.push_back(FileOpTestId(raws[i]) + "=" + (rawMoved ? "target" : "shoot") + "\\IMG_" + n + ".CR2");
    expected.push_back(FileOpTestId(jpegs[i]) + "=" + (jpegMoved ? "target" : "shoot") + "\\IMG_" + n + ".JPG");
  }
  std::sort(expected.begin(), expected.end());
  Strings sorted = stored;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, expected);
}

// A move of many files stopped midway stops where one file after another
// would, though the renames of later files may be made already: cancelled in
// a file's progress, in the report of a file that failed, and in a progress
// after a failed catalogue step.
TEST(FileOps, AMoveStoppedMidwayStopsWhereOneFileAfterAnotherWould) {
  if (!testsupport::InFreshProcess()) return;
  const struct {
    const char* name;
    int cancelAtPercent;  // 0: none
    bool cancelAtError;
    bool missingSecond, refuseSecond;
    DWORD result;
    std::vector<int> progress;
    Strings moved;  // the RAW files in the target, each with its JPEG
  } cases[] = {
      {"at a progress", 50, false, false, false, 10010u, {0, 16, 33, 50}, {"IMG_1", "IMG_2", "IMG_3"}},
      {"at an error", 0, true, true, false, 10000u, {0, 16}, {"IMG_1"}},
      {"after a failed step", 66, false, false, true, 10010u, {0, 16, 33, 50, 66}, {"IMG_1", "IMG_3", "IMG_4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileOpDatabase db;
    const FileOpSixPairs pairs(db);
    if (c.missingSecond) ASSERT_TRUE(std::filesystem::remove(db.Folder().Posix("shoot/IMG_2.CR2")));
    if (c.refuseSecond) {
      CString refuse;
      refuse.Format(u"CREATE TRIGGER fileop_refuse BEFORE UPDATE ON b4trkc3 WHEN NEW.oid = %u BEGIN SELECT "
                    u"RAISE(ABORT, 'refused'); END;",
                    pairs.raws[1]);
      ASSERT_EQ(db.Engine().DB().Execute(refuse.GetString()), 0);
    }
    RecordingUI ui(&db.Engine());
    ui.onProgress = [&](int percent, const VXEvent* event) {
      if (event && c.cancelAtPercent != 0 && percent >= c.cancelAtPercent) ui.Cancel();
    };
    if (c.cancelAtError) ui.onError = [&] { ui.Cancel(); };
    EXPECT_EQ(db.Engine().FileOpMoveFiles(pairs.raws, db.Win("target"), &ui, 0, 0, nullptr, nullptr), c.result);
    EXPECT_EQ(ui.progress, c.progress);
    Strings target;
    for (const std::string& base : c.moved)
      for (const char* ext : {".CR2", ".JPG"}) target.push_back(base + ext);
    EXPECT_EQ(db.Disk("target"), target);
    EXPECT_EQ(db.Disk("shoot").size(), 12u - target.size() - (c.missingSecond ? 1 : 0));
    if (c.refuseSecond) ASSERT_EQ(db.Engine().DB().Execute(u"DROP TRIGGER fileop_refuse;"), 0);
    // Every record names the folder its file is in.
    for (const std::string& line : db.CatalogueAsStored()) {
      const std::string name = line.substr(line.rfind('\\') + 1);
      const bool there = std::find(target.begin(), target.end(), name) != target.end();
      EXPECT_NE(line.find(there ? "=target\\" : "=shoot\\"), std::string::npos) << line;
    }
  }
}

TEST(FileOps, AMoveToASecondVolumeFailingHalfwayKeepsTheSourceAndLeavesNoPartialTarget) {
  if (!testsupport::InFreshProcess()) return;
  FileOpDatabase db;
  const auto base = testsupport::OtherFileSystem(db.Folder().Posix());
  if (!base) GTEST_SKIP() << "no second file system";
  testsupport::TestFolder other(*base);
  const UINT folder = db.AddFolder("shoot");
  const std::string content(200 * 1024, 'r');
  const UINT raw = db.AddFile(folder, "shoot/a.jpg", content);
  const UINT target = db.AddFolderAt(CString(other.Win().c_str()));
  const Strings before = db.Catalogue();
  RecordingUI ui(&db.Engine());
  {
    plat::FileCopyFaultForTesting fault(64 * 1024);
    EXPECT_EQ(db.Engine().FileOpMoveFiles({raw}, CString(other.Win().c_str()), &ui, 0, 0, nullptr, nullptr), 10000u);
  }
  EXPECT_EQ(ui.calls, Strings{"ReportError 4 " + FileOpTestId(raw) + " - 0 a.jpg"});
  EXPECT_EQ(db.Folder().Read("shoot/a.jpg"), content);
  EXPECT_TRUE(other.Entries().empty());
  EXPECT_EQ(db.CatalogueAsStored(), before);

  // Without the fault the file arrives whole, and the catalogue follows it.
  FileOpTestsProtocol protocol;
  EXPECT_EQ(db.Engine().FileOpMoveFiles({raw}, CString(other.Win().c_str()), &ui, 0, 0, nullptr, &protocol), 10001u);
  EXPECT_EQ(other.Read("a.jpg"), content);
  EXPECT_FALSE(db.Folder().Exists("shoot/a.jpg"));
  CRKCatFile5 record;
  ASSERT_EQ(db.Engine().Catalog().LookupFile(raw, record), 10001u);
  EXPECT_EQ(record.Properties().FolderId, target);
}

TEST(FileOps, ATransactionThatCannotBeginTouchesNoFileAndAReadOnlyDatabaseIsRefused) {
  if (!testsupport::InFreshProcess()) return;
  catalogtest::CatalogDatabase file;
  const testsupport::TestFolder& dummy = file.Folder();
  std::filesystem::create_directories(dummy.Posix("files"));
  dummy.Write("files/a.jpg", "a");
  FileOpDatabase::TrashHome();
  {
    CRKEngine5& engine = file.CreateFile();
    testsupport::CatalogTables tables(engine.DB());
    VXFileSystem::SVolumeInfo info;
    ASSERT_TRUE(VXFileSystem::GetVolumeInfoStatic(CString(dummy.Win(u"files\\").c_str()), info));
    CRKFolder5 folder(CRKURI(dummy.Win(u"files") + u"\\", true), 1, 0);
    folder.MediaSerial().Format(u"%lu", info.m_dwSerialNumber);
    folder.InsertFileAt(folder.Files().size(), 1);
    EXPECT_EQ(tables.Put(CRKCatFile5(CString(u"a.jpg"), 1, 1)), 0);
    EXPECT_EQ(tables.Put(folder), 0);
    testsupport::PutSpecialGroups(tables);
    EXPECT_EQ(tables.PutHeader(1, 1, 3), 0);
  }
  const CString target(dummy.Win(u"files\\moved").c_str());
  std::filesystem::create_directories(dummy.Posix("files/moved"));
  for (bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly);
    CRKEngine5& engine = file.Reconnect(readOnly, 1);
    engine.Catalog().Open();
    std::optional<CRKSQLite> writer;
    if (!readOnly) {
      writer.emplace();
      ASSERT_EQ(writer->Open(file.Path().c_str(), 1, false, true, true, 1), 0);
      ASSERT_EQ(writer->Execute(u"BEGIN IMMEDIATE"), 0);
    }
    const DWORD expected = readOnly ? 10501u : 10000u;
    RecordingUI ui(&engine);
    EXPECT_EQ(engine.FileOpRenameFile(1, u"b.jpg", &ui, 0, 0, nullptr), expected);
    EXPECT_EQ(engine.FileOpDeleteFile({1}, &ui, 0, 0, nullptr), expected);
    EXPECT_EQ(engine.FileOpCopyFiles({1}, target, &ui, 0, 0, nullptr, nullptr), expected);
    EXPECT_EQ(engine.FileOpMoveFiles({1}, target, &ui, 0, 0, nullptr, nullptr), expected);
    if (writer) {
      writer->Execute(u"ROLLBACK");
      writer->Close();
    }
    EXPECT_EQ(dummy.Read("files/a.jpg"), "a");
    EXPECT_TRUE(std::filesystem::is_empty(dummy.Posix("files/moved")));
    EXPECT_FALSE(dummy.Exists("files/b.jpg"));
    // Only the delete asks, before its transaction.
    EXPECT_EQ(ui.calls, readOnly ? Strings{} : Strings{"ConfirmDeleteFile 1"});
  }
}

// Four RAW files with JPEG buddies in "shoot", each pair with some of the
// stored states, and an empty "target".
struct FileOpStatesShoot {
  explicit FileOpStatesShoot(FileOpDatabase& db) {
    db.AddRawBuddyRule();
    const UINT folder = db.AddFolder("shoot");
    db.AddFolder("target");
    for (int i = 1; i <= 4; ++i) {
      raws.push_back(db.AddFile(folder, "shoot/IMG_" + std::to_string(i) + ".CR2"));
      jpegs.push_back(db.AddFile(folder, "shoot/IMG_" + std::to_string(i) + ".JPG"));
    }
    CRKCollectionManager& manager = db.Engine().CollectionManager();
    using M = CRKCollectionManager;
    EXPECT_TRUE(manager.SetBookmark({raws[0], jpegs[1]}, true, false));
    EXPECT_TRUE(manager.SetProtection({raws[1]}, true, false));
    EXPECT_TRUE(manager.SetFlag({raws[2]}, M::eTypeFlagOn, false));
    EXPECT_TRUE(manager.SetFlag({jpegs[0]}, M::eTypeFlagOff, false));
    EXPECT_TRUE(manager.SetDot({raws[0], raws[3]}, M::eTypeDotGreen, false));
    EXPECT_TRUE(manager.SetPin({jpegs[2]}, M::ePinsRed | M::ePinsBlue, false, false));
  }
  std::vector<UINT> raws, jpegs;
};

// The stored rows of "col" (without their time), every collection's set, and
// which collections were announced invalidated or changed.
struct FileOpCollectionsSeen {
  Strings rows, sets;
  std::set<std::tuple<UINT, UINT, UINT>> announced;
  bool operator==(const FileOpCollectionsSeen& o) const {
    return rows == o.rows && sets == o.sets && announced == o.announced;
  }
};

FileOpCollectionsSeen FileOpSeeCollections(CRKEngine5& engine, catalogtest::RecordingQueue& queue) {
  // The history writer stores its rows when it gets round to them, and the
  // engine's queue monitor (absent under this recording queue) then marks the
  // date sets stale; while the queue's pause lasts a stale set is not
  // recomputed. All three are settled here, so the sets read below follow
  // every history row rather than the writer's moment. Whether a date set
  // was stored along the way depends on that moment too (one that had
  // members by then is), so those stores are not compared.
  const auto historyDateSet = [](UINT id) {
    return (id >= 71 && id <= 77) || (id >= 91 && id <= 97) || (id >= 111 && id <= 117);
  };
  engine.FileHistory()->Flush(false);
  for (const int root : {CRKCollectionManager::eTypeAddedRoot, CRKCollectionManager::eTypeUpdatedRoot,
                         CRKCollectionManager::eTypeViewedRoot})
    engine.CollectionManager().InvalidateCollection(root, false, true);
  engine.UpdateQueue().Pause(0);
  FileOpCollectionsSeen seen;
  for (const catalogtest::SeenEvent& e : queue.Seen())
    if (e.group == 600 || (e.group == 10000 && e.code == 400 && !historyDateSet(e.data1)))
      seen.announced.insert({e.group, e.code, e.data1});
  CRKSQLite::CStatement statement(&engine.DB());
  EXPECT_EQ(statement.Prepare(u"SELECT id,pid,ooid,flags,hex(bdata) FROM col ORDER BY id"), 0);
  for (int step = statement.Step(); step == 100; step = statement.Step())
    seen.rows.push_back(std::to_string(statement.GetInt(0)) + " " + std::to_string(statement.GetInt(1)) + " " +
                        std::to_string(statement.GetInt(2)) + " " + std::to_string(statement.GetInt(3)) + " " +
                        fileoptest::U8(statement.GetString(4)));
  std::vector<int> ids;
  engine.CollectionManager().GetCollections(ids);
  std::sort(ids.begin(), ids.end());
  for (int id : ids) {
    std::vector<UINT> oids;
    engine.CollectionManager().GetCollectionOids(id, oids);
    std::string line = std::to_string(id) + ":";
    for (UINT oid : oids) line += " " + std::to_string(oid);
    seen.sets.push_back(line);
  }
  return seen;
}

TEST(FileOps, ManyFilesInOneOperationEndWithTheCollectionsOfOneOperationPerFile) {
  if (!testsupport::InFreshProcess()) return;
  // failing: the second RAW file is gone from the disk, so it fails alone midway.
  const struct { bool copy, failing; } cases[] = {{true, false}, {false, false}, {true, true}, {false, true}};
  for (const auto [copy, failing] : cases) {
    std::optional<FileOpCollectionsSeen> reference;
    for (const bool oneOperation : {false, true}) {
      catalogtest::RecordingQueue queue;
      FileOpDatabase db;
      FileOpStatesShoot shoot(db);
      if (failing) std::filesystem::remove(db.Folder().Posix("shoot/IMG_2.CR2"));
      db.Engine().SetEventQueue(&queue);
      RecordingUI ui(&db.Engine());
      auto run = [&](const std::vector<UINT>& files) {
        return copy ? db.Engine().FileOpCopyFiles(files, db.Win("target"), &ui, 0, 0x1200, nullptr, nullptr)
                    : db.Engine().FileOpMoveFiles(files, db.Win("target"), &ui, 0, 0, nullptr, nullptr);
      };
      if (oneOperation) {
        EXPECT_EQ(run(shoot.raws), 10001u);
      } else {
        for (UINT raw : shoot.raws) EXPECT_EQ(run({raw}) == 10001u, !failing || raw != shoot.raws[1]);
      }
      EXPECT_EQ(db.Disk("target").size(), failing ? 6u : 8u);
      const FileOpCollectionsSeen seen = FileOpSeeCollections(db.Engine(), queue);
      db.Engine().SetEventQueue(nullptr);
      if (!reference) {
        reference = seen;
        continue;
      }
      EXPECT_EQ(seen.rows, reference->rows) << "copy " << copy << " failing " << failing;
      EXPECT_EQ(seen.sets, reference->sets) << "copy " << copy << " failing " << failing;
      EXPECT_EQ(seen.announced, reference->announced) << "copy " << copy << " failing " << failing;
    }
    // The copies took the states along: the bookmarked pair's copies are bookmarked.
    if (copy) {
      const auto bookmarks = *std::find_if(reference->sets.begin(), reference->sets.end(),
                                           [](const std::string& line) { return line.rfind("2:", 0) == 0; });
      EXPECT_EQ(std::count(bookmarks.begin(), bookmarks.end(), ' '), failing ? 3 : 4) << bookmarks;
    }
  }
}

TEST(FileOps, ACopyOfManyFilesHandsOnTheMembershipsOfOneCopyPerFile) {
  if (!testsupport::InFreshProcess()) return;
  // Each case adds to the shoot's states before the copy of the RAW files.
  const struct {
    const char* what;
    std::function<void(FileOpDatabase&, const FileOpStatesShoot&)> before;
    // A collection that ends with the copies of its sources (buddies' too), and how many files it holds then.
    int collection;
    size_t members;
  } cases[] = {
      {"sources in rating sets and with a colour label",
       [](FileOpDatabase& db, const FileOpStatesShoot& shoot) {
         VXMetabase& store = db.Engine().Metabase();
         ASSERT_EQ(db.Engine().DB().Execute(u"INSERT INTO md_tag (oid) VALUES (9100),(9200)"), 0);
         store.SetTagOidForTesting(static_cast<VXMetabase::ETagCacheID>(44), 9100);
         store.SetTagOidForTesting(static_cast<VXMetabase::ETagCacheID>(48), 9200);
         CString rows;
         rows.Format(u"INSERT INTO md_tag_data (oid,tag_oid,tdata) VALUES (%u,9100,'3'),(%u,9100,'3'),(%u,9100,'-1'),"
                     u"(%u,9200,'Red')",
                     shoot.raws[0], shoot.raws[2], shoot.raws[1], shoot.raws[3]);
         ASSERT_EQ(db.Engine().DB().Execute(rows), 0);
         db.Engine().CollectionManager().InvalidateCollections(false);
       },
       CRKCollectionManager::eTypeRatingRoot + 3, 4},
      {"the collections' rows refused when they are written",
       [](FileOpDatabase& db, const FileOpStatesShoot&) {
         ASSERT_EQ(db.Engine().DB().Execute(
                       u"CREATE TRIGGER fileop_refuse_col BEFORE INSERT ON col BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                   0);
       },
       CRKCollectionManager::eTypeBookmarks, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<FileOpCollectionsSeen> reference;
    for (const bool oneOperation : {false, true}) {
      SCOPED_TRACE(oneOperation ? "one operation" : "one operation per file");
      catalogtest::RecordingQueue queue;
      FileOpDatabase db;
      FileOpStatesShoot shoot(db);
      c.before(db, shoot);
      db.Engine().SetEventQueue(&queue);
      RecordingUI ui(&db.Engine());
      auto run = [&](const std::vector<UINT>& files) {
        return db.Engine().FileOpCopyFiles(files, db.Win("target"), &ui, 0, 0x1200, nullptr, nullptr);
      };
      if (oneOperation) {
        EXPECT_EQ(run(shoot.raws), 10001u);
      } else {
        for (UINT raw : shoot.raws) EXPECT_EQ(run({raw}), 10001u);
      }
      EXPECT_EQ(db.Disk("target").size(), 8u);
      const FileOpCollectionsSeen seen = FileOpSeeCollections(db.Engine(), queue);
      db.Engine().SetEventQueue(nullptr);
      std::vector<UINT> members;
      EXPECT_TRUE(db.Engine().CollectionManager().GetCollectionOids(c.collection, members));
      EXPECT_EQ(members.size(), c.members);
      // The first run, one operation per file, is the reference of the second.
      if (reference) {
        EXPECT_EQ(seen.rows, reference->rows);
        EXPECT_EQ(seen.sets, reference->sets);
        EXPECT_EQ(seen.announced, reference->announced);
      } else {
        reference = seen;
      }
    }
  }
}

// A copy takes the cache image its source has when it is copied: one made
// or removed by the cache manager while the operation runs counts as well.
TEST(FileOps, CopiesTakeTheCacheImagesTheirSourcesHaveWhenTheyAreCopied) {
  if (!testsupport::InFreshProcess()) return;
  for (const bool oneOperation : {true, false}) {
    SCOPED_TRACE(oneOperation ? "one operation" : "one operation per file");
    FileOpDatabase db;
    FileOpStatesShoot shoot(db);
    CRKCacheManager& cache = *db.Engine().CacheManager();
    const auto posix = [](const CString& path) { return plat::ToPosixPath(path.view()).value(); };
    // Every sub-folder an id of the test can have: a copied image needs its own.
    for (UINT id = 1; id < 100; ++id) std::filesystem::create_directories(posix(cache.GetFileFolder(id, false)));
    for (UINT id : {shoot.raws[0], shoot.jpegs[1]}) std::ofstream(posix(cache.GetFileName(id, false))) << "preview";
    db.Folder().Write("preview.jpg", "made meanwhile");
    RecordingUI ui(&db.Engine());
    bool changed = false;
    ui.onProgress = [&](int, const VXEvent*) {
      if (std::exchange(changed, true)) return;
      EXPECT_TRUE(cache.ImportCacheImage(db.Win("preview.jpg"), shoot.raws[3], 0));
      EXPECT_EQ(cache.RemoveCacheImage(shoot.jpegs[1]), 10001u);
    };
    const auto run = [&](const std::vector<UINT>& files) {
      return db.Engine().FileOpCopyFiles(files, db.Win("target"), &ui, 0, 0x1200, nullptr, nullptr);
    };
    if (oneOperation) {
      EXPECT_EQ(run(shoot.raws), 10001u);
    } else {
      for (UINT raw : shoot.raws) EXPECT_EQ(run({raw}), 10001u);
    }
    ASSERT_TRUE(changed);
    std::vector<std::string> cached;
    for (int i = 1; i <= 4; ++i)
      for (const char* ext : {".CR2", ".JPG"}) {
        const std::string name = "IMG_" + std::to_string(i) + ext;
        const UINT copy = db.Engine().GetFile(db.Win("target\\" + name), 0);
        ASSERT_NE(copy, 0u) << name;
        if (VXFileSystem::FileExistsStatic(cache.GetFileName(copy, false))) cached.push_back(name);
      }
    EXPECT_EQ(cached, (std::vector<std::string>{"IMG_1.CR2", "IMG_4.CR2"}));
  }
}

}  // namespace

namespace {

// A catalogued folder as "files: ids; thumbnail: id; children: ids".
std::string FileOpFolderText(const CRKFolder5& folder) {
  std::string text = "files:";
  for (UINT id : folder.Files()) text += " " + std::to_string(id);
  text += "; thumbnail: " + std::to_string(folder.Thumbnail()) + "; children:";
  for (UINT id : folder.Children()) text += " " + std::to_string(id);
  return text;
}

// The operations whose folder rows are compared with those of their steps one by one.
enum FileOpRowsOp { eRowsMoveFiles, eRowsCopyFiles, eRowsCopyFolder, eRowsMoveFolder };

// Four RAW files with JPEG buddies in "shoot" go into "target" (a folder
// operation into "target\shoot", catalogued before, so that a move merges
// file by file). Files are compared with one operation per file; a folder
// operation with itself while a slice held open on another thread keeps its
// own from opening, so that each of its steps stores its rows at once.
void FileOpCheckFolderRows(FileOpRowsOp op) {
  const bool copy = op == eRowsCopyFiles || op == eRowsCopyFolder;
  const bool folderOp = op == eRowsCopyFolder || op == eRowsMoveFolder;
  enum Fault { eNone, eRawGone, eFileRowRefused, eFolderRowsRefused, eCallerRollsBack };
  // kept: the operation leaves nothing of its catalogue's part, so the
  // folders keep the time they had; else a move's folders have the time on
  // disk after the last rename (the last pair's, each followed by its
  // catalogue step), and a copy's target the time of the last file's update
  // (a copy's source folder is not changed).
  const struct {
    const char* what;
    Fault fault;
    bool kept;
  } cases[] = {
      {"every file arrives", eNone, false},
      {"a RAW file gone from the disk midway", eRawGone, false},
      {"a file's row refused midway", eFileRowRefused, false},
      {"the folders' rows refused", eFolderRowsRefused, true},
      {"the caller's transaction rolled back", eCallerRollsBack, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    struct Seen {
      std::vector<DWORD> results;
      Strings shoot, target, catalogue, folders;
    };
    // The first run, step by step, is the reference of the second.
    std::optional<Seen> reference;
    for (const bool oneOperation : {false, true}) {
      SCOPED_TRACE(oneOperation ? "one operation" : "step by step");
      FileOpDatabase db;
      db.AddRawBuddyRule();
      const UINT shootId = db.AddFolder("shoot");
      const UINT targetId = db.AddFolder("target");
      const std::string into = folderOp ? "target/shoot" : "target";
      const UINT intoId = folderOp ? db.AddFolder(into, targetId) : targetId;
      std::vector<UINT> raws;
      UINT lastFile = 0;
      for (int i = 1; i <= 4; ++i) {
        raws.push_back(db.AddFile(shootId, "shoot/IMG_" + std::to_string(i) + ".CR2"));
        lastFile = db.AddFile(shootId, "shoot/IMG_" + std::to_string(i) + ".JPG");
      }
      CRKCatalog& catalog = db.Engine().Catalog();
      // The shoot's record takes an old time from its folder on disk, which
      // only a read after the renames gives up.
      const timespec old[2] = {{978307200, 0}, {978307200, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, db.Folder().Posix("shoot").c_str(), old, 0), 0);
      ASSERT_EQ(catalog.RenameFile(raws[0], u"IMG_1.CR2"), 10001u);
      std::vector<CRKFolder5> before(2);
      ASSERT_EQ(catalog.LookupFolder(shootId, before[0]), 10001u);
      ASSERT_EQ(catalog.LookupFolder(intoId, before[1]), 10001u);
      CRKFolder5 oldShoot = before[0];
      catalog.TouchFolder(oldShoot);
      ASSERT_EQ(before[0].LastUpdate(), oldShoot.LastUpdate());
      const Strings catalogueBefore = db.Catalogue();
      if (c.fault == eRawGone) std::filesystem::remove(db.Folder().Posix("shoot/IMG_2.CR2"));
      const std::u16string table = c.fault == eFolderRowsRefused ? u"b4trkc2" : u"b4trkc3";
      // A copy's second RAW file is the third new id (after the first pair's).
      const UINT refusedFile = copy ? lastFile + 3 : raws[1];
      const std::u16string when =
          c.fault == eFileRowRefused ? u" WHEN NEW.oid=" + plat::FromUtf8(std::to_string(refusedFile)) : u"";
      const bool refused = c.fault == eFileRowRefused || c.fault == eFolderRowsRefused;
      if (refused)
        ASSERT_EQ(db.Engine().DB().Execute(CString((u"CREATE TRIGGER fileop_refuse_insert BEFORE INSERT ON " + table +
                                                    when + u" BEGIN SELECT RAISE(ABORT, 'refused'); END; " +
                                                    u"CREATE TRIGGER fileop_refuse_update BEFORE UPDATE ON " + table +
                                                    when + u" BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                                                       .c_str())),
                  0);
      RecordingUI ui(&db.Engine());
      Seen seen;
      const CString intoPath = db.Win(into == "target" ? "target" : "target\\shoot");
      const auto files = [&](const std::vector<UINT>& given) {
        return copy ? db.Engine().FileOpCopyFiles(given, intoPath, &ui, 0, 0x1200, nullptr, nullptr)
                    : db.Engine().FileOpMoveFiles(given, intoPath, &ui, 0, 0, nullptr, nullptr);
      };
      const auto folder = [&] {
        return copy ? db.Engine().FileOpCopyFolder(shootId, targetId, nullptr, &ui, 0, 0x1200, nullptr)
                    : db.Engine().FileOpMoveFolder(shootId, targetId, nullptr, &ui, 0, 0, nullptr);
      };
      CRKFolder5 clock;
      clock.Touch();
      const DATE start = clock.LastUpdate();
      {
        CSQLiteTransaction caller(&db.Engine().DB(), false, u"caller", __LINE__);
        if (c.fault == eCallerRollsBack) ASSERT_TRUE(caller.BeginTrans());
        if (folderOp && oneOperation) {
          seen.results.push_back(folder());
        } else if (folderOp) {
          std::promise<void> opened, done;
          std::thread holder([&] {
            CRKCatalogSlice other(&catalog);
            opened.set_value();
            done.get_future().wait();
          });
          opened.get_future().wait();
          seen.results.push_back(folder());
          done.set_value();
          holder.join();
        } else if (oneOperation) {
          seen.results.push_back(files(raws));
        } else {
          for (UINT raw : raws) seen.results.push_back(files({raw}));
        }
        if (c.fault == eCallerRollsBack) ASSERT_TRUE(caller.Rollback());
      }
      clock.Touch();
      const DATE end = clock.LastUpdate();
      if (refused)
        ASSERT_EQ(db.Engine().DB().Execute(u"DROP TRIGGER fileop_refuse_insert; DROP TRIGGER fileop_refuse_update;"), 0);
      // A folder move takes away the source folder it emptied.
      seen.shoot = db.Folder().Exists("shoot") ? db.Disk("shoot") : Strings{"gone"};
      seen.target = db.Disk(into);
      // Each folder as memory holds it, its time the one it had or the one
      // the rule above gives; a folder a move took away whole is gone.
      const auto folders = [&] {
        Strings out;
        for (size_t i = 0; i < 2; ++i) {
          CRKFolder5 record;
          if (catalog.LookupFolder(i == 0 ? shootId : intoId, record) != 10001u) {
            EXPECT_TRUE(op == eRowsMoveFolder && i == 0 && !c.kept);
            out.push_back("gone");
            continue;
          }
          CRKFolder5 disk = record;
          catalog.TouchFolder(disk);
          if (c.kept || (copy && i == 0)) {
            EXPECT_EQ(record.LastUpdate(), before[i].LastUpdate()) << i;
          } else if (copy) {
            EXPECT_GE(record.LastUpdate(), start);
            EXPECT_LE(record.LastUpdate(), end);
          } else {
            EXPECT_EQ(record.LastUpdate(), disk.LastUpdate()) << i;
            if (i == 0) EXPECT_NE(record.LastUpdate(), before[i].LastUpdate());
          }
          out.push_back(FileOpFolderText(record));
        }
        return out;
      };
      seen.folders = folders();
      if (c.kept) {
        EXPECT_EQ(seen.folders, (Strings{FileOpFolderText(before[0]), FileOpFolderText(before[1])}));
        EXPECT_EQ(db.Catalogue(), catalogueBefore);
      }
      // One operation fails only where every file fails; one file fails
      // alone where its own step does. A folder operation is compared whole.
      if (!folderOp) {
        const bool allFail = c.fault == eFolderRowsRefused;
        const bool secondFails = c.fault == eRawGone || c.fault == eFileRowRefused;
        std::vector<bool> succeeded, expected;
        for (size_t i = 0; i < seen.results.size(); ++i) {
          succeeded.push_back(seen.results[i] == 10001u);
          expected.push_back(!allFail && (oneOperation || !secondFails || i != 1));
        }
        EXPECT_EQ(succeeded, expected);
      }
      // Nothing kept of the catalogue's part leaves no file copied either.
      if (copy && c.fault == eFolderRowsRefused) EXPECT_EQ(seen.target, Strings{});
      // A fresh opening reads the same folders.
      seen.catalogue = db.CatalogueAsStored();
      const Strings stored = [&] {
        Strings out;
        for (const UINT id : {shootId, intoId}) {
          CRKFolder5 record;
          if (db.Engine().Catalog().LookupFolder(id, record) != 10001u)
            out.push_back("gone");
          else
            out.push_back(FileOpFolderText(record));
        }
        return out;
      }();
      EXPECT_EQ(stored, seen.folders);
      if (!reference) {
        reference = seen;
        continue;
      }
      if (folderOp) EXPECT_EQ(seen.results, reference->results);
      EXPECT_EQ(seen.shoot, reference->shoot);
      EXPECT_EQ(seen.target, reference->target);
      EXPECT_EQ(seen.catalogue, reference->catalogue);
      EXPECT_EQ(seen.folders, reference->folders);
    }
  }
}

}  // namespace

TEST(FileOps, AMoveOfManyFilesLeavesTheFolderRowsOfOneMovePerFile) {
  if (!testsupport::InFreshProcess()) return;
  FileOpCheckFolderRows(eRowsMoveFiles);
}

TEST(FileOps, CopiesAndFolderOperationsLeaveTheFolderRowsOfTheirStepsOneByOne) {
  if (!testsupport::InFreshProcess()) return;
  for (const FileOpRowsOp op : {eRowsCopyFiles, eRowsCopyFolder, eRowsMoveFolder}) {
    SCOPED_TRACE(op);
    FileOpCheckFolderRows(op);
  }
}

namespace {

// A copy begun right after an opening whose metadata store still loads
// (and brings the tool's tag list into a database that has none) waits for
// the store before it takes the catalogue's write lock: it ends about as
// soon as the same copy begun once the store has loaded (measured on a twin
// database in the same run, the wait for the store counted), the load is
// never kept from the lock, and the tag list and the tool's version are stored.
TEST(FileOps, ACopyBegunRightAfterOpeningWaitsForTheMetadataStoreBeforeItsTransaction) {
  if (!testsupport::InFreshProcess()) return;
  struct STwin {
    FileOpDatabase db;
    std::vector<UINT> raws;
    STwin() {
      db.AddRawBuddyRule();
      const UINT shoot = db.AddFolder("shoot");
      for (int pair = 0; pair < 5; ++pair) {
        const std::string name = "shoot/IMG_" + std::to_string(pair);
        raws.push_back(db.AddFile(shoot, name + ".CR2", "raw " + name));
        db.AddFile(shoot, name + ".JPG", "jpeg " + name);
      }
      db.AddFolder("copies");
    }
    // Milliseconds from the end of the opening to the end of the copy.
    long long OpenAndCopy(bool storeFirst) {
      db.ReopenWithTool(ettest::ToolPath());
      const auto start = std::chrono::steady_clock::now();
      if (storeFirst) db.Engine().Metabase();
      RecordingUI ui(&db.Engine());
      EXPECT_EQ(db.Engine().FileOpCopyFiles(raws, db.Win("copies"), &ui, 0, 0, nullptr, nullptr), 10001u);
      return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    }
  };
  STwin atOnce, afterLoad;
  const long long afterLoadMs = afterLoad.OpenAndCopy(true);
  const long long atOnceMs = atOnce.OpenAndCopy(false);
  EXPECT_LT(atOnceMs, 3 * afterLoadMs + 2000) << "the copy after the store's load took " << afterLoadMs << " ms";
  EXPECT_EQ(atOnce.db.Disk("copies").size(), 10u);
  VXMetabase& store = atOnce.db.Engine().Metabase();
  EXPECT_FALSE(store.NeedsUpdate());
  CRKSQLite::CStatement tags(&atOnce.db.Engine().DB());
  ASSERT_EQ(tags.Prepare(u"SELECT COUNT(*) FROM md_tag"), 0);
  ASSERT_EQ(tags.Step(), 100);
  EXPECT_GT(tags.GetInt(0), 5000);
  const std::string log = atOnce.db.LogText();
  const size_t locked = log.find("database is locked");
  EXPECT_EQ(locked, std::string::npos) << log.substr(locked < 6000 ? 0 : locked - 6000, 8000);
}

// Another program that holds the write lock past the busy wait keeps the
// tool's tag list from the store's load; the next file operation, once the
// lock is free, brings the list in before its own transaction.
TEST(FileOps, ATagListTheLoadCouldNotStoreIsStoredByTheNextFileOperation) {
  if (!testsupport::InFreshProcess()) return;
  FileOpDatabase db;
  const UINT shoot = db.AddFolder("shoot");
  const std::vector<UINT> files{db.AddFile(shoot, "shoot/a.JPG"), db.AddFile(shoot, "shoot/b.JPG")};
  db.AddFolder("copies");
  // The other program takes the lock as the store's first load begins.
  std::optional<testsupport::SQLiteWriteLock> other;
  db.ReopenWithTool(ettest::ToolPath(), [&] {
    if (other) return;
    // The load's own handle (this thread's) waits a second for the lock,
    // not the opening's 15: the lock is held past it all the same.
    plat::sq::SetBusyTimeForTesting(db.Engine().DB(), 1000);
    other.emplace(db.Folder().Posix("db.rkd5"), "INSERT INTO md_system (sname, tvalue) VALUES ('held', 'elsewhere');");
  });
  EXPECT_TRUE(db.Engine().Metabase().NeedsUpdate());
  ASSERT_TRUE(other && other->Held());
  other->Release();
  RecordingUI ui(&db.Engine());
  EXPECT_EQ(db.Engine().FileOpCopyFiles(files, db.Win("copies"), &ui, 0, 0, nullptr, nullptr), 10001u);
  EXPECT_FALSE(db.Engine().Metabase().NeedsUpdate());
  CRKSQLite::CStatement tags(&db.Engine().DB());
  ASSERT_EQ(tags.Prepare(u"SELECT COUNT(*) FROM md_tag"), 0);
  ASSERT_EQ(tags.Step(), 100);
  EXPECT_GT(tags.GetInt(0), 5000);
}

}  // namespace
