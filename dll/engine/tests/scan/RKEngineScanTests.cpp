// Scanning folder trees: progress, rescans that remove what vanished (only
// where its medium is there), cancelling, committed slices with the history
// rows and queue entries of their files, link loops, the cache folder,
// update-only scans and names that differ only in case.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/VXEvent.h"
#include "base/VXFSFile.h"
#include "base/VXFileSystem.h"
#include "dll/base/tests/ReadAheadTestSupport.h"
#include "dll/engine/tests/support/ScanTestSupport.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/history/RKFileHistory.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "sq/RKBlobStore.h"
#include "sq/RKSQLite.h"
#include "testsupport/DriveTable.h"
#include "win32/AfxMt.h"
#include "win32/TextConv.h"

namespace {

using ScanTreeOptions = CRKEngine5::SScanFolderOptions;

// The callback of a scan: each event's group and first number, and an
// answer chosen by the test.
struct SScanSeen {
  std::vector<std::pair<UINT, UINT>> events;
  std::function<int(const VXEvent&)> answer;
};

int ScanTestProgress(VXEvent* event, DWORD_PTR value) {
  auto* seen = reinterpret_cast<SScanSeen*>(value);
  seen->events.emplace_back(event->Major(), event->Data1());
  return seen->answer ? seen->answer(*event) : 1;
}

class ScanTest : public scantest::ScanFixture {
 protected:
  DWORD ScanSeen(const std::vector<std::u16string>& relatives, SScanSeen& seen, ScanTreeOptions* options = nullptr,
                 CEvent* cancel = nullptr) {
    return Scan(relatives, options, &ScanTestProgress, reinterpret_cast<DWORD_PTR>(&seen), cancel);
  }
  size_t Folders() {
    std::vector<UINT> folders;
    Engine().GetFolders(folders);
    return folders.size();
  }
};

TEST_F(ScanTest, ProgressEventsFollowReadingAndAdding) {
  WriteJpeg("a.jpg");
  WriteJpeg("sub/b.jpg");
  Write("sub/c.txt", "text");
  std::filesystem::create_directories(Posix(".hidden"));
  WriteJpeg(".hidden/d.jpg");
  SScanSeen seen;
  ASSERT_EQ(ScanSeen({u""}, seen), 10001u);
  std::vector<UINT> groups;
  for (const auto& [group, data] : seen.events)
    if (group >= 120 && group <= 129 && (groups.empty() || groups.back() != group)) groups.push_back(group);
  // Read: start, the folders (a sub-folder is read before the files of its
  // parent are listed), the files found, the end; then the total, each file
  // added, the end of all.
  EXPECT_EQ(groups, (std::vector<UINT>{120, 122, 123, 121, 125, 128, 126}));
  // Files found count the excluded one too (3), the total only those kept (2).
  EXPECT_EQ(std::count_if(seen.events.begin(), seen.events.end(), [](auto& e) { return e.first == 123; }), 3);
  const auto total = std::find_if(seen.events.begin(), seen.events.end(), [](auto& e) { return e.first == 125; });
  ASSERT_NE(total, seen.events.end());
  EXPECT_EQ(total->second, 2u);
  EXPECT_NE(FileId(u"sub\\b.jpg"), 0u);
  EXPECT_EQ(FolderId(u".hidden"), 0u);
  EXPECT_EQ(FileId(u"sub\\c.txt"), 0u);

  // By folder ids, unknown ones left out. The scan, the folder and its
  // removal step raise 110/0 on the queue (the relation update may add more).
  engineobjecttest::PriorityQueue queue;
  Engine().SetEventQueue(&queue);
  WriteJpeg("sub/f.jpg");
  EXPECT_EQ(Engine().ScanFolders(std::vector<UINT>{FolderId(u"sub"), 99999}, false, nullptr, nullptr, nullptr, 0),
            10001u);
  EXPECT_NE(FileId(u"sub\\f.jpg"), 0u);
  const auto raised = queue.Seen();
  EXPECT_GE(std::count_if(raised.begin(), raised.end(), [](auto& e) { return e.group == 110 && e.code == 0; }), 3);
  Engine().SetEventQueue(nullptr);

  // A 0 to a folder read ends the reading: nothing is added, and the scan is done.
  WriteJpeg("sub/e.jpg");
  SScanSeen aborted;
  aborted.answer = [](const VXEvent& e) { return e.Major() == 122 ? 0 : 1; };
  EXPECT_EQ(ScanSeen({u""}, aborted), 10001u);
  EXPECT_EQ(FileId(u"sub\\e.jpg"), 0u);
}

TEST_F(ScanTest, RescansRemoveVanishedFilesAndFoldersOnlyWhereTheirMediumIsThere) {
  for (const char* name : {"a.jpg", "b.jpg", "sub/c.jpg", "other/d.jpg", "moved/e.jpg"}) WriteJpeg(name);
  ASSERT_EQ(Scan({u""}), 10001u);
  const UINT b = FileId(u"b.jpg"), c = FileId(u"sub\\c.jpg"), d = FileId(u"other\\d.jpg");
  ASSERT_TRUE(b && c && d);
  const UINT other = FolderId(u"other");
  ASSERT_NE(other, 0u);
  // "other" is catalogued on another medium, which is not there now.
  CRKFolder5 record;
  ASSERT_EQ(Engine().GetFolder(other, &record), 10001u);
  record.MediaSerial() = u"12345";
  ASSERT_EQ(Engine().SetFolder(&record, 0), 10001u);
  std::filesystem::remove(Posix("b.jpg"));
  std::filesystem::remove_all(Posix("sub"));
  std::filesystem::remove_all(Posix("other"));
  const size_t folders = Folders();

  // The folder scanner's copy of the options removes nothing.
  ScanTreeOptions background;
  background.flags |= ScanTreeOptions::eBackground;
  ASSERT_EQ(Scan({u""}, &background), 10001u);
  EXPECT_TRUE(Engine().FileExists(b) && Engine().FileExists(c));
  EXPECT_EQ(Folders(), folders);

  SScanSeen seen;
  ASSERT_EQ(ScanSeen({u""}, seen), 10001u);
  EXPECT_FALSE(Engine().FileExists(b));
  EXPECT_FALSE(Engine().FileExists(c));
  EXPECT_EQ(Folders(), folders - 1);
  EXPECT_TRUE(Engine().FolderExists(other));
  EXPECT_TRUE(Engine().FileExists(d));
  EXPECT_NE(std::find(seen.events.begin(), seen.events.end(), std::make_pair(129u, b)), seen.events.end());
  EXPECT_NE(LogText().find("Removing off-line file"), std::string::npos);
}

// The walk for vanished sub-folders takes the folders its read has just
// listed as there and asks the disk about the rest: whether or not the read
// listed a folder (one renamed in case, a hidden one the rescan leaves out),
// a folder still on disk keeps its record and files, and one gone at any
// depth is removed with them.
TEST_F(ScanTest, ARescanRemovesSubfoldersGoneAtAnyDepthAndKeepsEveryOtherWhetherItsReadListsItOrNot) {
  for (const char* name : {"kept/a.jpg", "gone/b.jpg", "deep/inner/gone/c.jpg", "deep/inner/d.jpg", "Cased/e.jpg",
                           ".hidden/f.jpg", ".hidden/below/g.jpg"})
    WriteJpeg(name);
  ScanTreeOptions withHidden;
  withHidden.flags &= ~ScanTreeOptions::eSkipHiddenFolders;
  ASSERT_EQ(Scan({u""}, &withHidden), 10001u);
  const struct {
    const char16_t* folder;
    const char16_t* file;
    bool kept;
  } cases[] = {
      {u"kept", u"kept\\a.jpg", true},
      {u"gone", u"gone\\b.jpg", false},
      {u"deep\\inner\\gone", u"deep\\inner\\gone\\c.jpg", false},
      {u"deep\\inner", u"deep\\inner\\d.jpg", true},
      {u"Cased", u"Cased\\e.jpg", true},
      {u".hidden", u".hidden\\f.jpg", true},
      {u".hidden\\below", u".hidden\\below\\g.jpg", true},
  };
  std::vector<std::pair<UINT, UINT>> ids;
  for (const auto& c : cases) {
    ids.emplace_back(FolderId(c.folder), FileId(c.file));
    ASSERT_TRUE(ids.back().first && ids.back().second) << plat::ToUtf8(c.folder);
  }
  std::filesystem::remove_all(Posix("gone"));
  std::filesystem::remove_all(Posix("deep/inner/gone"));
  std::filesystem::rename(Posix("Cased"), Posix("CASED"));

  ASSERT_EQ(Scan({u""}), 10001u);
  for (size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(Engine().FolderExists(ids[i].first), cases[i].kept) << plat::ToUtf8(cases[i].folder);
    EXPECT_EQ(Engine().FileExists(ids[i].second), cases[i].kept) << plat::ToUtf8(cases[i].file);
  }
  EXPECT_EQ(FolderId(u"CASED"), ids[4].first);
}

// A rescan at the usual log level decides the files it finds current in
// one look-up a folder; one that logs every file asks about each alone.
// From copies of one database, both see the same tree with one file
// changed, one added and one removed among many unchanged (and a folder
// with a sidecar, a pending file and a name differing only in case): the
// same progress and engine events in the same order, the same records and
// the same queue rows.
TEST_F(ScanTest, ARescanFindsTheSameChangesWhetherItLogsEachFileOrNot) {
  // What each rescan raises is compared whole: the queue's workers, whose
  // work (a file's thumbnail once its import is done) comes in the
  // background's time and may outlast a closing, run in no session here.
  CRKEngineUpdateQueue& background = Engine().UpdateQueue();
  ASSERT_EQ(background.Stop(), 10001u);
  background.SetStartsWorkersForTesting(false);
  ASSERT_EQ(background.Start(), 10001u);
  for (int i = 0; i < 60; ++i) WriteJpeg("many/img" + std::to_string(i) + ".jpg");
  for (int i = 0; i < 20; ++i) WriteJpeg("many/sub/p" + std::to_string(i) + ".jpg");
  for (const char* name : {"side/a.jpg", "side/b.jpg", "case/Name.jpg", "case/other.jpg"}) WriteJpeg(name);
  Write("side/a.xmp", "<x/>");
  for (int i = 0; i < 60; ++i) SetTime("many/img" + std::to_string(i) + ".jpg", std::chrono::seconds(0));
  ASSERT_EQ(Scan({u""}), 10001u);
  ASSERT_EQ(Scan({u""}), 10001u);  // clears the marks the first scan set
  const UINT changed = FileId(u"many\\img7.jpg"), removed = FileId(u"many\\img30.jpg");
  const UINT pending = FileId(u"many\\sub\\p3.jpg"), cased = FileId(u"case\\Name.jpg");
  ASSERT_TRUE(changed && removed && pending && cased);
  Engine().SetFilePending(pending, false);
  ASSERT_TRUE(Record(pending).GetPending());
  Engine().Close(nullptr, 0);
  const CString twin(dir_.Win(u"twin.rkd5").c_str());
  std::filesystem::copy_file(dir_.Posix("db.rkd5"), dir_.Posix("twin.rkd5"));
  ASSERT_FALSE(std::filesystem::exists(dir_.Posix("db.rkd5-wal")) &&
               std::filesystem::file_size(dir_.Posix("db.rkd5-wal")) > 0);

  SetTime("many/img7.jpg", std::chrono::seconds(10));
  WriteJpeg("many/added.jpg");
  std::filesystem::remove(Posix("many/img30.jpg"));
  std::filesystem::rename(Posix("case/Name.jpg"), Posix("case/NAME.jpg"));
  // A folder's time is stamped with the clock when a file in it is updated
  // and read from the disk when one is removed; it is reported changed when
  // the two differ by half a second. Folder times long past make that so in
  // both runs, however long the first one took.
  for (const char* folder : {"", "many", "many/sub", "side", "case"}) SetTime(folder, std::chrono::seconds(0));

  struct SSeenRescan {
    SScanSeen progress;
    std::vector<engineobjecttest::PriorityQueue::SSeen> raised;
    std::map<UINT, std::string> records;
    std::map<UINT, std::string> queue;
  };
  auto rescan = [&](const CString& path, int logLevel) {
    SSeenRescan seen;
    log_.SetLogLevel(logLevel);
    EXPECT_EQ(Engine().Open(path, nullptr, 0, false, true, false), 10001u);
    engineobjecttest::PriorityQueue queue;
    Engine().SetEventQueue(&queue);
    EXPECT_EQ(ScanSeen({u""}, seen.progress), 10001u);
    Engine().SetEventQueue(nullptr);
    seen.raised = queue.Seen();
    std::vector<UINT> files;
    Engine().GetFiles(files);
    for (const UINT id : files) {
      const CRKCatFile5 record = Record(id);
      seen.records[id] = plat::ToUtf8(record.Properties().Name.GetString()) + " " +
                         std::to_string(record.Properties().LastUpdated) + " " + std::to_string(record.Properties().StateFlags) + " " +
                         std::to_string(record.Properties().Size);
    }
    Engine().Close(nullptr, 0);
    CRKSQLite other;
    EXPECT_EQ(other.Open(path.GetString(), 1, true, true, true, 10), 0);
    CRKSQLite::CStatement statement(&other);
    EXPECT_EQ(statement.Prepare(u"SELECT oid, type, flags FROM updqueue ORDER BY rowid"), 0);
    while (statement.Step() == 100)
      seen.queue[static_cast<UINT>(statement.GetInt(0))] +=
          std::to_string(statement.GetInt(1)) + ":" + std::to_string(statement.GetInt(2)) + " ";
    statement.Finalize();
    other.Close();
    return seen;
  };
  const SSeenRescan logged = rescan(DBPath(), 50);
  const SSeenRescan usual = rescan(twin, 1);

  // The heartbeat (group 110, no file) comes after a second of a folder's
  // files, so how many a run sends is the machine's, not the scan's.
  auto withoutBeats = [](std::vector<std::pair<UINT, UINT>> events) {
    std::erase(events, std::pair<UINT, UINT>{110u, 0u});
    return events;
  };
  EXPECT_EQ(withoutBeats(usual.progress.events), withoutBeats(logged.progress.events));
  // The preview cache's busy signal (520/1) comes when its statistics are
  // counted again, in the background's time, not the scan's; the heartbeat
  // reaches the event queue too.
  auto withoutCacheBusy = [](std::vector<engineobjecttest::PriorityQueue::SSeen> raised) {
    std::erase_if(raised, [](const auto& e) {
      return (e.group == 520 && e.code == 1) || (e.group == 110 && e.code == 0 && e.data1 == 0);
    });
    return raised;
  };
  EXPECT_EQ(withoutCacheBusy(usual.raised), withoutCacheBusy(logged.raised));
  EXPECT_EQ(usual.records, logged.records);
  EXPECT_EQ(usual.queue, logged.queue);
  // What both found: the changed and the pending file queued again, the
  // removed one gone, the added one there, the renamed one under its new name.
  EXPECT_FALSE(logged.records.count(removed));
  EXPECT_EQ(logged.records.size(), 84u);
  ASSERT_TRUE(logged.records.count(cased));
  EXPECT_EQ(logged.records.at(cased).rfind("NAME.jpg ", 0), 0u);
  EXPECT_TRUE(logged.queue.count(changed));
  EXPECT_NE(std::find(logged.progress.events.begin(), logged.progress.events.end(), std::make_pair(129u, removed)),
            logged.progress.events.end());
}

TEST_F(ScanTest, AMappedDriveOrShareThatGoesDuringTheScanKeepsEveryRecord) {
  const struct {
    const char16_t* root;  // as mapped
    const char* folder;
  } cases[] = {{u"D:", "drive"}, {u"\\\\nas\\photos", "share"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string drive = dir_.Posix(c.folder);
    testsupport::ScopedDriveTable table(std::u16string(c.root) + u"=" + plat::FromUtf8(drive));
    ASSERT_TRUE(table.ok());
    for (const char* name : {"a.jpg", "b.jpg", "sub/c.jpg"}) {
      std::filesystem::create_directories(std::filesystem::path(drive + "/photos/" + name).parent_path());
      dir_.Write(std::string(c.folder) + "/photos/" + name, scantest::JpegBytes());
    }
    const std::vector<CString> paths{CString(c.root) + u"\\photos"};
    const UINT before = Engine().GetNumberOfFiles();
    ASSERT_EQ(Engine().ScanFolders(paths, false, nullptr, nullptr, nullptr, 0), 10001u);
    const UINT files = Engine().GetNumberOfFiles();
    ASSERT_EQ(files, before + 3);
    const size_t folders = Folders();
    std::filesystem::remove(drive + "/photos/b.jpg");

    SScanSeen seen;
    bool moved = false;
    seen.answer = [&](const VXEvent& e) {
      if (e.Major() == 128 && !moved) {
        std::filesystem::rename(drive, drive + "-away");
        moved = true;
      }
      return 1;
    };
    EXPECT_EQ(
        Engine().ScanFolders(paths, false, nullptr, nullptr, &ScanTestProgress, reinterpret_cast<DWORD_PTR>(&seen)),
        10001u);
    EXPECT_TRUE(moved);
    EXPECT_EQ(Engine().GetNumberOfFiles(), files);
    EXPECT_EQ(Folders(), folders);
  }
}

TEST_F(ScanTest, CancelGives10010WithTheFilesDoneCommitted) {
  struct SCase {
    const char* name;
    bool removal;  // the cancel comes while off-line files are removed
    std::function<int(const VXEvent&, CRKEngine5&, CEvent&)> answer;
  };
  const SCase cases[] = {
      {"event", false,
       [](const VXEvent& e, CRKEngine5&, CEvent& cancel) {
         if (e.Major() == 128) cancel.SetEvent();
         return 1;
       }},
      {"file", false, [](const VXEvent& e, CRKEngine5&, CEvent&) { return e.Major() == 128 ? 0 : 1; }},
      {"heartbeat", false,
       [](const VXEvent& e, CRKEngine5& engine, CEvent&) {
         if (e.Major() == 128) engine.SetTickCountForTesting(engine.GetTickCount64() + 2000);
         return e.Major() == 110 ? 0 : 1;
       }},
      {"removal", true, [](const VXEvent& e, CRKEngine5&, CEvent&) { return e.Major() == 129 ? 0 : 1; }},
  };
  Engine().SetTickCountForTesting(1'000'000);
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = std::string("cancel-") + c.name;
    for (const char* name : {"/a.jpg", "/b.jpg", "/c.jpg"}) WriteJpeg(folder + name);
    const std::u16string relative = plat::FromUtf8(folder);
    const int before = StoredFiles();
    if (c.removal) {
      ASSERT_EQ(Scan({relative}), 10001u);
      std::filesystem::remove(Posix(folder + "/a.jpg"));
      std::filesystem::remove(Posix(folder + "/b.jpg"));
    }
    CEvent cancel(FALSE, TRUE);
    SScanSeen seen;
    seen.answer = [&](const VXEvent& e) { return c.answer(e, Engine(), cancel); };
    EXPECT_EQ(ScanSeen({relative}, seen, nullptr, &cancel), 10010u);
    // One file was done (added, or removed) and is stored.
    EXPECT_EQ(StoredFiles(), c.removal ? before + 2 : before + 1);
  }
  Engine().SetTickCountForTesting(0);
}

TEST_F(ScanTest, ASecondConnectionSeesTheSlicesCommittedWhileTheScanGoesOn) {
  for (int i = 0; i < 520; ++i) Write("many/f" + std::to_string(i) + ".jpg", "x");
  // The engine's clock stands still, so a slice ends by its count of files
  // alone, never by the time a slow machine takes. The callback runs on the
  // scan's own thread: the scan waits at the 510th file while another
  // connection counts what has been committed.
  Engine().SetTickCountForTesting(1'000'000);
  SScanSeen seen;
  int filesSeen = 0, storedMidway = -1;
  seen.answer = [&](const VXEvent& e) {
    if (e.Major() == 128 && ++filesSeen == 510) storedMidway = StoredFiles();
    return 1;
  };
  ASSERT_EQ(ScanSeen({u"many"}, seen), 10001u);
  Engine().SetTickCountForTesting(0);
  EXPECT_GE(storedMidway, 500);
  EXPECT_LT(storedMidway, 510);
  EXPECT_EQ(StoredFiles(), 520);
}

// A slice's history rows and queue entries are stored with its files: a
// slice whose queue entries are refused leaves none of them, and one that
// commits leaves each new file's 'added' row and its import and core entries.
TEST_F(ScanTest, ASliceThatFailsLeavesNoHistoryRowsNorQueueEntries) {
  constexpr int kFiles = 12;
  for (int i = 0; i < kFiles; ++i) WriteJpeg("slice/f" + std::to_string(i) + ".jpg");
  auto refuse = [&](const char16_t* sql) {
    CRKSQLite other;
    ASSERT_EQ(other.Open(DBPath().GetString(), 1, false, true, true, 10), 0);
    ASSERT_EQ(other.Execute(sql), 0);
    other.Close();
  };
  // The sixth entry of the scan is refused.
  refuse(
      u"CREATE TRIGGER scan_refuse BEFORE INSERT ON updqueue WHEN (SELECT count(*) FROM updqueue) >= 5 "
      u"BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_NE(Scan({u"slice"}), 10001u);
  EXPECT_EQ(StoredFiles(), 0);
  EXPECT_EQ(CountRows(u"SELECT COUNT(*) FROM filehist"), 0);
  EXPECT_TRUE(QueueRows().empty());
  EXPECT_EQ(Engine().UpdateQueue().Count(CRKEngineUpdateQueue::eMeta), 0u);
  EXPECT_EQ(Engine().FileHistory()->Writer().PendingForTesting(), 0u);

  refuse(u"DROP TRIGGER scan_refuse");
  ASSERT_EQ(Scan({u"slice"}), 10001u);
  std::map<UINT, std::string> expected;
  for (int i = 0; i < kFiles; ++i) {
    const UINT id = FileId(plat::FromUtf8("slice\\f" + std::to_string(i) + ".jpg"));
    ASSERT_NE(id, 0u) << i;
    expected[id] = "4:32 3:15";
  }
  EXPECT_EQ(QueueRows(), expected);
  EXPECT_EQ(CountRows(u"SELECT COUNT(*) FROM filehist WHERE type = 1"), kFiles);
  EXPECT_EQ(CountRows(u"SELECT COUNT(DISTINCT oid) FROM filehist"), kFiles);
  EXPECT_EQ(Engine().UpdateQueue().Count(CRKEngineUpdateQueue::eMeta), static_cast<DWORD>(kFiles));
  EXPECT_EQ(Engine().UpdateQueue().Count(CRKEngineUpdateQueue::eCore), static_cast<DWORD>(kFiles));
}

// The folder records and the header's id counter a slice changes are
// stored with its files: a slice whose folder row is refused leaves no file,
// no folder that lists one and the stored counter where it was, in the file
// and in memory; the next scan stores them all.
TEST_F(ScanTest, ASliceWhoseFolderRowIsRefusedLeavesNoFileAndTheStoredCounterWhereItWas) {
  constexpr int kFiles = 6;
  for (int i = 0; i < kFiles; ++i) WriteJpeg("refused/f" + std::to_string(i) + ".jpg");
  auto execute = [&](const char16_t* sql) {
    CRKSQLite other;
    ASSERT_EQ(other.Open(DBPath().GetString(), 1, false, true, true, 10), 0);
    ASSERT_EQ(other.Execute(sql), 0);
    other.Close();
  };
  // The last file id the stored header gives out, read on a connection of its own.
  auto storedLastFile = [&]() -> UINT {
    CRKSQLite other;
    EXPECT_EQ(other.Open(DBPath().GetString(), 1, true, true, true, 10), 0);
    CRKBlobStore header;
    EXPECT_EQ(header.Attach(u"b4trkc1", false, &other), 0);
    BYTE bytes[CRKCatalog::kHeaderSize] = {};
    const int read = header.Get(1, bytes, static_cast<UINT>(sizeof(bytes)));
    header.Close();
    other.Close();
    UINT last = 0;
    std::memcpy(&last, bytes + 10, sizeof(last));
    return read == 0 ? last : 0xFFFFFFFFu;
  };
  const UINT before = storedLastFile();
  // A folder row rewritten once the scan has stored a file is refused.
  execute(u"CREATE TRIGGER scan_refuse_folder BEFORE UPDATE ON b4trkc2 WHEN (SELECT count(*) FROM b4trkc3) > 0 "
          u"BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_NE(Scan({u"refused"}), 10001u);
  EXPECT_EQ(StoredFiles(), 0);
  EXPECT_EQ(storedLastFile(), before);
  EXPECT_EQ(Engine().Catalog().NumberOfFiles(), 0u);
  const UINT folderId = FolderId(u"refused");
  ASSERT_NE(folderId, 0u);
  CRKFolder5 folder;
  ASSERT_EQ(Engine().Catalog().LookupFolder(folderId, folder), 10001u);
  EXPECT_TRUE(folder.Files().empty());
  EXPECT_EQ(CountRows(u"SELECT COUNT(*) FROM b4trkc2"), static_cast<int>(Engine().Catalog().NumberOfFolders()));

  execute(u"DROP TRIGGER scan_refuse_folder");
  ASSERT_EQ(Scan({u"refused"}), 10001u);
  EXPECT_EQ(StoredFiles(), kFiles);
  ASSERT_EQ(Engine().Catalog().LookupFolder(folderId, folder), 10001u);
  ASSERT_EQ(folder.Files().size(), static_cast<size_t>(kFiles));
  UINT highest = 0;
  for (int i = 0; i < kFiles; ++i) {
    const UINT id = FileId(plat::FromUtf8("refused\\f" + std::to_string(i) + ".jpg"));
    ASSERT_NE(id, 0u) << i;
    highest = std::max(highest, id);
  }
  EXPECT_EQ(storedLastFile(), highest);
  EXPECT_EQ(folder.Thumbnail(), folder.Files().front());
}

TEST_F(ScanTest, TheFolderScannersWatchScanReadsOneLevelOfSubFolders) {
  WriteJpeg("top/a.jpg");
  WriteJpeg("top/sub/b.jpg");
  WriteJpeg("top/sub/deep/c.jpg");
  ScanTreeOptions watch;
  watch.flags |= ScanTreeOptions::eBackground | ScanTreeOptions::eWatchFolders;
  ASSERT_EQ(Scan({u"top"}, &watch), 10001u);
  EXPECT_NE(FileId(u"top\\sub\\b.jpg"), 0u);
  EXPECT_EQ(FolderId(u"top\\sub\\deep"), 0u);
  // Without the watch flag (here or in the engine's options) the whole tree is read.
  ScanTreeOptions background;
  background.flags |= ScanTreeOptions::eBackground;
  ASSERT_EQ(Scan({u"top"}, &background), 10001u);
  EXPECT_NE(FileId(u"top\\sub\\deep\\c.jpg"), 0u);
}

TEST_F(ScanTest, LinkLoopsTheCacheFolderAndUpdateOnlyScans) {
  WriteJpeg("a.jpg");
  WriteJpeg("sub/b.jpg");
  std::filesystem::create_directory_symlink(Posix(""), Posix("sub/loop"));
  ASSERT_NE(Engine().CacheManager(), nullptr);
  const CString cache = Engine().CacheManager()->RootFolder();
  CString lower = cache;
  lower.MakeLower();
  EXPECT_TRUE(Engine().IsCacheFolder(lower));
  EXPECT_TRUE(Engine().IsCacheFolder(cache + u"x\\"));
  EXPECT_FALSE(Engine().IsCacheFolder(Win(u"sub")));
  // A file in the cache folder, which lies inside the tree.
  {
    CString file = cache + u"p.jpg";
    VXFileSystem::CopyFileW(Win(u"a.jpg"), file, true, false);
  }

  ASSERT_EQ(Scan({u""}), 10001u);
  EXPECT_NE(FileId(u"sub\\b.jpg"), 0u);
  // The loop back up and the cache folder are not entered.
  EXPECT_EQ(FolderId(u"sub\\loop"), 0u);
  EXPECT_EQ(Engine().GetFolderOid(cache, nullptr, 0), 0u);
  EXPECT_EQ(Engine().GetFile(cache + u"p.jpg", 0), 0u);
  std::vector<CString> cachePath{cache};
  const size_t folders = Folders();
  EXPECT_EQ(Engine().ScanFolders(cachePath, false, nullptr, nullptr, nullptr, 0), 10001u);
  EXPECT_EQ(Folders(), folders);
  EXPECT_EQ(Engine().GetFolderOid(cache, nullptr, 0), 0u);

  // Update only: a folder the catalogue does not know is left out.
  WriteJpeg("../fresh/c.jpg");
  ScanTreeOptions updateOnly;
  updateOnly.flags |= ScanTreeOptions::eUpdateOnly;
  const std::vector<CString> fresh{CString(dir_.Win(u"fresh").c_str())};
  EXPECT_EQ(Engine().ScanFolders(fresh, false, nullptr, &updateOnly, nullptr, 0), 10001u);
  EXPECT_EQ(Folders(), folders);
  EXPECT_EQ(Engine().ScanFolders(fresh, false, nullptr, nullptr, nullptr, 0), 10001u);
  EXPECT_EQ(Folders(), folders + 1);
}

TEST_F(ScanTest, NamesThatDifferOnlyInCaseAreTwoFilesAndRecordsFollowThemExactly) {
  WriteJpeg("Twin.jpg");
  ASSERT_EQ(Scan({u""}), 10001u);
  WriteJpeg("twin.JPG");
  ASSERT_EQ(Scan({u""}), 10001u);
  const UINT folder = FolderId(u"");
  ASSERT_NE(folder, 0u);
  // The names of the folder's records by id, and each record's own name for
  // its path: the look-up by path finds the record of that exact name.
  auto names = [&] {
    std::map<UINT, std::string> byId;
    std::vector<UINT> files;
    EXPECT_EQ(Engine().GetFolderFiles(folder, files, false), 10001u);
    for (const UINT id : files) {
      const CString name = Record(id).Properties().Name;
      byId[id] = plat::ToUtf8(name.GetString());
      EXPECT_EQ(FileId(name.GetString()), id) << byId[id];
    }
    return byId;
  };
  const UINT upper = FileId(u"Twin.jpg"), lower = FileId(u"twin.JPG");
  EXPECT_NE(upper, lower);
  EXPECT_EQ(names(), (std::map<UINT, std::string>{{upper, "Twin.jpg"}, {lower, "twin.JPG"}}));
  // A name of neither case finds the record of the file its path resolves to.
  VXFSFile resolved;
  ASSERT_TRUE(VXFileSystem::GetFileInformationStatic(Win(u"TWIN.JPG"), resolved));
  EXPECT_EQ(resolved.Name(), u"Twin.jpg");
  EXPECT_EQ(FileId(u"TWIN.JPG"), upper);
  // The queue rows a scan adds to an emptied queue (as the workers leave it).
  auto queuedByScan = [&] {
    Engine().UpdateQueue().RemoveEntry(0, CRKEngineUpdateQueue::eAll);
    EXPECT_EQ(Scan({u""}), 10001u);
    return CountRows(u"SELECT COUNT(*) FROM updqueue");
  };
  // An unchanged folder queues nothing, however often it is scanned.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(queuedByScan(), 0) << i;

  // One twin renamed in case only keeps its record, then the twins go one at
  // a time; each time the records follow and a second scan queues nothing.
  const struct {
    const char* step;
    std::function<void()> change;
    std::map<UINT, std::string> expected;
  } steps[] = {
      {"rename Twin.jpg to TWIN.jpg", [&] { std::filesystem::rename(Posix("Twin.jpg"), Posix("TWIN.jpg")); },
       {{upper, "TWIN.jpg"}, {lower, "twin.JPG"}}},
      {"remove TWIN.jpg", [&] { std::filesystem::remove(Posix("TWIN.jpg")); }, {{lower, "twin.JPG"}}},
      {"remove twin.JPG", [&] { std::filesystem::remove(Posix("twin.JPG")); }, {}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    s.change();
    ASSERT_EQ(Scan({u""}), 10001u);
    EXPECT_EQ(names(), s.expected);
    EXPECT_EQ(queuedByScan(), 0);
  }
}

TEST_F(ScanTest, ARescanRefreshesAFoldersRecordFromDiskAndKeepsItsMedium) {
  WriteJpeg("top.jpg");
  WriteJpeg("sub/inner.jpg");
  ASSERT_EQ(Scan({u""}), 10001u);
  const UINT top = FolderId(u""), sub = FolderId(u"sub");
  ASSERT_TRUE(top && sub);
  auto record = [&](UINT id) {
    CRKFolder5 folder;
    EXPECT_EQ(Engine().GetFolder(id, &folder), 10001u);
    return folder;
  };
  const CRKFolder5 before = record(sub);
  ASSERT_FALSE(before.MediaSerial().IsEmpty());
  // Both wait for a scan; the rescan's record of each is the one that the
  // folder read from disk gives, with the medium it is on.
  for (const UINT id : {top, sub}) ASSERT_EQ(Engine().SetFolderFlags(id, CRKEngine5::kFolderFlagPending, 0), 10001u);
  ASSERT_NE(record(sub).Flags() & CRKEngine5::kFolderFlagPending, 0u);
  const size_t folders = Folders();
  ASSERT_EQ(Scan({u""}), 10001u);
  for (const UINT id : {top, sub}) EXPECT_EQ(record(id).Flags() & CRKEngine5::kFolderFlagPending, 0u) << id;
  const CRKFolder5 after = record(sub);
  EXPECT_EQ(after.ParentFolder(), top);
  EXPECT_EQ(after.MediaID(), before.MediaID());
  EXPECT_EQ(after.MediaSerial(), before.MediaSerial());
  EXPECT_EQ(after.URI().AsString(), before.URI().AsString());
  EXPECT_EQ(FolderId(u"sub"), sub);
  EXPECT_EQ(Folders(), folders);
}

TEST_F(ScanTest, AFileReplacedByAFolderOfItsNameGoesAndTheFolderIsCatalogued) {
  for (const char* name : {"shot.jpg", "keep.jpg"}) WriteJpeg(name);
  ASSERT_EQ(Scan({u""}), 10001u);
  const UINT shot = FileId(u"shot.jpg"), keep = FileId(u"keep.jpg");
  ASSERT_TRUE(shot && keep);
  std::filesystem::remove(Posix("shot.jpg"));
  WriteJpeg("shot.jpg/inside.jpg");
  ASSERT_EQ(Scan({u""}), 10001u);
  EXPECT_FALSE(Engine().FileExists(shot));
  EXPECT_EQ(FileId(u"shot.jpg"), 0u);
  EXPECT_EQ(FileId(u"keep.jpg"), keep);
  const UINT folder = FolderId(u"shot.jpg");
  ASSERT_NE(folder, 0u);
  const UINT inside = FileId(u"shot.jpg\\inside.jpg");
  ASSERT_NE(inside, 0u);
  std::vector<UINT> files;
  ASSERT_EQ(Engine().GetFolderFiles(folder, files, false), 10001u);
  EXPECT_EQ(files, std::vector<UINT>{inside});
  // And back: the folder goes, a file of that name comes as a new record.
  std::filesystem::remove_all(Posix("shot.jpg"));
  WriteJpeg("shot.jpg");
  ASSERT_EQ(Scan({u""}), 10001u);
  EXPECT_FALSE(Engine().FolderExists(folder));
  EXPECT_FALSE(Engine().FileExists(inside));
  const UINT again = FileId(u"shot.jpg");
  ASSERT_NE(again, 0u);
  EXPECT_EQ(Record(again).Properties().Name, u"shot.jpg");
}

}  // namespace

TEST_F(ScanTest, ACancelOrAFolderGoneWhileTheTreeIsReadEndsAsWhenOneThreadReadsIt) {
  // The same tree twice per case, one scanned with the tree read alone and
  // one read ahead on three more threads: the result, what is stored and
  // (where nothing changed on disk) every event must be the same.
  std::vector<std::string> shape{"r.jpg"};
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b)
      for (int k = 0; k < 2; ++k)
        shape.push_back("t" + std::to_string(a) + "/s" + std::to_string(b) + "/i" + std::to_string(k) + ".jpg");
  struct SCase {
    const char* name;
    bool sameEvents;
    // Given the event and how many of its group came before; 0 cancels.
    std::function<int(const VXEvent&, int, const std::string& root)> answer;
  };
  const SCase cases[] = {
      {"cancel at a folder read", true, [](const VXEvent& e, int n, const std::string&) {
         return e.Major() == 122 && n >= 3 ? 0 : 1;
       }},
      {"cancel at a file found", true, [](const VXEvent& e, int n, const std::string&) {
         return e.Major() == 123 && n >= 5 ? 0 : 1;
       }},
      {"cancel at a file added", true, [](const VXEvent& e, int n, const std::string&) {
         return e.Major() == 128 && n >= 7 ? 0 : 1;
       }},
      {"a folder gone", false,
       [](const VXEvent& e, int n, const std::string& root) {
         if (e.Major() == 122 && n == 1) std::filesystem::remove_all(root + "/t2");
         return 1;
       }},
  };
  int tree = 0;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD results[2] = {};
    std::vector<std::pair<UINT, UINT>> events[2];
    std::vector<bool> stored[2];
    for (const int threads : {0, 3}) {
      const int i = threads == 0 ? 0 : 1;
      const std::string root = "same" + std::to_string(tree++);
      for (const std::string& file : shape) WriteJpeg(root + "/" + file);
      readaheadtest::Threads setting(threads);
      std::map<UINT, int> counts;
      SScanSeen seen;
      const std::string rootPosix = Posix(root);
      seen.answer = [&](const VXEvent& e) { return c.answer(e, counts[e.Major()]++, rootPosix); };
      results[i] = ScanSeen({plat::FromUtf8(root)}, seen);
      // File ids differ between the two trees: the added ones are told by group only.
      for (const auto& [group, data] : seen.events) events[i].emplace_back(group, group == 128 ? 0 : data);
      for (const std::string& file : shape) {
        std::u16string relative = plat::FromUtf8(root + "/" + file);
        std::replace(relative.begin(), relative.end(), u'/', u'\\');
        stored[i].push_back(FileId(relative) != 0);
        stored[i].push_back(FolderId(relative.substr(0, relative.rfind(u'\\'))) != 0);
      }
    }
    EXPECT_EQ(results[1], results[0]);
    EXPECT_EQ(stored[1], stored[0]);
    if (c.sameEvents) EXPECT_EQ(events[1], events[0]);
    // Each case stops or loses part of the tree.
    EXPECT_NE(std::count(stored[0].begin(), stored[0].end(), false), 0);
  }
}

namespace {

// Every write of the database changes its files: while it is open they are
// left out of the folder monitor's change work, exactly those, and no
// longer once it is closed.
TEST_F(ScanTest, TheOpenDatabasesOwnFilesAreLeftOutOfTheFolderMonitorUntilItCloses) {
  const CString database = DBPath();
  const CString beside = CString(dir_.Win(u"db.rkd5.bak").c_str());
  for (const char16_t* suffix : {u"", u"-wal", u"-shm", u"-journal"})
    EXPECT_TRUE(fs_.FileChangesIgnored(database + suffix)) << plat::ToUtf8(suffix);
  EXPECT_FALSE(fs_.FileChangesIgnored(beside));
  Engine().Close(nullptr, 0);
  for (const char16_t* suffix : {u"", u"-wal", u"-shm", u"-journal"})
    EXPECT_FALSE(fs_.FileChangesIgnored(database + suffix)) << plat::ToUtf8(suffix);
}

}  // namespace

namespace {

// An opening that finds another tool than the one recorded brings the tag
// tables up to date from the tool's list on the store's loader, in a write
// transaction; a scan begun at once needs the store for its files. It waits
// for the store before it takes the catalogue's write lock, so the loader
// is never kept out: the list is stored, the version recorded and every
// file catalogued, none of it after a lost wait for the lock.
TEST_F(ScanTest, AScanBegunWhileTheToolsTagListLoadsLeavesTheListAndEveryFileStored) {
  const std::vector<std::string> names{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"};
  for (const std::string& name : names) WriteJpeg("fresh/" + name);
  ASSERT_EQ(Engine().Close(nullptr, 0), 10001u);
  Engine().VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(ettest::ToolPath().c_str()));
  ASSERT_EQ(Open(false), 10001u) << LogText();
  EXPECT_EQ(Scan({u"fresh"}), 10001u) << LogText();
  EXPECT_EQ(StoredFiles(), static_cast<int>(names.size()));
  for (const std::string& name : names) EXPECT_NE(FileId(u"fresh\\" + plat::FromUtf8(name)), 0u) << name;
  EXPECT_GT(CountRows(u"SELECT COUNT(*) FROM md_tag"), 5000) << LogText();
  EXPECT_EQ(CountRows(u"SELECT COUNT(*) FROM md_system WHERE sname = 'etversion' AND tvalue <> ''"), 1);
  EXPECT_FALSE(Engine().Metabase().NeedsUpdate());
  const std::string log = LogText();
  EXPECT_EQ(log.find("not begun"), std::string::npos) << log;
}

}  // namespace
